#pragma once

#include "controls/MessageBoxes.h"
#include "data/Currency.h"
#include "data/MonthIndex.h"
#include "journal/JournalEntry.h"
#include "journal/JournalKind.h"

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>
#include <variant>

namespace tavrel {

class DataConnection;
class Recordset;

struct AccountLookupResult
{
    enum Kind
    {
        Blank,
        OutOfRange,
        NotFound,
        Unnamed,
        Found
    };
    Kind kind = Blank;
    int number = 0; // the account number read from the field, when it is one
    QString name;   // the stored "Account Name" when Found
    // What the user is told when the account cannot take an entry (every kind but Found), with
    // its icon.
    QString message;
    MsgIcon icon = MsgIcon::Information;
};

// The field of the entry strip that a failed check sends the user back to.
enum class EntryField
{
    None,
    Day,
    Description,
    Account,
    Amount
};

struct EntryProblem
{
    QString message;
    MsgIcon icon;
    EntryField field;
};

// An entry as a grid showed it: the row's identity and the stored values of the grid's fields,
// in the grid's column order, read as the grid reads them.
struct ShownEntry
{
    qint64 rowid = 0;
    QVariantList values;
};

// An entry that passed every check, with the account it goes to as the chart holds it. Posting
// takes this value, so what is written is what was checked.
struct CheckedEntry
{
    JournalEntry entry;
    MonthIndex month;
    int account;         // the account number
    QString accountName; // its stored "Account Name"
};

// An entry as its month's table holds it: every field in the table's order, as stored, under
// its row identity. What undo and redo put back or take out.
struct StoredEntry
{
    JournalKind kind = JournalKind::Income;
    MonthIndex month{1};
    qint64 rowid = 0;
    QVariantList values;
};

enum class DeleteOutcome
{
    Deleted,
    NoAccount,        // the entry's account is not in the chart; nothing changed
    ChangedElsewhere, // the row is gone or holds other values than were shown; nothing changed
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
    // field, the account lookup, the amount, the day lies within the month. The day is checked
    // here as well as when the day field is left, since a strip can be posted without leaving it
    // (Alt+P) and the month can change after the day was typed. On success gives the checked
    // entry, for Post(). Throws EngineError.
    // `amountProblem` says why the amount field's text is no amount, when it is none; it is
    // reported in the amount's turn.
    std::variant<EntryProblem, CheckedEntry> Check(const JournalEntry& entry,
                                                   std::optional<MonthIndex> month,
                                                   const QString& amountProblem = {});

    // Appends the checked entry to its month's table and adds its amount to the totals of its
    // account, found by number, all or nothing. Throws EngineError, with nothing written (also
    // when the account has left the chart since the check); once it returns, the entry is saved
    // (the grid re-reads the month by itself). Gives the entry as it was stored.
    StoredEntry Post(const CheckedEntry& checked, QDate today);

    // Takes the entry that was shown out of the month's table and its amount off its account's
    // totals, all or nothing. Rowids are reused once the last entry is gone, so the row is taken
    // only while it still holds the values that were shown: another program may have deleted
    // the entry and posted a new one under the same rowid. Throws EngineError, with nothing
    // changed. When it deletes and `removed` is given, that receives the entry as it was stored.
    DeleteOutcome Delete(const ShownEntry& shown, MonthIndex month, StoredEntry* removed = nullptr);
    // The entry with this rowid as a grid would show it now; nullopt when there is none.
    std::optional<ShownEntry> Shown(qint64 rowid);

    // Adds `amount` to "Year-To-Date Total" and the month's total of the account with this
    // number (named `name` in messages). A total with no value counts as zero. Throws
    // EngineError, changing nothing, when the chart has no such account.
    static void ApplyToAccountTotals(Recordset& accounts, int account, const QString& name,
                                     Currency amount, MonthIndex month);

    // The one lookup of an account in the chart: its stored "Account Name" (perhaps blank), or
    // nullopt when the chart has no account of that number. Throws EngineError.
    std::optional<QString> AccountName(int number);
    // Checks an account field's text against the kind's range and the chart, and says what the
    // user is told about it. Shows nothing; callers report. Throws EngineError.
    AccountLookupResult LookUp(const QString& text);

    static QString noMonthMessage();
    // "Day must be between 1 and 29" (30, 31): the month's last day in the text.
    static QString dayRangeMessage(MonthIndex month);

private:
    JournalKind m_kind;
    DataConnection& m_accounts;
    DataConnection& m_journal;
};

} // namespace tavrel
