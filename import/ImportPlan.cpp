#include "import/ImportPlan.h"

#include "data/AccountGroup.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tavrel {

namespace {

// Appends the date as Qt::ISODate writes it ("2004-03-01"), without the formatted print that
// QDate::toString goes through for each of a statement's thousands of lines.
void appendIsoDate(QString& to, QDate date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999) {
        to += date.toString(Qt::ISODate);
        return;
    }
    const auto digit = [](int n) { return QChar(char16_t(u'0' + n)); };
    const QChar text[] = {digit(year / 1000),
                          digit(year / 100 % 10),
                          digit(year / 10 % 10),
                          digit(year % 10),
                          u'-',
                          digit(month / 10),
                          digit(month % 10),
                          u'-',
                          digit(day / 10),
                          digit(day % 10)};
    to.append(text, std::size(text));
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QChar asciiSmall(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(char16_t(c.unicode() + (u'a' - u'A')))
                                                      : c;
}

// Appends the text case-folded: ASCII text (most bank texts) with A to Z made small, which is
// all that case folding does to it, and any other through QString::toCaseFolded.
void appendCaseFolded(QString& to, const QString& text)
{
    if (!isAscii(text)) {
        to += text.toCaseFolded();
        return;
    }
    const qsizetype from = to.size();
    to += text;
    QChar* const end = to.data() + to.size();
    std::transform(end - (to.size() - from), end, end - (to.size() - from), asciiSmall);
}

// Bank lines carry no identity of their own outside OFX: a line is its date, amount and text,
// and its place among the lines of the file that are equal in all three.
QString keyOf(const StatementLine& line)
{
    if (!line.bankId.isEmpty())
        return QStringLiteral("ofx ") + line.account + u' ' + line.bankId;
    QString key;
    key.reserve(48 + line.text.size());
    key += u"line ";
    appendIsoDate(key, line.date);
    key += u' ';
    char amount[24];
    const auto written = std::to_chars(std::begin(amount), std::end(amount), line.amount.stored());
    key += QLatin1StringView(amount, written.ptr);
    key += u' ';
    appendCaseFolded(key, line.text);
    return key;
}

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
    // Without case, ASCII compares as ASCII with A to Z made small: an ASCII line and an ASCII
    // rule are compared so, through the rule's small text; anything else without case.
    const bool ascii = isAscii(text);
    QVarLengthArray<QChar, 128> folded;
    if (ascii) {
        folded.resize(text.size());
        std::transform(text.begin(), text.end(), folded.begin(), asciiSmall);
    }
    const QStringView small(folded.data(), folded.size());
    for (const Rule& r : m_rules[income ? 1 : 0])
        if ((ascii && r.ascii ? r.folded.indexIn(small) : r.text.indexIn(text)) >= 0)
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
    QHash<QString, int> seen;
    seen.reserve(statement.size());
    const RuleMatcher rules(ledger);
    for (const StatementLine& line : statement) {
        PlannedLine p;
        p.line = line;
        if (p.line.readable() && p.line.amount.isZero())
            p.line.problem = QStringLiteral("its amount is 0.00, and the journal takes no "
                                            "entry of nothing");
        if (p.line.readable()) {
            p.key = keyOf(p.line);
            if (p.line.bankId.isEmpty()) {
                // " #<place among equal lines>", written without a string of its own
                char place[16] = {' ', '#'};
                const auto written = std::to_chars(place + 2, std::end(place), seen[p.key]++).ptr;
                p.key += QLatin1StringView(place, written);
            }
            p.account = rules.propose(p.line.text, p.income());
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
