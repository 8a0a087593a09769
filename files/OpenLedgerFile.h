#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavrel {

struct AppContext;
class MessageBoxes;

// The ledger files of `folder` that the open window offers: every file whose name ends in
// "Ledger.mdb" in any mix of capitals, sorted by name; not the blank template "Ledger.mdb".
QStringList LedgerFileCandidates(const QString& folder);

enum class OpenOutcome
{
    Opened,          // the "Startup" row and `LedgerFileName` name the file; the caller rebinds
    NothingSelected, // told the user to choose a file; nothing changed
    Refused,         // not a usable ledger file, or the row could not be written: told the user
                     // with the file's name; the previous file is still current
};

// Makes `fileName` (a name in the application folder, no folder part) the current ledger file:
// refuses the blank template, checks that it is a ledger file (brought up to the current layout)
// with its "Company Setup" row, then writes the "Startup" row
// ("Ledger Data Base Name", the file's own company name and tax year, month 0, tab 0) and sets
// `LedgerFileName` and `CurrentTaxYear`. Everything is checked before anything is written, so a
// refused file leaves the row and the context as they were.
//
// `beforeSwitch` runs once the file has passed its checks and before the row is written: the
// main window closes the setup window there, so that the setup window's own saving of the
// company name and tax year cannot overwrite what the opened file brings.
OpenOutcome OpenLedgerFile(AppContext& context, const QString& fileName, MessageBoxes& boxes,
                           const std::function<void()>& beforeSwitch = {});

} // namespace tavrel
