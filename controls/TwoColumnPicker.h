#pragma once

#include <QComboBox>
#include <QElapsedTimer>

class QAbstractItemModel;
class QStandardItemModel;

namespace tavrel {

// A drop-down list with two columns (an account number and its name). The closed box shows the
// selected row's number and name. Column widths are given in character units. Typing, closed or
// open, goes to the first row whose number or name (or a word of the name) begins with what was
// typed.
//
// Notifications: selectionChanged(row) whenever the selected row changes (by the user or by
// setSelectedIndex / setText; emptying and refilling the rows leaves no row selected and
// notifies nothing); picked(row) only when the user chooses a row (a click or Enter in the list,
// an arrow key or typing on the closed box); enterPressed() for Enter, also after Enter chose a
// row in the open list; listOpened() each time the list opens (the picker's argument-less
// notification).
class TwoColumnPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit TwoColumnPicker(QWidget* parent = nullptr);

    // Lists rows `first` to first + count - 1 of `source` that have a second column, in the
    // source's order, following its changes, instead of rows of its own (clearRows and addRow do
    // nothing afterwards). The source's first three columns are the picker's: the number, the
    // name and what the closed box shows.
    void showRows(QAbstractItemModel* source, int first, int count);
    void clearRows();
    void setColumnWidths(int firstUnits, int secondUnits);
    void addRow(const QString& first, const QString& second);
    int rowCount() const;

    int selectedIndex() const { return currentIndex(); }
    void setSelectedIndex(int row);
    // The text of `column` (0 or 1) of the selected row; empty when nothing is selected.
    QString columnText(int column) const;
    QString columnText(int row, int column) const;
    // The first row, from `fromRow` on, whose `column` equals `text`; -1 when none.
    int findInColumn(int column, const QString& text, int fromRow = 0) const;
    // The first row whose number, name or a word of its name begins with `typed` (letters in
    // any case); -1 when none.
    int findTyped(const QString& typed) const;
    void openList() { showPopup(); }
    // Adds typed text to the search of the last moments and gives the row it finds (findTyped);
    // a search that finds nothing starts again from this text.
    int typeAhead(const QString& text);

    void showPopup() override;

signals:
    void selectionChanged(int row);
    void picked(int row);
    void enterPressed();
    void listOpened();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideShownColumn();
    void fitColumns();

    QStandardItemModel* m_model; // the picker's own rows; null once showRows() took another's
    int m_firstUnits = 3;
    int m_secondUnits = 30;
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

} // namespace tavrel
