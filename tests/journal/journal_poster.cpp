// Posts entries through the journal's own posting path, for the test that runs two of these at
// once against one ledger. Arguments: ledger path, number of entries, account, amount.
//
// Posting in a tight loop, one program can hold the file for longer than the other waits; the
// other is then told the file is in use and has written nothing, and posts again, as a user
// would after that message.
#include "DataConnection.h"
#include "EngineError.h"
#include "JournalPosting.h"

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
    const JournalEntry entry{3, QStringLiteral("Posted by process %1").arg(app.applicationPid()),
                             {}, args[3], Currency::parse(args[4]).value()};
    const int count = args[2].toInt();
    for (int posted = 0, busy = 0; posted < count;) {
        try {
            for (DataConnection* c : {&accounts, &income})
                if (!c->isOpen())
                    c->Refresh();
            if (!std::holds_alternative<QString>(posting.Check(entry, MonthIndex(3)))) {
                std::fprintf(stderr, "the entry did not pass its checks\n");
                return 1;
            }
            posting.Post(entry, MonthIndex(3), QDate::currentDate());
            ++posted;
        } catch (const EngineError& e) {
            if (e.number() != EngineError::ExclusivelyLocked || ++busy > 100) {
                std::fprintf(stderr, "%s\n", qPrintable(e.description()));
                return 1;
            }
        }
    }
    return 0;
}
