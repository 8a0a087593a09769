/*
 * Decides whether a ledger path lives on the office server or on this machine, and answers
 * questions about it. A path counts as on the server when a server is chosen, its folder equals
 * the folder given to setFolder, its name ends in ".mdb", and it is not one of the program's own
 * files. Any other path is a plain local file. The exists checks and the server operations branch
 * on that answer. Each server operation opens its own ServerConnection to the chosen server and
 * names the ledger by its file name without the suffix. Until setFolder is given a folder, every
 * path is local.
 */
#include "data/LedgerPlace.h"

#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/ServerChoice.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::LedgerPlace {

namespace {

// Holds the cleaned absolute folder from setFolder; it stays empty until set, and an empty folder
// makes every path local.
QString& programFolder()
{
    static QString folder;
    return folder;
}

const QString& ledgerSuffix()
{
    static const QString suffix = QStringLiteral(".mdb");
    return suffix;
}

// The program's own files, which stay on this machine whatever holds the ledgers.
bool isLocalFile(const QString& fileName)
{
    // Compares only the file-name part, ignoring case.
    for (const QString* stored : {&StoredFileName::Startup(), &StoredFileName::Reports(),
                                  &StoredFileName::AcctsReport(), &StoredFileName::DefaultLedger()})
        if (StoredFileName(*stored).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void setFolder(const QString& folder)
{
    // Cleaned and made absolute so it compares textually with paths cleaned the same way, e.g.
    // "x/./y/" and "x/y" become equal.
    programFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString folder()
{
    return programFolder();
}

QString server()
{
    return ServerChoice::chosen();
}

bool folderOnServer(const QString& folder)
{
    return !programFolder().isEmpty() &&
           QDir::cleanPath(QDir(folder).absolutePath()) == programFolder() && !server().isEmpty();
}

bool onServer(const QString& path)
{
    if (programFolder().isEmpty())
        return false;
    const QFileInfo info(path);
    // E.g. "<folder>/Acme 2004 Ledger.mdb" can be on the server, but "<folder>/sub/a.mdb",
    // "<folder>/a.txt" or the program's own files never are.
    if (QDir::cleanPath(info.absolutePath()) != programFolder() ||
        !info.fileName().endsWith(ledgerSuffix(), Qt::CaseInsensitive) ||
        isLocalFile(info.fileName()))
        return false;
    return !server().isEmpty();
}

// Returns an empty string for an acceptable name. Checks run in order: path separators,
// non-printable characters, surrounding spaces, then the "Ledger" ending matched in any case, so
// "Acme 2004 ledger" passes but "Ledger" alone does not.
QString nameProblem(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("A ledger's name cannot hold \"/\" or \"\\\".");
    for (const QChar c : name)
        if (!c.isPrint())
            return QStringLiteral("A ledger's name cannot hold a line break or another control "
                                  "character.");
    if (name != name.trimmed())
        return QStringLiteral("A ledger's name cannot begin or end with a space.");
    if (!name.endsWith(QLatin1String("Ledger"), Qt::CaseInsensitive) ||
        name.compare(QLatin1String("Ledger"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("A ledger's name is the company's name and tax year followed by "
                              "\"Ledger\", as in \"Acme 2004 Ledger\".");
    return {};
}

QString ledgerName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Cuts as many characters as the suffix has, whatever they are: "Acme 2004 Ledger.mdb" gives
    // "Acme 2004 Ledger".
    return name.left(name.size() - ledgerSuffix().size());
}

bool exists(const QString& path)
{
    if (!onServer(path))
        return QFileInfo(path).isFile();
    ServerConnection connection(server());
    // Matches the server's ledger names exactly, unlike existsInAnyCase.
    return ServerLedgers::list(connection).contains(ledgerName(path));
}

bool existsInAnyCase(const QString& path)
{
    if (!onServer(path)) {
        const QFileInfo info(path);
        // Hidden and system files are listed too, so a name differing only in case is found
        // whatever its attributes.
        const QStringList entries = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& entry : entries)
            if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    return serverLedgerFileNames().contains(QFileInfo(path).fileName(), Qt::CaseInsensitive);
}

void compactOnServer(const QString& path)
{
    ServerConnection connection(server());
    const QString schema = ServerLedgers::schemaOf(connection, ledgerName(path));
    // The server skips, with no more than a warning, every table the user may not vacuum (only
    // its owner, the database's owner or a superuser may): a clerk would be told of a compaction
    // that did nothing. The ledger is compacted whole or not at all.
    const qint64 refused =
        connection
            .scalar(QStringLiteral(
                        "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                        "c.relnamespace WHERE n.nspname = $1 AND c.relkind = 'r' AND NOT "
                        "(pg_has_role(current_user, c.relowner, 'USAGE') OR pg_has_role("
                        "current_user, (SELECT datdba FROM pg_database WHERE datname = "
                        "current_database()), 'USAGE') OR (SELECT rolsuper FROM pg_roles WHERE "
                        "rolname = current_user))"),
                    {schema})
            .toLongLong();
    // The message names the server's current user, so the clerk sees which account lacks
    // ownership.
    if (refused > 0)
        throw EngineError(
            EngineError::ReadOnly,
            QStringLiteral("Only an owner of the office server's ledgers can "
                           "compact \"%1\"; the server's user \"%2\" may not. "
                           "Nothing was compacted.")
                .arg(ledgerName(path),
                     connection.scalar(QStringLiteral("SELECT current_user")).toString()));
    // VACUUM runs outside any transaction, one table at a time.
    for (const TableLayout& t : Layouts::ledger().tables)
        connection.execute(QStringLiteral("VACUUM (ANALYZE) ") +
                           ServerConnection::qualified(schema, t.name));
}

void placeOnServer(const QString& file, const QString& path)
{
    ServerConnection connection(server());
    // The ledger is stored under the name taken from the target path, without its suffix.
    ServerLedgers::upload(connection, file, ledgerName(path));
}

QStringList serverLedgerFileNames()
{
    ServerConnection connection(server());
    QStringList names = ServerLedgers::list(connection);
    for (QString& name : names)
        name += ledgerSuffix();
    return names;
}

} // namespace tavrel::LedgerPlace
