#pragma once

#include <QString>
#include <QStringList>

namespace tavrel {

class AccountsSpread;
class DataConnection;
class TwoColumnPicker;

// The chart of accounts as the main window shows it: the grid and the two account pickers, all
// filled by walking the connection to "Chart Of Accounts" in the table's own order. Callers pass
// the main window's `Accounts` connection; every procedure re-reads it first.
namespace ChartProcedures {

// Refills the grid (numbers, names, the totals of `monthTotalField`, the year-to-date totals,
// subtotals) and both pickers (as LoadCombos does) in one walk of the chart. A cell whose field
// cannot be read is left as it was; a chart that cannot be re-read throws EngineError. Returns
// what RecomputeTotals returns.
QStringList LoadAccounts(DataConnection& accounts, const QString& monthTotalField,
                         AccountsSpread& grid, TwoColumnPicker* expensePicker,
                         TwoColumnPicker* incomePicker);
// Recomputes the subtotal rows and "Total Expenses" from the amounts shown, in exact arithmetic.
// A sum that would leave the range of amounts, or that includes a damaged total, shows why
// instead of a figure; the result describes each such sum, naming the account, and is empty
// when every sum could be shown.
QStringList RecomputeTotals(AccountsSpread& grid);
// Writes the names the user changed in the grid back to their chart rows as typed, in one
// transaction: all of them are saved or none. The other names are left as they are in the file,
// where another copy of the program may have changed them. Numbers and totals are never written.
void SaveAccounts(DataConnection& accounts, AccountsSpread& grid);
// Refills both pickers with the accounts that have a name (blanks only count as none): chart
// rows 1 to 65 into the expense picker, the next 20 into the income picker. Either may be null.
void LoadCombos(DataConnection& accounts, TwoColumnPicker* expensePicker,
                TwoColumnPicker* incomePicker);

} // namespace ChartProcedures
} // namespace tavrel
