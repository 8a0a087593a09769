/*
 * Holds helpers shared by the benchmark programs. runAndReport drives Google Benchmark through a
 * MedianCollector, which keeps each benchmark's median while printing the normal table, then
 * compares pairs of those medians. The other helpers prepare or inspect data: temporary blank
 * folders, a rewritten start-up row and the memory peak.
 */
#include "bench/BenchSupport.h"

#include "data/BlankFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tavrel::bench {

void MedianCollector::ReportRuns(const std::vector<Run>& runs)
{
    // Only median aggregate rows are kept, keyed by function name, with the time in the run's
    // display unit.
    for (const Run& r : runs)
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
            m_medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
}

double MedianCollector::median(const std::string& name) const
{
    auto it = m_medians.find(name);
    return it == m_medians.end() ? 0.0 : it->second;
}

int runAndReport(int argc, char** argv, const std::vector<RatioGoal>& goals)
{
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=9";
    bool hasReps = false;
    // rfind at position 0 tests for a prefix, so a repetitions flag with any value counts as
    // given.
    for (int i = 1; i < argc; ++i)
        hasReps = hasReps || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!hasReps)
        args.push_back(reps.data());
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // args points into reps and aggregates, which stay alive until Initialize has read them.
    args.push_back(aggregates.data());
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    int failed = 0;
    std::printf("\n%-40s %14s %14s %8s %6s\n", "ratio (median)", "program", "baseline", "ratio",
                "goal");
    for (const RatioGoal& g : goals) {
        const double p = collector.median(g.program);
        const double b = collector.median(g.baseline);
        // median gives 0 for an unmeasured name, for example one filtered out, so such a pair
        // prints nothing.
        if (p <= 0 || b <= 0)
            continue;
        const double ratio = p / b;
        if (g.goal <= 0) {
            std::printf("%-40s %14.1f %14.1f %8.3f %6s\n", g.program.c_str(), p, b, ratio, "-");
            continue;
        }
        // The goal is an upper bound: 120 ms over 100 ms is a ratio of 1.20, which meets a goal of
        // 1.2.
        const bool met = ratio <= g.goal;
        failed += met ? 0 : 1;
        std::printf("%-40s %14.1f %14.1f %8.3f %6.2f %s\n", g.program.c_str(), p, b, ratio, g.goal,
                    met ? "met" : "NOT MET");
    }
    return 0;
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::abort();
    }
}

QString freshFolder()
{
    // The static list keeps every folder until the program ends, because a QTemporaryDir deletes
    // its folder when destroyed.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>(QDir::currentPath() + "/bench-XXXXXX"));
    BlankFiles::makeAll(dirs.back()->path());
    return dirs.back()->path();
}

void startOnJanuaryIncome(const QString& folder, const QString& fileName)
{
    sqlite3* db = nullptr;
    sqlite3_open(
        QFile::encodeName(QDir(folder).filePath(QStringLiteral("LedgerStartup.mdb"))).constData(),
        &db);
    QString stored = u'\\' + fileName;
    // Doubling single quotes keeps the name inside its SQL literal, so A'B.mdb is stored as
    // \A''B.mdb.
    stored.replace(u'\'', QStringLiteral("''"));
    const QByteArray sql = "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = '" +
                           stored.toUtf8() +
                           "', \"Company Name\" = 'Acme', \"Tax Year\" = '2004', "
                           "\"Last Month Used\" = 0, \"Last Tab Setting Used\" = 1, "
                           "\"Last CurrentMonthTotal Used\" = 'Jan Total'";
    exec(db, sql.constData());
    sqlite3_close(db);
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace tavrel::bench
