#pragma once

#include "journal/JournalEntry.h"
#include "journal/JournalKind.h"
#include "journal/JournalPosting.h"
#include "journal/QuickFill.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QFrame;

namespace tavrel {

class AmountField;
class Clock;
class JournalGridModel;
class JournalHost;
class MessageBoxes;
class TwoColumnPicker;
class UnreadNotice;

// The whole contents of the "&Income" or "&Expenses" tab, built once for a JournalKind: the
// month/year label, the account picker (or, while deleting, the row account label), the month's
// grid, the entry strip with its "&Post" button and the account name label, and the
// "&Delete Entry" / "&Cancel" buttons that take the strip's place while deleting.
//
// The host (the main window) owns the data connections and the month list; after it re-points
// and refreshes the journal connection it calls RefreshGrid().
class JournalTab : public QWidget
{
    Q_OBJECT

public:
    enum class DeleteWay
    {
        Button,
        Key
    };

    JournalTab(JournalKind kind, JournalHost& host, MessageBoxes& boxes, const Clock& clock,
               QWidget* parent = nullptr);
    ~JournalTab() override;

    JournalKind kind() const { return m_kind; }

    // Lists the tab's range of the host's chart.
    TwoColumnPicker* accountPicker() const { return m_picker; }
    void setMonthYearLabel(const QString& text);

    // After the host re-pointed and refreshed the journal connection.
    void RefreshGrid();
    // n := entries - keep; when n > 1 row n (counting from 1) becomes the top row in view.
    void ScrollToNewest(int keep);
    // The strip after posting or a month switch: description (and reference) empty, amount 0.
    void ClearDescriptionAndAmount();

    bool isDeleteMode() const;
    void EnterDeleteMode();
    void RestoreEntryMode();
    void FocusDayField();
    // Esc anywhere on the tab: back to the day field, leaving delete mode.
    void ReturnToDayField();
    // F2: the picker takes the focus and opens its list (leaving delete mode first, since the
    // picker is hidden while deleting).
    void OpenAccountPicker();
    // Today's day into a day field that shows 0; any other day stays.
    void PrefillEntryDay();
    // A day above the month's last day is reported and replaced by that last day.
    void CheckEntryDay();
    QString accountFieldText() const;
    // The ledger's descriptions (income) or payees (expense) into the quick fill, read again
    // each time the field is entered, so another copy's entries count too.
    // The quick fill's choices, read again only when the ledger may have changed.
    void ReadQuickFill();
    // Makes the next ReadQuickFill() read the months: another clerk changed the ledger.
    void ForgetQuickFill() { m_quickFillChoices.forget(); }
    int quickFillReads() const { return m_quickFillChoices.reads(); }
    QCompleter* quickFill() const { return m_quickFill; }

    void PostEntry();
    // Enter in the account field.
    void AccountEntered();
    void DeleteEntry(DeleteWay way);
    void ShowRowAccountName();
    // Selects the entry with this rowid in the grid and scrolls it into view, without taking the
    // focus (which would start deleting); false when the month shown has no such entry.
    bool SelectEntry(qint64 rowid);
    void ShowNewestEntries() { ScrollToNewest(7); }
    // Said when the entry to delete is no longer what the grid showed.
    static QString changedElsewhereMessage();

    QLineEdit* dayField() const { return m_day; }
    QLineEdit* descriptionField() const { return m_description; }
    QLineEdit* referenceField() const { return m_reference; } // null on the income tab
    QLineEdit* accountField() const { return m_account; }
    AmountField* amountField() const { return m_amount; }
    QPushButton* postButton() const { return m_post; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* entryAccountLabel() const { return m_entryLabel; }
    QLabel* rowAccountLabel() const { return m_rowLabel; }
    QLabel* monthYearLabel() const { return m_monthYear; }
    QTableView* grid() const { return m_grid; }
    JournalGridModel* gridModel() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool quickFillIsCurrent();
    // This tab's posting added to the kept choices, without reading the months again.
    void addToQuickFill(const QuickFillChoice& posted);
    void showQuickFill(const QList<QuickFillChoice>& choices);
    void buildStrip();
    void buildGrid();
    void enterPressedIn(QObject* field);
    void pickerSelected(int row);
    void showStripAccountInPicker();
    void applyPendingScroll();
    void scrollToNewestNow(int keep);
    void focusField(EntryField field);
    int dayValue() const;
    JournalEntry stripEntry() const;
    void setMode(bool deleting);
    void forgetStripTyping();
    // The account last used with a description or payee chosen in the quick fill.
    void proposeAccountFor(const QString& text);
    void reportEngineError(const QString& description);

    JournalKind m_kind;
    JournalHost& m_host;
    MessageBoxes& m_boxes;
    const Clock& m_clock;
    JournalPosting m_posting;

    QLabel* m_monthYear = nullptr;
    TwoColumnPicker* m_picker = nullptr;
    QLabel* m_rowLabel = nullptr;
    QTableView* m_grid = nullptr;
    UnreadNotice* m_unread = nullptr;
    JournalGridModel* m_model = nullptr;
    QFrame* m_frame = nullptr;
    QLineEdit* m_day = nullptr;
    QLineEdit* m_description = nullptr;
    QLineEdit* m_reference = nullptr;
    QLineEdit* m_account = nullptr;
    AmountField* m_amount = nullptr;
    QPushButton* m_post = nullptr;
    QLabel* m_entryLabel = nullptr;
    QWidget* m_deleteRow = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<int> m_newestPending; // ScrollToNewest's `keep`, until the grid is shown
    bool m_pickerSyncQueued = false;
    bool m_selectDayOnRelease = false;
    QCompleter* m_quickFill = nullptr;
    QHash<QString, int> m_quickFillAccounts;
    QuickFillChoices m_quickFillChoices{m_kind};
};

} // namespace tavrel
