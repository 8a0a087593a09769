#include "data/LedgerPlace.h"

#include "data/Layouts.h"
#include "data/ServerChoice.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::LedgerPlace {

namespace {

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
    for (const QString* stored : {&StoredFileName::Startup(), &StoredFileName::Reports(),
                                  &StoredFileName::AcctsReport(), &StoredFileName::DefaultLedger()})
        if (StoredFileName(*stored).fileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void setFolder(const QString& folder)
{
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
    if (QDir::cleanPath(info.absolutePath()) != programFolder() ||
        !info.fileName().endsWith(ledgerSuffix(), Qt::CaseInsensitive) ||
        isLocalFile(info.fileName()))
        return false;
    return !server().isEmpty();
}

QString ledgerName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(name.size() - ledgerSuffix().size());
}

bool exists(const QString& path)
{
    if (!onServer(path))
        return QFileInfo(path).isFile();
    ServerConnection connection(server());
    return ServerLedgers::list(connection).contains(ledgerName(path));
}

bool existsInAnyCase(const QString& path)
{
    if (!onServer(path)) {
        const QFileInfo info(path);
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
    // VACUUM runs outside any transaction, one table at a time.
    for (const TableLayout& t : Layouts::ledger().tables)
        connection.execute(QStringLiteral("VACUUM (ANALYZE) ") +
                           ServerConnection::qualified(schema, t.name));
}

void placeOnServer(const QString& file, const QString& path)
{
    ServerConnection connection(server());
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
