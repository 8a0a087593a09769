/*
 * Qt Test suite for the ledger backup. It covers LedgerBackup's path joining, completion message,
 * failure classification and file copy, and it runs BackupFrame's drive and folder pickers and its
 * Start button against real temporary folders. Fixture copies a ledger folder, adds one income
 * row, and hashes the ledger so a test can prove the backup left the source unchanged. Checks look
 * at the scripted messages, the applicationMustEnd signal, the full listing of the destination
 * folder and file modes. cleanup closes the DBEngine workspace after each test so no open ledger
 * carries over.
 */
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/FileSizeLimit.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "setup/BackupFrame.h"
#include "setup/LedgerBackup.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::test;

class BackupTest : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // The folder is declared before context because context is built from it.
        LedgerFolder folder;
        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;

        Fixture()
        {
            // The added row gives the copy content to check beyond the template's tables.
            execSql(context.ledgerPath(),
                    "INSERT INTO \"Jan Income\" (\"Day\", \"Description\", \"Account Number\", "
                    "\"Income Amount\", \"Post Date\") VALUES (3, 'Fees', 70, 1250000, "
                    "'2004-01-03')");
        }
        QByteArray ledgerDigest() const
        {
            // Hashing the whole file before and after shows that the backup changed no byte of the
            // source ledger.
            QFile file(context.ledgerPath());
            file.open(QIODevice::ReadOnly);
            return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
    };

    static QStringList everything(const QString& folder)
    {
        // Hidden entries are listed so that leftover dot work files are seen; "." and ".." are
        // left out.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private slots:
    // Qt Test calls cleanup after every test function, closing databases a failed test may have
    // left open.
    void cleanup() { DBEngine::CloseWorkspace(); }

    void destinationJoinsWithOneSeparator_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // Each spelling of the folder, with or without a trailing separator, must join with
        // exactly one '/'.
        QTest::newRow("root") << "/"
                              << "/Acme 2004 Ledger.mdb";
        QTest::newRow("folder") << "/media/usb"
                                << "/media/usb/Acme 2004 Ledger.mdb";
        QTest::newRow("folder with separator") << "/media/usb/"
                                               << "/media/usb/Acme 2004 Ledger.mdb";
    }

    void destinationJoinsWithOneSeparator()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // The stored name starts with a backslash, yet the result uses a single '/' before it.
        QCOMPARE(LedgerBackup::DestinationPath(folder, "\\Acme 2004 Ledger.mdb"), expected);
        // The message lines are split on "\r\n", with an empty line before the restart notice.
        QCOMPARE(LedgerBackup::CompletionMessage(folder).split("\r\n"),
                 (QStringList{"Database backup and compacting Completed.",
                              "Data files were copied to...", folder, "",
                              "Tavrel must now be restarted."}));
    }

    void sourceFolderIsRefused_data()
    {
        QTest::addColumn<QString>("spelling");
        // An empty spelling is the same path; "/" adds a separator; "link" reaches the folder
        // through a symbolic link placed in another temporary folder.
        QTest::newRow("same text") << "";
        QTest::newRow("trailing separator") << "/";
        QTest::newRow("through a link") << "link";
    }

    void sourceFolderIsRefused()
    {
        QFETCH(QString, spelling);
        Fixture f;
        QTemporaryDir links;
        QString destination = f.folder.path() + spelling;
        if (spelling == "link") {
            destination = links.path() + "/data";
            QVERIFY(QFile::link(f.folder.path(), destination));
        }
        // The ledger is held open during the attempt; it must still be open afterwards, so the
        // refusal comes before anything is closed.
        auto held = DBEngine::OpenDatabase(f.context.ledgerPath());
        const QStringList before = everything(f.folder.path());
        const QByteArray digest = f.ledgerDigest();
        BackupFrame frame(f.context, f.boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(destination);
        frame.StartButton()->click();

        QCOMPARE(f.boxes.texts(), QStringList{"Cannot copy files into the source folder!"});
        QCOMPARE(f.boxes.shown()[0].icon, MsgIcon::Critical);
        QCOMPARE(ended.count(), 0);
        QVERIFY(held->isOpen());
        QCOMPARE(everything(f.folder.path()), before);
        QCOMPARE(f.ledgerDigest(), digest);
    }

    void aLedgerNameLeadingOutOfTheFolderIsRefused()
    {
        // The settings name a ledger beside the application folder; the chosen backup folder has
        // a sibling of that name whose file must stay as it is.
        QTemporaryDir outer;
        const QString app = outer.path() + "/app";
        const QString chosen = outer.path() + "/usb/chosen";
        // A backup to chosen would resolve "\\..\\outside\\Evil Ledger.mdb" to this file, so it
        // must still hold its text afterwards.
        const QString kept = outer.path() + "/usb/outside/Evil Ledger.mdb";
        QVERIFY(QDir().mkpath(app) && QDir().mkpath(chosen) &&
                QDir().mkpath(outer.path() + "/outside"));
        // outer/outside holds the source ledger; usb/outside holds the file that must be left
        // alone.
        QVERIFY(QDir().mkpath(outer.path() + "/usb/outside"));
        TestFolder source;
        QVERIFY(QFile::copy(source.file(StoredFileName::DefaultLedger()),
                            outer.path() + "/outside/Evil Ledger.mdb"));
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept as it is");
        }
        AppContext context;
        context.folder = app;
        context.LedgerFileName = "\\..\\outside\\Evil Ledger.mdb";
        ScriptedMessageBoxes boxes;
        BackupFrame frame(context, boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(chosen);
        frame.StartButton()->click();

        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains("\"Ledger Data Base Name\""),
                 qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown()[0].icon, MsgIcon::Critical);
        QCOMPARE(ended.count(), 0);
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept as it is"));
        // Nothing at all may be written into the chosen folder.
        QCOMPARE(everything(chosen), QStringList());
    }

    void backupReplacesASameNamedFile()
    {
        TAVREL_FILES_ONLY("the permission bits of the ledger file");
        Fixture f;
        QTemporaryDir usb;
        const QString target = usb.path() + "/Acme 2004 Ledger.mdb";
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last week's copy");
        }
        // Owner and group read-write on the ledger; the copy must end up with the same bits.
        const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        QVERIFY(QFile::setPermissions(f.context.ledgerPath(), shared));
        // Umask 002 lets the group bits through, so the copy's mode can equal the source's.
        ScopedUmask groupShares(002);
        const QByteArray digest = f.ledgerDigest();
        BackupFrame frame(f.context, f.boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(usb.path());
        // The progress bar is hidden before Start and must be hidden again after it.
        QVERIFY(frame.BackupProgressBar()->isHidden());
        frame.StartButton()->click();

        QCOMPARE(f.boxes.texts(), QStringList{LedgerBackup::CompletionMessage(usb.path())});
        QCOMPARE(f.boxes.shown()[0].icon, MsgIcon::Information);
        // A finished backup asks the application to end, matching the restart line of the
        // completion message.
        QCOMPARE(ended.count(), 1);
        // The older copy is replaced and no work file is left beside it.
        QCOMPARE(everything(usb.path()), QStringList{"Acme 2004 Ledger.mdb"});
        QCOMPARE(queryRows(target, "SELECT \"Description\", \"Income Amount\" FROM \"Jan Income\""),
                 (QList<QVariantList>{{"Fees", 1250000}}));
        QCOMPARE(queryValue(target, "SELECT count(*) FROM \"Chart Of Accounts\"").toInt(), 85);
        QCOMPARE(QFile::permissions(target), QFile::permissions(f.context.ledgerPath()));
        QVERIFY(QFile::permissions(target).testFlag(QFileDevice::ReadGroup));
        QCOMPARE(f.ledgerDigest(), digest);
        // The backup closes the ledger it copied from.
        QVERIFY(!DBEngine::isOpen(f.context.ledgerPath()));
        QVERIFY(frame.BackupProgressBar()->isHidden());
        QVERIFY(frame.copylabel2()->isHidden());
        QVERIFY(!frame.StartButton()->isHidden());
    }

    void failedCopyLeavesNoPartialFile_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder not writable") << "read-only"
                                             << "The folder \"%1\" cannot be written (";
        QTest::newRow("folder gone since it was chosen")
            << "removed"
            << "The folder \"%1\" does not exist.\r\nChoose another folder";
        QTest::newRow("name taken by a folder") << "folder"
                                                << "10 ";
    }

    void failedCopyLeavesNoPartialFile()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, message);
        Fixture f;
        QTemporaryDir usb;
        QString destination = usb.path();
        if (obstacle == "read-only") {
            QVERIFY(
                QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // The superuser writes into any folder; sysfs refuses new files even to it.
            if (QFile probe(destination + "/probe"); probe.open(QIODevice::WriteOnly)) {
                // The probe is removed at once; /sys stands in because its refusal does not depend
                // on the user.
                probe.remove();
                destination = "/sys";
            }
        } else if (obstacle == "removed") {
            QVERIFY(QDir(destination).mkdir("stick"));
            destination += "/stick";
        } else {
            QVERIFY(QDir(destination).mkdir("Acme 2004 Ledger.mdb"));
        }
        const QStringList before = everything(destination);
        BackupFrame frame(f.context, f.boxes);
        QSignalSpy ended(&frame, &BackupFrame::applicationMustEnd);
        frame.setDestinationFolder(destination);
        if (obstacle == "removed")
            QVERIFY(QDir(destination).removeRecursively());
        frame.StartButton()->click();

        QCOMPARE(f.boxes.shown().size(), 1);
        if (message.contains("%1"))
            message = message.arg(QDir::toNativeSeparators(destination));
        QVERIFY2(f.boxes.lastText().startsWith(message), qPrintable(f.boxes.lastText()));
        // A name taken by a folder gets a plain box; the folder faults get a critical one.
        QCOMPARE(f.boxes.shown()[0].icon, obstacle == "folder" ? MsgIcon::None : MsgIcon::Critical);
        // Even a failed backup asks the application to end.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(everything(destination), before);
        QVERIFY(!DBEngine::isOpen(f.context.ledgerPath()));
        QVERIFY(frame.BackupProgressBar()->isHidden());
        // Write permission is given back so QTemporaryDir can remove its folder.
        QFile::setPermissions(usb.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    // The copy is as open as the ledger file, within the user's umask.
    void copyKeepsTheLedgersModeWithinTheUmask_data()
    {
        QTest::addColumn<uint>("umask");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("expected");
        QTest::newRow("0644, umask 022") << 022u << 0644u << 0644u;
        // Worked example: mode 0644 under umask 077 gives 0644 & ~077 = 0600.
        QTest::newRow("0644, umask 077") << 077u << 0644u << 0600u;
        QTest::newRow("0600, umask 022") << 022u << 0600u << 0600u;
    }
    void copyKeepsTheLedgersModeWithinTheUmask()
    {
        TAVREL_FILES_ONLY("the permission bits of the ledger file");
        QFETCH(uint, umask);
        QFETCH(uint, mode);
        QFETCH(uint, expected);
        Fixture f;
        QVERIFY(::chmod(QFile::encodeName(f.context.ledgerPath()).constData(), mode) == 0);
        QTemporaryDir usb;
        const QString target = usb.path() + "/Acme 2004 Ledger.mdb";
        // The umask applies only while mask is in scope, so the copy is made under it.
        ScopedUmask mask(umask);
        LedgerBackup::CopyLedgerFile(f.context.ledgerPath(), target);
        QCOMPARE(modeOf(target), expected);
    }

    // Backups that were killed leave hidden work files in the destination; the next backup
    // there removes them, but not one that another running copy is writing, nor other files.
    void leftoverWorkFilesInTheDestinationGo()
    {
        Fixture f;
        QTemporaryDir usb;
        const QString target = usb.path() + "/Acme 2004 Ledger.mdb";
        // The two work files named for this ledger should go; another ledger's work file and
        // .profile must stay.
        for (const char* name : {".Acme 2004 Ledger.mdb.k3Jd9s", ".Acme 2004 Ledger.mdb.Wq3e4R.tmp",
                                 ".Other 2004 Ledger.mdb.Wq3e4R.tmp", ".profile"}) {
            QFile file(usb.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
        }
        // A live WorkFile for the same target stands for a copy still being written; its file must
        // survive the cleanup.
        WorkFile otherCopy(target, f.context.ledgerPath());
        BackupFrame frame(f.context, f.boxes);
        frame.setDestinationFolder(usb.path());
        frame.StartButton()->click();
        QCOMPARE(f.boxes.texts(), QStringList{LedgerBackup::CompletionMessage(usb.path())});
        // The expected listing is in name order, the order entryList returns by default.
        QCOMPARE(everything(usb.path()), (QStringList{QFileInfo(otherCopy.path()).fileName(),
                                                      ".Other 2004 Ledger.mdb.Wq3e4R.tmp",
                                                      ".profile", "Acme 2004 Ledger.mdb"}));
    }

    // A file size limit (ulimit -f) ends the backup in the disk-full message instead of the
    // program being killed by SIGXFSZ.
    void fileSizeLimitShowsTheDiskFullMessage()
    {
        Fixture f;
        QTemporaryDir usb;
        const qint64 size = QFileInfo(f.context.ledgerPath()).size();
        // The limit is half the ledger's size, so the copy must run past it.
        const ChildEnding ending = runWithFileSizeLimit(size / 2, [&]() -> QString {
            // With the signal ignored, the over-limit write fails with an error instead of killing
            // the process.
            IgnoreFileSizeLimitSignal();
            BackupFrame frame(f.context, f.boxes);
            frame.setDestinationFolder(usb.path());
            frame.StartButton()->click();
            // The message text and its title are joined with '|' so one value comes back for
            // comparison.
            return f.boxes.lastText() + u'|' + f.boxes.shown().value(0).title;
        });
        // Signal 0 means the run ended normally rather than being killed.
        QCOMPARE(ending.signal, 0);
        QCOMPARE(ending.text, QString("The destination disk is full...\r\nYou will need to use a "
                                      "higher capacity disk.|Backup Aborted!"));
        // The failed copy leaves nothing behind in the destination.
        QCOMPARE(everything(usb.path()), QStringList());
    }

    void failuresAreClassified_data()
    {
        // An SQLite result code, or (when it is 0) the kind the engine names itself.
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("failure");
        // Rows that give a result code carry this neutral kind, which goes unused.
        const int none = int(EngineError::Other);
        QTest::newRow("disk full") << SQLITE_FULL << none << int(LedgerBackup::Failure::DiskFull);
        QTest::newRow("permission") << SQLITE_PERM << none << int(LedgerBackup::Failure::InUse);
        QTest::newRow("cannot open")
            << SQLITE_CANTOPEN << none << int(LedgerBackup::Failure::InUse);
        QTest::newRow("busy") << SQLITE_BUSY << none << int(LedgerBackup::Failure::InUse);
        QTest::newRow("folder missing or not writable")
            << 0 << int(EngineError::InvalidPath) << int(LedgerBackup::Failure::Folder);
        QTest::newRow("held by another user")
            << 0 << int(EngineError::InUse) << int(LedgerBackup::Failure::InUse);
        QTest::newRow("no room") << 0 << int(EngineError::Full)
                                 << int(LedgerBackup::Failure::DiskFull);
        QTest::newRow("write error")
            << SQLITE_IOERR_WRITE << none << int(LedgerBackup::Failure::Other);
        QTest::newRow("damaged") << SQLITE_CORRUPT << none << int(LedgerBackup::Failure::Other);
    }

    void failuresAreClassified()
    {
        QFETCH(int, resultCode);
        QFETCH(int, kind);
        QFETCH(int, failure);
        // A nonzero code goes through fromResultCode; otherwise the error is built straight from
        // the kind.
        const EngineError error = resultCode != 0 ? EngineError::fromResultCode(resultCode, "x")
                                                  : EngineError(EngineError::Kind(kind), "x");
        QCOMPARE(int(LedgerBackup::Classify(error)), failure);
    }

    void listsStartOnTheStoredFolderOrHome_data()
    {
        QTest::addColumn<QString>("backupPath");
        QTest::addColumn<bool>("usesIt");
        // "*" is replaced by a real temporary folder; "c:\\" names no folder here, so, like an
        // empty path, it falls back to the home folder.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("stored folder") << "*" << true;
        QTest::newRow("missing folder") << "c:\\" << false;
    }

    void listsStartOnTheStoredFolderOrHome()
    {
        QFETCH(QString, backupPath);
        QFETCH(bool, usesIt);
        Fixture f;
        QTemporaryDir stored;
        if (backupPath == "*")
            backupPath = stored.path();
        BackupFrame frame(f.context, f.boxes);
        frame.SetBackupFolder(backupPath);
        const QString expected = usesIt ? stored.path() : QDir::homePath();
        // cleanPath puts the expected path in the same form the frame stores.
        QCOMPARE(frame.destinationFolder(), QDir::cleanPath(expected));
        const QString drive = QStorageInfo(expected).rootPath();
        // The drive list and the remembered drive both hold the root of the folder's file system.
        QCOMPARE(frame.Drive1()->currentData().toString(), drive);
        QCOMPARE(frame.PreviousDrive(), drive);
        QVERIFY(f.boxes.shown().isEmpty());
    }

    void folderListOpensFolders()
    {
        Fixture f;
        QTemporaryDir usb;
        QVERIFY(QDir(usb.path()).mkpath("b/inner"));
        QVERIFY(QDir(usb.path()).mkpath("A"));
        BackupFrame frame(f.context, f.boxes);
        frame.SetBackupFolder(usb.path());
        QTreeWidgetItem* open = frame.Dir1()->currentItem();
        QVERIFY(open);
        QCOMPARE(open->text(0), QDir(usb.path()).dirName());
        QCOMPARE(frame.Dir1()->topLevelItem(0)->text(0), QStorageInfo(usb.path()).rootPath());
        // Only the opened folder's direct subfolders are listed, "A" before "b"; "inner" appears
        // once "b" is opened.
        QCOMPARE(open->childCount(), 2);
        QCOMPARE(open->child(0)->text(0), QString("A"));
        QCOMPARE(open->child(1)->text(0), QString("b"));

        // Selecting an item sets the destination; activating one also opens it and lists its
        // subfolders.
        frame.Dir1()->setCurrentItem(open->child(0));
        QCOMPARE(frame.destinationFolder(), usb.path() + "/A");
        emit frame.Dir1()->itemActivated(open->child(1), 0);
        QCOMPARE(frame.destinationFolder(), usb.path() + "/b");
        QCOMPARE(frame.Dir1()->currentItem()->child(0)->text(0), QString("inner"));
    }

    void driveNotReadyKeepsTheDriveBefore()
    {
        Fixture f;
        QTemporaryDir stored;
        BackupFrame frame(f.context, f.boxes);
        frame.SetBackupFolder(stored.path());
        const QString before = frame.Drive1()->currentData().toString();
        // A path that does not exist stands for a drive that is not ready.
        frame.ChooseDrive(stored.path() + "/no disk here");

        QCOMPARE(f.boxes.texts(), QStringList{"Destination Drive Not Ready!"});
        QCOMPARE(f.boxes.shown()[0].icon, MsgIcon::Exclamation);
        // After the warning the drive list and the destination stay where they were.
        QCOMPARE(frame.Drive1()->currentData().toString(), before);
        QCOMPARE(frame.destinationFolder(), QDir::cleanPath(stored.path()));
    }
};

QTEST_MAIN(BackupTest)
#include "tst_backup.moc"
