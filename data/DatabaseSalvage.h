#pragma once

#include <QList>
#include <QString>

namespace tavrel {

class Database;
struct FileLayout;

// Rows of one table that a salvage could not read. Rows are counted by the gaps they leave in
// the rowids around the damage, so rows deleted earlier in that stretch are counted too: the count
// is an upper bound. When no row after the damage could be read the count is unknown.
struct UnreadableRows
{
    QString table;
    qint64 count = 0;
    bool countKnown = true;
};

struct SalvageResult
{
    QString keptAs;                   // the damaged original, kept beside the new file
    QList<UnreadableRows> unreadable; // tables that lost rows, in layout order
};

// Rebuilds a damaged data file: every row that can still be read from each table of its layout is
// copied, with its rowid (the table's own order), into a fresh file of that layout. The fresh file
// is checked, then takes the damaged file's name; the damaged file stays beside it as
// "<name>.damaged" (or ".damaged-2" ...) so nothing is thrown away.
namespace DatabaseSalvage {

// `damaged` is open on `path`; it is closed before the files are renamed. Throws EngineError when
// the fresh file cannot be written or fails its check; the damaged file is then left as it is.
SalvageResult salvage(Database& damaged, const FileLayout& layout);

// The lines of SQLite's integrity check that report problems; empty for a sound file. A check
// that cannot run to its end because of damage reports that damage.
QStringList integrityProblems(Database& db);

} // namespace DatabaseSalvage
} // namespace tavrel
