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

const QString chart = Database::quoted(Schema::Chart::Table);
const QString account = Database::quoted(Schema::Chart::AccountNumber);

// The quoted names of `names`, joined by commas.
QString fieldList(std::initializer_list<Schema::Name> names)
{
    QStringList quoted;
    for (const Schema::Name name : names)
        quoted << Database::quoted(name);
    return quoted.join(QStringLiteral(", "));
}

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
    return QStringLiteral("(SELECT coalesce(sum(") + Database::quoted(Schema::Income::Amount) +
           QStringLiteral("), 0) FROM ") + Database::quoted(n.incomeTable) +
           QStringLiteral(" WHERE ") + Database::quoted(Schema::Income::AccountNumber) +
           QStringLiteral(" = c.") + account + QStringLiteral(") + (SELECT coalesce(sum(") +
           Database::quoted(Schema::Expense::Amount) + QStringLiteral("), 0) FROM ") +
           Database::quoted(n.expenseTable) + QStringLiteral(" WHERE ") +
           Database::quoted(Schema::Expense::AccountNumber) + QStringLiteral(" = c.") + account +
           u')';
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
    Statement numbers(ledger,
                      QStringLiteral("SELECT ") + account + QStringLiteral(" FROM ") + chart);
    numbers.bind({});
    while (numbers.step())
        present.insert(int(numbers.columnInt(0)));
    Statement insert(ledger,
                     QStringLiteral("INSERT INTO ") + chart + QStringLiteral(" (") +
                         fieldList({Schema::Chart::AccountNumber, Schema::Chart::AccountName,
                                    Schema::Chart::AccountType}) +
                         QStringLiteral(") VALUES (?1, '', ?2)"));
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
                                  "row_number() OVER (ORDER BY ") +
                   account + QStringLiteral(") AS new FROM ") + chart);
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
        Statement lost(ledger, QStringLiteral("SELECT c.") + account +
                                   QStringLiteral(", coalesce(c.") + total +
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
    ledger.execute(QStringLiteral("UPDATE ") + chart + QStringLiteral(" SET ") +
                   Database::quoted(Schema::Chart::YearToDateTotal) + QStringLiteral(" = ") +
                   monthTotals.join(QStringLiteral(" + ")));

    result.companySetupRebuilt = keepOneRow(
        ledger, Schema::CompanySetup::Table,
        QStringLiteral("INSERT INTO ") + Database::quoted(Schema::CompanySetup::Table) +
            QStringLiteral(" (") +
            fieldList({Schema::CompanySetup::CompanyName, Schema::CompanySetup::TaxYear,
                       Schema::CompanySetup::AddressLine1, Schema::CompanySetup::AddressLine2,
                       Schema::CompanySetup::City, Schema::CompanySetup::State,
                       Schema::CompanySetup::Zip, Schema::CompanySetup::Phone,
                       Schema::CompanySetup::FederalTaxId, Schema::CompanySetup::StateTaxId,
                       Schema::CompanySetup::BackupPath, Schema::CompanySetup::Password}) +
            QStringLiteral(") VALUES (?1, ?2, '', '', '', '', '', '', '', '', '', NULL)"),
        {hints.companyName, hints.taxYear});
    for (int m = 1; m <= 12; ++m) {
        const QString memo = MonthTableSet::of(MonthIndex(m)).memoTable;
        if (keepOneRow(ledger, memo,
                       QStringLiteral("INSERT INTO ") + Database::quoted(memo) +
                           QStringLiteral(" (") + fieldList({Schema::Memo::Memo}) +
                           QStringLiteral(") VALUES ('')"),
                       {}))
            result.memosRebuilt << m;
    }
}

void makeStartupWhole(Database& startup, const SalvageHints& hints, SalvageResult& result)
{
    namespace S = Schema::Startup;
    const QString fields = fieldList(
        {S::LedgerDataBaseName, S::CompanyName, S::TaxYear, S::LastMonthUsed, S::LastTabSettingUsed,
         S::LastCurrentMonthTotalUsed, S::LastIncomeAcctUsed, S::LastExpenseAcctUsed});
    if (keepOneRow(startup, S::Table,
                   QStringLiteral("INSERT INTO ") + Database::quoted(S::Table) +
                       QStringLiteral(" (") + fields +
                       QStringLiteral(") VALUES (?1, ?2, ?3, 0, 0, ?4, '', '')"),
                   {hints.ledgerName, hints.companyName, hints.taxYear,
                    MonthTableSet::of(MonthIndex(1)).totalField}))
        result.startupRebuiltWith = hints.ledgerName;
}

} // namespace tavrel::DatabaseSalvage
