/*
 * Qt tests for restoring a ledger file from a backup folder through BackupFrame's Restore button.
 * Each test builds a LedgerFolder with its AppContext, a ScriptedMessageBoxes that answers the
 * frame's questions, and a QTemporaryDir as the backup folder. It then clicks Restore and checks
 * how many boxes were shown, whether applicationMustEnd fired, and how many "Jan Income" rows the
 * ledger, the kept copy and the backup each hold. The row counts come from the helpers below,
 * since each postFees call adds exactly one row.
 */
#include "data/AppContext.h"
#include "data/AppFolderLock.h"
#include "data/DBEngine.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "setup/BackupFrame.h"
#include "setup/LedgerBackup.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Counts the rows in "Jan Income". Because each postFees call adds one row, the count shows how
// many posts a given file has seen.
qint64 januaryIncome(const QString& ledger)
{
    return queryValue(ledger, "SELECT count(*) FROM \"Jan Income\"").toLongLong();
}

// Inserts one fixed income row, so a file written before or after a post can be told apart by its
// row count.
void postFees(const QString& ledger)
{
    execSql(ledger, "INSERT INTO \"Jan Income\" (\"Day\", \"Description\", \"Account Number\", "
                    "\"Income Amount\", \"Post Date\") VALUES (3, 'Fees', 70, 1250000, "
                    "'2004-01-03')");
}

// Lists the dated copies that a restore leaves in the ledger folder. The pattern matches
// KeptName's form for "Acme 2004 Ledger.mdb".
QStringList keptFiles(const QString& folder)
{
    return QDir(folder).entryList({"Acme 2004 kept * Ledger.mdb"}, QDir::Files);
}

// QDir::Hidden is included so that hidden work files are also listed; the tests expect none to be
// left after a restore, whether it succeeds or not.
QStringList workFilesIn(const QString& folder)
{
    return QDir(folder).entryList({WorkFile::namePattern()}, QDir::Files | QDir::Hidden);
}

} // namespace

class RestoreTest : public QObject
{
    Q_OBJECT

private slots:
    // Closes the DBEngine workspace after every test, including one that fails.
    void cleanup() { DBEngine::CloseWorkspace(); }

    void keptNameStaysListedWithTheLedgers()
    {
        // Worked example: 2026-12-18 04:12:33 becomes "kept 2026-12-18 041233", placed before the
        // last word "Ledger". The second compare shows that the case of the given name is kept as
        // it was.
        const QDateTime when(QDate(2026, 12, 18), QTime(4, 12, 33));
        QCOMPARE(LedgerBackup::KeptName("Acme 2004 Ledger.mdb", when),
                 "Acme 2004 kept 2026-12-18 041233 Ledger.mdb");
        QCOMPARE(LedgerBackup::KeptName("acme 2004 LEDGER.MDB", when),
                 "acme 2004 kept 2026-12-18 041233 LEDGER.MDB");
    }

    // "Restore" in the backup frame: after the user says yes, the backup is the ledger file and
    // the ledger as it was is kept beside it under a dated name; the program must then end.
    void restoreKeepsTheLedgerAsItWas()
    {
        TAVREL_FILES_ONLY("a backup replaces a ledger file");
        LedgerFolder folder;
        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        QTemporaryDir usb;
        // This post comes before the backup copy, so the backup holds 1 row.
        postFees(folder.ledger);
        BackupFrame frame(context, boxes);
        frame.setDestinationFolder(usb.path());
        // No backup file is in the folder yet, so Restore stays disabled.
        QVERIFY(!frame.RestoreButton()->isEnabled());
        LedgerBackup::CopyLedgerFile(folder.ledger, usb.path() + "/Acme 2004 Ledger.mdb");
        // This second post is made after the copy, so the ledger now holds 2 rows and the backup
        // still holds 1.
        postFees(folder.ledger);
        DBEngine::CloseWorkspace();
        QCOMPARE(januaryIncome(folder.ledger), 2);

        // Setting the folder again makes the frame look once more and find the backup, which turns
        // Restore on.
        frame.setDestinationFolder(usb.path());
        QVERIFY(frame.RestoreButton()->isEnabled());
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        // Answered No first: nothing changes.
        frame.RestoreButton()->click();
        // Only the Yes/No question was shown, and it was answered No, so the ledger still has 2
        // rows and no end was signalled.
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().startsWith("Replace the ledger \"Acme 2004 Ledger.mdb\" with "
                                             "its backup in " +
                                             QDir::toNativeSeparators(usb.path())),
                 qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown().last().buttons, MsgButtons::YesNo);
        QCOMPARE(januaryIncome(folder.ledger), 2);
        QCOMPARE(ended.count(), 0);

        boxes.answerNext(MsgAnswer::Yes);
        frame.RestoreButton()->click();
        QCOMPARE(ended.count(), 1);
        // Three boxes in all: the earlier question that was answered No, this question answered
        // Yes, and a closing message that names the kept copy.
        QCOMPARE(boxes.shown().size(), 3);
        const QStringList kept = keptFiles(folder.path());
        QCOMPARE(kept.size(), 1);
        QVERIFY2(boxes.lastText().contains("is kept as \"" + kept.first() + "\""),
                 qPrintable(boxes.lastText()));
        // Trace: the ledger now holds the backup's 1 row, the kept copy holds the old 2 rows, and
        // the backup itself is unchanged at 1.
        QCOMPARE(januaryIncome(folder.ledger), 1);
        QCOMPARE(januaryIncome(folder.path() + u'/' + kept.first()), 2);
        QCOMPARE(januaryIncome(usb.path() + "/Acme 2004 Ledger.mdb"), 1);
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }

    // A backup that is not a sound ledger file is refused after the question: the ledger file
    // is as it was, no copy is kept, and the program goes on.
    void damagedBackupChangesNothing()
    {
        TAVREL_FILES_ONLY("a backup replaces a ledger file");
        LedgerFolder folder;
        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        QTemporaryDir usb;
        postFees(folder.ledger);
        DBEngine::CloseWorkspace();
        {
            QFile junk(usb.path() + "/Acme 2004 Ledger.mdb");
            QVERIFY(junk.open(QIODevice::WriteOnly));
            // Writes 8192 bytes that are not a ledger file, so the restore has to fail after the
            // user says Yes.
            junk.write(QByteArray(8192, 'x'));
        }
        BackupFrame frame(context, boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(usb.path());
        boxes.answerNext(MsgAnswer::Yes);
        frame.RestoreButton()->click();
        // Two boxes: the question and the refusal. No closing message is shown and
        // applicationMustEnd is not signalled.
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY2(boxes.lastText().startsWith("The backup was not restored; the ledger file "
                                             "\"Acme 2004 Ledger.mdb\" is as it was."),
                 qPrintable(boxes.lastText()));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(januaryIncome(folder.ledger), 1);
        QCOMPARE(keptFiles(folder.path()), QStringList());
        QCOMPARE(workFilesIn(folder.path()), QStringList());
    }

    // Another copy of Ledger on the folder would go on posting into the file that the restore
    // renames away: the restore is refused until it is closed, and this program keeps its share
    // of the folder lock.
    void anotherCopyOnTheFolderStopsTheRestore()
    {
        TAVREL_FILES_ONLY("a backup replaces a ledger file");
        LedgerFolder folder;
        AppContext context = folder.ledgerContext();
        // This program's own shared hold on the data folder, which must still be held after a
        // refused restore.
        AppFolderLock mine(folder.path());
        QVERIFY(mine.tryLock(AppFolderLock::Mode::Shared));
        // Routes the frame's lock requests through this program's lock object, so a change of mode
        // by the frame is made on `mine`.
        context.lockFolder = [&mine](AppFolderLock::Mode mode) { return mine.tryLock(mode); };
        // Held through unique_ptr so the other copy's lock can be released partway through with
        // reset().
        auto other = std::make_unique<AppFolderLock>(folder.path());
        QVERIFY(other->tryLock(AppFolderLock::Mode::Shared));
        ScriptedMessageBoxes boxes;
        QTemporaryDir usb;
        // The backup is copied before any post, so it holds 0 rows while the ledger gets 1.
        LedgerBackup::CopyLedgerFile(folder.ledger, usb.path() + "/Acme 2004 Ledger.mdb");
        postFees(folder.ledger);
        DBEngine::CloseWorkspace();
        BackupFrame frame(context, boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(usb.path());

        boxes.answerNext(MsgAnswer::Yes);
        frame.RestoreButton()->click();
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY2(boxes.lastText().startsWith("Another copy of Tavrel is using the data folder " +
                                             QDir::toNativeSeparators(folder.path())),
                 qPrintable(boxes.lastText()));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(januaryIncome(folder.ledger), 1);
        QCOMPARE(keptFiles(folder.path()), QStringList());
        QVERIFY(mine.isLocked());
        AppFolderLock repair(folder.path());
        // An exclusive lock cannot be taken from a new object, which shows that the folder is
        // still held in shared mode after the refusal.
        QVERIFY(!repair.tryLock(AppFolderLock::Mode::Exclusive));

        // Releasing the other copy's lock lets the second Restore succeed; the ledger then holds
        // the backup's 0 rows.
        other.reset();
        boxes.answerNext(MsgAnswer::Yes);
        frame.RestoreButton()->click();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(januaryIncome(folder.ledger), 0);
        QCOMPARE(keptFiles(folder.path()).size(), 1);
    }
};

QTEST_MAIN(RestoreTest)
#include "tst_restore.moc"
