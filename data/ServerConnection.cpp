/*
 * Wraps one libpq connection. run() carries every statement: it sends parameters as text and turns
 * result columns into QVariants by their server type, and query, execute and scalar sit on top of
 * it. Before each statement, prepareToSend checks whether the connection was lost and reconnects,
 * then replays the statements kept with keepForSession. A loss inside a transaction sets
 * m_lostInTransaction, after which only ROLLBACK or a new BEGIN is let through. transaction()
 * wraps work in BEGIN and COMMIT, retries retryable ServerErrors after a growing random pause, and
 * runs nested calls inline.
 */
#include "data/ServerConnection.h"

#include "data/Currency.h"
#include "data/ServerChoice.h"
#include "data/ServerError.h"

#include <QDate>

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace tavrel {

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since the server's beginnings.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid DateOid = 1082;

// Frees the result on every path out of run, including its throws.
struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Every parameter goes as text and the server infers its type. A Currency goes as its stored
// integer, a date as ISO yyyy-MM-dd, a bool as true or false, and integers as plain digits.
QByteArray parameterText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return QByteArray::number(v.value<Currency>().stored());
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return v.toString().toLatin1();
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// SQL NULL becomes an invalid QVariant. The integer types and oid become qlonglong, and every
// other type, numeric included, stays text.
QVariant columnValue(const PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return {};
    const char* text = PQgetvalue(r, row, column);
    switch (PQftype(r, column)) {
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return QVariant::fromValue(QByteArray(text).toLongLong());
    case BoolOid:
        return QVariant(text[0] == 't');
    case DateOid:
        return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    default:
        return QString::fromUtf8(text);
    }
}

// The server's notices ("schema already exists, skipping") are not for users; errors come as
// results.
void ignoreNotice(void*, const char*) {}

// One hook shared by every connection, set through setReconnectWaitHook.
std::function<void(bool)>& reconnectWaitHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

bool beginsTransaction(const QString& sql)
{
    return sql.startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive);
}

QString field(const PGresult* r, int code)
{
    return QString::fromUtf8(PQresultErrorField(r, code));
}

} // namespace

// client_encoding is set to UTF8 so that the toUtf8 and fromUtf8 conversions used throughout match
// the server's text.
ServerConnection::ServerConnection(const QString& connectionString)
{
    QList<ServerOption> options = ServerChoice::connectionOptions(connectionString);
    options.append({QStringLiteral("client_encoding"), QStringLiteral("UTF8")});
    options.append({QStringLiteral("application_name"), QStringLiteral("Tavrel")});
    // These arrays own the bytes that k and v point into, so they must outlive PQconnectdbParams.
    std::vector<QByteArray> keys, values;
    for (const ServerOption& o : options) {
        keys.push_back(o.keyword.toUtf8());
        values.push_back(o.value.toUtf8());
    }
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    // libpq reads both arrays up to these null entries.
    k.push_back(nullptr);
    v.push_back(nullptr);
    // With expand_dbname 0, a dbname value is taken literally rather than reparsed as a connection
    // string.
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                   : QStringLiteral("out of memory");
        PQfinish(m_conn);
        m_conn = nullptr;
        // 08001 is the standard SQLSTATE for a client that could not establish a connection.
        throw MakeServerError(QStringLiteral("08001"), why);
    }
    PQsetNoticeProcessor(m_conn, &ignoreNotice, nullptr);
}

ServerConnection::~ServerConnection()
{
    PQfinish(m_conn);
}

QList<QVariantList> ServerConnection::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params).rows;
}

void ServerConnection::setReconnectWaitHook(std::function<void(bool)> hook)
{
    reconnectWaitHook() = std::move(hook);
}

bool ServerConnection::isLost()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        return true;
    // A connection inside a transaction is not probed here; prepareToSend checks it only when
    // idle.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        return false;
    // An idle connection has nothing to read but what a server that ended it sent: its last
    // message, then the end of the stream. The second read sees the end when the first took the
    // message.
    for (int read = 0; read < 2; ++read)
        if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK)
            return true;
    return false;
}

void ServerConnection::reconnect(int waitMs)
{
    const auto started = std::chrono::steady_clock::now();
    // If the last attempt gave up under a second ago, only one reset is tried. This keeps a run of
    // failing statements from each waiting the full time.
    if (started - m_gaveUp < std::chrono::seconds(1))
        waitMs = 0;
    const auto deadline = started + std::chrono::milliseconds(waitMs);
    // A single attempt (a watch trying in the background) shows no wait.
    std::function<void(bool)> hook;
    if (waitMs > 0)
        hook = reconnectWaitHook();
    if (hook)
        hook(true);
    // The destructor ends the wait on every exit, including a throw. It refers to the local hook,
    // which is declared before it and so outlives it.
    struct EndWait
    {
        const std::function<void(bool)>& hook;
        ~EndWait()
        {
            if (hook)
                hook(false);
        }
    } endWait{hook};
    for (;;) {
        // Resets are retried every 200 ms until the deadline; with waitMs 0 there is exactly one.
        PQreset(m_conn);
        if (PQstatus(m_conn) == CONNECTION_OK)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            m_gaveUp = std::chrono::steady_clock::now();
            throw MakeServerError(QStringLiteral("08001"),
                                  QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    m_lostInTransaction = false;
    // The session statements are replayed in the order they were kept. If one fails, its error
    // leaves reconnect.
    for (const auto& [sql, params] : std::as_const(m_session))
        run(sql, params);
}

void ServerConnection::keepForSession(const QString& sql, const QVariantList& params)
{
    // The statement runs before it is recorded, so one that fails is never replayed.
    run(sql, params);
    m_session.append({sql, params});
}

bool ServerConnection::prepareToSend(const QString& sql)
{
    if (m_lostInTransaction) {
        // This returns false only here, and run then returns an empty result without sending
        // anything.
        if (sql.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
            // The server ended the transaction with the connection.
            m_lostInTransaction = false;
            return false;
        }
        // Any other statement would belong to the lost transaction, whose earlier changes are
        // gone.
        if (!beginsTransaction(sql))
            throw MakeServerError(QStringLiteral("08006"),
                                  QStringLiteral("The connection to the office server was lost "
                                                 "during a change, which was not saved."));
        reconnect(ReconnectWaitMs);
        return true;
    }
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // A transaction's work is not silently moved to a fresh connection; loss is probed only when
    // no transaction is open.
    if ((status == PQTRANS_IDLE || status == PQTRANS_UNKNOWN) && isLost())
        reconnect(ReconnectWaitMs);
    return true;
}

ServerRows ServerConnection::run(const QString& sql, const QVariantList& params)
{
    if (!prepareToSend(sql))
        return {};
    // The status before the statement shows whether a failure also lost an open transaction.
    const PGTransactionStatusType before = PQtransactionStatus(m_conn);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(size_t(params.size()));
    for (const QVariant& p : params) {
        // A null parameter gets an empty placeholder so that texts and values keep the same
        // positions. The reserve keeps texts from moving while pointers into it are taken.
        if (!p.isValid() || p.isNull()) {
            texts.emplace_back();
            values.push_back(nullptr);
        } else {
            texts.push_back(parameterText(p));
            values.push_back(texts.back().constData());
        }
    }
    // With null parameter types the server infers each type, and the final 0 asks for text
    // results.
    Result r(PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (PQstatus(m_conn) == CONNECTION_BAD &&
            (before == PQTRANS_INTRANS || before == PQTRANS_INERROR))
            m_lostInTransaction = true;
        // With no SQLSTATE or a broken connection, the error is reported as connection failure
        // 08006 with libpq's message; otherwise the server's own fields are used.
        if (!r || PQstatus(m_conn) == CONNECTION_BAD || field(r.get(), PG_DIAG_SQLSTATE).isEmpty())
            throw MakeServerError(QStringLiteral("08006"),
                                  QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        throw MakeServerError(
            field(r.get(), PG_DIAG_SQLSTATE), field(r.get(), PG_DIAG_MESSAGE_PRIMARY),
            field(r.get(), PG_DIAG_MESSAGE_DETAIL), field(r.get(), PG_DIAG_MESSAGE_HINT));
    }
    ServerRows result;
    const int n = PQntuples(r.get());
    const int columns = PQnfields(r.get());
    for (int c = 0; c < columns; ++c)
        result.names.append(QString::fromUtf8(PQfname(r.get(), c)));
    result.rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(columnValue(r.get(), i, c));
        result.rows.append(std::move(row));
    }
    // PQcmdTuples is empty for commands without a row count, which gives 0 here.
    result.affected = QByteArray(PQcmdTuples(r.get())).toLongLong();
    return result;
}

void ServerConnection::execute(const QString& sql, const QVariantList& params)
{
    query(sql, params);
}

QVariant ServerConnection::scalar(const QString& sql, const QVariantList& params)
{
    const QList<QVariantList> rows = query(sql, params);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

bool ServerConnection::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    // A statement still in progress also counts as inside a transaction.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

int ServerConnection::socket() const
{
    return PQsocket(m_conn);
}

QStringList ServerConnection::takeNotifications(const QString& channel)
{
    // Reads whatever has arrived first, so notifications already sent are found without a query.
    if (!PQconsumeInput(m_conn))
        throw MakeServerError(QStringLiteral("08006"),
                              QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    QStringList payloads;
    const QByteArray wanted = channel.toUtf8();
    while (PGnotify* n = PQnotifies(m_conn)) {
        // Notifications on other channels are freed and dropped.
        if (wanted == n->relname)
            payloads.append(QString::fromUtf8(n->extra));
        PQfreemem(n);
    }
    return payloads;
}

void ServerConnection::transaction(const std::function<void()>& work, Isolation isolation,
                                   bool readOnly)
{
    // A nested call joins the outer transaction and has no retry of its own; a failure propagates
    // to the outer loop.
    if (m_inWork || inTransaction()) {
        work();
        return;
    }
    QString begin = QStringLiteral("BEGIN ISOLATION LEVEL ");
    switch (isolation) {
    case Isolation::ReadCommitted:
        begin += QStringLiteral("READ COMMITTED");
        break;
    case Isolation::RepeatableRead:
        begin += QStringLiteral("REPEATABLE READ");
        break;
    case Isolation::Serializable:
        begin += QStringLiteral("SERIALIZABLE");
        break;
    }
    if (readOnly)
        begin += QStringLiteral(" READ ONLY");
    std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        execute(begin);
        // This is set after BEGIN so that transaction() calls inside work run inline.
        m_inWork = true;
        try {
            work();
            m_inWork = false;
            execute(QStringLiteral("COMMIT"));
            return;
        } catch (const ServerError& e) {
            m_inWork = false;
            if (PQstatus(m_conn) == CONNECTION_OK)
                PQclear(PQexec(m_conn, "ROLLBACK"));
            m_lostInTransaction = false; // the transaction ended here either way
            if (!e.isRetryable())
                throw;
            if (attempt == MaxAttempts)
                throw ServerError(e.kind(), e.number(),
                                  e.description() +
                                      QStringLiteral(" It was tried %1 times.").arg(MaxAttempts),
                                  e.sqlState());
            // The other transaction usually finishes within a few milliseconds; a random part
            // keeps two clerks who collided from colliding again at once.
            const int pause = 10 * attempt + int(jitter() % 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        } catch (...) {
            // Any other exception rolls back and propagates without a retry.
            m_inWork = false;
            if (PQstatus(m_conn) == CONNECTION_OK)
                PQclear(PQexec(m_conn, "ROLLBACK"));
            m_lostInTransaction = false;
            throw;
        }
    }
}

QString ServerConnection::quoted(const QString& name)
{
    // Inner quotes are doubled, so my"t becomes "my""t".
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString ServerConnection::qualified(const QString& schema, const QString& table)
{
    // Each part is quoted on its own, so a dot inside a name stays part of that name.
    return quoted(schema) + u'.' + quoted(table);
}

} // namespace tavrel
