#pragma once

#include "data/Currency.h"

#include <QString>

namespace tavrel {

// What generation keeps between reports for the whole run of the program: the report window is
// unloaded and loaded again for every report, but these values carry over. The summaries write
// the running totals of the last income statement into their "Report Info" row.
struct ReportState
{
    Currency PeriodTotal;
    Currency TotalIncome;
    Currency TotalTaxableIncome;
    QString DateRange;
};

} // namespace tavrel
