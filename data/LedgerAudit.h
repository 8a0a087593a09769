#pragma once

#include <QString>
#include <QStringList>

namespace tavrel {

class Database;

// Checks the arithmetic a ledger file must keep: for every account, each month total equals the
// sum of that month's entries on the account, and the year-to-date total equals the sum of the
// twelve month totals. Returns one line per disagreement (empty when the ledger is consistent).
// A total or amount with no value counts as zero. Reads only; changes nothing.
QStringList AuditLedgerTotals(Database& ledger);

} // namespace tavrel
