// Find over a generated ledger: each criterion alone and together, against the entries read
// straight from the file and filtered here; the amount indexes and the layout step that adds them.
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/LedgerGenerator.h"
#include "data/MonthTableSet.h"
#include "journal/EntryFinder.h"
#include "tests/support/TestFolder.h"

#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// One entry as read straight from its table.
struct Row
{
    // For expense rows, text holds the payee; reference stays empty for income rows.
    JournalKind kind;
    int month;
    qint64 rowid;
    int day;
    QString text;
    QString reference;
    int account;
    qint64 amount;
};

// Reads every entry of all twelve months straight through SQL, apart from FindEntries. It gives
// the reference against which each search is checked.
QList<Row> allRows(const QString& path)
{
    QList<Row> rows;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        for (const QVariantList& r :
             queryRows(path, "SELECT rowid, \"Day\", \"Description\", \"Account Number\", "
                             "\"Income Amount\" FROM \"" +
                                 n.incomeTable + "\""))
            rows.append({JournalKind::Income,
                         m,
                         r[0].toLongLong(),
                         r[1].toInt(),
                         r[2].toString(),
                         {},
                         r[3].toInt(),
                         r[4].toLongLong()});
        for (const QVariantList& r :
             queryRows(path, "SELECT rowid, \"Day\", \"Payee\", \"Reference Number\", "
                             "\"Account Number\", \"Amount\" FROM \"" +
                                 n.expenseTable + "\""))
            rows.append({JournalKind::Expense, m, r[0].toLongLong(), r[1].toInt(), r[2].toString(),
                         r[3].toString(), r[4].toInt(), r[5].toLongLong()});
    }
    return rows;
}

// The expected result, written out plainly. Text matches the text or the reference, ignoring case;
// QString folds case beyond ASCII too, so "éDITH" meets "Édith". Amount and day bounds are
// inclusive, and a criterion that is not set passes every row.
bool meets(const Row& r, const FindCriteria& c)
{
    if (!c.text.isEmpty() && !r.text.contains(c.text, Qt::CaseInsensitive) &&
        !r.reference.contains(c.text, Qt::CaseInsensitive))
        return false;
    if (c.amountFrom && r.amount < c.amountFrom->stored())
        return false;
    if (c.amountTo && r.amount > c.amountTo->stored())
        return false;
    if (c.account && r.account != *c.account)
        return false;
    if (c.dayFrom && r.day < *c.dayFrom)
        return false;
    return !(c.dayTo && r.day > *c.dayTo);
}

using Key = std::tuple<int, int, qint64>; // month, kind, rowid

// Sorted so that comparing sets ignores the order FindEntries returns. That order is checked
// separately.
QList<Key> keysOf(const QList<FoundEntry>& found)
{
    QList<Key> keys;
    for (const FoundEntry& e : found)
        keys.append({e.month.value(), int(e.kind), e.rowid});
    std::sort(keys.begin(), keys.end());
    return keys;
}

FindCriteria text(const QString& t)
{
    FindCriteria c;
    c.text = t;
    return c;
}

// Both bounds are always set, so equal bounds ask for one exact amount.
FindCriteria amounts(const char* from, const char* to)
{
    FindCriteria c;
    c.amountFrom = money(from);
    c.amountTo = money(to);
    return c;
}

} // namespace

// Needed for FindCriteria to be a column type of QTest data rows.
Q_DECLARE_METATYPE(tavrel::FindCriteria)

class TestEntryFinder : public QObject
{
    Q_OBJECT

    TestFolder folder;
    // The generated ledger's path and its entries are read once in initTestCase and shared by
    // every test.
    QString path;
    QList<Row> rows;

private slots:
    void initTestCase()
    {
        path = folder.path() + "/generated.mdb";
        folder.makeLedgerWith(path, [](const QString& file) {
            // Each of the 24 month tables gets 60 entries, as the count check below relies on.
            tavrel::generateLedger(file, {60, 12, 7});
        });
        // Texts the generator does not write: wildcards of LIKE, letters beyond ASCII.
        execSql(path, "INSERT INTO \"Apr Expense\" VALUES (9, 'Café Édith', '50%_off', 13, "
                      "123400, '2026-04-09')");
        execSql(path, "INSERT INTO \"Apr Income\" VALUES (28, 'Refund 100% of deposit', 70, "
                      "-5000, '2026-04-28')");
        rows = allRows(path);
        // 60 entries in each of 12 income and 12 expense tables, plus the two inserted above.
        QCOMPARE(rows.size(), 60 * 2 * 12 + 2);
    }

    void findsWhatEachCriterionSays_data()
    {
        QTest::addColumn<FindCriteria>("criteria");
        QTest::addColumn<bool>("someFound");
        QTest::newRow("part of a payee") << text("power & li") << true;
        QTest::newRow("part of a description, any case") << text("RETAINER, CLIENT") << true;
        QTest::newRow("reference number") << text("chk 5012") << true;
        QTest::newRow("percent taken literally") << text("100%") << true;
        QTest::newRow("underscore taken literally") << text("%_o") << true;
        // "_" must find only texts that hold an underscore, not every text of one or more letters.
        QTest::newRow("underscore alone, only where one is") << text("_") << true;
        QTest::newRow("letters beyond ASCII, other case") << text("éDITH") << true;
        QTest::newRow("letters beyond ASCII, as typed") << text("Café") << true;
        QTest::newRow("exact amount") << amounts("12.34", "12.34") << true;
        QTest::newRow("negative amount") << amounts("-0.50", "-0.50") << true;
        QTest::newRow("amount range") << amounts("100.00", "180.00") << true;
        FindCriteria account;
        account.account = 13;
        QTest::newRow("account") << account << true;
        FindCriteria days;
        days.dayFrom = 28;
        days.dayTo = 31;
        QTest::newRow("day range") << days << true;
        FindCriteria all = amounts("100.00", "2000.00");
        all.text = "street";
        all.account = 10;
        all.dayFrom = 5;
        all.dayTo = 20;
        QTest::newRow("every criterion") << all << true;
        QTest::newRow("nothing") << text("no such text anywhere") << false;
    }

    // The same entries as a filter over every row of the file, ordered by month and day.
    void findsWhatEachCriterionSays()
    {
        QFETCH(FindCriteria, criteria);
        QFETCH(bool, someFound);
        auto db = DBEngine::OpenDatabase(path);
        // The search runs through FindEntries, while the expected list comes from filtering every
        // row with meets.
        const QList<FoundEntry> found = FindEntries(*db, criteria);
        QList<Key> expected;
        for (const Row& r : rows)
            if (meets(r, criteria))
                expected.append({r.month, int(r.kind), r.rowid});
        std::sort(expected.begin(), expected.end());
        QCOMPARE(keysOf(found), expected);
        QCOMPARE(!found.isEmpty(), someFound);
        // Within a month, entries come in day order; the order between equal days is not checked.
        for (qsizetype i = 1; i < found.size(); ++i) {
            const auto order = [](const FoundEntry& e) {
                return std::pair(e.month.value(), e.day);
            };
            QVERIFY(order(found[i - 1]) <= order(found[i]));
        }
    }

    // What the results list shows of an entry.
    void resultsSayWhereAndWhat()
    {
        auto db = DBEngine::OpenDatabase(path);
        const QList<FoundEntry> found = FindEntries(*db, text("Édith"));
        QCOMPARE(found.size(), 1);
        const FoundEntry& e = found.front();
        QCOMPARE(e.kind, JournalKind::Expense);
        QCOMPARE(e.month.value(), 4);
        QCOMPARE(e.day, 9);
        // The text joins the payee with the reference, given in parentheses after two spaces.
        QCOMPARE(e.text, QString("Café Édith  (50%_off)"));
        QCOMPARE(e.account, 13);
        // Stored 123400 is shown as 12.34.
        QCOMPARE(e.amount.shown(), QString("12.34"));
        // The rowid identifies the row within its own month's table.
        QCOMPARE(
            queryValue(path, "SELECT \"Payee\" FROM \"Apr Expense\" WHERE rowid = ?1", {e.rowid})
                .toString(),
            QString("Café Édith"));
    }

    // The amount is found through the month table's index, not by reading the table.
    void amountsAreFoundThroughTheirIndex()
    {
        TAVREL_FILES_ONLY("SQLite's query plan");
        const QList<QVariantList> plan =
            queryRows(path,
                      "EXPLAIN QUERY PLAN SELECT rowid FROM \"Jun Expense\" WHERE "
                      "\"Amount\" >= ?1 AND \"Amount\" <= ?2",
                      {1, 2});
        QString detail;
        // EXPLAIN QUERY PLAN gives its detail text in the last column, so the details of all steps
        // are joined before searching them for the index name.
        for (const QVariantList& step : plan)
            detail += step.last().toString();
        QVERIFY2(detail.contains("INDEX Jun Expense Amount"), qPrintable(detail));
    }

    // A ledger file of layout 2 gets the amount indexes when it is opened, its entries kept.
    void aLedgerOfLayoutTwoGetsTheAmountIndexes()
    {
        TAVREL_FILES_ONLY("a ledger file of an earlier layout");
        const QString older = folder.path() + "/older.mdb";
        QVERIFY(QFile::copy(path, older));
        const auto indexCount = [&] {
            return queryValue(older, "SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name LIKE '% Amount'")
                .toInt();
        };
        // There are 24 indexes: one on the amount of each month's income and expense table.
        QCOMPARE(indexCount(), 24);
        for (int m = 1; m <= 12; ++m) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            execSql(older, "DROP INDEX \"" + n.incomeTable + " Amount\"");
            execSql(older, "DROP INDEX \"" + n.expenseTable + " Amount\"");
        }
        // Setting user_version to 2 marks the copy as layout 2, so bringUpToDate applies the later
        // steps.
        execSql(older, "PRAGMA user_version = 2");
        QCOMPARE(indexCount(), 0);
        {
            auto db = Database::open(older);
            Layouts::bringUpToDate(*db, Layouts::ledger());
            // The file is closed before other connections count its indexes and rows.
            db->close();
        }
        QCOMPARE(indexCount(), 24);
        QCOMPARE(queryValue(older, "PRAGMA user_version").toInt(), Layouts::ledger().version);
        // Adding the indexes kept every entry.
        QCOMPARE(allRows(older).size(), rows.size());
    }
};

// Runs without a GUI application, since no widgets are used.
QTEST_GUILESS_MAIN(TestEntryFinder)
#include "tst_entry_finder.moc"
