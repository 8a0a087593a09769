#pragma once

#include "data/Currency.h"

#include <QString>

namespace tavrel {

// One entry strip's contents as typed, before it is checked.
struct JournalEntry
{
    int day = 0;
    QString description; // description (income) or payee (expense)
    QString reference;   // expense only
    QString account;     // the account field's text
    Currency amount;
};

} // namespace tavrel
