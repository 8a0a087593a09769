#pragma once

#include <QString>

namespace tavrel::BlankFiles {

// The data files that ship in the application folder. Each writes a new file at `path` (which
// must not exist) under a temporary name and renames it when complete.
void makeLedger(const QString& path);      // "Ledger.mdb", the blank ledger and template
void makeStartup(const QString& path);     // "LedgerStartup.mdb", "Ledger Data Base Name" = "NEW"
void makeReports(const QString& path);     // "Reports.mdb", empty staging tables
void makeAcctsReport(const QString& path); // "Accts Report.mdb", empty staging table

// All four into `folder`, replacing none: existing files keep their rows and are brought up to
// the current layout.
void makeAll(const QString& folder);

// The starter name of an account in the blank ledger, or the empty text.
QString starterAccountName(int accountNumber);

} // namespace tavrel::BlankFiles
