#pragma once

#include "data/AccountGroup.h"
#include "data/Currency.h"

namespace tavrel {

// Net income and net taxable income as the income statement adds them up from its accounts'
// totals over a period: net income is all income less all expenses; net taxable income is
// taxable income less deductible expenses. The statement's staging and the charts both add
// through here.
struct NetTotals
{
    Currency income;
    Currency taxableIncome;

    // Adds one account's total by its group. Throws std::overflow_error when a total would
    // leave the range of amounts.
    void add(AccountGroup group, Currency periodTotal)
    {
        switch (group) {
        case AccountGroup::DeductibleExpense:
            income -= periodTotal;
            taxableIncome -= periodTotal;
            break;
        case AccountGroup::NonDeductibleExpense:
            income -= periodTotal;
            break;
        case AccountGroup::TaxableIncome:
            income += periodTotal;
            taxableIncome += periodTotal;
            break;
        case AccountGroup::NonTaxableIncome:
            income += periodTotal;
            break;
        }
    }
};

} // namespace tavrel
