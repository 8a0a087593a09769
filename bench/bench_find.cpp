// Find over a ledger of 100,000 entries (about 4,170 income and as many expense entries in each
// month), beside a raw sqlite3 query doing the same search over the 24 month tables and reading
// the same columns. Goal: every search under 200 ms.
#include "bench/BenchSupport.h"
#include "data/LedgerGenerator.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "journal/EntryFinder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace tavrel;

namespace {

// 4,167 entries for each of the 24 month tables (12 income, 12 expense) gives 4,167 × 24 =
// 100,008.
constexpr int EntriesPerMonth = 4167; // 100,008 entries in all

// The generated ledger, made once for every benchmark of the run.
const QString& ledgerPath()
{
    // The directory is static, so it and the file in it last until the program exits and every
    // benchmark reads the same ledger. The lambda below runs only on the first call, which main
    // makes before any benchmark, so generating is never timed.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = QDir(dir.path()).filePath(QStringLiteral("Find 2026 Ledger.mdb"));
        tavrel::generateLedger(p, {EntriesPerMonth, 12, 20261215});
        return p;
    }();
    return path;
}

// The same file without the amount indexes, to show what they save.
const QString& unindexedPath()
{
    static QTemporaryDir dir;
    // Built from a copy of the indexed ledger, so ledgerPath() runs first and both files hold the
    // same rows; only the dropped amount indexes differ.
    static const QString path = [] {
        const QString p = QDir(dir.path()).filePath(QStringLiteral("Unindexed.mdb"));
        QFile::copy(ledgerPath(), p);
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(p).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        for (int m = 1; m <= 12; ++m) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            // Each table's amount index is named as the table followed by " Amount"; 12 months × 2
            // tables drops 24 indexes.
            for (const QString& t : {n.incomeTable, n.expenseTable})
                bench::exec(db, ("DROP INDEX \"" + t + " Amount\"").toUtf8().constData());
        }
        sqlite3_close(db);
        return p;
    }();
    return path;
}

FindCriteria textCriteria()
{
    FindCriteria c;
    c.text = QStringLiteral("harbor ins"); // a tenth of the expense entries
    return c;
}

// An amount the ledger holds: that of the 100th expense entry of June.
qint64 storedAmount()
{
    // Read once through the program's own engine, then the workspace is closed so no connection
    // stays open into the benchmarks. The raw baselines bind this stored integer directly while
    // amountCriteria passes it through Currency::fromStored, so both sides search for the same
    // amount.
    static const qint64 amount = [] {
        auto db = DBEngine::OpenDatabase(ledgerPath());
        const qint64 a =
            db->scalar(QStringLiteral("SELECT \"Amount\" FROM \"Jun Expense\" WHERE rowid = 100"))
                .toLongLong();
        DBEngine::CloseWorkspace();
        return a;
    }();
    return amount;
}

FindCriteria amountCriteria()
{
    FindCriteria c;
    c.amountFrom = Currency::fromStored(storedAmount());
    // Equal bounds turn the range into a search for one exact amount.
    c.amountTo = c.amountFrom;
    return c;
}

FindCriteria rangeCriteria()
{
    FindCriteria c;
    c.amountFrom = Currency::fromCents(100000);
    // BM_FindAmountRangeRaw binds 10,000,000 and 10,050,000 for this range, a hundred times these
    // cent values.
    c.amountTo = Currency::fromCents(100500); // about 20 of every 2,500 amounts
    return c;
}

FindCriteria accountDaysCriteria()
{
    FindCriteria c;
    // Account 9 on days 10 to 12, both ends included, just as BM_FindAccountDaysRaw binds ?1 = 9,
    // ?2 = 10, ?3 = 12.
    c.account = 9;
    c.dayFrom = 10;
    c.dayTo = 12;
    return c;
}

void findThroughProgram(benchmark::State& state, const FindCriteria& criteria)
{
    // Opened once outside the loop, so each timed iteration is only FindEntries. The count from
    // the last iteration becomes the "found" counter, to set beside the raw baseline's.
    auto db = DBEngine::OpenDatabase(ledgerPath());
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<FoundEntry> entries = FindEntries(*db, criteria);
        found = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["found"] = double(found);
    DBEngine::CloseWorkspace();
}

// The raw baseline: one query over the 24 tables with the condition of each side, every row
// stepped and its columns read.
void findRaw(benchmark::State& state, const QString& path, const char* incomeWhere,
             const char* expenseWhere, const std::vector<std::pair<int, QString>>& texts,
             const std::vector<std::pair<int, sqlite3_int64>>& numbers)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Each month adds two SELECTs with the same seven columns. The income side puts an empty
    // string where the expense side reads "Reference Number", so the UNION ALL lines up. For m = 3
    // the first part starts "SELECT 3 AS m, rowid" over March's income table.
    QStringList parts;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        parts << QStringLiteral("SELECT %1 AS m, rowid, \"Day\", \"Description\", '', "
                                "\"Account Number\", \"Income Amount\" FROM \"%2\" WHERE %3")
                     .arg(QString::number(m), n.incomeTable, QString::fromLatin1(incomeWhere));
        parts << QStringLiteral("SELECT %1 AS m, rowid, \"Day\", \"Payee\", \"Reference Number\", "
                                "\"Account Number\", \"Amount\" FROM \"%2\" WHERE %3")
                     .arg(QString::number(m), n.expenseTable, QString::fromLatin1(expenseWhere));
    }
    const QByteArray sql =
        (parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 3")).toUtf8();
    sqlite3_stmt* st = nullptr;
    // The statement is built and prepared once, before timing; if it fails to prepare, SQLite's
    // message is printed and the run aborts.
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
    long found = 0;
    for (auto _ : state) {
        // Every SELECT uses the same numbered parameters, so one binding of ?1 serves all 24
        // tables.
        sqlite3_reset(st);
        for (const auto& [i, t] : texts) {
            const QByteArray utf8 = t.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is
            // destroyed at the end of each pass of this loop.
            sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        for (const auto& [i, v] : numbers)
            sqlite3_bind_int64(st, i, v);
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++found;
            // All seven columns are read, so the baseline pays for column reads too, not only for
            // stepping.
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        }
    }
    state.counters["found"] = double(found);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_FindText(benchmark::State& state)
{
    findThroughProgram(state, textCriteria());
}

void BM_FindTextRaw(benchmark::State& state)
{
    // The pattern is already lower case and wrapped in %, so lower() on each column makes the
    // match ignore case. The expense side matches either the payee or the reference number.
    findRaw(state, ledgerPath(), "lower(\"Description\") LIKE ?1 ESCAPE '\\'",
            "(lower(\"Payee\") LIKE ?1 ESCAPE '\\' OR lower(\"Reference Number\") LIKE ?1 "
            "ESCAPE '\\')",
            {{1, QStringLiteral("%harbor ins%")}}, {});
}

void BM_FindAmount(benchmark::State& state)
{
    findThroughProgram(state, amountCriteria());
}

void BM_FindAmountRaw(benchmark::State& state)
{
    findRaw(state, ledgerPath(), "\"Income Amount\" >= ?1 AND \"Income Amount\" <= ?2",
            "\"Amount\" >= ?1 AND \"Amount\" <= ?2", {},
            {{1, storedAmount()}, {2, storedAmount()}});
}

void BM_FindAmountRawUnindexed(benchmark::State& state)
{
    // Same query and bounds as BM_FindAmountRaw, run over the copy without amount indexes.
    findRaw(state, unindexedPath(), "\"Income Amount\" >= ?1 AND \"Income Amount\" <= ?2",
            "\"Amount\" >= ?1 AND \"Amount\" <= ?2", {},
            {{1, storedAmount()}, {2, storedAmount()}});
}

void BM_FindAmountRange(benchmark::State& state)
{
    findThroughProgram(state, rangeCriteria());
}

void BM_FindAmountRangeRaw(benchmark::State& state)
{
    findRaw(state, ledgerPath(), "\"Income Amount\" >= ?1 AND \"Income Amount\" <= ?2",
            "\"Amount\" >= ?1 AND \"Amount\" <= ?2", {}, {{1, 10000000}, {2, 10050000}});
}

void BM_FindAccountDays(benchmark::State& state)
{
    findThroughProgram(state, accountDaysCriteria());
}

void BM_FindAccountDaysRaw(benchmark::State& state)
{
    findRaw(state, ledgerPath(), "\"Account Number\" = ?1 AND \"Day\" >= ?2 AND \"Day\" <= ?3",
            "\"Account Number\" = ?1 AND \"Day\" >= ?2 AND \"Day\" <= ?3", {},
            {{1, 9}, {2, 10}, {3, 12}});
}

} // namespace

BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAmount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAmountRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAmountRawUnindexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAmountRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAmountRangeRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAccountDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAccountDaysRaw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // All three are built before runAndReport, so no benchmark times the generating, copying or
    // first read.
    ledgerPath();
    unindexedPath();
    storedAmount();
    // Each entry names a benchmark, the benchmark it is set beside and a number handed with them
    // to runAndReport. The third entry pairs the two raw amount searches to show what the indexes
    // save.
    return tavrel::bench::runAndReport(argc, argv,
                                       {{"BM_FindText", "BM_FindTextRaw", 1.5},
                                        {"BM_FindAmount", "BM_FindAmountRaw", 1.5},
                                        {"BM_FindAmountRawUnindexed", "BM_FindAmountRaw", 0},
                                        {"BM_FindAmountRange", "BM_FindAmountRangeRaw", 1.5},
                                        {"BM_FindAccountDays", "BM_FindAccountDaysRaw", 1.5}});
}
