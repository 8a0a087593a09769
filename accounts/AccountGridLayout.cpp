/*
 * Maps the chart of accounts onto the fixed rows of the accounts grid. One static table lists the
 * four group blocks, each with its heading row, account rows, subtotal row and subtotal caption,
 * and the lookups walk that table in order, so its order decides where each chart position lands.
 */
#include "accounts/AccountGridLayout.h"

using namespace Qt::StringLiterals;

namespace tavrel::AccountGridLayout {

const QList<GroupBlock>& groups()
{
    static const QList<GroupBlock> blocks{
        {AccountGroup::DeductibleExpense, 2, {4, 52}, 54, u"Deductible Accounts Subtotal"_s},
        {AccountGroup::NonDeductibleExpense,
         56,
         {58, 73},
         79,
         u"Non Deductible Accounts Subtotal"_s},
        {AccountGroup::TaxableIncome, 83, {85, 94}, 96, u"Taxable Income Subtotal"_s},
        {AccountGroup::NonTaxableIncome, 98, {100, 109}, 111, u"Non Taxable Income Subtotal"_s},
    };
    return blocks;
}

QString totalExpensesText()
{
    return u"Total Expenses"_s;
}

bool isAccountRow(int row)
{
    for (const GroupBlock& g : groups())
        if (g.accounts.contains(row))
            return true;
    return false;
}

int rowOfChartRow(int position)
{
    // A block is skipped by subtracting its size: position 50 passes the first block's 49 rows,
    // leaving 1, and lands on row 58 + 1 = 59.
    for (const GroupBlock& g : groups()) {
        if (position < g.accounts.size())
            return position >= 0 ? g.accounts.first + position : -1;
        position -= g.accounts.size();
    }
    return -1;
}

QString heading(int column)
{
    switch (column) {
    case NumberColumn:
        return u"Account #"_s;
    case NameColumn:
        return u"Account Name"_s;
    case MonthColumn:
        return u"Current Total"_s;
    case YearColumn:
        return u"Year-To-Date"_s;
    }
    return {};
}

} // namespace tavrel::AccountGridLayout
