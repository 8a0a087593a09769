#pragma once

#include <QString>

namespace tavrel {

// The lock that keeps the repair utility and running copies of Ledger apart. A file may be
// renamed while another program has it open, so replacing a data file under a running Ledger
// would silently lose everything it writes afterwards. Every running Ledger holds this lock
// shared for its whole run; dbrepair holds it exclusively while it compacts or repairs.
//
// The lock is an advisory flock() on a small file in the application folder. The kernel drops it
// when the process ends, however it ends, so a crash never leaves the folder locked. The file
// itself stays: removing it would let two processes lock two different files of the same name.
class AppFolderLock
{
public:
    enum class Mode
    {
        Shared,
        Exclusive
    };

    explicit AppFolderLock(QString folder);
    ~AppFolderLock();
    AppFolderLock(const AppFolderLock&) = delete;
    AppFolderLock& operator=(const AppFolderLock&) = delete;

    // Takes the lock without waiting. False when another process holds it in a mode that
    // conflicts; throws EngineError when the lock file cannot be made or opened (a read-only
    // folder, for instance). A refusal leaves no lock held, also one held before in another mode.
    bool tryLock(Mode mode);
    void unlock();
    bool isLocked() const { return m_locked; }

    static QString fileName(); // ".tavrel.lock"
    QString path() const;

private:
    QString m_folder;
    int m_fd = -1;
    bool m_locked = false;
};

} // namespace tavrel
