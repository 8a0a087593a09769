#include "import/ImportPlan.h"

#include "data/AccountGroup.h"

#include <QHash>

#include <algorithm>

namespace tavrel {

namespace {

// The date as Qt::ISODate writes it ("2004-03-01"), without going through a formatted print for
// each of a statement's thousands of lines.
QString isoDate(QDate date)
{
    int year = date.year();
    if (year < 1000 || year > 9999)
        return date.toString(Qt::ISODate);
    const auto digit = [](int n) { return QChar(char16_t(u'0' + n)); };
    QString text(10, u'-');
    QChar* out = text.data();
    for (int i = 3; i >= 0; --i, year /= 10)
        out[i] = digit(year % 10);
    out[5] = digit(date.month() / 10);
    out[6] = digit(date.month() % 10);
    out[8] = digit(date.day() / 10);
    out[9] = digit(date.day() % 10);
    return text;
}

// Bank lines carry no identity of their own outside OFX: a line is its date, amount and text,
// and its place among the lines of the file that are equal in all three.
QString keyOf(const StatementLine& line)
{
    if (!line.bankId.isEmpty())
        return QStringLiteral("ofx ") + line.account + u' ' + line.bankId;
    return QStringLiteral("line ") + isoDate(line.date) + u' ' +
           QString::number(line.amount.stored()) + u' ' + line.text.toCaseFolded();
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
    for (const AccountRule* r : std::as_const(rules))
        for (bool income : {false, true})
            if (ImportPlan::fits(r->account, income, ledger))
                m_rules[income ? 1 : 0]
                    << Rule{QStringMatcher(r->textContains, Qt::CaseInsensitive), r->account};
}

std::optional<int> RuleMatcher::propose(QStringView text, bool income) const
{
    for (const Rule& r : m_rules[income ? 1 : 0])
        if (r.text.indexIn(text) >= 0)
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
            if (p.line.bankId.isEmpty())
                p.key += QStringLiteral(" #") + QString::number(seen[p.key]++);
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
