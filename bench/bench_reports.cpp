// Report generation and output at the size of a busy year.
// Staging: an income summary of 12 months x 10,000 entries through PeriodReportGenerator, beside
// the same copy done by raw sqlite3 INSERT ... SELECT statements in one transaction.
// Output: a 10,000-row income summary laid out by the report engine and written to PDF, beside
// the same rows written to PDF as one plain QTextDocument table.
#include "BenchSupport.h"
#include "LedgerGenerator.h"

#include "AppContext.h"
#include "DBEngine.h"
#include "MonthTableSet.h"
#include "PeriodReportGenerator.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "ReportPainter.h"
#include "ReportTemplate.h"
#include "StagingTables.h"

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
    AppContext context;
    context.folder = bench::freshFolder();
    context.LedgerFileName = QStringLiteral("\\Bench 2026 Ledger.mdb");
    context.CurrentTaxYear = QStringLiteral("2026");
    bench::generateLedger(context.ledgerPath(), {entriesPerMonth, months, 20261215});
    const QDir shipped(QStringLiteral(TAVREL_APP_DIR));
    for (const QString& name : shipped.entryList({QStringLiteral("*.rpt")}))
        QFile::copy(shipped.filePath(name), QDir(context.folder).filePath(name));
    return context;
}

void clearSummary(const AppContext& context)
{
    const QString reports = context.pathOf(QStringLiteral("\\Reports.mdb"));
    StagingTables::ClearStagingTable(reports, QStringLiteral("Income Summary"));
    StagingTables::ClearStagingTable(reports, QStringLiteral("Report Info"));
}

void BM_StageIncomeSummary(benchmark::State& state)
{
    const AppContext context = folderWithLedger(10000, 12);
    ReportState reportState;
    for (auto _ : state) {
        state.PauseTiming();
        clearSummary(context);
        PeriodReportGenerator generator(context, reportState);
        state.ResumeTiming();
        generator.Stage(QStringLiteral("Income Summary"), QStringLiteral("January"),
                        QStringLiteral("December"));
    }
    DBEngine::CloseWorkspace();
}

void BM_StageRawInsertSelect(benchmark::State& state)
{
    const AppContext context = folderWithLedger(10000, 12);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(context.pathOf(QStringLiteral("\\Reports.mdb"))).constData(),
                    &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    const QByteArray attach =
        "ATTACH DATABASE '" + QFile::encodeName(context.ledgerPath()) + "' AS ledger";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt*> copies;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        const QByteArray sql =
            "INSERT INTO \"Income Summary\" (\"Day\", \"Description\", \"Account Number\", "
            "\"Income Amount\", \"Post Date\", \"Month\", \"Month Number\") SELECT \"Day\", "
            "\"Description\", \"Account Number\", \"Income Amount\", \"Post Date\", '" +
            n.longName.toUtf8() + "', " + QByteArray::number(m) + " FROM ledger.\"" +
            n.incomeTable.toUtf8() + "\" ORDER BY rowid";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        copies.push_back(st);
    }
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM \"Income Summary\"; DELETE FROM \"Report Info\"", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : copies) {
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(db,
                     "INSERT INTO \"Report Info\" (\"Date Range\", \"Total Income\", "
                     "\"Total Taxable Income\") VALUES ('January - December, 2026', 0, 0)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* st : copies)
        sqlite3_finalize(st);
    sqlite3_close(db);
}

// 10 months of 1,000 entries: a staged income summary of 10,000 rows.
const AppContext& stagedSummary()
{
    static const AppContext context = [] {
        AppContext c = folderWithLedger(1000, 10);
        clearSummary(c);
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
        sqlite3_prepare_v2(db,
                           "SELECT \"Day\", \"Description\", \"Account Number\", \"Post Date\", "
                           "\"Income Amount\" FROM \"Income Summary\" ORDER BY \"Month Number\", "
                           "rowid",
                           -1, &st, nullptr);
        QList<QStringList> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < 4; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            row << QString::number(double(sqlite3_column_int64(st, 4)) / 10000.0, 'f', 2);
            rows << row;
        }
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextTable* table = cursor.insertTable(int(rows.size()), 5);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 5; ++c)
                table->cellAt(r, c).firstCursorPosition().insertText(rows[r][c]);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QPdfWriter writer(pdf);
        writer.setPageLayout(ReportLayout::defaultPageLayout());
        doc.print(&writer);
    }
}

} // namespace

BENCHMARK(BM_StageIncomeSummary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StageRawInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SummaryToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_QTextDocumentTableToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tavrel::bench::runAndReport(argc, argv,
                                       {{"BM_StageIncomeSummary", "BM_StageRawInsertSelect", 1.5},
                                        {"BM_SummaryToPdf", "BM_QTextDocumentTableToPdf", 1.0}});
}
