#pragma once

#include "accounts/ChartProcedures.h"
#include "controls/UndoHistory.h"

namespace tavrel {

class DataConnection;

// The account names one save of the accounts grid changed, as the undo history keeps them.
class AccountNamesCommand final : public UndoCommand
{
public:
    // `accounts` is the main window's chart connection, which lives as long as the history.
    AccountNamesCommand(DataConnection& accounts, QList<NameChange> changes);

    QString text() const override;
    UndoOutcome undo() override;
    UndoOutcome redo() override;

    static QString changedElsewhereMessage();

private:
    UndoOutcome apply(bool reverse);

    DataConnection& m_accounts;
    QList<NameChange> m_changes;
};

} // namespace tavrel
