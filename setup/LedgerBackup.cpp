#include "setup/LedgerBackup.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace tavrel::LedgerBackup {

namespace {

QString Canonical(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

QString DestinationPath(const QString& folder, const QString& storedName)
{
    // The name comes from the start-up settings: it must not lead the copy into another folder.
    const QString fileName =
        StoredFileName::fromSetting(QStringLiteral("Ledger Data Base Name"), storedName).fileName();
    if (folder.endsWith(u'/'))
        return folder + fileName;
    return folder + u'/' + fileName;
}

bool IsSourceFolder(const QString& folder, const QString& applicationFolder)
{
    return Canonical(folder) == Canonical(applicationFolder);
}

void CopyLedgerFile(const QString& source, const QString& destination)
{
    const bool wasOpen = DBEngine::isOpen(source);
    auto db = DBEngine::OpenDatabase(source);
    const QFileInfo target(destination);
    try {
        RemoveLeftoverWorkFiles(target.absolutePath(), target.fileName());
        WorkFile work(destination, source);
        // VACUUM INTO needs a file that is absent or empty; the work file is empty. It reads the
        // source in one transaction, so the copy is a consistent snapshot, and compacts it.
        db->execute(QStringLiteral("VACUUM INTO ?1"), {work.path()});
        // rename() replaces a copy of that name in one step: never a part of a file there.
        work.placeReplacing();
    } catch (...) {
        if (!wasOpen)
            db->close();
        throw;
    }
    if (!wasOpen)
        db->close();
}

Failure Classify(const EngineError& error)
{
    if (error.number() == EngineError::ExclusivelyLocked)
        return Failure::InUse;
    if (error.number() == EngineError::InvalidPath)
        return Failure::Folder;
    switch (error.number() & 0xff) {
    case SQLITE_FULL:
        return Failure::DiskFull;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
        return Failure::InUse;
    default:
        return Failure::Other;
    }
}

QString CompletionMessage(const QString& folder)
{
    return QStringLiteral("Database backup and compacting Completed.\r\nData files were copied "
                          "to...\r\n") +
           QDir::toNativeSeparators(folder) +
           QStringLiteral("\r\n\r\nTavrel must now be restarted.");
}

} // namespace tavrel::LedgerBackup
