#pragma once

#include "journal/JournalPosting.h"

#include <optional>

namespace tavrel {

class Database;

// The two halves of posting and deleting as undo and redo need them: an entry stored whole taken
// out of its month, or put back, each with its amount on or off its account's totals in the same
// transaction. They work on any month of the ledger file, not only the month shown.
namespace EntryChanges {

// The month's table of the kind: "Mar Income", "Mar Expense".
QString TableOf(JournalKind kind, MonthIndex month);
// The entry with this rowid as it is stored now; nullopt when there is none. Throws EngineError.
std::optional<StoredEntry> Read(Database& db, JournalKind kind, MonthIndex month, qint64 rowid);
// The newest entry of the month (the last in table order); nullopt for an empty month.
std::optional<StoredEntry> Newest(Database& db, JournalKind kind, MonthIndex month);

// Takes the entry out and its amount off "Year-To-Date Total" and the month's total of its
// account, in one transaction, and only while its row still holds every value of `entry`:
// another copy of the program may have deleted it, perhaps posting another under the same rowid.
// False, changing nothing, when it does not. Throws EngineError, changing nothing.
bool Remove(Database& db, const StoredEntry& entry);
// Puts the entry back with its values and adds its amount to its account's totals, in one
// transaction. It takes its own rowid while that is free, which puts it back in its place in the
// month's order. When another copy has posted under that rowid meanwhile (rowids are reused only
// after the month's last entry), it goes after the month's last entry, which is where it was,
// after the entries before it. Gives the rowid it took. Throws EngineError, changing nothing.
qint64 Restore(Database& db, const StoredEntry& entry);

} // namespace EntryChanges
} // namespace tavrel
