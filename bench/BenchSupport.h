#pragma once

#include <benchmark/benchmark.h>

struct sqlite3;

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::bench {

// Collects the median of each benchmark while printing the usual console table, so that main()
// can print the ratio of the program's path to its raw SQLite baseline measured in the same run.
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    double median(const std::string& name) const;

private:
    std::map<std::string, double> m_medians;
};

// Runs every registered benchmark (with --benchmark_repetitions defaulting to 9), then prints
// one line per (program path, baseline) pair: medians and ratio against the goal (none when the
// goal is 0).
struct RatioGoal
{
    std::string program;
    std::string baseline;
    double goal;
};
int runAndReport(int argc, char** argv, const std::vector<RatioGoal>& goals);

// Runs SQL on a raw connection; a failure prints the SQL and SQLite's message and aborts.
void exec(sqlite3* db, const char* sql);

// A fresh copy of the shipped blank ledger in a temporary folder; returns the folder.
QString freshFolder();

// Makes the ledger `fileName` ("Acme 2004 Ledger.mdb") the one the main window opens in `folder`,
// on January's income tab, as the "Startup" row of a user who left it there.
void startOnJanuaryIncome(const QString& folder, const QString& fileName);

// The peak resident memory of this process (VmHWM of /proc/self/status), in kB; -1 if unknown.
long peakResidentKb();

} // namespace tavrel::bench
