#include "data/AppFolderLock.h"

#include "data/EngineError.h"
#include "data/SystemError.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

AppFolderLock::AppFolderLock(QString folder) : m_folder(std::move(folder)) {}

AppFolderLock::~AppFolderLock()
{
    unlock();
}

QString AppFolderLock::fileName()
{
    return QStringLiteral(".tavrel.lock");
}

QString AppFolderLock::path() const
{
    return QDir(m_folder).filePath(fileName());
}

bool AppFolderLock::tryLock(Mode mode)
{
    if (m_fd < 0) {
        // Never through a symbolic link: it would make this program create or lock a file
        // wherever the link points, and two programs could lock two different files.
        m_fd = ::open(QFile::encodeName(path()).constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat made = {};
        if (m_fd >= 0 && ::fstat(m_fd, &made) == 0 && made.st_uid == ::geteuid())
            ::fchmod(m_fd, SharedFolderMode(m_folder, made.st_mode & 0666));
        // Another user of the folder may not write the lock file the first one made; flock()
        // works as well on a file opened for reading.
        const int createError = m_fd < 0 ? errno : 0;
        if (m_fd < 0 && (errno == EACCES || errno == EROFS))
            m_fd = ::open(QFile::encodeName(path()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // No lock file, and none may be made: the folder cannot be written.
        if (m_fd < 0 && errno == ENOENT && (createError == EACCES || createError == EROFS))
            throw EngineError(
                EngineError::ReadOnly,
                QStringLiteral("Tavrel cannot write in its data folder \"%1\" (%2). "
                               "Give this user the right to write in it, or start "
                               "Tavrel with --data-folder and a folder this user "
                               "may write.")
                    .arg(QDir::toNativeSeparators(m_folder), SystemErrorText(createError)));
        struct stat info = {};
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
            errno = ELOOP;
        }
        if (m_fd < 0 && errno == ELOOP)
            throw EngineError(EngineError::NotFound,
                              QStringLiteral("The lock file \"%1\" of the application folder "
                                             "\"%2\" is a symbolic link or not a regular file, "
                                             "so Tavrel cannot lock the folder. Remove \"%1\" "
                                             "and try again.")
                                  .arg(fileName(), QDir::toNativeSeparators(m_folder)));
        if (m_fd < 0) {
            const int err = errno;
            throw EngineError(EngineError::NotFound,
                              QStringLiteral("The application folder \"%1\" cannot be locked: %2")
                                  .arg(QDir::toNativeSeparators(m_folder), SystemErrorText(err)));
        }
    }
    int rc;
    do
        rc = ::flock(m_fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EWOULDBLOCK) {
            const int err = errno;
            throw EngineError(EngineError::IoError,
                              QStringLiteral("The application folder \"%1\" cannot be locked: %2")
                                  .arg(QDir::toNativeSeparators(m_folder), SystemErrorText(err)));
        }
        // flock() may drop a lock it failed to convert, so a refusal leaves none held.
        unlock();
        return false;
    }
    m_locked = true;
    return true;
}

void AppFolderLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_locked = false;
}

} // namespace tavrel
