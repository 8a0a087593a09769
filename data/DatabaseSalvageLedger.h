#pragma once

namespace tavrel {

class Database;
struct SalvageHints;
struct SalvageResult;

namespace DatabaseSalvage {

// Inside the open transaction of a rebuilt ledger file: adds the chart accounts, the "Company
// Setup" row and the memo rows that are missing (a ledger holds exactly 85 accounts in account
// order, one setup row and one memo row a month), records in `result` what the month totals of
// the accounts that were read hold beyond their remaining entries, and recomputes every month
// and year-to-date total from the entries.
void makeLedgerWhole(Database& ledger, const SalvageHints& hints, SalvageResult& result);

// Inside the open transaction of a rebuilt start-up settings file: keeps the first "Startup" row,
// or makes one naming hints.ledgerName when none could be read.
void makeStartupWhole(Database& startup, const SalvageHints& hints, SalvageResult& result);

} // namespace DatabaseSalvage
} // namespace tavrel
