/*
 * Turns what the server reports into the engine's errors. MakeServerError picks the kind, number
 * and readable message from the SQLSTATE. The ServerError it builds keeps that state, so
 * isRetryable can pick out a serialization failure or deadlock. isServerUnreachable separates a
 * lost or unreachable server from any other failure.
 */
#include "data/ServerError.h"

namespace tavrel {

ServerError::ServerError(Kind kind, int number, const QString& description, const QString& sqlState)
    : EngineError(kind, number, description), m_sqlState(sqlState)
{
}

bool ServerError::isRetryable() const
{
    // Only these two states are retried. 55P03 (lock not available) is also reported as InUse
    // below, but it is not run again.
    return m_sqlState == u"40001" || m_sqlState == u"40P01";
}

bool isServerUnreachable(const EngineError& e)
{
    // Both tests are needed: an EngineError that is not a ServerError gives false, even when its
    // kind is ConnectionClosed.
    return dynamic_cast<const ServerError*>(&e) && e.kind() == EngineError::ConnectionClosed;
}

ServerError MakeServerError(const QString& sqlState, const QString& message, const QString& detail,
                            const QString& hint)
{
    // Each part of the server's text as a sentence of its own.
    QString server;
    // Blank parts are skipped, and a part that already ends in '.', '?' or '!' gets no extra
    // period. For example, message "relation x does not exist", an empty detail and hint "Create
    // it" give "relation x does not exist. Create it."
    for (const QString& part : {message, detail, hint}) {
        const QString t = part.trimmed();
        if (t.isEmpty())
            continue;
        if (!server.isEmpty())
            server += u' ';
        server += t;
        if (!t.endsWith(u'.') && !t.endsWith(u'?') && !t.endsWith(u'!'))
            server += u'.';
    }
    // The first two characters are the state's class. "08" covers every connection exception, and
    // 57P01 to 57P03 cover a server that is shutting down or not yet accepting connections.
    const QString cls = sqlState.left(2);
    EngineError::Kind kind = EngineError::Other;
    // Any state not matched below keeps these: kind Other with the server's own number.
    int number = ServerError::ServerFailure;
    QString text;
    if (cls == u"08" || sqlState == u"57P01" || sqlState == u"57P02" || sqlState == u"57P03") {
        kind = EngineError::ConnectionClosed;
        number = EngineError::numberOf(kind);
        text = QStringLiteral("The connection to the office server failed: %1 Check that the "
                              "server is running and that TAVREL_SERVER (or server= in "
                              "Tavrel.conf) names it.");
    } else if (sqlState == u"40001" || sqlState == u"40P01" || sqlState == u"55P03") {
        kind = EngineError::InUse;
        number = EngineError::numberOf(kind);
        text = QStringLiteral("Another user was changing the same records at the same moment, so "
                              "the change was not saved. Try again. (The server said: %1)");
    } else if (cls == u"28" || sqlState == u"42501") {
        kind = EngineError::ReadOnly;
        // A refused right is reported with kind ReadOnly, but it carries ServerError's own number
        // rather than the number of that kind.
        number = ServerError::PermissionDenied;
        text = QStringLiteral("The office server does not allow this to your user name: %1 Ask "
                              "the server's administrator for the right role.");
    } else if (sqlState == u"23505" || sqlState == u"42P04" || sqlState == u"42P06" ||
               sqlState == u"42P07" || sqlState == u"42710") {
        kind = EngineError::AlreadyExists;
        number = EngineError::numberOf(kind);
        text = QStringLiteral("It already exists on the office server: %1");
    } else if (sqlState == u"22003") {
        kind = EngineError::AmountOutOfRange;
        number = EngineError::numberOf(kind);
        text = QStringLiteral("A value is out of range on the office server: %1");
    } else if (sqlState == u"42703") {
        kind = EngineError::FieldNotFound;
        number = EngineError::numberOf(kind);
        text = QStringLiteral("A field is missing on the office server: %1");
    } else {
        text = QStringLiteral("The office server reported an error: %1");
    }
    // The state ends the message, for example "... [SQLSTATE 40001]", and is also kept on its own
    // for isRetryable.
    return ServerError(kind, number,
                       text.arg(server) + QStringLiteral(" [SQLSTATE %1]").arg(sqlState), sqlState);
}

} // namespace tavrel
