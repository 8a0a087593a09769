#pragma once

#include "journal/JournalKind.h"

#include <QList>
#include <QString>

namespace tavrel {

class Database;

// A description (income) or payee (expense) this ledger holds, with the account of its newest
// entry: what the strip offers as the user types.
struct QuickFillChoice
{
    QString text;
    int account = 0;
};

// Every description or payee of the ledger's twelve months of a kind, once each (the newest
// entry decides the account), in alphabetical order regardless of case. Blank texts are left
// out. Throws EngineError.
QList<QuickFillChoice> ReadQuickFill(Database& db, JournalKind kind);

} // namespace tavrel
