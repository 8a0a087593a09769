#include "data/LedgerAudit.h"

#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/Statement.h"

namespace tavrel {

QStringList AuditLedgerTotals(Database& ledger)
{
    // One pass per month: sums of both journals grouped by account, joined to the chart.
    QStringList problems;
    QStringList monthSum;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        const QString total = Database::quoted(n.totalField);
        monthSum << QStringLiteral("coalesce(c.") + total + QStringLiteral(", 0)");
        Statement st(
            ledger,
            QStringLiteral("SELECT c.\"Account Number\", coalesce(c.") + total +
                QStringLiteral(", 0), coalesce((SELECT sum(coalesce(i.\"Income Amount\", 0)) "
                               "FROM ") +
                Database::quoted(n.incomeTable) +
                QStringLiteral(" AS i WHERE i.\"Account Number\" = c.\"Account Number\"), 0) "
                               "+ coalesce((SELECT sum(coalesce(e.\"Amount\", 0)) FROM ") +
                Database::quoted(n.expenseTable) +
                QStringLiteral(" AS e WHERE e.\"Account Number\" = c.\"Account Number\"), 0) "
                               "FROM \"Chart Of Accounts\" AS c ORDER BY c.rowid"));
        st.bind({});
        while (st.step())
            if (st.columnInt(1) != st.columnInt(2))
                problems << QStringLiteral("Account %1: \"%2\" is %3 but its entries add up to %4")
                                .arg(st.columnInt(0))
                                .arg(n.totalField)
                                .arg(st.columnInt(1))
                                .arg(st.columnInt(2));
    }
    Statement ytd(ledger, QStringLiteral("SELECT c.\"Account Number\", "
                                         "coalesce(c.\"Year-To-Date Total\", 0), ") +
                              monthSum.join(QStringLiteral(" + ")) +
                              QStringLiteral(" FROM \"Chart Of Accounts\" AS c ORDER BY c.rowid"));
    ytd.bind({});
    while (ytd.step())
        if (ytd.columnInt(1) != ytd.columnInt(2))
            problems << QStringLiteral("Account %1: \"Year-To-Date Total\" is %2 but the month "
                                       "totals add up to %3")
                            .arg(ytd.columnInt(0))
                            .arg(ytd.columnInt(1))
                            .arg(ytd.columnInt(2));
    return problems;
}

} // namespace tavrel
