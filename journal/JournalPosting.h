#pragma once

#include "Currency.h"
#include "JournalEntry.h"
#include "JournalKind.h"
#include "MessageBoxes.h"
#include "MonthIndex.h"

#include <QDate>
#include <QString>

#include <optional>
#include <variant>

namespace tavrel {

class DataConnection;
class Recordset;

// The field of the entry strip that a failed check sends the user back to.
enum class EntryField { None, Day, Description, Account, Amount };

struct EntryProblem
{
    QString message;
    MsgIcon icon;
    EntryField field;
};

// The data path of posting and deleting journal entries, without any window: the checks of a
// strip in their fixed order, and the two changes that must never be half made. An entry and the
// totals it moves are written in one transaction, and the totals are added to in SQL, so two
// programs posting to the same account at once both count.
class JournalPosting
{
public:
    JournalPosting(JournalKind kind, DataConnection& accounts, DataConnection& journal);

    // The checks, one at a time in this order: a month is shown, the description, the account
    // field, the account lookup, the amount. On success gives the account's name and leaves the
    // accounts connection on its record, ready for Post(). Throws EngineError.
    std::variant<EntryProblem, QString> Check(const JournalEntry& entry,
                                              std::optional<MonthIndex> month);

    // Appends the checked entry to the month's table and adds its amount to the account found by
    // Check(), all or nothing. Throws EngineError, with nothing written; once it returns, the
    // entry is saved (the grid re-reads the month by itself).
    void Post(const JournalEntry& entry, MonthIndex month, QDate today);

    // Takes the entry with this rowid out of the month's table and its amount off its account's
    // totals, all or nothing. False, with nothing changed, when the entry or its account is not
    // there. Throws EngineError, with nothing changed.
    bool Delete(qint64 rowid, MonthIndex month);

    // Adds `amount` to "Year-To-Date Total" and the month's total of the account record that
    // `accounts` stands on. A total with no value counts as zero.
    static void ApplyToAccountTotals(Recordset& accounts, Currency amount, MonthIndex month);

    static QString noMonthMessage();

private:
    JournalKind m_kind;
    DataConnection& m_accounts;
    DataConnection& m_journal;
};

} // namespace tavrel
