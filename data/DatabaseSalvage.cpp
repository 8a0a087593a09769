/*
 * Rebuilds a damaged data file from whatever rows its raw pages still yield, into a new file of
 * the same layout, then puts the new file in its place and keeps the old one under a free
 * ".damaged" name. salvage() drives this: scanPages() reads the rows, Layouts::create() makes the
 * empty tables, fill() routes every scanned row through take() and a TableWriter inside one
 * transaction, and the ledger or start-up rules fill in what is missing before an integrity check.
 * repairTemplate() handles the blank ledger the same way, but rebuilds it from the blank file,
 * keeping only a usable password verifier. layoutProblems() and integrityProblems() return
 * readable problem lists that stay empty for a sound file.
 */
#include "data/DatabaseSalvage.h"

#include "data/BlankFiles.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/DatabaseSalvageLedger.h"
#include "data/DatabaseSalvagePages.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/PasswordVerifier.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace tavrel {

// Only tables whose names end in " Income" or " Expense" count; `known` turns false if any of them
// has an estimated count. For counts 3 and 2, one of them not known, this returns 5 and sets
// *known to false; `known` may be null.
qint64 SalvageResult::entriesLost(bool* known) const
{
    qint64 count = 0;
    bool all = true;
    for (const UnreadableRows& lost : unreadable)
        if (lost.table.endsWith(QStringLiteral(" Income")) ||
            lost.table.endsWith(QStringLiteral(" Expense"))) {
            count += lost.count;
            all = all && lost.countKnown;
        }
    if (known)
        *known = all;
    return count;
}

// A plain sum over every listed amount; 0 when none is listed.
qint64 SalvageResult::moneyLost() const
{
    qint64 sum = 0;
    for (const LostAmount& lost : lostAmounts)
        sum += lost.amount;
    return sum;
}

namespace DatabaseSalvage {

namespace {

// Damage shows as several result codes; contention and a closed connection are not damage.
bool isDamage(const EngineError& e)
{
    // Every other kind, Damaged and Other included, is treated as damage, so integrityProblems()
    // reports it rather than rethrowing it.
    return e.kind() != EngineError::InUse && e.kind() != EngineError::ConnectionClosed &&
           e.kind() != EngineError::NoMemory;
}

// Picks the first free name, so an earlier kept copy is not reused: when "x.damaged" and
// "x.damaged-2" exist, this returns "x.damaged-3".
QString keptName(const QString& path)
{
    QString kept = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = path + QStringLiteral(".damaged-%1").arg(n);
    return kept;
}

// One prepared INSERT per layout table; the rowid is bound as the first parameter, so rows keep
// the rowids they had in the damaged file.
class TableWriter
{
public:
    TableWriter(Database& to, const TableLayout& table) : m_to(to)
    {
        // The first mark is the rowid's; each field then takes the next number, so a table of
        // three fields gets "?1, ?2, ?3, ?4".
        QStringList fields, marks{QStringLiteral("?1")};
        for (const FieldLayout& f : table.fields) {
            fields << Database::quoted(f.name);
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
        }
        m_width = table.fields.size();
        // A second row with a rowid or unique key already taken is a stale copy: the first wins.
        m_insert = std::make_unique<Statement>(
            to, QStringLiteral("INSERT OR IGNORE INTO ") + Database::quoted(table.name) +
                    QStringLiteral(" (rowid, ") + fields.join(u", ") +
                    QStringLiteral(") VALUES (") + marks.join(u", ") + u')');
    }

    // Fields are in the table's column order; missing ones are stored as no value.
    bool insert(const PageRow& row)
    {
        m_insert->bindAt(1, row.rowid);
        // Values past the table's width are dropped, and missing ones are bound as null.
        for (int i = 0; i < m_width; ++i)
            m_insert->bindAt(i + 2, i < row.values.size() ? row.values.at(i) : QVariant());
        m_insert->run();
        // An ignored duplicate leaves changes() at 0, so this is true only when the row was really
        // stored.
        return m_to.changes() > 0;
    }

private:
    Database& m_to;
    int m_width = 0;
    std::unique_ptr<Statement> m_insert;
};

// The rowids that the damaged ranges covered and no row of the rebuilt table holds.
UnreadableRows countLost(Database& db, const QString& table, const QList<DamagedRange>& ranges)
{
    // Starts at a count of 0 that is known; a range without an upper rowid marks the count as
    // unknown, but the other ranges are still added.
    UnreadableRows lost{table, 0, true};
    Statement present(db, QStringLiteral("SELECT count(*) FROM ") + Database::quoted(table) +
                              QStringLiteral(" WHERE rowid > ?1 AND rowid <= ?2"));
    for (const DamagedRange& r : ranges) {
        if (!r.upTo) {
            lost.countKnown = false;
            continue;
        }
        // A missing or negative lower bound counts from 0. For a range above 10 up to 20 in which
        // the rebuilt table holds 4 rowids, 20 - 10 - 4 = 6 rows are lost; the result never goes
        // below 0.
        const qint64 above = std::max<qint64>(r.above.value_or(0), 0);
        present.bind({above, *r.upTo});
        present.step();
        lost.count += std::max<qint64>(*r.upTo - above - present.columnInt(0), 0);
    }
    return lost;
}

// A label for messages. For the ledger it searches the twelve months' table sets; any other table,
// or any other layout, gets "row of "name"".
QString shapeOf(const FileLayout& layout, const TableLayout& table)
{
    if (&layout == &Layouts::ledger())
        for (int m = 1; m <= 12; ++m) {
            const MonthNames& month = MonthTableSet::of(MonthIndex(m));
            if (table.name == month.incomeTable)
                return QStringLiteral("income entry");
            if (table.name == month.expenseTable)
                return QStringLiteral("expense entry");
            if (table.name == month.memoTable)
                return QStringLiteral("memo");
        }
    return QStringLiteral("row of \"%1\"").arg(table.name);
}

// Returns -1 when the table has no field of that name.
int fieldIndex(const TableLayout& table, const QString& field)
{
    for (int i = 0; i < table.fields.size(); ++i)
        if (table.fields.at(i).name == field)
            return i;
    return -1;
}

// The accounts and amounts of the statement lines a ledger's imports posted.
QSet<std::pair<qint64, qint64>> importedAmounts(const FileLayout& layout, const PageScan& scan)
{
    // Stays empty for layouts other than the ledger. A field missing from a row reads as 0,
    // because value() of an absent index gives an invalid QVariant.
    QSet<std::pair<qint64, qint64>> imported;
    if (&layout != &Layouts::ledger())
        return imported;
    const TableLayout& lines = layout.table(Schema::ImportedLine::Table);
    const int account = fieldIndex(lines, Schema::ImportedLine::AccountNumber);
    const int amount = fieldIndex(lines, Schema::ImportedLine::Amount);
    for (const PageRow& row : scan.tables.value(lines.name))
        imported.insert(
            {row.values.value(account).toLongLong(), row.values.value(amount).toLongLong()});
    return imported;
}

// Takes `row` into `table`, unless it breaks the ledger's rules: then it is listed instead.
void take(TableWriter& writer, const FileLayout& layout, const TableLayout& table,
          const PageRow& row, const QSet<std::pair<qint64, qint64>>& imported,
          SalvageResult& result)
{
    // Only the ledger's rows are judged by ruleBroken(); rows of other layouts are always written.
    if (&layout == &Layouts::ledger()) {
        if (const QString reason = ruleBroken(table.name, row.values, imported);
            !reason.isEmpty()) {
            // The amount field is looked up under the income name first, then the expense name. It
            // is reported only when it holds a 64-bit integer; otherwise the rejected row carries
            // an invalid QVariant.
            const int amount = fieldIndex(table, Schema::Income::Amount) >= 0
                                   ? fieldIndex(table, Schema::Income::Amount)
                                   : fieldIndex(table, Schema::Expense::Amount);
            result.rejected.append(
                {table.name, row.rowid, row.values, reason,
                 amount >= 0 && row.values.value(amount).typeId() == QMetaType::LongLong
                     ? row.values.value(amount)
                     : QVariant()});
            return;
        }
    }
    // Counts only rows actually stored, so a row ignored as a duplicate does not raise
    // rowsRecovered.
    result.rowsRecovered += writer.insert(row) ? 1 : 0;
}

// Of the tables that could hold an orphan tree, the one whose root page it is. Tables get their
// root pages in the order they are made and keep them, so every file made from the blank file
// of its layout (and every compaction of one, which makes the tables in the same order) has each
// table's root where a new file of the layout (`fresh`) has it. That is taken only when every
// table of the same width whose root the damaged file's table list still gives is at its place
// too; otherwise no table is told (null).
const TableLayout* byRootPage(Database& fresh, const FileLayout& layout, const PageScan& scan,
                              const QList<const TableLayout*>& candidates, qint64 topPage)
{
    // The root page of each table in the new file, read from its schema table.
    QHash<QString, qint64> freshRoots;
    Statement roots(fresh, QStringLiteral("SELECT name, rootpage FROM sqlite_master WHERE type = "
                                          "'table'"));
    roots.bind({});
    while (roots.step())
        freshRoots.insert(roots.column(0).toString(), roots.columnInt(1));
    // The caller builds every candidate with the same width and calls this only when there are at
    // least two.
    const qsizetype width = candidates.first()->fields.size();
    bool known = false;
    // Every table of that width whose root the damaged file still lists must sit at its fresh
    // place. One mismatch means the file's pages are not laid out as a new file's are, and no
    // table is chosen.
    for (const TableLayout& table : layout.tables) {
        if (table.fields.size() != width || !scan.roots.contains(table.name))
            continue;
        if (scan.roots.value(table.name) != freshRoots.value(table.name))
            return nullptr;
        known = true;
    }
    // Without at least one such table there is no evidence of the layout, so no table is chosen.
    if (!known)
        return nullptr;
    for (const TableLayout* table : candidates)
        if (freshRoots.value(table->name) == topPage)
            return table;
    return nullptr;
}

void fill(Database& fresh, const FileLayout& layout, const PageScan& scan, SalvageResult& result)
{
    const QSet<std::pair<qint64, qint64>> imported = importedAmounts(layout, scan);
    // Writers are kept by table name, so the orphan pass below can reuse the writer of the table
    // it picks.
    std::map<QString, std::unique_ptr<TableWriter>> writers;
    // Each table's own rows go in before any orphan rows. Because inserts ignore a taken rowid, a
    // row read from its own table beats an orphan copy of it.
    for (const TableLayout& table : layout.tables) {
        auto& writer = writers[table.name];
        writer = std::make_unique<TableWriter>(fresh, table);
        for (const PageRow& row : scan.tables.value(table.name))
            take(*writer, layout, table, row, imported, result);
    }
    // A tree whose parent is lost goes back to its table when only one damaged (or missing)
    // table of the layout has rows of its width.
    for (const OrphanTree& tree : scan.orphans) {
        // The tree's width is the row width seen most often; on a tie max_element keeps the first,
        // which is the smallest width in the map. Widths {5: 3 rows, 7: 3 rows} give 5.
        std::map<qsizetype, int> widths;
        for (const PageRow& row : tree.rows)
            ++widths[row.values.size()];
        const qsizetype width =
            std::max_element(widths.begin(), widths.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // Only tables that are damaged or that the scan never found can have lost a subtree; a
        // table read whole is not a candidate.
        QList<const TableLayout*> candidates;
        for (const TableLayout& table : layout.tables)
            if (table.fields.size() == width &&
                (scan.damaged.contains(table.name) || !scan.tables.contains(table.name)))
                candidates << &table;
        if (candidates.size() > 1)
            if (const TableLayout* table =
                    byRootPage(fresh, layout, scan, candidates, tree.topPage))
                candidates = {table};
        if (candidates.size() == 1) {
            for (const PageRow& row : tree.rows)
                take(*writers[candidates.first()->name], layout, *candidates.first(), row, imported,
                     result);
            continue;
        }
        // A row that fits no single table is listed, not stored. Its label comes from the last
        // layout table of that width, or "row of unknown kind" when there is none.
        QString shape = QStringLiteral("row of unknown kind");
        for (const TableLayout& table : layout.tables)
            if (table.fields.size() == width)
                shape = shapeOf(layout, table);
        for (const PageRow& row : tree.rows)
            result.unplaced.append({shape, row.rowid, row.values});
    }
    // Lost rows are counted only after every row is in, since countLost() looks for rowids the
    // rebuilt table lacks. A table the scan never found gets a count of 0 that is not known.
    for (const TableLayout& table : layout.tables) {
        if (scan.damaged.contains(table.name))
            result.unreadable << countLost(fresh, table.name, scan.damaged.value(table.name));
        else if (!scan.tables.contains(table.name))
            result.unreadable << UnreadableRows{table.name, 0, false};
    }
    // Drops tables known to have lost nothing.
    result.unreadable.removeIf([](const UnreadableRows& r) { return r.countKnown && !r.count; });
}

} // namespace

QStringList layoutProblems(Database& db, const FileLayout& layout)
{
    QStringList problems;
    for (const TableLayout& table : layout.tables) {
        // Tables added after the layout version the file carries are not expected yet.
        if (Layouts::addedAfterVersionOf(db, layout, table.name))
            continue;
        if (!db.hasTable(table.name)) {
            problems << QStringLiteral("it has no table \"%1\"").arg(table.name);
            continue;
        }
        // columnIndex() throws at the first missing field, so only one missing field per table is
        // reported; errors of any other kind propagate.
        try {
            for (const FieldLayout& field : table.fields)
                db.columnIndex(table.name, field.name);
        } catch (const EngineError& e) {
            if (e.kind() != EngineError::FieldNotFound)
                throw;
            problems << e.description();
        }
    }
    // The content checks run only for the ledger, and only when every table and field exists,
    // since the queries below depend on them.
    if (&layout != &Layouts::ledger() || !problems.isEmpty())
        return problems;
    const auto count = [&](const QString& table, const QString& where = {}) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoted(table) + where)
            .toLongLong();
    };
    const QString number = Database::quoted(Schema::Chart::AccountNumber);
    // Counts the distinct integer account numbers in the two allowed ranges (65 + 20 = 85
    // numbers). Together with the row count below, a duplicate, a non-integer or an out-of-range
    // number fails the check.
    const qint64 accounts =
        db.scalar(QStringLiteral("SELECT count(DISTINCT %1) FROM %2 WHERE typeof(%1) = 'integer' "
                                 "AND (%1 BETWEEN 1 AND 65 OR %1 BETWEEN 70 AND 89)")
                      .arg(number, Database::quoted(Schema::Chart::Table)))
            .toLongLong();
    if (accounts != 85 || count(Schema::Chart::Table) != 85)
        problems << QStringLiteral("its chart does not hold the 85 accounts");
    // Exactly one setup row, and exactly one memo row for each of the twelve months.
    if (count(Schema::CompanySetup::Table) != 1)
        problems << QStringLiteral("it has not one \"%1\" row").arg(Schema::CompanySetup::Table);
    for (int m = 1; m <= 12; ++m) {
        const QString memo = MonthTableSet::of(MonthIndex(m)).memoTable;
        if (count(memo) != 1)
            problems << QStringLiteral("it has not one \"%1\" row").arg(memo);
    }
    return problems;
}

QStringList integrityProblems(Database& db)
{
    // Each line that is not "ok" is one problem. Damage that stops the check becomes a problem;
    // contention, a closed connection or lack of memory is rethrown.
    QStringList problems;
    try {
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        check.bind({});
        while (check.step()) {
            const QString line = check.column(0).toString();
            if (line != u"ok")
                problems << line;
        }
    } catch (const EngineError& e) {
        if (!isDamage(e))
            throw;
        problems << e.description();
    }
    return problems;
}

QString RepairTemplateAdvice()
{
    return QStringLiteral("Close Tavrel and run \"Repair Database\" in the Tavrel Database "
                          "Utilities (dbrepair): it makes \"Ledger.mdb\" anew from the blank "
                          "ledger and keeps the start-up password when it can still be read.");
}

// Returns nullopt when the file passes both checks; it is then reindexed and committed unchanged.
// Otherwise the file is remade from the blank ledger.
std::optional<TemplateRemade> repairTemplate(const QString& path)
{
    const QFileInfo target(path);
    TemplateRemade remade;
    try {
        auto db = Database::open(path);
        // The checks and the REINDEX run in one transaction, so the reindex commits only when
        // nothing was found.
        db->begin();
        try {
            remade.problems = integrityProblems(*db);
            if (remade.problems.isEmpty())
                remade.problems = layoutProblems(*db, Layouts::ledger());
            if (remade.problems.isEmpty()) {
                db->execute(QStringLiteral("REINDEX"));
                db->commit();
                return std::nullopt;
            }
        } catch (...) {
            db->rollback();
            throw;
        }
        // Problems were found: nothing is written to the file before it is replaced.
        db->rollback();
    } catch (const EngineError& e) {
        // Only Damaged and Other lead to a remake; contention and other errors propagate, and the
        // file is left as it was.
        if (e.kind() != EngineError::Damaged && e.kind() != EngineError::Other)
            throw;
        remade.problems << e.description();
    }
    // The verifier, read from the pages as they are; a value that is not one (damaged, or the
    // clear text of a much older installation) cannot be trusted to let the owner in.
    remade.password = TemplateRemade::Password::Lost;
    QString verifier;
    try {
        const QList<PageRow> rows = scanPages(path).tables.value(Schema::CompanySetup::Table);
        const int at = fieldIndex(Layouts::ledger().table(Schema::CompanySetup::Table),
                                  Schema::CompanySetup::Password);
        const QVariant stored = rows.isEmpty() ? QVariant() : rows.first().values.value(at);
        const bool isText = stored.typeId() == QMetaType::QString;
        // A readable setup row with no password, or an empty one, means the file had none. No
        // readable row, or a value that fails either verifier test, leaves it Lost.
        if (!rows.isEmpty() && (!stored.isValid() || (isText && stored.toString().isEmpty()))) {
            remade.password = TemplateRemade::Password::None;
        } else if (isText && IsPasswordVerifier(stored.toString()) &&
                   IsVerifierCostAcceptable(stored.toString())) {
            remade.password = TemplateRemade::Password::Kept;
            verifier = stored.toString();
        }
    } catch (const EngineError& e) {
        if (e.kind() != EngineError::Damaged)
            throw;
    }
    // A hidden name in the target's own directory; any leftover from an earlier attempt is removed
    // first.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".remade");
    QFile::remove(temp);
    try {
        BlankFiles::makeLedger(temp);
        if (!verifier.isEmpty()) {
            auto fresh = Database::open(temp);
            fresh->execute(
                QStringLiteral("UPDATE ") + Database::quoted(Schema::CompanySetup::Table) +
                    QStringLiteral(" SET ") + Database::quoted(Schema::CompanySetup::Password) +
                    QStringLiteral(" = ?1"),
                {verifier});
            fresh->close();
        }
        // The new file is synced before the swap, so what replaces the target is on disk.
        DBEngine::syncFile(temp);
        remade.keptAs = keptName(target.absoluteFilePath());
        DBEngine::replaceKeepingPrevious(target.absoluteFilePath(), temp, remade.keptAs);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return remade;
}

SalvageResult salvage(const QString& path, const FileLayout& layout, const SalvageHints& hints,
                      const QStringList& incomplete)
{
    const QFileInfo target(path);
    PageScan scan;
    try {
        // Only the start-up layout tolerates a file that is not a database at all: the scan stays
        // empty and makeStartupWhole() has to supply every row.
        scan = scanPages(path);
    } catch (const EngineError& e) {
        // Start-up settings hold nothing that cannot be made anew: even a file with no readable
        // page gets its row back.
        if (e.number() != SQLITE_NOTADB || &layout != &Layouts::startup())
            throw;
        scan.headerDamaged = true;
    }
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".salvage");
    // Database::create() fails when the path exists, so a leftover temporary file must go first.
    QFile::remove(temp);
    SalvageResult result;
    result.headerDamaged = scan.headerDamaged;
    result.incomplete = incomplete;
    try {
        auto fresh = Database::create(temp);
        Layouts::create(*fresh, layout);
        // The filling and the making whole are one transaction, committed only after both are
        // done.
        fresh->begin();
        fill(*fresh, layout, scan, result);
        if (&layout == &Layouts::ledger())
            makeLedgerWhole(*fresh, hints, result);
        else if (&layout == &Layouts::startup())
            makeStartupWhole(*fresh, hints, result);
        fresh->commit();
        // The rebuilt copy is checked after the commit. A failure throws before the swap, and the
        // catch below removes the copy.
        if (const QStringList problems = integrityProblems(*fresh); !problems.isEmpty())
            throw EngineError(EngineError::Damaged,
                              QStringLiteral("The rebuilt copy of \"%1\" failed its check (%2); "
                                             "the file was left as it was.")
                                  .arg(target.fileName(), problems.first()));
        fresh->close();
        DBEngine::syncFile(temp);
        // keptAs is set before the swap, so the result names the file the damaged original was
        // moved to.
        result.keptAs = keptName(target.absoluteFilePath());
        DBEngine::replaceKeepingPrevious(target.absoluteFilePath(), temp, result.keptAs);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    return result;
}

} // namespace DatabaseSalvage
} // namespace tavrel
