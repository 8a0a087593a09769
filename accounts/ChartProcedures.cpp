#include "ChartProcedures.h"

#include "AccountGridLayout.h"
#include "AccountsSpread.h"
#include "DataConnection.h"
#include "EngineError.h"
#include "TransactionGuard.h"
#include "TwoColumnPicker.h"

using namespace Qt::StringLiterals;

namespace tavrel::ChartProcedures {

namespace L = AccountGridLayout;

namespace {

const QString NumberField = u"Account Number"_s;
const QString NameField = u"Account Name"_s;
const QString YearField = u"Year-To-Date Total"_s;

QString shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    return value.toString();
}

void setCell(AccountsSpread& grid, int column, int row, const Recordset& rs, const QString& field)
{
    try {
        const QVariant value = rs.Value(field);
        grid.setText(column, row, shown(value));
        grid.setAmount(column, row, value.metaType() == QMetaType::fromType<Currency>()
                                        ? value.value<Currency>()
                                        : Currency());
    } catch (const EngineError&) {
        // A field the chart lacks leaves its cell as it was.
    }
}

void fillPicker(Recordset& rs, int rows, TwoColumnPicker* picker)
{
    for (int i = 0; i < rows && !rs.Eof(); ++i) {
        const QString name = rs.Text(NameField);
        if (picker && !name.trimmed().isEmpty())
            picker->addRow(rs.Text(NumberField), name);
        rs.MoveNext();
    }
}

} // namespace

void LoadAccounts(DataConnection& accounts, const QString& monthTotalField, AccountsSpread& grid,
                  TwoColumnPicker* expensePicker, TwoColumnPicker* incomePicker)
{
    accounts.Refresh();
    Recordset& rs = accounts.recordset();
    for (const L::GroupBlock& g : L::groups()) {
        for (int row = g.accounts.first; row <= g.accounts.last; ++row) {
            if (rs.Eof())
                break;
            setCell(grid, L::NumberColumn, row, rs, NumberField);
            setCell(grid, L::NameColumn, row, rs, NameField);
            setCell(grid, L::MonthColumn, row, rs, monthTotalField);
            setCell(grid, L::YearColumn, row, rs, YearField);
            rs.MoveNext();
        }
    }
    RecomputeTotals(grid);
    LoadCombos(accounts, expensePicker, incomePicker);
}

void RecomputeTotals(AccountsSpread& grid)
{
    for (int column : {L::MonthColumn, L::YearColumn}) {
        Currency expenses;
        for (const L::GroupBlock& g : L::groups()) {
            Currency sum;
            for (int row = g.accounts.first; row <= g.accounts.last; ++row)
                sum += grid.amount(column, row);
            grid.setText(column, g.subtotalRow, sum.toString());
            grid.setAmount(column, g.subtotalRow, sum);
            if (!AccountGroups::isIncome(g.group))
                expenses += sum;
        }
        grid.setText(column, L::TotalExpensesRow, expenses.toString());
        grid.setAmount(column, L::TotalExpensesRow, expenses);
    }
}

void SaveAccounts(DataConnection& accounts, const AccountsSpread& grid)
{
    Recordset& rs = accounts.recordset();
    TransactionGuard transaction(rs.database());
    rs.MoveFirst();
    for (const L::GroupBlock& g : L::groups()) {
        for (int row = g.accounts.first; row <= g.accounts.last; ++row) {
            if (rs.Eof())
                break;
            rs.Edit();
            rs.SetValue(NameField, grid.text(L::NameColumn, row));
            rs.Update();
            rs.MoveNext();
        }
    }
    transaction.commit();
}

void LoadCombos(DataConnection& accounts, TwoColumnPicker* expensePicker,
                TwoColumnPicker* incomePicker)
{
    for (TwoColumnPicker* picker : {expensePicker, incomePicker}) {
        if (picker) {
            picker->clearRows();
            picker->setColumnWidths(3, 30);
        }
    }
    accounts.Refresh();
    Recordset& rs = accounts.recordset();
    fillPicker(rs, 65, expensePicker);
    fillPicker(rs, 20, incomePicker);
}

} // namespace tavrel::ChartProcedures
