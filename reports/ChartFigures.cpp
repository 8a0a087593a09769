/*
 * Reads a ledger's chart of accounts once into per-account month totals and answers every chart
 * figure by summing those totals in memory. `read` keeps only accounts with a non-zero
 * year-to-date total and a type that maps to an account group. `periodTotal` adds an account's
 * month slots, and the group, income, expense and net sums are all built on it. `largestExpenses`
 * ranks the expense accounts and folds the tail into "Other". A `std::overflow_error` from adding
 * `Currency` amounts is not caught here; it reaches the caller.
 */
#include "reports/ChartFigures.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "reports/ReportData.h"

#include <algorithm>

namespace tavrel {

namespace {

// Any group that `AccountGroups` does not count as income is taken as an expense.
bool isExpense(AccountGroup g)
{
    return !AccountGroups::isIncome(g);
}

} // namespace

ChartFigures ChartFigures::read(const QString& ledgerPath)
{
    namespace C = Schema::Chart;
    ChartFigures figures;
    // The company name and tax year come from `ReportData`, not from the chart's own records.
    const QHash<QString, QString> company = ReportData::companyOf(ledgerPath);
    figures.m_company = company.value(QStringLiteral("company"));
    figures.m_taxYear = company.value(QStringLiteral("taxYear"));
    auto ledger = DBEngine::OpenDatabase(ledgerPath);
    Recordset chart = ledger->OpenRecordset(C::Table);
    for (chart.MoveFirst(); !chart.Eof(); chart.MoveNext()) {
        if (chart.Amount(C::YearToDateTotal).isZero())
            continue; // as the income statement leaves it out
        // `fromType` gives no group for a type outside the known groups, and such an account is
        // left out of every chart total.
        const auto group = AccountGroups::fromType(int(chart.Integer(C::AccountType)));
        if (!group)
            continue;
        Account a;
        a.number = int(chart.Integer(C::AccountNumber));
        a.name = chart.Text(C::AccountName).trimmed();
        a.group = *group;
        // Month m (1 to 12) goes into slot m-1, read from that month's total field; for example,
        // March's total lands in `months[2]`.
        for (int m = 1; m <= 12; ++m)
            a.months[m - 1] = chart.Amount(MonthTableSet::of(MonthIndex(m)).totalField);
        figures.m_accounts << a;
    }
    return figures;
}

Currency ChartFigures::periodTotal(const Account& account, const QList<MonthIndex>& months)
{
    Currency total;
    // Each `MonthIndex` value from 1 to 12 reads slot value-1. An empty list gives zero, and a
    // month listed twice is counted twice.
    for (MonthIndex m : months)
        total += account.months[m.value() - 1];
    return total;
}

Currency ChartFigures::groupTotal(AccountGroup group, const QList<MonthIndex>& months) const
{
    Currency total;
    for (const Account& a : m_accounts)
        if (a.group == group)
            total += periodTotal(a, months);
    return total;
}

Currency ChartFigures::income(MonthIndex month) const
{
    return groupTotal(AccountGroup::TaxableIncome, {month}) +
           groupTotal(AccountGroup::NonTaxableIncome, {month});
}

Currency ChartFigures::expenses(MonthIndex month) const
{
    return groupTotal(AccountGroup::DeductibleExpense, {month}) +
           groupTotal(AccountGroup::NonDeductibleExpense, {month});
}

NetTotals ChartFigures::net(const QList<MonthIndex>& months) const
{
    NetTotals net;
    // Every account goes through `NetTotals::add`, which picks the sign and the totals it touches
    // by group.
    for (const Account& a : m_accounts)
        net.add(a.group, periodTotal(a, months));
    return net;
}

QList<ChartFigures::Slice> ChartFigures::largestExpenses(const QList<MonthIndex>& months,
                                                         int top) const
{
    QList<Slice> slices;
    for (const Account& a : m_accounts) {
        if (!isExpense(a.group))
            continue;
        const Currency total = periodTotal(a, months);
        if (total.isZero())
            continue;
        // The label is "number name", such as "5100 Rent", or just the number when the name is
        // empty.
        slices.append({a.name.isEmpty() ? QString::number(a.number)
                                        : QString::number(a.number) + u' ' + a.name,
                       total});
    }
    // Largest first; equal amounts keep the chart's order.
    std::stable_sort(slices.begin(), slices.end(),
                     [](const Slice& x, const Slice& y) { return x.amount > y.amount; });
    // With 14 slices and `top` 10, slices 10 to 13 are summed into "Other", leaving 11 entries;
    // with 10 or fewer, no "Other" is added.
    if (slices.size() > top) {
        Slice other{QStringLiteral("Other"), Currency()};
        for (qsizetype i = top; i < slices.size(); ++i)
            other.amount += slices[i].amount;
        slices.resize(top);
        slices.append(other);
    }
    return slices;
}

} // namespace tavrel
