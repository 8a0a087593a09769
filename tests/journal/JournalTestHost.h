#pragma once

#include "controls/ChartModel.h"
#include "controls/UndoHistory.h"
#include "data/DataConnection.h"
#include "data/MonthTableSet.h"
#include "journal/JournalHost.h"
#include "journal/JournalTab.h"
#include "tests/support/TestFolder.h"

#include <QPointer>

namespace tavrel::test {

// The main window's side of a journal tab, over a fresh ledger: the three connections, the month
// shown, the chart model, and a LoadAccounts that re-reads the whole chart as the main window
// does.
class JournalTestHost final : public JournalHost
{
public:
    explicit JournalTestHost(int month = 3)
    {
        accounts = DataConnection(ledger, "Chart Of Accounts");
        income = DataConnection(ledger, "Jan Income");
        expenses = DataConnection(ledger, "Jan Expense");
        accounts.Refresh();
        switchMonth(month);
    }

    // What month switching does to the journal connections.
    void switchMonth(std::optional<int> month)
    {
        m_month = month ? MonthIndex::fromPosition(*month - 1) : std::nullopt;
        if (m_month) {
            income.SetRecordSource(MonthTableSet::of(*m_month).incomeTable);
            expenses.SetRecordSource(MonthTableSet::of(*m_month).expenseTable);
        }
        income.Refresh();
        expenses.Refresh();
        for (JournalTab* tab : {incomeTab.data(), expenseTab.data()})
            if (tab)
                tab->RefreshGrid();
    }

    std::optional<MonthIndex> shownMonth() const override { return m_month; }
    DataConnection& accountsConnection() override { return accounts; }
    DataConnection& journalConnection(JournalKind kind) override
    {
        return kind == JournalKind::Income ? income : expenses;
    }
    ChartModel& chart() override { return chartModel; }
    UndoHistory& history() override { return undoHistory; }
    void LoadAccounts()
    {
        ++loadAccountsCalls;
        chartModel.reload(MonthTableSet::of(m_month.value_or(MonthIndex(1))).totalField);
    }

    LedgerFolder folder;
    QString ledger = folder.ledger;
    DataConnection accounts, income, expenses;
    ChartModel chartModel{accounts};
    UndoHistory undoHistory;
    QPointer<JournalTab> incomeTab, expenseTab;
    int loadAccountsCalls = 0;

private:
    std::optional<MonthIndex> m_month;
};

} // namespace tavrel::test
