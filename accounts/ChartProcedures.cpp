#include "accounts/ChartProcedures.h"

#include "accounts/AccountGridLayout.h"
#include "accounts/AccountsSpread.h"
#include "controls/TwoColumnPicker.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/TransactionGuard.h"

using namespace Qt::StringLiterals;

namespace tavrel::ChartProcedures {

namespace L = AccountGridLayout;

namespace {

const QString NumberField = u"Account Number"_s;
const QString NameField = u"Account Name"_s;
const QString YearField = u"Year-To-Date Total"_s;

// A cell whose field the chart lacks is left as it was.
void setNumberCell(AccountsSpread& grid, int row, const Recordset& rs)
{
    try {
        grid.setText(L::NumberColumn, row, rs.Text(NumberField));
    } catch (const EngineError&) {
    }
}

void setNameCell(AccountsSpread& grid, int row, const Recordset& rs)
{
    try {
        grid.setName(row, rs.Text(NameField));
    } catch (const EngineError&) {
    }
}

void setAmountCell(AccountsSpread& grid, int column, int row, const Recordset& rs,
                   const QString& field)
{
    try {
        grid.setStoredAmount(column, row, rs.Stored(field));
    } catch (const EngineError&) {
    }
}

// What the grid shows for a sum that cannot be shown.
const QString TooLarge = u"too large"_s;
const QString Damaged = u"damaged"_s;

// A subtotal or total cell: the sum, or why there is none.
struct Sum
{
    Currency amount;
    bool damaged = false;
    bool tooLarge = false;
    bool shown() const { return !damaged && !tooLarge; }
};

void putSum(AccountsSpread& grid, int column, int row, const Sum& sum)
{
    grid.setAmount(column, row, sum.amount);
    grid.setText(column, row,
                 sum.damaged    ? Damaged
                 : sum.tooLarge ? TooLarge
                                : sum.amount.toDisplayString());
}

QString accountOf(const AccountsSpread& grid, int row)
{
    const QString name = grid.text(L::NameColumn, row).trimmed();
    const QString number = grid.text(L::NumberColumn, row);
    return name.isEmpty() ? u"account %1"_s.arg(number) : u"account %1 (%2)"_s.arg(number, name);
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

QStringList LoadAccounts(DataConnection& accounts, const QString& monthTotalField,
                         AccountsSpread& grid, TwoColumnPicker* expensePicker,
                         TwoColumnPicker* incomePicker)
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
            setNumberCell(grid, row, rs);
            setNameCell(grid, row, rs);
            setAmountCell(grid, L::MonthColumn, row, rs, monthTotalField);
            setAmountCell(grid, L::YearColumn, row, rs, YearField);
            addToPicker(rs, walked++, expensePicker, incomePicker);
            rs.MoveNext();
        }
    }
    for (; !rs.Eof() && walked < PickerRows; rs.MoveNext())
        addToPicker(rs, walked++, expensePicker, incomePicker);
    return RecomputeTotals(grid);
}

QStringList RecomputeTotals(AccountsSpread& grid)
{
    QStringList problems;
    const auto tooLarge = [&](int column, const QString& total, const QString& adding) {
        problems << u"The \"%1\" of the column \"%2\" cannot be shown: adding %3 takes it "
                    "beyond the largest amount that can be kept."_s.arg(
                        total, grid.headingText(column), adding);
    };
    for (int column : {L::MonthColumn, L::YearColumn}) {
        Sum expenses;
        for (const L::GroupBlock& g : L::groups()) {
            Sum sum;
            for (int row = g.accounts.first; row <= g.accounts.last && sum.shown(); ++row) {
                if (grid.isDamaged(column, row)) {
                    sum.damaged = true;
                    problems << u"The \"%1\" of the column \"%2\" cannot be shown: the total "
                                "of %3 is damaged."_s.arg(g.subtotalText, grid.headingText(column),
                                                          accountOf(grid, row));
                } else if (const auto added =
                               Currency::checkedAdd(sum.amount, grid.amount(column, row))) {
                    sum.amount = *added;
                } else {
                    sum.tooLarge = true;
                    tooLarge(column, g.subtotalText, accountOf(grid, row));
                }
            }
            putSum(grid, column, g.subtotalRow, sum);
            if (AccountGroups::isIncome(g.group) || !expenses.shown())
                continue;
            if (!sum.shown()) {
                expenses.damaged = sum.damaged;
                expenses.tooLarge = sum.tooLarge;
            } else if (const auto added = Currency::checkedAdd(expenses.amount, sum.amount)) {
                expenses.amount = *added;
            } else {
                expenses.tooLarge = true;
                tooLarge(column, L::totalExpensesText(), u"the \"%1\""_s.arg(g.subtotalText));
            }
        }
        putSum(grid, column, L::TotalExpensesRow, expenses);
    }
    return problems;
}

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
                rs.SetValue(NameField, grid.text(L::NameColumn, row));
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
