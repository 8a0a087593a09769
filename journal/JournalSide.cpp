/*
 * Builds the income and expense descriptions of a journal once and hands out shared, read-only
 * copies of them. Each side pairs its accepted account range and messages with its month-table
 * fields, grid columns and control names. sideOf picks a side by kind, and gridFieldList turns a
 * side's grid columns into the field list for a SELECT. Only the expense side sets a reference
 * field, so hasReference() is true for it alone.
 */
#include "journal/JournalSide.h"

#include "data/Database.h"
#include "data/Schema.h"

namespace tavrel {

namespace {

// Income leaves referenceField and referenceName empty, so hasReference() is false and no
// reference column or field exists.
JournalSide incomeSide()
{
    JournalSide s{};
    s.kind = JournalKind::Income;
    // accepts() checks both bounds inclusively: 70 and 89 pass, 69 and 90 fail.
    s.lowestAccount = 70;
    s.highestAccount = 89;
    s.rangeMessage = QStringLiteral("Income account numbers are from 70 - 89");
    s.descriptionMessage = QStringLiteral("Income description required.");
    s.zeroAmountMessage = QStringLiteral("Income amount cannot be zero.");
    namespace I = Schema::Income;
    s.dayField = I::Day;
    s.descriptionField = I::Description;
    s.accountField = I::AccountNumber;
    s.amountField = I::Amount;
    s.postDateField = I::PostDate;
    s.gridColumns = {{QStringLiteral("Day"), I::Day},
                     {QStringLiteral("Description"), I::Description},
                     {QStringLiteral("Account #"), I::AccountNumber},
                     {QStringLiteral("Amount"), I::Amount}};
    // These are 0-based positions in gridColumns (Account # is third, Amount fourth) and must move
    // if the columns are reordered.
    s.gridAccountColumn = 2;
    s.gridAmountColumn = 3;
    s.descriptionCaption = QStringLiteral("Description");
    s.pickerToolTip = QStringLiteral("Income account list  [F2]");
    s.frameName = QStringLiteral("SSFrame1");
    s.dayName = QStringLiteral("IncomeDay");
    s.descriptionName = QStringLiteral("IncomeDesc");
    s.accountName = QStringLiteral("IncomeAcct");
    s.amountName = QStringLiteral("IncomeAmt");
    s.postName = QStringLiteral("PostIncome");
    s.entryLabelName = QStringLiteral("AccountLabel");
    s.rowLabelName = QStringLiteral("AcctLabel");
    s.pickerName = QStringLiteral("IncomeAcctsCombo");
    s.gridName = QStringLiteral("IncomeSpread");
    s.deleteName = QStringLiteral("DeleteIncomeRow");
    s.cancelName = QStringLiteral("CancelDelete");
    s.monthYearLabelName = QStringLiteral("MonthYearLabel");
    return s;
}

JournalSide expenseSide()
{
    JournalSide s{};
    s.kind = JournalKind::Expense;
    // Expense accepts 1 through 65 inclusive, so 66 is rejected.
    s.lowestAccount = 1;
    s.highestAccount = 65;
    s.rangeMessage = QStringLiteral("Expense account numbers are from 1 - 65");
    s.descriptionMessage = QStringLiteral("Expense description required.");
    s.zeroAmountMessage = QStringLiteral("Expense amount cannot be zero.");
    namespace E = Schema::Expense;
    s.dayField = E::Day;
    s.descriptionField = E::Payee;
    s.referenceField = E::ReferenceNumber;
    s.accountField = E::AccountNumber;
    s.amountField = E::Amount;
    s.postDateField = E::PostDate;
    s.gridColumns = {{QStringLiteral("Day"), E::Day},
                     {QStringLiteral("Payee"), E::Payee},
                     {QStringLiteral("Reference #"), E::ReferenceNumber},
                     {QStringLiteral("Account #"), E::AccountNumber},
                     {QStringLiteral("Amount"), E::Amount}};
    // Reference # takes position 2, shifting account and amount to 3 and 4.
    s.gridAccountColumn = 3;
    s.gridAmountColumn = 4;
    s.descriptionCaption = QStringLiteral("Payee");
    s.pickerToolTip = QStringLiteral("Expense account list  [F2]");
    s.frameName = QStringLiteral("SSFrame2");
    s.dayName = QStringLiteral("ExpenseDay");
    s.descriptionName = QStringLiteral("ExpenseDesc");
    s.referenceName = QStringLiteral("ExpenseRefNumber");
    s.accountName = QStringLiteral("ExpenseAcct");
    s.amountName = QStringLiteral("ExpenseAmt");
    s.postName = QStringLiteral("PostExpense");
    s.entryLabelName = QStringLiteral("ExpLabel");
    s.rowLabelName = QStringLiteral("ExpAcctLabel");
    s.pickerName = QStringLiteral("ExpAcctsCombo");
    s.gridName = QStringLiteral("ExpenseSpread");
    s.deleteName = QStringLiteral("DeleteExpenseRow");
    s.cancelName = QStringLiteral("CancelExpenseEntry");
    s.monthYearLabelName = QStringLiteral("MonthYearLabelExp");
    return s;
}

} // namespace

// Fields are quoted with Database::quoted and joined in column order; empty gridColumns yields an
// empty string.
QString JournalSide::gridFieldList() const
{
    QStringList fields;
    for (const auto& column : gridColumns)
        fields << Database::quoted(column.second);
    return fields.join(QStringLiteral(", "));
}

const JournalSide& sideOf(JournalKind kind)
{
    // Both statics are built on the first call, whatever kind is asked for; C++11 makes that first
    // construction thread-safe.
    static const JournalSide income = incomeSide();
    static const JournalSide expense = expenseSide();
    // Any kind other than Income gets the expense side.
    return kind == JournalKind::Income ? income : expense;
}

} // namespace tavrel
