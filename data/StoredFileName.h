#pragma once

#include <QString>

namespace tavrel {

// A data file's name as the settings store it: relative to the application folder, beginning
// with a backslash ("\Acme 2004 Ledger.mdb"). pathIn() is the one place that turns such a name
// into a path on this platform, and it only ever gives a file of the application folder itself:
// names are read from files, and a name such as "\..\outside\Evil Ledger.mdb" must not lead
// the program's reads, renames and copies out of the folder.
class StoredFileName
{
public:
    explicit StoredFileName(QString stored);
    static StoredFileName fromFileName(const QString& fileName);
    // The value of a setting that names a file ("Ledger Data Base Name"). Throws EngineError
    // naming the setting and the value when the value is not one file of the folder.
    static StoredFileName fromSetting(const QString& setting, const QString& value);

    static const QString& DefaultLedger(); // "\Ledger.mdb": the blank template, holds the password
    static const QString& Startup();       // "\LedgerStartup.mdb"
    static const QString& Reports();       // "\Reports.mdb"
    static const QString& AcctsReport();   // "\Accts Report.mdb"
    static const QString& NewMarker();     // "NEW": no ledger file made yet

    const QString& stored() const { return m_stored; }
    // The name without the leading backslash.
    QString fileName() const;
    // True when the name is one file of the application folder: not empty, no folder part, not
    // "." or "..".
    bool isInFolder() const;
    // fileName(), refused with EngineError when the name is not in the folder.
    QString fileNameInFolder() const;
    // The file in `folder`; throws EngineError when the name is not in the folder. Names match
    // without regard to case, as on the platform the data files come from: when the exact name is
    // absent, a file differing only in case is used.
    QString pathIn(const QString& folder) const;

private:
    QString m_stored;
};

} // namespace tavrel
