#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace tavrel {

class AccountsSpread;
class DataConnection;

// One account's name as a save changed it: the stored value before (perhaps no value) and after.
struct NameChange
{
    int account = 0;
    QVariant before;
    QVariant after;
};

// The chart of accounts as the accounts grid edits it. The grid shows the main window's
// ChartModel (AccountsSpread::showChart); these procedures write back what the user changed.
namespace ChartProcedures {

// Writes the names the user changed in the grid back to their chart rows as typed, in one
// transaction: all of them are saved or none. The other names are left as they are in the file,
// where another copy of the program may have changed them. Numbers and totals are never written.
// Gives the names that now differ from what the file held, for the undo history.
QList<NameChange> SaveAccounts(DataConnection& accounts, AccountsSpread& grid);

// Sets each account's name from `from` to `to` (the before or after of each change), in one
// transaction, only while every one of them still holds `from`: another copy of the program may
// have renamed one since. False, changing nothing, when one does not. Throws EngineError.
bool ChangeNames(DataConnection& accounts, const QList<NameChange>& changes, bool reverse);

} // namespace ChartProcedures
} // namespace tavrel
