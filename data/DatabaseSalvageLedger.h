#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

#include <utility>

namespace tavrel {

class Database;
struct SalvageHints;
struct SalvageResult;

namespace DatabaseSalvage {

// Why `values` (a row read for `table` of a ledger file, fields in the layout's order) cannot be
// a row the program wrote, or an empty text when it can be. Entries: an account that does not
// exist, a day outside the month, a post date that is not a date, an amount that is not whole
// cents or beyond what an entry takes, a reference longer than its field, a text of another
// type. Statement imports may post amounts to the ten-thousandth: such an amount is taken when
// `imported` holds it with the entry's account (the "Imported Lines" rows read). Chart rows: an
// account number that does not exist. Other tables' rows are not judged.
QString ruleBroken(const QString& table, const QVariantList& values,
                   const QSet<std::pair<qint64, qint64>>& imported);

// Inside the open transaction of a rebuilt ledger file: adds the chart accounts, the "Company
// Setup" row and the memo rows that are missing (a ledger holds exactly 85 accounts in account
// order, one setup row and one memo row a month), records in `result` what the month totals of
// the accounts that were read hold beyond their remaining entries, and recomputes every month
// and year-to-date total from the entries; every total that changed is in result.changedTotals.
void makeLedgerWhole(Database& ledger, const SalvageHints& hints, SalvageResult& result);

// Inside the open transaction of a rebuilt start-up settings file: keeps the first "Startup" row,
// or makes one naming hints.ledgerName when none could be read.
void makeStartupWhole(Database& startup, const SalvageHints& hints, SalvageResult& result);

} // namespace DatabaseSalvage
} // namespace tavrel
