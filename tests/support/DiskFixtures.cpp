/*
 * Sets up disk conditions for tests: a mounted FAT file system, a temporary umask, a reader of
 * permission bits and a child process run under a file size limit. FatFolder's constructor checks
 * for the superuser and mkfs.vfat, makes and formats an image, then tries a kernel loop mount and
 * falls back to fusefat. Each failed step stores a reason and stops, and the destructor unmounts
 * only when a mount succeeded. The local run() helper launches every outside command and reports
 * success only on a clean exit with code 0.
 */
#include "tests/support/DiskFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tavrel::test {

namespace {

// Stdout and stderr are merged so that `output` holds the tool's error text. After 60 seconds the
// process is killed and false is returned with `output` left untouched; otherwise `output` is
// filled even when the command failed.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

FatFolder::FatFolder()
{
    const QString image = m_dir.filePath(u"fat.img"_s);
    m_mountPoint = m_dir.filePath(u"mnt"_s);
    QDir().mkpath(m_mountPoint);
    const QString mkfs =
        QStandardPaths::findExecutable(u"mkfs.vfat"_s, {u"/usr/sbin"_s, u"/sbin"_s});
    // The superuser check comes before any image is written, so a non-root run leaves only the
    // empty mnt folder.
    if (::geteuid() != 0) {
        m_reason = u"mounting a FAT image needs the superuser"_s;
        return;
    }
    if (mkfs.isEmpty()) {
        m_reason = u"mkfs.vfat (dosfstools) is not installed"_s;
        return;
    }
    {
        QFile f(image);
        // Resize grows the new file to 16 MiB, the size mkfs.vfat then formats.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(16 * 1024 * 1024)) {
            m_reason = u"no room for the image"_s;
            return;
        }
    }
    QString output;
    if (!run(mkfs, {image}, &output)) {
        m_reason = u"mkfs.vfat failed: "_s + output;
        return;
    }
    QString kernel;
    // The kernel's message is kept so the final reason can report both mount attempts.
    if (run(u"mount"_s, {u"-t"_s, u"vfat"_s, u"-o"_s, u"loop"_s, image, m_mountPoint}, &kernel)) {
        m_mounted = true;
        m_driver = u"vfat"_s;
        return;
    }
    const QString fuse = QStandardPaths::findExecutable(u"fusefat"_s);
    // This text appears in the reason when fusefat is absent, since run() is never called to
    // replace it.
    QString fuseOutput = u"fusefat is not installed"_s;
    if (!fuse.isEmpty() && run(fuse, {u"-o"_s, u"rw+"_s, image, m_mountPoint}, &fuseOutput)) {
        m_mounted = true;
        m_driver = u"fusefat"_s;
        return;
    }
    m_reason =
        u"no FAT file system can be mounted here (kernel: %1; FUSE: %2)"_s.arg(kernel, fuseOutput);
}

FatFolder::~FatFolder()
{
    // If a plain unmount fails, for example because the mount is busy, a lazy unmount detaches it
    // before QTemporaryDir removes the folder after this body.
    if (m_mounted && !run(u"umount"_s, {m_mountPoint}))
        run(u"umount"_s, {u"-l"_s, m_mountPoint});
}

// umask() returns the previous mask, which the destructor restores.
ScopedUmask::ScopedUmask(unsigned mask) : m_before(::umask(mask)) {}

ScopedUmask::~ScopedUmask()
{
    ::umask(m_before);
}

unsigned modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Masking drops the file type bits: a regular file's 0100644 gives 0644. A failed stat returns
    // 0, the same value as a real mode 0000.
    return info.st_mode & 07777;
}

// The child sets the limit, runs `work` and sends its result through the pipe. The parent reads
// until end of file and then reaps the child. Writing past the limit raises SIGXFSZ, which kills
// the child, so `signal` is SIGXFSZ and `text` is empty.
ChildEnding runWithFileSizeLimit(qint64 limitBytes, const std::function<QString()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, u"no pipe"_s};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The child starts with the signal's default action, as a program does.
        std::signal(SIGXFSZ, SIG_DFL);
        // The soft and hard limits are equal, so `work` cannot raise its own limit.
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const QByteArray text = work().toUtf8();
        if (::write(fds[1], text.constData(), size_t(text.size())) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    // This read sees end of file only because the parent closed its own write end above; otherwise
    // the loop would block even after the child exits.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildEnding ending;
    // A child that exits normally, with any code, reports signal 0.
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ending.text = QString::fromUtf8(text);
    return ending;
}

} // namespace tavrel::test
