/*
 * Takes and drops an exclusive, non-blocking advisory flock() on a hidden file beside a staging
 * file. tryLock opens or creates that file, refuses anything but a regular file, and keeps the
 * descriptor in m_fd, which is the only record that the lock is held; unlock and the destructor
 * release it.
 */
#include "reports/StagingLock.h"

#include "data/EngineError.h"
#include "data/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

StagingLock::StagingLock(QString stagingPath) : m_path(std::move(stagingPath)) {}

StagingLock::~StagingLock()
{
    unlock();
}

QString StagingLock::lockPathOf(const QString& stagingPath)
{
    const QFileInfo staging(stagingPath);
    // For "/data/Reports.mdb" this gives "/data/.Reports.mdb.lock", in the staging file's own
    // folder.
    return staging.absoluteDir().filePath(u'.' + staging.fileName() + QStringLiteral(".lock"));
}

QString StagingLock::inUseMessage(const QString& stagingPath)
{
    return QStringLiteral("The report staging file \"%1\" is in use by another copy of Tavrel "
                          "on this data folder, which is showing a report from it.\n\nTry "
                          "again once that report is closed.")
        .arg(QFileInfo(stagingPath).fileName());
}

bool StagingLock::tryLock()
{
    // A second call while the lock is held succeeds at once without opening another descriptor.
    if (isLocked())
        return true;
    const QByteArray path = QFile::encodeName(lockPathOf(m_path));
    // Never through a symbolic link, as the folder's own lock file.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    // Another user of the folder may not write the lock file the first one made; flock() works
    // as well on a file opened for reading.
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info = {};
    // A file that fstat cannot read, or that is not a regular file (a directory, a FIFO), is
    // refused like a symbolic link: ELOOP is set so the error below reports it.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
        errno = ELOOP;
    }
    if (fd < 0) {
        // errno is copied first because building the message may change it.
        const int err = errno;
        throw EngineError(EngineError::IoError,
                          QStringLiteral("The report staging file \"%1\" cannot be locked for "
                                         "this report (\"%2\"): %3")
                              .arg(QFileInfo(m_path).fileName(),
                                   QDir::toNativeSeparators(QString::fromLocal8Bit(path)),
                                   SystemErrorText(err)));
    }
    int rc;
    // A signal that interrupts flock() is retried rather than reported.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // EWOULDBLOCK means another process holds the lock, the only failure returned as false
        // instead of thrown; the descriptor is closed either way, so m_fd stays -1.
        if (err == EWOULDBLOCK)
            return false;
        throw EngineError(EngineError::IoError,
                          QStringLiteral("The report staging file \"%1\" cannot be locked: %2")
                              .arg(QFileInfo(m_path).fileName(), SystemErrorText(err)));
    }
    m_fd = fd;
    return true;
}

void StagingLock::unlock()
{
    // Does nothing when no lock is held, so the destructor after an explicit unlock adds nothing.
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tavrel
