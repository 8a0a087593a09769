// The everyday operations of the main window on one ledger file, each beside a raw sqlite3
// baseline doing the same data work in the same run: opening the main window (load, first
// activation, shown and painted), switching months, posting, deleting and showing the newest rows
// of the month shown. The ledger's January and February hold the same number of income and
// expense entries; the run is repeated per size by scripts/bench.sh, which compares each size with
// the empty ledger. `bench_sizes --memory LEDGER` instead opens the window once and prints the
// process's peak resident memory, so each size is measured in a process of its own.
//
// With an office server chosen (TAVREL_SERVER), LEDGER is the name of a ledger on the server
// ("Size 1000 2004 Ledger") and the window works on it; scripts/bench-server.sh uploads the
// ledgers, runs the program's operations only (the raw baselines measure a file) and compares
// each size with the empty ledger.
//
// bench_sizes LEDGER [benchmark flags]
#include "bench/BenchSupport.h"
#include "bench/SilentBoxes.h"

#include "app/Ledger.h"
#include "controls/ChartModel.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/DataConnection.h"
#include "data/LedgerPlace.h"
#include "data/MonthIndex.h"
#include "journal/AmountField.h"
#include "journal/JournalEntry.h"
#include "journal/JournalGridModel.h"
#include "journal/JournalPosting.h"
#include "journal/JournalTab.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTableView>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace tavrel;

namespace {

const QDate Today(2026, 12, 15);
const MonthIndex January(1);
constexpr int NewestRows = 30;

QString& sourceLedger()
{
    static QString path;
    return path;
}

bool onServer()
{
    return !LedgerPlace::server().isEmpty();
}

// The measured ledger's name in the folder: a copy of the file, or the server's ledger.
QString ledgerName()
{
    return onServer() ? sourceLedger() : QStringLiteral("Acme 2004 Ledger");
}

// An application folder holding a copy of the measured ledger, named by its "Startup" row and
// opened on January's income tab.
const QString& folder()
{
    static const QString dir = [] {
        const QString d = bench::freshFolder();
        const QString path = QDir(d).filePath(ledgerName() + QStringLiteral(".mdb"));
        if (onServer())
            LedgerPlace::setFolder(d);
        else if (!QFile::copy(sourceLedger(), path)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(sourceLedger()));
            std::abort();
        }
        bench::startOnJanuaryIncome(d, ledgerName() + QStringLiteral(".mdb"));
        return d;
    }();
    return dir;
}

QByteArray ledgerFile()
{
    return QFile::encodeName(QDir(folder()).filePath(ledgerName() + QStringLiteral(".mdb")));
}

// The main window as start-up leaves it, kept open for the operations measured on it.
struct Window
{
    Window()
    {
        ctx.folder = folder();
        window = std::make_unique<Ledger>(ctx, boxes);
        window->Load();
        window->resize(1024, 768);
        window->show();
        window->Activate();
        QApplication::processEvents();
    }
    ~Window()
    {
        window.reset();
        DBEngine::CloseWorkspace();
    }
    void paint() { benchmark::DoNotOptimize(window->grab()); }

    bench::SilentBoxes boxes;
    AppContext ctx;
    std::unique_ptr<Ledger> window;
};

// The income tab, found by its name: the main window exposes none of its controls.
JournalTab* incomeTab(Ledger& window)
{
    return window.findChild<JournalTab*>(QStringLiteral("IncomeTab"));
}

const JournalEntry Entry{3,
                         QStringLiteral("Invoice 1043, consulting for March"),
                         {},
                         QStringLiteral("75"),
                         Currency::fromCents(1234)};

// What the income tab does with an entry: its checks (the account looked up), the entry posted,
// the chart told which account changed, the grid re-read and scrolled to its newest rows.
void postThroughTab(Ledger& window, JournalPosting& posting)
{
    const auto checked = posting.Check(Entry, January);
    if (!std::holds_alternative<CheckedEntry>(checked))
        std::abort();
    posting.Post(std::get<CheckedEntry>(checked), Today);
    window.chart().accountChanged(std::get<CheckedEntry>(checked).account);
    incomeTab(window)->RefreshGrid();
    incomeTab(window)->ShowNewestEntries();
}

void BM_Startup(benchmark::State& state)
{
    for (auto _ : state) {
        Window w;
        w.paint();
    }
}

void BM_SwitchMonth(benchmark::State& state)
{
    Window w;
    int position = 0;
    for (auto _ : state) {
        position = 1 - position;
        w.window->findChild<QComboBox*>(QStringLiteral("MonthCombo"))->setCurrentIndex(position);
        w.paint();
    }
}

void BM_Post(benchmark::State& state)
{
    Window w;
    JournalPosting posting(JournalKind::Income, w.window->accountsConnection(),
                           w.window->incomeConnection());
    for (auto _ : state) {
        postThroughTab(*w.window, posting);
        w.paint();
    }
}

void BM_Delete(benchmark::State& state)
{
    Window w;
    JournalPosting posting(JournalKind::Income, w.window->accountsConnection(),
                           w.window->incomeConnection());
    auto* model = static_cast<JournalGridModel*>(incomeTab(*w.window)->grid()->model());
    for (auto _ : state) {
        state.PauseTiming();
        postThroughTab(*w.window, posting);
        const auto shown = model->shownAt(int(model->entryCount()) - 1);
        state.ResumeTiming();
        if (!shown || posting.Delete(*shown, January) != DeleteOutcome::Deleted)
            std::abort();
        w.window->chart().accountChanged(75);
        incomeTab(*w.window)->RefreshGrid();
        w.paint();
    }
}

void BM_ShowNewest(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        incomeTab(*w.window)->RefreshGrid();
        incomeTab(*w.window)->ShowNewestEntries();
        benchmark::DoNotOptimize(incomeTab(*w.window)->grid()->grab());
    }
}

// The focus coming into the income tab's description field, as after each entry's day: the
// quick fill's choices of all twelve months offered, with no change made meanwhile.
void BM_FocusDescription(benchmark::State& state)
{
    Window w;
    QLineEdit* field = incomeTab(*w.window)->descriptionField();
    incomeTab(*w.window)->ReadQuickFill();
    for (auto _ : state) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        benchmark::DoNotOptimize(incomeTab(*w.window)->quickFill()->model()->rowCount());
    }
}

// The same after another copy or clerk changed the ledger: all twelve months read again, which
// every focus did before the choices were kept.
void BM_FocusDescriptionAfterOtherChange(benchmark::State& state)
{
    Window w;
    QLineEdit* field = incomeTab(*w.window)->descriptionField();
    for (auto _ : state) {
        incomeTab(*w.window)->ForgetQuickFill();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(field, &in);
        benchmark::DoNotOptimize(incomeTab(*w.window)->quickFill()->model()->rowCount());
    }
}

// The same after each posting from the tab's strip, which the choices take in without a read.
void BM_FocusDescriptionAfterPost(benchmark::State& state)
{
    Window w;
    JournalTab* tab = incomeTab(*w.window);
    tab->ReadQuickFill();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tab->dayField()->setText(QStringLiteral("3"));
        tab->descriptionField()->setText(QStringLiteral("Invoice %1").arg(++n));
        tab->accountField()->setText(QStringLiteral("75"));
        tab->amountField()->setText(QStringLiteral("12.34"));
        tab->PostEntry();
        state.ResumeTiming();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(tab->descriptionField(), &in);
        benchmark::DoNotOptimize(tab->quickFill()->model()->rowCount());
    }
}

// The raw baselines: the same rows read and written with the sqlite3 C API, statements prepared
// once.
struct Raw
{
    Raw()
    {
        if (onServer()) {
            std::fprintf(stderr, "the raw baselines measure a ledger file, not the server\n");
            std::abort();
        }
        sqlite3_open_v2(ledgerFile().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        bench::exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
        sqlite3_open_v2(QFile::encodeName(QDir(folder()).filePath("LedgerStartup.mdb")).constData(),
                        &settings, SQLITE_OPEN_READWRITE, nullptr);
        bench::exec(settings, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
    }
    ~Raw()
    {
        for (auto& [sql, st] : statements)
            sqlite3_finalize(st);
        sqlite3_close(db);
        sqlite3_close(settings);
    }
    sqlite3_stmt* prepared(sqlite3* on, const std::string& sql)
    {
        sqlite3_stmt*& st = statements[sql];
        if (!st && sqlite3_prepare_v2(on, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(on));
            std::abort();
        }
        return st;
    }
    void each(sqlite3* on, const std::string& sql)
    {
        sqlite3_stmt* st = prepared(on, sql);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        sqlite3_reset(st);
    }
    // The chart for the accounts grid and the two pickers.
    void chart() { each(db, "SELECT rowid, * FROM \"Chart Of Accounts\" ORDER BY rowid"); }
    // The newest rows in view of one month table, and its count when `count` is set: the program
    // counts a month table once per connection and keeps the count from then on.
    void newest(const std::string& table, bool count)
    {
        if (count)
            each(db, "SELECT count(*) FROM \"" + table + "\"");
        each(db, "SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid DESC LIMIT " +
                     std::to_string(NewestRows));
    }
    void month(const std::string& name, bool count)
    {
        chart();
        newest(name + " Income", count);
        newest(name + " Expense", count);
        each(db, "SELECT * FROM \"" + name + " Memo\"");
    }
    void post()
    {
        each(db, "SELECT rowid, \"Account Name\" FROM \"Chart Of Accounts\" WHERE "
                 "\"Account Number\" = 75");
        sqlite3_stmt* insert = prepared(
            db, "INSERT INTO \"Jan Income\" (\"Day\", \"Description\", \"Account Number\", "
                "\"Income Amount\", \"Post Date\") VALUES (3, ?1, 75, 123400, '2026-12-15')");
        sqlite3_stmt* update =
            prepared(db, "UPDATE \"Chart Of Accounts\" SET \"Jan Total\" = \"Jan Total\" + ?1, "
                         "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 "
                         "WHERE \"Account Number\" = 75");
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_text(insert, 1, "Invoice 1043, consulting for March", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_int64(update, 1, 123400);
        sqlite3_step(update);
        sqlite3_reset(update);
        bench::exec(db, "COMMIT");
    }
    void remove()
    {
        sqlite3_stmt* find = prepared(db, "SELECT max(rowid) FROM \"Jan Income\"");
        sqlite3_stmt* read = prepared(
            db,
            "SELECT \"Account Number\", \"Income Amount\" FROM \"Jan Income\" WHERE rowid = ?1");
        sqlite3_stmt* erase = prepared(db, "DELETE FROM \"Jan Income\" WHERE rowid = ?1");
        sqlite3_stmt* update =
            prepared(db, "UPDATE \"Chart Of Accounts\" SET \"Jan Total\" = \"Jan Total\" - ?1, "
                         "\"Year-To-Date Total\" = \"Year-To-Date Total\" - ?1 "
                         "WHERE \"Account Number\" = ?2");
        sqlite3_step(find);
        const sqlite3_int64 rowid = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_bind_int64(read, 1, rowid);
        sqlite3_step(read);
        const sqlite3_int64 account = sqlite3_column_int64(read, 0);
        const sqlite3_int64 amount = sqlite3_column_int64(read, 1);
        sqlite3_reset(read);
        sqlite3_bind_int64(erase, 1, rowid);
        sqlite3_step(erase);
        sqlite3_reset(erase);
        sqlite3_bind_int64(update, 1, amount);
        sqlite3_bind_int64(update, 2, account);
        sqlite3_step(update);
        sqlite3_reset(update);
        bench::exec(db, "COMMIT");
    }

    sqlite3* db = nullptr;
    sqlite3* settings = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
};

void BM_StartupRaw(benchmark::State& state)
{
    for (auto _ : state) {
        Raw raw;
        raw.each(raw.settings, "SELECT * FROM \"Startup\"");
        raw.month("Jan", true);
    }
}

void BM_SwitchMonthRaw(benchmark::State& state)
{
    Raw raw;
    int position = 0;
    for (auto _ : state) {
        position = 1 - position;
        raw.month(position == 0 ? "Jan" : "Feb", false);
        sqlite3_stmt* save =
            raw.prepared(raw.settings, "UPDATE \"Startup\" SET \"Last Month Used\" = ?1");
        sqlite3_bind_int(save, 1, position);
        sqlite3_step(save);
        sqlite3_reset(save);
    }
}

void BM_PostRaw(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        raw.post();
        raw.chart();
        raw.newest("Jan Income", false);
    }
}

void BM_DeleteRaw(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.post();
        state.ResumeTiming();
        raw.remove();
        raw.chart();
        raw.newest("Jan Income", false);
    }
}

void BM_ShowNewestRaw(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state)
        raw.newest("Jan Income", false);
}

} // namespace

BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_StartupRaw)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_SwitchMonth)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_SwitchMonthRaw)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Post)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_PostRaw)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_Delete)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_DeleteRaw)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_ShowNewest)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_ShowNewestRaw)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_FocusDescription)->Unit(benchmark::kMillisecond)->MinTime(0.2);
BENCHMARK(BM_FocusDescriptionAfterOtherChange)->Unit(benchmark::kMillisecond)->MinTime(0.2);
// Each posting outside the timing takes far longer than the focus: a fixed number of rounds.
BENCHMARK(BM_FocusDescriptionAfterPost)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool memory = argc > 2 && std::string_view(argv[1]) == "--memory";
    const int first = memory ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: bench_sizes [--memory] LEDGER [benchmark flags]\n");
        return 2;
    }
    QApplication app(argc, argv);
    sourceLedger() = QString::fromLocal8Bit(argv[first]);
    if (memory) {
        {
            Window w;
            w.paint();
            std::printf("peak_kb %ld\n", bench::peakResidentKb());
        }
        return 0;
    }
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + first + 1, argv + argc);
    return bench::runAndReport(int(args.size()), args.data(),
                               {{"BM_Startup", "BM_StartupRaw", 0},
                                {"BM_SwitchMonth", "BM_SwitchMonthRaw", 0},
                                {"BM_Post", "BM_PostRaw", 0},
                                {"BM_Delete", "BM_DeleteRaw", 0},
                                {"BM_ShowNewest", "BM_ShowNewestRaw", 0}});
}
