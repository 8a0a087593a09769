#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace tavrel {

class EngineError;

// The file work of the backup, apart from its window.
namespace LedgerBackup {

// The copy's path: `folder` and the stored name ("\Acme 2004 Ledger.mdb") joined by exactly one
// separator, also when `folder` is a root that already ends in one.
QString DestinationPath(const QString& folder, const QString& storedName);

// True when `folder` is the application folder itself, also when named another way (a trailing
// separator, "..", a symbolic link): a copy there would replace the ledger file by itself.
bool IsSourceFolder(const QString& folder, const QString& applicationFolder);

// Writes a consistent, compacted snapshot of the ledger file `source` to `destination`. The copy
// is made as a WorkFile beside the destination (with the source's permission bits), flushed to
// disk and then renamed over it, so a file of that name is replaced only by a complete copy and
// a failure leaves no partial file; work files that an earlier backup cut short left there are
// removed first. The source is only read, and is closed again afterwards. Throws EngineError.
void CopyLedgerFile(const QString& source, const QString& destination);

enum class Failure
{
    DiskFull,
    InUse,
    Folder,
    Other
};
// How the backup reports a failed copy: a full disk, a file held by someone else, a destination
// folder that does not exist or cannot be written, or anything else.
Failure Classify(const EngineError& error);

// The five lines shown after a backup into `folder`.
QString CompletionMessage(const QString& folder);

// The name the current ledger file is kept under when a backup replaces it, in the data folder
// beside it and listed with the ledgers: "Acme 2004 Ledger.mdb" replaced at 04:12:33 on 18
// December 2026 is kept as "Acme 2004 kept 2026-12-18 041233 Ledger.mdb".
QString KeptName(const QString& fileName, const QDateTime& when);

// Puts the backup `backup` in the place of the ledger file `current` and keeps the current file
// as `kept` (which must not exist) beside it. The backup is first copied beside `current` and
// checked there (LedgerCopy: a sound ledger file brought up to the current layout); only then,
// in one rename, does it take the ledger's name, so `current` names the old or the restored
// ledger at every moment. The backup itself is only read. Before the rename `beforeReplacing`
// runs (the window closes every database there). Throws EngineError; when the check fails,
// `beforeReplacing` has not run and nothing changed.
void RestoreLedgerFile(const QString& backup, const QString& current, const QString& kept,
                       const std::function<void()>& beforeReplacing = {});

} // namespace LedgerBackup
} // namespace tavrel
