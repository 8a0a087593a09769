// Importing a 10,000-line CSV statement (read, match by rules, post in one transaction) beside a
// raw sqlite3 baseline that inserts the same rows (the entries and the record of each imported
// line) and adds the same totals in one transaction, from values already in memory. And the
// "Import Statement" preview of the same file opened and painted offscreen (goal: under 1 s).
#include "bench/BenchSupport.h"
#include "bench/SilentBoxes.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "import/ImportLedger.h"
#include "import/ImportWindow.h"
#include "import/StatementFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>

using namespace tavrel;

namespace {

constexpr int Lines = 10000;
const QDate Today(2004, 12, 31);

struct Payee
{
    const char* text;
    int account;
    bool income;
};
const Payee Payees[] = {{"PAPER SHOP", 9, false},        {"FUEL STATION", 3, false},
                        {"CLIENT PAYMENT", 72, true},    {"RENT OFFICE", 10, false},
                        {"PHONE COMPANY", 19, false},    {"MARKET SALES", 70, true},
                        {"BANK FEE", 2, false},          {"INSURANCE CO", 6, false},
                        {"CONSULTING CLIENT", 71, true}, {"POST OFFICE", 20, false}};

// A German bank's export: semicolons, decimal comma, day.month.year, CRLF.
bool writeStatement(const QString& path, int lines)
{
    QByteArray csv = "Buchungstag;Verwendungszweck;Betrag;Saldo\r\n";
    for (int i = 0; i < lines; ++i) {
        const Payee& p = Payees[(i * 7) % std::size(Payees)];
        const int cents = 100 + (i * 7919) % 250000;
        csv += QStringLiteral("%1.%2.2004;%3 %4;%5%6,%7;0,00\r\n")
                   .arg(1 + i % 28, 2, 10, QChar(u'0'))
                   .arg(1 + int(qint64(i) * 12 / lines), 2, 10, QChar(u'0'))
                   .arg(QLatin1StringView(p.text))
                   .arg(i)
                   .arg(p.income ? "" : "-")
                   .arg(cents / 100)
                   .arg(cents % 100, 2, 10, QChar(u'0'))
                   .toLatin1();
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size();
}

QString statementFile(int lines = Lines)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement-%1.csv").arg(lines));
    if (!QFile::exists(path) && !writeStatement(path, lines))
        std::abort();
    return path;
}

// A fresh ledger with a rule for every payee.
QString ledgerWithRules()
{
    const QString path = QDir(bench::freshFolder()).filePath("Ledger.mdb");
    {
        ImportLedger ledger(DBEngine::OpenDatabase(path));
        QList<AccountRule> rules;
        for (const Payee& p : Payees)
            rules << AccountRule{QString::fromLatin1(p.text), p.account};
        ledger.saveRules(rules);
    }
    DBEngine::CloseWorkspace();
    return path;
}

// The program's path: the ledger opened, the statement read and planned, every line posted.
bool importOnce(const QString& ledgerPath, const QString& statement)
{
    ImportLedger ledger(DBEngine::OpenDatabase(ledgerPath));
    const StatementFile f = StatementFile::open(statement);
    const QList<PlannedLine> plan = ImportPlan::make(f.content.lines, ledger.view(2004));
    const PostOutcome out = ledger.post(plan, 2004, QStringLiteral("statement.csv"), Today);
    return out.posted == Lines;
}

void BM_ImportCsv(benchmark::State& state)
{
    const QString statement = statementFile();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = ledgerWithRules();
        state.ResumeTiming();
        if (!importOnce(path, statement))
            state.SkipWithError("not every line was posted");
        state.PauseTiming();
        DBEngine::CloseWorkspace();
        state.ResumeTiming();
    }
}

// Peak resident memory of this process so far, in MB.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// From choosing the file to the posted ledger, at 10,000 and 100,000 lines: the statement read,
// every line matched against every entry of a ledger that holds a tenth of them typed in
// already (on the same day, so they are found), and the rest posted.
void BM_ImportAgainstLedger(benchmark::State& state)
{
    const int lines = int(state.range(0));
    const QString statement = statementFile(lines);
    int posted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = ledgerWithRules();
        {
            // Every tenth line typed in by hand, as the journal stores it.
            ImportLedger typed(DBEngine::OpenDatabase(path));
            StatementFile f = StatementFile::open(statement);
            QList<PlannedLine> plan = ImportPlan::make(f.content.lines, typed.view(2004));
            for (qsizetype i = 0; i < plan.size(); ++i)
                plan[i].included = i % 10 == 0;
            typed.post(plan, 2004, QStringLiteral("typed"), Today);
            auto db = DBEngine::OpenDatabase(path);
            db->execute(QStringLiteral("DELETE FROM \"Imported Lines\""));
            db->execute(QStringLiteral("DELETE FROM \"Imports\""));
        }
        DBEngine::CloseWorkspace();
        state.ResumeTiming();
        ImportLedger ledger(DBEngine::OpenDatabase(path));
        const StatementFile f = StatementFile::open(statement);
        const QList<PlannedLine> plan = ImportPlan::make(f.content.lines, ledger.view(2004));
        posted = ledger.post(plan, 2004, QStringLiteral("statement.csv"), Today).posted;
        state.PauseTiming();
        DBEngine::CloseWorkspace();
        state.ResumeTiming();
    }
    if (posted != lines - (lines + 9) / 10)
        state.SkipWithError("the lines typed in already were not all found");
    state.counters["posted"] = posted;
    state.counters["peak_MB"] = peakMegabytes();
}

struct RawLine
{
    int month, day, account;
    bool income;
    qint64 amount;
    std::string text, key;
};

// The raw sqlite3 baseline: the same rows and totals, from values already in memory.
class RawImport
{
public:
    RawImport()
    {
        // The record of each line carries the key the program gives it, so that both sides
        // write the same rows; the keys are made here, before any timing, from the program's
        // plan.
        const QString path = ledgerWithRules();
        QList<PlannedLine> plan;
        {
            ImportLedger ledger(DBEngine::OpenDatabase(path));
            plan = ImportPlan::make(StatementFile::open(statementFile()).content.lines,
                                    ledger.view(2004));
        }
        DBEngine::CloseWorkspace();
        if (plan.size() != Lines)
            return;
        for (int i = 0; i < Lines; ++i) {
            const Payee& p = Payees[(i * 7) % std::size(Payees)];
            const std::string text = std::string(p.text) + " " + std::to_string(i);
            if (plan[i].line.text.toStdString() != text)
                return;
            m_lines.push_back({1 + i * 12 / Lines, 1 + i % 28, p.account, p.income,
                               qint64(100 + (i * 7919) % 250000) * 100, text,
                               plan[i].key.toStdString()});
        }
        for (const RawLine& l : m_lines)
            m_totals[{l.account, l.month}] += l.amount;
    }

    // False when the baseline's lines are not the statement's.
    bool ready() const { return m_lines.size() == size_t(Lines); }

    void run(const QString& ledgerPath) const
    {
        // Opened as the program opens a ledger file: one thread uses the connection, so without
        // SQLite's locking of every call.
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(ledgerPath).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        bench::exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
        bench::exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* record = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Imported Lines\" (\"Import Number\", \"Line Key\", "
                           "\"Month\", \"Income\", \"Entry Row\", \"Day\", \"Text\", \"Account "
                           "Number\", \"Amount\") VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &record, nullptr);
        std::map<std::pair<int, bool>, sqlite3_stmt*> inserts;
        for (int m = 1; m <= 12; ++m)
            for (bool income : {true, false}) {
                const MonthNames& n = MonthTableSet::of(MonthIndex(m));
                const QByteArray sql =
                    income
                        ? QByteArray("INSERT INTO \"" + n.incomeTable.toLatin1() +
                                     "\" (\"Day\", \"Description\", \"Account Number\", \"Income "
                                     "Amount\", "
                                     "\"Post Date\") VALUES (?1, ?2, ?3, ?4, '2004-12-31')")
                        : QByteArray(
                              "INSERT INTO \"" + n.expenseTable.toLatin1() +
                              "\" (\"Day\", \"Payee\", \"Reference Number\", \"Account Number\", "
                              "\"Amount\", \"Post Date\") VALUES (?1, ?2, '', ?3, ?4, "
                              "'2004-12-31')");
                sqlite3_prepare_v2(db, sql.constData(), -1, &inserts[{m, income}], nullptr);
            }
        for (const RawLine& l : m_lines) {
            sqlite3_stmt* st = inserts[{l.month, l.income}];
            sqlite3_bind_int(st, 1, l.day);
            sqlite3_bind_text(st, 2, l.text.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, l.account);
            sqlite3_bind_int64(st, 4, l.amount);
            sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_bind_text(record, 1, l.key.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(record, 2, l.month);
            sqlite3_bind_int(record, 3, l.income);
            sqlite3_bind_int64(record, 4, sqlite3_last_insert_rowid(db));
            sqlite3_bind_int(record, 5, l.day);
            sqlite3_bind_text(record, 6, l.text.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(record, 7, l.account);
            sqlite3_bind_int64(record, 8, l.amount);
            sqlite3_step(record);
            sqlite3_reset(record);
        }
        for (const auto& [key, sum] : m_totals) {
            const QByteArray field =
                MonthTableSet::of(MonthIndex(key.second)).totalField.toLatin1();
            const QByteArray sql = "UPDATE \"Chart Of Accounts\" SET \"" + field + "\" = \"" +
                                   field + "\" + " + QByteArray::number(sum) +
                                   ", \"Year-To-Date Total\" = \"Year-To-Date Total\" + " +
                                   QByteArray::number(sum) +
                                   " WHERE \"Account Number\" = " + QByteArray::number(key.first);
            bench::exec(db, sql.constData());
        }
        bench::exec(db, "INSERT INTO \"Imports\" VALUES (1, 'statement.csv', '2004-12-31')");
        bench::exec(db, "COMMIT");
        for (auto& [key, st] : inserts)
            sqlite3_finalize(st);
        sqlite3_finalize(record);
        sqlite3_close(db);
    }

private:
    std::vector<RawLine> m_lines;
    std::map<std::pair<int, int>, qint64> m_totals;
};

void BM_ImportCsvRaw(benchmark::State& state)
{
    const RawImport raw;
    if (!raw.ready()) {
        state.SkipWithError("the statement's lines are not the baseline's");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = ledgerWithRules();
        state.ResumeTiming();
        raw.run(path);
    }
}

// The medians of the paired ratios of each run of BM_ImportCsvPaired.
std::vector<double>& pairedRatios()
{
    static std::vector<double> ratios;
    return ratios;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The program and the baseline in turn, each iteration one import of each (which goes first
// alternates), so that both meet the same moments of the shared machine: its speed moves by a
// half for seconds at a time, which two benchmarks run one after the other meet apart. The
// counter is the median of the iterations' ratios.
void BM_ImportCsvPaired(benchmark::State& state)
{
    const QString statement = statementFile();
    const RawImport raw;
    if (!raw.ready()) {
        state.SkipWithError("the statement's lines are not the baseline's");
        return;
    }
    std::vector<double> ratios, programMs, baselineMs;
    for (auto _ : state) {
        state.PauseTiming();
        const QString programLedger = ledgerWithRules();
        const QString baselineLedger = ledgerWithRules();
        std::chrono::steady_clock::duration program{}, baseline{};
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = std::chrono::steady_clock::now();
            if ((turn == 0) == (ratios.size() % 2 == 0)) {
                if (!importOnce(programLedger, statement))
                    state.SkipWithError("not every line was posted");
                DBEngine::CloseWorkspace();
                program = std::chrono::steady_clock::now() - start;
            } else {
                raw.run(baselineLedger);
                baseline = std::chrono::steady_clock::now() - start;
            }
        }
        ratios.push_back(double(program.count()) / double(baseline.count()));
        programMs.push_back(std::chrono::duration<double, std::milli>(program).count());
        baselineMs.push_back(std::chrono::duration<double, std::milli>(baseline).count());
        state.ResumeTiming();
    }
    const double m = median(ratios);
    state.counters["ratio"] = m;
    state.counters["program_ms"] = median(programMs);
    state.counters["baseline_ms"] = median(baselineMs);
    pairedRatios().push_back(m);
}

void BM_OpenPreview(benchmark::State& state)
{
    const QString statement = statementFile();
    const QString path = ledgerWithRules();
    bench::SilentBoxes boxes;
    for (auto _ : state) {
        ImportWindow window(DBEngine::OpenDatabase(path), 2004, Today, boxes);
        if (!window.openStatement(statement))
            state.SkipWithError("the statement was not read");
        window.show();
        window.repaint();
        QApplication::processEvents();
    }
    DBEngine::CloseWorkspace();
}

} // namespace

BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportCsvRaw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportCsvPaired)->Iterations(20);
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImportAgainstLedger)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    // "--write-statement LINES PATH" writes the statement the benchmarks import and stops, so
    // that other programs can be timed on the same file (bench/compare-hledger.sh).
    if (argc == 4 && std::string_view(argv[1]) == "--write-statement") {
        const int lines = std::atoi(argv[2]);
        if (lines <= 0 || !writeStatement(QString::fromLocal8Bit(argv[3]), lines)) {
            std::fprintf(stderr, "could not write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    const int result =
        tavrel::bench::runAndReport(argc, argv, {{"BM_ImportCsv", "BM_ImportCsvRaw", 1.5}});
    if (!pairedRatios().empty()) {
        const double ratio = median(pairedRatios());
        std::printf("%-40s %14s %14s %8.3f %6.2f %s\n", "BM_ImportCsvPaired (taking turns)", "", "",
                    ratio, 1.5, ratio <= 1.5 ? "met" : "NOT MET");
    }
    return result;
}
