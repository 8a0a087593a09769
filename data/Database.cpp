/*
 * Wraps one connection, either to a local SQLite file or to a ledger schema on the office server,
 * behind one interface. Most members branch on m_onServer. open, create and connect set up a file
 * connection, and configure applies its settings. openOnServer sets up a server connection. Per
 * connection it caches prepared statements, column lists and index fields; close and forgetSchema
 * clear them. Transactions nest through m_depth: the outermost begin opens a transaction, and
 * deeper ones make savepoints named after the depth. Failures become EngineError through raise and
 * describe.
 */
#include "data/Database.h"

#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/Recordset.h"
#include "data/RowCounts.h"
#include "data/ServerConnection.h"
#include "data/ServerError.h"
#include "data/ServerLedgers.h"
#include "data/ServerSchema.h"
#include "data/Statement.h"
#include "data/SystemError.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace tavrel {

namespace {

// This timeout is shared by the whole process. setBusyTimeout affects only connections configured
// after the call.
int busyTimeoutMs = 5000;

QString describe(int rc, const QString& file, const QString& detail)
{
    // Masking with 0xff takes the primary code out of an extended one, which connect asks for with
    // SQLITE_OPEN_EXRESCODE.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("The file \"%1\" is not a Tavrel data file: it is not a database, "
                              "or it is damaged.")
            .arg(file);
    case SQLITE_CORRUPT:
        return QStringLiteral("The file \"%1\" is damaged (%2).").arg(file, detail);
    case SQLITE_FULL:
        return QStringLiteral("The disk or the database \"%1\" is full; the change was not "
                              "saved.")
            .arg(file);
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("The file \"%1\" cannot be written (%2).").arg(file, detail);
    case SQLITE_CANTOPEN:
        return QStringLiteral("The file \"%1\" cannot be opened (%2).").arg(file, detail);
    case SQLITE_IOERR:
        return QStringLiteral("The file \"%1\" could not be read or written (%2).")
            .arg(file, detail);
    default:
        return QStringLiteral("%1: %2").arg(file, detail);
    }
}

} // namespace

void Database::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
}

Database::Database(QString path) : m_path(std::move(path)) {}

// Closing here ends any open transaction and releases the handle when the last shared owner lets
// go.
Database::~Database()
{
    close();
}

// A missing path or a directory is refused with NotFound before SQLite is asked; without
// SQLITE_OPEN_CREATE the flags also keep SQLite from making a file.
std::shared_ptr<Database> Database::open(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw EngineError(EngineError::NotFound,
                          QStringLiteral("Could not find the file \"%1\".").arg(path));
    return connect(info.absoluteFilePath(), SQLITE_OPEN_READWRITE);
}

// An existing file is never opened as new; only an absent path reaches SQLITE_OPEN_CREATE.
std::shared_ptr<Database> Database::create(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        throw EngineError(EngineError::AlreadyExists,
                          QStringLiteral("The file \"%1\" already exists.").arg(path));
    return connect(info.absoluteFilePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

// No local file is opened and m_db stays null. The ledger is named by the path's base name:
// ".../Ledger.mdb" selects the ledger "Ledger".
std::shared_ptr<Database> Database::openOnServer(const QString& path,
                                                 const QString& connectionString)
{
    const QFileInfo info(path);
    std::shared_ptr<Database> db(new Database(info.absoluteFilePath()));
    db->m_onServer = true;
    db->m_server = std::make_unique<ServerConnection>(connectionString);
    const QString ledger = info.completeBaseName();
    try {
        db->m_serverSchema = ServerLedgers::schemaOf(*db->m_server, ledger);
    } catch (const ServerError&) {
        throw;
    } catch (const EngineError&) {
        throw EngineError(
            EngineError::NotFound,
            QStringLiteral("Could not find the ledger \"%1\" on the office server.").arg(ledger));
    }
    // The ledger's tables are found by their own names, as in a file; the server's catalogue
    // schema is not on the path, so a ledger table can never be confused with it.
    // Kept for the session: a connection made again after the server restarted finds them too.
    db->m_server->keepForSession(QStringLiteral("SELECT set_config('search_path', $1, false)"),
                                 {ServerConnection::quoted(db->m_serverSchema)});
    // A ledger made before the server kept row counts has its tables counted instead.
    db->m_serverRowCounts =
        db->m_server
            ->scalar(
                QStringLiteral("SELECT to_regclass($1) IS NOT NULL"),
                {ServerConnection::qualified(db->m_serverSchema, ServerSchema::RowCounts::Table)})
            .toBool();
    return db;
}

std::shared_ptr<Database> Database::connect(const QString& absolutePath, int openFlags)
{
    std::shared_ptr<Database> db(new Database(absolutePath));
    // Never through a symbolic link: a link in the data folder would have the program read and
    // write a file wherever it points.
    const int rc = sqlite3_open_v2(
        QFile::encodeName(db->m_path).constData(), &db->m_db,
        openFlags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // sqlite3_open_v2 can leave a handle even when it fails, so it is closed here; sqlite3_close
    // accepts a null handle.
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db->m_db);
        db->m_db = nullptr;
        if (rc == SQLITE_CANTOPEN_SYMLINK)
            throw EngineError::fromResultCode(
                rc, QStringLiteral("The file \"%1\" is a symbolic link to another place. Tavrel "
                                   "opens its data files only where they are: put the file "
                                   "itself in the folder in place of the link.")
                        .arg(db->displayName()));
        // Every other failure is reported through describe, which words the message by primary
        // code.
        throw EngineError::fromResultCode(rc, describe(rc, db->displayName(), detail));
    }
    db->configure();
    return db;
}

void Database::configure()
{
    try {
        sqlite3_busy_timeout(m_db, busyTimeoutMs);
        // A file another program wrote is data, never code: its schema cannot be changed
        // behind SQLite's back, and functions with side effects do not run from its triggers,
        // views or defaults (those are refused by Layouts::verify in any case).
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Reading the schema here makes a foreign or damaged file fail at once, with a clear
        // message, instead of at some later read.
        execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        execute(QStringLiteral("PRAGMA synchronous=FULL"));
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // The row counter is made last, once the schema has been read without error.
        m_rowCounts = std::make_unique<RowCounts>(*this);
    } catch (...) {
        // Any failure closes the handle before rethrowing, so connect never returns a
        // half-configured connection.
        close();
        throw;
    }
}

void Database::close()
{
    // A server connection has no SQLite handle or row counter. Dropping the ServerConnection ends
    // its session, and the caches are cleared before returning.
    if (m_server) {
        m_depth = 0;
        m_statements.clear();
        m_columns.clear();
        m_indexFields.clear();
        m_server.reset(); // an open transaction ends with the connection, rolled back
        return;
    }
    // This makes close idempotent, so an explicit close followed by the destructor does no harm.
    if (!m_db)
        return;
    if (m_depth > 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    // The statements and the row counter are dropped before sqlite3_close, which refuses to close
    // while prepared statements remain unfinalized.
    m_statements.clear();
    m_columns.clear();
    m_indexFields.clear();
    m_rowCounts.reset();
    sqlite3_close(m_db);
    m_db = nullptr;
}

// After close every local operation that goes through handle() throws ConnectionClosed instead of
// using a null handle.
sqlite3* Database::handle() const
{
    if (!m_db)
        throw EngineError(
            EngineError::ConnectionClosed,
            QStringLiteral("The connection to \"%1\" was closed.").arg(displayName()));
    return m_db;
}

ServerConnection& Database::server() const
{
    if (!m_server)
        throw EngineError(
            EngineError::ConnectionClosed,
            QStringLiteral("The connection to \"%1\" was closed.").arg(displayName()));
    return *m_server;
}

// Stands in for SQLite's change counters on the server: the last statement's rows and a running
// total.
void Database::countServerChanges(qint64 rows)
{
    m_serverChanges = rows;
    m_serverTotalChanges += rows;
}

qint64 Database::changes() const
{
    if (m_onServer)
        return server(), m_serverChanges;
    return sqlite3_changes64(handle());
}

qint64 Database::totalChanges() const
{
    if (m_onServer)
        return server(), m_serverTotalChanges;
    return sqlite3_total_changes64(handle());
}

qint64 Database::dataVersion()
{
    // This always gives 0 on the server, so two reads never differ.
    if (m_onServer)
        return server(), 0;
    return scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

// Being noexcept, this ignores any error, such as an unknown alias.
void Database::detach(const QString& alias) noexcept
{
    if (!m_db)
        return;
    const QByteArray sql = (QStringLiteral("DETACH DATABASE ") + quoted(alias)).toUtf8();
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

ScopedStatement Database::statement(const QString& sql)
{
    return ScopedStatement(prepared(sql));
}

// Keyed by the SQL text. Each Statement lives in its own unique_ptr, so the reference returned
// stays valid as later statements are added, until close clears the map.
Statement& Database::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, std::make_unique<Statement>(*this, sql)).first;
    return *it->second;
}

// One-off SQL gets a fresh statement that is not cached.
void Database::execute(const QString& sql, std::initializer_list<QVariant> params)
{
    Statement st(*this, sql);
    st.bind(params);
    st.run();
}

QVariant Database::scalar(const QString& sql, std::initializer_list<QVariant> params)
{
    Statement st(*this, sql);
    st.bind(params);
    // Returns the first column of the first row, or an invalid QVariant when there is no row.
    return st.step() ? st.column(0) : QVariant();
}

qint64 Database::rowCount(const QString& table)
{
    if (m_onServer) {
        namespace R = ServerSchema::RowCounts;
        // The kept count is used only when the ledger has the row-count table and holds a row for
        // this table; otherwise the rows are counted.
        if (m_serverRowCounts) {
            const QVariant kept =
                scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                           .arg(quoted(R::Rows), quoted(R::Table), quoted(R::TableName)),
                       {table});
            if (kept.isValid())
                return kept.toLongLong();
        }
        return scalar(QStringLiteral("SELECT count(*) FROM ") + quoted(table)).toLongLong();
    }
    // This call is made only for its throw: after close m_rowCounts is null.
    handle();
    return m_rowCounts->count(table);
}

Recordset Database::OpenRecordset(const QString& table)
{
    return Recordset(shared_from_this(), table);
}

bool Database::hasTable(const QString& table)
{
    if (m_onServer)
        return scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                     "table_schema = current_schema() AND table_name = ?1"),
                      {table})
                   .toLongLong() > 0;
    ScopedStatement st =
        statement(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    st.bind({table});
    return st.step();
}

const QList<ColumnInfo>& Database::columns(const QString& table)
{
    auto it = m_columns.constFind(table);
    if (it != m_columns.constEnd())
        return *it;
    QList<ColumnInfo> cols;
    if (m_onServer) {
        cols = serverColumns(table);
    } else {
        Statement st(*this, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
        st.bind({table});
        while (st.step())
            cols.append({st.column(0).toString(), fieldTypeFromDeclared(st.column(1).toString())});
    }
    if (cols.isEmpty())
        throw EngineError(EngineError::Other,
                          QStringLiteral("The file \"%1\" has no table \"%2\"; it "
                                         "is not a complete Tavrel data file.")
                              .arg(displayName(), table));
    return *m_columns.insert(table, cols);
}

QList<ColumnInfo> Database::serverColumns(const QString& table)
{
    // Money and integers are both bigint on the server; which a field is comes from the ledger
    // layout, as the file's declared types say it in a file.
    const TableLayout* layout = nullptr;
    // When the layout names a table twice, the last entry wins.
    for (const TableLayout& t : Layouts::ledger().tables)
        if (t.name == table)
            layout = &t;
    QList<ColumnInfo> cols;
    Statement st(*this, QStringLiteral("SELECT column_name, data_type FROM "
                                       "information_schema.columns WHERE table_schema = "
                                       "current_schema() AND table_name = ?1 AND column_name <> ?2 "
                                       "ORDER BY ordinal_position"));
    // The server's row-identity column is left out, so a table lists the same fields as in a file.
    st.bind({table, QString(ServerSchema::RowIdentity)});
    while (st.step()) {
        const QString name = st.column(0).toString();
        const QString type = st.column(1).toString();
        FieldType fieldType = type == QLatin1String("date")     ? FieldType::Date
                              : type == QLatin1String("bigint") ? FieldType::Integer
                                                                : FieldType::Text;
        // The server's type is only a fallback. The layout's type for the same field replaces it,
        // which is how a field stored as bigint on the server gets its layout type.
        if (layout)
            for (const FieldLayout& f : layout->fields)
                if (f.name == name)
                    fieldType = f.type;
        cols.append({name, fieldType});
    }
    return cols;
}

const ColumnInfo& Database::column(const QString& table, const QString& field)
{
    return columns(table).at(columnIndex(table, field));
}

int Database::columnIndex(const QString& table, const QString& field)
{
    const QList<ColumnInfo>& cols = columns(table);
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name == field)
            return i;
    throw EngineError(EngineError::FieldNotFound,
                      QStringLiteral("The table \"%1\" of the file \"%2\" has no field \"%3\".")
                          .arg(table, displayName(), field));
}

// Cached per (table, index) pair. An empty answer is not cached, so an unknown index is looked up
// again on each call.
QString Database::indexField(const QString& table, const QString& indexName)
{
    const std::pair<QString, QString> key{table, indexName};
    auto it = m_indexFields.constFind(key);
    if (it != m_indexFields.constEnd())
        return *it;
    if (m_onServer) {
        // The server's ledgers have the indexes of the ledger layout (ServerLedgers::create).
        for (const IndexLayout& index : Layouts::ledger().indexes)
            if (index.name == indexName && index.table == table) {
                m_indexFields.insert(key, index.field);
                return index.field;
            }
        return {};
    }
    Statement st(*this,
                 QStringLiteral("SELECT ii.name FROM sqlite_master AS m, "
                                "pragma_index_info(m.name) AS ii "
                                "WHERE m.type = 'index' AND m.name = ?1 AND m.tbl_name = ?2"));
    st.bind({indexName, table});
    // Only the index's first column is taken.
    const QString field = st.step() ? st.column(0).toString() : QString();
    if (!field.isEmpty())
        m_indexFields.insert(key, field);
    return field;
}

QList<SchemaCode> Database::triggersAndViews()
{
    QList<SchemaCode> code;
    if (m_onServer)
        return code;
    // Ordering by rowid returns them in the order they appear in sqlite_master.
    Statement st(*this, QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE type "
                                       "IN ('trigger', 'view') ORDER BY rowid"));
    st.bind({});
    while (st.step())
        code.append({st.column(0).toString(), st.column(1).toString(), st.column(2).toString()});
    return code;
}

void Database::addLayoutTable(const TableLayout& t)
{
    if (m_onServer) {
        // The server's schema changes underneath, so the cached columns and index fields are
        // cleared.
        ServerLedgers::addTableIn(server(), m_serverSchema, t);
        forgetSchema();
        return;
    }
    QStringList cols;
    for (const FieldLayout& fl : t.fields)
        cols << quoted(fl.name) + u' ' + declaredTypeName(fl.type);
    // Names are quoted and types come from declaredTypeName, the counterpart of
    // fieldTypeFromDeclared used by columns.
    execute(QStringLiteral("CREATE TABLE ") + quoted(t.name) + QStringLiteral(" (") +
            cols.join(QStringLiteral(", ")) + u')');
}

void Database::forgetSchema()
{
    // Kept statements need nothing: SQLite prepares them again after a change of layout.
    m_columns.clear();
    m_indexFields.clear();
}

void Database::begin()
{
    // Cached: posting opens a transaction and a savepoint for every entry. On the server each
    // statement of a transaction sees what others committed before it (READ COMMITTED); totals
    // are added in SQL, so two clerks adding to one total both count.
    if (m_depth == 0)
        statement(m_onServer ? QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED")
                             : QStringLiteral("BEGIN IMMEDIATE"))
            .run();
    else
        statement(QStringLiteral("SAVEPOINT tavrel_%1").arg(m_depth)).run();
    ++m_depth;
}

void Database::commit()
{
    if (m_depth <= 0)
        return;
    // The name matches the savepoint begin made at this depth. After two begins m_depth is 2, and
    // commit releases tavrel_1. Commit with nothing open does nothing.
    if (m_depth == 1)
        statement(QStringLiteral("COMMIT")).run();
    else
        statement(QStringLiteral("RELEASE tavrel_%1").arg(m_depth - 1)).run();
    --m_depth;
}

void Database::rollback() noexcept
{
    if (m_depth <= 0 || !isOpen())
        return;
    // Decrementing first makes m_depth name the savepoint to undo: from depth 2, tavrel_1 is
    // rolled back. ROLLBACK TO keeps the savepoint, so it is released as well.
    --m_depth;
    if (m_server) {
        try {
            if (m_depth == 0)
                m_server->execute(QStringLiteral("ROLLBACK"));
            else {
                m_server->execute(QStringLiteral("ROLLBACK TO tavrel_%1").arg(m_depth));
                m_server->execute(QStringLiteral("RELEASE tavrel_%1").arg(m_depth));
            }
        } catch (const EngineError&) {
            // A connection that is gone has ended its transaction itself.
        }
        return;
    }
    const QByteArray sql =
        m_depth == 0
            ? QByteArray("ROLLBACK")
            : QStringLiteral("ROLLBACK TO tavrel_%1; RELEASE tavrel_%1").arg(m_depth).toUtf8();
    // Errors are ignored, since this is noexcept. sqlite3_exec runs both statements of the
    // savepoint case.
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    // Undoing a savepoint does not call the rollback hook.
    if (m_rowCounts)
        m_rowCounts->forget();
}

void Database::transaction(const std::function<void()>& work)
{
    // Local work, and work nested inside a server transaction, use begin, commit and rollback,
    // which roll back on any exception.
    if (!m_onServer || m_depth > 0) {
        begin();
        try {
            work();
            commit();
        } catch (...) {
            rollback();
            throw;
        }
        return;
    }
    // The server's own retrying transaction; savepoints begun inside it nest below it.
    server().transaction([&] {
        // Inside the server's transaction m_depth is 1, so a begin in work makes a savepoint. It
        // is set back to 0 on every exit, including each retry's failure.
        m_depth = 1;
        try {
            work();
        } catch (...) {
            m_depth = 0;
            throw;
        }
        m_depth = 0;
    });
}

int Database::layoutVersion()
{
    // On the server the version is kept in the catalogue table, in the row of this ledger's
    // schema; a file keeps it in user_version.
    if (m_onServer)
        return server()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = $1")
                        .arg(ServerConnection::quoted(ServerSchema::Catalogue::LayoutVersion),
                             ServerConnection::qualified(ServerSchema::Catalogue::Schema,
                                                         ServerSchema::Catalogue::Table),
                             ServerConnection::quoted(ServerSchema::Catalogue::SchemaName)),
                    {m_serverSchema})
            .toInt();
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void Database::setLayoutVersion(int version)
{
    if (m_onServer) {
        server().execute(QStringLiteral("UPDATE %1 SET %2 = $1 WHERE %3 = $2")
                             .arg(ServerConnection::qualified(ServerSchema::Catalogue::Schema,
                                                              ServerSchema::Catalogue::Table),
                                  ServerConnection::quoted(ServerSchema::Catalogue::LayoutVersion),
                                  ServerConnection::quoted(ServerSchema::Catalogue::SchemaName)),
                         {version, m_serverSchema});
        return;
    }
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void Database::raise(int resultCode) const
{
    int primary = resultCode & 0xff;
    // SQLite reports a write refused for the file size limit (or a quota) as an I/O error.
    if (primary == SQLITE_IOERR && m_db) {
        const int err = sqlite3_system_errno(m_db);
        if (NoRoomToWrite(err))
            resultCode = primary = SQLITE_FULL;
    }
    // With a handle the message is SQLite's latest error text; without one it is the generic text
    // for the code.
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                : QString::fromUtf8(sqlite3_errstr(resultCode));
    // Busy and locked both become InUse, with a message that carries no SQLite detail.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw EngineError(EngineError::InUse,
                          QStringLiteral("The file \"%1\" is in use by another user; it cannot be "
                                         "used now.")
                              .arg(displayName()));
    throw EngineError::fromResultCode(primary, describe(resultCode, displayName(), detail));
}

// Embedded quotes are doubled: a"b becomes "a""b".
QString Database::quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Messages name only the file, never its folder.
QString Database::displayName() const
{
    return QFileInfo(m_path).fileName();
}

} // namespace tavrel
