/*
 * Kills a worker process again and again while it posts and deletes journal entries, compacts a
 * large ledger, backs a ledger up or creates ledger files. After the kills, the CrashHarness
 * statistics must show no problem, as many survivals as kills, and some finished operations. One
 * more test runs two copies side by side with no kills and counts wrong deletions.
 */
#include "data/StoredFileName.h"
#include "tests/reliability/CrashHarness.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

// A process killed at any moment of posting, deleting, compacting or backing up leaves every
// file whole and every total right. CI runs short loops; reliability_report runs the long ones.
class TestCrash : public QObject
{
    Q_OBJECT

    static void expectClean(const CrashStats& s, int kills)
    {
        // Clean means no problems, exactly the requested number of kills, each kill survived, and
        // at least one operation finished.
        QCOMPARE(s.problems, QStringList());
        QCOMPARE(s.kills, kills);
        QCOMPARE(s.survived, kills);
        QVERIFY2(s.doneReported > 0, "the worker never finished an operation");
    }

private slots:
    void killedWhilePostingAndDeleting()
    {
        TestFolder folder;
        const QString ledger = folder.file(folder.makeLedger("Acme", "2004"));
        CrashHarness harness(CRASH_WORKER, 1, 120);
        const CrashStats s = harness.journal(ledger, 30);
        expectClean(s, 30);
        // If every kill landed between operations, nothing would show that a write cut short
        // leaves the ledger whole.
        QVERIFY2(s.inFlight > 0, "no kill landed inside an operation");
    }

    // Two copies deleting the newest entry each saw and posting a new one, for two seconds.
    void twoCopiesDeleteOnlyWhatTheySaw()
    {
        TestFolder folder;
        CrashHarness harness(CRASH_WORKER, 5, 0);
        const CrashStats s = harness.copies(folder.file(folder.makeLedger("Acme", "2004")), 2);
        // Nothing is killed here, so the kill counts are not checked, only the problems and the
        // wrong deletions.
        QCOMPARE(s.problems, QStringList());
        QCOMPARE(s.wrongDeletions, 0);
        QVERIFY2(s.doneReported > 0, "the copies never finished an operation");
    }

    void killedWhileCompacting()
    {
        TestFolder folder;
        const QString stored = folder.makeLedger("Acme", "2004");
        // Four thousand May income entries with amounts 1 to 4000 give the compaction enough work
        // to be killed in the middle of it.
        execSql(folder.file(stored),
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                "INSERT INTO \"May Income\" (\"Day\", \"Description\", \"Account Number\", "
                "\"Income Amount\") SELECT i % 28 + 1, printf('sale %d', i), 70, i FROM n");
        // The totals match those entries, 4000 × 4001 / 2 = 8002000, so a ledger the kills left
        // whole still checks right.
        execSql(folder.file(stored), "UPDATE \"Chart Of Accounts\" SET \"May Total\" = "
                                     "8002000, \"Year-To-Date Total\" = 8002000 WHERE "
                                     "\"Account Number\" = 70");
        CrashHarness harness(CRASH_WORKER, 2, 800);
        expectClean(harness.compaction(folder.path(), stored, 12), 12);
    }

    void killedWhileBackingUp()
    {
        TestFolder folder;
        const QString ledger = folder.file(folder.makeLedger("Acme", "2004"));
        QTemporaryDir destination;
        // The backup goes into its own temporary directory, apart from the ledger's folder.
        const QString copy = QDir(destination.path()).filePath("Acme 2004 Ledger.mdb");
        CrashHarness harness(CRASH_WORKER, 3, 150);
        expectClean(harness.backup(ledger, copy, 12), 12);
    }

    void killedWhileCreatingLedgerFiles()
    {
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        CrashHarness harness(CRASH_WORKER, 4, 150);
        const CrashStats s = harness.creation(folder.path(), 12);
        expectClean(s, 12);
        // At least one ledger file made by the creations must remain after the kills.
        QVERIFY(QDir(folder.path()).entryList({"Crash * Ledger.mdb"}, QDir::Files).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
