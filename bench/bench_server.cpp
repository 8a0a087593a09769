// Posting on the office server (TAVREL_SERVER names it): the journal's own posting path through
// the engine, beside raw libpq sending the same statements with PQexecParams: BEGIN, the entry's
// INSERT returning its identity, the totals' UPDATE of the account, the entry read back (for the
// undo history), COMMIT. Each on a ledger of its own, made from the blank ledger for the run.
//
// bench_server [benchmark flags]
#include "bench/BenchSupport.h"

#include "data/DataConnection.h"
#include "data/LedgerPlace.h"
#include "data/Schema.h"
#include "data/ServerConnection.h"
#include "data/ServerLedgers.h"
#include "journal/JournalPosting.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

using namespace tavrel;

namespace {

// A fixed posting day, so the engine's posting and the raw statements write the same Post Date on
// every run.
const QDate Today(2026, 12, 15);

// A fresh ledger on the server made from the blank ledger of `folder`, named `name`; any ledger
// of that name an earlier run left is removed first.
QString freshServerLedger(const QString& folder, const QString& name)
{
    // A ledger of this name left by an earlier run is dropped. Its schema is looked up before its
    // catalogue row is deleted, because that row is where the name leads to the schema. The
    // catalogue row is deleted so that placeOnServer can reuse the name.
    ServerConnection server(LedgerPlace::server());
    if (ServerLedgers::list(server).contains(name)) {
        const QString schema = ServerLedgers::schemaOf(server, name);
        server.execute(
            QStringLiteral("DROP SCHEMA %1 CASCADE").arg(ServerConnection::quoted(schema)));
        server.execute(QStringLiteral("DELETE FROM tavrel.ledgers WHERE display_name = $1"),
                       {name});
    }
    // The returned path, named after the ledger in the folder, is what DataConnection opens. The
    // folder's blank Ledger.mdb is the source handed to placeOnServer.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".mdb"));
    LedgerPlace::placeOnServer(QDir(folder).filePath(QStringLiteral("Ledger.mdb")), path);
    return path;
}

// Made once per process, on the first call. LedgerPlace::setFolder is set there, before any
// freshServerLedger runs, so both benchmarks share one folder.
const QString& folder()
{
    static const QString dir = [] {
        const QString d = bench::freshFolder();
        LedgerPlace::setFolder(d);
        return d;
    }();
    return dir;
}

void BM_ServerPostEngine(benchmark::State& state)
{
    // Both connections are refreshed before the posting object is built on them.
    const QString ledger = freshServerLedger(folder(), QStringLiteral("Engine 2004 Ledger"));
    DataConnection accounts(ledger, Schema::Chart::Table);
    DataConnection income(ledger, QStringLiteral("Mar Income"));
    accounts.Refresh();
    income.Refresh();
    JournalPosting posting(JournalKind::Income, accounts, income);
    const JournalEntry entry{3,
                             QStringLiteral("Invoice 1043, consulting for March"),
                             {},
                             QStringLiteral("75"),
                             Currency::fromCents(1234)};
    // The entry is checked once, outside the timing, and any result but a CheckedEntry aborts the
    // run. The loop then times Post alone, and each round adds one more row to "Mar Income".
    const auto checked = posting.Check(entry, MonthIndex(3));
    if (!std::holds_alternative<CheckedEntry>(checked))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(posting.Post(std::get<CheckedEntry>(checked), Today));
}

void BM_ServerPostRawLibpq(benchmark::State& state)
{
    freshServerLedger(folder(), QStringLiteral("Raw 2004 Ledger"));
    // The ledger's schema is looked up through a catalogue connection. The raw connection then
    // sets it as its search_path, so unqualified table names reach this ledger's tables.
    ServerConnection catalogue(LedgerPlace::server());
    const QByteArray schema =
        ServerLedgers::schemaOf(catalogue, QStringLiteral("Raw 2004 Ledger")).toUtf8();
    PGconn* c = PQconnectdb(LedgerPlace::server().toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK)
        std::abort();
    // Sends one statement with text parameters and lets the server infer their types. Any status
    // other than command-ok or tuples-ok prints the error and aborts. It returns the first column
    // of the first row, or an empty string when there are no rows.
    const auto run = [c](const char* sql, std::initializer_list<const char*> values) {
        std::vector<const char*> v(values);
        PGresult* r = PQexecParams(c, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, PQerrorMessage(c));
            std::abort();
        }
        // The value is copied into a std::string before PQclear, because PQgetvalue points into
        // the result's own memory.
        std::string first = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return first;
    };
    run(QByteArray("SET search_path TO " + schema).constData(), {});
    for (auto _ : state) {
        // One transaction per round, holding the same five steps as the engine's posting.
        run("BEGIN ISOLATION LEVEL READ COMMITTED", {});
        // RETURNING tavrel_row gives the new row's identity, which the read-back below selects by.
        const std::string row =
            run("INSERT INTO \"Mar Income\" (\"Day\", \"Description\", \"Account Number\", "
                "\"Income Amount\", \"Post Date\") VALUES ($1, $2, $3, $4, $5) RETURNING "
                "tavrel_row",
                {"3", "Invoice 1043, consulting for March", "75", "123400", "2026-12-15"});
        // coalesce counts a null total as zero, so the first posting to an account still adds up.
        run("UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = coalesce(\"Year-To-Date "
            "Total\", 0) + $1, \"Mar Total\" = coalesce(\"Mar Total\", 0) + $1 WHERE \"Account "
            "Number\" = $2 RETURNING 1",
            {"123400", "75"});
        // The entry read back stands for the engine's read for the undo history.
        benchmark::DoNotOptimize(
            run("SELECT \"Day\", \"Description\", \"Account Number\", \"Income Amount\", \"Post "
                "Date\" FROM \"Mar Income\" WHERE tavrel_row = $1",
                {row.c_str()}));
        run("COMMIT", {});
    }
    PQfinish(c);
}

// Both benchmarks report in milliseconds and run for at least half a second each.
BENCHMARK(BM_ServerPostEngine)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ServerPostRawLibpq)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without a server string the program exits with 2 before any benchmark runs.
    if (LedgerPlace::server().isEmpty()) {
        std::fprintf(stderr, "bench_server: no office server is chosen (TAVREL_SERVER); "
                             "scripts/bench-server.sh starts one\n");
        return 2;
    }
    return bench::runAndReport(argc, argv,
                               {{"BM_ServerPostEngine", "BM_ServerPostRawLibpq", 1.15}});
}
