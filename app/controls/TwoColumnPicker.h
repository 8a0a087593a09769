#pragma once

#include <QComboBox>

class QStandardItemModel;

namespace tavrel {

// A drop-down list with two columns (an account number and its name). The closed box shows the
// selected row's first column. Column widths are given in character units.
//
// Notifications: selectionChanged(row) whenever the selected row changes (by the user or by
// setSelectedIndex / setText; emptying and refilling the rows leaves no row selected and
// notifies nothing); enterPressed() for Enter; listOpened() each time the list opens
// (the picker's argument-less notification).
class TwoColumnPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit TwoColumnPicker(QWidget* parent = nullptr);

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
    void openList() { showPopup(); }

    void showPopup() override;

signals:
    void selectionChanged(int row);
    void enterPressed();
    void listOpened();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStandardItemModel* m_model;
    int m_firstUnits = 3;
    int m_secondUnits = 30;
};

} // namespace tavrel
