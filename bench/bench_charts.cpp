// The charts window and the spreadsheet export.
// Charts: opening the "Charts" window (figures read, three charts drawn, the window shown and
// painted) on a ledger of 100,000 entries beside the same on an empty ledger and on one of 1,000
// entries; the charts read only the chart of accounts' month totals, so the three must take about
// as long, but for the bars the empty ledger has none of. A raw sqlite3 read of the chart is the
// baseline.
// Export: a 100,000-row income summary (staged once) read and written as an .xlsx workbook, and
// as CSV, beside a raw sqlite3 read of the same staged rows.
#include "bench/BenchSupport.h"
#include "bench/SilentBoxes.h"
#include "data/LedgerGenerator.h"

#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "reports/ChartsWindow.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportData.h"
#include "reports/ReportExport.h"
#include "reports/ReportTemplate.h"
#include "reports/StagingTables.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace tavrel;

namespace {

// A folder with the shipped files, the report templates and a ledger of `entriesPerMonth` income
// and as many expense entries in each of the 12 months (0: the blank ledger).
AppContext folderWithLedger(int entriesPerMonth)
{
    AppContext context;
    context.folder = bench::freshFolder();
    context.LedgerFileName = QStringLiteral("\\Bench 2026 Ledger.mdb");
    context.CurrentTaxYear = QStringLiteral("2026");
    if (entriesPerMonth > 0)
        tavrel::generateLedger(context.ledgerPath(), {entriesPerMonth, 12, 20261215});
    else
        QFile::copy(QDir(context.folder).filePath("Ledger.mdb"), context.ledgerPath());
    const QDir shipped(QStringLiteral(TAVREL_APP_DIR));
    for (const QString& name : shipped.entryList({QStringLiteral("*.rpt")}))
        QFile::copy(shipped.filePath(name), QDir(context.folder).filePath(name));
    return context;
}

// 12 months of 4,167 income and 4,167 expense entries: 100,008 entries.
const AppContext& bigFolder()
{
    static const AppContext context = folderWithLedger(4167);
    return context;
}

// 12 months of 42 income and 42 expense entries (1,008 entries): every chart has all its bars, as
// on the full ledger, where the blank ledger's charts have none to draw.
const AppContext& smallFolder()
{
    static const AppContext context = folderWithLedger(42);
    return context;
}

const AppContext& emptyFolder()
{
    static const AppContext context = folderWithLedger(0);
    return context;
}

void openCharts(benchmark::State& state, const AppContext& context)
{
    bench::SilentBoxes boxes;
    for (auto _ : state) {
        {
            ChartsWindow window(context, boxes);
            if (!window.Reload())
                state.SkipWithError("the ledger could not be read");
            window.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(window.grab());
        }
        DBEngine::CloseWorkspace();
    }
}

void BM_OpenChartsEmpty(benchmark::State& state)
{
    openCharts(state, emptyFolder());
}

void BM_OpenCharts1k(benchmark::State& state)
{
    openCharts(state, smallFolder());
}

void BM_OpenCharts100k(benchmark::State& state)
{
    openCharts(state, bigFolder());
}

void BM_ReadChartRaw100k(benchmark::State& state)
{
    const QByteArray ledger = QFile::encodeName(bigFolder().ledgerPath());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(ledger.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid, * FROM \"Chart Of Accounts\" ORDER BY rowid", -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

// The income summary of the whole year of the big ledger (50,004 income entries), staged once;
// then the expense summary's 50,004 rows appended to it, so that the summary holds 100,008 rows.
const AppContext& stagedSummary()
{
    static const AppContext& context = []() -> const AppContext& {
        const AppContext& c = bigFolder();
        const QString reports = c.pathOf(QStringLiteral("\\Reports.mdb"));
        StagingTables::ClearStagingTable(reports, QStringLiteral("Income Summary"));
        StagingTables::ClearStagingTable(reports, QStringLiteral("Report Info"));
        ReportState state;
        PeriodReportGenerator(c, state).Stage(QStringLiteral("Income Summary"),
                                              QStringLiteral("January"),
                                              QStringLiteral("December"));
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(reports).constData(), &db);
        bench::exec(db, "INSERT INTO \"Income Summary\" (\"Day\", \"Description\", \"Account "
                        "Number\", \"Income Amount\", \"Post Date\", \"Month\", \"Month Number\") "
                        "SELECT \"Day\", \"Description\", \"Account Number\", \"Income Amount\", "
                        "\"Post Date\", \"Month\", \"Month Number\" FROM \"Income Summary\"");
        sqlite3_close(db);
        DBEngine::CloseWorkspace();
        return c;
    }();
    return context;
}

void writeSummary(benchmark::State& state, bool workbook)
{
    const AppContext& context = stagedSummary();
    const ReportTemplate tpl =
        ReportTemplate::load(QDir(context.folder).filePath("income month sort.rpt"));
    const QString out = QDir(context.folder).filePath(workbook ? "out.xlsx" : "out.csv");
    for (auto _ : state) {
        ReportData data = ReportData::load(tpl, context.folder);
        if (workbook)
            ReportExport::writeXlsx(tpl, data, QDate(2026, 12, 31), out);
        else
            ReportExport::writeCsv(tpl, data, QDate(2026, 12, 31), out);
    }
    state.counters["bytes"] = double(QFile(out).size());
}

void BM_WriteXlsx100k(benchmark::State& state)
{
    writeSummary(state, true);
}

void BM_WriteCsv100k(benchmark::State& state)
{
    writeSummary(state, false);
}

void BM_ReadSummaryRaw100k(benchmark::State& state)
{
    const QByteArray reports = QFile::encodeName(stagedSummary().pathOf("\\Reports.mdb"));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(reports.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT \"Day\", \"Description\", \"Account Number\", \"Post Date\", "
                           "\"Income Amount\" FROM \"Income Summary\" ORDER BY \"Month Number\", "
                           "\"Day\", rowid",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

} // namespace

BENCHMARK(BM_OpenChartsEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCharts1k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCharts100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChartRaw100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteCsv100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadSummaryRaw100k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv,
                               {{"BM_OpenCharts100k", "BM_OpenChartsEmpty", 1.2},
                                {"BM_OpenCharts100k", "BM_OpenCharts1k", 1.2},
                                {"BM_OpenCharts100k", "BM_ReadChartRaw100k", 0},
                                {"BM_WriteXlsx100k", "BM_ReadSummaryRaw100k", 0},
                                {"BM_WriteCsv100k", "BM_ReadSummaryRaw100k", 0}});
}
