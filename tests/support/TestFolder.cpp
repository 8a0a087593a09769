/*
 * Builds the application folders and the ledgers of the tests and gives them direct SQL access to
 * the data. Each folder copies the blank data files into its own temporary directory. When
 * TAVREL_TEST_SERVER is set, the first folder of the process makes a fresh database and sets
 * TAVREL_SERVER. Each folder then removes every ledger and points LedgerPlace at itself.
 * makeLedgerWith builds a ledger as a local file and, on the server, uploads it. The query helpers
 * open a new connection on every call, on the server or on the file as LedgerPlace::onServer
 * decides for the path.
 */
#include "tests/support/TestFolder.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/LedgerPlace.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/Statement.h"
#include "data/StoredFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace tavrel::test {

namespace {

// The test cluster's connection string, from ctest (tests/CMakeLists.txt); empty for the files.
QString testCluster()
{
    return qEnvironmentVariable("TAVREL_TEST_SERVER");
}

// The first folder of a run on the server makes the program's own database in the test cluster
// (dropped first, if an earlier run left it) and chooses it as the office server.
void chooseProgramDatabase()
{
    // The static flag makes this run once per process, so later folders reuse the database and
    // only clear its ledgers.
    static bool chosen = false;
    if (chosen)
        return;
    QString name = QCoreApplication::applicationName().toLower();
    // For example, the application name "TstLedger-View" becomes "tstledger-view", then
    // "tstledger_view", and finally "t_tstledger_view".
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    name = QStringLiteral("t_") + name;
    ServerConnection admin(testCluster());
    // WITH (FORCE) drops the database even while connections from an earlier run are still open.
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                      .arg(ServerConnection::quoted(name)));
    admin.execute(QStringLiteral("CREATE DATABASE %1").arg(ServerConnection::quoted(name)));
    QString connection = testCluster();
    // Only the dbname value is swapped, so the host, port and user of the test cluster are kept.
    connection.replace(QRegularExpression(QStringLiteral("dbname=\\S+")),
                       QStringLiteral("dbname=") + name);
    qputenv("TAVREL_SERVER", connection.toUtf8());
    chosen = true;
}

// Every ledger of the program's database, removed so that a new folder starts without ledgers.
void removeServerLedgers()
{
    ServerConnection server(LedgerPlace::server());
    server.transaction([&] {
        // On a fresh database the tavrel.ledgers table does not exist yet; to_regclass then gives
        // null instead of an error, and there is nothing to remove.
        if (!server.scalar(QStringLiteral("SELECT to_regclass('tavrel.ledgers') IS NOT NULL"))
                 .toBool())
            return;
        // Each ledger's schema is dropped with CASCADE, taking its tables with it, and then the
        // registry rows are deleted, all inside one transaction.
        for (const QVariantList& row :
             server.query(QStringLiteral("SELECT schema_name FROM tavrel.ledgers")))
            server.execute(QStringLiteral("DROP SCHEMA %1 CASCADE")
                               .arg(ServerConnection::quoted(row.first().toString())));
        server.execute(QStringLiteral("DELETE FROM tavrel.ledgers"));
    });
}

} // namespace

bool TestFolder::onServer()
{
    return !testCluster().isEmpty();
}

QString shippedFolder()
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_SHIPPED_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVREL_SHIPPED_DIR_DEFAULT) : fromEnv;
}

QString blankFolder()
{
    return QDir(shippedFolder()).filePath(QStringLiteral("blank"));
}

TestFolder::TestFolder()
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    for (const QString& name : {StoredFileName::DefaultLedger(), StoredFileName::Startup(),
                                StoredFileName::Reports(), StoredFileName::AcctsReport()}) {
        const QString fileName = StoredFileName(name).fileName();
        const QString from = QDir(blankFolder()).filePath(fileName);
        // QFile::copy fails when the source is missing, so the build must have made the blank
        // folder first.
        if (!QFile::copy(from, QDir(path()).filePath(fileName)))
            qFatal("cannot copy the shipped file %s (build the project first)", qPrintable(from));
        // Owner read and write are set so that the copy can be written whatever permissions the
        // blank file had.
        QFile(QDir(path()).filePath(fileName))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The database is chosen before the workspace is closed and the ledgers are removed;
    // LedgerPlace is pointed at this folder last.
    if (onServer()) {
        chooseProgramDatabase();
        DBEngine::CloseWorkspace();
        removeServerLedgers();
        LedgerPlace::setFolder(path());
    }
}

TestFolder::~TestFolder()
{
    // The folder is reset only while it still names this folder, so a folder set up later is left
    // alone.
    if (onServer() && LedgerPlace::folder() == QDir::cleanPath(QDir(path()).absolutePath()))
        LedgerPlace::setFolder(QString());
}

AppContext TestFolder::context(QDate today) const
{
    AppContext ctx;
    ctx.folder = path();
    ctx.clock = testClock(today);
    return ctx;
}

QString TestFolder::file(const QString& storedName) const
{
    return StoredFileName(storedName).pathIn(path());
}

QString TestFolder::makeLedger(const QString& company, const QString& year)
{
    // For example, "Acme" and "2004" give "\Acme 2004 Ledger.mdb".
    const QString stored = u'\\' + company + u' ' + year + QStringLiteral(" Ledger.mdb");
    const QString target = QDir(path()).filePath(StoredFileName(stored).fileName());
    // On the server the ledger is made from a stamped copy of the blank ledger, as creating one
    // does there.
    makeLedgerWith(target, [&](const QString& made) {
        // The source is this folder's copy of the default ledger, not the blank folder.
        if (!QFile::copy(file(StoredFileName::DefaultLedger()), made))
            qFatal("cannot copy the blank ledger");
        QFile(made).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = Database::open(made);
        db->execute(QStringLiteral("UPDATE \"Company Setup\" SET \"Company Name\" = ?1, "
                                   "\"Tax Year\" = ?2"),
                    {company, year});
    });
    // The Startup row is pointed at the new ledger, with its month and tab reset to 0.
    execSql(file(StoredFileName::Startup()),
            QStringLiteral("UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ?1, "
                           "\"Company Name\" = ?2, \"Tax Year\" = ?3, \"Last Month Used\" = 0, "
                           "\"Last Tab Setting Used\" = 0"),
            {stored, company, year});
    return stored;
}

void TestFolder::makeLedgerWith(const QString& path,
                                const std::function<void(const QString&)>& make) const
{
    if (!onServer()) {
        make(path);
        return;
    }
    // On the server the ledger is built in the work file ".made.mdb", uploaded under the ledger
    // name taken from `path`, and then deleted.
    const QString made = QDir(this->path()).filePath(QStringLiteral(".made.mdb"));
    make(made);
    ServerConnection server(LedgerPlace::server());
    ServerLedgers::upload(server, made, LedgerPlace::ledgerName(path));
    QFile::remove(made);
}

// The work runs between begin and commit. Each month's memo table is renamed, recreated with a
// MEMO column, refilled and then dropped.
void makeLedgerLayoutOne(const QString& path)
{
    auto db = Database::open(path);
    db->begin();
    for (int m = 1; m <= 12; ++m) {
        const QString table = Database::quoted(MonthTableSet::of(MonthIndex(m)).memoTable);
        db->execute(QStringLiteral("ALTER TABLE %1 RENAME TO \"memo of layout 2\"").arg(table));
        db->execute(QStringLiteral("CREATE TABLE %1 (\"Memo\" MEMO)").arg(table));
        // Rowids are copied explicitly and in order, so every memo keeps its row identity.
        db->execute(QStringLiteral("INSERT INTO %1 (rowid, \"Memo\") SELECT rowid, \"Memo\" FROM "
                                   "\"memo of layout 2\" ORDER BY rowid")
                        .arg(table));
        db->execute(QStringLiteral("DROP TABLE \"memo of layout 2\""));
    }
    // The statement import's tables came with a later layout.
    for (Schema::Name table : {Schema::ImportRule::Table, Schema::ImportBatch::Table,
                               Schema::ImportedLine::Table, Schema::ImportColumns::Table})
        db->execute(QStringLiteral("DROP TABLE %1").arg(Database::quoted(table)));
    // user_version 1 marks the file as layout 1.
    db->execute(QStringLiteral("PRAGMA user_version = 1"));
    db->commit();
}

namespace {

// A connection of its own to the ledger or file at `path`, wherever it lives.
std::shared_ptr<Database> ownConnection(const QString& path)
{
    return LedgerPlace::onServer(path) ? Database::openOnServer(path, LedgerPlace::server())
                                       : Database::open(path);
}

} // namespace

QVariant queryValue(const QString& path, const QString& sql, std::initializer_list<QVariant> params)
{
    auto db = ownConnection(path);
    return db->scalar(sql, params);
}

QList<QVariantList> queryRows(const QString& path, const QString& sql,
                              std::initializer_list<QVariant> params)
{
    auto db = ownConnection(path);
    // Rows are collected until step() returns false, with each row's values in select order; a
    // query with no results gives an empty list.
    Statement st(*db, sql);
    st.bind(params);
    QList<QVariantList> rows;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.column(i);
        rows << row;
    }
    return rows;
}

// Each field name is quoted by Database::quoted, and the names are joined by a comma and a space
// in their layout order.
QString fieldsOf(const QString& table)
{
    QStringList fields;
    for (const FieldLayout& f : Layouts::ledger().table(table).fields)
        fields << Database::quoted(f.name);
    return fields.join(QStringLiteral(", "));
}

void execSql(const QString& path, const QString& sql, std::initializer_list<QVariant> params)
{
    auto db = ownConnection(path);
    db->execute(sql, params);
}

} // namespace tavrel::test
