#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavrel {

class Database;
struct FileLayout;
struct SalvageHints;
struct SalvageResult;

// The process's database engine: one connection per file, shared by every window that opens it,
// and the file-level operations that need all connections closed.
namespace DBEngine {

// The open connection to `path`, or a new one. Throws EngineError when the file is missing, is
// not a database, or is held by another user.
std::shared_ptr<Database> OpenDatabase(const QString& path);
// Closes every connection this process holds (the default workspace), so files can be copied,
// renamed, compacted or repaired. Handles kept elsewhere then throw ConnectionClosed when used;
// a later OpenDatabase opens afresh.
void CloseWorkspace();
// True when this process holds a connection to `path`.
bool isOpen(const QString& path);

// How a finished copy takes its name: never over a file of that name (EngineError AlreadyExists),
// or replacing one in a single step.
enum class Placement
{
    NoReplace,
    Replacing
};
// The one way a compacted copy of a data file is written (compaction and backup). The copy is a
// consistent snapshot of `source` (VACUUM INTO reads it in one transaction) written as a WorkFile:
// a hidden name in the destination's folder with the source's permission bits. `beforePlacing`,
// when given, runs once the copy is written and may refuse it by throwing. The copy is then
// flushed to disk and given its name as `placement` says, so `destination` is never a part of a
// file; on any failure the work file is removed. Throws EngineError.
void WriteCompactedCopy(Database& source, const QString& destination, Placement placement,
                        const std::function<void()>& beforePlacing = {});

// Writes a compacted copy of `source` to `destination`, which must not exist. The copy is made
// as a WorkFile (a hidden name in the destination's folder, the source's permission bits),
// flushed to disk, and only then given its name, so `destination` is either absent or a
// complete copy. A source that fails SQLite's
// integrity check (run beside the copy) raises EngineError (Damaged) and gets no copy.
void CompactDatabase(const QString& source, const QString& destination);
// Checks `path` and rebuilds its indexes. A file that fails SQLite's integrity check raises
// EngineError (Damaged) and is left as it is.
void RepairDatabase(const QString& path);
// Repairs a data file of `layout` in place. A file that passes SQLite's integrity check has its
// indexes rebuilt and the result is empty. A damaged file, also one SQLite cannot open (damaged
// header, table list or a file cut short), is rebuilt from its pages (see DatabaseSalvage): the
// result says where the damaged original was kept and what could not be read. A file none of
// whose pages can be read as a database raises EngineError and is left as it is.
std::optional<SalvageResult> RepairDatabase(const QString& path, const FileLayout& layout,
                                            const SalvageHints& hints);

// Puts `replacement` in the place of `file` and keeps the old `file` as `previous`, which must
// not exist; see ReplaceKeepingPrevious.
void replaceKeepingPrevious(const QString& file, const QString& replacement,
                            const QString& previous);

// Flushes a written file and its folder entry to disk.
void syncFile(const QString& path);
void syncFolder(const QString& folder);
// Renames `from` to `to` only if `to` does not exist (never replaces a file), on every file
// system; see RenameNoReplace. Throws EngineError.
void renameNoReplace(const QString& from, const QString& to);

} // namespace DBEngine
} // namespace tavrel
