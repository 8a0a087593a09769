#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace tavrel::test {

// A small FAT file system of its own (no hard links, no permission bits), made with mkfs.vfat
// and mounted through the kernel (a loop device) or, where the kernel has no FAT driver, through
// fusefat. path() is empty and reason() says why when this machine cannot mount one (not root,
// no dosfstools, no loop device or FUSE).
class FatFolder
{
public:
    FatFolder();
    ~FatFolder();
    FatFolder(const FatFolder&) = delete;
    FatFolder& operator=(const FatFolder&) = delete;

    QString path() const { return m_mounted ? m_mountPoint : QString(); }
    QString reason() const { return m_reason; }
    // How it was mounted ("vfat" or "fusefat").
    QString driver() const { return m_driver; }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_reason;
    QString m_driver;
    bool m_mounted = false;
};

// Sets the process's umask for the object's life.
class ScopedUmask
{
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned m_before;
};

// The permission bits of `path` (0644 and the like).
unsigned modeOf(const QString& path);

// How `work`, run in a child process whose file size limit is `limitBytes`, ended: killed by a
// signal (its number), or what it returned.
struct ChildEnding
{
    int signal = 0;
    QString text;
};
ChildEnding runWithFileSizeLimit(qint64 limitBytes, const std::function<QString()>& work);

} // namespace tavrel::test
