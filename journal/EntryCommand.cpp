/*
 * Carries out undo and redo of one posted or deleted entry by handing its stored copy to
 * EntryChanges: putting it back restores the row and its totals, taking it out removes them only
 * while the row is unchanged.
 */
#include "journal/EntryCommand.h"

#include "data/DataConnection.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/StoredAmount.h"
#include "journal/EntryChanges.h"
#include "journal/JournalSide.h"

namespace tavrel {

namespace {

// A field's stored value, by name, from the entry's values in the table's order.
QVariant valueOf(const StoredEntry& entry, const QString& field)
{
    const auto& fields = Layouts::ledger().table(EntryChanges::TableOf(entry.kind, entry.month));
    for (qsizetype k = 0; k < fields.fields.size() && k < entry.values.size(); ++k)
        if (fields.fields[k].name == field)
            return entry.values[k];
    return {};
}

} // namespace

EntryCommand::EntryCommand(DataConnection& ledger, Change change, StoredEntry entry)
    : m_ledger(ledger), m_change(change), m_entry(std::move(entry))
{
}

QString EntryCommand::text() const
{
    const JournalSide& side = sideOf(m_entry.kind);
    const QString amount =
        StoredAmount::read(valueOf(m_entry, side.amountField)).amount().toDisplayString();
    // Gives e.g. "Deletion of <amount> to account 12 (<month's long name>)", amount and account
    // read by name from the stored values.
    return QStringLiteral("%1 of %2 to account %3 (%4)")
        .arg(m_change == Change::Posted ? QStringLiteral("Posting") : QStringLiteral("Deletion"),
             amount, valueOf(m_entry, side.accountField).toString(),
             MonthTableSet::of(m_entry.month).longName);
}

QString EntryCommand::changedElsewhereMessage()
{
    return QStringLiteral("This entry was changed or deleted elsewhere (in another copy of "
                          "Tavrel) since. It is left as it is there; nothing was changed.");
}

UndoOutcome EntryCommand::undo()
{
    // Undoing a deletion puts the entry back and undoing a posting takes it out; redo does the
    // opposite.
    return apply(m_change == Change::Deleted);
}

UndoOutcome EntryCommand::redo()
{
    return apply(m_change == Change::Posted);
}

UndoOutcome EntryCommand::apply(bool putBack)
{
    // A closed connection is refreshed before its database is used.
    if (!m_ledger.isOpen())
        m_ledger.Refresh();
    Database& db = *m_ledger.database();
    if (putBack) {
        // Keeps the rowid Restore took, so a later take-out finds the entry where it now is.
        m_entry.rowid = EntryChanges::Restore(db, m_entry);
        return {true, {}};
    }
    if (!EntryChanges::Remove(db, m_entry))
        return {false, changedElsewhereMessage()};
    return {true, {}};
}

} // namespace tavrel
