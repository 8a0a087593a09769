#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tavrel {

// One keyword and value of a libpq connection.
struct ServerOption
{
    QString keyword;
    QString value;
    bool operator==(const ServerOption&) const = default;
};

// Which engine holds the ledgers: the files in the application folder, or an office server named
// by a libpq connection string ("host=office dbname=books", "service=books",
// "postgresql://office/books"). The string comes from the environment variable TAVREL_SERVER or,
// when that is unset or blank, from a line "server=..." in Tavrel.conf in the user's
// configuration folder (~/.config/Tavrel.conf). With neither, the ledgers stay on the files.
namespace ServerChoice {

// ~/.config/Tavrel.conf (QStandardPaths::ConfigLocation).
QString configFilePath();
// The connection string chosen for this user; empty for the files. Throws EngineError when
// Tavrel.conf exists but cannot be read.
QString chosen();
// The same rule for given sources: `environment` is TAVREL_SERVER's value (none when unset),
// `configFile` the path of the Tavrel.conf to read (it may be missing).
QString chosen(const std::optional<QString>& environment, const QString& configFile);

// The keywords and values to connect with. Throws EngineError for a string libpq cannot parse and
// for one that holds a password: passwords stay in libpq's ~/.pgpass or service file, never in
// Tavrel's own settings or environment.
//
// The TLS rule: when the string sets no sslmode and names a host on another machine (a host or
// hostaddr that is not a Unix socket folder, "localhost", 127.0.0.1 or ::1), sslmode=verify-full
// is added, so the server's certificate must be valid for its name. A string that sets sslmode
// keeps it; a service's connection is as its service file says.
QList<ServerOption> connectionOptions(const QString& connectionString);

} // namespace ServerChoice
} // namespace tavrel
