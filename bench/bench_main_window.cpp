// Opening the main window (load, first activation, shown and painted) on a ledger whose month
// shown holds 10,000 income and 10,000 expense entries, beside the same on an empty ledger, and
// beside a raw sqlite3 baseline that reads what the window needs: the settings row, the chart
// twice (grid and pickers), the month's entry counts and its memo. The journal grids read their
// rows lazily, so the window must open on the large month almost as fast as on the empty one.
#include "bench/BenchSupport.h"
#include "bench/SilentBoxes.h"
#include "data/LedgerGenerator.h"

#include "app/Ledger.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>

using namespace tavrel;

namespace {

// An application folder whose "Startup" row names `fileName`, on January.
QString folderWith(const QString& fileName, int entries)
{
    const QString folder = bench::freshFolder();
    const QString path = QDir(folder).filePath(fileName);
    if (entries > 0)
        tavrel::generateLedger(path, {entries, 1, 20261215});
    else
        QFile::copy(QDir(folder).filePath("Ledger.mdb"), path);
    bench::startOnJanuaryIncome(folder, fileName);
    return folder;
}

void openMainWindow(benchmark::State& state, const QString& folder)
{
    bench::SilentBoxes boxes;
    for (auto _ : state) {
        AppContext ctx;
        ctx.folder = folder;
        {
            Ledger window(ctx, boxes);
            window.Load();
            window.show();
            window.Activate();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window.grab());
        }
        DBEngine::CloseWorkspace();
    }
}

void BM_OpenMainWindowEmpty(benchmark::State& state)
{
    static const QString folder = folderWith("Empty 2004 Ledger.mdb", 0);
    openMainWindow(state, folder);
}

void BM_OpenMainWindow10k(benchmark::State& state)
{
    static const QString folder = folderWith("Big 2004 Ledger.mdb", 10000);
    openMainWindow(state, folder);
}

void BM_OpenRawSqlite10k(benchmark::State& state)
{
    static const QString folder = folderWith("Big 2004 Ledger.mdb", 10000);
    const QByteArray ledger = QFile::encodeName(QDir(folder).filePath("Big 2004 Ledger.mdb"));
    const QByteArray startup = QFile::encodeName(QDir(folder).filePath("LedgerStartup.mdb"));
    auto each = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        sqlite3_finalize(st);
    };
    for (auto _ : state) {
        sqlite3* settings = nullptr;
        sqlite3_open_v2(startup.constData(), &settings, SQLITE_OPEN_READWRITE, nullptr);
        each(settings, "SELECT * FROM \"Startup\"");
        sqlite3* db = nullptr;
        sqlite3_open_v2(ledger.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        each(db, "SELECT rowid, * FROM \"Chart Of Accounts\" ORDER BY rowid");
        each(db, "SELECT count(*) FROM \"Jan Income\"");
        each(db, "SELECT count(*) FROM \"Jan Expense\"");
        each(db, "SELECT * FROM \"Jan Memo\"");
        sqlite3_close(db);
        sqlite3_close(settings);
    }
}

} // namespace

BENCHMARK(BM_OpenMainWindowEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMainWindow10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRawSqlite10k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rc = bench::runAndReport(argc, argv,
                                       {{"BM_OpenMainWindow10k", "BM_OpenMainWindowEmpty", 1.5},
                                        {"BM_OpenMainWindow10k", "BM_OpenRawSqlite10k", 200}});
    return rc;
}
