/*
 * Tests opening a ledger that lies outside the data folder. A successful open copies the file in
 * under its own name, makes the copy current and only reads the source. A name clash or an
 * unusable file is refused with one message and nothing changes. Each test uses a LedgerFolder as
 * the data folder and a separate TestFolder as the source, calls OpenLedgerFromFolder with
 * ScriptedMessageBoxes recording each message text, and closes the workspace before checking the
 * files. The last test covers RecentLedgers, the list of recently opened names kept in a file
 * inside the folder.
 */
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "files/OpenFromFolder.h"
#include "files/RecentLedgers.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Returns the SHA-256 of the whole file; an unreadable file yields an empty array.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Reads the company name stored inside a ledger, so two files can be told apart by their content
// rather than by their names.
QString companyIn(const QString& ledger)
{
    return queryValue(ledger, "SELECT \"Company Name\" FROM \"Company Setup\"").toString();
}

// Reads the ledger name recorded in the folder's Startup file; recorded names begin with a
// backslash, e.g. "\\Beta 2005 Ledger.mdb".
QString startupLedger(const TestFolder& folder)
{
    return queryValue(folder.file(StoredFileName::Startup()),
                      "SELECT \"Ledger Data Base Name\" FROM \"Startup\"")
        .toString();
}

// Lists files matching WorkFile's name pattern, hidden ones included; every test expects this list
// to be empty once the open has finished, whether it succeeded or was refused.
QStringList workFilesIn(const QString& folder)
{
    return QDir(folder).entryList({WorkFile::namePattern()}, QDir::Files | QDir::Hidden);
}

} // namespace

class OpenFromFolderTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so no database opened by a test stays open into the next
    // one.
    void cleanup() { DBEngine::CloseWorkspace(); }

    // A ledger from another folder is copied in under its own name and opened; the original is
    // only read.
    void copiesInAndOpens()
    {
        TAVREL_FILES_ONLY("a file from another folder is copied into the data folder");
        LedgerFolder folder;
        TestFolder elsewhere;
        // makeLedger returns a stored name, which file() turns into a full path inside the other
        // folder.
        const QString beta = elsewhere.file(elsewhere.makeLedger("Beta", "2005"));
        execSql(beta, "UPDATE \"Company Setup\" SET \"Company Name\" = 'Beta Books Ltd'");
        execSql(beta,
                "INSERT INTO \"Jan Income\" (\"Day\", \"Description\", \"Account Number\", "
                "\"Income Amount\", \"Post Date\") VALUES (4, 'Fees', 70, 1230000, '2005-01-04')");
        DBEngine::CloseWorkspace();
        // Taken after the workspace closes and compared at the end, to show the source file's
        // bytes were never changed.
        const QByteArray before = hashOf(beta);

        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        int switches = 0;
        // The callback counts switches; a successful open must call it exactly once.
        QCOMPARE(OpenLedgerFromFolder(context, beta, boxes, [&] { ++switches; }),
                 OpenOutcome::Opened);
        DBEngine::CloseWorkspace();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join("\n")));
        QCOMPARE(switches, 1);
        // The copy keeps the source's file name in the data folder.
        const QString copy = folder.path() + "/Beta 2005 Ledger.mdb";
        QCOMPARE(companyIn(copy), "Beta Books Ltd");
        // The income row posted before the open (1230000) must come through the copy intact.
        QCOMPARE(queryValue(copy, "SELECT sum(\"Income Amount\") FROM \"Jan Income\"").toLongLong(),
                 1230000);
        // The Startup row and the context both name the copy with a leading backslash, and the tax
        // year ("2005") comes from the opened ledger.
        QCOMPARE(startupLedger(folder), "\\Beta 2005 Ledger.mdb");
        QCOMPARE(context.LedgerFileName, "\\Beta 2005 Ledger.mdb");
        QCOMPARE(context.CurrentTaxYear, "2005");
        QCOMPARE(hashOf(beta), before);
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }

    // A name the data folder has already, in any case of letters, is refused: neither file
    // changes and the current ledger stays current.
    void clashIsRefused()
    {
        TAVREL_FILES_ONLY("a file from another folder is copied into the data folder");
        LedgerFolder folder;
        execSql(folder.ledger, "UPDATE \"Company Setup\" SET \"Company Name\" = 'Here'");
        TestFolder elsewhere;
        // The capitalised name is meant to match a ledger the data folder already holds, differing
        // only in letter case.
        const QString other = elsewhere.path() + "/ACME 2004 LEDGER.mdb";
        QVERIFY(QFile::rename(elsewhere.file(elsewhere.makeLedger("Acme", "2004")), other));
        // The company names 'Here' and 'There' make it possible to show afterwards that neither
        // file was overwritten.
        execSql(other, "UPDATE \"Company Setup\" SET \"Company Name\" = 'There'");
        DBEngine::CloseWorkspace();

        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        QCOMPARE(OpenLedgerFromFolder(context, other, boxes), OpenOutcome::Refused);
        DBEngine::CloseWorkspace();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.lastText().startsWith("The data folder has a ledger file named \"ACME "
                                             "2004 LEDGER.mdb\" already."),
                 qPrintable(boxes.lastText()));
        QCOMPARE(companyIn(folder.ledger), "Here");
        QCOMPARE(companyIn(other), "There");
        // After the refusal, the Startup row and the context still name the ledger that was
        // current before.
        QCOMPARE(startupLedger(folder), folder.storedName);
        QCOMPARE(context.LedgerFileName, folder.storedName);
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }

    // What is not a sound ledger file, or not named as one, is refused and nothing is copied.
    void unusableFilesAreRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // empty: a sound ledger file
        QTest::addColumn<QString>("message");
        // %1 is later filled with the source folder's path: content failures quote the full path,
        // while name failures quote only the file name.
        QTest::newRow("not a database")
            << "Junk 2004 Ledger.mdb" << QByteArray(8192, 'x')
            << "\"%1/Junk 2004 Ledger.mdb\" cannot be opened as a Tavrel ledger file";
        // Three bytes are far too short to be a database; only the start of the message, shared
        // with the row above, is checked.
        QTest::newRow("cut short") << "Short 2004 Ledger.mdb" << QByteArray("cut")
                                   << "\"%1/Short 2004 Ledger.mdb\" cannot be opened as a Tavrel";
        QTest::newRow("not named as a ledger")
            << "notes.mdb" << QByteArray() << "\"notes.mdb\" is not named as a ledger file is";
        // The blank template's name in different letter case is refused by its name alone, even
        // though its content is a sound ledger.
        QTest::newRow("the blank template")
            << "ledger.MDB" << QByteArray() << "\"ledger.MDB\" is not named as a ledger file is";
    }
    void unusableFilesAreRefused()
    {
        TAVREL_FILES_ONLY("a file from another folder is copied into the data folder");
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        LedgerFolder folder;
        TestFolder elsewhere;
        const QString path = elsewhere.path() + u'/' + fileName;
        // Empty content means a copy of the default ledger, so only the file name can be at fault.
        if (content.isEmpty()) {
            QVERIFY(QFile::copy(elsewhere.file(StoredFileName::DefaultLedger()), path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        QCOMPARE(OpenLedgerFromFolder(context, path, boxes), OpenOutcome::Refused);
        DBEngine::CloseWorkspace();
        QCOMPARE(boxes.texts().size(), 1);
        // Messages with no %1 are compared unchanged.
        QVERIFY2(boxes.lastText().startsWith(message.arg(elsewhere.path())),
                 qPrintable(boxes.lastText()));
        // Nothing was copied into the data folder.
        QVERIFY(!QFile::exists(folder.path() + u'/' + fileName));
        QCOMPARE(startupLedger(folder), folder.storedName);
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }

    // The File menu's list: newest first, each name once, only files the folder still holds,
    // at most six; lines another program wrote that name no file of the folder count for nothing.
    void recentLedgersKeepTheLastOpened()
    {
        TAVREL_FILES_ONLY("the list names files of the folder");
        TestFolder folder;
        // The list is read from the given folder and starts empty.
        RecentLedgers recent(folder.path());
        QCOMPARE(recent.names(), QStringList());
        QStringList made;
        // Seven ledgers, A to G, are made: one more than the list's limit of six.
        for (const char* company : {"A", "B", "C", "D", "E", "F", "G"})
            made << StoredFileName(folder.makeLedger(company, "2004")).fileName();
        // Names are added in stored form, with a leading backslash.
        for (const QString& name : made)
            QVERIFY(recent.add(u'\\' + name));
        // Adding C again moves it to the front instead of listing it twice; A, the oldest, has
        // already fallen off, giving C, G, F, E, D, B.
        QVERIFY(recent.add("\\C 2004 Ledger.mdb"));
        QCOMPARE(recent.names(),
                 QStringList({"C 2004 Ledger.mdb", "G 2004 Ledger.mdb", "F 2004 Ledger.mdb",
                              "E 2004 Ledger.mdb", "D 2004 Ledger.mdb", "B 2004 Ledger.mdb"}));
        // F disappears from names() without another add, so the names are checked against the
        // folder each time they are read.
        QVERIFY(QFile::remove(folder.path() + "/F 2004 Ledger.mdb"));
        QFile list(folder.path() + u'/' + RecentLedgers::fileName());
        QVERIFY(list.open(QIODevice::Append));
        // A path outside the folder, a blank line and ".." are appended directly to the list file;
        // none of them names a file of the folder, so none appears.
        list.write("../outside/Evil 2004 Ledger.mdb\n\n..\n");
        list.close();
        QCOMPARE(recent.names(),
                 QStringList({"C 2004 Ledger.mdb", "G 2004 Ledger.mdb", "E 2004 Ledger.mdb",
                              "D 2004 Ledger.mdb", "B 2004 Ledger.mdb"}));
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }
};

QTEST_MAIN(OpenFromFolderTest)
#include "tst_open_from_folder.moc"
