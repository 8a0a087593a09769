// File > "Copy to Server": a ledger file copied to the office server, checked, and refused with a
// reason where it cannot go.
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/LedgerAudit.h"
#include "data/LedgerGenerator.h"
#include "data/LedgerPlace.h"
#include "files/CopyToServer.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

// Each test function closes the DBEngine workspace in cleanup. Results are checked by comparing
// the figures of the server copy with those of the source file, and by listing the server's ledger
// files.
class CopyToServerTest : public QObject
{
    Q_OBJECT

private:
    // The entries and totals that must arrive: per table, its row count and amount sum.
    static QList<QVariantList> figures(const QString& path)
    {
        QList<QVariantList> out;
        // Income tables sum "Income Amount" and the expense table sums "Amount". coalesce turns an
        // empty table's NULL sum into 0, so two empty tables still compare equal.
        for (const char* table : {"Jan Income", "Feb Expense", "Mar Income"}) {
            const QString amount =
                QString(table).endsWith("Income") ? "\"Income Amount\"" : "\"Amount\"";
            out << queryRows(path, QStringLiteral("SELECT count(*), coalesce(sum(%1), 0) FROM "
                                                  "\"%2\"")
                                       .arg(amount, table))
                       .first();
        }
        // A fourth row holds the chart of accounts' year-to-date and February totals. A copy must
        // therefore match in its totals as well as in its entries.
        out << queryRows(path, "SELECT sum(\"Year-To-Date Total\"), sum(\"Feb Total\") FROM "
                               "\"Chart Of Accounts\"")
                   .first();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Without an office server the whole class is skipped, not only one test.
        if (!TestFolder::onServer())
            QSKIP("Copying to the office server needs one (TAVREL_TEST_SERVER).");
    }
    void cleanup() { DBEngine::CloseWorkspace(); }

    void copiesTheEntriesAndTotalsAndOffersToOpen()
    {
        TestFolder folder;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("Acme 2004 Ledger.mdb");
        // The first value shows up below as the 40 rows counted in "Jan Income".
        generateLedger(file, {40, 3, 2004});
        QCOMPARE(ServerNameFor(file), QString("Acme 2004 Ledger"));

        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Yes);
        // The name is passed with blanks on both ends, yet the message and the server file name
        // carry it trimmed.
        const CopyResult result = CopyLedgerToServer(file, " Acme 2004 Ledger ", boxes);
        QCOMPARE(result.outcome, CopyOutcome::Copied);
        // openNow is true because the scripted Yes answered the "Open it now?" question.
        QVERIFY(result.openNow);
        QCOMPARE(boxes.lastText(),
                 QString("\"Acme 2004 Ledger\" is on the office server now, and its entries and "
                         "totals were found equal to the file's.\n\nOpen it now?"));

        const QString onServer = folder.path() + "/Acme 2004 Ledger.mdb";
        QVERIFY(LedgerPlace::onServer(onServer));
        // Exactly one file on the server shows the copy left no other file there.
        QCOMPARE(LedgerPlace::serverLedgerFileNames(), QStringList{"Acme 2004 Ledger.mdb"});
        QCOMPARE(figures(onServer), figures(file));
        QCOMPARE(figures(onServer).first().first().toInt(), 40);
        // An empty list from the audit is what a ledger whose totals agree gives.
        QCOMPARE(AuditLedgerTotals(*DBEngine::OpenDatabase(onServer)), QStringList());
    }

    // A file of an older layout lacks the tables later versions added; it is copied as the
    // current layout has it, and the file itself is left as it was.
    void copiesAFileOfAnOlderLayoutWithoutChangingIt()
    {
        TestFolder folder;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("Old 2003 Ledger.mdb");
        generateLedger(file, {5, 2, 2003});
        // After this the source reports user_version 1, and the last check expects it to stay 1,
        // so the copy must not upgrade its source.
        makeLedgerLayoutOne(file);
        execSql(file, "UPDATE \"Feb Memo\" SET \"Memo\" = 'Rent went up'");

        ScriptedMessageBoxes boxes;
        QCOMPARE(CopyLedgerToServer(file, "Old 2003 Ledger", boxes).outcome, CopyOutcome::Copied);
        const QString onServer = folder.path() + "/Old 2003 Ledger.mdb";
        QCOMPARE(figures(onServer), figures(file));
        QCOMPARE(queryValue(onServer, "SELECT \"Memo\" FROM \"Feb Memo\"").toString(),
                 QString("Rent went up"));
        // The old layout has no "Import Rules", yet on the server the table exists and holds no
        // rows.
        QCOMPARE(queryValue(onServer, "SELECT count(*) FROM \"Import Rules\"").toInt(), 0);
        QCOMPARE(queryValue(file, "PRAGMA user_version").toInt(), 1);
    }

    void refusesWithAReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // This differs from the server's "Acme 2004 Ledger" only in case and still counts as
        // taken, so names are compared without regard to case.
        QTest::newRow("taken") << "Acme 2004 ledger"
                               << "The office server has a ledger named \"Acme 2004 ledger\" "
                                  "already. It is kept as it is; give the copy another name.";
        const QString naming = "A ledger's name is the company's name and tax year followed by "
                               "\"Ledger\", as in \"Acme 2004 Ledger\".";
        QTest::newRow("no Ledger at the end") << "Acme 2004" << naming;
        QTest::newRow("the blank template's") << "Ledger" << naming;
        // Blanks only trim to an empty name and get the naming message.
        QTest::newRow("empty") << "  " << naming;
        QTest::newRow("a folder") << "../Acme 2004 Ledger"
                                  << "A ledger's name cannot hold \"/\" or \"\\\".";
    }
    void refusesWithAReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestFolder folder;
        // The figures of the ledger already on the server are taken before the attempt and must be
        // unchanged after any refusal.
        folder.makeLedger("Acme", "2004");
        const QList<QVariantList> before = figures(folder.path() + "/Acme 2004 Ledger.mdb");
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("Acme 2004 Ledger.mdb");
        generateLedger(file, {3, 1, 2004});

        ScriptedMessageBoxes boxes;
        QCOMPARE(CopyLedgerToServer(file, name, boxes).outcome, CopyOutcome::Refused);
        // Exactly one box is shown, the refusal, so no question is asked before the name is
        // checked.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(LedgerPlace::serverLedgerFileNames(), QStringList{"Acme 2004 Ledger.mdb"});
        QCOMPARE(figures(folder.path() + "/Acme 2004 Ledger.mdb"), before);
    }

    void refusesAFileThatIsNoLedger()
    {
        TestFolder folder;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath("Notes 2004 Ledger.mdb");
        // A plain text file given a ".mdb" name, which the copy must refuse as no ledger.
        QFile notes(file);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Paid the printer on Tuesday.\n");
        notes.close();

        ScriptedMessageBoxes boxes;
        QCOMPARE(CopyLedgerToServer(file, "Notes 2004 Ledger", boxes).outcome,
                 CopyOutcome::Refused);
        // Only the start of the message is pinned, with the full source path quoted. If the check
        // fails, the whole text is printed.
        QVERIFY2(boxes.lastText().startsWith("\"" + file +
                                             "\" was not copied to the office "
                                             "server.\n\n"),
                 qPrintable(boxes.lastText()));
        QVERIFY(LedgerPlace::serverLedgerFileNames().isEmpty());
    }
};

QTEST_MAIN(CopyToServerTest)
#include "tst_copy_to_server.moc"
