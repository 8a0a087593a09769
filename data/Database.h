#pragma once

#include "data/FieldType.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>

struct sqlite3;

namespace tavrel {

class ServerConnection;
struct TableLayout;
class RowCounts;
class ScopedStatement;
class Statement;
class Database;
namespace TextAggregates {
void define(Database& db);
}
class Recordset;
class WorkMeter;

struct ColumnInfo
{
    QString name;
    FieldType type;
};

// A trigger or view kept in a data file. No layout makes any: each is another program's code.
struct SchemaCode
{
    QString type; // "trigger" or "view"
    QString name;
    QString table; // the table a trigger is on; a view's own name
};

// One open data file: the single connection this process keeps to it (see DBEngine). Settings:
// rollback journal, synchronous=FULL, a busy timeout. Prepared statements are cached for the
// connection's life. After close() every use throws EngineError::ConnectionClosed.
class Database : public std::enable_shared_from_this<Database>
{
public:
    // Opens an existing file; never creates one. Prefer DBEngine::OpenDatabase, which shares
    // the connection of a file already open.
    static std::shared_ptr<Database> open(const QString& path);
    // Makes a new, empty data file (used by the builder and tests). Fails if `path` exists.
    static std::shared_ptr<Database> create(const QString& path);
    // A ledger on the office server (see LedgerPlace): `path` is where its file would be, its
    // display name the file's name without ".mdb". Throws EngineError (NotFound when the server
    // has no such ledger).
    static std::shared_ptr<Database> openOnServer(const QString& path,
                                                  const QString& connectionString);
    ~Database();
    Database(const Database&) = delete;
    // How long a connection opened from now on waits for another process's lock before it gives
    // up with EngineError::InUse (5 s unless changed).
    static void setBusyTimeout(int milliseconds);
    Database& operator=(const Database&) = delete;

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    bool onServer() const { return m_onServer; }
    void close();

    // A statement prepared once and kept for the connection, in use until the returned scope
    // ends, which resets it. Each user binds it afresh.
    ScopedStatement statement(const QString& sql);
    void execute(const QString& sql, std::initializer_list<QVariant> params = {});
    QVariant scalar(const QString& sql, std::initializer_list<QVariant> params = {});
    // The rows the last finished INSERT, UPDATE or DELETE changed, and all rows changed since
    // the connection was opened.
    qint64 changes() const;
    qint64 totalChanges() const;
    // A number that changes when another connection or program committed to the file (PRAGMA
    // data_version); with totalChanges() it tells whether the data may have changed since it
    // was read. Always 0 on the office server, which announces other clerks' changes instead
    // (LedgerWatch). Throws EngineError.
    qint64 dataVersion();
    // Detaches a file attached as `alias`; does nothing when it is not attached or the
    // connection is closed.
    void detach(const QString& alias) noexcept;

    Recordset OpenRecordset(const QString& table);

    // The number of rows of a table, counted once and then kept for the connection (RowCounts).
    qint64 rowCount(const QString& table);

    bool hasTable(const QString& table);
    // The table's fields in their order; throws EngineError naming the file and the table when
    // the table does not exist.
    const QList<ColumnInfo>& columns(const QString& table);
    // Throws EngineError::FieldNotFound naming the file, table and field.
    const ColumnInfo& column(const QString& table, const QString& field);
    int columnIndex(const QString& table, const QString& field);
    // The field an index of `table` is on; an empty text when `table` has no index of that name.
    QString indexField(const QString& table, const QString& indexName);

    // The triggers and views of a file, in the file's own order. A ledger on the office server
    // has only the server's own triggers, which keep its totals, and lists none.
    QList<SchemaCode> triggersAndViews();

    // Makes the table `t` of a layout: in a file with the declared types of its fields, on the
    // office server as the server's ledgers have their tables (ServerLedgers::addTableIn).
    void addLayoutTable(const TableLayout& t);

    // Drops what the connection remembers of tables and fields, after their layout changed.
    void forgetSchema();

    // Nested transactions: the outermost is BEGIN IMMEDIATE, inner ones are savepoints.
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return m_depth > 0; }
    // Runs `work` as one transaction (or as part of the caller's) and commits it. On the office
    // server a serialization failure or deadlock runs `work` again, a few times, before the
    // failure is thrown; `work` must therefore read what it acts on inside itself.
    void transaction(const std::function<void()>& work);

    // The layout version the data carries (PRAGMA user_version of a file, the catalogue's entry
    // for a ledger on the server).
    int layoutVersion();
    void setLayoutVersion(int version);

    // A name quoted for SQL text. Only layout constants are passed here, never user input.
    static QString quoted(const QString& name);
    // A short form of the file for messages: its file name.
    QString displayName() const;

private:
    // The kept statement itself, reset by hand; everything outside the engine uses statement().
    Statement& prepared(const QString& sql);
    // The engine's own parts reach the connection itself; nothing outside data/ does.
    friend class Statement;
    friend class RowCounts;
    friend class WorkMeter;
    friend void TextAggregates::define(Database& db);

    explicit Database(QString path);
    static std::shared_ptr<Database> connect(const QString& absolutePath, int openFlags);
    void configure();
    // The connection; throws EngineError::ConnectionClosed after close().
    sqlite3* handle() const;
    // Throws the EngineError for an SQLite result code, described for this file.
    [[noreturn]] void raise(int resultCode) const;
    // The office server's connection; throws EngineError::ConnectionClosed after close().
    ServerConnection& server() const;
    void countServerChanges(qint64 rows);
    QList<ColumnInfo> serverColumns(const QString& table);

    QString m_path;
    sqlite3* m_db = nullptr;
    bool m_onServer = false;
    std::unique_ptr<ServerConnection> m_server;
    QString m_serverSchema;
    bool m_serverRowCounts = false; // the ledger keeps its row counts (ServerSchema::RowCounts)
    qint64 m_serverChanges = 0;
    qint64 m_serverTotalChanges = 0;
    int m_depth = 0;
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
    QHash<QString, QList<ColumnInfo>> m_columns;
    QHash<std::pair<QString, QString>, QString> m_indexFields;
    std::unique_ptr<RowCounts> m_rowCounts;
};

} // namespace tavrel
