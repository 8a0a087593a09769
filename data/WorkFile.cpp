/*
 * Writes data files beside their target so that the target's name only ever shows a whole file.
 * WorkFile creates a hidden file with a random suffix, holds a flock on it, and takes the writes.
 * Then a place method fsyncs it and gives it the target's name through RenameNoReplace, a plain
 * rename, or ReplaceKeepingPrevious. RenameNoReplace tries renameat2, then link plus unlink, then
 * an O_EXCL placeholder, moving on only for errors wayMissing counts as a missing way. The calls
 * tried come from one static table that ScopedNoReplaceRenameCalls swaps. RemoveLeftoverWorkFiles
 * deletes matching files whose flock it can take, which a live WorkFile prevents.
 */
#include "data/WorkFile.h"

#include "data/EngineError.h"
#include "data/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

int renameNoReplaceCall(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

NoReplaceRenameCalls& calls()
{
    // There is one process-wide table. It is returned by reference so that
    // ScopedNoReplaceRenameCalls can overwrite it and later restore it.
    static NoReplaceRenameCalls current{&renameNoReplaceCall, &::link};
    return current;
}

// The errors of a file system that does not offer a way (rather than of a rename that failed).
bool wayMissing(int err)
{
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EPERM ||
           err == EXDEV || err == EMLINK;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString systemText(int err)
{
    return SystemErrorText(err);
}

[[noreturn]] void raise(int err, const QString& what, const QString& path)
{
    RaiseSystemError(err, what, path);
}

[[noreturn]] void raiseExists(const QString& path)
{
    throw EngineError(EngineError::AlreadyExists,
                      QStringLiteral("The file \"%1\" already exists.").arg(nameOf(path)));
}

// A folder that is gone or that the user may not write into: said as such, so that the user
// is not sent looking for another user of the files.
[[noreturn]] void raiseFolder(int err, const QString& folder, const QString& fileForOther)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // ENOENT while the folder path itself exists is reported the same way as ENOTDIR.
    if (err == ENOTDIR || (err == ENOENT && QFileInfo(folder).exists()))
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("\"%1\" is not a folder.").arg(shown));
    if (err == ENOENT)
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("The folder \"%1\" does not exist.").arg(shown));
    if (err == EACCES || err == EPERM || err == EROFS)
        throw EngineError(EngineError::InvalidPath,
                          QStringLiteral("The folder \"%1\" cannot be written (%2).")
                              .arg(shown, systemText(err)));
    // Any other error, e.g. ENOSPC, goes through RaiseSystemError and names the work file, so a
    // full disk still yields Full.
    raise(err, QStringLiteral("Writing"), fileForOther);
}

void syncFolderOf(const QString& path)
{
    // Fsyncing the folder makes the new directory entry durable. If the folder cannot be opened,
    // that is ignored: the rename has already happened.
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The last way: the target's name is claimed with an empty file that only one program can make
// (O_EXCL), and the finished file is then renamed over it.
void renameOverPlaceholder(const QByteArray& from, const QByteArray& to, const QString& target)
{
    // O_EXCL makes the claim a single step. If another program made `to` first, open fails with
    // EEXIST and nothing is replaced.
    const int fd =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            raiseExists(target);
        raise(errno, QStringLiteral("Renaming"), target);
    }
    // The placeholder's device and inode are kept so that, after a failed rename, only that empty
    // file is unlinked and never a file someone else has since put under the name.
    struct stat placeholder = {};
    ::fstat(fd, &placeholder);
    ::close(fd);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        struct stat now = {};
        if (::lstat(to.constData(), &now) == 0 && sameFile(now, placeholder))
            ::unlink(to.constData());
        raise(err, QStringLiteral("Renaming"), target);
    }
}

unsigned readUmask()
{
    // Read where the kernel shows it: setting the umask to learn it would change it for a
    // moment under the other threads.
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return mask;
    }
    // This runs where /proc cannot be read. The umask can only be learnt by setting it, so it is
    // set and restored at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// True when `name` looks like a work file for `target` (every target when empty), also one
// named as earlier versions of the program named them.
bool isWorkFileName(const QString& name, const QString& target)
{
    if (!name.startsWith(u'.'))
        return false;
    QString base = name;
    // A SQLite journal, "<work file>-journal", is judged by its work file's name; 8 is the length
    // of "-journal".
    if (base.endsWith(QStringLiteral("-journal")))
        base.chop(8);
    if (target.isEmpty() && base.startsWith(QStringLiteral(".new ledger ")) &&
        base.endsWith(QStringLiteral(".tmp")))
        return true;
    const QString prefix = target.isEmpty() ? QString() : u'.' + target + u'.';
    if (!prefix.isEmpty() && !base.startsWith(prefix))
        return false;
    // ".<target>.XXXXXX.tmp" now, ".<target>.XXXXXX" before.
    QString rest = base;
    if (rest.endsWith(QStringLiteral(".tmp")))
        rest.chop(4);
    const qsizetype dot = rest.lastIndexOf(u'.');
    // Take target "Ledger.mdb" and the name ".Ledger.mdb.aB3xYz.tmp". Here rest is
    // ".Ledger.mdb.aB3xYz", its last dot is at 11, six characters follow it, and dot + 1 equals
    // the prefix length 12, so the name is accepted. The last test turns away
    // ".Ledger.mdb.x.aB3xYz", which belongs to another target.
    if (dot <= 0 || rest.size() - dot - 1 != 6 || (!prefix.isEmpty() && dot + 1 != prefix.size()))
        return false;
    // With no target, the part before the suffix has to end in ".mdb" (any case).
    if (target.isEmpty() && !rest.left(dot).endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive))
        return false;
    // The suffix has to be six ASCII letters or digits, as the constructor makes them.
    for (QChar c : rest.mid(dot + 1))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

// Removes `path` if no running program holds it.
bool removeIfAbandoned(const QString& path)
{
    const QByteArray name = encoded(path);
    // O_NOFOLLOW refuses a symlink, and O_NONBLOCK keeps open from waiting on a FIFO of a matching
    // name. The S_ISREG test below then skips anything but a regular file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat held = {};
    struct stat now = {};
    // A live WorkFile holds LOCK_EX, so LOCK_NB fails at once and its file stays. Comparing the
    // lstat of the name with the locked descriptor ensures the name still points at the locked
    // file before it is unlinked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(name.constData(), &now) == 0 && sameFile(held, now))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

unsigned NewFileMode(unsigned modeOf)
{
    // For example, mode 0664 with umask 022 gives 0644. The 0666 mask also drops the type, execute
    // and setuid bits.
    return modeOf & 0666 & ~readUmask();
}

unsigned SharedFolderMode(const QString& folder, unsigned mode)
{
    struct stat info = {};
    if (::stat(encoded(folder).constData(), &info) != 0 || !(info.st_mode & S_IWGRP))
        return mode;
    // This copies the owner's read and write bits to the group: 0600 gives 0660, 0644 gives 0664
    // (0600 >> 3 = 060).
    return mode | ((mode & 0600) >> 3);
}

ScopedNoReplaceRenameCalls::ScopedNoReplaceRenameCalls(NoReplaceRenameCalls replacement)
    : m_before(calls())
{
    calls() = replacement;
}

ScopedNoReplaceRenameCalls::~ScopedNoReplaceRenameCalls()
{
    calls() = m_before;
}

void RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = encoded(from), t = encoded(to);
    // EEXIST always means the target exists. Other errors fall through to the next way only when
    // wayMissing says the file system lacks this one; otherwise they are raised.
    if (calls().renameNoReplace(f.constData(), t.constData()) == 0) {
        syncFolderOf(to);
        return;
    }
    if (errno == EEXIST)
        raiseExists(to);
    if (!wayMissing(errno))
        raise(errno, QStringLiteral("Renaming"), from);
    // link never replaces an existing name. Once it succeeds, the source name is unlinked and that
    // result is ignored.
    if (calls().link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        syncFolderOf(to);
        return;
    }
    if (errno == EEXIST)
        raiseExists(to);
    if (!wayMissing(errno))
        raise(errno, QStringLiteral("Renaming"), from);
    renameOverPlaceholder(f, t, to);
    syncFolderOf(to);
}

void ReplaceKeepingPrevious(const QString& file, const QString& replacement,
                            const QString& previous)
{
    const QByteArray from = encoded(file), with = encoded(replacement), kept = encoded(previous);
    struct stat old = {};
    // The replacement takes the old file's bits before it appears under the name. A missing old
    // file leaves the replacement's bits as they are.
    if (::stat(from.constData(), &old) == 0)
        ::chmod(with.constData(),
                SharedFolderMode(QFileInfo(file).absolutePath(), NewFileMode(old.st_mode)));
    // The link keeps the old content under `previous` while `file` still names it, and rename then
    // swaps in the replacement in one step. If the rename fails, the extra link is removed and
    // `file` still holds the old content.
    if (calls().link(from.constData(), kept.constData()) == 0) {
        syncFolderOf(file);
        if (::rename(with.constData(), from.constData()) != 0) {
            const int err = errno;
            ::unlink(kept.constData());
            raise(err, QStringLiteral("Replacing"), file);
        }
        syncFolderOf(file);
        return;
    }
    if (errno == EEXIST)
        raiseExists(previous);
    if (!wayMissing(errno))
        raise(errno, QStringLiteral("Keeping the previous version of"), file);
    // No hard links here (FAT, exFAT): the file is moved aside and the replacement takes its
    // name. A failure between the two leaves both under the names the messages give.
    RenameNoReplace(file, previous);
    if (::rename(with.constData(), from.constData()) != 0) {
        const int err = errno;
        ::rename(kept.constData(), from.constData());
        raise(err, QStringLiteral("Replacing"), file);
    }
    syncFolderOf(file);
}

QString WorkFile::namePattern(const QString& targetFileName)
{
    return u'.' + (targetFileName.isEmpty() ? QStringLiteral("*") : targetFileName) +
           QStringLiteral(".??????.tmp");
}

WorkFile::WorkFile(const QString& target, const QString& modeOf)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    struct stat source = {};
    // Only the permission bits are taken. Without a `modeOf` file, 0666 goes to open and the umask
    // narrows it.
    const mode_t mode =
        ::stat(encoded(modeOf).constData(), &source) == 0 ? source.st_mode & 0666 : 0666;
    const QFileInfo info(m_target);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The loop repeats until a name is both created and locked. Name clashes or lost races are
    // retried, and the error is raised once attempt passes 100.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
        m_path = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' + suffix +
                 QStringLiteral(".tmp");
        // The kernel applies the umask (or the folder's default ACL) to `mode`.
        m_fd = ::open(encoded(m_path).constData(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd < 0) {
            if (errno != EEXIST || attempt > 100)
                raiseFolder(errno, info.absolutePath(), m_path);
            continue;
        }
        // Held until the file is placed or removed: this tells a clean-up that it is in use. A
        // clean-up that came between the open and the lock has removed it: start again.
        struct stat made = {};
        struct stat named = {};
        // Unequal device and inode numbers mean the name was unlinked, and possibly reused,
        // between the open and the lock.
        if (::flock(m_fd, LOCK_EX) != 0 || ::fstat(m_fd, &made) != 0 ||
            ::lstat(encoded(m_path).constData(), &named) != 0 || !sameFile(made, named)) {
            ::close(m_fd);
            m_fd = -1;
            if (attempt > 100)
                raise(EIO, QStringLiteral("Writing"), m_target);
            continue;
        }
        // The group bits are widened after creation because the umask has already cut open's mode.
        // When nothing changes, no fchmod is made.
        if (const unsigned shared = SharedFolderMode(info.absolutePath(), made.st_mode & 0666);
            shared != (made.st_mode & 0666))
            ::fchmod(m_fd, shared);
    }
}

WorkFile::~WorkFile()
{
    // Once placed, the file lives under the target's name, so m_path is left alone.
    if (!m_placed)
        ::unlink(encoded(m_path).constData());
    release();
}

void WorkFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void WorkFile::copyFrom(const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EngineError(EngineError::NotFound,
                          QStringLiteral("The file \"%1\" cannot be read: %2")
                              .arg(nameOf(source), in.errorString()));
    // The buffer is 64 KiB; read() returns 0 at end of file and a negative count on error.
    char buffer[1 << 16];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0)
            throw EngineError(EngineError::IoError,
                              QStringLiteral("The file \"%1\" cannot be read: %2")
                                  .arg(nameOf(source), in.errorString()));
        if (got == 0)
            break;
        write(QByteArray::fromRawData(buffer, got));
    }
}

void WorkFile::write(const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        // A short write continues from `done`, and EINTR retries the same write.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise(errno, QStringLiteral("Writing"), m_target);
        }
        done += n;
    }
}

void WorkFile::flush()
{
    if (::fsync(m_fd) != 0)
        raise(errno, QStringLiteral("Writing"), m_target);
}

void WorkFile::placeNoReplace()
{
    flush();
    RenameNoReplace(m_path, m_target);
    // m_placed is set only after the rename succeeds, so a throw leaves the work file for the
    // destructor to remove.
    m_placed = true;
    release();
}

void WorkFile::placeReplacing()
{
    flush();
    // rename replaces an existing target in one step.
    if (::rename(encoded(m_path).constData(), encoded(m_target).constData()) != 0) {
        const int err = errno;
        // Permission errors are reported as a folder problem, because a rename needs write access
        // to the target's folder.
        if (err == EACCES || err == EPERM || err == EROFS)
            raiseFolder(err, QFileInfo(m_target).absolutePath(), m_target);
        raise(err, QStringLiteral("Replacing"), m_target);
    }
    m_placed = true;
    release();
    syncFolderOf(m_target);
}

void WorkFile::placeKeepingPrevious(const QString& previous)
{
    flush();
    ReplaceKeepingPrevious(m_target, m_path, previous);
    m_placed = true;
    release();
}

int RemoveLeftoverWorkFiles(const QString& folder, const QString& targetFileName)
{
    const QDir dir(folder);
    // NoSymLinks keeps symlinks with matching names out of the clean-up.
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : entries) {
        if (!isWorkFileName(name, targetFileName))
            continue;
        const QString path = dir.filePath(name);
        if (name.endsWith(QStringLiteral("-journal"))) {
            // A journal goes with its work file; one whose work file is gone belongs to nobody.
            if (!QFileInfo::exists(path.chopped(8)) && QFile::remove(path))
                ++removed;
        } else if (removeIfAbandoned(path)) {
            ++removed;
            // The journal counts on its own, so an abandoned work file with its journal adds 2.
            if (QFile::remove(path + QStringLiteral("-journal")))
                ++removed;
        }
    }
    return removed;
}

} // namespace tavrel
