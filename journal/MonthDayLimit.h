#pragma once

#include "data/MonthIndex.h"

namespace tavrel {

// The highest day an entry of the month may carry. February takes the 29th in every year: the
// ledger does not work out leap years.
constexpr int MonthDayLimit(MonthIndex month)
{
    switch (month.value()) {
    case 2:
        return 29;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

} // namespace tavrel
