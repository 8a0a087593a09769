#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavrel {

class Database;
struct FileLayout;

// Rows of one table that a salvage could not read. Rows are counted by the rowids the unreadable
// pages covered that no row now holds, so rows deleted earlier in that stretch are counted too:
// the count is an upper bound. When a damaged page's range has no upper end (the last page of a
// table, or its root) the count is unknown.
struct UnreadableRows
{
    QString table;
    qint64 count = 0;
    bool countKnown = true;
};

// A month total that no longer has entries behind it: the chart held `amount` (ten-thousandths)
// more on the account in that month than the entries that could be read add up to (always more
// than zero).
struct LostAmount
{
    int account = 0;
    int month = 0; // 1 to 12
    qint64 amount = 0;
};

// A row found on an intact page whose table could not be told (its tree's root page and the
// rows around it are lost, and more than one table has its shape). It is not in the rebuilt file.
struct UnplacedRow
{
    QString shape; // "income entry", "expense entry", "memo", ...
    qint64 rowid = 0;
    QVariantList values;
};

// A row read from a page that cannot be an entry (or account) the program wrote: it breaks the
// ledger's own rules (see DatabaseSalvage::ruleBroken), so it is not taken into the ledger.
struct RejectedRow
{
    QString table;
    qint64 rowid = 0;
    QVariantList values;
    QString reason;  // "the account 111 does not exist"
    QVariant amount; // as read: ten-thousandths when it is a whole number
};

// A chart total the repair changed: a month total (month 1 to 12) or the year-to-date total
// (month 0) of an account whose row was read, before (as read) and after.
struct ChangedTotal
{
    int account = 0;
    int month = 0;
    QVariant before;
    qint64 after = 0;
};

// What the rebuild of a data file needs to know that the file itself may no longer hold.
struct SalvageHints
{
    QString companyName; // for a "Company Setup" row made anew
    QString taxYear;
    QString ledgerName; // for a "Startup" row made anew: "\Acme 2004 Ledger.mdb" or "NEW"
};

struct SalvageResult
{
    QString keptAs;                   // the damaged original, kept beside the new file
    QList<UnreadableRows> unreadable; // tables that lost rows, in layout order
    qint64 rowsRecovered = 0;
    bool headerDamaged = false;
    QList<UnplacedRow> unplaced;
    // A ledger file: the rows every ledger holds that were made anew, and what the totals lost.
    QList<int> accountsRebuilt; // chart rows made anew from the account's number and group
    bool companySetupRebuilt = false;
    QList<int> memosRebuilt; // months whose memo row was made anew
    QList<LostAmount> lostAmounts;
    QList<RejectedRow> rejected;       // in table order, then rowid order
    QList<ChangedTotal> changedTotals; // by account, then month (year-to-date last)
    // A file SQLite found sound that lacked parts of its layout: what was missing.
    QStringList incomplete;
    // A start-up settings file whose "Startup" row was made anew: the ledger name it holds.
    QString startupRebuiltWith;

    qint64 entriesLost(bool* known = nullptr) const;
    qint64 moneyLost() const;
};

// What the repair of a damaged blank ledger ("Ledger.mdb") did.
struct TemplateRemade
{
    enum class Password
    {
        None, // the damaged file held no start-up password
        Kept, // its verifier was read from the damaged file and kept
        Lost  // whether one was set could not be read: none is set now
    };
    QString keptAs;
    QStringList problems; // what was wrong with it
    Password password = Password::None;
};

// Rebuilds a damaged data file from every row still on its intact pages, read directly from the
// file (see DatabaseSalvagePages), and maps them into a fresh file of its layout, rowids (the
// table's own order) kept. A ledger file is made whole: the 85 chart accounts, the one "Company
// Setup" row and one memo row per month are there afterwards, and every month and year-to-date
// total is recomputed from the entries that remain (what they lost is in lostAmounts). A
// start-up settings file gets its "Startup" row. The fresh file is checked, then takes the
// damaged file's name; the damaged file stays beside it as "<name>.damaged" (or ".damaged-2" ...).
namespace DatabaseSalvage {

// No connection of this process may be open on `path`. Throws EngineError when nothing of the
// file can be read as a database, or the fresh file cannot be written or fails its check; the
// damaged file is then left as it is. `incomplete` is what a sound file lacked (layoutProblems).
SalvageResult salvage(const QString& path, const FileLayout& layout, const SalvageHints& hints,
                      const QStringList& incomplete = {});

// What a data file that SQLite finds sound lacks of `layout`: its tables and fields, and for a
// ledger file the rows every ledger holds (85 accounts, one "Company Setup" row, a memo row a
// month). Empty when the file is whole.
QStringList layoutProblems(Database& db, const FileLayout& layout);

// Repairs the blank ledger at `path`, the template every new ledger file is copied from, which
// also keeps the installation's start-up password. A sound and whole file has its indexes
// rebuilt and the result is empty. Otherwise it is made anew as the blank ledger the program
// ships (BlankFiles), keeping the password verifier when one can still be read from its pages,
// and the damaged file stays beside it as "<name>.damaged". No connection of this process may be
// open on `path`. Throws EngineError when the new file cannot be written.
std::optional<TemplateRemade> repairTemplate(const QString& path);

// What a user is told to do about a damaged blank ledger "Ledger.mdb".
QString RepairTemplateAdvice();

// The lines of SQLite's integrity check that report problems; empty for a sound file. A check
// that cannot run to its end because of damage reports that damage.
QStringList integrityProblems(Database& db);

} // namespace DatabaseSalvage
} // namespace tavrel
