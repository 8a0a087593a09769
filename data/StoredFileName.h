#pragma once

#include <QString>

namespace tavrel {

// A data file's name as the settings store it: relative to the application folder, beginning
// with a backslash ("\Acme 2004 Ledger.mdb"). pathIn() is the one place that turns such a name
// into a path on this platform.
class StoredFileName
{
public:
    explicit StoredFileName(QString stored);
    static StoredFileName fromFileName(const QString& fileName);

    static const QString& DefaultLedger(); // "\Ledger.mdb": the blank template, holds the password
    static const QString& Startup();       // "\LedgerStartup.mdb"
    static const QString& Reports();       // "\Reports.mdb"
    static const QString& AcctsReport();   // "\Accts Report.mdb"
    static const QString& NewMarker();     // "NEW": no ledger file made yet

    const QString& stored() const { return m_stored; }
    // The name without the leading backslash.
    QString fileName() const;
    // The file in `folder`. Names match without regard to case, as on the platform the data
    // files come from: when the exact name is absent, a file differing only in case is used.
    QString pathIn(const QString& folder) const;

private:
    QString m_stored;
};

} // namespace tavrel
