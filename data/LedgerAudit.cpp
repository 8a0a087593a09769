/*
 * Audits a ledger's stored totals against its entries without writing anything. For each of the
 * twelve months, one query walks the chart in rowid order and, for each account, compares the
 * stored month total with the sums of that month's income and expense amounts taken by correlated
 * subqueries. A second query then compares each year-to-date total with the sum of the twelve
 * month totals, an expression built up during the month loop. Mismatches are listed month by month
 * in chart order, then the year-to-date ones.
 */
#include "data/LedgerAudit.h"

#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/Statement.h"

namespace tavrel {

QStringList AuditLedgerTotals(Database& ledger)
{
    const auto q = [](Schema::Name name) { return Database::quoted(name); };
    const QString account = q(Schema::Chart::AccountNumber);
    const QString chart = q(Schema::Chart::Table);
    const QString ytdField = q(Schema::Chart::YearToDateTotal);
    // One pass per month: sums of both journals grouped by account, joined to the chart.
    QStringList problems;
    // Gets one term per month, "coalesce(c.<month total>, 0)", joined with " + " for the
    // year-to-date query; a month total with no value adds 0.
    QStringList monthSum;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        const QString total = Database::quoted(n.totalField);
        monthSum << QStringLiteral("coalesce(c.") + total + QStringLiteral(", 0)");
        Statement st(ledger,
                     QStringLiteral("SELECT c.") + account + QStringLiteral(", coalesce(c.") +
                         total + QStringLiteral(", 0), coalesce((SELECT sum(coalesce(i.") +
                         q(Schema::Income::Amount) + QStringLiteral(", 0)) FROM ") +
                         Database::quoted(n.incomeTable) + QStringLiteral(" AS i WHERE i.") +
                         q(Schema::Income::AccountNumber) + QStringLiteral(" = c.") + account +
                         QStringLiteral("), 0) + coalesce((SELECT sum(coalesce(e.") +
                         q(Schema::Expense::Amount) + QStringLiteral(", 0)) FROM ") +
                         Database::quoted(n.expenseTable) + QStringLiteral(" AS e WHERE e.") +
                         q(Schema::Expense::AccountNumber) + QStringLiteral(" = c.") + account +
                         QStringLiteral("), 0) FROM ") + chart +
                         QStringLiteral(" AS c ORDER BY c.rowid"));
        st.bind({});
        // Each row is account, stored total, entries' sum; e.g. a stored 500 against entries of
        // 300 and 150 yields "Account N: "<month total>" is 500 but its entries add up to 450".
        while (st.step())
            if (st.columnInt(1) != st.columnInt(2))
                problems << QStringLiteral("Account %1: \"%2\" is %3 but its entries add up to %4")
                                .arg(st.columnInt(0))
                                .arg(n.totalField)
                                .arg(st.columnInt(1))
                                .arg(st.columnInt(2));
    }
    // Can only be built after the loop, since it needs all twelve monthSum terms.
    Statement ytd(ledger, QStringLiteral("SELECT c.") + account + QStringLiteral(", coalesce(c.") +
                              ytdField + QStringLiteral(", 0), ") +
                              monthSum.join(QStringLiteral(" + ")) + QStringLiteral(" FROM ") +
                              chart + QStringLiteral(" AS c ORDER BY c.rowid"));
    ytd.bind({});
    while (ytd.step())
        if (ytd.columnInt(1) != ytd.columnInt(2))
            problems << QStringLiteral("Account %1: \"%2\" is %3 but the month totals add up "
                                       "to %4")
                            .arg(ytd.columnInt(0))
                            .arg(QString(Schema::Chart::YearToDateTotal))
                            .arg(ytd.columnInt(1))
                            .arg(ytd.columnInt(2));
    // Empty when every account agrees in every month and for the year.
    return problems;
}

} // namespace tavrel
