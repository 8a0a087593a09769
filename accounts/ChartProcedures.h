#pragma once

namespace tavrel {

class AccountsSpread;
class DataConnection;

// The chart of accounts as the accounts grid edits it. The grid shows the main window's
// ChartModel (AccountsSpread::showChart); these procedures write back what the user changed.
namespace ChartProcedures {

// Writes the names the user changed in the grid back to their chart rows as typed, in one
// transaction: all of them are saved or none. The other names are left as they are in the file,
// where another copy of the program may have changed them. Numbers and totals are never written.
void SaveAccounts(DataConnection& accounts, AccountsSpread& grid);

} // namespace ChartProcedures
} // namespace tavrel
