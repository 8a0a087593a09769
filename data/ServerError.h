#pragma once

#include "data/EngineError.h"

#include <QString>

namespace tavrel {

// A failure reported by the office server (PostgreSQL): the engine's EngineError, with the
// server's five-character SQLSTATE kept so that the connection can tell a serialization failure
// or deadlock (tried again) from everything else.
class ServerError : public EngineError
{
public:
    // Numbers for failures that have no counterpart among the file engine's numbers.
    static constexpr int PermissionDenied = 3033;
    static constexpr int ServerFailure = 3146;

    ServerError(Kind kind, int number, const QString& description, const QString& sqlState);

    const QString& sqlState() const { return m_sqlState; }
    // A serialization failure (40001) or deadlock (40P01): the transaction may succeed when run
    // again from its start.
    bool isRetryable() const;

private:
    QString m_sqlState;
};

// True for a failure to reach the office server (it is down, restarting, or the network is),
// as against a refusal or a fault of the statement.
bool isServerUnreachable(const EngineError& e);

// The one place where the server's SQLSTATE becomes the engine's error: its number and a message
// a user can read, and the kind callers decide by, built from the server's message, detail and
// hint. A failure to connect, which has no SQLSTATE from the server, is passed as "08001".
ServerError MakeServerError(const QString& sqlState, const QString& message,
                            const QString& detail = {}, const QString& hint = {});

} // namespace tavrel
