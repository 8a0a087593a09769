// The posting and deleting data path without windows: checks in order, entries and totals written
// together, exact to the cent, and never half written.
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "journal/JournalPosting.h"
#include "journal/JournalSide.h"
#include "journal/MonthDayLimit.h"
#include "tests/support/TestFolder.h"

#include <QTest>

#include <limits>

using namespace tavrel;
using namespace tavrel::test;

// QTest::addColumn and QFETCH need these enum types registered with Qt's meta-type system before
// they can travel in data rows; without these lines the *_data functions do not compile.
Q_DECLARE_METATYPE(tavrel::JournalKind)
Q_DECLARE_METATYPE(tavrel::EntryField)
Q_DECLARE_METATYPE(tavrel::MsgIcon)

namespace {

// A fresh ledger for each test: its own folder and file, one connection on the chart of accounts
// and one on each March journal. The helper queries below reach the file by path rather than
// through these connections, so they see what was actually written.
struct Ledger
{
    // Every member is built before this body runs, so the folder and its ledger file exist by the
    // time their path is read and the three connections are opened on it.
    Ledger()
    {
        path = folder.ledger;
        accounts = DataConnection(path, "Chart Of Accounts");
        income = DataConnection(path, "Mar Income");
        expenses = DataConnection(path, "Mar Expense");
        // Each connection is refreshed once after opening, before any JournalPosting is built over
        // it.
        accounts.Refresh();
        income.Refresh();
        expenses.Refresh();
    }
    // Returns the member itself, not a copy, so a JournalPosting built on it and the test's own
    // checks, such as recordset().RecordCount(), share one connection. Any kind other than Income
    // means the expense journal.
    DataConnection& journal(JournalKind kind)
    {
        return kind == JournalKind::Income ? income : expenses;
    }
    // Must name the same tables the constructor opened; the name is spliced into SQL between
    // double quotes by entries() and by the tests.
    QString table(JournalKind kind) const
    {
        return kind == JournalKind::Income ? "Mar Income" : "Mar Expense";
    }
    // Counts rows straight from the file, whatever the journal connection has loaded; a count of 0
    // after a refused posting shows that nothing was appended.
    qint64 entries(JournalKind kind) const
    {
        return queryValue(path, "SELECT count(*) FROM \"" + table(kind) + "\"").toLongLong();
    }
    // Returned as a QVariant rather than a number, so a total with no value can be compared as
    // such; the column name is spliced in quotes and the account is bound as ?1.
    QVariant total(int account, const QString& field) const
    {
        return queryValue(path,
                          "SELECT \"" + field +
                              "\" FROM \"Chart Of Accounts\" WHERE \"Account Number\" = ?1",
                          {account});
    }
    // The value is bound, not spliced, so an empty QVariant leaves the total with no value (as
    // totalWithNoValueCountsAsZero needs) and qint64 edge values go in as given.
    void setTotal(int account, const QString& field, const QVariant& value)
    {
        execSql(path,
                "UPDATE \"Chart Of Accounts\" SET \"" + field +
                    "\" = ?1 WHERE \"Account Number\" = ?2",
                {value, account});
    }
    // Every total of every account, to show that nothing else moved.
    QList<QVariantList> chart() const
    {
        // Ordered by rowid so two snapshots compare row for row. Tests index it as
        // chart[row][column]: expense accounts 1 to 65 sit at rows 0 to 64 and income accounts
        // from row 65, so account 75 is row 70. Column 5 is the March total (compared with "Mar
        // Total" in postGoesToTheCheckedAccount) and column 15 the year-to-date total.
        return queryRows(path, "SELECT " + fieldsOf("Chart Of Accounts") +
                                   " FROM \"Chart Of Accounts\" ORDER BY rowid");
    }

    // Declared first, so it is destroyed last, after the connections opened on its file.
    LedgerFolder folder;
    QString path;
    DataConnection accounts, income, expenses;
};

// The JournalEntry fields in the order used here: day, description, reference, account as typed,
// amount. Day 3 fits every month, and the reference is empty unless one is given.
JournalEntry entry(const QString& description, const QString& account, const char* amount,
                   int day = 3, const QString& reference = {})
{
    return JournalEntry{day, description, reference, account, money(amount)};
}

// The integer the file keeps for an amount. Totals and amounts are compared in this form, so cents
// are checked exactly with no floating point in between.
qint64 stored(const char* amount)
{
    return money(amount).stored();
}

// The post date that every Post() in this file writes; the expected entry rows compare against its
// text form.
const QDate Today(2026, 12, 15);
// The month the Ledger's journal connections belong to; Check() measures days against it, and
// Delete() is given it as well.
const MonthIndex March(3);

// Checks an entry for March and posts what was checked, as the Post button does.
void checkAndPost(JournalPosting& posting, const JournalEntry& e)
{
    // Post() accepts only a CheckedEntry, so every posting here goes through Check() first, as the
    // strip does.
    const auto checked = posting.Check(e, March);
    QVERIFY(std::holds_alternative<CheckedEntry>(checked));
    // Reached only once the check above has passed, so std::get finds a CheckedEntry.
    posting.Post(std::get<CheckedEntry>(checked), Today);
}

} // namespace

class TestJournalPosting : public QObject
{
    Q_OBJECT

private slots:
    void checksInOrder_data();
    void checksInOrder();
    void noMonthIsRefused();
    void lookupReadsTheChart();
    void postGoesToTheCheckedAccount();
    void monthDayLimit_data();
    void monthDayLimit();
    void postWritesEntryAndBothTotals_data();
    void postWritesEntryAndBothTotals();
    void negativeAndRepeatedPostings();
    void totalWithNoValueCountsAsZero();
    void postThenDeleteRestoresEverything_data();
    void postThenDeleteRestoresEverything();
    void deleteOfAVanishedEntryChangesNothing();
    void deleteTakesOnlyTheEntryShown_data();
    void deleteTakesOnlyTheEntryShown();
    void dayIsCheckedOnPosting_data();
    void dayIsCheckedOnPosting();
    void engineFailureWritesNothing();
};

// Each row fails at exactly one check, and the rows that fail several checks at once show which
// check comes first: description, then account required, range, existence and name, and only then
// the amount. For example, "range before amount" gives 66 with amount 0 and gets the range
// message. Ranges are probed just outside each edge: 69 and 90 for income, 0 and 66 for expense.
void TestJournalPosting::checksInOrder_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<EntryField>("field");

    const auto I = JournalKind::Income;
    const auto E = JournalKind::Expense;
    const QString incomeRange = "Income account numbers are from 70 - 89";
    const QString expenseRange = "Expense account numbers are from 1 - 65";
    const auto info = MsgIcon::Information;
    // Both the description and the account are empty; the description message wins, worded for
    // each kind.
    QTest::newRow("income: description before account")
        << I << ""
        << ""
        << "1.00"
        << "Income description required." << info << EntryField::Description;
    QTest::newRow("expense: payee before account")
        << E << ""
        << ""
        << "1.00"
        << "Expense description required." << info << EntryField::Description;
    // Only an empty description is refused. One space passes, so the next check, account required,
    // is the one reported.
    QTest::newRow("a single space is a description")
        << I << " "
        << ""
        << "1.00"
        << "Account number required." << info << EntryField::Account;
    QTest::newRow("income 69") << I << "x"
                               << "69"
                               << "1.00" << incomeRange << info << EntryField::Account;
    QTest::newRow("income 90") << I << "x"
                               << "90"
                               << "1.00" << incomeRange << info << EntryField::Account;
    QTest::newRow("expense 0") << E << "x"
                               << "0"
                               << "1.00" << expenseRange << info << EntryField::Account;
    QTest::newRow("expense 66") << E << "x"
                                << "66"
                                << "1.00" << expenseRange << info << EntryField::Account;
    // Account 77 is deleted from the chart in checksInOrder, so the number is in range but absent;
    // this is the one refusal shown with the Exclamation icon.
    QTest::newRow("not found") << I << "x"
                               << "77"
                               << "1.00"
                               << "Account number not found!" << MsgIcon::Exclamation
                               << EntryField::Account;
    // Account 65 gets a NULL name in checksInOrder and 76 a name of three blanks. Both count as
    // unnamed, and the message quotes the number as it was typed.
    QTest::newRow("unnamed (no value)")
        << E << "x"
        << "65"
        << "1.00"
        << "An account name must be assigned to #65 before you can use this account." << info
        << EntryField::Account;
    QTest::newRow("unnamed (blanks), number as typed")
        << I << "x"
        << "76"
        << "1.00"
        << "An account name must be assigned to #76 before you can use this account." << info
        << EntryField::Account;
    QTest::newRow("range before amount") << E << "x"
                                         << "66"
                                         << "0" << expenseRange << info << EntryField::Account;
    // "0" and "0.00" both parse to zero and are refused only after every other check has passed.
    QTest::newRow("income zero") << I << "x"
                                 << "70"
                                 << "0"
                                 << "Income amount cannot be zero." << info << EntryField::Amount;
    QTest::newRow("expense zero") << E << "x"
                                  << "1"
                                  << "0.00"
                                  << "Expense amount cannot be zero." << info << EntryField::Amount;
}

void TestJournalPosting::checksInOrder()
{
    QFETCH(JournalKind, kind);
    QFETCH(QString, description);
    QFETCH(QString, account);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(MsgIcon, icon);
    QFETCH(EntryField, field);

    Ledger l;
    // Sets up the chart for the "not found" and "unnamed" rows; rows that use other accounts are
    // not affected by it.
    execSql(l.path, "DELETE FROM \"Chart Of Accounts\" WHERE \"Account Number\" = 77");
    execSql(l.path, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = '   ' "
                    "WHERE \"Account Number\" = 76");
    execSql(l.path, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = NULL "
                    "WHERE \"Account Number\" = 65");
    // Taken after the setup, so the final compare shows that a refused check writes nothing to the
    // chart.
    const auto before = l.chart();
    JournalPosting posting(kind, l.accounts, l.journal(kind));
    // Currency::parse is dereferenced without a check, so every amount in the data rows must
    // parse.
    const auto result =
        posting.Check(JournalEntry{3, description, {}, account, *Currency::parse(amount)}, March);
    const auto* problem = std::get_if<EntryProblem>(&result);
    QVERIFY(problem);
    QCOMPARE(problem->message, message);
    QCOMPARE(problem->icon, icon);
    QCOMPARE(problem->field, field);
    // Nothing was appended to the journal either.
    QCOMPARE(l.entries(kind), 0);
    QCOMPARE(l.chart(), before);
}

void TestJournalPosting::noMonthIsRefused()
{
    Ledger l;
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    // A valid entry with no month is refused; the message is JournalPosting::noMonthMessage(), the
    // same text the tab test expects from the window.
    const auto result = posting.Check(entry("Sale", "70", "5.00"), std::nullopt);
    QVERIFY(std::holds_alternative<EntryProblem>(result));
    QCOMPARE(std::get<EntryProblem>(result).message, JournalPosting::noMonthMessage());
}

void TestJournalPosting::lookupReadsTheChart()
{
    Ledger l;
    JournalPosting expense(JournalKind::Expense, l.accounts, l.expenses);
    JournalPosting income(JournalKind::Income, l.accounts, l.income);
    // LookUp() classifies the text typed in the account field: Blank for empty, Found with the
    // number and name, Unnamed for an account without a name (89 in a fresh ledger).
    const auto found = expense.LookUp("9");
    QCOMPARE(found.kind, AccountLookupResult::Found);
    QCOMPARE(found.number, 9);
    QCOMPARE(found.name, QString("Office Expense"));
    QCOMPARE(expense.LookUp("").kind, AccountLookupResult::Blank);
    // A leading zero still finds the account in the chart.
    QCOMPARE(expense.LookUp("09").kind, AccountLookupResult::Found);
    QCOMPARE(income.LookUp("89").kind, AccountLookupResult::Unnamed);
    QCOMPARE(income.LookUp("70").name, QString("Sales"));
    QCOMPARE(income.AccountName(70).value_or("none"), QString("Sales"));
    // AccountName() returns an empty optional for a number the chart does not have, such as 66,
    // which lies between the two ranges.
    QVERIFY(!income.AccountName(66));
}

// Post() writes to the account of the entry it is given, by number, wherever the chart's
// connection stands: the other tab's strip looks accounts up on the same connection.
void TestJournalPosting::postGoesToTheCheckedAccount()
{
    Ledger l;
    const auto before = l.chart();
    JournalPosting posting(JournalKind::Expense, l.accounts, l.expenses);
    const auto checked = posting.Check(entry("Paper", "9", "12.34"), March);
    QVERIFY(std::holds_alternative<CheckedEntry>(checked));
    // A lookup from the income side moves the shared chart connection to account 75 between
    // Check() and Post().
    QCOMPARE(JournalPosting(JournalKind::Income, l.accounts, l.income).LookUp("75").kind,
             AccountLookupResult::Found);
    // The chart's recordset is moved once more, to its first row; Post() must still write to
    // account 9, as the checks below confirm.
    l.accounts.recordset().MoveFirst();
    posting.Post(std::get<CheckedEntry>(checked), Today);
    QCOMPARE(l.total(9, "Mar Total").toLongLong(), stored("12.34"));
    QCOMPARE(l.total(9, "Year-To-Date Total").toLongLong(), stored("12.34"));
    // Account 75 is chart row 65 + 5, and column 5 is its March total; the lookup changed nothing
    // there.
    QCOMPARE(l.total(75, "Mar Total"), before[65 + 5][5]);
    QCOMPARE(l.total(1, "Mar Total"), before[0][5]);
    QCOMPARE(queryValue(l.path, "SELECT \"Account Number\" FROM \"Mar Expense\"").toInt(), 9);

    // An account gone from the chart since the check (another copy of the program): nothing is
    // written, and the user is told why.
    const auto again = posting.Check(entry("Paper", "9", "1.00"), March);
    QVERIFY(std::holds_alternative<CheckedEntry>(again));
    // Removed through a separate connection after the entry was checked, as another copy of the
    // program would do.
    execSql(l.path, "DELETE FROM \"Chart Of Accounts\" WHERE \"Account Number\" = 9");
    const auto chart = l.chart();
    try {
        posting.Post(std::get<CheckedEntry>(again), Today);
        QFAIL("posting to an account that is gone succeeded");
    } catch (const EngineError& error) {
        QCOMPARE(error.description(), QString("Account number not found! Nothing was changed."));
    }
    // Only the first posting's entry is in the journal; the refused posting left no row behind.
    QCOMPARE(l.entries(JournalKind::Expense), 1);
    QCOMPARE(l.chart(), chart);
}

void TestJournalPosting::monthDayLimit_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("limit");
    // Days per month as the ledger allows them; February always takes 29.
    const int limits[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        QTest::addRow("%d", m) << m << limits[m - 1];
}

void TestJournalPosting::monthDayLimit()
{
    QFETCH(int, month);
    QFETCH(int, limit);
    QCOMPARE(MonthDayLimit(MonthIndex(month)), limit);
}

void TestJournalPosting::postWritesEntryAndBothTotals_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<int>("account");
    QTest::newRow("income") << JournalKind::Income << 75;
    QTest::newRow("expense") << JournalKind::Expense << 9;
}

void TestJournalPosting::postWritesEntryAndBothTotals()
{
    QFETCH(JournalKind, kind);
    QFETCH(int, account);
    Ledger l;
    // Starting totals are 100.00 year-to-date, 40.00 for March and 60.00 for February. After 12.34
    // is posted they must read 112.34 and 52.34, with February untouched.
    l.setTotal(account, "Year-To-Date Total", stored("100.00"));
    l.setTotal(account, "Mar Total", stored("40.00"));
    l.setTotal(account, "Feb Total", stored("60.00"));
    const auto before = l.chart();

    JournalPosting posting(kind, l.accounts, l.journal(kind));
    const JournalEntry e = entry("Invoice 1043", QString::number(account), "12.34", 3, "CHK 881");
    const auto checked = posting.Check(e, March);
    QVERIFY(std::holds_alternative<CheckedEntry>(checked));
    // The checked entry carries the account as a number parsed from the text that was typed.
    QCOMPARE(std::get<CheckedEntry>(checked).account, account);
    posting.Post(std::get<CheckedEntry>(checked), Today);

    QCOMPARE(l.total(account, "Year-To-Date Total").toLongLong(), stored("112.34"));
    QCOMPARE(l.total(account, "Mar Total").toLongLong(), stored("52.34"));
    auto after = l.chart();
    // Nothing else in the chart moved: put the two changed totals back and compare.
    const int row = account <= 65 ? account - 1 : account - 70 + 65;
    after[row][5] = before[row][5];
    after[row][15] = before[row][15];
    QCOMPARE(after, before);

    const bool income = kind == JournalKind::Income;
    // The columns in table order, without rowid.
    const auto rows = queryRows(l.path, "SELECT " + fieldsOf(l.table(kind)) + " FROM \"" +
                                            l.table(kind) + "\" ORDER BY rowid");
    QCOMPARE(rows.size(), 1);
    // The income table has no reference column, so "CHK 881" appears only in the expense row and
    // the income row has five fields.
    const QVariantList expected =
        income ? QVariantList{3, "Invoice 1043", account, stored("12.34"), "2026-12-15"}
               : QVariantList{3, "Invoice 1043", "CHK 881", account, stored("12.34"), "2026-12-15"};
    QCOMPARE(rows.first().size(), expected.size());
    // Compared as text, so a number read back matches the expected value whatever type the driver
    // returns.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows.first()[i].toString(), expected[i].toString());
    // The journal connection the posting used sees the new entry without any refresh by the test.
    QCOMPARE(l.journal(kind).recordset().RecordCount(), 1);
}

void TestJournalPosting::negativeAndRepeatedPostings()
{
    Ledger l;
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    // Negative amounts and identical entries are each posted: −25.00 + 7.01 + 7.01 = −10.98 on
    // both totals, and the three rows stay three rows.
    for (const char* amount : {"-25.00", "7.01", "7.01"}) {
        const JournalEntry e = entry("Refund", "70", amount);
        checkAndPost(posting, e);
    }
    QCOMPARE(l.entries(JournalKind::Income), 3);
    // The first row by rowid keeps the negative amount as it was given.
    QCOMPARE(queryValue(l.path, "SELECT \"Income Amount\" FROM \"Mar Income\" ORDER BY rowid")
                 .toLongLong(),
             stored("-25.00"));
    QCOMPARE(l.total(70, "Year-To-Date Total").toLongLong(), stored("-10.98"));
    QCOMPARE(l.total(70, "Mar Total").toLongLong(), stored("-10.98"));
}

void TestJournalPosting::totalWithNoValueCountsAsZero()
{
    Ledger l;
    // Totals with no value are read as zero: after 12.34 is posted, both hold exactly 12.34.
    l.setTotal(70, "Mar Total", QVariant());
    l.setTotal(70, "Year-To-Date Total", QVariant());
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    const JournalEntry e = entry("Sale", "70", "12.34");
    checkAndPost(posting, e);
    QCOMPARE(l.total(70, "Mar Total").toLongLong(), stored("12.34"));
    QCOMPARE(l.total(70, "Year-To-Date Total").toLongLong(), stored("12.34"));
}

void TestJournalPosting::postThenDeleteRestoresEverything_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("amount");
    QTest::newRow("income") << JournalKind::Income << "75"
                            << "12.34";
    QTest::newRow("expense") << JournalKind::Expense << "9"
                             << "12.34";
    // A negative amount of one cent checks that taking an entry off subtracts with the sign kept.
    QTest::newRow("negative") << JournalKind::Expense << "3"
                              << "-0.01";
}

void TestJournalPosting::postThenDeleteRestoresEverything()
{
    QFETCH(JournalKind, kind);
    QFETCH(QString, account);
    QFETCH(QString, amount);
    Ledger l;
    l.setTotal(account.toInt(), "Year-To-Date Total", stored("100.00"));
    l.setTotal(account.toInt(), "Mar Total", stored("40.00"));
    JournalPosting posting(kind, l.accounts, l.journal(kind));
    // A kept entry on the same account comes first. The delete must take only its own amount off
    // totals that are already above their starting values, and the journal must keep the other
    // row.
    const JournalEntry keep = entry("Kept", account, "1.00");
    checkAndPost(posting, keep);
    const auto chartBefore = l.chart();
    // rowid is part of the snapshot, so a delete that renumbered or rewrote the kept row would
    // show.
    const auto entriesBefore =
        queryRows(l.path, "SELECT rowid, " + fieldsOf(l.table(kind)) + " FROM \"" + l.table(kind) +
                              "\" ORDER BY rowid");

    // The QByteArray from toLatin1() lives until the end of this full expression, and entry()
    // reads the pointer within it.
    const JournalEntry e = entry("Gone", account, amount.toLatin1().constData());
    checkAndPost(posting, e);
    // The entry just posted is the newest one, hence max(rowid).
    const qint64 rowid =
        queryValue(l.path, "SELECT max(rowid) FROM \"" + l.table(kind) + "\"").toLongLong();
    // Shown() reads the entry as it now stands in the file; Delete() is given that and reports
    // Deleted.
    QCOMPARE(posting.Delete(*posting.Shown(rowid), March), DeleteOutcome::Deleted);

    // The totals come back exactly to their values from before the deleted entry was posted.
    QCOMPARE(l.chart(), chartBefore);
    QCOMPARE(queryRows(l.path, "SELECT rowid, " + fieldsOf(l.table(kind)) + " FROM \"" +
                                   l.table(kind) + "\" ORDER BY rowid"),
             entriesBefore);
}

void TestJournalPosting::deleteOfAVanishedEntryChangesNothing()
{
    Ledger l;
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    const auto before = l.chart();
    // No entry has rowid 42, so Shown() returns nothing.
    QVERIFY(!posting.Shown(42));
    // A ShownEntry made up for that rowid, with no values, is reported as ChangedElsewhere because
    // there is nothing to take off.
    QCOMPARE(posting.Delete(ShownEntry{42, {}}, March), DeleteOutcome::ChangedElsewhere);
    // An entry whose account is not in the chart.
    execSql(l.path, "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", \"Account Number\", "
                    "\"Income Amount\", \"Post Date\") VALUES (1, 'Stray', 66, 100, '2026-12-15')");
    // The stray entry was written by SQL, so the chart's totals never included it.
    const qint64 stray = queryValue(l.path, "SELECT max(rowid) FROM \"Mar Income\"").toLongLong();
    // Its account, 66, is in no chart row: Delete() reports NoAccount, and the entry stays with
    // the chart as it was.
    QCOMPARE(posting.Delete(*posting.Shown(stray), March), DeleteOutcome::NoAccount);
    QCOMPARE(l.entries(JournalKind::Income), 1);
    QCOMPARE(l.chart(), before);
}

void TestJournalPosting::deleteTakesOnlyTheEntryShown_data()
{
    QTest::addColumn<QString>("elsewhere"); // what another program did after the entry was shown
    // Deleting the newest entry frees its rowid for the next posting.
    QTest::newRow("deleted, and a new entry posted") << "DELETE FROM \"Mar Income\" WHERE rowid = "
                                                        "3; INSERT INTO \"Mar Income\" VALUES (9, "
                                                        "'New elsewhere', 70, 50000, '2026-12-15')";
    QTest::newRow("deleted") << "DELETE FROM \"Mar Income\" WHERE rowid = 3";
    QTest::newRow("amount changed") << "UPDATE \"Mar Income\" SET \"Income Amount\" = 40000 "
                                       "WHERE rowid = 3";
    QTest::newRow("description changed") << "UPDATE \"Mar Income\" SET \"Description\" = 'T' "
                                            "WHERE rowid = 3";
}

void TestJournalPosting::deleteTakesOnlyTheEntryShown()
{
    QFETCH(QString, elsewhere);
    Ledger l;
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    // Three entries of 3.00 each on account 70; in a fresh table the third gets rowid 3, which
    // every data row changes.
    for (const char* description : {"First", "Second", "Third"}) {
        const JournalEntry e = entry(description, "70", "3.00");
        checkAndPost(posting, e);
    }
    const auto shown = posting.Shown(3);
    QVERIFY(shown);
    // values holds the columns without rowid, so index 1 is the description.
    QCOMPARE(shown->values.value(1).toString(), QString("Third"));
    // The other program, on a connection of its own.
    for (const QString& sql : elsewhere.split("; "))
        execSql(l.path, sql);
    // The state after the other program's change is the one to keep: Delete() must leave it as it
    // found it.
    const auto entries = queryRows(l.path, "SELECT rowid, " + fieldsOf("Mar Income") +
                                               " FROM \"Mar Income\" ORDER BY rowid");
    const auto chart = l.chart();
    // In every row (deleted, replaced or edited), the shown entry no longer matches, and nothing
    // is taken off.
    QCOMPARE(posting.Delete(*shown, March), DeleteOutcome::ChangedElsewhere);
    QCOMPARE(queryRows(l.path, "SELECT rowid, " + fieldsOf("Mar Income") +
                                   " FROM \"Mar Income\" ORDER BY rowid"),
             entries);
    QCOMPARE(l.chart(), chart);
}

void TestJournalPosting::dayIsCheckedOnPosting_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("description");
    // The day is checked against the month passed to Check(): 29 for February, 30 for April, 31
    // for March and December. Day 0 gets the same message as a day past the end. An empty
    // description is reported before the day, as the June 31 row shows.
    QTest::addColumn<QString>("message"); // empty: the entry passes
    QTest::newRow("Feb 31") << 2 << 31 << "x"
                            << "Day must be between 1 and 29";
    QTest::newRow("Feb 30") << 2 << 30 << "x"
                            << "Day must be between 1 and 29";
    QTest::newRow("Feb 29") << 2 << 29 << "x"
                            << "";
    QTest::newRow("Apr 31") << 4 << 31 << "x"
                            << "Day must be between 1 and 30";
    QTest::newRow("Dec 32") << 12 << 32 << "x"
                            << "Day must be between 1 and 31";
    QTest::newRow("empty day") << 3 << 0 << "x"
                               << "Day must be between 1 and 31";
    QTest::newRow("description before day") << 6 << 31 << ""
                                            << "Expense description required.";
    QTest::newRow("Jan 1") << 1 << 1 << "x"
                           << "";
}

void TestJournalPosting::dayIsCheckedOnPosting()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, description);
    QFETCH(QString, message);
    Ledger l;
    JournalPosting posting(JournalKind::Expense, l.accounts, l.expenses);
    JournalEntry e = entry(description, "9", "5.00", day);
    const auto result = posting.Check(e, MonthIndex(month));
    // An empty message marks a day that passes.
    if (message.isEmpty()) {
        QVERIFY(std::holds_alternative<CheckedEntry>(result));
        return;
    }
    const auto* problem = std::get_if<EntryProblem>(&result);
    QVERIFY(problem);
    QCOMPARE(problem->message, message);
    // The description row's problem is not a day problem, so its icon and field are not compared
    // here.
    if (!description.isEmpty()) {
        QCOMPARE(problem->icon, MsgIcon::None);
        QCOMPARE(problem->field, EntryField::Day);
    }
}

void TestJournalPosting::engineFailureWritesNothing()
{
    Ledger l;
    // A year-to-date total at the edge of what can be kept: adding to it fails after the entry
    // was appended, and the entry must go with it.
    const qint64 edge = std::numeric_limits<qint64>::max() - 10;
    // Leaves room for only 10 stored units before the qint64 limit.
    l.setTotal(70, "Year-To-Date Total", edge);
    const auto before = l.chart();
    JournalPosting posting(JournalKind::Income, l.accounts, l.income);
    const JournalEntry e = entry("Sale", "70", "12.34");
    const auto checked = posting.Check(e, March);
    QVERIFY(std::holds_alternative<CheckedEntry>(checked));
    // Post() reports the failure by throwing EngineError; the test fails if it returns normally.
    try {
        posting.Post(std::get<CheckedEntry>(checked), Today);
        QFAIL("posting past the largest total succeeded");
    } catch (const EngineError& error) {
        QCOMPARE(error.description(),
                 QString("The amount 12.34 cannot be added to account 70 (Sales): its totals "
                         "would go beyond the largest amount that can be kept. Nothing was "
                         "changed."));
    }
    // The entry appended before the total failed is gone as well.
    QCOMPARE(l.entries(JournalKind::Income), 0);
    QCOMPARE(l.chart(), before);

    // The same for deleting: the total cannot go down any further, so the entry stays.
    l.setTotal(70, "Year-To-Date Total", std::numeric_limits<qint64>::min() + 5);
    // Written by SQL with no change to the totals; the delete only needs an entry whose amount
    // cannot come off.
    execSql(l.path, "INSERT INTO \"Mar Income\" VALUES (1, 'Sale', 70, ?1, '2026-12-15')",
            {stored("100.00")});
    const auto beforeDelete = l.chart();
    const qint64 sale = queryValue(l.path, "SELECT max(rowid) FROM \"Mar Income\"").toLongLong();
    // Delete() throws instead of returning an outcome.
    QVERIFY_THROWS_EXCEPTION(EngineError, posting.Delete(*posting.Shown(sale), March));
    QCOMPARE(l.entries(JournalKind::Income), 1);
    QCOMPARE(l.chart(), beforeDelete);
    // And the ledger is usable afterwards.
    l.setTotal(70, "Year-To-Date Total", 0);
    checkAndPost(posting, e);
    QCOMPARE(l.entries(JournalKind::Income), 2);
}

QTEST_GUILESS_MAIN(TestJournalPosting)
#include "tst_journal_posting.moc"
