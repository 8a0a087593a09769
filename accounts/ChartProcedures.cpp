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
        return value.value<Currency>().toDisplayString();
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

// Chart rows 1 to 65 go to the expense picker, the next 20 to the income picker.
constexpr int ExpensePickerRows = 65;
constexpr int PickerRows = 85;

void clearPickers(TwoColumnPicker* expensePicker, TwoColumnPicker* incomePicker)
{
    for (TwoColumnPicker* picker : {expensePicker, incomePicker}) {
        if (picker) {
            picker->clearRows();
            picker->setColumnWidths(3, 30);
        }
    }
}

// Adds the current chart row, the `walked`-th (from 0), to its picker if it has a name.
void addToPicker(const Recordset& rs, int walked, TwoColumnPicker* expensePicker,
                 TwoColumnPicker* incomePicker)
{
    if (walked >= PickerRows)
        return;
    TwoColumnPicker* picker = walked < ExpensePickerRows ? expensePicker : incomePicker;
    const QString name = rs.Text(NameField);
    if (picker && !name.trimmed().isEmpty())
        picker->addRow(rs.Text(NumberField), name);
}

} // namespace

void LoadAccounts(DataConnection& accounts, const QString& monthTotalField, AccountsSpread& grid,
                  TwoColumnPicker* expensePicker, TwoColumnPicker* incomePicker)
{
    // One walk fills the grid and the pickers.
    accounts.Refresh();
    Recordset& rs = accounts.recordset();
    clearPickers(expensePicker, incomePicker);
    int walked = 0;
    for (const L::GroupBlock& g : L::groups()) {
        for (int row = g.accounts.first; row <= g.accounts.last; ++row) {
            if (rs.Eof())
                break;
            setCell(grid, L::NumberColumn, row, rs, NumberField);
            setCell(grid, L::NameColumn, row, rs, NameField);
            setCell(grid, L::MonthColumn, row, rs, monthTotalField);
            setCell(grid, L::YearColumn, row, rs, YearField);
            addToPicker(rs, walked++, expensePicker, incomePicker);
            rs.MoveNext();
        }
    }
    for (; !rs.Eof() && walked < PickerRows; rs.MoveNext())
        addToPicker(rs, walked++, expensePicker, incomePicker);
    RecomputeTotals(grid);
}

void RecomputeTotals(AccountsSpread& grid)
{
    for (int column : {L::MonthColumn, L::YearColumn}) {
        Currency expenses;
        for (const L::GroupBlock& g : L::groups()) {
            Currency sum;
            for (int row = g.accounts.first; row <= g.accounts.last; ++row)
                sum += grid.amount(column, row);
            grid.setText(column, g.subtotalRow, sum.toDisplayString());
            grid.setAmount(column, g.subtotalRow, sum);
            if (!AccountGroups::isIncome(g.group))
                expenses += sum;
        }
        grid.setText(column, L::TotalExpensesRow, expenses.toDisplayString());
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
    clearPickers(expensePicker, incomePicker);
    accounts.Refresh();
    Recordset& rs = accounts.recordset();
    for (int walked = 0; walked < PickerRows && !rs.Eof(); ++walked, rs.MoveNext())
        addToPicker(rs, walked, expensePicker, incomePicker);
}

} // namespace tavrel::ChartProcedures
