#pragma once

#include "data/Clock.h"
#include "data/StoredFileName.h"

#include <QString>

#include <memory>

namespace tavrel {

// The application-wide values of one run of the program, owned by Main and handed to every
// window that needs them. Only Main asks where the program lives; everything else reads `folder`.
struct AppContext
{
    QString folder;                 // the application folder
    QString LedgerFileName;         // current ledger file, "\Acme 2004 Ledger.mdb"
    QString CurrentMonthTotalField; // "Jan Total" ... "Dec Total"
    QString CurrentTaxYear;
    bool AccessDenied = false;
    QString ReportName;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();

    QString pathOf(const QString& storedName) const
    {
        return StoredFileName(storedName).pathIn(folder);
    }
    QString ledgerPath() const { return pathOf(LedgerFileName); }
};

} // namespace tavrel
