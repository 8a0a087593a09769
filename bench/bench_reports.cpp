// Report generation and output at the size of a busy year.
// Staging: each period report over 12 months of 10,000 income and 10,000 expense entries through
// PeriodReportGenerator, beside the same rows staged by raw sqlite3 INSERT ... SELECT statements
// in one transaction.
// Output: a 10,000-row income summary laid out by the report engine and written to PDF, beside
// the same rows written to PDF as one plain QTextDocument table.
#include "bench/BenchSupport.h"
#include "data/LedgerGenerator.h"

#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/MonthTableSet.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportData.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPainter.h"
#include "reports/ReportTemplate.h"
#include "reports/StagingTables.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <sqlite3.h>

using namespace tavrel;

namespace {

// A folder with the shipped files, a generated ledger of `entriesPerMonth` entries a month, and
// the report templates of the build.
AppContext folderWithLedger(int entriesPerMonth, int months)
{
    // LedgerFileName and later names begin with a backslash; pathOf and ledgerPath join them onto
    // context.folder to make full paths.
    AppContext context;
    context.folder = bench::freshFolder();
    context.LedgerFileName = QStringLiteral("\\Bench 2026 Ledger.mdb");
    context.CurrentTaxYear = QStringLiteral("2026");
    tavrel::generateLedger(context.ledgerPath(), {entriesPerMonth, months, 20261215});
    const QDir shipped(QStringLiteral(TAVREL_APP_DIR));
    // Copies every shipped *.rpt template into the fresh folder, so templates loaded through
    // context paths are found there.
    for (const QString& name : shipped.entryList({QStringLiteral("*.rpt")}))
        QFile::copy(shipped.filePath(name), QDir(context.folder).filePath(name));
    return context;
}

// Empties the report's own staging table and "Report Info", both in Reports.mdb. Each staging run
// then starts from empty tables instead of adding rows onto an earlier run's.
void clearStaging(const AppContext& context, const QString& table)
{
    const QString reports = context.pathOf(QStringLiteral("\\Reports.mdb"));
    StagingTables::ClearStagingTable(reports, table);
    StagingTables::ClearStagingTable(reports, QStringLiteral("Report Info"));
}

// The ledger every staging benchmark reads: 12 months of 10,000 income and 10,000 expense
// entries, made once.
const AppContext& stagingFolder()
{
    // A function-local static, so the 12-month ledger of 240,000 entries (12 × 20,000) is
    // generated on the first call only and shared by every staging benchmark.
    static const AppContext context = folderWithLedger(10000, 12);
    return context;
}

// Staging a 12-month report through PeriodReportGenerator, as the report window does it.
void stageThroughGenerator(benchmark::State& state, const QString& report)
{
    const AppContext& context = stagingFolder();
    // The main window keeps the ledger open while reports are made, so its connection is shared.
    const auto ledger = DBEngine::OpenDatabase(context.ledgerPath());
    // One ReportState is reused by every generator made in the loop.
    ReportState reportState;
    for (auto _ : state) {
        // Clearing the tables and building the generator happen with the timer paused, so only
        // Stage is measured.
        state.PauseTiming();
        clearStaging(context, report);
        PeriodReportGenerator generator(context, reportState);
        state.ResumeTiming();
        generator.Stage(report, QStringLiteral("January"), QStringLiteral("December"));
    }
    // Closes every open connection, including the shared ledger connection held by `ledger`.
    DBEngine::CloseWorkspace();
}

// The same rows staged by raw sqlite3: `copies` run in one durable transaction with the ledger
// attached, then the "Report Info" row.
void stageRaw(benchmark::State& state, const QString& report, const QList<QByteArray>& copies)
{
    const AppContext& context = stagingFolder();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(context.pathOf(QStringLiteral("\\Reports.mdb"))).constData(),
                    &db, SQLITE_OPEN_READWRITE, nullptr);
    // The same durability settings as the engine path, so the comparison covers equal fsync work.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    // Attaching the ledger under the name "ledger" lets each INSERT ... SELECT read
    // ledger."<table>" straight into the staging tables in one statement.
    const QByteArray attach =
        "ATTACH DATABASE '" + QFile::encodeName(context.ledgerPath()) + "' AS ledger";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    // All statements are prepared before timing starts. A statement that fails to prepare prints
    // its SQL and the error, and the run stops.
    std::vector<sqlite3_stmt*> statements;
    for (const QByteArray& sql : copies) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(db));
            std::abort();
        }
        statements.push_back(st);
    }
    // Empties the staging table and "Report Info" between iterations, outside the timed part, as
    // clearStaging does for the generator path.
    const QByteArray clear = "DELETE FROM \"" + report.toUtf8() + "\"; DELETE FROM \"Report Info\"";
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, clear.constData(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // Every copy and the "Report Info" row go into one transaction, so each iteration pays for
        // exactly one durable commit.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : statements) {
            sqlite3_step(st);
            // Reset returns the statement to its start so it copies again in the next iteration.
            sqlite3_reset(st);
        }
        sqlite3_exec(db,
                     "INSERT INTO \"Report Info\" (\"Date Range\", \"Total Income\", "
                     "\"Total Taxable Income\") VALUES ('January - December, 2026', 0, 0)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    sqlite3_close(db);
}

// One INSERT ... SELECT per month of a summary, in the order the generator stages them.
QList<QByteArray> monthCopies(const QByteArray& table, const QByteArray& fields, bool income)
{
    // For m = 1 this builds INSERT INTO "<table>" (<fields>, "Month", "Month Number") SELECT
    // <fields>, '<long name of month 1>', 1 FROM ledger."<month 1 income or expense table>" ORDER
    // BY rowid. The same `fields` text names both the target and the source columns, so the ledger
    // and the staging table must share those column names.
    QList<QByteArray> copies;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        copies << "INSERT INTO \"" + table + "\" (" + fields +
                      ", \"Month\", \"Month Number\") SELECT " + fields + ", '" +
                      n.longName.toUtf8() + "', " + QByteArray::number(m) + " FROM ledger.\"" +
                      (income ? n.incomeTable : n.expenseTable).toUtf8() + "\" ORDER BY rowid";
    }
    return copies;
}

void BM_StageIncomeSummary(benchmark::State& state)
{
    stageThroughGenerator(state, QStringLiteral("Income Summary"));
}

void BM_StageIncomeSummaryRaw(benchmark::State& state)
{
    // The income summary copies these five ledger columns for each of the twelve months.
    stageRaw(state, QStringLiteral("Income Summary"),
             monthCopies("Income Summary",
                         "\"Day\", \"Description\", \"Account Number\", \"Income Amount\", "
                         "\"Post Date\"",
                         true));
}

void BM_StageExpenseSummary(benchmark::State& state)
{
    stageThroughGenerator(state, QStringLiteral("Expense Summary"));
}

void BM_StageExpenseSummaryRaw(benchmark::State& state)
{
    stageRaw(state, QStringLiteral("Expense Summary"),
             monthCopies("Expense Summary",
                         "\"Day\", \"Payee\", \"Reference Number\", \"Account Number\", "
                         "\"Amount\", \"Post Date\"",
                         false));
}

void BM_StageIncomeStatement(benchmark::State& state)
{
    stageThroughGenerator(state, QStringLiteral("Income Statement"));
}

// Every account with a year-to-date total, its twelve month totals summed and its group named.
void BM_StageIncomeStatementRaw(benchmark::State& state)
{
    // Builds one sum over the twelve month total fields, for example coalesce("<month 1 total>",
    // 0) + coalesce("<month 2 total>", 0) + …, so an empty month counts as 0 instead of making the
    // whole sum NULL.
    QByteArray sum;
    for (int m = 1; m <= 12; ++m)
        sum += QByteArray(m > 1 ? " + " : "") + "coalesce(\"" +
               MonthTableSet::of(MonthIndex(m)).totalField.toUtf8() + "\", 0)";
    // One statement: account types 1, 2 and 3 map to named groups and any other type to
    // 'Non-Taxable Income'. Only accounts whose year-to-date total is nonzero, or not NULL, are
    // staged.
    stageRaw(state, QStringLiteral("Income Statement"),
             {"INSERT INTO \"Income Statement\" (\"Account Type\", \"Account Number\", "
              "\"Account Name\", \"Period Total\", \"Account Group\") SELECT \"Account Type\", "
              "\"Account Number\", \"Account Name\", " +
              sum +
              ", CASE \"Account Type\" WHEN 1 THEN 'Deductible Expenses' WHEN 2 THEN "
              "'Non-Deductible Expenses' WHEN 3 THEN 'Taxable Income' ELSE 'Non-Taxable Income' "
              "END FROM ledger.\"Chart Of Accounts\" WHERE coalesce(\"Year-To-Date Total\", 0) "
              "<> 0 ORDER BY rowid"});
}

// 10 months of 1,000 entries: a staged income summary of 10,000 rows.
const AppContext& stagedSummary()
{
    // Runs once: 10 months × 1,000 income entries gives the 10,000 staged rows, staged January
    // through October through the generator itself.
    static const AppContext context = [] {
        AppContext c = folderWithLedger(1000, 10);
        clearStaging(c, QStringLiteral("Income Summary"));
        ReportState s;
        PeriodReportGenerator(c, s).Stage(QStringLiteral("Income Summary"),
                                          QStringLiteral("January"), QStringLiteral("October"));
        return c;
    }();
    return context;
}

void BM_SummaryToPdf(benchmark::State& state)
{
    const AppContext& context = stagedSummary();
    const QString pdf = QDir(context.folder).filePath(QStringLiteral("engine.pdf"));
    for (auto _ : state) {
        // The template and the staged data are loaded again in every iteration, so the timing
        // covers loading as well as layout and PDF writing.
        const ReportTemplate tpl =
            ReportTemplate::load(context.pathOf(QStringLiteral("\\income month sort.rpt")));
        const ReportData data = ReportData::load(tpl, context.folder);
        ReportPainter::writePdf(ReportLayout::lay(tpl, data, ReportLayout::defaultPageLayout()),
                                pdf);
    }
    DBEngine::CloseWorkspace();
}

void BM_QTextDocumentTableToPdf(benchmark::State& state)
{
    const AppContext& context = stagedSummary();
    const QString pdf = QDir(context.folder).filePath(QStringLiteral("baseline.pdf"));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(
            QFile::encodeName(context.pathOf(QStringLiteral("\\Reports.mdb"))).constData(), &db,
            SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        // Reads the staged rows in month order, then in the order they were staged, with the
        // amount as the last of the five columns.
        sqlite3_prepare_v2(db,
                           "SELECT \"Day\", \"Description\", \"Account Number\", \"Post Date\", "
                           "\"Income Amount\" FROM \"Income Summary\" ORDER BY \"Month Number\", "
                           "rowid",
                           -1, &st, nullptr);
        QList<QStringList> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            // The first four columns are taken as text; a NULL column would give a null pointer
            // here.
            for (int c = 0; c < 4; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            // The amount is stored as an integer scaled by 10,000: 123400 / 10000.0 prints as
            // "12.34".
            row << QString::number(double(sqlite3_column_int64(st, 4)) / 10000.0, 'f', 2);
            rows << row;
        }
        QTextDocument doc;
        QTextCursor cursor(&doc);
        // The table is created with all its rows and five columns before any cell is filled.
        QTextTable* table = cursor.insertTable(int(rows.size()), 5);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 5; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(rows[r][c]);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QPdfWriter writer(pdf);
        // Uses the report engine's default page layout, so both PDFs are laid out on the same page
        // size and margins.
        writer.setPageLayout(ReportLayout::defaultPageLayout());
        doc.print(&writer);
    }
}

} // namespace

// Fixed iteration counts: 3 for the large 12-month summaries and 20 for the income statement,
// which stages only chart rows.
BENCHMARK(BM_StageIncomeSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageIncomeSummaryRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageExpenseSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageExpenseSummaryRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageIncomeStatement)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StageIncomeStatementRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
// Each PDF benchmark runs one iteration, repeated three times, so every repetition writes one
// whole document.
BENCHMARK(BM_SummaryToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_QTextDocumentTableToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already set, so the benchmarks run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QTextDocument and QPdfWriter need a GUI application object for fonts and painting.
    QGuiApplication app(argc, argv);
    // Each generator benchmark is paired with its raw baseline at factor 1.5, and the engine PDF
    // with the QTextDocument PDF at 1.0.
    return tavrel::bench::runAndReport(
        argc, argv,
        {{"BM_StageIncomeSummary", "BM_StageIncomeSummaryRaw", 1.5},
         {"BM_StageExpenseSummary", "BM_StageExpenseSummaryRaw", 1.5},
         {"BM_StageIncomeStatement", "BM_StageIncomeStatementRaw", 1.5},
         {"BM_SummaryToPdf", "BM_QTextDocumentTableToPdf", 1.0}});
}
