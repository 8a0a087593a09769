/*
 * Shared setup for the repair and compaction tests: a populated ledger with free pages, content
 * and file-digest snapshots for before/after comparison, page-level damage helpers that use
 * SQLite's dbstat, and `LockHolder`, which runs the lock helper program as a separate process. The
 * damage helpers overwrite whole pages with a fixed byte and return how many cells those pages
 * held, so tests can predict how many rows a repair loses.
 */
#include "tests/dbrepair/RepairFixtures.h"

#include "data/Database.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

namespace tavrel::test {

// The March income and April expense entries come with chart totals that match them. The bulk
// November rows, half then deleted, leave free pages. With the default 400 rows, 200 remain, all
// on account 9 at 100 each, which adds 20000 to that account's entries.
QString makeLedgerWithEntries(TestFolder& folder, int bulkRows)
{
    const QString stored = folder.makeLedger("Acme", "2004");
    const QString path = folder.file(stored);
    execSql(path,
            "INSERT INTO \"Mar Income\" VALUES (3, 'Invoice 1043', 75, 123400, '2004-03-03')");
    execSql(path, "INSERT INTO \"Apr Expense\" VALUES (9, 'Office Depot', 'A-77', 9, 45600, "
                  "'2004-04-09')");
    execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 123400, "
                  "\"Year-To-Date Total\" = 123400 WHERE \"Account Number\" = 75");
    execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Apr Total\" = 45600, "
                  "\"Year-To-Date Total\" = 45600 WHERE \"Account Number\" = 9");
    execSql(path, "UPDATE \"Jun Memo\" SET \"Memo\" = 'Quarterly taxes due'");
    // Entries posted and deleted again leave free pages for a compaction to reclaim.
    execSql(path,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT INTO \"Nov Expense\" SELECT i % 28 + 1, printf('payee %05d', i), '', 9, "
            "100, '2004-11-01' FROM n",
            {bulkRows});
    execSql(path, "DELETE FROM \"Nov Expense\" WHERE rowid % 2 = 0");
    return stored;
}

// Maps each file name in the folder, hidden ones included, to the SHA-1 digest of its bytes. Files
// that cannot be opened are left out, so two snapshots compare both the set of files and their
// content.
QMap<QString, QByteArray> snapshot(const QString& path)
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        QFile f(QDir(path).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

// Each row is prefixed with its table name and rowid, so the concatenated list shows which table
// and place each row came from.
QList<QVariantList> ledgerContent(const QString& path)
{
    QList<QVariantList> rows;
    for (const TableLayout& table : Layouts::ledger().tables)
        rows += queryRows(path, "SELECT '" + table.name + "', rowid, * FROM " +
                                    Database::quoted(table.name) + " ORDER BY rowid");
    return rows;
}

namespace {

// The pages of one table of one type, as (page number, cell count), in tree order.
QList<QVariantList> pagesOf(const QString& path, const QString& table, const QString& pageType)
{
    return queryRows(path,
                     "SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = ?2 "
                     "ORDER BY path",
                     {table, pageType});
}

// Reads the page size from the file each time, then fills the whole page with one fixed byte.
void overwritePage(const QString& path, qint64 pageNumber)
{
    const qint64 pageSize = queryValue(path, "PRAGMA page_size").toLongLong();
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((pageNumber - 1) * pageSize) ||
        f.write(QByteArray(int(pageSize), '\x5a')) != pageSize)
        qFatal("cannot damage the file");
}

} // namespace

// Picks leaves at i·n/(count+1) for i = 1…count, which never hits the first or the last leaf. With
// 10 leaves and count 2 it picks indices 3 and 6. At least count+2 leaves are required, or the run
// stops.
qint64 damageLeafPages(const QString& path, const QString& table, int count)
{
    const QList<QVariantList> leaves = pagesOf(path, table, "leaf");
    if (leaves.size() < count + 2)
        qFatal("too few leaf pages to damage");
    qint64 rows = 0;
    for (int i = 1; i <= count; ++i) {
        const QVariantList& leaf = leaves.at(i * leaves.size() / (count + 1));
        overwritePage(path, leaf.at(0).toLongLong());
        rows += leaf.at(1).toLongLong();
    }
    return rows;
}

qint64 damagePage(const QString& path, const QString& table, const QString& pageType, int index)
{
    const QList<QVariantList> pages = pagesOf(path, table, pageType);
    if (pages.isEmpty())
        qFatal("no page of that kind to damage");
    // Any negative index takes the last page, not only -1.
    const QVariantList& page = pages.at(index < 0 ? pages.size() - 1 : index);
    overwritePage(path, page.at(0).toLongLong());
    return page.at(1).toLongLong();
}

// Starts the helper with the folder and mode and waits for its first line. The helper prints
// "locked" or "refused" and, when it locks, holds the lock until its input closes. If the helper
// cannot start or print, the run stops.
LockHolder::LockHolder(const QString& folder, AppFolderLock::Mode mode)
{
    m_process.start(QStringLiteral(TAVREL_LOCK_HOLDER),
                    {folder, mode == AppFolderLock::Mode::Exclusive ? "exclusive" : "shared"});
    if (!m_process.waitForStarted() || !m_process.waitForReadyRead())
        qFatal("the lock holder did not start");
    m_holds = m_process.readLine().trimmed() == "locked";
}

// Closing the helper's input ends its read loop, so it exits and its lock is released. If it does
// not finish in time, it is killed.
LockHolder::~LockHolder()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished())
        m_process.kill();
}

} // namespace tavrel::test
