#pragma once

#include "journal/EntryFinder.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tavrel {

class DataConnection;
class FoundEntriesModel;
class MessageBoxes;

// The "Find" window: entries of every month of the ledger by text (description, payee,
// reference), amount (exact, or from-to), account and day range, listed with their month, day,
// text, account and amount. Enter (or a double click) on a result asks the main window to show
// that entry selected in its month's grid; the window stays open for the next result.
class FindForm : public QDialog
{
    Q_OBJECT

public:
    // `ledger` reaches the current ledger file (the main window's chart connection).
    FindForm(DataConnection& ledger, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~FindForm() override;

    // Reads the criteria and lists what they find; a criterion that is no value is said and
    // its field takes the focus.
    void Find();
    // Forgets the results (another ledger file was opened).
    void ClearResults();
    const QList<FoundEntry>& results() const;

signals:
    // Month 1 to 12.
    void showEntry(tavrel::JournalKind kind, int month, qint64 rowid);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<FindCriteria> readCriteria();
    void showCurrent();

    DataConnection& m_ledger;
    MessageBoxes& m_boxes;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_amountFrom = nullptr;
    QLineEdit* m_amountTo = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_dayFrom = nullptr;
    QLineEdit* m_dayTo = nullptr;
    QPushButton* m_find = nullptr;
    QTableView* m_list = nullptr;
    QLabel* m_count = nullptr;
    FoundEntriesModel* m_model = nullptr;
};

} // namespace tavrel
