#pragma once

#include <QGroupBox>

class QPlainTextEdit;

namespace tavrel {

class DataConnection;

// The memo panel `MemoFrame` with its field `MonthMemo`, bound to the "Memo" field of the one row
// of the month's memo table (the main window's `Memo` connection). Hidden until
// ShowMonthMemo(); the text is written back when the field loses the focus, and the panel hides
// when the focus goes to another control. A window that merely loses activation (a message box,
// another program) keeps the panel open, but the text is written all the same so that nothing
// typed is lost if the program then ends.
class MonthMemo : public QGroupBox
{
    Q_OBJECT

public:
    MonthMemo(DataConnection& memo, QWidget* parent);

    QPlainTextEdit* field() const { return m_field; }
    // Re-reads the memo of the connection's current table into the field.
    void reload();
    void ShowMonthMemo();
    // Writes the text if it differs from the row's, then hides the panel.
    void HideMonthMemo();
    // Writes the text if it differs from the row's. A table without its row keeps nothing.
    void Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataConnection& m_memo;
    QPlainTextEdit* m_field;
};

} // namespace tavrel
