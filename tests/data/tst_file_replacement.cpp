#include "AppFolderLock.h"
#include "DBEngine.h"
#include "EngineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;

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

} // namespace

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
            << "previous" << EngineError::AlreadyExists << QByteArray("older");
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
};

QTEST_GUILESS_MAIN(TestFileReplacement)
#include "tst_file_replacement.moc"
