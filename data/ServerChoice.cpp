/*
 * Finds the office server's connection string and turns it into libpq keyword and value pairs.
 * chosen() takes a non-blank TAVREL_SERVER, or else the last server= line of the settings file.
 * connectionOptions() parses the string with libpq, refuses a password and adds an sslmode when
 * any host is remote.
 */
#include "data/ServerChoice.h"

#include "data/ServerError.h"

#include <QFile>
#include <QStandardPaths>

#include <libpq-fe.h>

namespace tavrel::ServerChoice {

namespace {

// The value of the last "server=" line of a Tavrel.conf text; blank lines and lines starting
// with '#' or ';' are comments.
QString serverLine(const QString& text)
{
    // A later server= line overwrites an earlier one, even with an empty value. For example,
    // "server=a" then "server=b" yields "b", and a final "server=" yields empty, which means the
    // files.
    QString value;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips a line that starts with '='. The key is trimmed and compared
        // case-insensitively, so "Server = x" matches.
        if (eq > 0 && line.left(eq).trimmed().compare(u"server", Qt::CaseInsensitive) == 0)
            value = line.mid(eq + 1).trimmed();
    }
    return value;
}

bool isLocalHost(const QString& host)
{
    // An empty host means libpq's default socket. A host starting with '/' or '@' names a Unix
    // socket, so none of these leave the machine.
    return host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@') ||
           host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"127.0.0.1" ||
           host == u"::1";
}

[[noreturn]] void refuse(const QString& why)
{
    // The error carries no SQLSTATE, since the string never reached a server.
    throw ServerError(
        EngineError::InvalidArgument, ServerError::ServerFailure,
        QStringLiteral("The office server's connection string cannot be used: %1").arg(why),
        QString());
}

} // namespace

QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/Tavrel.conf");
}

QString chosen()
{
    // The optional tells an unset variable from an empty one, though chosen() treats both the same
    // way.
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet("TAVREL_SERVER"))
        environment = qEnvironmentVariable("TAVREL_SERVER");
    return chosen(environment, configFilePath());
}

QString chosen(const std::optional<QString>& environment, const QString& configFile)
{
    // A value of only whitespace falls through to the settings file.
    if (environment && !environment->trimmed().isEmpty())
        return environment->trimmed();
    QFile file(configFile);
    // A missing file means the files engine; only a file that exists but cannot be opened throws.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("The settings file %1 cannot be read: %2")
                              .arg(configFile, file.errorString()));
    return serverLine(QString::fromUtf8(file.readAll()));
}

QList<ServerOption> connectionOptions(const QString& connectionString)
{
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connectionString.toUtf8().constData(), &error);
    if (!parsed) {
        const QString why =
            error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        refuse(why);
    }
    QList<ServerOption> options;
    // The array ends at an entry with a null keyword. Only keywords the string itself set carry a
    // value, so defaults are not copied.
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val)
            options.append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
    // The values are copied into QStrings before the parsed array is freed.
    PQconninfoFree(parsed);

    bool hasSslMode = false;
    bool remote = false;
    for (const ServerOption& o : options) {
        if (o.keyword == u"password")
            refuse(QStringLiteral("it holds a password. Keep the password in libpq's password "
                                  "file (~/.pgpass) or the service file instead."));
        if (o.keyword == u"sslmode")
            hasSslMode = true;
        if (o.keyword == u"host" || o.keyword == u"hostaddr")
            for (const QString& host : o.value.split(u','))
                remote = remote || !isLocalHost(host.trimmed());
    }
    // A service= string names no host here, so it gets no added sslmode.
    if (remote && !hasSslMode)
        options.append({QStringLiteral("sslmode"), QStringLiteral("verify-full")});
    return options;
}

} // namespace tavrel::ServerChoice
