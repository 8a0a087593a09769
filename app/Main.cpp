/*
 * Runs start-up as a chain of steps joined by signals. start() takes the folder lock and loads the
 * splash, then opens either the first-time window or the main window. Each modal window's close
 * comes back queued to the next step. An unusable ledger file leads to offerAnotherLedger(), which
 * repeats until a file is opened or created or the user ends. finish() is the one way out and
 * keeps only the first exit status it is given.
 */
#include "app/Main.h"

#include "app/Ledger.h"
#include "app/PasswordForm.h"
#include "app/frmSplash.h"
#include "controls/HelpKey.h"
#include "controls/HelpViewer.h"
#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/AppFolderLock.h"
#include "data/EngineError.h"
#include "data/PasswordVerifier.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "files/FirstTimeForm.h"
#include "files/SelectFileForm.h"

using namespace Qt::StringLiterals;

namespace tavrel {

Main::Main(AppContext& ctx, MessageBoxes& boxes) : m_ctx(ctx), m_boxes(boxes) {}

Main::~Main() = default;

void Main::start()
{
    // m_lock lives as long as this Main, which holds the folder shared for the whole run.
    m_lock = std::make_unique<AppFolderLock>(m_ctx.folder);
    try {
        // Alone on the folder: nothing is being written, so work files left by a creation,
        // compaction or backup that was cut short can go.
        if (m_lock->tryLock(AppFolderLock::Mode::Exclusive))
            RemoveLeftoverWorkFiles(m_ctx.folder);
        // Without the shared hold nothing is read: the user is told and the run ends with status
        // 1.
        if (!m_lock->tryLock(AppFolderLock::Mode::Shared)) {
            m_boxes.show(u"Tavrel's data files are being compacted or repaired. Start Tavrel "
                         "again when the repair utility has finished."_s,
                         MsgButtons::Ok, MsgIcon::Exclamation);
            finish(1);
            return;
        }
        // The lambda keeps a raw pointer to the lock, so it is usable only while this Main still
        // holds m_lock.
        m_ctx.lockFolder = [lock = m_lock.get()](AppFolderLock::Mode mode) {
            return lock->tryLock(mode);
        };
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        finish(1);
        return;
    }
    // The splash reads the start-up settings; a failure ends with status 1, showing the error
    // number and its description.
    m_splash = std::make_unique<frmSplash>();
    try {
        m_splash->Load(m_ctx);
    } catch (const EngineError& e) {
        m_splash->show();
        m_boxes.show(u"Tavrel cannot read its start-up settings \"LedgerStartup.mdb\".\n\n"
                     "Error %1: %2"_s.arg(e.number())
                         .arg(e.description()),
                     MsgButtons::Ok, MsgIcon::Critical);
        finish(1);
        return;
    }
    m_splash->show();
    m_splash->repaint();
    m_help = std::make_unique<HelpViewer>();
    m_help->InitHelp(m_splash.get(), m_ctx);
    m_helpKey = std::make_unique<HelpKey>(*m_help);
    // The new-file marker means no ledger file exists yet, so the first-time window must make one
    // before the main window can load.
    if (m_ctx.LedgerFileName == StoredFileName::NewMarker()) {
        m_firstTime = std::make_unique<FirstTimeForm>(m_ctx, m_boxes, m_splash.get());
        // Queued so that the dialog has finished closing first: the next step may replace
        // m_firstTime and so destroy the dialog that sent the signal.
        connect(m_firstTime.get(), &QDialog::finished, this, &Main::onFirstTimeClosed,
                Qt::QueuedConnection);
        m_firstTime->open();
        // start returns with the window still open; the sequence goes on from its finished signal.
        return;
    }
    openMainWindow();
}

void Main::onFirstTimeClosed()
{
    // Created goes on to the main window; Failed shows the form's error and ends with status 1.
    switch (m_firstTime->outcome()) {
    case LedgerFileForm::Outcome::Created:
        openMainWindow();
        break;
    case LedgerFileForm::Outcome::Failed:
        m_boxes.show(
            u"Error %1: %2"_s.arg(m_firstTime->errorNumber()).arg(m_firstTime->errorDescription()),
            MsgButtons::Ok, MsgIcon::Critical);
        finish(1);
        break;
    default:
        // Cancelled: on the first start that ends the program; when it was offered instead of
        // an unusable ledger file, the choice is offered again.
        if (m_unusableLedger.isEmpty())
            finish(0);
        else
            offerAnotherLedger();
        break;
    }
}

void Main::offerAnotherLedger()
{
    // Yes opens the select window, No the first-time window, and Cancel ends with status 2.
    const MsgAnswer answer = m_boxes.show(
        m_unusableLedger + u"\n\nYes: open another ledger file.\nNo: create a new ledger file."
                           "\nCancel: end Tavrel."_s,
        MsgButtons::YesNoCancel, MsgIcon::Exclamation);
    if (answer == MsgAnswer::Yes) {
        // A new select window on each pass; assigning it destroys the one before, which is why
        // this connection is queued as well.
        m_select = std::make_unique<SelectFileForm>(m_ctx, m_boxes);
        connect(m_select.get(), &QDialog::finished, this, &Main::onSelectClosed,
                Qt::QueuedConnection);
        m_select->open();
    } else if (answer == MsgAnswer::No) {
        m_firstTime = std::make_unique<FirstTimeForm>(m_ctx, m_boxes, m_splash.get());
        connect(m_firstTime.get(), &QDialog::finished, this, &Main::onFirstTimeClosed,
                Qt::QueuedConnection);
        m_firstTime->open();
    } else {
        finish(2);
    }
}

void Main::onSelectClosed(int result)
{
    // Only Accepted counts as a file opened; any other close offers the choice again.
    if (result == QDialog::Accepted)
        openMainWindow();
    else
        offerAnotherLedger();
}

void Main::openMainWindow()
{
    // Made anew on each pass, and its ended signal goes straight to finish.
    m_ledger = std::make_unique<Ledger>(m_ctx, m_boxes);
    connect(m_ledger.get(), &Ledger::ended, this, &Main::finish);
    try {
        m_ledger->Load();
    } catch (const LedgerFileUnusable& e) {
        // The half-loaded window is dropped before the offer, so the next pass starts from a new
        // one.
        m_ledger.reset();
        m_unusableLedger = e.description();
        offerAnotherLedger();
        return;
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        finish(2);
        return;
    }
    // Empty again: the ledger file now in use could be loaded.
    m_unusableLedger.clear();
    // Checked before any prompt, so a password stored with too costly settings ends the run with
    // status 2 instead of holding the password window.
    if (!IsVerifierCostAcceptable(m_ledger->startupPassword())) {
        m_boxes.show(u"The start-up password kept in \"Ledger.mdb\" is stored with settings far "
                     "costlier than Tavrel uses; checking it could hold the window for minutes. "
                     "Tavrel does not check it and cannot start."_s,
                     MsgButtons::Ok, MsgIcon::Critical);
        finish(2);
        return;
    }
    // With no start-up password the main window shows at once, and no password form is made.
    if (m_ledger->startupPassword().isEmpty()) {
        showMainWindow();
        return;
    }
    m_password = std::make_unique<PasswordForm>(m_ledger->startupPassword());
    // Both outcomes are queued, so the password dialog has finished closing before the main window
    // shows or the run ends.
    connect(m_password.get(), &QDialog::accepted, this, &Main::showMainWindow,
            Qt::QueuedConnection);
    connect(m_password.get(), &PasswordForm::exitChosen, this, &Main::onPasswordExit,
            Qt::QueuedConnection);
    m_password->open();
}

void Main::onPasswordExit()
{
    // The main window's exit procedure ends the program at once, asking and saving nothing.
    m_ctx.AccessDenied = true;
    m_ledger->close();
    finish(0);
}

void Main::showMainWindow()
{
    m_ledger->showMaximized();
    m_ledger->Activate();
    // The splash stays until the main window has been shown and activated.
    if (m_splash)
        m_splash->close();
}

void Main::finish(int exitCode)
{
    // A password exit, Ledger::ended and a failure can each reach this point, but only the first
    // call sends finished.
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = exitCode;
    // m_splash is null when the run ends before the splash was made, as on a lock failure.
    if (m_splash)
        m_splash->close();
    emit finished(exitCode);
}

} // namespace tavrel
