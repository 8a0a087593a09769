#pragma once

#include <QString>

namespace tavrel {

class AccountsSpread;
class DataConnection;
class TwoColumnPicker;

// The chart of accounts as the main window shows it: the grid and the two account pickers, all
// filled by walking the connection to "Chart Of Accounts" in the table's own order. Callers pass
// the main window's `Accounts` connection; every procedure re-reads it first.
namespace ChartProcedures {

// Refills the grid (numbers, names, the totals of `monthTotalField`, the year-to-date totals,
// subtotals) and both pickers (as LoadCombos does) in one walk of the chart. A cell whose field cannot be read is left as it was; a
// chart that cannot be re-read throws EngineError.
void LoadAccounts(DataConnection& accounts, const QString& monthTotalField, AccountsSpread& grid,
                  TwoColumnPicker* expensePicker, TwoColumnPicker* incomePicker);
// Recomputes the subtotal rows and "Total Expenses" from the amounts shown.
void RecomputeTotals(AccountsSpread& grid);
// Writes every name of the grid back to its chart row as typed, in one transaction: all names
// are saved or none. Numbers and totals are never written.
void SaveAccounts(DataConnection& accounts, const AccountsSpread& grid);
// Refills both pickers with the accounts that have a name (blanks only count as none): chart
// rows 1 to 65 into the expense picker, the next 20 into the income picker. Either may be null.
void LoadCombos(DataConnection& accounts, TwoColumnPicker* expensePicker,
                TwoColumnPicker* incomePicker);

} // namespace ChartProcedures
} // namespace tavrel
