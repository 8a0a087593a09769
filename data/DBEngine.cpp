#include "data/DBEngine.h"

#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "data/Statement.h"
#include "data/SystemError.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

namespace tavrel::DBEngine {

namespace {

QHash<QString, std::weak_ptr<Database>>& registry()
{
    static QHash<QString, std::weak_ptr<Database>> connections;
    return connections;
}

QString key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void raiseErrno(const QString& what, const QString& path)
{
    RaiseSystemError(errno, what, path);
}

} // namespace

std::shared_ptr<Database> OpenDatabase(const QString& path)
{
    const QString k = key(path);
    if (auto existing = registry().value(k).lock(); existing && existing->isOpen())
        return existing;
    auto db = LedgerPlace::onServer(k) ? Database::openOnServer(k, LedgerPlace::server())
                                       : Database::open(k);
    registry().insert(k, db);
    return db;
}

void CloseWorkspace()
{
    for (const auto& weak : std::as_const(registry()))
        if (auto db = weak.lock())
            db->close();
    registry().clear();
}

bool isOpen(const QString& path)
{
    auto db = registry().value(key(path)).lock();
    return db && db->isOpen();
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseErrno(QStringLiteral("Opening"), path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        raiseErrno(QStringLiteral("Writing"), path);
}

void syncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void renameNoReplace(const QString& from, const QString& to)
{
    RenameNoReplace(from, to);
}

void WriteCompactedCopy(Database& source, const QString& destination, Placement placement,
                        const std::function<void()>& beforePlacing)
{
    WorkFile work(destination, source.path());
    if (source.onServer()) {
        // A consistent snapshot of the server's ledger, written as a ledger file.
        ServerConnection server(LedgerPlace::server());
        ServerLedgers::snapshotInto(server, LedgerPlace::ledgerName(source.path()), work.path());
    } else {
        // VACUUM INTO needs a file that is absent or empty; the work file is empty.
        source.execute(QStringLiteral("VACUUM INTO ?1"), {work.path()});
    }
    if (beforePlacing)
        beforePlacing();
    if (placement == Placement::NoReplace)
        work.placeNoReplace();
    else
        work.placeReplacing();
}

void CompactDatabase(const QString& source, const QString& destination)
{
    if (QFileInfo::exists(destination))
        throw EngineError(EngineError::AlreadyExists,
                          QStringLiteral("The file \"%1\" already exists.")
                              .arg(QFileInfo(destination).fileName()));
    auto db = OpenDatabase(source);
    // The source is checked on a connection of its own while it is copied, so the check costs
    // little more time than the copy. A damaged file is not compacted: its copy can look sound
    // while rows behind a damaged page are missing from it. (Checking the copy instead would
    // read back what was just written from the page cache, which cannot show a bad write.)
    auto sourceCheck = std::async(std::launch::async, [path = db->path()] {
        auto own = Database::open(path);
        return DatabaseSalvage::integrityProblems(*own);
    });
    try {
        WriteCompactedCopy(*db, destination, Placement::NoReplace, [&] {
            if (const QStringList problems = sourceCheck.get(); !problems.isEmpty())
                throw EngineError(EngineError::Damaged,
                                  QStringLiteral("The file \"%1\" failed its check (%2) and was "
                                                 "not compacted; it was left as it was.")
                                      .arg(db->displayName(), problems.first()));
        });
    } catch (...) {
        if (sourceCheck.valid())
            sourceCheck.wait();
        throw;
    }
}

void RepairDatabase(const QString& path)
{
    auto db = OpenDatabase(path);
    if (const QStringList problems = DatabaseSalvage::integrityProblems(*db); !problems.isEmpty())
        throw EngineError(EngineError::Damaged, QStringLiteral("The file \"%1\" is damaged (%2).")
                                                    .arg(db->displayName(), problems.first()));
    db->execute(QStringLiteral("REINDEX"));
}

std::optional<SalvageResult> RepairDatabase(const QString& path, const FileLayout& layout,
                                            const SalvageHints& hints)
{
    std::shared_ptr<Database> db;
    try {
        db = OpenDatabase(path);
    } catch (const EngineError& e) {
        // A damaged header or table list keeps SQLite from opening the file; its pages can
        // still be read.
        if (e.kind() != EngineError::Damaged)
            throw;
        return DatabaseSalvage::salvage(path, layout, hints);
    }
    // The write lock keeps other programs out between the check and the rebuilt indexes.
    db->begin();
    bool sound = false;
    QStringList incomplete;
    try {
        sound = DatabaseSalvage::integrityProblems(*db).isEmpty();
        // A file SQLite finds sound may still lack what every file of its kind holds (a table
        // another program dropped): it is rebuilt like a damaged one, so nothing stays out of
        // reach.
        if (sound)
            incomplete = DatabaseSalvage::layoutProblems(*db, layout);
        if (sound && incomplete.isEmpty()) {
            db->execute(QStringLiteral("REINDEX"));
            db->commit();
        }
    } catch (...) {
        db->rollback();
        throw;
    }
    if (sound && incomplete.isEmpty())
        return std::nullopt;
    db->rollback();
    db->close();
    return DatabaseSalvage::salvage(path, layout, hints, incomplete);
}

void replaceKeepingPrevious(const QString& file, const QString& replacement,
                            const QString& previous)
{
    ReplaceKeepingPrevious(file, replacement, previous);
}

} // namespace tavrel::DBEngine
