#pragma once

#include "import/ImportLedger.h"
#include "import/StatementFile.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace tavrel {

class AccountPickerDelegate;
class Database;
class ImportPreviewModel;
class MessageBoxes;

// "Import Statement": the preview of a statement file's lines before they are posted. Each line
// shows its date, text, amount, direction, proposed account and state; the user changes accounts
// (Enter, F2 or typing on a line opens the account picker, type-ahead by number or name), leaves
// lines out (Space) and posts the rest (Alt+P). A CSV file's reading can be corrected above the
// lines; the column choice is remembered for the bank when the lines are posted. The dates'
// order of CSV and QIF files is shown and can be changed; when every date fits both orders the
// preview says so, and nothing is posted before the user has confirmed the order.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    ImportWindow(std::shared_ptr<Database> ledger, int taxYear, QDate today, MessageBoxes& boxes,
                 QWidget* parent = nullptr);
    ~ImportWindow() override;

    // Reads the statement at `path` and shows its lines. A file that cannot be read as a
    // statement is reported in a message box and gives false; the window stays empty.
    bool openStatement(const QString& path);
    // The same for a statement read already (on another thread).
    bool showStatement(StatementFile file);
    // Posts the lines chosen, reports the outcome and closes the window when they were posted.
    void Post();
    void ShowRules();

    ImportPreviewModel& model() const { return *m_model; }

signals:
    // Lines were posted: the month tables and totals changed.
    void posted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCsvBox();
    QWidget* buildDateBox();
    void showCsvSettings();
    void showDateForm();
    void onCsvChanged();
    void onDateFormChanged();
    void onOfxTextChanged();
    QString ofxAccount() const;
    bool confirmDates();
    void replan();
    void editAccount(const QString& typed = {});

    ImportLedger m_ledger;
    int m_taxYear;
    QDate m_today;
    MessageBoxes& m_boxes;
    StatementFile m_file;
    ImportPreviewModel* m_model;
    AccountPickerDelegate* m_delegate;
    QLabel* m_summary;
    QWidget* m_csvBox;
    QWidget* m_dateBox;
    QLabel* m_dateNote;
    QWidget* m_ofxBox;
    QComboBox* m_ofxText;
    QComboBox* m_delimiter;
    QComboBox* m_encoding;
    QComboBox* m_decimal;
    QComboBox* m_dateOrder;
    QCheckBox* m_header;
    QSpinBox* m_skipTop;
    QSpinBox* m_skipBottom;
    QComboBox* m_dateColumn;
    QComboBox* m_textColumn;
    QComboBox* m_amountColumn;
    QComboBox* m_debitColumn;
    QComboBox* m_creditColumn;
    QComboBox* m_referenceColumn;
    QComboBox* m_signColumn;
    QComboBox* m_feeColumn;
    QTableView* m_lines;
    QPushButton* m_post;
    QPushButton* m_rules;
    bool m_showing = false;
    // The user has seen the dates' order of a file whose dates fit both orders (chosen it, or
    // answered the question before posting).
    bool m_datesConfirmed = false;
};

} // namespace tavrel
