#pragma once

#include <QString>

#include <functional>

namespace tavrel {

struct AppContext;
class Database;
class MessageBoxes;

enum class CreateOutcome
{
    Created,  // the file exists, is registered in "Startup" and stamped
    Refused,  // a message said what is wrong; nothing was written
    Declined, // the user cancelled the confirmation; nothing was written
};
enum class CreateFocus
{
    None,
    CompanyName,
    TaxYear
};

struct CreateResult
{
    CreateOutcome outcome;
    CreateFocus focus = CreateFocus::None; // the field that takes the focus afterwards
};

// Makes a new ledger file, "<company> <year> Ledger.mdb", as a copy of the blank ledger of the
// application folder, registers it in the "Startup" row (company, year, month 0, tab 0) and
// stamps its own "Company Setup" row; sets ctx.LedgerFileName and ctx.CurrentTaxYear.
//
// Refused with a message: an empty company name or tax year, a year outside 1900 to 2400, a
// company name that cannot be part of a file name, a ledger file of that name already there (in
// any case of letters). The copy is made under a temporary name, stamped and only then given its
// name, so a failure never leaves a half file and no existing file is ever replaced.
//
// Every database connection of the process is closed before the copy (callers re-bind).
// Failures from then on throw EngineError; the callers decide how the program ends.
//
// `beforeSwitch` runs once the user has confirmed and before anything is written: the main
// window closes the setup window there, so that the setup window's own saving of the company
// name and tax year goes to the file it was showing and cannot overwrite the new file's.
//
// `fill`, when given, writes into the new file before it gets its name (the next year's file
// takes this year's account names and particulars there); a failure in it leaves no file.
CreateResult CreateLedgerFile(AppContext& ctx, MessageBoxes& boxes, const QString& company,
                              const QString& taxYear,
                              const std::function<void()>& beforeSwitch = {},
                              const std::function<void(Database&)>& fill = {});

// The number a tax-year text begins with: "2004" is 2004, "20x" is 20, "x" is 0.
int TaxYearValue(const QString& taxYear);
// The stored name of the ledger file for a company and year: "\Acme 2004 Ledger.mdb".
QString LedgerStoredName(const QString& company, const QString& taxYear);

} // namespace tavrel
