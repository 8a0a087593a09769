#pragma once

#include "data/AppFolderLock.h"
#include "data/Clock.h"
#include "data/DataFolder.h"
#include "data/StoredFileName.h"

#include <QString>

#include <functional>
#include <memory>

namespace tavrel {

// The application-wide values of one run of the program, owned by Main and handed to every
// window that needs them. Only main() asks where the program lives and which data folder it uses
// (DataFolder); everything else reads `folder` and, for shipped files, shippedPath().
struct AppContext
{
    QString folder;                 // the data folder: ledgers, start-up settings, staging files
    QString programFolder;          // the shipped files; empty when `folder` holds them too
    QString folderDescription;      // where `folder` is and why, for the About box
    QString LedgerFileName;         // current ledger file, "\Acme 2004 Ledger.mdb"
    QString CurrentMonthTotalField; // "Jan Total" ... "Dec Total"
    QString CurrentTaxYear;
    bool AccessDenied = false;
    QString ReportName;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    // Changes the mode of this program's lock on the data folder (AppFolderLock::tryLock): a
    // window that replaces the ledger file under its name takes it exclusively first, so that no
    // other copy of Ledger goes on writing to the file it replaces. Unset when nothing holds one.
    std::function<bool(AppFolderLock::Mode)> lockFolder;

    QString pathOf(const QString& storedName) const
    {
        return StoredFileName(storedName).pathIn(folder);
    }
    QString ledgerPath() const { return pathOf(LedgerFileName); }
    // A shipped file (a report template, the help): the data folder's own copy when it has one,
    // else the program folder's.
    QString shippedPath(const QString& storedName) const
    {
        return DataFolder::shippedPath(folder, programFolder, storedName);
    }
};

} // namespace tavrel
