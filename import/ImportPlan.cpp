#include "import/ImportPlan.h"

#include "data/AccountGroup.h"

#include <QHash>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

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

// Bank lines carry no identity of their own outside OFX: the kind of a line is its date, amount
// and case-folded text ("line 2004-03-01 -3460000 paper shop", the amount in ten-thousandths),
// and its key adds its place among the lines of its kind (" #0").
QString lineKind(const StatementLine& line, QStringView folded)
{
    constexpr qsizetype Room = 5 + 10 + 1 + 20 + 1; // all but the text, at most
    QString kind(Room + folded.size(), Qt::Uninitialized);
    QChar* at = put(kind.data(), "line ");
    at = putIsoDate(at, line.date);
    *at++ = u' ';
    at = putNumber(at, line.amount.stored());
    *at++ = u' ';
    at = put(at, folded);
    kind.resize(at - kind.constData());
    return kind;
}

// The journal's amounts have two decimals and lie within what its amount field takes.
QString amountProblem(Currency amount)
{
    constexpr qint64 Highest = 9'000'000'000LL * Currency::Scale;
    if (amount.stored() > Highest || amount.stored() < -Highest)
        return QStringLiteral("its amount is beyond the journal's -9,000,000,000.00 to "
                              "9,000,000,000.00");
    if (amount.stored() % (Currency::Scale / 100) != 0)
        return QStringLiteral("its amount %1 has more than two decimals, and the journal keeps "
                              "whole cents")
            .arg(QString::number(double(amount.stored()) / Currency::Scale, 'f', 4));
    return {};
}

// The entries of the ledger by the amount a statement line of theirs would have (money in
// positive), each list in date order, with which are taken by a line already.
class EntrySearch
{
public:
    EntrySearch(const LedgerView& ledger, const std::vector<bool>& taken) : m_ledger(ledger)
    {
        for (qsizetype i = 0; i < ledger.entries.size(); ++i) {
            const LedgerEntry& e = ledger.entries[i];
            if (!taken[size_t(i)] && e.date.isValid())
                m_byAmount[lineAmount(e)].order.push_back(i);
        }
        for (Bucket& b : m_byAmount) {
            std::stable_sort(b.order.begin(), b.order.end(), [&](qsizetype x, qsizetype y) {
                return ledger.entries[x].date < ledger.entries[y].date;
            });
            b.next.resize(b.order.size() + 1);
            std::iota(b.next.begin(), b.next.end(), 0);
        }
    }

    // The entry not yet taken with the line's amount and a date within NearDays of its date,
    // the nearest of those found first; taken from now on. -1 when there is none.
    qsizetype take(const StatementLine& line)
    {
        const auto it = m_byAmount.find(line.amount.stored());
        if (it == m_byAmount.end())
            return -1;
        Bucket& b = *it;
        const auto dateAt = [&](size_t k) { return m_ledger.entries[b.order[k]].date; };
        const auto firstFrom = [&](QDate from) {
            const auto lb =
                std::lower_bound(b.order.begin(), b.order.end(), from, [&](qsizetype i, QDate d) {
                    return m_ledger.entries[i].date < d;
                });
            return b.free(size_t(lb - b.order.begin()));
        };
        const QDate last = line.date.addDays(ImportPlan::NearDays);
        size_t best = b.order.size();
        for (const size_t k :
             {firstFrom(line.date.addDays(-ImportPlan::NearDays)), firstFrom(line.date)})
            if (k < b.order.size() && dateAt(k) <= last &&
                (best == b.order.size() ||
                 std::abs(dateAt(k).daysTo(line.date)) < std::abs(dateAt(best).daysTo(line.date))))
                best = k;
        if (best == b.order.size())
            return -1;
        b.next[best] = best + 1;
        return b.order[best];
    }

private:
    static qint64 lineAmount(const LedgerEntry& e)
    {
        return e.income ? e.amount.stored() : -e.amount.stored();
    }

    struct Bucket
    {
        std::vector<qsizetype> order;
        std::vector<size_t> next; // the first place at or after each not yet taken
        size_t free(size_t k)
        {
            size_t root = k;
            while (next[root] != root)
                root = next[root];
            while (next[k] != root)
                k = std::exchange(next[k], root);
            return root;
        }
    };
    const LedgerView& m_ledger;
    QHash<qint64, Bucket> m_byAmount;
};

QString entryName(const LedgerEntry& e)
{
    return QStringLiteral("%1, %2, %3")
        .arg(QLocale().toString(e.date, QLocale::ShortFormat), e.text, e.amount.toDisplayString());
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
    // What changes from one month's line to the next is a number: a check or reference number,
    // a date, a card's last digits. The rule keeps the longest run of words without digits, so
    // that it finds next month's line too; a text that is all numbers is kept whole.
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    qsizetype bestFrom = 0, bestLength = 0;
    for (qsizetype from = 0; from < words.size();) {
        if (std::any_of(words[from].begin(), words[from].end(),
                        [](QChar c) { return c.isDigit(); })) {
            ++from;
            continue;
        }
        qsizetype to = from;
        qsizetype length = 0;
        while (to < words.size() && std::none_of(words[to].begin(), words[to].end(),
                                                 [](QChar c) { return c.isDigit(); }))
            length += words[to++].size() + 1;
        if (length > bestLength) {
            bestFrom = from;
            bestLength = length;
        }
        from = to;
    }
    const QString run =
        words.mid(bestFrom, bestLength == 0 ? 0 : words.size()).join(u' ').left(bestLength - 1);
    const bool enough =
        std::count_if(run.begin(), run.end(), [](QChar c) { return c.isLetter(); }) >= 3;
    return {enough ? run : text.simplified(), account};
}

QString keyAt(const QString& kind, int place)
{
    if (place == 0 && !kind.startsWith(u"line "))
        return kind; // an OFX line is kept by its id alone
    return kind + QStringLiteral(" #") + QString::number(place);
}

QString kindOf(const QString& key, int* place)
{
    const qsizetype mark = key.lastIndexOf(u" #");
    bool ok = false;
    const int n = mark > 0 ? QStringView(key).sliced(mark + 2).toInt(&ok) : 0;
    if (place)
        *place = ok ? n : 0;
    return ok && n >= 0 ? key.left(mark) : key;
}

LineState stateOf(const PlannedLine& p, const LedgerView& ledger)
{
    if (!p.line.readable())
        return LineState::Unreadable;
    if (p.line.date.year() != ledger.taxYear)
        return LineState::OutsideTaxYear;
    if (p.place <= ledger.importedCount(p.kind))
        return LineState::AlreadyImported;
    if (!p.inLedger.isEmpty())
        return LineState::ProbablyInLedger;
    if (!p.account || !fits(*p.account, p.income(), ledger))
        return LineState::NoAccount;
    return LineState::New;
}

bool tickable(const PlannedLine& p, const LedgerView& ledger)
{
    switch (p.state) {
    case LineState::New:
        return true;
    case LineState::AlreadyImported:
    case LineState::ProbablyInLedger:
        return p.account && fits(*p.account, p.income(), ledger);
    default:
        return false;
    }
}

QList<PlannedLine> make(const QList<StatementLine>& statement, const LedgerView& ledger)
{
    QList<PlannedLine> plan;
    plan.reserve(statement.size());
    QHash<QString, int> seen; // how many lines of each kind came before
    seen.reserve(statement.size());
    std::vector<bool> taken(size_t(ledger.entries.size()), false);
    const RuleMatcher rules(ledger);
    QVarLengthArray<QChar, 128> buffer;
    for (const StatementLine& line : statement) {
        PlannedLine p;
        p.line = line;
        StatementLine& l = p.line;
        if (l.readable() && l.amount.isZero())
            l.problem = QStringLiteral("its amount is 0.00, and the journal takes no "
                                       "entry of nothing");
        if (l.readable())
            l.problem = amountProblem(l.amount);
        if (l.readable() && l.text.trimmed().isEmpty())
            l.text = l.reference.trimmed();
        if (l.readable() && l.text.trimmed().isEmpty())
            l.problem = QStringLiteral("it needs a text, and the bank gave none: the journal "
                                       "takes no entry without a description or payee");
        if (l.readable() && l.text.size() > ImportPlan::TextLength) {
            l.text.truncate(ImportPlan::TextLength);
            p.cut = true;
        }
        if (l.readable()) {
            const QStringView folded = caseFolded(l.text, buffer);
            p.kind = l.bankId.isEmpty() ? lineKind(l, folded)
                                        : QStringLiteral("ofx ") + l.account + u' ' + l.bankId;
            p.place = ++seen[p.kind];
            const auto kind = ledger.importedKinds.constFind(p.kind);
            const qsizetype have = kind == ledger.importedKinds.cend() ? 0 : kind->entries.size();
            if (p.place <= have)
                taken[size_t(kind->entries[p.place - 1])] = true;
            const int next = kind == ledger.importedKinds.cend() ? 0 : kind->nextPlace;
            p.keyPlace = p.place <= have ? p.place - 1 : next + int(p.place - have - 1);
            p.key = keyAt(p.kind, p.keyPlace);
            p.account = rules.propose(l.text, folded, p.income());
        }
        p.state = stateOf(p, ledger);
        plan << std::move(p);
    }
    // The lines not imported before, against every entry the ledger holds that no line of this
    // statement is already: one the same money on a near day is probably this line, typed in.
    EntrySearch search(ledger, taken);
    for (PlannedLine& p : plan) {
        if (p.state != LineState::New && p.state != LineState::NoAccount)
            continue;
        const qsizetype entry = search.take(p.line);
        if (entry < 0)
            continue;
        p.inLedger = entryName(ledger.entries[entry]);
        p.state = stateOf(p, ledger);
    }
    for (PlannedLine& p : plan)
        p.included = p.state == LineState::New;
    return plan;
}

void choose(PlannedLine& p, int account, const LedgerView& ledger)
{
    p.account = account;
    p.chosen = true;
    const LineState before = p.state;
    p.state = stateOf(p, ledger);
    if (!tickable(p, ledger))
        p.included = false;
    else if (before == LineState::NoAccount && p.state == LineState::New)
        p.included = true;
    p.again = p.included && p.state != LineState::New;
}

static QString stateTextAlone(const PlannedLine& p)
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
    case LineState::ProbablyInLedger:
        return QStringLiteral("probably in the ledger: ") + p.inLedger;
    }
    return {};
}

QString stateText(const PlannedLine& p)
{
    const QString state = stateTextAlone(p);
    return p.cut ? state + QStringLiteral(" (text cut to %1 characters)").arg(TextLength) : state;
}

} // namespace ImportPlan
} // namespace tavrel
