/*
 * Checks rows read from a damaged ledger against the ledger's own rules, and makes a rebuilt
 * ledger or start-up settings file whole again. ruleBroken judges one row of the chart or of a
 * month's income or expense table and names the first rule it breaks. makeLedgerWhole adds the
 * chart accounts that are missing and records what each month total held beyond the entries that
 * remain. It then recomputes every month and year-to-date total from those entries, and leaves
 * exactly one "Company Setup" row and one memo row per month. makeStartupWhole does the same for
 * the single "Startup" row, and both write what they found or made anew into the SalvageResult
 * passed in.
 */
#include "data/DatabaseSalvageLedger.h"

#include "data/AccountGroup.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <map>

namespace tavrel::DatabaseSalvage {

namespace {

// These names are quoted once at namespace scope. The SQL built below also refers to the chart by
// the alias c, whose account column is `account`.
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

// Returns the group whose first-to-last range holds the number, trying the groups in the order
// listed; a number in no range falls to NonTaxableIncome. Its int value is stored as the type of a
// chart row made anew.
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
    // The subquery names c.<account>, so it works only inside a statement that aliases the chart
    // as c. coalesce makes a month with no entries for the account add 0 instead of NULL.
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
    // The row with the lowest rowid stays. Returns true only when a row had to be inserted, and
    // callers report that as made anew.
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
    // Numbers 1 to 89, less 66 to 69, give the 85 accounts. Each one absent from the chart is
    // inserted with an empty name and its group as type, and is listed in accountsRebuilt in
    // number order.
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
    // Rowids are first made negative so that giving each row its new rowid cannot clash with a row
    // still holding that value. For example, take accounts 1 and 3 at rowids 1 and 2, with account
    // 2 added at rowid 3: account 3 must move to rowid 3 while account 2 still holds it.
    ledger.execute(QStringLiteral("UPDATE ") + chart + QStringLiteral(" SET rowid = -rowid"));
    // Each negated row finds its temp entry by its old rowid and takes its account-ordered
    // position as its rowid.
    ledger.execute(QStringLiteral("UPDATE ") + chart +
                   QStringLiteral(" SET rowid = (SELECT new FROM temp.chart_order WHERE old = "
                                  "-") +
                   chart + QStringLiteral(".rowid)"));
    ledger.execute(QStringLiteral("DROP TABLE temp.chart_order"));
}

// A number is an account when it lies between the first deductible expense and the last
// non-deductible expense account, or between the first taxable income and the last non-taxable
// income account.
bool isAccount(qint64 n)
{
    return (n >= AccountGroups::firstAccount(AccountGroup::DeductibleExpense) &&
            n <= AccountGroups::lastAccount(AccountGroup::NonDeductibleExpense)) ||
           (n >= AccountGroups::firstAccount(AccountGroup::TaxableIncome) &&
            n <= AccountGroups::lastAccount(AccountGroup::NonTaxableIncome));
}

// Only a value held as a 64-bit integer counts; a double or a string such as "5" fails.
bool isWhole(const QVariant& v)
{
    return v.typeId() == QMetaType::LongLong;
}

// Renders a value for a rejection reason: "no value" for an invalid value, a byte count for binary
// data, integers bare, and anything else in quotes.
QString shown(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("no value");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("%1 bytes of data").arg(v.toByteArray().size());
    if (v.typeId() == QMetaType::LongLong)
        return v.toString();
    return u'"' + v.toString() + u'"';
}

// The highest amount an entry takes (the amount field's), in ten-thousandths.
constexpr qint64 HighestEntry = 900'000'000'000LL * 100;
constexpr int ReferenceLength = 15;

QString entryRuleBroken(int month, bool income, const QVariantList& v,
                        const QSet<std::pair<qint64, qint64>>& imported)
{
    // Column positions differ by table. Income rows are day, text, account, amount and post date;
    // expense rows carry a reference after the text, which shifts the rest by one. A row that is
    // too short reads invalid values, so it fails a check instead of reading past its end.
    const auto at = [&](int i) { return i < v.size() ? v.at(i) : QVariant(); };
    const QVariant day = at(0), account = at(income ? 2 : 3), amount = at(income ? 3 : 4),
                   posted = at(income ? 4 : 5);
    const QList<QVariant> texts = income ? QList<QVariant>{at(1)} : QList<QVariant>{at(1), at(2)};
    // February takes the 29th in every year, as the entry strip does.
    const int lastDay = QDate(2004, month, 1).daysInMonth();
    // The rules are checked in order and the first broken one is returned, so a row with a bad day
    // and a bad account reports only the day.
    if (!isWhole(day) || day.toLongLong() < 1 || day.toLongLong() > lastDay)
        return QStringLiteral("the day %1 is not a day of %2")
            .arg(shown(day), MonthTableSet::of(MonthIndex(month)).longName);
    if (!isWhole(account) || !isAccount(account.toLongLong()))
        return QStringLiteral("the account %1 does not exist").arg(shown(account));
    if (!isWhole(amount) || amount.toLongLong() > HighestEntry ||
        amount.toLongLong() < -HighestEntry)
        return QStringLiteral("the amount %1 is not an amount").arg(shown(amount));
    // Amounts are in ten-thousandths, so a whole cent is a multiple of 100. For example, 12345
    // fails unless the same account and amount pair appears in `imported`, and the reason shows it
    // as "1.2345".
    if (amount.toLongLong() % 100 != 0 &&
        !imported.contains({account.toLongLong(), amount.toLongLong()}))
        return QStringLiteral("the amount %1 is not whole cents")
            .arg(QString::number(double(amount.toLongLong()) / 10000, 'f', 4));
    // A post date that is not text becomes empty and fails. A text date must begin with a valid
    // ISO date, and if it runs past ten characters the whole of it must be a valid ISO date-time.
    const QString date = posted.typeId() == QMetaType::QString ? posted.toString() : QString();
    if (!QDate::fromString(date.left(10), Qt::ISODate).isValid() ||
        (date.size() > 10 && !QDateTime::fromString(date, Qt::ISODate).isValid()))
        return QStringLiteral("the post date %1 is not a date").arg(shown(posted));
    // A text with no value passes; only a value of some other type breaks this rule.
    for (const QVariant& text : texts)
        if (text.isValid() && text.typeId() != QMetaType::QString)
            return QStringLiteral("the text %1 is not a text").arg(shown(text));
    // Only expense rows have a reference.
    if (!income && at(2).toString().size() > ReferenceLength)
        return QStringLiteral("the reference %1 is longer than %2 characters")
            .arg(shown(at(2)))
            .arg(ReferenceLength);
    return {};
}

} // namespace

// Returns the reason the row breaks a rule, or an empty string when it keeps them all. For the
// chart only the first value, the account number, is checked. Tables other than the chart and the
// twelve months' entry tables have no rules here.
QString ruleBroken(const QString& table, const QVariantList& values,
                   const QSet<std::pair<qint64, qint64>>& imported)
{
    if (table == Schema::Chart::Table) {
        const QVariant number = values.value(0);
        if (!isWhole(number) || !isAccount(number.toLongLong()))
            return QStringLiteral("the account %1 does not exist").arg(shown(number));
        return {};
    }
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        if (table == n.incomeTable || table == n.expenseTable)
            return entryRuleBroken(m, table == n.incomeTable, values, imported);
    }
    return {};
}

namespace {

// Each account's 12 month totals and its year-to-date total, as the chart holds them.
std::map<int, QVariantList> chartTotals(Database& ledger)
{
    // Totals are kept as stored, so a missing or non-integer total stays that way for the
    // comparison in makeLedgerWhole. When two rows share an account number, the one read later
    // wins.
    QStringList fields;
    for (int m = 1; m <= 12; ++m)
        fields << Database::quoted(MonthTableSet::of(MonthIndex(m)).totalField);
    fields << Database::quoted(Schema::Chart::YearToDateTotal);
    Statement read(ledger, QStringLiteral("SELECT ") + account + QStringLiteral(", ") +
                               fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                               chart);
    read.bind({});
    std::map<int, QVariantList> totals;
    while (read.step()) {
        QVariantList row;
        for (int i = 1; i <= 13; ++i)
            row << read.column(i);
        totals[int(read.columnInt(0))] = row;
    }
    return totals;
}

} // namespace

void makeLedgerWhole(Database& ledger, const SalvageHints& hints, SalvageResult& result)
{
    // Accounts are added first so that the rows made anew also get recomputed totals. The totals
    // read next include those rows, but rebuilt accounts are skipped for both lost amounts and
    // changed totals.
    addMissingAccounts(ledger, result);
    const QSet<int> rebuilt(result.accountsRebuilt.begin(), result.accountsRebuilt.end());
    const std::map<int, QVariantList> before = chartTotals(ledger);
    QStringList monthTotals;
    for (int m = 1; m <= 12; ++m) {
        const QString total = Database::quoted(MonthTableSet::of(MonthIndex(m)).totalField);
        // The difference must be read before the update below overwrites the total. For example, a
        // March total of 50000 with entries summing to 30000 records 20000 lost for March.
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
    // Lost amounts are gathered month by month, so the sort puts them in account order, then month
    // order.
    std::sort(result.lostAmounts.begin(), result.lostAmounts.end(),
              [](const LostAmount& a, const LostAmount& b) {
                  return std::pair(a.account, a.month) < std::pair(b.account, b.month);
              });
    // This runs after every month total has been replaced, so the year-to-date total is the sum of
    // the recomputed months.
    ledger.execute(QStringLiteral("UPDATE ") + chart + QStringLiteral(" SET ") +
                   Database::quoted(Schema::Chart::YearToDateTotal) + QStringLiteral(" = ") +
                   monthTotals.join(QStringLiteral(" + ")));
    for (const auto& [number, after] : chartTotals(ledger)) {
        const auto was = before.find(number);
        if (rebuilt.contains(number) || was == before.end())
            continue;
        for (int i = 0; i < 13; ++i) {
            const QVariant& old = was->second.at(i);
            const qint64 now = after.at(i).toLongLong();
            // A total stored as anything but an integer counts as changed, even when its value
            // matches.
            const bool same = old.typeId() == QMetaType::LongLong && old.toLongLong() == now;
            // A total never posted to is stored as no value; made 0, it has not changed.
            if (!same && !(!old.isValid() && now == 0))
                result.changedTotals.append({number, i < 12 ? i + 1 : 0, old, now});
        }
    }

    // A row made anew takes the hinted company name and tax year, empty texts elsewhere and no
    // password.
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
        // Each month's memo table keeps its first row or gets one with an empty memo. The months
        // that were made anew are listed.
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
    // A row made anew holds the hinted ledger name, company name and tax year, and zero for the
    // last month and tab used. It also holds the first month's total field name as the last
    // current-month total, and empty last income and expense accounts.
    if (keepOneRow(startup, S::Table,
                   QStringLiteral("INSERT INTO ") + Database::quoted(S::Table) +
                       QStringLiteral(" (") + fields +
                       QStringLiteral(") VALUES (?1, ?2, ?3, 0, 0, ?4, '', '')"),
                   {hints.ledgerName, hints.companyName, hints.taxYear,
                    MonthTableSet::of(MonthIndex(1)).totalField}))
        result.startupRebuiltWith = hints.ledgerName;
}

} // namespace tavrel::DatabaseSalvage
