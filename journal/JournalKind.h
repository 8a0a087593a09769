#pragma once

namespace tavrel {

// The two journals of a ledger: income and expense entries are twins that differ only in the
// names and limits that JournalSide holds.
enum class JournalKind
{
    Income,
    Expense
};

} // namespace tavrel
