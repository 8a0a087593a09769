#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrel {

struct AppContext;
class MessageBoxes;

// What the two windows that create a ledger file share: the company and tax-year fields, the
// create and cancel buttons, Enter moving from field to field. The windows differ in how they
// look and in how a failure ends the program (NewFileForm, FirstTimeForm).
//
// Modal, opened with open(); tests fill the fields and call CreateNewFile() or click the buttons.
// After it closes, outcome() says whether a file was created, the user cancelled, or the
// creation failed (then errorNumber()/errorDescription() tell why; the program must end, since
// every connection was closed for the copy).
class LedgerFileForm : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Open,
        Created,
        Cancelled,
        Failed
    };

    QLineEdit* NewCompanyName;
    QLineEdit* NewTaxYear;
    QPushButton* CreateNewButton;
    QPushButton* CancelNew;

    Outcome outcome() const { return m_outcome; }
    int errorNumber() const { return m_errorNumber; }
    QString errorDescription() const { return m_errorDescription; }

    // The create button's work: CreateLedgerFile with the two fields.
    void CreateNewFile();
    // Runs once the user has confirmed the new file and before anything is written.
    void setBeforeSwitch(std::function<void()> beforeSwitch);

protected:
    LedgerFileForm(AppContext& ctx, MessageBoxes& boxes, QWidget* parent, Qt::WindowFlags flags);
    // Where subclasses put their own texts above the fields.
    QVBoxLayout* mainLayout() const { return m_layout; }
    MessageBoxes& boxes() const { return m_boxes; }
    virtual void reportFailure() {}

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(Outcome outcome);

    AppContext& m_ctx;
    MessageBoxes& m_boxes;
    QVBoxLayout* m_layout;
    Outcome m_outcome = Outcome::Open;
    int m_errorNumber = 0;
    QString m_errorDescription;
    std::function<void()> m_beforeSwitch;
};

} // namespace tavrel
