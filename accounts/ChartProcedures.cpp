#include "accounts/ChartProcedures.h"

#include "accounts/AccountGridLayout.h"
#include "accounts/AccountsSpread.h"
#include "data/DataConnection.h"
#include "data/Schema.h"
#include "data/TransactionGuard.h"

namespace tavrel::ChartProcedures {

namespace L = AccountGridLayout;
namespace Chart = Schema::Chart;

QList<NameChange> SaveAccounts(DataConnection& accounts, AccountsSpread& grid)
{
    QList<int> saved;
    QList<NameChange> changes;
    // Leaving the grid with no name typed writes nothing, and needs no ledger: an office server
    // out of reach is not reported for a save that had nothing to save.
    bool typed = false;
    for (const L::GroupBlock& g : L::groups())
        for (int row = g.accounts.first; row <= g.accounts.last && !typed; ++row)
            typed = grid.nameChanged(row);
    if (!typed)
        return changes;
    // A connection whose last opening failed (the server was out of reach) is opened again.
    if (!accounts.isOpen())
        accounts.Refresh();
    Recordset& rs = accounts.recordset();
    TransactionGuard transaction(rs.database());
    rs.MoveFirst();
    for (const L::GroupBlock& g : L::groups()) {
        for (int row = g.accounts.first; row <= g.accounts.last; ++row) {
            if (rs.Eof())
                break;
            // A name this copy did not change may have been changed by another copy since.
            if (grid.nameChanged(row)) {
                const QVariant before = rs.Value(Chart::AccountName);
                const QString after = grid.text(L::NameColumn, row);
                rs.Edit();
                rs.SetValue(Chart::AccountName, after);
                rs.Update();
                saved << row;
                if (before != QVariant(after))
                    changes.append({int(rs.Integer(Chart::AccountNumber)), before, after});
            }
            rs.MoveNext();
        }
    }
    transaction.commit();
    for (int row : saved)
        grid.markNameSaved(row);
    return changes;
}

bool ChangeNames(DataConnection& accounts, const QList<NameChange>& changes, bool reverse)
{
    if (!accounts.isOpen())
        accounts.Refresh();
    Recordset& rs = accounts.recordset();
    TransactionGuard transaction(rs.database());
    rs.SetIndex(Chart::AccountNumberIndex);
    // Read inside the transaction: every name is checked before any is written.
    for (const NameChange& c : changes) {
        rs.Seek(QStringLiteral("="), c.account);
        if (rs.NoMatch() || rs.Value(Chart::AccountName) != (reverse ? c.after : c.before))
            return false;
    }
    for (const NameChange& c : changes) {
        rs.Seek(QStringLiteral("="), c.account);
        rs.Edit();
        rs.SetValue(Chart::AccountName, reverse ? c.before : c.after);
        rs.Update();
    }
    transaction.commit();
    return true;
}

} // namespace tavrel::ChartProcedures
