#pragma once

#include "data/Currency.h"
#include "data/StoredAmount.h"

#include <QTableWidget>

namespace tavrel {

class ChartModel;
class MessageBoxes;

// The accounts grid: 111 rows by 4 columns in the fixed layout of AccountGridLayout, addressed
// as the chart's grid has always been, column and row from 1, row 0 being the headings.
//
// Read-only while it does not have the focus; while it has it (or one of its cell editors has
// it), only the name cells of account rows can be edited. focusGained() and focusLost() tell the
// main window when the focus enters and leaves the grid as a whole, a cell editor included; a
// name being typed is committed to its cell before focusLost() is sent.
class AccountsSpread : public QTableWidget
{
    Q_OBJECT

public:
    explicit AccountsSpread(QWidget* parent = nullptr);
    ~AccountsSpread() override;

    QString text(int column, int row) const;
    void setText(int column, int row, const QString& text);
    // The exact amount behind an amount cell, which shows it with two decimals; subtotals add
    // these, not the rounded texts. Zero for a cell without one.
    Currency amount(int column, int row) const;
    void setAmount(int column, int row, Currency amount);
    // An amount cell from a stored value; a damaged value is shown as such and counts as none.
    void setStoredAmount(int column, int row, const StoredAmount& amount);
    bool isDamaged(int column, int row) const;
    // A name as read from the chart; nameChanged() tells whether the user has typed over it
    // since, and markNameSaved() takes what the cell shows as the stored name.
    void setName(int row, const QString& name);
    bool nameChanged(int row) const;
    void markNameSaved(int row);
    QString headingText(int column) const;
    void setHeading(int column, const QString& text);

    // Shows `chart` in the account rows and follows its changes, recomputing the subtotals and
    // "Total Expenses" in exact arithmetic after each. A sum that would leave the range of
    // amounts, or that includes a damaged total, shows why instead of a figure and is said
    // through `boxes` (when given) once, until the sums that cannot be shown change.
    void showChart(const ChartModel* chart, MessageBoxes* boxes = nullptr);
    // Each sum the last recomputation could not show, naming the account; empty when all could.
    const QStringList& totalsProblems() const { return m_totalsProblems; }

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);
    // The cell cursor to column 2 at the top of the grid.
    void putCursorAtTop();
    // Commits a name being typed into its cell and closes its editor.
    void commitOpenEditor();
    bool hasFocusWithin() const { return m_hasFocus; }

signals:
    void focusGained();
    void focusLost();

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    QTableWidgetItem* cell(int column, int row) const;
    void checkTotals();

    QMetaObject::Connection m_focusConnection;
    bool m_editing = false;
    bool m_hasFocus = false;
    MessageBoxes* m_boxes = nullptr;
    QStringList m_totalsProblems;
    QString m_saidProblems;
};

} // namespace tavrel
