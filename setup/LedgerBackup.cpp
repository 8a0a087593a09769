/*
 * Handles the file work behind the backup and restore windows. It builds the destination path and
 * refuses the application folder as a target. It writes a compacted copy of the ledger, maps
 * engine errors to the failure kinds the window reports, builds the completion text and names the
 * file that is kept when a restore replaces the ledger. CopyLedgerFile and RestoreLedgerFile do
 * the file work and throw EngineError, which Classify turns into a Failure.
 */
#include "setup/LedgerBackup.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/LedgerCopy.h"
#include "data/Schema.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel::LedgerBackup {

namespace {

// canonicalFilePath is empty for a path that does not exist, so the cleaned absolute path is used
// instead. For example, "D:/Backups/../Data/" becomes "D:/Data", which still compares equal to the
// same folder written another way.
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
        StoredFileName::fromSetting(Schema::Startup::LedgerDataBaseName, storedName).fileName();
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
    // Only a database that this call opened is closed afterwards; one the engine already had open
    // before the call stays open.
    const bool wasOpen = DBEngine::isOpen(source);
    auto db = DBEngine::OpenDatabase(source);
    const QFileInfo target(destination);
    try {
        RemoveLeftoverWorkFiles(target.absolutePath(), target.fileName());
        // A copy of that name is replaced in one step: never a part of a file there.
        DBEngine::WriteCompactedCopy(*db, destination, DBEngine::Placement::Replacing);
    } catch (...) {
        // The same close runs on the failure path, and the original exception is then rethrown
        // unchanged.
        if (!wasOpen)
            db->close();
        throw;
    }
    if (!wasOpen)
        db->close();
}

Failure Classify(const EngineError& error)
{
    // ReadOnly and NotFound are reported the same way as InUse, and any kind not listed here
    // becomes Other.
    switch (error.kind()) {
    case EngineError::Full:
        return Failure::DiskFull;
    case EngineError::InvalidPath:
        return Failure::Folder;
    case EngineError::InUse:
    case EngineError::ReadOnly:
    case EngineError::NotFound:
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

// "Acme 2004 Ledger.mdb" at 04:12:33 gives "Acme 2004 " + "kept 2026-12-18 041233" + " " +
// "Ledger.mdb", keeping the ending's original case. "Books.mdb" becomes "Books.mdb kept 2026-12-18
// 041233". The stamp holds no colons, which Windows does not allow in file names.
QString KeptName(const QString& fileName, const QDateTime& when)
{
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QString ending = QStringLiteral("Ledger.mdb");
    if (fileName.endsWith(ending, Qt::CaseInsensitive))
        return fileName.chopped(ending.size()) + QStringLiteral("kept ") + stamp + u' ' +
               fileName.right(ending.size());
    return fileName + QStringLiteral(" kept ") + stamp;
}

void RestoreLedgerFile(const QString& backup, const QString& current, const QString& kept,
                       const std::function<void()>& beforeReplacing)
{
    // This check runs before LedgerCopy is built, so a name clash fails before any copy is written
    // and before beforeReplacing runs.
    if (QFileInfo::exists(kept))
        throw EngineError(
            EngineError::AlreadyExists,
            QStringLiteral("The file \"%1\" already exists.").arg(QFileInfo(kept).fileName()));
    LedgerCopy copy(backup, current);
    if (beforeReplacing)
        beforeReplacing();
    copy.placeKeepingPrevious(kept);
}

} // namespace tavrel::LedgerBackup
