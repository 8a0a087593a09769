#pragma once

#include "controls/MessageBoxes.h"
#include "journal/JournalKind.h"

#include <QString>

#include <optional>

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
    Kind kind = Blank;
    int number = 0; // the account number read from the field, when it is one
    QString name;   // the stored "Account Name" when Found
    // What the user is told when the account cannot take an entry (every kind but Found), with
    // its icon.
    QString message;
    MsgIcon icon = MsgIcon::Information;
};

// The one lookup of an account in the chart: its stored "Account Name" (perhaps blank), or
// nullopt when the chart has no account of that number. `accounts` is a recordset on
// "Chart Of Accounts"; where it stands afterwards means nothing. Throws EngineError when the
// chart cannot be read.
std::optional<QString> ChartAccountName(Recordset& accounts, int number);

// Checks an account field's text against the kind's range and the chart, and says what the user
// is told about it. Shows nothing; callers report. Throws EngineError when the chart cannot be
// read.
AccountLookupResult LookUpAccount(JournalKind kind, const QString& text, Recordset& accounts);

} // namespace tavrel
