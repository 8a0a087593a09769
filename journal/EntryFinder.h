#pragma once

#include "data/MonthIndex.h"
#include "data/StoredAmount.h"
#include "journal/JournalKind.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrel {

class Database;

// What Find looks for; a criterion left empty matches every entry.
struct FindCriteria
{
    // Contained in the description (income), or the payee or reference number (expense), in any
    // case of letters.
    QString text;
    // The amount lies from `amountFrom` to `amountTo`; both the same for an exact amount.
    std::optional<Currency> amountFrom;
    std::optional<Currency> amountTo;
    std::optional<int> account;
    std::optional<int> dayFrom;
    std::optional<int> dayTo;
};

// One entry found, with what the results list shows of it and where it lies.
struct FoundEntry
{
    JournalKind kind;
    MonthIndex month;
    qint64 rowid;
    int day;
    QString text; // description, or payee with the reference number after it
    int account;
    StoredAmount amount;
};

// Finds the entries of every month of the ledger file, income and expense, that meet all the
// criteria: by month, within a month by day, then in table order. Criteria reach the SQL as bound
// values only. An amount searched for uses the month tables' amount indexes. Throws EngineError.
QList<FoundEntry> FindEntries(Database& db, const FindCriteria& criteria);

} // namespace tavrel
