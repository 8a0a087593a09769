#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace tavrel {

struct AppContext;
class AppFolderLock;
class FirstTimeForm;
class HelpKey;
class HelpViewer;
class Ledger;
class MessageBoxes;
class PasswordForm;
class SelectFileForm;
class frmSplash;

// The start-up sequence: splash window and the start-up settings, the first-time window while no
// ledger file exists, the main window's load, the start-up password, then the main window shown
// and activated. Every modal step is opened without blocking, so tests drive the windows through
// the accessors; finished() carries the exit status whenever the sequence or the program ends.
// For the whole run it holds the application folder's lock shared, so the repair utility cannot
// replace a data file under it.
class Main : public QObject
{
    Q_OBJECT

public:
    Main(AppContext& ctx, MessageBoxes& boxes);
    ~Main() override;

    void start();
    const AppFolderLock* folderLock() const { return m_lock.get(); }

    frmSplash* splash() const { return m_splash.get(); }
    FirstTimeForm* firstTimeForm() const { return m_firstTime.get(); }
    PasswordForm* passwordForm() const { return m_password.get(); }
    // The open window offered when the ledger file named at start-up cannot be used.
    SelectFileForm* selectFileForm() const { return m_select.get(); }
    Ledger* ledger() const { return m_ledger.get(); }
    bool isFinished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }

signals:
    void finished(int exitCode);

private:
    void onFirstTimeClosed();
    void openMainWindow();
    // The ledger file named at start-up cannot be used: says why and offers to open another
    // ledger file or create one (or to end), instead of ending on every start.
    void offerAnotherLedger();
    void onSelectClosed(int result);
    void onPasswordExit();
    void showMainWindow();
    void finish(int exitCode);

    AppContext& m_ctx;
    MessageBoxes& m_boxes;
    std::unique_ptr<AppFolderLock> m_lock;
    std::unique_ptr<frmSplash> m_splash;
    std::unique_ptr<FirstTimeForm> m_firstTime;
    std::unique_ptr<PasswordForm> m_password;
    std::unique_ptr<SelectFileForm> m_select;
    QString m_unusableLedger; // why the named ledger file cannot be used; empty when it can
    std::unique_ptr<Ledger> m_ledger;
    // F1 before the main window has its own help: the first-time and open windows.
    std::unique_ptr<HelpViewer> m_help;
    std::unique_ptr<HelpKey> m_helpKey;
    bool m_finished = false;
    int m_exitCode = 0;
};

} // namespace tavrel
