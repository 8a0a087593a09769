#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>

struct pg_conn;

namespace tavrel {

// One connection to the office server (PostgreSQL through libpq). Statements are always sent
// with their values as parameters ($1, $2, ...), never with values in the SQL text. Values go in
// as QVariant: no value (invalid or null), bool, integers, QDate, QString. They come back by the
// column's type: integers as qint64, date as QDate, boolean as bool, everything else as QString,
// SQL NULL as an invalid QVariant. Every failure throws ServerError (an EngineError).
// The whole answer to one statement: its rows, its columns' names, and how many rows
// an INSERT, UPDATE or DELETE changed.
struct ServerRows
{
    QStringList names;
    QList<QVariantList> rows;
    qint64 affected = 0;
};

class ServerConnection
{
public:
    enum class Isolation
    {
        ReadCommitted,
        RepeatableRead,
        Serializable
    };
    // How often transaction() runs its work when the server reports a serialization failure or
    // a deadlock, before it gives up and reports the failure.
    static constexpr int MaxAttempts = 5;

    // Connects with a connection string as ServerChoice reads it (its TLS rule applied).
    explicit ServerConnection(const QString& connectionString);
    // How long a statement outside a transaction waits for a server that ended this connection
    // (a restart, an administrator's pg_terminate_backend) to take a new one.
    static constexpr int ReconnectWaitMs = 5000;
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    ServerRows run(const QString& sql, const QVariantList& params = {});
    void execute(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> query(const QString& sql, const QVariantList& params = {});
    // The first column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Runs `work` in one transaction and commits it. When the server reports a serialization
    // failure (40001) or a deadlock (40P01), the transaction is rolled back and `work` runs again
    // from its start, up to MaxAttempts times in all, after a short pause that grows each time;
    // then the failure is thrown. Any other exception rolls back and passes on. Called inside a
    // transaction (also one begun with an explicit BEGIN), `work` simply runs as part of it.
    void transaction(const std::function<void()>& work,
                     Isolation isolation = Isolation::ReadCommitted, bool readOnly = false);
    bool inTransaction() const;
    // LISTEN/NOTIFY: the socket to watch for the server's messages, and the payloads of the
    // notifications that arrived on `channel` since the last call (read without waiting).
    int socket() const;
    QStringList takeNotifications(const QString& channel);

    // A name quoted for SQL text ("Chart Of Accounts", a schema made by ServerLedgers). Only
    // layout constants and names the program derives are passed here, never user input.
    // A setting of the session (search_path, LISTEN): run now, and again on every new connection
    // reconnect() makes.
    void keepForSession(const QString& sql, const QVariantList& params = {});
    // True when the connection is known to be gone, or is found gone by reading what the server
    // sent while the connection stood idle (the message of a server that shut down).
    bool isLost();
    // Connects again with the same parameters and runs the kept session settings, trying for up
    // to `waitMs` (the server may still be starting up). Throws the ServerError of the last
    // attempt when no connection could be made.
    void reconnect(int waitMs);
    // Called once before and once after the wait of a reconnect that may wait, with true and then
    // false (the program shows its wait pointer); one for the process, set by the program.
    static void setReconnectWaitHook(std::function<void(bool)> hook);

    static QString quoted(const QString& name);
    // schema.table, both quoted.
    static QString qualified(const QString& schema, const QString& table);

private:
    // Before a statement: a connection lost while idle is made again; one lost inside a
    // transaction is made again only when `sql` begins a new transaction (nothing of the old one
    // was kept), and a "ROLLBACK" of the lost one is answered here. Returns false when `sql` needs
    // no sending.
    bool prepareToSend(const QString& sql);

    pg_conn* m_conn = nullptr;
    bool m_inWork = false;
    // The connection was lost while a transaction was open: statements of that transaction must
    // not run on a new connection, outside any transaction.
    bool m_lostInTransaction = false;
    QList<std::pair<QString, QVariantList>> m_session;
    // When a reconnect last gave up: the statements that follow at once (the rest of one action)
    // try once each rather than waiting again.
    std::chrono::steady_clock::time_point m_gaveUp{};
};

} // namespace tavrel
