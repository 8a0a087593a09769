#pragma once

#include "data/MonthIndex.h"

#include <QString>

#include <optional>

namespace tavrel {

// The names that belong to one month of a ledger file. These are the only month names that reach
// SQL text; they are constants, never built from user input.
struct MonthNames
{
    QString longName;      // "March"
    QString incomeTable;   // "Mar Income"
    QString expenseTable;  // "Mar Expense"
    QString memoTable;     // "Mar Memo"
    QString totalField;    // "Mar Total"
    QString totalsCaption; // "March Totals"
    QString memoCaption;   // "March Memo"
    QString labelPrefix;   // "March " (followed by the tax year)
};

namespace MonthTableSet {

const MonthNames& of(MonthIndex month);
// The month whose long name is exactly `name`, if any.
std::optional<MonthIndex> byLongName(const QString& name);
// The month whose total field is exactly `field` ("Jan Total" ... "Dec Total"), if any.
std::optional<MonthIndex> byTotalField(const QString& field);

} // namespace MonthTableSet
} // namespace tavrel
