#pragma once

#include "controls/HelpViewer.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/MonthIndex.h"
#include "files/NewFileForm.h"
#include "files/SelectFileForm.h"
#include "journal/FindForm.h"
#include "journal/JournalHost.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QWindow;

namespace tavrel {

class LedgerWatch;
struct AppContext;
class AccountsSpread;
struct MonthNames;
class ChartModel;
class JournalTab;
class KeyPreview;
class ModelessWindows;
class ReportMenu;
class MessageBoxes;
class StatementImport;
class MonthMemo;
class UndoHistory;

// Load's refusal of the ledger file that the "Startup" row names (no name, a name leading out of
// the folder, a missing file, not a ledger file, a later version): start-up offers to open or
// create another instead of ending.
class LedgerFileUnusable : public EngineError
{
public:
    using EngineError::EngineError;
};

// The main window: menus, the strip of month list, calendar and buttons, the accounts, income and
// expense tabs, the memo panel, the key-hint line and the function keys. It owns the data
// connections to the current ledger file and to the start-up settings.
//
// Start-up (Main) constructs it, runs Load() and, once any password was given, shows it and runs
// Activate(); later returns from another window of the program run Activate() again. It never
// ends the program itself: ended() says that it should, with the exit status.
class Ledger : public QMainWindow, public JournalHost
{
    Q_OBJECT

public:
    Ledger(AppContext& ctx, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~Ledger() override;

    // Binds to the ledger file the "Startup" row names and reads the start-up password from the
    // blank ledger; each file opened is brought up to its layout. Throws LedgerFileUnusable for
    // the named ledger file, EngineError naming the file for the others.
    void Load();
    const QString& startupPassword() const { return m_startupPassword; }
    // The first activation: re-reads the settings row and restores month, tab and accounts grid,
    // each step ignoring its failure.
    void Activate();
    // Each later return to this window from another window of the program: keeps the file, the
    // month, the tab and the typed entries, takes the tax year from the settings row while it
    // names this copy's file, and re-reads the chart and the month's tables. Rebinds only when
    // this copy made another file current.
    void ComeBack();

    void SwitchMonth();
    // Re-reads the whole chart into the accounts grid and both pickers, with the totals of the
    // month shown. Throws EngineError.
    void LoadAccounts();
    void SaveAccounts();
    // Commits a name being typed in the accounts grid and saves the names changed there.
    void SavePendingNames();
    void SaveStartupSettings();
    void ExitLedger();
    void RebindLedgerFile();
    void ResetToJanuary();
    void ShowMonthMemo();
    // "Create New Ledger File": opens NewFileForm without blocking; its closing re-binds.
    void CreateNewLedgerFile();
    // "Open": opens SelectFileForm without blocking; a file opened there is bound at once.
    void OpenLedgerFile();
    // The modeless windows: shown, or brought forward when already open.
    void ShowCalculator();
    void ShowSetup();
    void ShowAbout();
    // Edit > Undo (Ctrl+Z) and Redo (Ctrl+Y, Ctrl+Shift+Z): the newest posting, deletion or
    // renaming of this run, reversed in a transaction of its own; a refusal is said and changes
    // nothing.
    void UndoChange();
    void RedoChange();
    // Edit > Find (Ctrl+F): the "Find" window, shown or brought forward.
    void ShowFind();
    // Shows the entry selected in its month's grid, on its tab.
    void ShowEntry(JournalKind kind, int month, qint64 rowid);
    // File > "Start Next Year": the next tax year's ledger file, made and then opened.
    void StartNextLedgerYear();
    // File > "Copy to Server" (shown with an office server chosen): a ledger file chosen by the
    // user copied to the server under the name the user confirms, then opened if the user says so.
    void CopyLedgerToServer();
    // File > "Open from Folder": a ledger file from any folder, copied into the data folder
    // under its own name and opened (OpenLedgerFromFolder).
    void OpenLedgerFromFolder();
    // The last ledgers opened, listed in the File menu above "Exit": one of them made current.
    void OpenRecentLedger(const QString& fileName);

    // The month list's selection, if any.
    std::optional<MonthIndex> shownMonth() const override;
    DataConnection& accountsConnection() override { return m_accounts; }
    ChartModel& chart() override { return *m_chart; }
    UndoHistory& history() override { return *m_history; }
    DataConnection& journalConnection(JournalKind kind) override;
    DataConnection& incomeConnection() { return m_income; }
    DataConnection& expensesConnection() { return m_expenses; }
    DataConnection& memoConnection() { return m_memo; }
    DataConnection& companySetupConnection() { return m_companySetup; }
    DataConnection& acctsReportConnection() { return m_acctsReport; }
    HelpViewer& help() { return m_help; }
    ModelessWindows& companions() const { return *m_companions; }
    ReportMenu& reports() const { return *m_reports; }
    StatementImport& statementImport() const { return *m_import; }

signals:
    // The program should end now with this exit status.
    void ended(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void stepHistory(bool undoing);
    void showHistoryInMenu();
    void showRecentLedgers(QMenu* file);
    // Re-reads the chart and both months shown, after a change made outside the tabs.
    void reloadShownData();
    QWidget* buildTopStrip();
    void onFunctionKey(int key);
    void onTabChanged(int index);
    void closeMenu(QMenu* menu);
    void onAccountsFocusLost();
    void onFocusWindowChanged(QWindow* window);
    void onNewFileFormClosed();
    void selectMonth(int position);
    void pointLedgerConnections();
    // Follows another clerk's changes to the bound ledger on the office server.
    void watchLedger();
    void onLedgerChanged(const QString& table);
    // Where the "Startup" row says the user left off; no company when it could not be read.
    struct StartupPlace
    {
        int month = -1;
        int tab = -1;
        std::optional<QString> company;
    };
    // Re-reads the "Startup" row into the context (ledger file, tax year, month-total field) and
    // points the ledger connections at that file.
    StartupPlace readStartupRow();
    // Shows the month and tab of `place` and reloads the chart.
    void showPlace(const StartupPlace& place);
    void placeMemoPanel();
    // The captions that name the month shown (with the tax year): the accounts grid's month
    // column, both journal tabs' month/year labels, the memo button and the memo panel.
    void showMonthLabels(const MonthNames& names);
    void end(int exitCode);
    // Runs a restore step; a failure of the data layer skips it.
    static void ignoringFailure(const std::function<void()>& step);

    AppContext& m_ctx;
    MessageBoxes& m_boxes;
    QComboBox* MonthCombo = nullptr;
    QDateEdit* fpDateTime1 = nullptr;
    QLabel* TaxYearLabel = nullptr;
    QPushButton* CalculatorButton = nullptr;
    QPushButton* MemoButton = nullptr;
    QPushButton* SetupButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QTabWidget* SSTab1 = nullptr;
    AccountsSpread* accountsSpread = nullptr;
    JournalTab* IncomeTab = nullptr;
    JournalTab* ExpenseTab = nullptr;
    MonthMemo* MemoFrame = nullptr;
    QLabel* KeyHints = nullptr;
    DataConnection m_accounts;
    DataConnection m_income;
    DataConnection m_expenses;
    DataConnection m_companySetup;
    DataConnection m_memo;
    DataConnection m_acctsReport;
    HelpViewer m_help;
    KeyPreview* m_keyPreview = nullptr;
    QPointer<NewFileForm> m_newFileForm;
    QPointer<SelectFileForm> m_selectFileForm;
    QPointer<FindForm> m_findForm;
    ModelessWindows* m_companions = nullptr;
    ReportMenu* m_reports = nullptr;
    StatementImport* m_import = nullptr;
    QString m_startupPassword;
    QString m_boundFile; // the stored name of the file the connections are pointed at
    ChartModel* m_chart = nullptr;
    // Another clerk's changes to a ledger on the office server (none for a file).
    QPointer<LedgerWatch> m_watch;
    QString m_watchedPath;
    UndoHistory* m_history = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_exitAction = nullptr;
    QList<QAction*> m_recentActions;
    QMetaObject::Connection m_focusWindowConnection;
    bool m_ending = false;
    bool m_awayInOwnWindow = false;
    bool m_monthJustSwitched = false;
};

} // namespace tavrel
