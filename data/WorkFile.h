#pragma once

#include <QByteArray>
#include <QString>

namespace tavrel {

// A data file in the making (a new ledger file, a compacted copy, a backup): written under a
// hidden name in the folder of the file it becomes, ".<that file's name>.XXXXXX.tmp", and given
// that name only when it is complete and flushed, so a file of that name is always whole.
//
// The work file is created empty with the permission bits of the file it replaces or comes
// from, within the user's umask: a copy is as open to the other users of a shared folder as
// its original, never more open than the user lets new files be; in a folder a group shares,
// the group may write it too (SharedFolderMode).
//
// While the object lives it holds an exclusive flock() on the file. A work file nobody holds
// was left by a run cut short (killed, a power failure), which RemoveLeftoverWorkFiles removes;
// one being written by a running copy of the program is never touched.
class WorkFile
{
public:
    // Throws EngineError (InvalidPath) when the folder does not exist or cannot be written.
    // `modeOf` names the file whose permission bits the new one takes; when it does not exist
    // the new file is as open as the umask allows.
    WorkFile(const QString& target, const QString& modeOf);
    // Removes the file unless it was put in place.
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    const QString& path() const { return m_path; }
    const QString& target() const { return m_target; }
    // Writes `source`'s content into the (empty) work file. Throws EngineError.
    void copyFrom(const QString& source);
    // Appends `bytes` to the work file. Throws EngineError.
    void write(const QByteArray& bytes);
    // Flushes the file and gives it the target's name. placeNoReplace never replaces a file
    // (EngineError AlreadyExists); placeReplacing replaces one in a single step. Either way the
    // work file is gone afterwards, or still there when they throw.
    void placeNoReplace();
    void placeReplacing();
    // Replaces the target in one rename and keeps the target's old content as `previous`, which
    // must not exist (ReplaceKeepingPrevious).
    void placeKeepingPrevious(const QString& previous);

    // The hidden name pattern of work files for `targetFileName` (every target when empty).
    static QString namePattern(const QString& targetFileName = {});

private:
    void flush();
    void release();

    QString m_target;
    QString m_path;
    int m_fd = -1;
    bool m_placed = false;
};

// Removes work files for `targetFileName` (for every target when empty) from `folder` that no
// running program holds, with SQLite's journals beside them. Work files of earlier versions of
// the program are recognised by their names (creation's ".new ledger *.tmp", the ".<name>.XXXXXX"
// of compaction and backup). Returns how many files were removed; failures are ignored.
int RemoveLeftoverWorkFiles(const QString& folder, const QString& targetFileName = {});

// The permission bits the user's umask lets a new file have, from those of `modeOf`.
unsigned NewFileMode(unsigned modeOf);
// The permission bits a file made in `folder` takes, from `mode`: in a folder its group may
// write (a folder a group shares, setgid so that new files take its group) the group may read
// and write what its owner may, whatever the umask, as git's shared repositories do; elsewhere
// `mode` unchanged. WorkFile, the replacement of a file and the folder lock apply it.
unsigned SharedFolderMode(const QString& folder, unsigned mode);

// Renames `from` to `to` only if `to` does not exist; never replaces a file, also not when
// another program makes `to` at the same moment. Tries renameat2(RENAME_NOREPLACE); on a file
// system without it a hard link; on one without either (FAT, exFAT, some network shares) it
// claims `to` with an empty file made with O_EXCL and renames over that. Throws EngineError
// (AlreadyExists when `to` exists).
void RenameNoReplace(const QString& from, const QString& to);

// Puts `replacement` in the place of `file` and keeps the old `file` as `previous`, which must
// not exist. The replacement takes `file`'s permission bits within the umask. Where the file
// system has hard links `file` names the old or the new content at every moment; elsewhere it is
// moved aside first, and a failure in between leaves it under `previous`. Throws EngineError.
void ReplaceKeepingPrevious(const QString& file, const QString& replacement,
                            const QString& previous);

// The system calls RenameNoReplace (and ReplaceKeepingPrevious) tries in turn, replaceable so that
// tests can make a way fail as a file system without it does. Each returns 0 or -1 with errno set.
struct NoReplaceRenameCalls
{
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
};
class ScopedNoReplaceRenameCalls
{
public:
    explicit ScopedNoReplaceRenameCalls(NoReplaceRenameCalls calls);
    ~ScopedNoReplaceRenameCalls();
    ScopedNoReplaceRenameCalls(const ScopedNoReplaceRenameCalls&) = delete;
    ScopedNoReplaceRenameCalls& operator=(const ScopedNoReplaceRenameCalls&) = delete;

private:
    NoReplaceRenameCalls m_before;
};

} // namespace tavrel
