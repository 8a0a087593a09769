#pragma once

#include "data/DataConnection.h"
#include "data/StartupSettings.h"

#include <QList>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace tavrel {

struct AppContext;
class BackupFrame;
class MessageBoxes;

// "Setup & Utilities": the company's particulars (the current ledger file's "Company Setup"
// row), the company name and tax year the program shows (the "Startup" row), the start-up
// password (kept in "Ledger.mdb"), the printer setup and the backup.
//
// Modeless; the main window opens it and closes it when the program ends and when another
// ledger file is created or opened (its connections stay on the files named when it opened).
// Every close writes the fields the user changed back to their rows; only "Save and C&lose"
// (SaveCompanySetup) also stores the password. applicationMustEnd() comes from the backup.
class SetupForm : public QWidget
{
    Q_OBJECT

public:
    // Reads the rows. Throws EngineError when a file or row cannot be read.
    SetupForm(AppContext& context, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~SetupForm() override;

    QLineEdit* field(const QString& controlName) const;
    QLineEdit* PasswordTxt() const { return m_passwordTxt; }
    QPushButton* CloseButton() const { return m_closeButton; }
    QPushButton* SSCommand1() const { return m_printerButton; }
    BackupFrame* backup() const { return m_backup; }

    // "Save and C&lose": stores the password as the field asks, then closes the window.
    void SaveCompanySetup();
    // Writes the fields the user changed to their rows. Failures are shown, and the changes stay
    // in the fields so that nothing typed is lost silently.
    void SaveBoundFields();
    // "&Printer Setup": the platform's page setup, shared by every later printout.
    void OpenPrinterSetup();

signals:
    void applicationMustEnd();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A field of the ledger's "Company Setup" row and the edit that shows it.
    struct BoundField
    {
        QLineEdit* edit;
        QString field;
    };

    QLineEdit* AddField(const QString& controlName, const QString& fieldName, int maxLength);
    QLineEdit* AddEdit(const QString& controlName, int maxLength);
    QWidget* BuildCompanyFrame();
    void LoadFields();
    void LoadPassword();
    // A key in the password field while it shows the placeholder; true when it was used up.
    bool ReplacePlaceholder(QKeyEvent* key);
    void SetEnterOrder();
    void FocusChanged(QWidget* old, QWidget* now);
    QString BackupPath();
    static QString FieldText(const QLineEdit* edit);

    AppContext& m_context;
    MessageBoxes& m_boxes;
    DataConnection m_companySetup;
    StartupSettings m_startup;
    QLineEdit* m_companyName = nullptr;
    QLineEdit* m_taxYear = nullptr;
    QList<BoundField> m_bound;
    QString m_storedPassword;
    QLineEdit* m_passwordTxt = nullptr;
    QPushButton* m_printerButton;
    QPushButton* m_closeButton;
    BackupFrame* m_backup;
    QMetaObject::Connection m_focusConnection;
    bool m_placed = false;
};

} // namespace tavrel
