/*
 * Undo-history entry for one save of renamed accounts. Undo and redo both call apply, which has
 * ChartProcedures::ChangeNames move every name back or forward in one transaction and turns a
 * refusal into a failed outcome carrying the changed-elsewhere message.
 */
#include "accounts/AccountNamesCommand.h"

namespace tavrel {

AccountNamesCommand::AccountNamesCommand(DataConnection& accounts, QList<NameChange> changes)
    : m_accounts(accounts), m_changes(std::move(changes))
{
}

QString AccountNamesCommand::text() const
{
    // One change names its account number; two or more give only their count.
    if (m_changes.size() == 1)
        return QStringLiteral("Renaming of account %1").arg(m_changes.front().account);
    return QStringLiteral("Renaming of %1 accounts").arg(m_changes.size());
}

QString AccountNamesCommand::changedElsewhereMessage()
{
    return QStringLiteral("An account name was changed elsewhere (in another copy of Tavrel) "
                          "since. The names are left as they are there; nothing was changed.");
}

UndoOutcome AccountNamesCommand::undo()
{
    return apply(true);
}

UndoOutcome AccountNamesCommand::redo()
{
    return apply(false);
}

UndoOutcome AccountNamesCommand::apply(bool reverse)
{
    if (!ChartProcedures::ChangeNames(m_accounts, m_changes, reverse))
        return {false, changedElsewhereMessage()};
    return {true, {}};
}

} // namespace tavrel
