/*
 * Tests how the data folder is chosen and filled. The choice weighs the command line, TAVREL_DATA,
 * the program folder and the user's data folder. Filling copies the read-only shipped blanks into
 * the data folder. Installation builds a temporary program folder holding blank/, a report
 * template and a help file, with a home path inside the same temporary root. The fill tests check
 * that only missing files are copied, that nothing is copied while the folder is locked
 * exclusively, and that group-shared folders get group-writable files. Further tests start the
 * shipped Ledger and dbrepair as child processes.
 */
#include "data/AppContext.h"
#include "data/AppFolderLock.h"
#include "data/BlankFiles.h"
#include "data/DataFolder.h"
#include "data/EngineError.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel;
using namespace Qt::StringLiterals;
using namespace tavrel::test;

namespace {

using Reason = DataFolderChoice::Reason;

// A program folder as a package installs it: the shipped blank files in "blank/", read-only,
// a report template and the help beside the programs.
struct Installation
{
    // Declared first, so the temporary root exists before program and home are derived from it. It
    // removes both folders when the Installation goes away.
    QTemporaryDir root;
    QString program = root.filePath(QStringLiteral("usr/lib/tavrel"));
    // Only a path: nothing in Installation creates this folder.
    QString home = root.filePath(QStringLiteral("home/.local/share/Tavrel"));

    Installation()
    {
        const QString blanks = QDir(program).filePath(DataFolder::blankFolderName());
        QDir().mkpath(blanks);
        BlankFiles::makeAll(blanks);
        // Each blank is made readable only, for owner, group and others. That way the later check
        // that the copies are writable tests fill rather than the source's mode.
        for (const QString& name : QDir(blanks).entryList(QDir::Files))
            QFile::setPermissions(QDir(blanks).filePath(name),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        writeText(QDir(program).filePath(QStringLiteral("income statement.rpt")), "shipped");
        writeText(QDir(program).filePath(QStringLiteral("Ledger.HLP")), "shipped help");
    }
    // Only the two folders are set here. The first fill test checks that the resulting choice is
    // home.
    DataFolderChoice installedChoice() const
    {
        DataFolderInputs in;
        in.programFolder = program;
        in.userDataFolder = home;
        return DataFolder::choose(in);
    }
    // On failure, QVERIFY returns from this void helper only. Nothing is written, and the running
    // test is marked failed, but the caller carries on.
    static void writeText(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

// Runs a shipped program headless. It waits up to 600 × 50 ms, about 30 s, for waitFor to appear,
// then kills the program. Returns an empty string on success, or else a message saying what
// failed.
QString startProgram(const QString& program, const QStringList& args, const QString& dataEnv,
                     const QString& waitFor)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // An empty dataEnv removes TAVREL_DATA from the child's environment, so a value inherited from
    // the test run cannot steer it.
    if (dataEnv.isEmpty())
        env.remove(QStringLiteral("TAVREL_DATA"));
    else
        env.insert(QStringLiteral("TAVREL_DATA"), dataEnv);
    p.setProcessEnvironment(env);
    p.start(QDir(shippedFolder()).filePath(program), args);
    if (!p.waitForStarted())
        return QStringLiteral("did not start");
    // The program shows its window and waits for the user: the files it made say which folder
    // it took.
    for (int i = 0; i < 600 && !QFileInfo::exists(waitFor); ++i)
        QTest::qWait(50);
    const bool made = QFileInfo::exists(waitFor);
    // The program is killed whichever way the wait ended. waitForFinished then reaps it before the
    // QProcess is destroyed.
    p.kill();
    p.waitForFinished();
    return made ? QString() : QStringLiteral("%1 was not made").arg(waitFor);
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void choose_data()
    {
        // These two columns are QVariants so that an invalid variant (none) can stand for an
        // absent value. That keeps absent apart from a blank string.
        QTest::addColumn<QVariant>("commandLine");
        QTest::addColumn<QVariant>("environment");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<Reason>("reason");
        const QVariant none;
        // With no folder given, a program folder that is writable and not marked installed is used
        // itself.
        QTest::newRow("writable program folder (portable, build)")
            << none << none << true << false << "/opt/tavrel" << Reason::ProgramFolder;
        QTest::newRow("read-only program folder (installed)")
            << none << none << false << false << "/home/ann/.local/share/Tavrel"
            << Reason::UserData;
        // Being installed outweighs being writable: the user's folder is chosen even though the
        // program folder can be written.
        QTest::newRow("installed folder writable by root")
            << none << none << true << true << "/home/ann/.local/share/Tavrel" << Reason::UserData;
        QTest::newRow("--data-folder") << QVariant("/srv/books") << none << false << true
                                       << "/srv/books" << Reason::CommandLine;
        QTest::newRow("--data-folder wins over TAVREL_DATA")
            << QVariant("/srv/books") << QVariant("/srv/other") << true << false << "/srv/books"
            << Reason::CommandLine;
        // The trailing slash is dropped, so /srv/shared/ becomes /srv/shared.
        QTest::newRow("TAVREL_DATA") << none << QVariant("/srv/shared/") << true << false
                                     << "/srv/shared" << Reason::Environment;
        // A value of only spaces counts as unset. The program folder is read-only in this row, so
        // the choice falls to the user's folder.
        QTest::newRow("blank TAVREL_DATA is unset")
            << none << QVariant("  ") << false << false << "/home/ann/.local/share/Tavrel"
            << Reason::UserData;
        // A relative folder is resolved against the current directory. For example, books run from
        // /tmp/run becomes /tmp/run/books.
        QTest::newRow("relative --data-folder")
            << QVariant("books") << none << true << false << QDir::current().filePath("books")
            << Reason::CommandLine;
    }
    void choose()
    {
        QFETCH(QVariant, commandLine);
        QFETCH(QVariant, environment);
        QFETCH(bool, writable);
        QFETCH(bool, installed);
        QFETCH(QString, folder);
        QFETCH(Reason, reason);
        DataFolderInputs in;
        in.programFolder = QStringLiteral("/opt/tavrel");
        in.programFolderWritable = writable;
        in.programFolderInstalled = installed;
        // Only valid variants are stored, so a none row leaves the optional empty.
        if (commandLine.isValid())
            in.commandLine = commandLine.toString();
        if (environment.isValid())
            in.environment = environment.toString();
        in.userDataFolder = QStringLiteral("/home/ann/.local/share/Tavrel");
        const DataFolderChoice choice = DataFolder::choose(in);
        QCOMPARE(choice.folder, folder);
        QCOMPARE(choice.reason, reason);
        // Whichever folder is chosen, programFolder is passed through unchanged;
        // AppContext::shippedPath uses it later.
        QCOMPARE(choice.programFolder, in.programFolder);
    }

    void inputsOfThisProcess()
    {
        QTemporaryDir program;
        // Set just for this call and unset straight after, so the value does not reach later
        // tests.
        qputenv("TAVREL_DATA", "/srv/shared");
        DataFolderInputs in = DataFolder::inputsOf(program.path(), std::nullopt);
        qunsetenv("TAVREL_DATA");
        QCOMPARE(in.environment, std::optional<QString>(QStringLiteral("/srv/shared")));
        // A fresh temporary folder is writable and has no marker file, so it is not taken as
        // installed.
        QVERIFY(in.programFolderWritable);
        QVERIFY(!in.programFolderInstalled);
        QVERIFY(in.userDataFolder.endsWith(QStringLiteral("/.local/share/Tavrel")));
        // An empty marker file in the program folder is enough to mark it installed.
        Installation::writeText(QDir(program.path()).filePath(DataFolder::markerName()), "");
        in = DataFolder::inputsOf(program.path(), QStringLiteral("/srv/books"));
        QVERIFY(in.programFolderInstalled);
        // TAVREL_DATA was unset before this call, so environment is empty. The command-line folder
        // comes back as given.
        QVERIFY(!in.environment);
        QCOMPARE(in.commandLine, std::optional<QString>(QStringLiteral("/srv/books")));
        if (::geteuid() != 0) { // root may write any folder
            // The folder is made read-and-enter only for the owner, then write permission is
            // restored so QTemporaryDir can remove it.
            QVERIFY(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(!DataFolder::inputsOf(program.path(), std::nullopt).programFolderWritable);
            QFile::setPermissions(program.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // The last check lists hidden entries too, so a lock or marker file left in the program folder
    // would also fail it.
    void firstStartFillsTheDataFolderFromTheShippedBlanks()
    {
        Installation inst;
        const DataFolderChoice choice = inst.installedChoice();
        QCOMPARE(choice.folder, inst.home);
        // fill returns the names it copied. On a first start, that is every data file, in the
        // order dataFileNames gives.
        QCOMPARE(DataFolder::fill(choice), DataFolder::dataFileNames());
        for (const QString& name : DataFolder::dataFileNames()) {
            // pathIn places a stored name, which begins with a backslash as in \Acme 2004
            // Ledger.mdb, in the given folder.
            const QFileInfo copy(StoredFileName(name).pathIn(inst.home));
            QVERIFY2(copy.isFile(), qPrintable(copy.filePath()));
            // The user's own file, though the shipped one is read-only.
            QVERIFY2(copy.permissions() & QFile::WriteOwner, qPrintable(copy.filePath()));
        }
        // The settings say no ledger file exists yet, so the first-time window follows.
        StartupSettings settings(StoredFileName(StoredFileName::Startup()).pathIn(inst.home));
        // Copied from the blank, the startup settings hold the new-ledger marker.
        QCOMPARE(settings.ledgerName(), StoredFileName::NewMarker());
        // Later starts keep what the user has: nothing is copied again.
        settings.makeCurrent(QStringLiteral("\\Acme 2004 Ledger.mdb"), QStringLiteral("Acme"),
                             QStringLiteral("2004"));
        // Every file exists, so nothing is copied and the ledger name just set survives.
        QCOMPARE(DataFolder::fill(choice), QStringList());
        QCOMPARE(settings.ledgerName(), QStringLiteral("\\Acme 2004 Ledger.mdb"));
        // Only the missing one comes back.
        QVERIFY(QFile::remove(StoredFileName(StoredFileName::Reports()).pathIn(inst.home)));
        // Only Reports is copied back, and the startup settings are left as they were.
        QCOMPARE(DataFolder::fill(choice), QStringList{StoredFileName::Reports()});
        QCOMPARE(settings.ledgerName(), QStringLiteral("\\Acme 2004 Ledger.mdb"));
        // Nothing was written in the program's folder.
        QCOMPARE(
            QDir(inst.program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"blank", "income statement.rpt", "Ledger.HLP"}));
    }

    // The repair utility moves a file aside for a moment while it compacts; a program starting
    // then must not put a blank file in its place.
    void nothingIsFilledWhileTheFolderIsRepaired()
    {
        Installation inst;
        const DataFolderChoice choice = inst.installedChoice();
        // A first fill makes every file exist. The ledger is then renamed aside, as the repair
        // does while compacting.
        DataFolder::fill(choice);
        const QString ledger = StoredFileName(StoredFileName::DefaultLedger()).pathIn(inst.home);
        QVERIFY(QFile::rename(ledger, ledger + ".aside"));
        {
            // The exclusive lock is held only inside this block. While it is held, fill copies
            // nothing and the ledger's place stays empty.
            AppFolderLock repair(inst.home);
            QVERIFY(repair.tryLock(AppFolderLock::Mode::Exclusive));
            QCOMPARE(DataFolder::fill(choice), QStringList());
            QVERIFY(!QFileInfo::exists(ledger));
        }
        // Once the lock is released, the missing ledger is copied again, and only it.
        QCOMPARE(DataFolder::fill(choice), QStringList{StoredFileName::DefaultLedger()});
    }

    // Two users of one group share the folder: with the usual umask 022 the second could read
    // but never post, unless the files made there are the group's to write as well.
    void filesMadeInAGroupSharedFolderAreGroupWritable_data()
    {
        QTest::addColumn<unsigned>("folderMode");
        QTest::addColumn<unsigned>("fileMode");
        // 02775 is setgid plus read, write and enter for owner and group; files made there must
        // come out 0664. A 0755 folder leaves the umask's result, 0644.
        QTest::newRow("group-writable, setgid") << 02775u << 0664u;
        QTest::newRow("only the owner writes") << 0755u << 0644u;
    }
    void filesMadeInAGroupSharedFolderAreGroupWritable()
    {
        QFETCH(unsigned, folderMode);
        QFETCH(unsigned, fileMode);
        // A umask of 022 would strip group write from new files unless the code making them
        // restores it.
        const ScopedUmask mask(022);
        Installation inst;
        QVERIFY(QDir().mkpath(inst.home));
        // The folder exists with these bits before fill runs, so fill works inside an already
        // shared folder.
        QCOMPARE(::chmod(QFile::encodeName(inst.home).constData(), folderMode), 0);
        DataFolder::fill(inst.installedChoice());
        AppFolderLock lock(inst.home);
        // Taking the shared lock makes the lock file, whose mode is checked below along with the
        // data files.
        QVERIFY(lock.tryLock(AppFolderLock::Mode::Shared));
        QStringList made = DataFolder::dataFileNames();
        made << u"\\"_s + AppFolderLock::fileName();
        {
            // A ledger copied from the default one and placed under a new name. The block closes
            // the WorkFile before the modes are read.
            WorkFile work(QDir(inst.home).filePath(u"Acme 2004 Ledger.mdb"_s),
                          StoredFileName(StoredFileName::DefaultLedger()).pathIn(inst.home));
            work.copyFrom(StoredFileName(StoredFileName::DefaultLedger()).pathIn(inst.home));
            work.placeNoReplace();
        }
        made << u"\\Acme 2004 Ledger.mdb"_s;
        // Modes are compared as octal strings, so a failure reads, for example, 644 against 664.
        for (const QString& name : made)
            QCOMPARE(QString::number(modeOf(StoredFileName(name).pathIn(inst.home)), 8),
                     QString::number(fileMode, 8));
    }

    // Another user's folder, or one on a read-only disk: the message names the folder and says
    // what to do, not that some file is missing.
    void anUnwritableDataFolderIsNamed()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(u"books"_s);
        QVERIFY(QDir().mkpath(folder));
        // The parent stays 0755 so the child can reach books. books is 0555: readable and
        // enterable, but not writable.
        QCOMPARE(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        // Root may write anywhere: the lock is taken by a child that is not root.
        int out[2];
        QCOMPARE(::pipe(out), 0);
        // A forked child makes the attempt. When the test runs as root, the child can drop to uid
        // and gid 65534 without changing the test process itself.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            QByteArray said = "no error";
            // The group is changed before the user, since a process that has given up root can no
            // longer change its group. If either call fails, the child reports "no error", which
            // then fails the comparison.
            if (::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
                try {
                    AppFolderLock(folder).tryLock(AppFolderLock::Mode::Shared);
                } catch (const EngineError& e) {
                    said = e.description().toUtf8();
                }
            }
            // The child reports through the pipe and leaves by _exit. Static destructors and exit
            // handlers of the forked copy therefore do not run.
            const ssize_t written = ::write(out[1], said.constData(), size_t(said.size()));
            ::_exit(written == said.size() ? 0 : 1);
        }
        ::close(out[1]);
        QByteArray said;
        char buffer[512];
        // Reads until the child closes its end. The parent closed its own write end first;
        // otherwise read would never see end of file.
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, got);
        ::close(out[0]);
        int status = 0;
        // Reaps the child once its message has been read.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(QString::fromUtf8(said),
                 u"Tavrel cannot write in its data folder \"%1\" (Permission denied). Give this "
                 "user the right to write in it, or start Tavrel with --data-folder and a folder "
                 "this user may write."_s.arg(folder));
    }

    void aMissingBlankIsNamed()
    {
        Installation inst;
        // With one shipped blank removed, fill must throw an EngineError naming that file.
        // Returning normally fails the test.
        QVERIFY(QFile::remove(QDir(inst.program).filePath("blank/Reports.mdb")));
        try {
            DataFolder::fill(inst.installedChoice());
            QFAIL("no error");
        } catch (const EngineError& e) {
            QVERIFY2(e.description().contains("\"Reports.mdb\" is missing"),
                     qPrintable(e.description()));
        }
    }

    void shippedFiles_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ownCopy");
        QTest::addColumn<QString>("read");
        // The rows show that shippedPath looks in the data folder first and falls back to the
        // program folder's copy.
        QTest::newRow("template from the program folder")
            << "\\income statement.rpt" << false << "shipped";
        QTest::newRow("data folder's own template wins")
            << "\\income statement.rpt" << true << "own";
        QTest::newRow("help from the program folder") << "\\Ledger.HLP" << false << "shipped help";
        QTest::newRow("data folder's own help wins") << "\\Ledger.HLP" << true << "own";
    }
    void shippedFiles()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ownCopy);
        QFETCH(QString, read);
        Installation inst;
        const DataFolderChoice choice = inst.installedChoice();
        DataFolder::fill(choice);
        if (ownCopy)
            Installation::writeText(StoredFileName(stored).pathIn(inst.home), "own");
        AppContext ctx;
        ctx.folder = choice.folder;
        ctx.programFolder = choice.programFolder;
        // Only folder and programFolder are set on the context, and shippedPath resolves the
        // stored name from them.
        QFile f(ctx.shippedPath(stored));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), read);
    }

    // Both programs take the folder from the command line and from TAVREL_DATA, and fill it.
    void bothProgramsTakeTheFolder_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("byEnvironment");
        QTest::newRow("Ledger --data-folder") << "Ledger" << false;
        QTest::newRow("Ledger TAVREL_DATA") << "Ledger" << true;
        QTest::newRow("dbrepair --data-folder") << "dbrepair" << false;
        QTest::newRow("dbrepair TAVREL_DATA") << "dbrepair" << true;
    }
    void bothProgramsTakeTheFolder()
    {
        QFETCH(QString, program);
        QFETCH(bool, byEnvironment);
        QTemporaryDir dir;
        // The folder name contains a space, and the folder does not exist before the program
        // starts.
        const QString folder = dir.filePath("shared books");
        // This file appearing shows the program took the folder and filled it. Its settings must
        // still mark that no ledger exists yet.
        const QString startup = QDir(folder).filePath("LedgerStartup.mdb");
        const QString failure =
            byEnvironment ? startProgram(program, {}, folder, startup)
                          : startProgram(program, {"--data-folder", folder}, QString(), startup);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(StartupSettings(startup).ledgerName(), StoredFileName::NewMarker());
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("shows");
        // TAVREL_VERSION is joined to the literal at compile time, so the expected text is a
        // single string.
        QTest::newRow("Ledger --version") << "Ledger"
                                          << "--version"
                                          << "Tavrel " TAVREL_VERSION;
        QTest::newRow("dbrepair --version") << "dbrepair"
                                            << "--version"
                                            << "dbrepair " TAVREL_VERSION;
        QTest::newRow("Ledger --help") << "Ledger"
                                       << "--help"
                                       << "--data-folder <folder>";
        QTest::newRow("dbrepair --help") << "dbrepair"
                                         << "--help"
                                         << "TAVREL_DATA";
    }
    void helpAndVersion()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, shows);
        // From a terminal without a display.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every display variable is removed. Exit code 0 and the expected text on standard output
        // show the option is answered without needing a window.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QDir(shippedFolder()).filePath(program), {option});
        // waitForFinished's default limit of 30 s bounds the run.
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(out.contains(shows), qPrintable(out));
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
