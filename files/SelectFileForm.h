#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace tavrel {

struct AppContext;
class MessageBoxes;

// The "Open" window: lists the ledger files of the application folder and makes the chosen one
// current (OpenLedgerFile). Open it with open() (modal, not blocking). It is accepted only when
// a file was opened; the main window then rebinds itself to the file and shows January on the
// first tab. Cancel (rejected) writes nothing and needs nothing rebound.
class SelectFileForm : public QDialog
{
    Q_OBJECT

public:
    SelectFileForm(AppContext& context, MessageBoxes& boxes, QWidget* parent = nullptr);

    // Runs once the chosen file has passed its checks, before it is recorded: the main window
    // closes the setup window there (see OpenLedgerFile).
    void setBeforeSwitch(std::function<void()> beforeSwitch);

    QListWidget* LedgerFiles() const { return m_ledgerFiles; }
    QPushButton* LoadFileButton() const { return m_loadFileButton; }
    QPushButton* SSCommand2() const { return m_cancelButton; }

    // The list's file names, in order.
    QStringList listedFiles() const;
    // Selects a listed file by name, as a click would; false when it is not listed.
    bool selectFile(const QString& fileName);

private:
    void FillFileList();
    void LoadFileButtonClick();

    AppContext& m_context;
    MessageBoxes& m_boxes;
    std::function<void()> m_beforeSwitch;
    QListWidget* m_ledgerFiles;
    QPushButton* m_loadFileButton;
    QPushButton* m_cancelButton;
};

} // namespace tavrel
