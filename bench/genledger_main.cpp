// genledger PATH ENTRIES_PER_MONTH [MONTHS]: makes a ledger file for measuring and checks its
// totals.
#include "data/Database.h"
#include "data/LedgerAudit.h"
#include "data/LedgerGenerator.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: genledger PATH ENTRIES_PER_MONTH [MONTHS]\n");
        return 2;
    }
    // QString::toInt gives 0 for text that is not a number. When no MONTHS argument is given,
    // months keeps LedgerShape's own default.
    tavrel::LedgerShape shape;
    shape.entriesPerMonth = args.at(2).toInt();
    if (args.size() > 3)
        shape.months = args.at(3).toInt();
    tavrel::generateLedger(args.at(1), shape);
    auto db = tavrel::Database::open(args.at(1));
    // The generated file is reopened and audited, and each problem goes to stderr. The exit code
    // is 1 when any problem is found, 0 when none is, and 2 on a usage error.
    const QStringList problems = tavrel::AuditLedgerTotals(*db);
    for (const QString& p : problems)
        std::fprintf(stderr, "%s\n", qPrintable(p));
    return problems.isEmpty() ? 0 : 1;
}
