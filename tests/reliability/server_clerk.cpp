// One clerk of the office-server concurrency proof: posts March income entries to two accounts
// through the journal's own posting path and deletes entries (anyone's, the newest or a random
// one) until the time is up, on a ledger of the office server (TAVREL_SERVER).
//
// Arguments: FOLDER LEDGER-FILE-NAME SECONDS SEED [post]; with "post" the clerk only posts. Every
// posting and deletion the program was told succeeded is written to stdout, flushed at once, before
// the next one starts:
//   P <description> <account> <amount>
//   D <description>
// so a clerk killed with SIGKILL has reported exactly what it was told, and at most one change
// of it (the one in flight) may be in the ledger unreported.
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/Schema.h"
#include "journal/JournalPosting.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>

#include <cstdio>
#include <random>

using namespace tavrel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: server_clerk FOLDER LEDGER-FILE SECONDS SEED [post]\n");
        return 2;
    }
    const bool deletes = args.size() == 5;
    LedgerPlace::setFolder(args[1]);
    const QString ledger = QDir(args[1]).filePath(args[2]);
    if (!LedgerPlace::onServer(ledger)) {
        std::fprintf(stderr, "server_clerk: no office server is chosen (TAVREL_SERVER)\n");
        return 2;
    }
    DataConnection accounts(ledger, Schema::Chart::Table);
    DataConnection income(ledger, QStringLiteral("Mar Income"));
    JournalPosting posting(JournalKind::Income, accounts, income);
    std::mt19937 random(args[4].toUInt());
    const QDeadlineTimer deadline(qint64(args[3].toDouble() * 1000));
    const qint64 pid = app.applicationPid();
    int failures = 0;
    for (int n = 1; !deadline.hasExpired(); ++n) {
        try {
            for (DataConnection* c : {&accounts, &income})
                if (!c->isOpen())
                    c->Refresh();
            if (deletes && random() % 4 == 0) {
                // A deletion: the newest entry, which every clerk goes for, or a random one.
                Database& db = *income.database();
                const QVariant rowid =
                    random() % 2
                        ? db.scalar(QStringLiteral("SELECT max(rowid) FROM \"Mar Income\""))
                        : db.scalar(QStringLiteral("SELECT rowid FROM \"Mar Income\" "
                                                   "ORDER BY rowid LIMIT 1 OFFSET ?1"),
                                    {qint64(random() % 50)});
                if (!rowid.isValid())
                    continue;
                const auto shown = posting.Shown(rowid.toLongLong());
                if (shown && posting.Delete(*shown, MonthIndex(3)) == DeleteOutcome::Deleted) {
                    std::printf("D %s\n", qPrintable(shown->values.at(1).toString()));
                    std::fflush(stdout);
                }
                continue;
            }
            const QString account = random() % 2 ? QStringLiteral("70") : QStringLiteral("71");
            const Currency amount = Currency::fromCents(qint64(random() % 100000) + 1);
            const JournalEntry entry{int(random() % 28) + 1,
                                     QStringLiteral("clerk-%1-%2").arg(pid).arg(n),
                                     {},
                                     account,
                                     amount};
            const auto checked = posting.Check(entry, MonthIndex(3));
            if (!std::holds_alternative<CheckedEntry>(checked)) {
                std::fprintf(stderr, "server_clerk: the entry did not pass its checks\n");
                return 1;
            }
            posting.Post(std::get<CheckedEntry>(checked), QDate::currentDate());
            std::printf("P %s %s %lld\n", qPrintable(entry.description), qPrintable(account),
                        static_cast<long long>(amount.stored()));
            std::fflush(stdout);
        } catch (const EngineError& e) {
            // A collision the server's retries could not settle is reported to the user, who
            // tries again; more than a few in a row is a failure of the proof.
            std::fprintf(stderr, "server_clerk: %s\n", qPrintable(e.description()));
            if (++failures > 20)
                return 1;
        }
    }
    return 0;
}
