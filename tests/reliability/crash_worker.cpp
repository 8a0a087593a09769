// The process that the crash tests kill. It works through the program's own code in a loop and
// says on stdout what it is about to do ("p ID", "d ID") and what it has done ("P ID", "D ID"),
// one flushed line each, so the killer knows what must be in the files afterwards.
//
//   crash_worker journal LEDGER RUN [SECONDS]  posts and deletes entries (JournalPosting)
//   crash_worker copies LEDGER RUN SECONDS    one of two copies deleting and posting on one month
//   crash_worker compact FOLDER       compacts the four data files (DataFileUtilities)
//   crash_worker backup LEDGER COPY   writes backups of a ledger (LedgerBackup)
//   crash_worker create FOLDER RUN    creates ledger files "Crash RUN K 2004" (CreateLedgerFile)
#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "data/Statement.h"
#include "dbrepair/DataFileUtilities.h"
#include "files/CreateLedgerFile.h"
#include "journal/JournalPosting.h"
#include "setup/LedgerBackup.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <memory>
#include <random>
#include <variant>

using namespace tavrel;

namespace {

void say(const char* what, qint64 id = -1)
{
    if (id < 0)
        std::printf("%s\n", what);
    else
        std::printf("%s %lld\n", what, static_cast<long long>(id));
    std::fflush(stdout);
}

class StderrBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString& text, MsgButtons, MsgIcon, const QString&) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return MsgAnswer::Ok;
    }
};

// Answers the confirmation of a new ledger file without a word, so stderr never fills up.
class ConfirmingBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString&, MsgButtons, MsgIcon, const QString&) override
    {
        return MsgAnswer::Ok;
    }
};

struct Journal
{
    JournalKind kind;
    MonthIndex month;
    std::unique_ptr<DataConnection> table;
    std::unique_ptr<JournalPosting> posting;
};

// With `seconds` above 0 the worker shares accounts 70 and 1 with another worker, stops after
// that long, and reports every error a user would have been shown ("E number") and goes on, as
// a user would after the message.
int runJournal(const QString& ledger, int run, int seconds)
{
    DataConnection accounts(ledger, QStringLiteral("Chart Of Accounts"));
    std::vector<Journal> journals;
    for (JournalKind kind : {JournalKind::Income, JournalKind::Expense})
        for (int m : {3, 4}) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            auto table = std::make_unique<DataConnection>(
                ledger, kind == JournalKind::Income ? n.incomeTable : n.expenseTable);
            auto posting = std::make_unique<JournalPosting>(kind, accounts, *table);
            journals.push_back({kind, MonthIndex(m), std::move(table), std::move(posting)});
        }
    for (;;) {
        try {
            accounts.Refresh();
            for (Journal& j : journals)
                j.table->Refresh();
            break;
        } catch (const EngineError& e) {
            if (seconds <= 0)
                throw;
            say("E", e.number()); // the user is told the file is in use, and opens it again
            QThread::msleep(100);
        }
    }
    std::mt19937 rng(unsigned(run) * 7919u + 17u);
    auto below = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    struct Posted
    {
        qint64 id;
        std::size_t journal;
    };
    std::vector<Posted> posted;
    say("ready");
    QElapsedTimer elapsed;
    elapsed.start();
    for (qint64 k = 0;; ++k) {
        if (seconds > 0 && elapsed.elapsed() > qint64(seconds) * 1000) {
            say("done");
            return 0;
        }
        try {
            if (!posted.empty() && below(10) < 3) {
                const std::size_t pick = std::size_t(below(int(posted.size())));
                const Posted p = posted[pick];
                Journal& j = journals[p.journal];
                const QString field = j.kind == JournalKind::Income ? QStringLiteral("Description")
                                                                    : QStringLiteral("Payee");
                Database& db = *j.table->database();
                Statement find(db, QStringLiteral("SELECT rowid FROM ") +
                                       Database::quoted(j.table->RecordSource()) +
                                       QStringLiteral(" WHERE ") + Database::quoted(field) +
                                       QStringLiteral(" = ?1"));
                find.bind({QStringLiteral("crash %1").arg(p.id)});
                if (!find.step())
                    return 3; // an entry this run posted is gone: the checker will say more
                const qint64 rowid = find.columnInt(0);
                find.reset();
                say("d", p.id);
                const auto shown = j.posting->Shown(rowid);
                if (!shown || j.posting->Delete(*shown, j.month) != DeleteOutcome::Deleted)
                    return 4;
                say("D", p.id);
                posted.erase(posted.begin() + std::ptrdiff_t(pick));
                continue;
            }
            const std::size_t ji = std::size_t(below(int(journals.size())));
            Journal& j = journals[ji];
            const qint64 id = qint64(run) * 1000000 + k;
            const int account = seconds > 0 ? (j.kind == JournalKind::Income ? 70 : 1)
                                : j.kind == JournalKind::Income ? 70 + below(6)
                                                                : 1 + below(11);
            const qint64 cents = qint64(below(200000)) - 50000;
            const JournalEntry entry{1 + below(28), QStringLiteral("crash %1").arg(id),
                                     QStringLiteral("R%1").arg(k % 1000), QString::number(account),
                                     Currency::fromCents(cents == 0 ? 1 : cents)};
            const auto checked = j.posting->Check(entry, j.month);
            if (!std::holds_alternative<CheckedEntry>(checked))
                return 5;
            say("p", id);
            j.posting->Post(std::get<CheckedEntry>(checked), QDate(2026, 12, 15));
            say("P", id);
            posted.push_back({id, ji});
        } catch (const EngineError& e) {
            if (seconds <= 0)
                throw;
            say("E", e.number());
        }
    }
}

// One of two copies of the program on March's income: again and again it looks at the newest
// entry, waits a moment as a user would, deletes it, and posts a new one. The other copy does the
// same, so the entry looked at is often gone, its rowid taken by a newer entry. Says "D ID" for
// an entry deleted, "X" when the entry had changed and nothing was deleted, "P ID" for a posting.
int runCopies(const QString& ledger, int run, int seconds)
{
    DataConnection accounts(ledger, QStringLiteral("Chart Of Accounts"));
    DataConnection income(ledger, QStringLiteral("Mar Income"));
    JournalPosting posting(JournalKind::Income, accounts, income);
    std::mt19937 rng(unsigned(run) * 104729u + 3u);
    auto below = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    say("ready");
    QElapsedTimer elapsed;
    elapsed.start();
    for (qint64 k = 0; elapsed.elapsed() < qint64(seconds) * 1000; ++k) {
        try {
            for (DataConnection* c : {&accounts, &income})
                if (!c->isOpen())
                    c->Refresh();
            const QVariant newest =
                income.database()->scalar(QStringLiteral("SELECT max(rowid) FROM \"Mar Income\""));
            if (newest.isValid()) {
                if (const auto shown = posting.Shown(newest.toLongLong())) {
                    QThread::usleep(unsigned(below(2000)));
                    switch (posting.Delete(*shown, MonthIndex(3))) {
                    case DeleteOutcome::Deleted:
                        std::printf("D %s\n", qPrintable(shown->values.value(1).toString().mid(6)));
                        std::fflush(stdout);
                        break;
                    case DeleteOutcome::ChangedElsewhere:
                        say("X");
                        break;
                    case DeleteOutcome::NoAccount:
                        return 4;
                    }
                }
            }
            const qint64 id = qint64(run) * 1000000 + k;
            const JournalEntry entry{1 + below(28),
                                     QStringLiteral("crash %1").arg(id),
                                     {},
                                     QStringLiteral("70"),
                                     Currency::fromCents(1 + below(100000))};
            const auto checked = posting.Check(entry, MonthIndex(3));
            if (!std::holds_alternative<CheckedEntry>(checked))
                return 5;
            posting.Post(std::get<CheckedEntry>(checked), QDate(2026, 12, 15));
            say("P", id);
        } catch (const EngineError& e) {
            say("E", e.number()); // the user is told the file is in use, and tries again
        }
    }
    say("done");
    return 0;
}

int runCompact(const QString& folder)
{
    StderrBoxes boxes;
    DataFileUtilities utilities(folder, boxes);
    say("ready");
    for (qint64 k = 0;; ++k) {
        if (utilities.CompactDatabase() != CompactResult::Compacted)
            return 6;
        say("C", k);
    }
}

int runBackup(const QString& ledger, const QString& copy)
{
    say("ready");
    for (qint64 k = 0;; ++k) {
        LedgerBackup::CopyLedgerFile(ledger, copy);
        say("B", k);
    }
}

int runCreate(const QString& folder, int run)
{
    ConfirmingBoxes boxes;
    AppContext ctx;
    ctx.folder = folder;
    say("ready");
    for (qint64 k = 0;; ++k) {
        const qint64 id = qint64(run) * 1000000 + k;
        say("c", id);
        if (CreateLedgerFile(ctx, boxes, QStringLiteral("Crash %1").arg(id), QStringLiteral("2004"))
                .outcome != CreateOutcome::Created)
            return 7;
        say("C", id);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if ((args.size() == 4 || args.size() == 5) && args[1] == u"journal")
            return runJournal(args[2], args[3].toInt(), args.value(4).toInt());
        if (args.size() == 5 && args[1] == u"copies")
            return runCopies(args[2], args[3].toInt(), args[4].toInt());
        if (args.size() == 3 && args[1] == u"compact")
            return runCompact(args[2]);
        if (args.size() == 4 && args[1] == u"backup")
            return runBackup(args[2], args[3]);
        if (args.size() == 4 && args[1] == u"create")
            return runCreate(args[2], args[3].toInt());
    } catch (const EngineError& e) {
        std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    std::fprintf(stderr, "usage: crash_worker journal LEDGER RUN [SECONDS] | copies LEDGER RUN "
                         "SECONDS | compact FOLDER | "
                         "backup LEDGER COPY | create FOLDER RUN\n");
    return 2;
}
