// The posting-shaped transaction: append one entry to "Mar Income" and add its amount to the
// account's "Mar Total" and "Year-To-Date Total", as one durable transaction. Through the engine
// layer, beside the same work done with the raw sqlite3 C API with the same settings.
#include "bench/BenchSupport.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/TransactionGuard.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace tavrel;

namespace {

// The two chart fields the posting adds its amount to; AddToFields takes them as one list, and the
// raw baseline updates the same two columns in its single UPDATE.
const QStringList totals{QStringLiteral("Mar Total"), QStringLiteral("Year-To-Date Total")};

// Each iteration is one posting: a new "Mar Income" row built field by field, then account 75
// located in the chart and both totals raised, all inside one transaction. The database and both
// recordsets are opened once, outside the timed loop, and the posted rows pile up across
// iterations.
void BM_PostThroughEngine(benchmark::State& state)
{
    const QString path = QDir(bench::freshFolder()).filePath("Ledger.mdb");
    auto db = DBEngine::OpenDatabase(path);
    Recordset income = db->OpenRecordset("Mar Income");
    Recordset chart = db->OpenRecordset("Chart Of Accounts");
    // Seek looks up through the current index, so the chart must be indexed on "Account Number"
    // before Seek("=", 75) can find account 75.
    chart.SetIndex("Account Number");
    const Currency amount = *Currency::parse(u"12.34");
    const QString description = QStringLiteral("Invoice 1043, consulting for March");
    for (auto _ : state) {
        // The insert and the totals update become durable together only at tx.commit(), so each
        // iteration measures one full commit.
        TransactionGuard tx(*db);
        income.AddNew();
        income.SetValue("Day", 3);
        income.SetValue("Description", description);
        income.SetValue("Account Number", 75);
        income.SetValue("Income Amount", QVariant::fromValue(amount));
        income.SetValue("Post Date", QDate(2026, 12, 15));
        income.Update();
        chart.Seek("=", 75);
        chart.AddToFields(totals, amount);
        tx.commit();
    }
    DBEngine::CloseWorkspace();
}

// The raw baseline sets journal_mode=DELETE and synchronous=FULL itself, so every COMMIT waits on
// its own journal and file writes. Both statements are prepared once and only rebound inside the
// loop.
void BM_PostRawSqlite(benchmark::State& state)
{
    const QString path = QDir(bench::freshFolder()).filePath("Ledger.mdb");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *insert = nullptr, *update = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", \"Account Number\", "
                       "\"Income Amount\", \"Post Date\") VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" + ?1, "
                       "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 "
                       "WHERE \"Account Number\" = ?2",
                       -1, &update, nullptr);
    const char* description = "Invoice 1043, consulting for March";
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at BEGIN, so the INSERT and the UPDATE run under one lock
        // already held.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(insert, 1, 3);
        sqlite3_bind_text(insert, 2, description, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, 75);
        // The amount is bound as an integer scaled by 10,000: 12.34 × 10,000 = 123400, the same
        // sum the engine path adds as a Currency.
        sqlite3_bind_int64(insert, 4, 123400);
        sqlite3_bind_text(insert, 5, "2026-12-15", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        // Reset lets the same prepared INSERT step again on the next iteration; without it, the
        // next sqlite3_step would not run a fresh insert.
        sqlite3_reset(insert);
        // ?1 appears twice in the UPDATE, so this one bind adds 123400 to both "Mar Total" and
        // "Year-To-Date Total".
        sqlite3_bind_int64(update, 1, 123400);
        sqlite3_bind_int(update, 2, 75);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
}

} // namespace

// MinTime(0.5) keeps each benchmark running at least half a second, which gives enough commits for
// a steady per-posting time.
BENCHMARK(BM_PostThroughEngine)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PostRawSqlite)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    // The engine benchmark is reported beside its raw baseline, with the factor 1.15 given for
    // that pair.
    return tavrel::bench::runAndReport(argc, argv,
                                       {{"BM_PostThroughEngine", "BM_PostRawSqlite", 1.15}});
}
