/*
 * Maps the chart's account-type number to a group, and gives each group its heading for the grid,
 * the chart report and the income statement, along with its account-number range. Each switch
 * names all four enumerators. The empty or zero returns after them are reached only by a value
 * outside 1 to 4 cast to AccountGroup, which fromType never produces.
 */
#include "data/AccountGroup.h"

namespace tavrel::AccountGroups {

std::optional<AccountGroup> fromType(int accountType)
{
    // The enumerators are numbered 1 to 4, so any type in that range converts directly, while 0 or
    // 5 give no group.
    if (accountType < 1 || accountType > 4)
        return std::nullopt;
    return AccountGroup(accountType);
}

QString gridHeading(AccountGroup group)
{
    switch (group) {
    case AccountGroup::DeductibleExpense:
        // The grid spelling has no hyphens, unlike the chart and statement captions.
        return QStringLiteral("Deductible Expense Accounts");
    case AccountGroup::NonDeductibleExpense:
        return QStringLiteral("Non Deductible Expense Accounts");
    case AccountGroup::TaxableIncome:
        return QStringLiteral("Taxable Income Accounts");
    case AccountGroup::NonTaxableIncome:
        return QStringLiteral("Non Taxable Income Accounts");
    }
    return {};
}

QString chartCaption(AccountGroup group)
{
    switch (group) {
    case AccountGroup::DeductibleExpense:
        return QStringLiteral("Deductible Expense Accounts");
    case AccountGroup::NonDeductibleExpense:
        return QStringLiteral("Non-Deductible Expense Accounts");
    case AccountGroup::TaxableIncome:
        return QStringLiteral("Taxable Income Accounts");
    case AccountGroup::NonTaxableIncome:
        return QStringLiteral("Non-Taxable Income Accounts");
    }
    return {};
}

QString statementCaption(AccountGroup group)
{
    switch (group) {
    case AccountGroup::DeductibleExpense:
        return QStringLiteral("Deductible Expenses");
    case AccountGroup::NonDeductibleExpense:
        return QStringLiteral("Non-Deductible Expenses");
    case AccountGroup::TaxableIncome:
        return QStringLiteral("Taxable Income");
    case AccountGroup::NonTaxableIncome:
        return QStringLiteral("Non-Taxable Income");
    }
    return {};
}

bool isIncome(AccountGroup group)
{
    return group == AccountGroup::TaxableIncome || group == AccountGroup::NonTaxableIncome;
}

int firstAccount(AccountGroup group)
{
    // The ranges are 1-49, 50-65, 70-79 and 80-89, so numbers 66 to 69 belong to no group;
    // makeLedger skips them too.
    switch (group) {
    case AccountGroup::DeductibleExpense:
        return 1;
    case AccountGroup::NonDeductibleExpense:
        return 50;
    case AccountGroup::TaxableIncome:
        return 70;
    case AccountGroup::NonTaxableIncome:
        return 80;
    }
    return 0;
}

int lastAccount(AccountGroup group)
{
    switch (group) {
    case AccountGroup::DeductibleExpense:
        return 49;
    case AccountGroup::NonDeductibleExpense:
        return 65;
    case AccountGroup::TaxableIncome:
        return 79;
    case AccountGroup::NonTaxableIncome:
        return 89;
    }
    return 0;
}

} // namespace tavrel::AccountGroups
