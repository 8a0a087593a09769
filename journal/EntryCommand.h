#pragma once

#include "controls/UndoHistory.h"
#include "journal/JournalPosting.h"

namespace tavrel {

class DataConnection;

// A posting or a deletion of one entry, as the undo history keeps it: the entry stored whole,
// which the reverse takes out again or puts back in its place, with its totals.
class EntryCommand final : public UndoCommand
{
public:
    enum class Change
    {
        Posted,
        Deleted
    };

    // `ledger` is a connection to the ledger file (the main window's chart connection), which
    // lives as long as the history.
    EntryCommand(DataConnection& ledger, Change change, StoredEntry entry);

    QString text() const override;
    UndoOutcome undo() override;
    UndoOutcome redo() override;

    const StoredEntry& entry() const { return m_entry; }
    // Said when the entry is no longer as this copy left it.
    static QString changedElsewhereMessage();

private:
    // Puts the entry back (true) or takes it out (false).
    UndoOutcome apply(bool putBack);

    DataConnection& m_ledger;
    Change m_change;
    StoredEntry m_entry;
};

} // namespace tavrel
