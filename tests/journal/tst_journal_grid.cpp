// The month grid's model over a large month: it reads the rows in view, not the month.
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/WorkMeter.h"
#include "journal/JournalGridModel.h"
#include "tests/support/TestFolder.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

class TestJournalGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void largeMonthIsReadInBlocks();
};

void TestJournalGrid::largeMonthIsReadInBlocks()
{
    TAVREL_FILES_ONLY("the blocks are counted in SQLite's own work");
    LedgerFolder folder;
    const QString ledger = folder.ledger;
    execSql(ledger, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 100000) INSERT INTO \"Mar Expense\" SELECT i % 28 + 1, "
                    "'Payee ' || i, 'R' || i, 9, i * 100, '2026-12-15' FROM n");
    DataConnection journal(ledger, "Mar Expense");
    journal.Refresh();
    JournalGridModel model(JournalKind::Expense, journal);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Reading a whole month of this size costs thousands of ticks; one block costs a few.
    WorkMeter whole(*journal.database());
    journal.database()->scalar("SELECT sum(length(\"Payee\")) FROM \"Mar Expense\"");
    const int wholeTicks = whole.ticks();
    qInfo("reading the month whole: %d ticks", wholeTicks);

    WorkMeter work(*journal.database());
    model.refresh();
    QCOMPARE(model.entryCount(), 100000);
    QCOMPARE(model.rowCount(), 100001);
    QCOMPARE(model.cellText(99999, 1), QString("Payee 100000"));
    QCOMPARE(model.cellText(99999, 4), QString("1,000.00"));
    QCOMPARE(model.cellText(99800, 2), QString("R99801"));
    QCOMPARE(model.cellText(0, 1), QString("Payee 1"));
    QCOMPARE(model.cellText(100000, 1), QString()); // the blank row
    qInfo("opening it and reading its first and last rows: %d ticks", work.ticks());
    QVERIFY(work.ticks() < wholeTicks / 20);

    // A jump into the middle steps from the nearest row it knows, once.
    QCOMPARE(model.cellText(50000, 1), QString("Payee 50001"));
    QCOMPARE(model.cellText(50150, 1), QString("Payee 50151"));
    QCOMPARE(model.cellText(49950, 3), QString("9"));
    QCOMPARE(*model.rowidAt(49950), 49951);

    // Rows added or removed by another program show at the next refresh.
    execSql(ledger, "INSERT INTO \"Mar Expense\" VALUES (2, 'New', '', 9, 100, '2026-12-15')");
    execSql(ledger, "INSERT INTO \"Mar Expense\" VALUES (3, 'Newer', '', 9, 100, '2026-12-15')");
    WorkMeter after(*journal.database());
    model.refresh();
    QCOMPARE(model.entryCount(), 100002);
    QCOMPARE(model.cellText(100001, 1), QString("Newer"));
    execSql(ledger, "DELETE FROM \"Mar Expense\" WHERE rowid = 7");
    model.refresh();
    QCOMPARE(model.entryCount(), 100001);
    QCOMPARE(model.cellText(6, 1), QString("Payee 8"));
    QCOMPARE(model.cellText(100000, 1), QString("Newer"));
    qInfo("two recounts after changes, with their newest rows: %d ticks", after.ticks());
    QVERIFY(after.ticks() < wholeTicks / 20);
}

QTEST_GUILESS_MAIN(TestJournalGrid)
#include "tst_journal_grid.moc"
