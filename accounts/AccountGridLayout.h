#pragma once

#include "data/AccountGroup.h"

#include <QList>
#include <QString>

namespace tavrel {

// Where the chart sits in the accounts grid. Rows count from 1 (row 0 is the heading row).
// Chart rows are placed by their position in the table, group after group, never by number.
namespace AccountGridLayout {

constexpr int RowCount = 111;
constexpr int ColumnCount = 4;
constexpr int NumberColumn = 1;
constexpr int NameColumn = 2;
constexpr int MonthColumn = 3;
constexpr int YearColumn = 4;

struct RowRange
{
    int first;
    int last;
    int size() const { return last - first + 1; }
    bool contains(int row) const { return row >= first && row <= last; }
};

struct GroupBlock
{
    AccountGroup group;
    int headingRow;
    RowRange accounts;
    int subtotalRow;
    QString subtotalText;
};

// The four groups in chart order: 49, 16, 10 and 10 accounts.
const QList<GroupBlock>& groups();
constexpr int TotalExpensesRow = 81;
QString totalExpensesText();

// True for the rows whose name cell the user may edit.
bool isAccountRow(int row);
// The grid row of the chart's row at `position` (from 0, in table order); -1 for a position the
// grid has no row for.
int rowOfChartRow(int position);
// The column headings of row 0 before the first month switch.
QString heading(int column);

} // namespace AccountGridLayout
} // namespace tavrel
