// Posts entries through the journal's own posting path, for the tests that run it beside another
// program on one ledger. Arguments: ledger path, number of entries, account, amount; or ledger
// path, "replace", account, amount: deletes March's newest income entry and posts one in its
// place, as a second copy of the program would.
//
// Posting in a tight loop, one program can hold the file for longer than the other waits; the
// other is then told the file is in use and has written nothing, and posts again, as a user
// would after that message.
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "journal/JournalPosting.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

using namespace tavrel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: journal_poster LEDGER COUNT ACCOUNT AMOUNT\n");
        return 2;
    }
    DataConnection accounts(args[1], QStringLiteral("Chart Of Accounts"));
    DataConnection income(args[1], QStringLiteral("Mar Income"));
    JournalPosting posting(JournalKind::Income, accounts, income);
    const JournalEntry entry{3,
                             QStringLiteral("Posted by process %1").arg(app.applicationPid()),
                             {},
                             args[3],
                             Currency::parse(args[4]).value()};
    if (args[2] == u"replace") {
        try {
            income.Refresh();
            accounts.Refresh();
            const auto newest =
                income.database()->scalar(QStringLiteral("SELECT max(rowid) FROM \"Mar Income\""));
            const auto shown = posting.Shown(newest.toLongLong());
            if (!shown || posting.Delete(*shown, MonthIndex(3)) != DeleteOutcome::Deleted)
                return 1;
            const auto checked = posting.Check(entry, MonthIndex(3));
            if (!std::holds_alternative<CheckedEntry>(checked))
                return 1;
            posting.Post(std::get<CheckedEntry>(checked), QDate::currentDate());
            return 0;
        } catch (const EngineError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.description()));
            return 1;
        }
    }
    const int count = args[2].toInt();
    for (int posted = 0, busy = 0; posted < count;) {
        try {
            for (DataConnection* c : {&accounts, &income})
                if (!c->isOpen())
                    c->Refresh();
            const auto checked = posting.Check(entry, MonthIndex(3));
            if (!std::holds_alternative<CheckedEntry>(checked)) {
                std::fprintf(stderr, "the entry did not pass its checks\n");
                return 1;
            }
            posting.Post(std::get<CheckedEntry>(checked), QDate::currentDate());
            ++posted;
        } catch (const EngineError& e) {
            if (e.kind() != EngineError::InUse || ++busy > 100) {
                std::fprintf(stderr, "%s\n", qPrintable(e.description()));
                return 1;
            }
        }
    }
    return 0;
}
