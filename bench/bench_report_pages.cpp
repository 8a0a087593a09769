// A very long report on screen and on paper: an expense summary of one month of N staged entries
// (100,000 and 1,000,000 by default), measured as the user meets it: from running the report to
// its first page painted in the preview window, and the process's peak resident memory (VmHWM).
// Beside it, in the same run, the raw baseline: the same rows read by sqlite3 in the report's
// order, every field of every row touched. For the shorter reports the whole report is also
// written to PDF. Each measurement runs in a process of its own, so that peak memory is its own.
//
// bench_report_pages [ROWS...]
#include "bench/BenchSupport.h"

#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "reports/ReportControl.h"
#include "reports/ReportData.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPreview.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

using namespace tavrel;

namespace {

class SilentBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString& text, MsgButtons, MsgIcon, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MsgAnswer::Ok;
    }
};

// A folder with the shipped files and templates whose "Expense Summary" holds `rows` entries of
// January, payees and references of realistic lengths, as generation leaves them: in the
// report's order (day, then posting order), in a staging table that already has the index a
// first report made on it.
QString stagedFolder(long rows)
{
    const QString folder = bench::freshFolder();
    const QDir shipped(QStringLiteral(TAVREL_APP_DIR));
    for (const QString& name : shipped.entryList({QStringLiteral("*.rpt")}))
        QFile::copy(shipped.filePath(name), QDir(folder).filePath(name));
    ReportData::load(ReportTemplate::load(folder + QStringLiteral("/expense month sort.rpt")),
                     folder);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Reports.mdb")).constData(), &db);
    bench::exec(db, "BEGIN");
    const QByteArray fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(qlonglong(rows)) +
        ") INSERT INTO \"Expense Summary\" (\"Day\", \"Payee\", \"Reference Number\", "
        "\"Account Number\", \"Amount\", \"Post Date\", \"Month\", \"Month Number\") "
        "SELECT 1 + i % 28, 'Payee number ' || (i % 5000) || ' Supplies', 'REF' || i, "
        "1 + i % 49, 10000 * (1 + i % 90000), '2026-01-' || printf('%02d', 1 + i % 28), "
        "'January', 1 FROM n ORDER BY 1 + i % 28, i";
    bench::exec(db, fill.constData());
    bench::exec(db, "INSERT INTO \"Report Info\" (\"Date Range\", \"Total Income\", "
                    "\"Total Taxable Income\") VALUES ('January, 2026', 0, 0)");
    bench::exec(db, "COMMIT");
    sqlite3_close(db);
    return folder;
}

// The program's path: the report run through the report control, its preview shown and its
// first page painted.
void firstPage(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    AppContext context;
    context.folder = folder;
    context.LedgerFileName = QStringLiteral("\\Ledger.mdb");
    SilentBoxes boxes;
    ReportControl control(context, boxes, nullptr);
    control.setReportFileName(context.pathOf(QStringLiteral("\\expense month sort.rpt")));
    control.setWindowTitle(QStringLiteral("Expense Summary"));
    control.setWindowPlacement(QRect(7, 110, 778, 449));
    control.Run();
    control.preview()->grab(); // paints the window as the screen would
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("ms %.1f peak_kb %ld pages %d\n", ms, bench::peakResidentKb(),
                control.preview()->pageCount());
}

// The whole report written to PDF.
void pdf(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    const ReportTemplate tpl =
        ReportTemplate::load(folder + QStringLiteral("/expense month sort.rpt"));
    const ReportData data = ReportData::load(tpl, folder);
    ReportPainter::writePdf(ReportLayout::lay(tpl, data, ReportLayout::defaultPageLayout()),
                            folder + QStringLiteral("/summary.pdf"));
    std::printf("ms %.1f peak_kb %ld\n", double(t.nsecsElapsed()) / 1e6, bench::peakResidentKb());
}

// The raw baseline: every staged row read in the report's order.
void raw(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/Reports.mdb")).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT \"Day\", \"Payee\", \"Reference Number\", \"Account Number\", "
                       "\"Amount\", \"Post Date\", \"Month\", \"Month Number\" FROM \"Expense "
                       "Summary\" ORDER BY \"Month Number\", \"Day\", rowid",
                       -1, &st, nullptr);
    qint64 touched = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < 8; ++c)
            touched += sqlite3_column_bytes(st, c);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("ms %.1f peak_kb %ld touched %lld\n", double(t.nsecsElapsed()) / 1e6,
                bench::peakResidentKb(), qlonglong(touched));
}

struct Figure
{
    double ms = -1;
    double peakMb = -1;
};

// Runs this program on `folder` in `mode`, `times` times; the median time, the first's memory.
Figure measure(const char* mode, const QString& folder, int times)
{
    std::vector<double> runs;
    Figure f;
    for (int i = 0; i < times; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(mode), folder});
        if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", mode, p.readAllStandardError().constData());
            return f;
        }
        const QList<QByteArray> out = p.readAllStandardOutput().simplified().split(' ');
        runs.push_back(out.value(1).toDouble());
        if (i == 0)
            f.peakMb = out.value(3).toDouble() / 1024;
    }
    std::sort(runs.begin(), runs.end());
    f.ms = runs[runs.size() / 2];
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::string_view(argv[1]) == "--child") {
        const std::string_view mode = argv[2];
        const QString folder = QString::fromLocal8Bit(argv[3]);
        if (mode == "first-page")
            firstPage(folder);
        else if (mode == "pdf")
            pdf(folder);
        else
            raw(folder);
        return 0;
    }
    QList<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atol(argv[i]);
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    const int times = qEnvironmentVariableIntValue("BENCH_REPETITIONS") > 0
                          ? qEnvironmentVariableIntValue("BENCH_REPETITIONS")
                          : 3;
    std::printf("| Rows | First page (ms) | Raw read (ms) | Ratio | Peak memory (MB) | Raw peak "
                "(MB) | Whole PDF (ms) | PDF peak (MB) | Goal met |\n"
                "|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (long rows : sizes) {
        const QString folder = stagedFolder(rows);
        const Figure page = measure("first-page", folder, times);
        const Figure base = measure("raw", folder, times);
        const Figure whole = rows <= 100000 ? measure("pdf", folder, 1) : Figure{};
        const bool met = rows < 1000000 || (page.peakMb <= 300 && page.ms <= 2000);
        std::printf("| %ld | %.0f | %.0f | %.2f | %.0f | %.0f | %s | %s | %s |\n", rows, page.ms,
                    base.ms, page.ms / base.ms, page.peakMb, base.peakMb,
                    whole.ms < 0 ? "" : qPrintable(QString::number(whole.ms, 'f', 0)),
                    whole.peakMb < 0 ? "" : qPrintable(QString::number(whole.peakMb, 'f', 0)),
                    rows < 1000000 ? "" : (met ? "yes" : "**no**"));
        std::fflush(stdout);
    }
    return 0;
}
