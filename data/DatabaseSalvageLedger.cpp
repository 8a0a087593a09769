#include "data/DatabaseSalvageLedger.h"

#include "data/AccountGroup.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QSet>

namespace tavrel::DatabaseSalvage {

namespace {

const QString chart = QStringLiteral("\"Chart Of Accounts\"");

AccountGroup groupOf(int account)
{
    for (AccountGroup g : {AccountGroup::DeductibleExpense, AccountGroup::NonDeductibleExpense,
                           AccountGroup::TaxableIncome, AccountGroup::NonTaxableIncome})
        if (account >= AccountGroups::firstAccount(g) && account <= AccountGroups::lastAccount(g))
            return g;
    return AccountGroup::NonTaxableIncome;
}

// What the entries of `month` add up to on the chart row `c`.
QString entriesSum(int month)
{
    const MonthNames& n = MonthTableSet::of(MonthIndex(month));
    return QStringLiteral("(SELECT coalesce(sum(\"Income Amount\"), 0) FROM ") +
           Database::quoted(n.incomeTable) +
           QStringLiteral(" WHERE \"Account Number\" = c.\"Account Number\") + "
                          "(SELECT coalesce(sum(\"Amount\"), 0) FROM ") +
           Database::quoted(n.expenseTable) +
           QStringLiteral(" WHERE \"Account Number\" = c.\"Account Number\")");
}

// Leaves exactly one row in `table`: the first one read, or `insert` when none was.
bool keepOneRow(Database& db, const QString& table, const QString& insert,
                std::initializer_list<QVariant> values)
{
    const QString quoted = Database::quoted(table);
    if (db.scalar(QStringLiteral("SELECT count(*) FROM ") + quoted).toLongLong() == 0) {
        db.execute(insert, values);
        return true;
    }
    db.execute(QStringLiteral("DELETE FROM ") + quoted +
               QStringLiteral(" WHERE rowid > (SELECT min(rowid) FROM ") + quoted + u')');
    return false;
}

void addMissingAccounts(Database& ledger, SalvageResult& result)
{
    QSet<int> present;
    Statement numbers(ledger, QStringLiteral("SELECT \"Account Number\" FROM ") + chart);
    numbers.bind({});
    while (numbers.step())
        present.insert(int(numbers.columnInt(0)));
    Statement insert(ledger, QStringLiteral("INSERT INTO ") + chart +
                                 QStringLiteral(" (\"Account Number\", \"Account Name\", "
                                                "\"Account Type\") VALUES (?1, '', ?2)"));
    for (int n = 1; n <= 89; ++n) {
        if ((n > 65 && n < 70) || present.contains(n))
            continue;
        insert.bind({n, int(groupOf(n))});
        insert.run();
        result.accountsRebuilt << n;
    }
    if (result.accountsRebuilt.isEmpty())
        return;
    // The chart's own order is account order; the rows made anew take their places in it.
    ledger.execute(QStringLiteral("CREATE TEMP TABLE chart_order AS SELECT rowid AS old, "
                                  "row_number() OVER (ORDER BY \"Account Number\") AS new FROM ") +
                   chart);
    ledger.execute(QStringLiteral("UPDATE ") + chart + QStringLiteral(" SET rowid = -rowid"));
    ledger.execute(QStringLiteral("UPDATE ") + chart +
                   QStringLiteral(" SET rowid = (SELECT new FROM temp.chart_order WHERE old = "
                                  "-") +
                   chart + QStringLiteral(".rowid)"));
    ledger.execute(QStringLiteral("DROP TABLE temp.chart_order"));
}

} // namespace

void makeLedgerWhole(Database& ledger, const SalvageHints& hints, SalvageResult& result)
{
    addMissingAccounts(ledger, result);
    const QSet<int> rebuilt(result.accountsRebuilt.begin(), result.accountsRebuilt.end());
    QStringList monthTotals;
    for (int m = 1; m <= 12; ++m) {
        const QString total = Database::quoted(MonthTableSet::of(MonthIndex(m)).totalField);
        Statement lost(ledger, QStringLiteral("SELECT c.\"Account Number\", coalesce(c.") + total +
                                   QStringLiteral(", 0) - (") + entriesSum(m) +
                                   QStringLiteral(") FROM ") + chart +
                                   QStringLiteral(" AS c ORDER BY c.rowid"));
        lost.bind({});
        while (lost.step())
            // Totals short of their entries (an older fault) are simply put right.
            if (lost.columnInt(1) > 0 && !rebuilt.contains(int(lost.columnInt(0))))
                result.lostAmounts.append({int(lost.columnInt(0)), m, lost.columnInt(1)});
        ledger.execute(QStringLiteral("UPDATE ") + chart + QStringLiteral(" AS c SET ") + total +
                       QStringLiteral(" = ") + entriesSum(m));
        monthTotals << total;
    }
    std::sort(result.lostAmounts.begin(), result.lostAmounts.end(),
              [](const LostAmount& a, const LostAmount& b) {
                  return std::pair(a.account, a.month) < std::pair(b.account, b.month);
              });
    ledger.execute(QStringLiteral("UPDATE ") + chart +
                   QStringLiteral(" SET \"Year-To-Date Total\" = ") +
                   monthTotals.join(QStringLiteral(" + ")));

    result.companySetupRebuilt = keepOneRow(
        ledger, QStringLiteral("Company Setup"),
        QStringLiteral("INSERT INTO \"Company Setup\" (\"Company Name\", \"Tax Year\", "
                       "\"Address Line 1\", \"Address Line 2\", \"City\", \"State\", \"Zip\", "
                       "\"Phone\", \"Federal Tax ID#\", \"State Tax ID#\", \"BackupPath\", "
                       "\"Password\") VALUES (?1, ?2, '', '', '', '', '', '', '', '', '', NULL)"),
        {hints.companyName, hints.taxYear});
    for (int m = 1; m <= 12; ++m) {
        const QString memo = MonthTableSet::of(MonthIndex(m)).memoTable;
        if (keepOneRow(ledger, memo,
                       QStringLiteral("INSERT INTO ") + Database::quoted(memo) +
                           QStringLiteral(" (\"Memo\") VALUES ('')"),
                       {}))
            result.memosRebuilt << m;
    }
}

void makeStartupWhole(Database& startup, const SalvageHints& hints, SalvageResult& result)
{
    namespace S = Schema::Startup;
    QStringList fields;
    for (const Schema::Name name :
         {S::LedgerDataBaseName, S::CompanyName, S::TaxYear, S::LastMonthUsed,
          S::LastTabSettingUsed, S::LastCurrentMonthTotalUsed, S::LastIncomeAcctUsed,
          S::LastExpenseAcctUsed})
        fields << Database::quoted(name);
    if (keepOneRow(startup, S::Table,
                   QStringLiteral("INSERT INTO ") + Database::quoted(S::Table) +
                       QStringLiteral(" (") + fields.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (?1, ?2, ?3, 0, 0, ?4, '', '')"),
                   {hints.ledgerName, hints.companyName, hints.taxYear,
                    MonthTableSet::of(MonthIndex(1)).totalField}))
        result.startupRebuiltWith = hints.ledgerName;
}

} // namespace tavrel::DatabaseSalvage
