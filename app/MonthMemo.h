#pragma once

#include <QGroupBox>

class QPlainTextEdit;

namespace tavrel {

class DataConnection;
class MessageBoxes;

// The memo panel `MemoFrame` with its field `MonthMemo`, bound to the "Memo" field of the one row
// of the month's memo table (the main window's `Memo` connection). Hidden until
// ShowMonthMemo(); the text is written back when the field loses the focus, and the panel hides
// when the focus goes to another control or the user clicks anywhere else in the window (the tab
// bar and labels take no focus). A window that merely loses activation (a message box, another
// program) keeps the panel open, but the text is written all the same so that nothing typed is
// lost if the program then ends. A month whose memo table has no row shows an empty memo; what
// is typed there cannot be kept, and the user is told so when leaving it.
class MonthMemo : public QGroupBox
{
    Q_OBJECT

public:
    MonthMemo(DataConnection& memo, MessageBoxes& boxes, QWidget* parent);
    ~MonthMemo() override;

    QPlainTextEdit* field() const { return m_field; }
    // Re-reads the memo of the connection's current table into the field.
    void reload();
    void ShowMonthMemo();
    // Writes the text if it differs from the row's, then hides the panel.
    void HideMonthMemo();
    // Writes the text if it differs from the row's. A table without its row keeps nothing: the
    // user is told, and the field shows the empty memo again.
    void Save();
    // The text said when the month's memo cannot be kept.
    QString cannotKeepMessage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Whether the connection stands on the month's memo row; false for a table without one.
    bool hasRow() const;

    DataConnection& m_memo;
    MessageBoxes& m_boxes;
    QPlainTextEdit* m_field;
};

} // namespace tavrel
