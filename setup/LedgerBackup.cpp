#include "LedgerBackup.h"

#include "DBEngine.h"
#include "Database.h"
#include "EngineError.h"
#include "StoredFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrel::LedgerBackup {

namespace {

QString Canonical(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A name in the destination's folder that nothing else uses, for the copy being written.
QString ReserveTemporaryName(const QFileInfo& destination)
{
    QTemporaryFile reserve(destination.absolutePath() + QStringLiteral("/.") +
                           destination.fileName() + QStringLiteral(".XXXXXX"));
    if (!reserve.open()) {
        const int err = errno;
        const bool denied = err == EACCES || err == EPERM || err == EROFS;
        throw EngineError(
            denied ? SQLITE_PERM : SQLITE_CANTOPEN,
            QStringLiteral("Cannot write into the folder \"%1\": %2")
                .arg(QDir::toNativeSeparators(destination.absolutePath()), reserve.errorString()));
    }
    reserve.setAutoRemove(false);
    return reserve.fileName();
}

void ReplaceWith(const QString& from, const QString& to)
{
    // rename() replaces `to` in one step: readers see the old copy or the new one, never a part.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int err = errno;
        throw EngineError(
            err == EACCES || err == EPERM ? SQLITE_PERM : SQLITE_IOERR,
            QStringLiteral("Cannot replace \"%1\": %2")
                .arg(QDir::toNativeSeparators(to), QString::fromLocal8Bit(std::strerror(err))));
    }
    DBEngine::syncFolder(QFileInfo(to).absolutePath());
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
    const QString temp = ReserveTemporaryName(QFileInfo(destination));
    try {
        // VACUUM INTO needs a file that is absent or empty; the reserved one is empty. It reads
        // the source in one transaction, so the copy is a consistent snapshot, and compacts it.
        db->execute(QStringLiteral("VACUUM INTO ?1"), {temp});
        // The reserved name was made private to this user; the copy is as open as the original.
        QFile::setPermissions(temp, QFile::permissions(source));
        DBEngine::syncFile(temp);
        ReplaceWith(temp, destination);
    } catch (...) {
        QFile::remove(temp);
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
