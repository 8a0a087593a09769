#pragma once

#include <QString>

#include <optional>

namespace tavrel {

// The value of "Account Type" in "Chart Of Accounts".
enum class AccountGroup
{
    DeductibleExpense = 1,
    NonDeductibleExpense = 2,
    TaxableIncome = 3,
    NonTaxableIncome = 4,
};

namespace AccountGroups {

std::optional<AccountGroup> fromType(int accountType);
// Heading of the group in the accounts grid ("Non Deductible Expense Accounts").
QString gridHeading(AccountGroup group);
// Group caption of the chart of accounts report ("Non-Deductible Expense Accounts").
QString chartCaption(AccountGroup group);
// Group caption of the income statement ("Non-Deductible Expenses").
QString statementCaption(AccountGroup group);
bool isIncome(AccountGroup group);
// Lowest and highest account number of the group in the blank ledger.
int firstAccount(AccountGroup group);
int lastAccount(AccountGroup group);

} // namespace AccountGroups
} // namespace tavrel
