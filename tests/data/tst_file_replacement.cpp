#include "data/AppFolderLock.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "data/WorkFile.h"
#include "tests/support/DiskFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

void write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A file system without the way: the call fails as such a file system makes it fail.
template <int Err> int without(const char*, const char*)
{
    errno = Err;
    return -1;
}

int realRenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

using Call = int (*)(const char*, const char*);

int engineErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EngineError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Call)

class TestFileReplacement : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString file, replacement, previous;

private slots:
    void init()
    {
        file = dir.filePath("Data.mdb");
        replacement = dir.filePath("DataNew.mdb");
        previous = dir.filePath("DataOld.mdb");
        for (const QString& p : {file, replacement, previous})
            QFile::remove(p);
        write(file, "old");
        write(replacement, "new");
    }

    void replacesKeepingThePreviousVersion()
    {
        DBEngine::replaceKeepingPrevious(file, replacement, previous);
        QCOMPARE(read(file), QByteArray("new"));
        QCOMPARE(read(previous), QByteArray("old"));
        QVERIFY(!QFile::exists(replacement));
    }

    // Whatever fails, the data file's name keeps a complete file and nothing is lost.
    void failureLeavesEveryFileInPlace_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("previousAfter");
        QTest::newRow("previous exists")
            << "previous" << EngineError::numberOf(EngineError::AlreadyExists)
            << QByteArray("older");
        QTest::newRow("replacement missing") << "no replacement" << 10 /* SQLITE_IOERR */
                                             << QByteArray("(missing)");
    }
    void failureLeavesEveryFileInPlace()
    {
        QFETCH(QString, setup);
        QFETCH(int, error);
        QFETCH(QByteArray, previousAfter);
        if (setup == "previous")
            write(previous, "older");
        else
            QFile::remove(replacement);
        int number = 0;
        try {
            DBEngine::replaceKeepingPrevious(file, replacement, previous);
        } catch (const EngineError& e) {
            number = e.number();
        }
        QCOMPARE(number, error);
        QCOMPARE(read(file), QByteArray("old"));
        QCOMPARE(read(previous), previousAfter);
        if (setup == "previous")
            QCOMPARE(read(replacement), QByteArray("new"));
    }

    // FAT and exFAT have neither RENAME_NOREPLACE nor hard links (EINVAL, EPERM), network
    // shares often lack one of them: the rename still never replaces a file.
    void renameNeverReplaces_data()
    {
        QTest::addColumn<Call>("noReplace");
        QTest::addColumn<Call>("link");
        QTest::newRow("renameat2") << Call(&realRenameNoReplace) << Call(&::link);
        QTest::newRow("no RENAME_NOREPLACE, hard links") << Call(&without<EINVAL>) << Call(&::link);
        QTest::newRow("neither (FAT, exFAT)") << Call(&without<EINVAL>) << Call(&without<EPERM>);
        QTest::newRow("neither (EXDEV, EOPNOTSUPP)")
            << Call(&without<EXDEV>) << Call(&without<EOPNOTSUPP>);
        QTest::newRow("neither (EPERM, ENOSYS)") << Call(&without<EPERM>) << Call(&without<ENOSYS>);
    }
    void renameNeverReplaces()
    {
        QFETCH(Call, noReplace);
        QFETCH(Call, link);
        ScopedNoReplaceRenameCalls ways({noReplace, link});
        const QString target = dir.filePath("Acme 2004 Ledger.mdb");
        QFile::remove(target);
        DBEngine::renameNoReplace(replacement, target);
        QCOMPARE(read(target), QByteArray("new"));
        QVERIFY(!QFile::exists(replacement));

        write(replacement, "newer");
        QCOMPARE(engineErrorOf([&] { DBEngine::renameNoReplace(replacement, target); }),
                 EngineError::numberOf(EngineError::AlreadyExists));
        QCOMPARE(read(target), QByteArray("new"));
        QCOMPARE(read(replacement), QByteArray("newer"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QFile::remove(target);
    }

    void replacesKeepingThePreviousVersionWithoutHardLinks()
    {
        ScopedNoReplaceRenameCalls ways({&without<EINVAL>, &without<EPERM>});
        DBEngine::replaceKeepingPrevious(file, replacement, previous);
        QCOMPARE(read(file), QByteArray("new"));
        QCOMPARE(read(previous), QByteArray("old"));
        QVERIFY(!QFile::exists(replacement));

        write(replacement, "newer");
        QCOMPARE(
            engineErrorOf([&] { DBEngine::replaceKeepingPrevious(file, replacement, previous); }),
            EngineError::numberOf(EngineError::AlreadyExists));
        QCOMPARE(read(file), QByteArray("new"));
        QCOMPARE(read(previous), QByteArray("old"));
    }

    // A copy is as open as what it comes from, within the umask; a replacement as what it
    // replaces.
    void newFilesKeepTheModeWithinTheUmask_data()
    {
        QTest::addColumn<uint>("umask");
        QTest::addColumn<uint>("original");
        QTest::addColumn<uint>("expected");
        QTest::newRow("shared 0644, umask 022") << 022u << 0644u << 0644u;
        QTest::newRow("private 0600, umask 022") << 022u << 0600u << 0600u;
        QTest::newRow("group 0660, umask 002") << 002u << 0660u << 0660u;
        QTest::newRow("group 0660, umask 022") << 022u << 0660u << 0640u;
        QTest::newRow("0666, umask 077") << 077u << 0666u << 0600u;
        QTest::newRow("executable 0755 (FAT), umask 022") << 022u << 0755u << 0644u;
    }
    void newFilesKeepTheModeWithinTheUmask()
    {
        QFETCH(uint, umask);
        QFETCH(uint, original);
        QFETCH(uint, expected);
        ScopedUmask mask(umask);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), original) == 0);
        const QString copy = dir.filePath("Copy.mdb");
        QFile::remove(copy);
        {
            WorkFile work(copy, file);
            work.copyFrom(file);
            work.placeNoReplace();
        }
        QCOMPARE(modeOf(copy), expected);
        QCOMPARE(read(copy), QByteArray("old"));

        QVERIFY(::chmod(QFile::encodeName(replacement).constData(), 0600) == 0);
        DBEngine::replaceKeepingPrevious(file, replacement, previous);
        QCOMPARE(modeOf(file), expected);
        QFile::remove(copy);
    }

    // Work files of runs cut short go; one a running program is writing stays.
    void leftoverWorkFilesAreRemoved()
    {
        const QString target = dir.filePath("Acme 2004 Ledger.mdb");
        WorkFile running(target, file);
        const QStringList leftovers{
            ".Acme 2004 Ledger.mdb.a1B2c3.tmp", ".Acme 2004 Ledger.mdb.a1B2c3.tmp-journal",
            ".LedgerNew.mdb.Zx81Qp", ".new ledger 3f2a.tmp", ".Reports.mdb.Qq11Ww.tmp-journal"};
        const QStringList kept{".hidden note", ".tavrel.lock", "Acme.mdb.a1B2c3.tmp",
                               ".LedgerNew.mdb.Zx81Qp.bak"};
        for (const QString& name : leftovers + kept)
            write(dir.filePath(name), "x");
        write(running.path() + "-journal", "x");

        QCOMPARE(RemoveLeftoverWorkFiles(dir.path(), "Other.mdb"), 0);
        QCOMPARE(RemoveLeftoverWorkFiles(dir.path()), leftovers.size());
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name));
        QVERIFY(QFile::exists(running.path()));
        QVERIFY(QFile::exists(running.path() + "-journal"));
        for (const QString& name : kept)
            QFile::remove(dir.filePath(name));
        QFile::remove(running.path() + "-journal");
    }

    void folderLockInOneProcess()
    {
        // flock() locks belong to the open file, so two objects conflict like two processes.
        AppFolderLock ledger(dir.path()), second(dir.path()), repair(dir.path());
        QVERIFY(ledger.tryLock(AppFolderLock::Mode::Shared));
        QVERIFY(second.tryLock(AppFolderLock::Mode::Shared));
        QVERIFY(!repair.tryLock(AppFolderLock::Mode::Exclusive));
        ledger.unlock();
        second.unlock();
        QVERIFY(repair.tryLock(AppFolderLock::Mode::Exclusive));
        QVERIFY(!ledger.tryLock(AppFolderLock::Mode::Shared));
        QVERIFY(QFile::exists(repair.path()));
    }

    void folderThatCannotHoldTheLockFileIsReported()
    {
        AppFolderLock lock(dir.filePath("no such folder"));
        int number = 0;
        try {
            lock.tryLock(AppFolderLock::Mode::Exclusive);
        } catch (const EngineError& e) {
            number = e.number();
        }
        QVERIFY(number != 0);
        QVERIFY(!lock.isLocked());
    }

    // The first user's lock file is not writable for the other users of a shared folder; they
    // still take the lock, and it still keeps them apart.
    void otherUsersShareTheLockFile()
    {
        if (::geteuid() != 0)
            QSKIP("changing to another user needs the superuser");
        QTemporaryDir app;
        QVERIFY(::chmod(QFile::encodeName(app.path()).constData(), 0755) == 0);
        ScopedUmask mask(022);
        AppFolderLock first(app.path());
        QVERIFY(first.tryLock(AppFolderLock::Mode::Shared));
        QCOMPARE(modeOf(first.path()), 0644u);
        const auto otherUserLocks = [&](AppFolderLock::Mode mode) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(3);
                try {
                    AppFolderLock other(app.path());
                    ::_exit(other.tryLock(mode) ? 0 : 1);
                } catch (const EngineError&) {
                    ::_exit(2);
                }
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        };
        QCOMPARE(otherUserLocks(AppFolderLock::Mode::Shared), 0);
        QCOMPARE(otherUserLocks(AppFolderLock::Mode::Exclusive), 1);
    }

    // A lock file that is a symbolic link is not followed: the file it points to is neither
    // made nor locked, and the message says what is wrong.
    void lockFileThatIsASymbolicLinkIsRefused_data()
    {
        QTest::addColumn<bool>("pointsToAFile");
        QTest::newRow("to a file elsewhere") << true;
        QTest::newRow("dangling") << false;
    }
    void lockFileThatIsASymbolicLinkIsRefused()
    {
        QFETCH(bool, pointsToAFile);
        QTemporaryDir app, elsewhere;
        const QString pointed = elsewhere.filePath("someone's file");
        if (pointsToAFile)
            write(pointed, "keep me");
        AppFolderLock lock(app.path());
        QVERIFY(QFile::link(pointed, lock.path()));
        QString message;
        try {
            lock.tryLock(AppFolderLock::Mode::Shared);
        } catch (const EngineError& e) {
            message = e.description();
        }
        QVERIFY2(message.contains("\".tavrel.lock\"") && message.contains("symbolic link"),
                 qPrintable(message));
        QVERIFY(!lock.isLocked());
        QCOMPARE(read(pointed), pointsToAFile ? QByteArray("keep me") : QByteArray("(missing)"));
        if (pointsToAFile) {
            const int fd = ::open(QFile::encodeName(pointed).constData(), O_RDONLY);
            QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
            ::close(fd);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "tst_file_replacement.moc"
