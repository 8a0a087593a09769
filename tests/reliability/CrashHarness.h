#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <random>

namespace tavrel::test {

// Starts the crash worker again and again, kills it with SIGKILL at a random moment of its work,
// and after every kill checks what must hold in the files.
struct CrashStats
{
    int kills = 0;
    int survived = 0;         // kills after which every check passed
    int doneReported = 0;     // operations the worker reported finished
    int inFlight = 0;         // operations cut short, found either whole or absent
    int leftoverFiles = 0;    // temporary files a killed run left behind
    QStringList problems;     // every check that failed, with the kill it followed
    QStringList errorsShown;  // the error numbers a user would have been shown
    int refusedAsChanged = 0; // deletions refused because the entry had changed meanwhile
    int wrongDeletions = 0;   // entries gone that no one deleted as the entry they saw
};

class CrashHarness
{
public:
    CrashHarness(QString workerPath, unsigned seed, int maxDelayMs);

    // Posting and deleting on a ledger: integrity, totals equal to the entries, every entry
    // reported posted present once, every entry reported deleted absent.
    CrashStats journal(const QString& ledger, int kills);
    // Two workers posting and deleting on the same two accounts for `seconds`, then the same
    // checks: no update lost, every reported entry there once.
    CrashStats contention(const QString& ledger, int seconds);
    // Two copies of the program on one month for `seconds`, each deleting the newest entry it
    // saw and posting a new one: no copy may delete an entry other than the one it saw.
    CrashStats copies(const QString& ledger, int seconds);
    // Compacting the four files of `folder`: each is always complete under its own name, and the
    // ledger's content is unchanged.
    CrashStats compaction(const QString& folder, const QString& ledgerStored, int kills);
    // Backing `ledger` up to `copy`: the copy, once there, is always a complete snapshot.
    CrashStats backup(const QString& ledger, const QString& copy, int kills);

    // Creating ledger files in `folder`: every "* Ledger.mdb" the worker made is, under its own
    // name, either absent or a complete ledger stamped with its company, and the "Startup" row
    // always names a complete ledger file.
    CrashStats creation(const QString& folder, int kills);

private:
    QStringList runTwo(const QString& mode, const QString& ledger, int firstSeed, int seconds,
                       CrashStats& stats);
    // Runs the worker with `args` until it is ready, lets it work for a random moment, kills it,
    // and returns the lines it finished.
    QStringList runAndKill(const QStringList& args);

    QString m_worker;
    std::mt19937 m_rng;
    int m_maxDelayMs;
};

// A digest of everything a ledger holds: the entries of every month and the chart's totals.
QString ledgerFingerprint(const QString& path);
// "ok", or what SQLite's integrity check found.
QString integrityOf(const QString& path);

} // namespace tavrel::test
