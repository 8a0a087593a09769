#pragma once

#include "journal/JournalKind.h"

#include <QString>

namespace tavrel {

class Recordset;

struct AccountLookupResult
{
    enum Kind
    {
        Blank,
        OutOfRange,
        NotFound,
        Unnamed,
        Found
    };
    Kind kind;
    QString name; // the stored "Account Name" when Found
};

// Checks an account field's text against the kind's range and the chart. On Found, `accounts`
// (a recordset on "Chart Of Accounts") stays on that account's record. Shows nothing; callers
// report. Throws EngineError when the chart cannot be read.
AccountLookupResult LookUpAccount(JournalKind kind, const QString& text, Recordset& accounts);

} // namespace tavrel
