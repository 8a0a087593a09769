/*
 * Main window of the ledger: it builds the menus, the top strip, the tabs (accounts grid, income
 * and expense journals) and the memo panel, and binds the data connections to the ledger file
 * named by the start-up settings. Load opens and checks the files and binds the connections;
 * Activate then reads the shared start-up row and shows the month and tab it names, and
 * RebindLedgerFile does the same after another file is made current. A month switch points the
 * income, expense and memo connections at that month's tables. The undo history holds saves of
 * account names and is cleared when the bound file changes. Quitting goes through end, which hides
 * the window and emits ended.
 */
#include "app/Ledger.h"

#include "accounts/AccountNamesCommand.h"
#include "accounts/AccountsSpread.h"
#include "accounts/ChartProcedures.h"
#include "app/KeyPreview.h"
#include "app/ModelessWindows.h"
#include "app/MonthMemo.h"
#include "controls/ChartModel.h"
#include "controls/HelpKey.h"
#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/UndoHistory.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/LedgerPlace.h"
#include "data/LedgerWatch.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"
#include "files/CopyToServer.h"
#include "files/NewFileForm.h"
#include "files/OpenFromFolder.h"
#include "files/OpenLedgerFile.h"
#include "files/RecentLedgers.h"
#include "files/SelectFileForm.h"
#include "files/StartNextYear.h"
#include "import/StatementImport.h"
#include "journal/JournalTab.h"
#include "reports/ReportMenu.h"
#include "reports/RptForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {

// Kept as strings so onLedgerChanged can compare a changed table with them, and Load can give them
// to SetRecordSource.
const QString ChartTable = Schema::Chart::Table;
const QString CompanySetupTable = Schema::CompanySetup::Table;

} // namespace

// Builds the widgets only; no file is read here, and the connections get their record sources in
// Load.
Ledger::Ledger(AppContext& ctx, MessageBoxes& boxes, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_boxes(boxes)
{
    setObjectName(u"Ledger"_s);
    setWindowTitle(u"Tavrel"_s);
    setHelpTopic(this, HelpTopic::MainWindow);
    new HelpKey(m_help, this); // F1 in this window and in every window it opens
    // Made before buildMenus, whose showHistoryInMenu call already reads it.
    m_history = new UndoHistory(this);
    buildMenus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(buildTopStrip());

    SSTab1 = new QTabWidget(central);
    SSTab1->setObjectName(u"SSTab1"_s);
    // The model must exist before showChart, which connects to its signals and shows its rows at
    // once.
    m_chart = new ChartModel(m_accounts, this);
    accountsSpread = new AccountsSpread(SSTab1);
    // With the boxes given, sums that cannot be shown are reported in a message box as well as in
    // the grid.
    accountsSpread->showChart(m_chart, &m_boxes);
    setHelpTopic(accountsSpread, HelpTopic::Accounts);
    IncomeTab = new JournalTab(JournalKind::Income, *this, m_boxes, *m_ctx.clock);
    IncomeTab->setObjectName(u"IncomeTab"_s);
    ExpenseTab = new JournalTab(JournalKind::Expense, *this, m_boxes, *m_ctx.clock);
    ExpenseTab->setObjectName(u"ExpenseTab"_s);
    SSTab1->addTab(accountsSpread, u"&Accounts"_s);
    setHelpTopic(IncomeTab, HelpTopic::Income);
    SSTab1->addTab(IncomeTab, u"&Income"_s);
    setHelpTopic(ExpenseTab, HelpTopic::Expenses);
    SSTab1->addTab(ExpenseTab, u"&Expenses"_s);
    layout->addWidget(SSTab1, 1);
    // Lets eventFilter see the tab area's resizes and place the memo panel over it again.
    SSTab1->installEventFilter(this);

    // A child of the tab area that is placed by placeMemoPanel, not by a layout.
    MemoFrame = new MonthMemo(m_memo, m_boxes, SSTab1);
    setHelpTopic(MemoFrame, HelpTopic::Memo);

    auto* hintFrame = new QFrame(central);
    hintFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    KeyHints = new QLabel(u"[F2] Account List             [F3] Month             [F4] Calendar"
                          "             [F5] Calculator             [F6] Memo             "
                          "[F7] Setup/Utilities             [F12] Exit"_s,
                          hintFrame);
    KeyHints->setObjectName(u"KeyHints"_s);
    KeyHints->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(hintFrame))->addWidget(KeyHints);
    layout->addWidget(hintFrame);
    setCentralWidget(central);

    connect(SSTab1, &QTabWidget::currentChanged, this, &Ledger::onTabChanged);
    connect(accountsSpread, &AccountsSpread::focusLost, this, &Ledger::onAccountsFocusLost);
    // Kept so the destructor can cut this application-wide connection before the base classes tear
    // the window down.
    m_focusWindowConnection =
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &Ledger::onFocusWindowChanged);
    m_companions = new ModelessWindows(m_ctx, m_boxes, this);
    // A backup that reached its copy ends the program without saving where the user was.
    connect(m_companions, &ModelessWindows::applicationMustEnd, this, [this] { end(0); });
    resize(1000, 700);
}

Ledger::~Ledger()
{
    // The base classes' destructors delete the controls, which moves the focus, changes the tab
    // shown and closes windows; no signal of theirs or of the application may reach this part of
    // the object, which is gone by then.
    disconnect(m_focusWindowConnection);
    // Every child's connections to this window are cut, not only the ones made here.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    m_help.QuitHelp();
}

void Ledger::buildMenus()
{
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    file->addAction(u"&Open"_s, this, &Ledger::OpenLedgerFile)->setObjectName(u"OpenFile"_s);
    // Exactly one of this action and "Copy to Server" is visible, depending on whether the folder
    // is on an office server.
    QAction* fromFolder =
        file->addAction(u"Open from &Folder..."_s, this, &Ledger::OpenLedgerFromFolder);
    fromFolder->setObjectName(u"OpenFromFolder"_s);
    // With an office server chosen, "Copy to Server" brings a file's ledger in.
    fromFolder->setVisible(!LedgerPlace::folderOnServer(m_ctx.folder));
    file->addAction(u"Create &New Ledger File"_s, this, &Ledger::CreateNewLedgerFile)
        ->setObjectName(u"CreateNew"_s);
    file->addAction(u"Start Next &Year"_s, this, &Ledger::StartNextLedgerYear)
        ->setObjectName(u"StartNextYear"_s);
    QAction* copy = file->addAction(u"Copy to &Server..."_s, this, &Ledger::CopyLedgerToServer);
    copy->setObjectName(u"CopyToServer"_s);
    copy->setVisible(LedgerPlace::folderOnServer(m_ctx.folder));
    // Statement import: the posted lines show in the grids and totals as any posting does.
    m_import = new StatementImport(m_ctx, m_boxes, this);
    file->addAction(u"&Import Statement..."_s, m_import, &StatementImport::ImportStatement)
        ->setObjectName(u"ImportStatement"_s);
    file->addAction(u"&Undo Import"_s, m_import, &StatementImport::UndoImport)
        ->setObjectName(u"UndoImport"_s);
    // Each refresh runs on its own, so one that fails does not keep the others from running.
    connect(m_import, &StatementImport::ledgerChanged, this, [this] {
        for (DataConnection* c : {&m_income, &m_expenses})
            ignoringFailure([c] { c->Refresh(); });
        for (JournalTab* tab : {IncomeTab, ExpenseTab})
            ignoringFailure([tab] { tab->RefreshGrid(); });
        ignoringFailure([this] { LoadAccounts(); });
    });
    file->addSeparator();
    m_exitAction = file->addAction(u"E&xit"_s, this, &Ledger::ExitLedger);
    m_exitAction->setObjectName(u"ExitProgram"_s);
    // The recent files are listed again each time the menu opens, and once now so they are there
    // on the first opening as well.
    connect(file, &QMenu::aboutToShow, this, [this, file] { showRecentLedgers(file); });
    showRecentLedgers(file);

    // Alt+A, I, E, D, P and C belong to the tabs and the journal buttons.
    QMenu* edit = menuBar()->addMenu(u"Edi&t"_s);
    m_undoAction = edit->addAction(u"&Undo"_s, this, &Ledger::UndoChange);
    m_undoAction->setObjectName(u"Undo"_s);
    m_undoAction->setShortcut(QKeySequence::Undo);
    m_redoAction = edit->addAction(u"&Redo"_s, this, &Ledger::RedoChange);
    m_redoAction->setObjectName(u"Redo"_s);
    // Ctrl+Y as on Windows, Ctrl+Shift+Z as on the other desktops.
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    QAction* find = edit->addAction(u"&Find..."_s, this, &Ledger::ShowFind);
    find->setObjectName(u"Find"_s);
    find->setShortcut(QKeySequence::Find);
    connect(m_history, &UndoHistory::changed, this, &Ledger::showHistoryInMenu);
    showHistoryInMenu();
    // The fields' own undo of typing comes first; a field with nothing to undo lets the keys
    // through to the ledger's.
    qApp->installEventFilter(this);

    QMenu* reports = menuBar()->addMenu(u"&Reports"_s);
    m_reports = new ReportMenu(m_ctx, m_boxes, this);
    // The chart of accounts report shows a name still being typed in the grid.
    m_reports->setBeforeStaging([this] { SavePendingNames(); });
    reports->addAction(u"&Chart Of Accounts"_s, m_reports, &ReportMenu::ChartOfAccounts)
        ->setObjectName(u"ChartOfAccounts"_s);
    reports->addAction(u"&Expense Summary"_s, m_reports, &ReportMenu::ExpenseReport)
        ->setObjectName(u"ExpenseReport"_s);
    reports->addAction(u"&Income Summary"_s, m_reports, &ReportMenu::IncomeReport)
        ->setObjectName(u"IncomeReport"_s);
    reports->addAction(u"Income &Statement"_s, m_reports, &ReportMenu::FinanceReport)
        ->setObjectName(u"FinanceReport"_s);
    reports->addSeparator();
    reports->addAction(u"C&harts"_s, m_reports, &ReportMenu::Charts)->setObjectName(u"Charts"_s);

    QMenu* help = menuBar()->addMenu(u"&Help"_s);
    help->addAction(u"Tavrel &Help [F1]"_s, this,
                    [this] { m_help.ShowHelpContext(HelpTopic::Contents); })
        ->setObjectName(u"Help"_s);
    help->addAction(u"&About Tavrel"_s, this, &Ledger::ShowAbout)->setObjectName(u"About"_s);
}

QWidget* Ledger::buildTopStrip()
{
    auto* frame = new QFrame;
    frame->setObjectName(u"MenuFrame"_s);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* strip = new QHBoxLayout(frame);

    // Puts the caption above its field in a column of its own on the strip.
    auto labelled = [strip](const QString& caption, QWidget* field) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption));
        column->addWidget(field);
        strip->addLayout(column);
    };
    MonthCombo = new QComboBox;
    MonthCombo->setObjectName(u"MonthCombo"_s);
    // Positions 0 to 11 hold months 1 to 12; ShowEntry and selectMonth depend on this offset of
    // one.
    for (int m = 1; m <= 12; ++m)
        MonthCombo->addItem(MonthTableSet::of(MonthIndex(m)).longName);
    // No month is shown until showPlace selects one; showPlace takes a position below 0 to mean a
    // first showing.
    MonthCombo->setCurrentIndex(-1);
    MonthCombo->setMaxVisibleItems(12);
    setHelpTopic(MonthCombo, HelpTopic::MainWindow);
    labelled(u"Current Month"_s, MonthCombo);
    fpDateTime1 = new QDateEdit(m_ctx.clock->today());
    fpDateTime1->setObjectName(u"fpDateTime1"_s);
    fpDateTime1->setCalendarPopup(true);
    setHelpTopic(fpDateTime1, HelpTopic::MainWindow);
    labelled(u"Calendar"_s, fpDateTime1);
    // The tax year of the ledger shown, on every tab: two years' files of one company look
    // alike otherwise.
    TaxYearLabel = new QLabel;
    TaxYearLabel->setObjectName(u"TaxYearLabel"_s);
    TaxYearLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TaxYearLabel->setAlignment(Qt::AlignCenter);
    TaxYearLabel->setMinimumWidth(TaxYearLabel->fontMetrics().horizontalAdvance(u"00000"_s));
    QFont bold = TaxYearLabel->font();
    bold.setBold(true);
    TaxYearLabel->setFont(bold);
    labelled(u"Tax Year"_s, TaxYearLabel);
    strip->addSpacing(20);

    // Every strip button gets the same icon size and height and is added in the order it is made.
    auto button = [this, strip](const QString& name, const QString& caption,
                                QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), caption);
        b->setObjectName(name);
        b->setIconSize(QSize(24, 24));
        b->setMinimumHeight(40);
        strip->addWidget(b);
        return b;
    };
    CalculatorButton = button(u"CalculatorButton"_s, u"Calculator"_s, QStyle::SP_ComputerIcon);
    MemoButton = button(u"MemoButton"_s, u"January Memo"_s, QStyle::SP_FileDialogContentsView);
    SetupButton =
        button(u"SetupButton"_s, u"Setup and Utilities"_s, QStyle::SP_FileDialogDetailedView);
    ExitButton = button(u"ExitButton"_s, u" Exit   "_s, QStyle::SP_DialogCloseButton);
    strip->addStretch();

    connect(MonthCombo, &QComboBox::currentIndexChanged, this, [this] {
        // Told to the choice that caused it, if any: the list selects, then reports the choice.
        m_monthJustSwitched = true;
        SwitchMonth();
    });
    // A month chosen from the list (F3, Enter) is read again even when it is the month shown
    // already (what another copy wrote meanwhile shows), and sends the user back to the strip.
    connect(MonthCombo, &QComboBox::activated, this, [this] {
        // Two cases follow from the flag. Choosing another month switches it in
        // currentIndexChanged, sets the flag, and this handler only clears it. Choosing the month
        // already shown changes no index, so the flag is still false and the month is switched
        // here.
        if (!std::exchange(m_monthJustSwitched, false))
            SwitchMonth();
        // A tab deleting goes on deleting, in the new month's grid.
        if (JournalTab* tab = qobject_cast<JournalTab*>(SSTab1->currentWidget()))
            tab->isDeleteMode() ? tab->grid()->setFocus(Qt::OtherFocusReason)
                                : tab->ReturnToDayField();
    });
    connect(CalculatorButton, &QPushButton::clicked, this, &Ledger::ShowCalculator);
    connect(MemoButton, &QPushButton::clicked, this, &Ledger::ShowMonthMemo);
    connect(SetupButton, &QPushButton::clicked, this, &Ledger::ShowSetup);
    connect(ExitButton, &QPushButton::clicked, this, &Ledger::ExitLedger);
    return frame;
}

// Only EngineError is swallowed; any other exception still leaves the step.
void Ledger::ignoringFailure(const std::function<void()>& step)
{
    try {
        step();
    } catch (const EngineError&) {
    }
}

namespace {

const QString LedgerNameSetting = Schema::Startup::LedgerDataBaseName;

// Opens a data file of the folder and brings it to its layout; failures name the file.
std::shared_ptr<Database> openUpToDate(const QString& path, const FileLayout& layout,
                                       const QString& what)
{
    // The database is returned opened and brought to its layout; callers that drop it use this
    // only to check and bring up to date. A failure is thrown again with the same kind and number,
    // and its text is prefixed with the file's name.
    try {
        auto db = DBEngine::OpenDatabase(path);
        Layouts::bringUpToDate(*db, layout);
        return db;
    } catch (const EngineError& e) {
        throw EngineError(e.kind(), e.number(),
                          u"%1 \"%2\" cannot be opened.\n\n%3"_s.arg(
                              what, QFileInfo(path).fileName(), e.description()));
    }
}

StartupSettings startupSettings(const AppContext& ctx)
{
    // A new settings object is made on each call, so every read sees what the start-up file holds
    // at that moment.
    return StartupSettings(ctx.pathOf(StoredFileName::Startup()));
}

// The ledger file the "Startup" row names, checked before anything is bound to it.
void checkLedgerFile(const AppContext& ctx)
{
    // An empty name is refused before the path is formed, since the path could not name a file.
    if (ctx.LedgerFileName.isEmpty())
        throw LedgerFileUnusable(EngineError::NotFound,
                                 u"The start-up settings name no ledger file: the setting \"%1\" "
                                 "is empty."_s.arg(LedgerNameSetting));
    try {
        const StoredFileName name =
            StoredFileName::fromSetting(LedgerNameSetting, ctx.LedgerFileName);
        const QString path = name.pathIn(ctx.folder);
        if (!LedgerPlace::exists(path))
            throw EngineError(EngineError::NotFound,
                              u"The ledger file \"%1\", which the start-up settings name, is not "
                              "in Tavrel's folder."_s.arg(name.fileName()));
        openUpToDate(path, Layouts::ledger(), u"The ledger file"_s);
    } catch (const EngineError& e) {
        // Each failure, including the file being absent, reaches the caller as LedgerFileUnusable
        // with the kind and number kept.
        throw LedgerFileUnusable(e.kind(), e.number(), e.description());
    }
}

} // namespace

// The order matters. The start-up file is brought to its layout before its row is read, the ledger
// name comes from that row, and the ledger is checked before any connection is pointed at it.
void Ledger::Load()
{
    m_help.InitHelp(this, m_ctx);
    {
        openUpToDate(m_ctx.pathOf(StoredFileName::Startup()), Layouts::startup(),
                     u"The start-up settings file"_s);
        const StartupRow startup = startupSettings(m_ctx).read();
        m_ctx.LedgerFileName = startup.ledgerName;
        setWindowTitle(u"Tavrel - "_s + startup.companyName);
    }
    checkLedgerFile(m_ctx);
    m_accounts.SetRecordSource(ChartTable);
    m_income.SetRecordSource(MonthTableSet::of(MonthIndex(1)).incomeTable);
    m_expenses.SetRecordSource(MonthTableSet::of(MonthIndex(1)).expenseTable);
    m_companySetup.SetRecordSource(CompanySetupTable);
    m_memo.SetRecordSource(MonthTableSet::of(MonthIndex(1)).memoTable);
    m_acctsReport.SetRecordSource(ChartTable);
    pointLedgerConnections();
    // Made on the first Load only, so a later Load adds no second filter and no second key
    // connection.
    if (!m_keyPreview) {
        m_keyPreview = new KeyPreview(this);
        connect(m_keyPreview, &KeyPreview::keyPressed, this, &Ledger::onFunctionKey);
    }

    std::shared_ptr<Database> blank;
    try {
        blank = openUpToDate(m_ctx.pathOf(StoredFileName::DefaultLedger()), Layouts::ledger(),
                             u"The blank ledger file, which keeps the start-up password,"_s);
    } catch (const EngineError& e) {
        // A file that is in use, or memory that runs short, is reported unchanged; for any other
        // failure the advice on repairing the blank file is appended.
        if (e.kind() == EngineError::InUse || e.kind() == EngineError::NoMemory)
            throw;
        throw EngineError(e.kind(), e.number(),
                          e.description() + u"\n\n"_s + DatabaseSalvage::RepairTemplateAdvice());
    }
    Recordset setup = blank->OpenRecordset(CompanySetupTable);
    // Without its row the file cannot say whether a password is set: asking none would let
    // anybody in.
    if (setup.Eof())
        throw EngineError(EngineError::NoCurrentRecord,
                          u"The blank ledger file \"Ledger.mdb\", which keeps the start-up "
                          "password, has no \"Company Setup\" row. Tavrel cannot start.\n\n"_s +
                              DatabaseSalvage::RepairTemplateAdvice());
    m_startupPassword = setup.Text(Schema::CompanySetup::Password);
    setup.Close();
    // The staging file is optional: it is brought to its layout only when it exists, and a failure
    // does not stop the start.
    ignoringFailure([this] {
        if (QFileInfo::exists(m_ctx.pathOf(StoredFileName::AcctsReport())))
            openUpToDate(m_ctx.pathOf(StoredFileName::AcctsReport()), Layouts::acctsReport(),
                         u"The staging file"_s);
    });

    // These refreshes are not guarded, so a connection that cannot be read makes Load fail.
    for (DataConnection* c : {&m_accounts, &m_income, &m_expenses, &m_companySetup, &m_memo})
        c->Refresh();
    IncomeTab->RefreshGrid();
    ExpenseTab->RefreshGrid();
    IncomeTab->PrefillEntryDay();
    ignoringFailure([this] { m_acctsReport.Refresh(); });
    MemoFrame->reload();
}

// Both tests compare against the file bound before this call, because m_boundFile is updated only
// after them; binding the same file again clears nothing.
void Ledger::pointLedgerConnections()
{
    // The history's changes belong to the file they were made in.
    if (m_ctx.LedgerFileName != m_boundFile) {
        m_history->clear();
        if (m_findForm)
            m_findForm->ClearResults();
    }
    if (m_ctx.LedgerFileName != m_boundFile)
        RecentLedgers(m_ctx.folder).add(m_ctx.LedgerFileName);
    m_boundFile = m_ctx.LedgerFileName;
    // The five ledger connections share the ledger path, while the staging connection has its own
    // file.
    for (DataConnection* c : {&m_accounts, &m_income, &m_expenses, &m_companySetup, &m_memo})
        c->SetDatabaseName(m_ctx.ledgerPath());
    m_acctsReport.SetDatabaseName(m_ctx.pathOf(StoredFileName::AcctsReport()));
    watchLedger();
}

void Ledger::watchLedger()
{
    const QString path = m_ctx.ledgerPath();
    // A path that is already watched keeps its watcher; otherwise the old watcher is deleted
    // before a new one is made for the new path.
    if (m_watch && path == m_watchedPath)
        return;
    delete m_watch;
    m_watchedPath = path;
    ignoringFailure([this, &path] {
        m_watch = new LedgerWatch(path, this);
        connect(m_watch, &LedgerWatch::changed, this, &Ledger::onLedgerChanged);
        // Back after the server was gone: what changed meanwhile was not announced.
        connect(m_watch, &LedgerWatch::resumed, this, &Ledger::reloadShownData);
    });
}

void Ledger::onLedgerChanged(const QString& table)
{
    // The quick fill offers the texts of every month.
    for (JournalTab* tab : {IncomeTab, ExpenseTab})
        tab->ForgetQuickFill();
    // Only the view showing the changed table is read again; the quick fill is forgotten whatever
    // table changed.
    if (table == m_income.RecordSource())
        ignoringFailure([this] { IncomeTab->RefreshGrid(); });
    else if (table == m_expenses.RecordSource())
        ignoringFailure([this] { ExpenseTab->RefreshGrid(); });
    else if (table == ChartTable)
        ignoringFailure([this] { m_chart->reload(); });
}

Ledger::StartupPlace Ledger::readStartupRow()
{
    StartupPlace place;
    // If the row cannot be read, the context stays as it was and the place is returned as
    // default-constructed.
    ignoringFailure([&] {
        const StartupRow row = startupSettings(m_ctx).read();
        // A name leading out of the folder leaves the file bound as it was.
        m_ctx.LedgerFileName =
            StoredFileName::fromSetting(LedgerNameSetting, row.ledgerName).stored();
        m_ctx.CurrentMonthTotalField = row.lastMonthTotalField;
        // Called on every read of the row; it clears the history and adds a recent entry only when
        // the file name actually differs.
        pointLedgerConnections();
        m_ctx.CurrentTaxYear = row.taxYear;
        place.month = row.lastMonth;
        place.tab = row.lastTab;
        place.company = row.companyName;
    });
    return place;
}

void Ledger::showPlace(const StartupPlace& place)
{
    int month = place.month;
    // With no month shown yet there is nothing to keep: a month out of range would leave the
    // window without one, on every start. January is shown instead, without a word.
    if (MonthCombo->currentIndex() < 0 && place.company &&
        (month < 0 || month >= MonthCombo->count()))
        month = 0;
    ignoringFailure([&] { selectMonth(month); });
    if (place.tab >= 0 && place.tab < SSTab1->count())
        SSTab1->setCurrentIndex(place.tab);
    ignoringFailure([this] { LoadAccounts(); });
}

void Ledger::Activate()
{
    // Cleared here so the next return from one of this program's windows waits for it to be left
    // again.
    m_awayInOwnWindow = false;
    showPlace(readStartupRow());
}

void Ledger::ComeBack()
{
    m_awayInOwnWindow = false;
    // Only this copy's own choice of another file rebinds it. The shared "Startup" row names the
    // file made current last, perhaps by another copy, which this copy does not follow.
    if (m_ctx.LedgerFileName != m_boundFile) {
        // Rebinding reads the row again and shows its place, so the refreshes below are not
        // needed.
        RebindLedgerFile();
        return;
    }
    ignoringFailure([this] {
        const StartupRow row = startupSettings(m_ctx).read();
        // The row's tax year (the setup window may have changed it) belongs to this copy's
        // file only while the row still names it.
        if (row.ledgerName == m_boundFile)
            m_ctx.CurrentTaxYear = row.taxYear;
    });
    if (const std::optional<MonthIndex> month = shownMonth()) {
        const MonthNames& names = MonthTableSet::of(*month);
        IncomeTab->setMonthYearLabel(names.labelPrefix + m_ctx.CurrentTaxYear);
        ExpenseTab->setMonthYearLabel(names.labelPrefix + m_ctx.CurrentTaxYear);
    }
    TaxYearLabel->setText(m_ctx.CurrentTaxYear);
    // What other windows and copies wrote meanwhile shows; the month, the tab, the entry strips
    // and the grids' places stay as the user left them.
    for (DataConnection* c : {&m_income, &m_expenses})
        ignoringFailure([c] { c->Refresh(); });
    for (JournalTab* tab : {IncomeTab, ExpenseTab})
        ignoringFailure([tab] { tab->RefreshGrid(); });
    // An open memo panel is left as it is, so text being typed in it is not replaced by what is
    // stored.
    if (!MemoFrame->isVisible()) {
        ignoringFailure([this] { m_memo.Refresh(); });
        MemoFrame->reload();
    }
    ignoringFailure([this] { LoadAccounts(); });
}

void Ledger::selectMonth(int position)
{
    // Choosing the month already shown switches all the same.
    if (position < 0 || position >= MonthCombo->count())
        throw EngineError(EngineError::FieldNotFound, u"No month at that position."_s);
    // setCurrentIndex on the current position emits no change, so the switch is called directly.
    if (position == MonthCombo->currentIndex())
        SwitchMonth();
    else
        MonthCombo->setCurrentIndex(position);
}

DataConnection& Ledger::journalConnection(JournalKind kind)
{
    return kind == JournalKind::Income ? m_income : m_expenses;
}

std::optional<MonthIndex> Ledger::shownMonth() const
{
    return MonthIndex::fromPosition(MonthCombo->currentIndex());
}

// The month comes from the combo's position; when no month is shown, only the steps after the if
// block run.
void Ledger::SwitchMonth()
{
    WaitCursor wait;
    const int position = MonthCombo->currentIndex();
    if (const std::optional<MonthIndex> month = MonthIndex::fromPosition(position)) {
        const MonthNames& names = MonthTableSet::of(*month);
        // Set before LoadAccounts, which reloads the chart's totals from this field.
        m_ctx.CurrentMonthTotalField = names.totalField;
        ignoringFailure([this] { LoadAccounts(); });
        m_income.SetRecordSource(names.incomeTable);
        m_expenses.SetRecordSource(names.expenseTable);
        m_memo.SetRecordSource(names.memoTable);
        for (DataConnection* c : {&m_income, &m_expenses, &m_memo})
            ignoringFailure([c] { c->Refresh(); });
        for (JournalTab* tab : {IncomeTab, ExpenseTab})
            ignoringFailure([tab] { tab->RefreshGrid(); });
        MemoFrame->reload();
        showMonthLabels(names);
    }
    IncomeTab->ClearDescriptionAndAmount();
    ignoringFailure([this] { ExpenseTab->ScrollToNewest(7); });
    ignoringFailure([this] { IncomeTab->ScrollToNewest(8); });
    // The position is stored at every switch, so the next start opens on the month shown last.
    ignoringFailure([this, position] { startupSettings(m_ctx).setLastMonth(position); });
}

void Ledger::LoadAccounts()
{
    m_chart->reload(m_ctx.CurrentMonthTotalField);
}

void Ledger::SaveAccounts()
{
    QList<NameChange> changes = ChartProcedures::SaveAccounts(m_accounts, *accountsSpread);
    // Only a save that changed a stored name becomes an undo step; a save that wrote the same
    // names back adds nothing.
    if (!changes.isEmpty())
        m_history->push(std::make_unique<AccountNamesCommand>(m_accounts, std::move(changes)));
}

void Ledger::UndoChange()
{
    stepHistory(true);
}

void Ledger::RedoChange()
{
    stepHistory(false);
}

void Ledger::stepHistory(bool undoing)
{
    // A name still being typed in the accounts grid is a change of its own, the newest.
    try {
        // If that save fails, the history is not touched and nothing is undone or redone.
        SavePendingNames();
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Read before stepping, because undo and redo move the history, after which its texts name the
    // neighbouring step.
    const QString what = undoing ? m_history->undoText() : m_history->redoText();
    UndoOutcome outcome;
    try {
        WaitCursor wait;
        outcome = undoing ? m_history->undo() : m_history->redo();
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
    }
    if (!outcome.message.isEmpty())
        m_boxes.show(outcome.message, MsgButtons::Ok, MsgIcon::Exclamation);
    // Said where it shows whatever month and tab are shown: the change may lie in another.
    if (outcome.done)
        statusBar()->showMessage((undoing ? u"Undone: "_s : u"Redone: "_s) + what);
    // Read again whatever the outcome, since a step that was refused or threw may still leave the
    // views out of date.
    reloadShownData();
}

void Ledger::reloadShownData()
{
    ignoringFailure([this] { LoadAccounts(); });
    for (DataConnection* c : {&m_income, &m_expenses})
        ignoringFailure([c] { c->Refresh(); });
    for (JournalTab* tab : {IncomeTab, ExpenseTab}) {
        tab->ForgetQuickFill();
        ignoringFailure([tab] { tab->RefreshGrid(); });
    }
}

void Ledger::ShowFind()
{
    // Made once and kept, so its results stay until a change of file clears them.
    if (!m_findForm) {
        m_findForm = new FindForm(m_accounts, m_boxes, this);
        connect(m_findForm, &FindForm::showEntry, this, &Ledger::ShowEntry);
    }
    m_findForm->show();
    m_findForm->raise();
    // Asked of the platform: Qt deems a window over the active main window active already.
    m_findForm->windowHandle()->requestActivate();
}

void Ledger::ShowEntry(JournalKind kind, int month, qint64 rowid)
{
    JournalTab* tab = kind == JournalKind::Income ? IncomeTab : ExpenseTab;
    // The month given counts from 1 and the combo from 0: month 3 is position 2.
    if (MonthCombo->currentIndex() != month - 1)
        ignoringFailure([&] { selectMonth(month - 1); });
    SSTab1->setCurrentWidget(tab);
    // A journal entry that has gone since the search is reported, and the tab stays on that month.
    if (!tab->SelectEntry(rowid))
        m_boxes.show(u"This entry is no longer in the ledger: it was deleted since it was "
                     "found. Find again to see the entries as they are."_s,
                     MsgButtons::Ok, MsgIcon::Exclamation);
}

void Ledger::StartNextLedgerYear()
{
    try {
        // Names still typed are saved to this year's file before a new year's file is made.
        SavePendingNames();
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    CreateResult result{CreateOutcome::Refused};
    try {
        WaitCursor wait;
        result = StartNextYear(m_ctx, m_boxes, [this] { m_companions->CloseSetup(); });
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        // Nothing was made current: this year's file is bound again.
        RebindLedgerFile();
        return;
    }
    if (result.outcome == CreateOutcome::Created)
        RebindLedgerFile();
}

void Ledger::CopyLedgerToServer()
{
    const QString file = QFileDialog::getOpenFileName(this, u"Copy to Server"_s, QDir::homePath(),
                                                      u"Ledger files (*.mdb)"_s);
    if (file.isEmpty())
        return;
    bool given = false;
    const QString name =
        QInputDialog::getText(this, u"Copy to Server"_s, u"&Name on the office server:"_s,
                              QLineEdit::Normal, ServerNameFor(file), &given);
    if (!given)
        return;
    const CopyResult copied = tavrel::CopyLedgerToServer(file, name, m_boxes);
    if (copied.openNow &&
        tavrel::OpenLedgerFile(m_ctx, name.trimmed() + u".mdb"_s, m_boxes,
                               [this] { m_companions->CloseSetup(); }) == OpenOutcome::Opened)
        RebindLedgerFile();
}

void Ledger::OpenLedgerFromFolder()
{
    const QString file = QFileDialog::getOpenFileName(this, u"Open from Folder"_s, QDir::homePath(),
                                                      u"Ledger files (*.mdb);;All files (*)"_s);
    if (file.isEmpty())
        return;
    if (tavrel::OpenLedgerFromFolder(m_ctx, file, m_boxes,
                                     [this] { m_companions->CloseSetup(); }) == OpenOutcome::Opened)
        RebindLedgerFile();
}

void Ledger::OpenRecentLedger(const QString& fileName)
{
    if (tavrel::OpenLedgerFile(m_ctx, fileName, m_boxes, [this] { m_companions->CloseSetup(); }) ==
        OpenOutcome::Opened)
        RebindLedgerFile();
}

void Ledger::showRecentLedgers(QMenu* file)
{
    qDeleteAll(m_recentActions);
    m_recentActions.clear();
    // The file bound now is left out of the list, compared without regard to case.
    const QString current = StoredFileName(m_ctx.LedgerFileName).fileName();
    QStringList names = RecentLedgers(m_ctx.folder).names();
    names.removeIf([&](const QString& n) { return n.compare(current, Qt::CaseInsensitive) == 0; });
    for (int i = 0; i < names.size(); ++i) {
        const QString name = names[i];
        QString shown = name;
        // The number gives each entry its accelerator, and each & in the name is doubled so it is
        // shown as written: "A&B.mdb" first in the list shows as "&1 A&&B.mdb".
        auto* action = new QAction(u"&%1 %2"_s.arg(i + 1).arg(shown.replace(u'&', u"&&"_s)), file);
        action->setObjectName(u"RecentLedger%1"_s.arg(i + 1));
        connect(action, &QAction::triggered, this, [this, name] { OpenRecentLedger(name); });
        m_recentActions << action;
    }
    // A trailing separator is added only after at least one file, so the list ends with one.
    if (!m_recentActions.isEmpty())
        m_recentActions << new QAction(file);
    if (m_recentActions.size() > 1)
        m_recentActions.last()->setSeparator(true);
    // The actions go just above Exit; the old ones are deleted at the top of each rebuild, which
    // takes them out of the menu.
    file->insertActions(m_exitAction, m_recentActions);
}

void Ledger::showHistoryInMenu()
{
    m_undoAction->setEnabled(m_history->canUndo());
    m_undoAction->setText(m_history->canUndo() ? u"&Undo "_s + m_history->undoText() : u"&Undo"_s);
    m_redoAction->setEnabled(m_history->canRedo());
    m_redoAction->setText(m_history->canRedo() ? u"&Redo "_s + m_history->redoText() : u"&Redo"_s);
}

void Ledger::SavePendingNames()
{
    // The editor is closed first because nameChanged compares the cell's text, which holds a typed
    // name only after the commit.
    accountsSpread->commitOpenEditor();
    SaveAccounts();
    m_chart->reload();
}

void Ledger::onAccountsFocusLost()
{
    // A ledger file that cannot be written ends the program; the office server may only be out
    // of reach for a while, so the names stay typed and leaving the grid saves them, and a chart
    // that cannot be read again shows so in the grid (ChartModel, UnreadNotice).
    const bool onServer = LedgerPlace::onServer(m_ctx.ledgerPath());
    // Tells apart a failed save, where the typed names are kept and reported, from a failed reload
    // after a save that went through, which on a server is not reported here.
    bool saved = false;
    try {
        SaveAccounts();
        saved = true;
        m_chart->reload();
    } catch (const EngineError& e) {
        if (!onServer) {
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
            // A local ledger that cannot be written ends the program with code 1.
            end(1);
        } else if (!saved) {
            m_boxes.show(e.description() +
                             u"\n\nThe account names you typed are kept; leaving the accounts "
                             "grid again saves them."_s,
                         MsgButtons::Ok, MsgIcon::Critical);
        }
    }
}

void Ledger::SaveStartupSettings()
{
    // What the user left is stored: file, tab, month, total field and both journals' account
    // fields.
    startupSettings(m_ctx).saveLeftOff({m_ctx.LedgerFileName, SSTab1->currentIndex(),
                                        MonthCombo->currentIndex(), m_ctx.CurrentMonthTotalField,
                                        IncomeTab->accountFieldText(),
                                        ExpenseTab->accountFieldText()});
}

void Ledger::ExitLedger()
{
    // The program ends at once, without asking and without saving where the user was.
    if (m_ctx.AccessDenied) {
        end(0);
        return;
    }
    if (m_boxes.show(u"   Exit Tavrel?"_s, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // Each companion window and report window is closed before the place is saved.
    m_help.QuitHelp();
    m_companions->CloseAll();
    m_reports->UnloadReportWindow();
    m_reports->CloseCharts();
    // A memo still being typed (F12 from the memo field) is kept like one left by a click.
    if (MemoFrame->isVisible())
        MemoFrame->HideMonthMemo();
    try {
        SaveStartupSettings();
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        end(1);
        return;
    }
    end(0);
}

void Ledger::end(int exitCode)
{
    // The flag lets closeEvent accept the close that hiding or quitting causes, and keeps
    // onFocusWindowChanged from coming back.
    m_ending = true;
    hide();
    emit ended(exitCode);
}

void Ledger::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    m_help.QuitHelp();
    // ExitLedger sets m_ending only when the program really ends, so an exit the user declines
    // keeps the window open.
    ExitLedger();
    if (m_ending)
        event->accept();
    else
        event->ignore();
}

void Ledger::CreateNewLedgerFile()
{
    // The earlier form is deleted later rather than at once, since its signal may still be being
    // delivered.
    if (m_newFileForm)
        m_newFileForm->deleteLater();
    m_newFileForm = new NewFileForm(m_ctx, m_boxes, this);
    // Kept alive after closing, so onNewFileFormClosed can still read its outcome.
    m_newFileForm->setAttribute(Qt::WA_DeleteOnClose, false);
    m_newFileForm->setBeforeSwitch([this] { m_companions->CloseSetup(); });
    connect(m_newFileForm, &QDialog::finished, this, &Ledger::onNewFileFormClosed);
    m_newFileForm->open();
}

void Ledger::OpenLedgerFile()
{
    if (m_selectFileForm)
        m_selectFileForm->deleteLater();
    m_selectFileForm = new SelectFileForm(m_ctx, m_boxes, this);
    m_selectFileForm->setBeforeSwitch([this] { m_companions->CloseSetup(); });
    // Only an accepted choice rebinds; a cancelled one leaves the bound file alone.
    connect(m_selectFileForm, &QDialog::accepted, this, &Ledger::RebindLedgerFile);
    m_selectFileForm->open();
}

void Ledger::ShowCalculator()
{
    m_companions->ShowCalculator();
}

void Ledger::ShowSetup()
{
    m_companions->ShowSetup();
}

void Ledger::ShowAbout()
{
    m_companions->ShowAbout();
}

void Ledger::onNewFileFormClosed()
{
    switch (m_newFileForm->outcome()) {
    case LedgerFileForm::Outcome::Created:
        RebindLedgerFile();
        break;
    case LedgerFileForm::Outcome::Failed:
        end(1);
        break;
    default:
        break; // Cancelled: nothing changed, the window still agrees with itself.
    }
}

// Months and tabs are shown first from the row, then the connections and labels are pointed at
// January.
void Ledger::RebindLedgerFile()
{
    // Creating or opening a file wrote the row, the ledger file's name included.
    const StartupPlace place = readStartupRow();
    if (place.company)
        setWindowTitle(u"Tavrel "_s + u" - "_s + *place.company);
    for (DataConnection* c : {&m_accounts, &m_income, &m_expenses, &m_companySetup, &m_memo})
        ignoringFailure([c] { c->Refresh(); });
    showPlace(place);
    ResetToJanuary();
}

void Ledger::ResetToJanuary()
{
    const MonthNames& january = MonthTableSet::of(MonthIndex(1));
    m_ctx.CurrentMonthTotalField = january.totalField;
    m_income.SetRecordSource(january.incomeTable);
    m_expenses.SetRecordSource(january.expenseTable);
    m_memo.SetRecordSource(january.memoTable);
    showMonthLabels(january);
}

void Ledger::showMonthLabels(const MonthNames& names)
{
    // Column 3 is the grid's month column, whose heading names the month's totals.
    accountsSpread->setHeading(3, names.totalsCaption);
    IncomeTab->setMonthYearLabel(names.labelPrefix + m_ctx.CurrentTaxYear);
    ExpenseTab->setMonthYearLabel(names.labelPrefix + m_ctx.CurrentTaxYear);
    TaxYearLabel->setText(m_ctx.CurrentTaxYear);
    MemoButton->setText(names.memoCaption);
    MemoFrame->setTitle(names.memoCaption);
}

void Ledger::ShowMonthMemo()
{
    placeMemoPanel();
    MemoFrame->ShowMonthMemo();
}

void Ledger::placeMemoPanel()
{
    // Over the right-hand part of the tab area, below the tab captions.
    const QRect area = SSTab1->rect();
    // An example: a tab area 1000 wide gives a panel 400 wide at x 596; one 600 wide gives 240,
    // raised to the minimum of 300, at x 296.
    const int top = SSTab1->tabBar()->height() + 2;
    const int width = std::max(300, area.width() * 2 / 5);
    MemoFrame->setGeometry(area.width() - width - 4, top, width, area.height() - top - 4);
}

void Ledger::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeMemoPanel();
}

bool Ledger::eventFilter(QObject* watched, QEvent* event)
{
    // Each key or click of the user starts afresh: a month switch seen before it was not caused
    // by it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonRelease)
        m_monthJustSwitched = false;
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Undo or redo in a line edit of this window that has nothing to undo or redo is left
        // unaccepted, so the shortcut goes to the ledger's Undo or Redo action.
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field && isAncestorOf(field) &&
            ((key->matches(QKeySequence::Undo) && !field->isUndoAvailable()) ||
             (key->matches(QKeySequence::Redo) && !field->isRedoAvailable()) ||
             (key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y) &&
              !field->isRedoAvailable()))) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        if (auto* menu = qobject_cast<QMenu*>(watched);
            menu && menuBar()->actions().contains(menu->menuAction())) {
            // Only menus of the menu bar are closed this way; other menus handle their own Esc.
            closeMenu(menu);
            return true;
        }
    if (watched == SSTab1 && event->type() == QEvent::Resize)
        placeMemoPanel();
    return QMainWindow::eventFilter(watched, event);
}

// Esc in a menu of the menu bar closes it and gives the keys back to the control that had them,
// rather than leaving the menu bar waiting for a second Esc.
void Ledger::closeMenu(QMenu* menu)
{
    menu->hide();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menuBar(), &esc);
    menuBar()->setActiveAction(nullptr);
    // The focus is moved only when it was left on the menu bar or on nothing; a journal tab starts
    // at its day field.
    if (QApplication::focusWidget() == menuBar() || !QApplication::focusWidget()) {
        if (JournalTab* tab = qobject_cast<JournalTab*>(SSTab1->currentWidget()))
            tab->FocusDayField();
        else
            SSTab1->currentWidget()->setFocus(Qt::MenuBarFocusReason);
    }
}

void Ledger::onTabChanged(int index)
{
    // Index 0 is the accounts grid, which needs nothing done here.
    JournalTab* tab = index == 1 ? IncomeTab : index == 2 ? ExpenseTab : nullptr;
    if (!tab)
        return;
    // Coming to a journal tab always leaves delete mode and starts at the day field.
    if (tab->isDeleteMode())
        tab->RestoreEntryMode();
    tab->FocusDayField();
}

void Ledger::onFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_F2:
        // F2 opens the account picker only on the two journal tabs.
        if (SSTab1->currentIndex() == 1)
            IncomeTab->OpenAccountPicker();
        else if (SSTab1->currentIndex() == 2)
            ExpenseTab->OpenAccountPicker();
        break;
    case Qt::Key_F3:
        MonthCombo->setFocus(Qt::OtherFocusReason);
        MonthCombo->showPopup();
        break;
    case Qt::Key_F5:
        ShowCalculator();
        break;
    case Qt::Key_F7:
        ShowSetup();
        break;
    case Qt::Key_F6:
        ShowMonthMemo();
        break;
    case Qt::Key_F12:
        ExitLedger();
        break;
    default:
        break;
    }
}

void Ledger::onFocusWindowChanged(QWindow* window)
{
    // Activation runs when the user comes back from another window of this program; message
    // boxes, drop-down lists and other programs do not count.
    if (!window)
        return;
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            top = w;
    // Windows that are not top-level widgets of this program are ignored.
    if (!top)
        return;
    if (top == this) {
        // A return counts only after one of the program's own windows was active and while the
        // program is not ending.
        if (m_awayInOwnWindow && !m_ending)
            ComeBack();
        return;
    }
    const Qt::WindowType type = top->windowType();
    // Plain windows and dialogs mark the user as away; message boxes, menus and drop-down lists do
    // not.
    if ((type == Qt::Window || type == Qt::Dialog) && !qobject_cast<QMessageBox*>(top))
        m_awayInOwnWindow = true;
}

} // namespace tavrel
