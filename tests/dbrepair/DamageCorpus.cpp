/*
 * Builds a fully populated test ledger, damages it in one of a set of named ways, runs the folder
 * repair on it and grades the result. `fillLedger` fills the ledger and sets totals that agree
 * with its entries. `pagesOf`, `contentOf` and the row-to-leaf map record where each row sat
 * before any damage. `runDamageCase` then overwrites pages, truncates the file, drops a table,
 * flips bytes or plants a trigger, and works out which rows and amounts the damage should cost.
 * After `RepairDataFiles` it compares the surviving rows, the fixed chart, setup and memo rows,
 * the audit, integrity and the report's lost amounts, collecting each mismatch in
 * `DamageOutcome::problems`.
 */
#include "tests/dbrepair/DamageCorpus.h"

#include "data/AccountGroup.h"
#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/LedgerAudit.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"
#include "dbrepair/DataFileUtilities.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace tavrel::test {

namespace {

// The chart is handled apart from the other tables: it is keyed by account number, and its totals
// are left out of comparisons because the repair recomputes them.
const QString chartTable = QStringLiteral("Chart Of Accounts");

// Fills the ledger at `path` so that several tables span many pages. The month totals and the
// year-to-date total are then set from the entries, so a later audit of the file before damage
// finds them in agreement.
void fillLedger(const QString& path)
{
    execSql(path, "UPDATE \"Company Setup\" SET \"Address Line 1\" = '12 Mill Road', "
                  "\"City\" = 'Springfield'");
    // Names long enough that the chart spans two leaf pages.
    execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = printf('%s (account "
                  "%d of the business)', \"Account Name\", \"Account Number\")");
    // Gives each month's memo row a text, so every memo table holds content the repair must keep.
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        execSql(path, "UPDATE " + Database::quoted(n.memoTable) + " SET \"Memo\" = ?1",
                {QString("Notes for " + n.longName)});
    }
    // Enough July income for a tree of many leaves under an interior root.
    execSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO \"Jul Income\" SELECT i % 28 + 1, printf('sale %05d to a customer', "
                  "i), 70 + i % 10, 10000 + i * 3700, '2004-07-15' FROM n");
    // Four hundred March expense rows give the "March expense table dropped" case a table of many
    // rows to lose.
    execSql(path, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                  "INSERT INTO \"Mar Expense\" SELECT i % 28 + 1, printf('payee %04d', i), "
                  "printf('R-%d', i), 1 + i % 40, 2500 + i * 100, '2004-03-20' FROM n");
    // The first row inserted here is the "Opening sale" that `flipOpeningSale` looks for byte by
    // byte, so its values must stay exactly as written.
    execSql(path, "INSERT INTO \"Jan Income\" VALUES (3, 'Opening sale', 70, 1234500, "
                  "'2004-01-03'), (9, 'Loan', 81, 5000000, '2004-01-09')");
    execSql(path, "INSERT INTO \"Dec Expense\" VALUES (1, 'Owner', '', 50, 800000, '2004-12-01')");
    // The totals the postings would have made.
    QStringList months;
    // For each month, each account's total becomes the sum of that month's income and expense
    // amounts for that account, with 0 where there are none. For example, account 70 in January
    // sums to 1234500, from the opening sale alone.
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        const QString total = Database::quoted(n.totalField);
        execSql(path, "UPDATE \"Chart Of Accounts\" AS c SET " + total +
                          " = (SELECT coalesce(sum(\"Income Amount\"), 0) FROM " +
                          Database::quoted(n.incomeTable) +
                          " WHERE \"Account Number\" = c.\"Account Number\") + (SELECT "
                          "coalesce(sum(\"Amount\"), 0) FROM " +
                          Database::quoted(n.expenseTable) +
                          " WHERE \"Account Number\" = c.\"Account Number\")");
        // The quoted month total columns are gathered so the year-to-date total can be set to
        // their sum, such as "Jan Total" + "Feb Total" + … + "Dec Total".
        months << total;
    }
    execSql(path,
            "UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = " + months.join(" + "));
}

// One b-tree page as SQLite's dbstat table reports it: the table or index it belongs to, its page
// number, its type ("leaf", "internal", "overflow") and its path, whose sort order is tree order.
struct Page
{
    QString table;
    qint64 number;
    QString type;
    QString path;
};

// Lists every page of the file, sorted by owner name and then path, so the pages of a table of a
// given type come out in tree order.
QList<Page> pagesOf(const QString& path)
{
    QList<Page> pages;
    for (const QVariantList& r : queryRows(path, "SELECT name, pageno, pagetype, path FROM dbstat "
                                                 "ORDER BY name, path"))
        pages.append(
            {r.at(0).toString(), r.at(1).toLongLong(), r.at(2).toString(), r.at(3).toString()});
    return pages;
}

// Fills `size` bytes at `offset` with one fixed byte value, and ends the test run if the file
// cannot be opened, seeked or fully written.
void overwrite(const QString& path, qint64 offset, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) ||
        f.write(QByteArray(int(size), '\x5a')) != size)
        qFatal("cannot damage the file");
}

// Maps a month's income or expense table to its month number, 1 to 12. The chart, memo and setup
// tables give no month, so their losses add nothing to the expected lost amounts.
std::optional<int> monthOf(const QString& table)
{
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        if (table == n.incomeTable || table == n.expenseTable)
            return m;
    }
    return std::nullopt;
}

// Each table's rows by rowid; the chart's by account number (its totals are recomputed).
using Content = std::map<QString, std::map<qint64, QVariantList>>;

// Reads every table of the ledger layout. Chart rows keep only number, name and type, keyed by
// account number. Every other row has its rowid taken off the front and is keyed by it, so rows
// compare by value and place alone.
Content contentOf(const QString& path)
{
    Content content;
    for (const TableLayout& table : Layouts::ledger().tables) {
        auto& rows = content[table.name];
        if (table.name == chartTable) {
            for (const QVariantList& r :
                 queryRows(path, "SELECT \"Account Number\", \"Account Name\", \"Account Type\" "
                                 "FROM \"Chart Of Accounts\""))
                rows[r.at(0).toLongLong()] = r;
            continue;
        }
        for (QVariantList r :
             queryRows(path, "SELECT rowid, * FROM " + Database::quoted(table.name))) {
            const qint64 rowid = r.takeFirst().toLongLong();
            rows[rowid] = r;
        }
    }
    return content;
}

// Parses the repair report's lines of the form "account  MonthName  amount" into sums per
// (account, month). For example, "  75  March  12.34" adds the parsed 12.34 to key {75, 3}. A
// missing report gives an empty map. A month name that matches no month gives month 0, so such a
// line cannot match an expected key. Repeated lines for one key add up.
std::map<std::pair<int, int>, qint64> reportedAmounts(const QString& reportPath)
{
    std::map<std::pair<int, int>, qint64> amounts;
    QFile f(reportPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return amounts;
    static const QRegularExpression line(
        QStringLiteral("^\\s*(\\d+)\\s+([A-Za-z]+)\\s+(-?\\d+\\.\\d\\d)\\s*$"));
    for (const QString& text : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const auto m = line.match(text);
        if (!m.hasMatch())
            continue;
        int month = 0;
        for (int i = 1; i <= 12; ++i)
            if (MonthTableSet::of(MonthIndex(i)).longName == m.captured(2))
                month = i;
        // The `Currency::parse` result is dereferenced without a check. The regular expression
        // only lets through text with two decimals, and the stored value is what the expected
        // amounts are compared in.
        amounts[{m.captured(1).toInt(), month}] += Currency::parse(m.captured(3))->stored();
    }
    return amounts;
}

// Reads page `page` (pages count from 1) and reports whether its bytes contain `text`. Used to
// find the schema leaf that holds one table's CREATE statement.
bool pageHolds(const QString& path, qint64 page, qint64 pageSize, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek((page - 1) * pageSize))
        qFatal("cannot read the file");
    return f.read(pageSize).contains(text);
}

// Flips bits in the record of January's "Opening sale" (account 70, 1234500, "2004-01-03"):
// after its description come the account (one byte), the amount (three bytes) and the date.
void flipOpeningSale(const QString& path)
{
    // Finds the opening sale's record by its exact bytes, requires it to occur once, and writes
    // back a replacement of the same 26 bytes. The file size and every other byte stay as they
    // were, so only this record changes.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        qFatal("cannot open the file");
    QByteArray bytes = f.readAll();
    const QByteArray text("Opening sale\x46\x12\xd6\x44"
                          "2004-01-03",
                          26);
    const qsizetype at = bytes.indexOf(text);
    // A second match would leave it unclear which record was flipped, so the run stops instead of
    // guessing.
    if (at < 0 || bytes.indexOf(text, at + 1) >= 0)
        qFatal("cannot find the opening sale once");
    const QByteArray flipped("Opening sale\x6f\x72\x6b\x73"
                             "hop fees, ",
                             26);
    bytes.replace(at, text.size(), flipped);
    if (!f.seek(0) || f.write(bytes) != bytes.size())
        qFatal("cannot write the file");
}

} // namespace

// The case names are also the instructions: `runDamageCase` chooses what to do by prefixes and
// substrings of each name, so a renamed case must still match the tests there.
QStringList damageCases()
{
    return {QStringLiteral("chart leaf page (accounts 1 to 35)"),
            QStringLiteral("\"Company Setup\" page"),
            QStringLiteral("June memo page"),
            QStringLiteral("July income root page"),
            QStringLiteral("July income leaf pages"),
            QStringLiteral("file header"),
            QStringLiteral("file cut short"),
            QStringLiteral("table list page and file cut short"),
            QStringLiteral("March expense table dropped"),
            QStringLiteral("January income row bit-flipped"),
            QStringLiteral("trigger planted in March income")};
}

// Each case gets a fresh folder and ledger. Everything recorded before damage — pages, contents
// and the row-to-leaf map — is read from the sound file, because the damaged one may no longer
// answer those queries.
DamageOutcome runDamageCase(const QString& name)
{
    DamageOutcome out;
    out.name = name;
    TestFolder folder;
    const QString stored = folder.makeLedger("Acme", "2004");
    const QString ledger = folder.file(stored);
    fillLedger(ledger);
    const QList<Page> pages = pagesOf(ledger);
    const Content before = contentOf(ledger);
    // Which leaf page holds which row: leaves in tree order hold the rows in rowid order.
    std::map<std::pair<QString, qint64>, qint64> pageOfRow;
    // Leaf pages taken in path order hold the rows in rowid order, so handing out each leaf's cell
    // count in turn assigns every row its page. With leaves of 20 and 18 cells, rows 0–19 go to
    // the first leaf and rows 20–37 to the second. Chart rows are keyed by account number to match
    // `contentOf`.
    for (const TableLayout& table : Layouts::ledger().tables) {
        const QList<QVariantList> rowids = queryRows(
            ledger, "SELECT rowid, " +
                        QString(table.name == chartTable ? "\"Account Number\"" : "rowid") +
                        " FROM " + Database::quoted(table.name) + " ORDER BY rowid");
        qsizetype next = 0;
        for (const QVariantList& leaf :
             queryRows(ledger,
                       "SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = "
                       "'leaf' ORDER BY path",
                       {table.name}))
            for (qint64 i = 0; i < leaf.at(1).toLongLong() && next < rowids.size(); ++i)
                pageOfRow[{table.name, rowids.at(next++).at(1).toLongLong()}] =
                    leaf.at(0).toLongLong();
    }
    const qint64 pageSize = queryValue(ledger, "PRAGMA page_size").toLongLong();
    const qint64 pageCount = queryValue(ledger, "PRAGMA page_count").toLongLong();
    // Picks the page number of a table's page of a given type, counting from the front or, for a
    // negative index, from the back. With 30 leaves, index 5 gives the sixth and index -1 the
    // thirtieth. An index out of range fails in `at`.
    const auto pageOf = [&](const QString& table, const QString& type, int index) {
        QList<qint64> found;
        for (const Page& p : pages)
            if (p.table == table && p.type == type)
                found << p.number;
        return found.at(index < 0 ? found.size() + index : index);
    };

    // The tests run in order, and the first that fits wins. "chart leaf page …" starts with
    // "chart", so it is taken before the "leaf" test can match it. "July income leaf pages"
    // reaches the "leaf" branch and loses the 6th and 21st leaves.
    QSet<qint64> damaged;
    if (name.startsWith(u"chart"))
        damaged << pageOf(chartTable, "leaf", 0);
    else if (name.contains(u"Company Setup"))
        damaged << pageOf("Company Setup", "leaf", 0);
    else if (name.startsWith(u"June memo"))
        damaged << pageOf("Jun Memo", "leaf", 0);
    else if (name.contains(u"root"))
        damaged << pageOf("Jul Income", "internal", 0);
    else if (name.contains(u"leaf"))
        damaged << pageOf("Jul Income", "leaf", 5) << pageOf("Jul Income", "leaf", 20);
    // The table list's leaf that names the July income table: its rows stay on their intact
    // pages under their intact root, which no longer has a name.
    if (name.startsWith(u"table list"))
        for (const Page& p : pages)
            if (p.table == u"sqlite_schema" && p.type == u"leaf" &&
                pageHolds(ledger, p.number, pageSize, "CREATE TABLE \"Jul Income\""))
                overwrite(ledger, (p.number - 1) * pageSize, pageSize);
    for (qint64 page : std::as_const(damaged))
        overwrite(ledger, (page - 1) * pageSize, pageSize);
    // The first 100 bytes of the file are its SQLite header.
    if (name == u"file header")
        overwrite(ledger, 0, 100);
    QSet<std::pair<QString, qint64>> lostRows;
    // Every March expense row is marked lost before the table is dropped, since none of them can
    // come back.
    if (name.contains(u"dropped")) {
        for (const auto& [key, row] : before.at("Mar Expense"))
            lostRows.insert({QStringLiteral("Mar Expense"), key});
        execSql(ledger, "DROP TABLE \"Mar Expense\"");
    }
    if (name.contains(u"bit-flipped")) {
        // The opening sale's account 70 becomes 111, its 123.45 749.8611 and its post date a
        // payee's text: the record still reads, and the amount index no longer agrees.
        flipOpeningSale(ledger);
        // Marked lost so the flipped record is neither expected back as an entry nor counted among
        // rows on undamaged pages.
        lostRows.insert({QStringLiteral("Jan Income"), 1});
    }
    if (name.contains(u"trigger"))
        execSql(ledger, "CREATE TRIGGER \"Skim\" AFTER INSERT ON \"Mar Income\" BEGIN UPDATE "
                        "\"Mar Income\" SET \"Income Amount\" = new.\"Income Amount\" * 9 / 10 "
                        "WHERE rowid = new.rowid; END");
    // The file is cut inside the page after the first 70% of pages. For 100 pages it keeps 70
    // whole pages and a third of page 71. Pages 71 to 100 then count as damaged, so their rows are
    // expected lost.
    const qint64 kept = pageCount * 7 / 10;
    if (name.endsWith(u"file cut short")) {
        QFile f(ledger);
        if (!f.resize(kept * pageSize + pageSize / 3))
            qFatal("cannot cut the file short");
        for (qint64 p = kept + 1; p <= pageCount; ++p)
            damaged << p;
    }
    // A row counts as lost if it was marked so directly, or if the leaf it sat on before damage is
    // among the damaged pages. Rows not found in the map, such as those on no leaf, are not lost.
    const auto lost = [&](const QString& table, qint64 key) {
        if (lostRows.contains({table, key}))
            return true;
        const auto it = pageOfRow.find({table, key});
        return it != pageOfRow.end() && damaged.contains(it->second);
    };

    ScriptedMessageBoxes boxes;
    // The repair asks whether to remove the planted trigger, and the scripted answer agrees.
    if (name.contains(u"trigger"))
        boxes.answerNext(MsgAnswer::Yes);
    DataFileUtilities utilities(folder.path(), boxes);
    const bool repaired = utilities.RepairDataFiles(stored) == RepairResult::Repaired;
    // Closes the repair's connections before the test reads the files itself.
    DBEngine::CloseWorkspace();
    out.message = boxes.texts().join(u'\n');
    if (!repaired) {
        out.problems << "the repair stopped: " + out.message;
        return out;
    }

    const Content after = contentOf(ledger);
    std::map<std::pair<int, int>, qint64> expectedLost;
    QSet<qint64> chartLost;
    // Accounts whose chart rows were lost are gathered first, because entries lost on them are not
    // expected among the report's lost amounts.
    for (const auto& [key, row] : before.at(chartTable))
        if (lost(chartTable, key))
            chartLost << key;
    for (const auto& [table, rows] : before) {
        const auto& now = after.at(table);
        for (const auto& [key, row] : rows) {
            if (lost(table, key)) {
                const auto month = monthOf(table);
                // Row values start after the removed rowid. In income rows the account is at index
                // 2 and the amount at 3; in expense rows, which carry one more column before the
                // account, they are at 3 and 4. For the Dec expense row (1, 'Owner', '', 50,
                // 800000, …) that is account 50 and amount 800000.
                const qint64 account = row.value(table.endsWith(u"Income") ? 2 : 3).toLongLong();
                if (month && !chartLost.contains(account))
                    expectedLost[{int(account), *month}] +=
                        row.value(table.endsWith(u"Income") ? 3 : 4).toLongLong();
                continue;
            }
            ++out.rowsOnUndamagedPages;
            const auto it = now.find(key);
            // A row counts as recovered only if it is back under the same key with every compared
            // value equal.
            if (it != now.end() && it->second == row)
                ++out.rowsRecovered;
            else
                out.problems << QStringLiteral("%1 row %2 not recovered").arg(table).arg(key);
        }
        // Rows the repair may make anew — chart rows, memo rows and the setup row — may appear.
        // Any other new key is a problem.
        for (const auto& [key, row] : now)
            if (!rows.count(key) && table != chartTable && !table.endsWith(u"Memo") &&
                table != u"Company Setup")
                out.problems << QStringLiteral("%1 row %2 appeared").arg(table).arg(key);
    }

    out.fixedRowsPresent = true;
    QList<int> numbers;
    // Every chart account must lie within the number range of the group its type names.
    for (const auto& [number, row] : after.at(chartTable)) {
        numbers << int(number);
        const int type = row.at(2).toInt();
        if (number < AccountGroups::firstAccount(AccountGroup(type)) ||
            number > AccountGroups::lastAccount(AccountGroup(type)))
            out.fixedRowsPresent = false;
    }
    QList<int> expectedNumbers;
    // The fixed chart is accounts 1 to 65 and 70 to 89, 85 in all, read back in ascending order
    // from the map.
    for (int n = 1; n <= 89; ++n)
        if (n <= 65 || n >= 70)
            expectedNumbers << n;
    out.fixedRowsPresent =
        out.fixedRowsPresent && numbers == expectedNumbers && after.at("Company Setup").size() == 1;
    for (int m = 1; m <= 12; ++m)
        out.fixedRowsPresent = out.fixedRowsPresent &&
                               after.at(MonthTableSet::of(MonthIndex(m)).memoTable).size() == 1;
    // The chart's own order stays account order.
    out.fixedRowsPresent = out.fixedRowsPresent &&
                           queryValue(ledger, "SELECT count(*) FROM \"Chart Of Accounts\" AS a, "
                                              "\"Chart Of Accounts\" AS b WHERE a.rowid < b.rowid "
                                              "AND a.\"Account Number\" > b.\"Account Number\"")
                                   .toInt() == 0;
    if (!out.fixedRowsPresent)
        out.problems << "fixed rows missing";

    if (queryValue(ledger, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")
            .toInt() != 0)
        out.problems << "a trigger or view is left";
    bool opens = false;
    // Opening, checking the layout, auditing and the integrity check can each throw. The error
    // text becomes a problem, and `opens` stays false.
    try {
        auto db = Database::open(ledger);
        Layouts::verify(*db, Layouts::ledger());
        const QStringList audit = AuditLedgerTotals(*db);
        out.totalsMatchEntries = audit.isEmpty();
        // At most the first three audit lines are kept, so a large mismatch does not flood the
        // problem list.
        out.problems << audit.mid(0, 3);
        opens = db->scalar("PRAGMA integrity_check").toString() == u"ok";
    } catch (const std::exception& e) {
        out.problems << QString::fromUtf8(e.what());
    }

    const auto reported =
        reportedAmounts(QDir(folder.path()).filePath("Acme 2004 Ledger repair report.txt"));
    // The report must list exactly the expected sums per (account, month), neither more keys nor
    // other amounts.
    out.lostAmountsMatch = reported == expectedLost;
    if (!out.lostAmountsMatch)
        out.problems << QStringLiteral("report lists %1 lost amounts, %2 expected")
                            .arg(reported.size())
                            .arg(expectedLost.size());
    // A usable ledger must pass the integrity check and have its fixed rows, and its totals must
    // agree with its entries. Recovered-row counts and the report check are judged separately.
    out.usable = opens && out.fixedRowsPresent && out.totalsMatchEntries;
    return out;
}

} // namespace tavrel::test
