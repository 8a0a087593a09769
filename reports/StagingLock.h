#pragma once

#include <QString>

namespace tavrel {

// Keeps a report staging file ("\Reports.mdb", "\Accts Report.mdb") to one program while it
// stages and shows a report from it. A data folder may be shared by several running copies of
// Ledger, and each empties, fills and reads the same staging tables: without this, a second
// program's report would be staged among the first one's rows and both would print the sum.
//
// The lock is an advisory flock() on a small hidden file beside the staging file (never on the
// staging file itself, whose locks belong to the database engine). The kernel drops it when the
// program ends, however it ends.
class StagingLock
{
public:
    explicit StagingLock(QString stagingPath);
    ~StagingLock();
    StagingLock(const StagingLock&) = delete;
    StagingLock& operator=(const StagingLock&) = delete;

    // Takes the lock without waiting; false when another program holds it. Throws EngineError
    // when the lock file cannot be made or opened.
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // ".Reports.mdb.lock" for "Reports.mdb".
    static QString lockPathOf(const QString& stagingPath);
    // What the user is told when another program holds the staging file.
    static QString inUseMessage(const QString& stagingPath);

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace tavrel
