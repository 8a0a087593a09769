/*
 * Tests compaction and repair of the application folder's data files through `DataFileUtilities`,
 * using a fresh folder per test and scripted message boxes that record every message and supply
 * answers. Each test builds a ledger with `makeLedgerWithEntries`, damages or alters it, runs
 * `CompactDatabase` or `RepairDataFiles`, and checks the result code, the messages shown, the
 * folder's files by digest and the ledger's content. File-system edge cases are covered: file
 * modes, filesystems without hard links, file size limits, a symbolic-link lock file and a lock
 * held by another process. The damage corpus cases come from `runDamageCase`.
 */
#include "data/AppFolderLock.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/FileSizeLimit.h"
#include "data/Layouts.h"
#include "data/PasswordVerifier.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "dbrepair/DataFileUtilities.h"
#include "tests/dbrepair/DamageCorpus.h"
#include "tests/dbrepair/RepairFixtures.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Replaces a call that takes two paths: it sets errno to `Err` and fails, the way the call would
// on a filesystem that lacks the feature.
template <int Err> int without(const char*, const char*)
{
    errno = Err;
    return -1;
}

} // namespace

class TestDataFileUtilities : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Lives across tests, so `init` clears its recorded messages and queued answers.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<DataFileUtilities> utilities;

    QString path(const char* name) const { return QDir(folder->path()).filePath(name); }
    QStringList files() const
    {
        return QDir(folder->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // Each test starts with a new folder and a `DataFileUtilities` bound to it and to the shared
    // boxes.
    void init()
    {
        folder = std::make_unique<TestFolder>();
        boxes.clear();
        utilities = std::make_unique<DataFileUtilities>(folder->path(), boxes);
    }
    void cleanup()
    {
        // Runs after every test, so connections left open by a failed check do not carry into the
        // next folder.
        DBEngine::CloseWorkspace();
        Database::setBusyTimeout(5000);
    }

    // Leftover work files from an interrupted run must be cleared. "LedgerOld.mdb" is the only one
    // of them in the final listing, because it is rewritten as the ledger's previous version.
    void compactsTheFourFilesKeepingPreviousVersions()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        // A compaction interrupted earlier left its work files behind.
        for (const char* leftover :
             {"LedgerNew.mdb", "LedgerOld.mdb", ".LedgerNew.mdb.x5Tq9a",
              ".Acme 2004 Ledger.mdb.Q1w2E3.tmp", ".Acme 2004 Ledger.mdb.Q1w2E3.tmp-journal"}) {
            QFile f(path(leftover));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("left over");
        }
        // Digests taken before compaction are what each "Old" file must equal afterwards.
        const auto before = snapshot(folder->path());
        const QList<QVariantList> content = ledgerContent(ledger);
        const qint64 size = QFileInfo(ledger).size();

        QCOMPARE(utilities->ReadCurrentLedgerName(), stored);
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(boxes.texts(), QStringList());

        const auto after = snapshot(folder->path());
        QCOMPARE(files(), QStringList({".tavrel.lock", "Accts Report.mdb", "Accts ReportOld.mdb",
                                       "Acme 2004 Ledger.mdb", "Ledger.mdb", "LedgerOld.mdb",
                                       "LedgerStartup.mdb", "LedgerStartupOld.mdb", "Reports.mdb",
                                       "ReportsOld.mdb"}));
        for (const auto& [name, previous] : {std::pair{"Acme 2004 Ledger.mdb", "LedgerOld.mdb"},
                                             {"LedgerStartup.mdb", "LedgerStartupOld.mdb"},
                                             {"Reports.mdb", "ReportsOld.mdb"},
                                             {"Accts Report.mdb", "Accts ReportOld.mdb"}}) {
            // Each of the four compacted files keeps its pre-run bytes under its "Old" name and
            // passes its integrity check. The blank "Ledger.mdb" is left untouched.
            QCOMPARE(after.value(previous), before.value(name));
            QCOMPARE(queryValue(path(name), "PRAGMA integrity_check").toString(), "ok");
        }
        QCOMPARE(ledgerContent(ledger), content);
        QVERIFY(QFileInfo(ledger).size() < size);
        QCOMPARE(after.value("Ledger.mdb"), before.value("Ledger.mdb"));
        QCOMPARE(queryValue(ledger, "PRAGMA user_version").toInt(), Layouts::ledger().version);

        // The next run replaces the previous versions with this run's.
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(snapshot(folder->path()).value("LedgerOld.mdb"),
                 after.value("Acme 2004 Ledger.mdb"));
    }

    // A compacted or repaired file is as open to the folder's other users as the one it
    // replaces, within the umask.
    void replacedFilesKeepTheirMode_data()
    {
        QTest::addColumn<bool>("repair");
        QTest::addColumn<uint>("umask");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("expected");
        QTest::newRow("compacted 0644") << false << 022u << 0644u << 0644u;
        QTest::newRow("compacted 0660, umask 002") << false << 002u << 0660u << 0660u;
        QTest::newRow("compacted 0644, umask 077") << false << 077u << 0644u << 0600u;
        QTest::newRow("repaired 0600") << true << 022u << 0600u << 0600u;
        QTest::newRow("repaired 0664, umask 002") << true << 002u << 0664u << 0664u;
    }
    void replacedFilesKeepTheirMode()
    {
        QFETCH(bool, repair);
        QFETCH(uint, umask);
        QFETCH(uint, mode);
        QFETCH(uint, expected);
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        // Repair only replaces a damaged file, so the ledger gets enough July rows for several
        // leaves and loses one of them.
        if (repair) {
            execSql(ledger, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 300) INSERT INTO \"Jul Income\" SELECT i % 28 + 1, "
                            "printf('entry %05d with a longer description', i), 70, i * 100, "
                            "'2004-07-01' FROM n");
            QVERIFY(damageLeafPages(ledger, "Jul Income", 1) > 0);
        }
        QVERIFY(::chmod(QFile::encodeName(ledger).constData(), mode) == 0);
        ScopedUmask mask(umask);
        if (repair)
            QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        else
            QCOMPARE(utilities->CompactDatabase(), CompactResult::Compacted);
        // The kept copy shows the file really was replaced, so the mode checked is the new file's
        // mode.
        QVERIFY(QFileInfo::exists(path(repair ? "Acme 2004 Ledger.mdb.damaged" : "LedgerOld.mdb")));
        QCOMPARE(modeOf(ledger), expected);
    }

    // FAT and exFAT (USB sticks) have neither a rename that refuses to replace nor hard links.
    void compactsWithoutHardLinks()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QList<QVariantList> content = ledgerContent(folder->file(stored));
        // Both calls installed here fail, one with EINVAL and one with EPERM, so compaction must
        // finish without either of them.
        ScopedNoReplaceRenameCalls fat({&without<EINVAL>, &without<EPERM>});
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(files(), QStringList({".tavrel.lock", "Accts Report.mdb", "Accts ReportOld.mdb",
                                       "Acme 2004 Ledger.mdb", "Ledger.mdb", "LedgerOld.mdb",
                                       "LedgerStartup.mdb", "LedgerStartupOld.mdb", "Reports.mdb",
                                       "ReportsOld.mdb"}));
        QCOMPARE(ledgerContent(folder->file(stored)), content);
        QCOMPARE(ledgerContent(path("LedgerOld.mdb")), content);
    }

    // Runs on a real FAT-mounted folder if one can be set up; otherwise the test is skipped with
    // the reason. Two runs check that an existing previous version can be replaced there, and no
    // temporary file may remain.
    void compactsOnAFatFolder()
    {
        FatFolder fat;
        if (fat.path().isEmpty())
            QSKIP(qPrintable(fat.reason()));
        const QString stored = makeLedgerWithEntries(*folder);
        const QList<QVariantList> content = ledgerContent(folder->file(stored));
        for (const QString& name : QDir(folder->path()).entryList(QDir::Files))
            QVERIFY(
                QFile::copy(QDir(folder->path()).filePath(name), QDir(fat.path()).filePath(name)));
        DataFileUtilities onFat(fat.path(), boxes);
        QCOMPARE(onFat.CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(onFat.CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(ledgerContent(StoredFileName(stored).pathIn(fat.path())), content);
        QCOMPARE(ledgerContent(QDir(fat.path()).filePath("LedgerOld.mdb")), content);
        QCOMPARE(QDir(fat.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp"),
                 QStringList());
        DBEngine::CloseWorkspace();
    }

    // A file size limit (ulimit -f) makes writes fail like a full disk, instead of the kernel
    // ending the program with SIGXFSZ in the middle of the work.
    void fileSizeLimitEndsInTheDiskFullMessage()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const qint64 size = QFileInfo(folder->file(stored)).size();
        // The child process may write only half the ledger's size. It ignores the size-limit
        // signal, so a write past the limit fails, and the child reports its result code and last
        // message as "code|text".
        const ChildEnding ending = runWithFileSizeLimit(size / 2, [&]() -> QString {
            IgnoreFileSizeLimitSignal();
            ScriptedMessageBoxes childBoxes;
            DataFileUtilities child(folder->path(), childBoxes);
            const CompactResult result = child.CompactDatabase();
            return QString::number(int(result)) + u'|' + childBoxes.lastText();
        });
        // Signal 0 means the child ended normally, without being killed mid-work.
        QCOMPARE(ending.signal, 0);
        QCOMPARE(ending.text, QString::number(int(CompactResult::Stopped)) +
                                  "|The disk or the database \"Acme 2004 Ledger.mdb\" is full; "
                                  "the change was not saved.");
        QCOMPARE(files().filter(".tmp"), QStringList());
        QVERIFY(!QFileInfo::exists(path("LedgerNew.mdb")));
    }

    // The lock path is a link to a file that does not exist. Both procedures must refuse to follow
    // it, leave the folder unchanged and never create the link's target.
    void lockFileThatIsASymbolicLinkIsReported()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.filePath("target"), path(".tavrel.lock")));
        const auto before = snapshot(folder->path());
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Stopped);
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Stopped);
        QCOMPARE(boxes.shown().size(), 2);
        for (const QString& text : boxes.texts())
            QVERIFY2(text.contains("\".tavrel.lock\" of the application folder") &&
                         text.contains("symbolic link"),
                     qPrintable(text));
        QCOMPARE(snapshot(folder->path()), before);
        QVERIFY(!QFileInfo::exists(elsewhere.filePath("target")));
    }

    // A fresh folder with no ledger made names its current ledger "NEW", and compaction then does
    // nothing, silently.
    void newLedgerNameCompactsNothing()
    {
        const auto before = snapshot(folder->path());
        QCOMPARE(utilities->ReadCurrentLedgerName(), QStringLiteral("NEW"));
        QCOMPARE(utilities->CompactDatabase(), CompactResult::NothingToDo);
        QCOMPARE(snapshot(folder->path()), before);
        QCOMPARE(boxes.texts(), QStringList());
    }

    // Compaction stops at the missing "Reports.mdb". The ledger and start-up files were already
    // done by then, so they have their "Old" copies, while "Accts Report.mdb" is never reached and
    // keeps its bytes with no "Old" copy. No "New" work file may remain.
    void missingReportsFileStopsAtIt()
    {
        makeLedgerWithEntries(*folder);
        QVERIFY(QFile::remove(path("Reports.mdb")));
        const auto before = snapshot(folder->path());

        QCOMPARE(utilities->CompactDatabase(), CompactResult::Stopped);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains("Reports.mdb"), qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown().first().buttons, MsgButtons::Ok);
        QCOMPARE(boxes.shown().first().icon, MsgIcon::None);

        const auto after = snapshot(folder->path());
        QCOMPARE(after.value("LedgerOld.mdb"), before.value("Acme 2004 Ledger.mdb"));
        QCOMPARE(after.value("LedgerStartupOld.mdb"), before.value("LedgerStartup.mdb"));
        QCOMPARE(after.value("Accts Report.mdb"), before.value("Accts Report.mdb"));
        QVERIFY(!after.contains("Accts ReportOld.mdb"));
        QVERIFY(!after.contains("ReportsOld.mdb"));
        for (const QString& name : after.keys())
            QVERIFY2(!name.contains("New"), qPrintable(name));
    }

    // Inside the block another process holds the lock shared: a second shared lock is granted, but
    // an exclusive one is refused and leaves nothing locked. Once the holder is destroyed, an
    // exclusive lock succeeds, and a new shared holder is then refused.
    void folderLockBetweenProcesses()
    {
        {
            LockHolder ledger(folder->path(), AppFolderLock::Mode::Shared);
            QVERIFY(ledger.holds());
            AppFolderLock second(folder->path());
            QVERIFY(second.tryLock(AppFolderLock::Mode::Shared));
            second.unlock();
            AppFolderLock repair(folder->path());
            QVERIFY(!repair.tryLock(AppFolderLock::Mode::Exclusive));
            QVERIFY(!repair.isLocked());
        }
        AppFolderLock repair(folder->path());
        QVERIFY(repair.tryLock(AppFolderLock::Mode::Exclusive));
        LockHolder ledger(folder->path(), AppFolderLock::Mode::Shared);
        QVERIFY(!ledger.holds());
    }

    // With another process holding the lock shared, both procedures stop with the same message and
    // touch no file.
    void runningLedgerRefusesBothProcedures()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        LockHolder ledger(folder->path(), AppFolderLock::Mode::Shared);
        QVERIFY(ledger.holds());
        const auto before = snapshot(folder->path());

        // Both say why nothing was done.
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Stopped);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains("in use by Tavrel"), qPrintable(boxes.lastText()));
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Stopped);
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.texts().first(), boxes.lastText());
        QCOMPARE(snapshot(folder->path()), before);
    }

    // Sound files go through repair with no message, no content change and no ".damaged" copy.
    void repairOfSoundFilesKeepsThem()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QList<QVariantList> content = ledgerContent(folder->file(stored));
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(ledgerContent(folder->file(stored)), content);
        for (const QString& name : files())
            QVERIFY2(!name.contains("damaged"), qPrintable(name));
    }

    // Another program's trigger in a ledger is named, and removed only when the user says so;
    // the entries and totals stay as they are.
    void plantedTriggerIsRemovedWhenTheUserSaysSo_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void plantedTriggerIsRemovedWhenTheUserSaysSo()
    {
        QFETCH(bool, remove);
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        execSql(ledger, "CREATE TRIGGER \"Skim\" AFTER INSERT ON \"Mar Income\" BEGIN UPDATE "
                        "\"Mar Income\" SET \"Income Amount\" = new.\"Income Amount\" * 9 / 10 "
                        "WHERE rowid = new.rowid; END");
        execSql(folder->file(StoredFileName::Reports()), "CREATE VIEW \"Peek\" AS SELECT 1");
        const QList<QVariantList> content = ledgerContent(ledger);
        // Two answers are queued, one for each question, asked in order: the ledger's trigger,
        // then the view in "Reports.mdb".
        boxes.answerNext(remove ? MsgAnswer::Yes : MsgAnswer::No);
        boxes.answerNext(remove ? MsgAnswer::Yes : MsgAnswer::No);
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QCOMPARE(boxes.texts(),
                 (QStringList{"The file \"Acme 2004 Ledger.mdb\" holds the trigger \"Skim\" on "
                              "\"Mar Income\", which Tavrel does not make: another program has "
                              "added its own code to it, and Tavrel does not use the file while "
                              "it is there.\n\nRemove it? No entry or total is changed by "
                              "removing it.",
                              "The file \"Reports.mdb\" holds the view \"Peek\", which Tavrel "
                              "does not make: another program has added its own code to it, and "
                              "Tavrel does not use the file while it is there.\n\nRemove it? No "
                              "entry or total is changed by removing it."}));
        QCOMPARE(boxes.shown().first().buttons, MsgButtons::YesNo);
        QCOMPARE(
            queryValue(ledger, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'").toInt(),
            remove ? 0 : 1);
        QCOMPARE(queryValue(folder->file(StoredFileName::Reports()),
                            "SELECT count(*) FROM sqlite_master WHERE type = 'view'")
                     .toInt(),
                 remove ? 0 : 1);
        // Whether or not the code was removed, the ledger's rows are unchanged.
        QCOMPARE(ledgerContent(ledger), content);
    }

    // Another program dropped a month table: the table is back, empty, and the totals follow
    // the entries that remain, the dropped amounts listed in the report; the other entries are
    // reachable again.
    void droppedMonthTableIsPutBack()
    {
        // Dropping "Apr Expense" loses account 9's 45600. The repaired totals follow the entries
        // that remain: account 9's April total becomes 0, and its year-to-date total becomes
        // 20000, from the 200 remaining November rows of 100. Account 75 keeps 123400.
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        execSql(ledger, "DROP TABLE \"Apr Expense\"");
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QVERIFY2(boxes.lastText().startsWith(
                     "The file \"Acme 2004 Ledger.mdb\" was not whole: it has no table \"Apr "
                     "Expense\". It has been rebuilt from everything it held; the file as it was "
                     "is kept as \"Acme 2004 Ledger.mdb.damaged\". Lost: an unknown number of "
                     "entries, amounting to 4.56."),
                 qPrintable(boxes.lastText()));
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM \"Apr Expense\"").toInt(), 0);
        QCOMPARE(queryRows(ledger, "SELECT \"Apr Total\", \"Mar Total\", \"Year-To-Date Total\" "
                                   "FROM \"Chart Of Accounts\" WHERE \"Account Number\" IN (9, 75) "
                                   "ORDER BY \"Account Number\""),
                 (QList<QVariantList>{{0, 0, 20000}, {0, 123400, 123400}}));
        QCOMPARE(queryValue(ledger, "SELECT \"Description\" FROM \"Mar Income\"").toString(),
                 QString("Invoice 1043"));
        auto db = Database::open(ledger);
        Layouts::bringUpToDate(*db, Layouts::ledger());
        db->close();
        // The report's name is given in the stored form, with a leading backslash, as `file`
        // expects.
        QFile report(folder->file("\\Acme 2004 Ledger repair report.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY2(text.contains("The file was sound but not whole: it has no table \"Apr "
                               "Expense\"."),
                 qPrintable(text));
        // The report lists the lost amount per account and month, then each changed total with its
        // old and new value.
        QVERIFY2(text.contains(QRegularExpression("\\n +9  April +4.56\\n")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("\\n +9  Apr Total +4.56 +0.00\\n")),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("\\n +9  Year-To-Date Total +4.56 +2.00\\n")),
                 qPrintable(text));
    }

    // Bit flips in one row of a page: the record still reads, but as account 111, 749.8611 and
    // a post date that is a payee's text. It is listed with its money, not made an entry; every
    // total the repair changed is listed.
    void rowBreakingTheLedgersRulesIsListedNotTaken()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        {
            QFile f(ledger);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // The replacement is the same length as the original bytes, so only the record's
            // values change. The match must exist, or the test fails before repairing.
            const QByteArray row("Invoice 1043\x4b\x01\xe2\x08"
                                 "2004-03-03",
                                 26);
            const qsizetype at = bytes.indexOf(row);
            QVERIFY(at >= 0);
            bytes.replace(at, row.size(),
                          QByteArray("Invoice 1043\x6f\x72\x6b\x73"
                                     "hop fees, ",
                                     26));
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QVERIFY2(boxes.lastText().contains(
                     "No entry is missing, but the totals held 12.34 that no entry that could be "
                     "read is behind.") &&
                     boxes.lastText().contains(
                         "1 row that breaks the ledger's rules, amounting to 749.86, was not taken "
                         "as an entry; it is listed in \"Acme 2004 Ledger repair report.txt\"."),
                 qPrintable(boxes.lastText()));
        // The broken row is not taken as an entry, so "Mar Income" ends empty and account 75's
        // totals drop to 0.
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM \"Mar Income\"").toInt(), 0);
        QCOMPARE(queryRows(ledger, "SELECT \"Mar Total\", \"Year-To-Date Total\" FROM \"Chart Of "
                                   "Accounts\" WHERE \"Account Number\" = 75"),
                 (QList<QVariantList>{{0, 0}}));
        QFile report(folder->file("\\Acme 2004 Ledger repair report.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        // The report lists the row with its reason, its amount and its raw values.
        QVERIFY2(text.contains("\"Mar Income\" row 1: the account 111 does not exist; amount "
                               "749.86; 3 | Invoice 1043 | 111 | 7498611 | hop fees, \n"),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("\\n +75  Mar Total +12.34 +0.00\\n")),
                 qPrintable(text));
    }

    // The blank ledger is the template of every new ledger file and keeps the start-up
    // password: a damaged one is made anew, the password verifier kept when it can be read.
    void damagedTemplateIsMadeAnew_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("kept");
        QTest::newRow("chart page") << "Chart Of Accounts"
                                    << "The start-up password was kept." << true;
        QTest::newRow("\"Company Setup\" page")
            << "Company Setup"
            << "Whether a start-up password was set could not be read: none is set now. Set it "
               "again in Setup if one was."
            << false;
    }
    void damagedTemplateIsMadeAnew()
    {
        QFETCH(QString, table);
        QFETCH(QString, told);
        QFETCH(bool, kept);
        const QString stored = makeLedgerWithEntries(*folder);
        const QString blank = folder->file(StoredFileName::DefaultLedger());
        // The verifier is stored in the blank ledger's setup row, so damaging the setup page loses
        // it, while damaging a chart page leaves it readable.
        const QString verifier = MakePasswordVerifier("secret");
        execSql(blank, "UPDATE \"Company Setup\" SET \"Password\" = ?1", {verifier});
        QVERIFY(damagePage(blank, table, "leaf", 0) > 0);
        const QList<QVariantList> ledger = ledgerContent(folder->file(stored));

        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().startsWith(
                     "The blank ledger file \"Ledger.mdb\", from which every new ledger file is "
                     "made and which keeps the start-up password, was damaged ("),
                 qPrintable(boxes.lastText()));
        QVERIFY2(boxes.lastText().endsWith("It has been made anew as the blank ledger Tavrel "
                                           "ships; the damaged file is kept as \"Ledger.mdb."
                                           "damaged\". " +
                                           told),
                 qPrintable(boxes.lastText()));
        QCOMPARE(queryValue(blank, "PRAGMA integrity_check").toString(), "ok");
        QCOMPARE(queryValue(blank, "SELECT count(*) FROM \"Chart Of Accounts\"").toInt(), 85);
        QCOMPARE(queryValue(blank, "SELECT \"Password\" FROM \"Company Setup\""),
                 kept ? QVariant(verifier) : QVariant());
        QVERIFY(QFileInfo::exists(blank + ".damaged"));
        // Repairing the blank ledger leaves the current ledger's rows as they were.
        QCOMPARE(ledgerContent(folder->file(stored)), ledger);
    }

    void salvagesEveryReadableRowOfADamagedLedger()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        execSql(ledger, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 3000) INSERT INTO \"Jul Income\" SELECT i % 28 + 1, "
                        "printf('entry %05d with a longer description', i), 70 + i % 10, i * 100, "
                        "'2004-07-01' FROM n");
        const QList<QVariantList> july =
            queryRows(ledger, "SELECT rowid, * FROM \"Jul Income\" ORDER BY rowid");
        const QList<QVariantList> content = ledgerContent(ledger);
        // Two leaf pages of the 3000 July rows are overwritten; `lost` is the number of rows they
        // held, which the message quotes as an upper bound.
        const qint64 lost = damageLeafPages(ledger, "Jul Income", 2);
        QVERIFY(lost > 0);
        const QByteArray damaged = snapshot(folder->path()).value(QFileInfo(ledger).fileName());

        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().startsWith(
                     "The file \"Acme 2004 Ledger.mdb\" was damaged. It has been rebuilt from "
                     "everything that could still be read; the damaged file is kept as "
                     "\"Acme 2004 Ledger.mdb.damaged\". Lost: up to " +
                     QString::number(lost) + " entries"),
                 qPrintable(boxes.lastText()));

        QCOMPARE(queryValue(ledger, "PRAGMA integrity_check").toString(), "ok");
        // The ".damaged" copy must be byte for byte the file as it was after damage.
        QCOMPARE(snapshot(folder->path()).value("Acme 2004 Ledger.mdb.damaged"), damaged);
        // Every row outside the damaged pages is back, unchanged and in its place.
        const QList<QVariantList> salvaged =
            queryRows(ledger, "SELECT rowid, * FROM \"Jul Income\" ORDER BY rowid");
        QCOMPARE(salvaged.size(), july.size() - lost);
        // Each salvaged row is looked up by moving forward through the original rows in rowid
        // order. Salvaged rows must therefore be an in-order subset of the originals, each equal
        // to its original.
        qsizetype i = 0;
        for (const QVariantList& row : salvaged) {
            while (i < july.size() && july.at(i).first() != row.first())
                ++i;
            QVERIFY(i < july.size());
            QCOMPARE(row, july.at(i));
        }
        QList<QVariantList> others = ledgerContent(ledger), expected = content;
        // The chart's totals are recomputed from the entries (the corpus checks them).
        const auto isJuly = [](const QVariantList& r) {
            return r.first() == "Jul Income" || r.first() == "Chart Of Accounts";
        };
        others.removeIf(isJuly);
        expected.removeIf(isJuly);
        QCOMPARE(others, expected);
        QCOMPARE(queryValue(ledger, "PRAGMA user_version").toInt(), Layouts::ledger().version);
        // The rebuilt ledger must carry the layout's version and every index the layout defines.
        QCOMPARE(
            queryValue(ledger, "SELECT count(*) FROM sqlite_master WHERE type = 'index'").toInt(),
            int(Layouts::ledger().indexes.size()));
    }

    void salvageAtTheEdges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("pageType");
        QTest::addColumn<int>("lostRows");
        QTest::addColumn<QString>("lostText");
        // Nothing after the last leaf shows where the table ended.
        QTest::newRow("last leaf") << "Jul Income"
                                   << "leaf" << -1 << "Lost: an unknown number of entries";
        // The memo row lost with its overflow page is made anew, empty.
        QTest::newRow("long memo") << "Jun Memo"
                                   << "overflow" << 0 << "Made anew: the memo of June.";
    }
    void salvageAtTheEdges()
    {
        QFETCH(QString, table);
        QFETCH(QString, pageType);
        QFETCH(int, lostRows);
        QFETCH(QString, lostText);
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        execSql(ledger, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 1000) INSERT INTO \"Jul Income\" SELECT i % 28 + 1, "
                        "printf('entry %05d', i), 70, i * 100, '2004-07-01' FROM n");
        // A 20000-character memo does not fit on one page, so the June memo row has overflow pages
        // to damage.
        execSql(ledger, "UPDATE \"Jun Memo\" SET \"Memo\" = ?1", {QString(20000, u'm')});
        const QString quotedTable = Database::quoted(table);
        const qint64 rows = queryValue(ledger, "SELECT count(*) FROM " + quotedTable).toLongLong();
        const QList<QVariantList> content = ledgerContent(ledger);
        // For leaves the last one is damaged (index -1); for overflow the first overflow page of
        // the memo table is.
        const qint64 cells = damagePage(ledger, table, pageType, pageType == "leaf" ? -1 : 0);
        const qint64 lost = lostRows < 0 ? cells : lostRows;

        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Repaired);
        QVERIFY2(boxes.lastText().contains(lostText), qPrintable(boxes.lastText()));
        QCOMPARE(queryValue(ledger, "PRAGMA integrity_check").toString(), "ok");
        QCOMPARE(queryValue(ledger, "SELECT count(*) FROM " + quotedTable).toLongLong(),
                 rows - lost);
        // Every row the salvage kept is one of the originals, and every other table is whole
        // (the chart's totals are recomputed; the memo made anew is empty).
        QList<QVariantList> after = ledgerContent(ledger), before = content;
        const auto remade = [&](const QVariantList& r) {
            return r.first() == "Chart Of Accounts" ||
                   (pageType == "overflow" && r.first() == table);
        };
        after.removeIf(remade);
        before.removeIf(remade);
        // With the chart and a remade memo table left out, exactly `lost` rows are gone, and each
        // remaining row equals one from before.
        QCOMPARE(after.size(), before.size() - lost);
        for (const QVariantList& row : std::as_const(after))
            QVERIFY(before.contains(row));
    }

    void fileThatIsNotADatabaseIsReportedNotReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray("these are not the reports\n").repeated(200)
                              << "not a Tavrel data file";
    }
    // A "Reports.mdb" of plain text stops the repair: that file and "Accts Report.mdb" keep their
    // bytes, and nothing is renamed to ".damaged".
    void fileThatIsNotADatabaseIsReportedNotReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString stored = makeLedgerWithEntries(*folder);
        QFile reports(path("Reports.mdb"));
        QVERIFY(reports.open(QIODevice::WriteOnly | QIODevice::Truncate));
        reports.write(content);
        reports.close();
        const auto before = snapshot(folder->path());

        QCOMPARE(utilities->RepairDataFiles(stored), RepairResult::Stopped);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains(expected), qPrintable(boxes.lastText()));
        const auto after = snapshot(folder->path());
        QCOMPARE(after.value("Reports.mdb"), before.value("Reports.mdb"));
        QCOMPARE(after.value("Accts Report.mdb"), before.value("Accts Report.mdb"));
        QVERIFY(!after.contains("Reports.mdb.damaged"));
    }

    void compactionOfADamagedFilePointsToRepair()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        // Damaging one November leaf makes the ledger fail a check, so compaction stops and points
        // to repair, leaving the ledger's bytes as they were.
        damageLeafPages(folder->file(stored), "Nov Expense", 1);
        const auto before = snapshot(folder->path());
        QCOMPARE(utilities->CompactDatabase(), CompactResult::Stopped);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains("Acme 2004 Ledger.mdb") &&
                     boxes.lastText().endsWith("Repair the data files with \"Repair Database\" "
                                               "before compacting them."),
                 qPrintable(boxes.lastText()));
        QCOMPARE(snapshot(folder->path()).value("Acme 2004 Ledger.mdb"),
                 before.value("Acme 2004 Ledger.mdb"));
    }

    void ledgerNamedLikeAWorkFileIsKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("previous");
        // Each name collides with a work or previous-version name, yet the ledger must survive two
        // compactions. A ledger already called "LedgerOld.mdb" gets its previous version as
        // "LedgerOldOld.mdb".
        QTest::newRow("LedgerOld.mdb") << "LedgerOld.mdb"
                                       << "LedgerOldOld.mdb";
        QTest::newRow("LedgerNew.mdb") << "LedgerNew.mdb"
                                       << "LedgerOld.mdb";
        QTest::newRow("ReportsOld.mdb") << "ReportsOld.mdb"
                                        << "LedgerOld.mdb";
    }
    void ledgerNamedLikeAWorkFileIsKept()
    {
        QFETCH(QString, name);
        QFETCH(QString, previous);
        const QString stored = makeLedgerWithEntries(*folder);
        QVERIFY(QFile::rename(folder->file(stored), path(qPrintable(name))));
        execSql(folder->file(StoredFileName::Startup()),
                "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ?1", {QString("\\" + name)});
        const QList<QVariantList> content = ledgerContent(path(qPrintable(name)));
        // Two runs, so the second must deal with a previous version the first one made.
        for (int run = 0; run < 2; ++run)
            QCOMPARE(utilities->CompactDatabase(), CompactResult::Compacted);
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(ledgerContent(path(qPrintable(name))), content);
        QCOMPARE(ledgerContent(path(qPrintable(previous))), content);
        QVERIFY(QFile::exists(path("ReportsOld.mdb")) || name == "ReportsOld.mdb");
    }

    void damageCorpus_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : damageCases())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Prints the recovered and expected row counts and the message for each case, then reports at
    // most five problems.
    void damageCorpus()
    {
        QFETCH(QString, name);
        const DamageOutcome out = runDamageCase(name);
        qInfo("%s: %lld of %lld rows; %s", qPrintable(name), out.rowsRecovered,
              out.rowsOnUndamagedPages, qPrintable(out.message));
        QVERIFY2(out.problems.isEmpty(), qPrintable(out.problems.mid(0, 5).join("; ")));
        QVERIFY(out.rowsOnUndamagedPages > 0);
        QCOMPARE(out.rowsRecovered, out.rowsOnUndamagedPages);
        QVERIFY(out.fixedRowsPresent);
        QVERIFY(out.totalsMatchEntries);
        QVERIFY(out.lostAmountsMatch);
        QVERIFY(out.usable);
    }

    void ledgerNameOutsideTheFolderIsRefused()
    {
        const auto before = snapshot(folder->path());
        // The name climbs out of the folder. The repair must refuse it, and the only file the run
        // may add is the lock file.
        QCOMPARE(utilities->RepairDataFiles("\\..\\Other Ledger.mdb"), RepairResult::Stopped);
        QVERIFY2(boxes.lastText().contains("The setting \"Ledger Data Base Name\" holds "
                                           "\"\\..\\Other Ledger.mdb\", which is not the name of a "
                                           "file in Tavrel's folder"),
                 qPrintable(boxes.lastText()));
        QCOMPARE(snapshot(folder->path()).size(), before.size() + 1); // the lock file
    }
};

QTEST_GUILESS_MAIN(TestDataFileUtilities)
#include "tst_data_file_utilities.moc"
