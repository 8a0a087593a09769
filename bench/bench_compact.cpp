// Compacting a ledger file of 100 MB as dbrepair does it (the compacted copy written while the
// source passes SQLite's integrity check on a second connection, flushed, then renamed into place
// with the previous version kept, the three small data files after it), beside a raw VACUUM INTO
// of the same file. The setup window's backup of the same file (a consistent, compacted snapshot
// written under a temporary name, flushed and renamed into place) is measured beside the same
// raw VACUUM INTO.
#include "bench/BenchSupport.h"
#include "data/LedgerGenerator.h"

#include "controls/MessageBoxes.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "dbrepair/DataFileUtilities.h"
#include "setup/LedgerBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace tavrel;

namespace {

constexpr qint64 kLedgerBytes = 100LL * 1024 * 1024;

class FailOnMessage final : public MessageBoxes
{
public:
    MsgAnswer show(const QString& text, MsgButtons, MsgIcon, const QString&) override
    {
        std::fprintf(stderr, "compaction failed: %s\n", qPrintable(text));
        std::abort();
    }
};

// An application folder whose current ledger is a realistic ledger grown to 100 MB and compacted
// once, so that every measured compaction does the same work.
const QString& folder()
{
    static const QString path = [] {
        const QString dir = bench::freshFolder();
        const QString ledger = QDir(dir).filePath("Acme 2004 Ledger.mdb");
        tavrel::generateLedger(ledger, {2000, 12, 20261215});
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(ledger).constData(), &db);
        bench::exec(db, "PRAGMA synchronous=OFF");
        // Copies of the entries double the file until one more doubling would pass 100 MB;
        // a share of them then fills the rest.
        const auto copies = [&](const QString& filter) {
            sqlite3_stmt* tables = nullptr;
            const QByteArray sql =
                QStringLiteral("SELECT group_concat('INSERT INTO \"' || name || '\" SELECT * FROM "
                               "\"' || name || '\" %1', ';') FROM sqlite_master WHERE type = "
                               "'table' AND (name LIKE '% Income' OR name LIKE '% Expense')")
                    .arg(filter)
                    .toUtf8();
            sqlite3_prepare_v2(db, sql.constData(), -1, &tables, nullptr);
            sqlite3_step(tables);
            bench::exec(db, reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
            sqlite3_finalize(tables);
        };
        while (2 * QFileInfo(ledger).size() <= kLedgerBytes)
            copies(QString());
        const qint64 size = QFileInfo(ledger).size();
        copies(
            QStringLiteral("WHERE rowid % 1000 < %1").arg((kLedgerBytes - size) * 1000 / size + 1));
        bench::exec(db, "VACUUM");
        sqlite3_close(db);
        sqlite3* startup = nullptr;
        sqlite3_open(QFile::encodeName(QDir(dir).filePath("LedgerStartup.mdb")).constData(),
                     &startup);
        bench::exec(startup,
                    "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = '\\Acme 2004 Ledger.mdb'");
        sqlite3_close(startup);
        std::printf("ledger file: %.1f MB\n", double(QFileInfo(ledger).size()) / 1e6);
        return dir;
    }();
    return path;
}

QString ledgerPath()
{
    return QDir(folder()).filePath("Acme 2004 Ledger.mdb");
}

void BM_CompactThroughDbrepair(benchmark::State& state)
{
    FailOnMessage boxes;
    DataFileUtilities utilities(folder(), boxes);
    for (auto _ : state) {
        if (utilities.CompactDatabase() != CompactResult::Compacted)
            std::abort();
    }
    DBEngine::CloseWorkspace();
}

void BM_BackupThroughSetup(benchmark::State& state)
{
    const QString destination = QDir(folder()).filePath("backup/Acme 2004 Ledger.mdb");
    QDir(folder()).mkpath("backup");
    for (auto _ : state)
        LedgerBackup::CopyLedgerFile(ledgerPath(), destination);
    QFile::remove(destination);
}

void BM_RawVacuumInto(benchmark::State& state)
{
    const QByteArray source = QFile::encodeName(ledgerPath());
    const QByteArray copy = QFile::encodeName(QDir(folder()).filePath("raw copy.mdb"));
    const std::string vacuum = "VACUUM INTO '" + copy.toStdString() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(QString::fromLocal8Bit(copy));
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(source.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        bench::exec(db, vacuum.c_str());
        sqlite3_close(db);
    }
    QFile::remove(QString::fromLocal8Bit(copy));
}

} // namespace

BENCHMARK(BM_CompactThroughDbrepair)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BackupThroughSetup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawVacuumInto)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // Each run rewrites 100 MB: five repetitions keep the whole run short.
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    if (std::none_of(argv + 1, argv + argc, [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_repetitions");
        }))
        args.push_back(reps.data());
    folder();
    return bench::runAndReport(int(args.size()), args.data(),
                               {{"BM_CompactThroughDbrepair", "BM_RawVacuumInto", 1.2},
                                {"BM_BackupThroughSetup", "BM_RawVacuumInto", 1.2}});
}
