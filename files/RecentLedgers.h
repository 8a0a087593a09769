#pragma once

#include <QString>
#include <QStringList>

namespace tavrel {

// The ledger files opened last in a data folder, newest first, for the File menu. Kept in the
// folder's small hidden file ".tavrel-recent" (one file name a line), written whole under a
// temporary name, so that the list goes with the books and every user of a shared folder sees
// the same. Losing the list loses nothing else: failures to read or write it are ignored.
class RecentLedgers
{
public:
    explicit RecentLedgers(QString folder);

    // How many names the list keeps.
    static constexpr int kept = 6;
    static QString fileName(); // ".tavrel-recent"

    // The file names (no folder) of the list that the folder still holds, newest first.
    QStringList names() const;
    // Puts `storedName` ("\Acme 2004 Ledger.mdb") at the top; returns false when the list could
    // not be written.
    bool add(const QString& storedName) const;

private:
    QStringList read() const;

    QString m_folder;
};

} // namespace tavrel
