// The whole posting path of the journal (checks, account lookup, append, totals, chart reload),
// beside the same work done with the raw sqlite3 C API; and posting into a month that already
// holds 100,000 entries beside posting into an empty one, grid refresh included.
#include "bench/BenchSupport.h"

#include "data/DBEngine.h"
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "journal/JournalGridModel.h"
#include "journal/JournalPosting.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>

using namespace tavrel;

namespace {

// Matches the '2026-12-15' post date the raw baseline binds; March matches the "Mar Income" table
// and "Mar Total" field that both paths use.
const QDate Today(2026, 12, 15);
const MonthIndex March(3);

// A fresh ledger with connections to the chart and to March's income table, plus the journal
// posting built on them. Members are constructed in declaration order, so path exists before the
// connections that read it, and posting comes after the two it uses.
struct Ledger
{
    Ledger()
        : path(QDir(bench::freshFolder()).filePath("Ledger.mdb")),
          accounts(path, QStringLiteral("Chart Of Accounts")),
          income(path, QStringLiteral("Mar Income")), posting(JournalKind::Income, accounts, income)
    {
        accounts.Refresh();
        income.Refresh();
    }
    // Closing the workspace here ends each benchmark's connections when its Ledger goes out of
    // scope.
    ~Ledger() { DBEngine::CloseWorkspace(); }

    // What the main window's LoadAccounts does after a posting: one walk of the chart for the
    // grid and the pickers.
    void reloadChart(benchmark::State& state)
    {
        accounts.Refresh();
        Recordset& chart = accounts.recordset();
        // Every row is walked, and the four fields the raw baseline selects are read from each.
        for (; !chart.Eof(); chart.MoveNext()) {
            benchmark::DoNotOptimize(chart.Value(QStringLiteral("Account Number")));
            benchmark::DoNotOptimize(chart.Text(QStringLiteral("Account Name")));
            benchmark::DoNotOptimize(chart.Value(QStringLiteral("Mar Total")));
            benchmark::DoNotOptimize(chart.Value(QStringLiteral("Year-To-Date Total")));
        }
        state.counters["chart"] = 85;
    }

    void post(benchmark::State& state)
    {
        // Day 3, account "75" and Currency::fromCents(1234); the raw baseline binds the same day
        // and account, and 123400 for the amount.
        const JournalEntry entry{3,
                                 QStringLiteral("Invoice 1043, consulting for March"),
                                 {},
                                 QStringLiteral("75"),
                                 Currency::fromCents(1234)};
        const auto checked = posting.Check(entry, March);
        // Check returns a variant; anything but a CheckedEntry ends the iteration with an error
        // before posting or reloading.
        if (!std::holds_alternative<CheckedEntry>(checked)) {
            state.SkipWithError("the entry did not pass its checks");
            return;
        }
        posting.Post(std::get<CheckedEntry>(checked), Today);
        reloadChart(state);
    }

    QString path;
    DataConnection accounts, income;
    JournalPosting posting;
};

void BM_PostEntryPath(benchmark::State& state)
{
    // One ledger serves all iterations, so March's income table grows by one entry each pass.
    Ledger ledger;
    for (auto _ : state)
        ledger.post(state);
}

void BM_PostEntryRaw(benchmark::State& state)
{
    const QString path = QDir(bench::freshFolder()).filePath("Ledger.mdb");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A rollback journal with full syncing, so every COMMIT below waits on the disk.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    // The four statements are prepared once; each pass only binds, steps and resets them.
    sqlite3_stmt *lookup = nullptr, *insert = nullptr, *update = nullptr, *chart = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, \"Account Name\" FROM \"Chart Of Accounts\" "
                       "WHERE \"Account Number\" = ?1",
                       -1, &lookup, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", \"Account Number\", "
                       "\"Income Amount\", \"Post Date\") VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" + ?1, "
                       "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 WHERE rowid = ?2",
                       -1, &update, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT \"Account Number\", \"Account Name\", \"Mar Total\", "
                       "\"Year-To-Date Total\" FROM \"Chart Of Accounts\" ORDER BY rowid",
                       -1, &chart, nullptr);
    const char* description = "Invoice 1043, consulting for March";
    for (auto _ : state) {
        sqlite3_bind_int(lookup, 1, 75);
        sqlite3_step(lookup);
        // The chart rowid found for account 75 is the row the update below targets.
        const sqlite3_int64 account = sqlite3_column_int64(lookup, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(lookup, 1));
        sqlite3_reset(lookup);
        // Only the insert and the total update sit inside the IMMEDIATE transaction; the lookup
        // before it and the chart walk after it run outside.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, 3);
        sqlite3_bind_text(insert, 2, description, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, 75);
        sqlite3_bind_int64(insert, 4, 123400);
        sqlite3_bind_text(insert, 5, "2026-12-15", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // The same ?1 adds the amount to both the month total and the year-to-date total.
        sqlite3_bind_int64(update, 1, 123400);
        sqlite3_bind_int64(update, 2, account);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        while (sqlite3_step(chart) == SQLITE_ROW)
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(chart, c));
        // Reset so the next pass walks the chart from its first row again.
        sqlite3_reset(chart);
    }
    for (sqlite3_stmt* st : {lookup, insert, update, chart})
        sqlite3_finalize(st);
    sqlite3_close(db);
}

// Posting as the journal tab does it: the data path, then the grid counts the new entry and
// reads the newest rows that scrolling brings into view.
void postIntoMonth(benchmark::State& state, int existing)
{
    Ledger ledger;
    // Rows i = 1 to existing go in with one statement: day i % 28 + 1, account 70 + i % 6 and
    // amount i * 100. For example, i = 1 gives day 2, account 71, amount 100. The five values fill
    // the table's columns by position.
    if (existing > 0)
        ledger.income.database()->execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ?1) INSERT INTO \"Mar Income\" SELECT i % 28 + 1, "
                           "'Earlier entry ' || i, 70 + i % 6, i * 100, '2026-12-01' FROM n"),
            {existing});
    JournalGridModel grid(JournalKind::Income, ledger.income);
    // The grid is refreshed once before the loop; inside it, it is refreshed again after every
    // posting.
    grid.refresh();
    for (auto _ : state) {
        ledger.post(state);
        grid.refresh();
        // Reads up to the 21 newest rows, from newest - 20 to newest, clamped at row 0. After the
        // first posting into the empty month, entryCount is 1, so only row 0 is read.
        const int newest = int(grid.entryCount()) - 1;
        for (int row = std::max(0, newest - 20); row <= newest; ++row)
            benchmark::DoNotOptimize(grid.cellText(row, 1));
    }
}

void BM_PostIntoEmptyMonth(benchmark::State& state)
{
    postIntoMonth(state, 0);
}

void BM_PostIntoLargeMonth(benchmark::State& state)
{
    postIntoMonth(state, 100000);
}

} // namespace

// Times are reported in microseconds, and each benchmark runs for at least 0.2 s.
BENCHMARK(BM_PostEntryPath)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_PostEntryRaw)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_PostIntoEmptyMonth)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
BENCHMARK(BM_PostIntoLargeMonth)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

int main(int argc, char** argv)
{
    // Every run waits on the disk; interleaving the repetitions spreads the disk's changing load
    // over the program and its baseline alike.
    std::vector<char*> args(argv, argv + argc);
    // Interleaving is always added; the 25 repetitions are added only when the command line names
    // none, tested as a prefix with rfind(..., 0) == 0. The strings stay alive to the end of main
    // because args holds pointers into them.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=25";
    args.push_back(interleave.data());
    if (std::none_of(argv + 1, argv + argc, [](const char* a) {
            return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
        }))
        args.push_back(repetitions.data());
    // Each entry names a benchmark, the one it is set beside and a number passed with them to
    // runAndReport.
    return tavrel::bench::runAndReport(int(args.size()), args.data(),
                                       {{"BM_PostEntryPath", "BM_PostEntryRaw", 1.3},
                                        {"BM_PostIntoLargeMonth", "BM_PostIntoEmptyMonth", 1.2}});
}
