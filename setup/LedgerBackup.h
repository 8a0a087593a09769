#pragma once

#include <QString>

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

} // namespace LedgerBackup
} // namespace tavrel
