#pragma once

#include "data/MonthIndex.h"
#include "journal/JournalKind.h"

#include <optional>

namespace tavrel {

class ChartModel;
class DataConnection;
class UndoHistory;

// What a journal tab needs of the main window that holds it. The main window implements it; the
// tab never includes the main window's header.
class JournalHost
{
public:
    virtual ~JournalHost() = default;

    // The month list's selection; nullopt when nothing is selected.
    virtual std::optional<MonthIndex> shownMonth() const = 0;
    // The main window's "Chart Of Accounts" connection (`Accounts`).
    virtual DataConnection& accountsConnection() = 0;
    // `Income` or `Expenses`: the month's table, which month switching re-points and refreshes
    // (and then calls JournalTab::RefreshGrid).
    virtual DataConnection& journalConnection(JournalKind kind) = 0;
    // The chart every window shows; the tab's account picker lists its range of it, and a
    // posting or deletion tells it which account changed.
    virtual ChartModel& chart() = 0;
    // The changes of this run that can be undone; a posting or deletion is added to it.
    virtual UndoHistory& history() = 0;
};

} // namespace tavrel
