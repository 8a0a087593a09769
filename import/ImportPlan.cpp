#include "import/ImportPlan.h"

#include "data/AccountGroup.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace tavrel {

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QChar asciiSmall(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(char16_t(c.unicode() + (u'a' - u'A')))
                                                      : c;
}

// The text case-folded into `buffer`: ASCII text (most bank texts) with A to Z made small, which
// is all that case folding does to it, and any other through QString::toCaseFolded.
QStringView caseFolded(QStringView text, QVarLengthArray<QChar, 128>& buffer)
{
    if (isAscii(text)) {
        buffer.resize(text.size());
        std::transform(text.begin(), text.end(), buffer.begin(), asciiSmall);
    } else {
        const QString folded = text.toString().toCaseFolded();
        buffer.clear();
        buffer.append(folded.constData(), folded.size());
    }
    return QStringView(buffer.data(), buffer.size());
}

// Writes Latin-1 `text` at `to`; gives the end of what it wrote.
QChar* put(QChar* to, std::string_view text)
{
    return std::transform(text.begin(), text.end(), to,
                          [](char c) { return QChar(char16_t(uchar(c))); });
}

QChar* put(QChar* to, QStringView text)
{
    return std::copy(text.begin(), text.end(), to);
}

QChar* putNumber(QChar* to, qint64 n)
{
    char digits[24];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    return put(to, std::string_view(digits, size_t(end - digits)));
}

// The date as Qt::ISODate writes it ("2004-03-01"): ten characters at most.
QChar* putIsoDate(QChar* to, QDate date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999)
        return put(to, date.toString(Qt::ISODate));
    const char text[] = {char('0' + year / 1000),
                         char('0' + year / 100 % 10),
                         char('0' + year / 10 % 10),
                         char('0' + year % 10),
                         '-',
                         char('0' + month / 10),
                         char('0' + month % 10),
                         '-',
                         char('0' + day / 10),
                         char('0' + day % 10)};
    return put(to, std::string_view(text, std::size(text)));
}

// Bank lines carry no identity of their own outside OFX: a line is its date, amount and
// case-folded text, and its place among the lines of the file that are equal in all three:
// "line 2004-03-01 -3460000 paper shop #0" (the amount in ten-thousandths).
class LineKeys
{
public:
    explicit LineKeys(qsizetype lines) { m_seen.reserve(lines); }

    // The key of the next line, whose text case-folded is `folded`. Each key is written once,
    // in place, and stays where it is when moved: the keys given out hold the text that
    // `m_seen` looks at, and must not change while this lives.
    QString keyOf(const StatementLine& line, QStringView folded)
    {
        constexpr qsizetype Room = 5 + 10 + 1 + 20 + 1 + 2 + 11; // all but the text, at most
        QString key(Room + folded.size(), Qt::Uninitialized);
        QChar* at = put(key.data(), "line ");
        at = putIsoDate(at, line.date);
        *at++ = u' ';
        at = putNumber(at, line.amount.stored());
        *at++ = u' ';
        at = put(at, folded);
        // A key seen first is kept in `m_seen` as a view of this one's text.
        const int place = m_seen[QStringView(key.constData(), at - key.constData())]++;
        at = put(at, " #");
        at = putNumber(at, place);
        key.resize(at - key.constData()); // shorter: the text stays where it is
        return key;
    }

private:
    QHash<QStringView, int> m_seen; // how many lines before had each date, amount and text
};

} // namespace

RuleMatcher::RuleMatcher(const LedgerView& ledger)
{
    QList<const AccountRule*> rules;
    for (const AccountRule& r : ledger.rules)
        if (!r.textContains.isEmpty())
            rules << &r;
    std::stable_sort(rules.begin(), rules.end(), [](const AccountRule* a, const AccountRule* b) {
        return a->textContains.size() > b->textContains.size();
    });
    for (const AccountRule* r : std::as_const(rules)) {
        const bool ascii = isAscii(r->textContains);
        QString folded = r->textContains;
        std::transform(folded.begin(), folded.end(), folded.begin(), asciiSmall);
        for (bool income : {false, true})
            if (ImportPlan::fits(r->account, income, ledger))
                m_rules[income ? 1 : 0]
                    << Rule{QStringMatcher(r->textContains, Qt::CaseInsensitive),
                            QStringMatcher(ascii ? folded : QString(), Qt::CaseSensitive), ascii,
                            r->account};
    }
}

std::optional<int> RuleMatcher::propose(QStringView text, bool income) const
{
    QVarLengthArray<QChar, 128> buffer;
    return propose(text, caseFolded(text, buffer), income);
}

std::optional<int> RuleMatcher::propose(QStringView text, QStringView folded, bool income) const
{
    // Without case, ASCII compares as ASCII with A to Z made small: an ASCII line and an ASCII
    // rule are compared so, through the rule's small text; anything else without case.
    const bool ascii = isAscii(text);
    for (const Rule& r : m_rules[income ? 1 : 0])
        if ((ascii && r.ascii ? r.folded.indexIn(folded) : r.text.indexIn(text)) >= 0)
            return r.account;
    return std::nullopt;
}

namespace ImportPlan {

bool fits(int account, bool income, const LedgerView& ledger)
{
    using AccountGroups::firstAccount, AccountGroups::lastAccount;
    const bool inRange = income ? account >= firstAccount(AccountGroup::TaxableIncome) &&
                                      account <= lastAccount(AccountGroup::NonTaxableIncome)
                                : account >= firstAccount(AccountGroup::DeductibleExpense) &&
                                      account <= lastAccount(AccountGroup::NonDeductibleExpense);
    return inRange && ledger.accounts.contains(account);
}

std::optional<int> propose(const QString& text, bool income, const LedgerView& ledger)
{
    return RuleMatcher(ledger).propose(text, income);
}

AccountRule learnt(const QString& text, int account)
{
    return {text.simplified(), account};
}

LineState stateOf(const PlannedLine& p, const LedgerView& ledger)
{
    if (!p.line.readable())
        return LineState::Unreadable;
    if (p.line.date.year() != ledger.taxYear)
        return LineState::OutsideTaxYear;
    if (ledger.importedKeys.contains(p.key))
        return LineState::AlreadyImported;
    if (!p.account || !fits(*p.account, p.income(), ledger))
        return LineState::NoAccount;
    return LineState::New;
}

QList<PlannedLine> make(const QList<StatementLine>& statement, const LedgerView& ledger)
{
    QList<PlannedLine> plan;
    plan.reserve(statement.size());
    LineKeys keys(statement.size());
    const RuleMatcher rules(ledger);
    QVarLengthArray<QChar, 128> buffer;
    for (const StatementLine& line : statement) {
        PlannedLine p;
        p.line = line;
        if (p.line.readable() && p.line.amount.isZero())
            p.line.problem = QStringLiteral("its amount is 0.00, and the journal takes no "
                                            "entry of nothing");
        if (p.line.readable()) {
            const QStringView folded = caseFolded(p.line.text, buffer);
            p.key = p.line.bankId.isEmpty()
                        ? keys.keyOf(p.line, folded)
                        : QStringLiteral("ofx ") + p.line.account + u' ' + p.line.bankId;
            p.account = rules.propose(p.line.text, folded, p.income());
        }
        p.state = stateOf(p, ledger);
        p.included = p.state == LineState::New;
        plan << std::move(p);
    }
    return plan;
}

void choose(PlannedLine& p, int account, const LedgerView& ledger)
{
    p.account = account;
    p.chosen = true;
    const LineState before = p.state;
    p.state = stateOf(p, ledger);
    if (p.state != LineState::New)
        p.included = false;
    else if (before == LineState::NoAccount)
        p.included = true;
}

QString stateText(const PlannedLine& p)
{
    switch (p.state) {
    case LineState::New:
        return QStringLiteral("new");
    case LineState::AlreadyImported:
        return QStringLiteral("already in the ledger");
    case LineState::OutsideTaxYear:
        return QStringLiteral("outside the tax year");
    case LineState::NoAccount:
        return QStringLiteral("no account yet");
    case LineState::Unreadable:
        return QStringLiteral("unreadable: line %1: %2").arg(p.line.lineNumber).arg(p.line.problem);
    }
    return {};
}

} // namespace ImportPlan
} // namespace tavrel
