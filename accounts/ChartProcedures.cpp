#include "accounts/ChartProcedures.h"

#include "accounts/AccountGridLayout.h"
#include "accounts/AccountsSpread.h"
#include "data/DataConnection.h"
#include "data/Schema.h"
#include "data/TransactionGuard.h"

namespace tavrel::ChartProcedures {

namespace L = AccountGridLayout;

void SaveAccounts(DataConnection& accounts, AccountsSpread& grid)
{
    QList<int> saved;
    Recordset& rs = accounts.recordset();
    TransactionGuard transaction(rs.database());
    rs.MoveFirst();
    for (const L::GroupBlock& g : L::groups()) {
        for (int row = g.accounts.first; row <= g.accounts.last; ++row) {
            if (rs.Eof())
                break;
            // A name this copy did not change may have been changed by another copy since.
            if (grid.nameChanged(row)) {
                rs.Edit();
                rs.SetValue(Schema::Chart::AccountName, grid.text(L::NameColumn, row));
                rs.Update();
                saved << row;
            }
            rs.MoveNext();
        }
    }
    transaction.commit();
    for (int row : saved)
        grid.markNameSaved(row);
}

} // namespace tavrel::ChartProcedures
