#pragma once

#include <QString>

namespace tavrel {

// Makes a realistic ledger file (for measuring, tests and the sample ledger of the office server):
// the blank chart, then `entriesPerMonth` income entries and as many expense entries in each of the
// first `months` months, spread over the named accounts of each range, with descriptions of
// realistic length, days within the month, and totals consistent with the entries (every month
// total is the sum of its entries, every year-to-date total the sum of the month totals). The same
// seed gives the same file.
struct LedgerShape
{
    int entriesPerMonth = 1000;
    int months = 12;
    unsigned seed = 20261215;
};

void generateLedger(const QString& path, const LedgerShape& shape);

} // namespace tavrel
