/*
 * Drives the import of a bank statement and the undoing of the last import. A non-native file
 * dialog hands the chosen path to ShowPreview, which starts a StatementReading on its own thread
 * beside a window-modal progress dialog; when that reading's done() arrives, showRead opens the
 * ledger, builds an ImportWindow and gives it the statement. ShowPreview, CancelReading and
 * showRead share m_reading: only the reading it points at has its result shown, and any other is
 * left to delete itself once its thread ends. UndoImport works apart from these, confirming with
 * the user and taking back the ledger's last import.
 */
#include "import/StatementImport.h"

#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "import/ImportLedger.h"
#include "import/ImportWindow.h"
#include "import/StatementReading.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>

namespace tavrel {

StatementImport::StatementImport(const AppContext& ctx, MessageBoxes& boxes, QWidget* window)
    : QObject(window), m_ctx(ctx), m_boxes(boxes), m_window(window)
{
}

void StatementImport::ImportStatement()
{
    // A dialog left from an earlier call is scheduled for deletion; QPointer clears m_dialog once
    // it is gone.
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = new QFileDialog(m_window, QStringLiteral("Import Statement"), QString(),
                               QStringLiteral("Bank statements (*.csv *.txt *.ofx *.qfx *.qif "
                                              "*.CSV *.TXT *.OFX *.QFX *.QIF);;All files (*)"));
    m_dialog->setObjectName(QStringLiteral("ImportFileDialog"));
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    connect(m_dialog, &QFileDialog::fileSelected, this, &StatementImport::ShowPreview);
    // A file dialog kept after its answer goes on watching its folder (its file system model
    // re-reads the folder on every change there): it goes once answered.
    connect(m_dialog, &QDialog::finished, m_dialog, &QObject::deleteLater);
    m_dialog->open();
}

void StatementImport::ShowPreview(const QString& path)
{
    // An older preview is dropped, and any reading still under way is cancelled, so only this
    // path's result can reach showRead.
    if (m_preview)
        m_preview->deleteLater();
    CancelReading();
    auto* reading = new StatementReading(path, this);
    m_reading = reading;
    // A range of 0 to 0 gives a busy bar with no steps; with the 300 ms minimum duration it shows
    // only when the reading lasts longer than that.
    m_progress =
        new QProgressDialog(QStringLiteral("Reading \"%1\"...").arg(QFileInfo(path).fileName()),
                            QStringLiteral("Cancel"), 0, 0, m_window);
    m_progress->setObjectName(QStringLiteral("ImportProgress"));
    m_progress->setWindowTitle(QStringLiteral("Import Statement"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(300);
    connect(m_progress, &QProgressDialog::canceled, this, &StatementImport::CancelReading);
    // The lambda passes the reading itself, so showRead can tell a cancelled reading from the
    // current one.
    connect(reading, &StatementReading::done, this, [this, reading] { showRead(reading); });
}

void StatementImport::CancelReading()
{
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    if (!m_reading)
        return;
    // Its thread runs on to the end of the file; then the reading goes, unseen.
    disconnect(m_reading, &StatementReading::done, this, nullptr);
    // A reading still running deletes itself on done(); one whose thread has already finished may
    // have sent done() before this connection existed, so it is deleted here directly.
    connect(m_reading, &StatementReading::done, m_reading, &QObject::deleteLater);
    if (m_reading->isDone())
        m_reading->deleteLater();
    m_reading = nullptr;
}

void StatementImport::showRead(StatementReading* reading)
{
    // Every reading that arrives here is deleted, current or not; deleteLater leaves it alive for
    // take() below.
    reading->deleteLater();
    if (reading != m_reading)
        return; // cancelled after it was read, before this was told
    StatementFile file = reading->take();
    m_reading = nullptr;
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    // The ledger is opened afresh for each preview; when opening it throws EngineError, the error
    // is reported and no window opens.
    try {
        m_preview =
            new ImportWindow(DBEngine::OpenDatabase(m_ctx.ledgerPath()),
                             m_ctx.CurrentTaxYear.toInt(), m_ctx.clock->today(), m_boxes, m_window);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // When the window refuses the statement it is deleted at once, as it is not open yet and does
    // not delete itself on close.
    if (!m_preview->showStatement(std::move(file))) {
        delete m_preview;
        return;
    }
    connect(m_preview, &ImportWindow::posted, this, &StatementImport::ledgerChanged);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->open();
}

void StatementImport::UndoImport()
{
    try {
        ImportLedger ledger(DBEngine::OpenDatabase(m_ctx.ledgerPath()));
        const std::optional<ImportSummary> last = ledger.lastImport();
        if (!last) {
            m_boxes.show(QStringLiteral("There is no import to undo."), MsgButtons::Ok,
                         MsgIcon::Information);
            return;
        }
        // The sentence follows the count: exactly 1 takes the singular wording, any other count
        // the plural with the number.
        const QString entries =
            last->lines == 1
                ? QStringLiteral("Its one entry is taken out of the ledger and its "
                                 "amount off the account totals.")
                : QStringLiteral("Its %1 entries are taken out of the ledger and their "
                                 "amounts off the account totals.")
                      .arg(last->lines);
        const QString question =
            QStringLiteral("Undo the import of \"%1\" made on %2? %3")
                .arg(last->fileName, QLocale().toString(last->importedOn, QLocale::ShortFormat),
                     entries);
        if (m_boxes.show(question, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
            return;
        std::optional<ImportUndoOutcome> undone;
        {
            // The wait cursor is scoped to undoLast alone, so it is gone before any message box
            // appears.
            WaitCursor wait;
            undone = ledger.undoLast();
        }
        // An empty outcome from undoLast ends the undo with no message.
        if (!undone)
            return;
        QString text =
            QStringLiteral("The import of \"%1\" was undone: %2")
                .arg(undone->fileName,
                     undone->taken == 1
                         ? QStringLiteral("1 entry was taken out.")
                         : QStringLiteral("%1 entries were taken out.").arg(undone->taken));
        // The sentence about entries deleted in the journal is added only when their count is not
        // zero.
        if (undone->goneAlready)
            text += QStringLiteral(" %1 had been deleted in the journal already.")
                        .arg(undone->goneAlready);
        emit ledgerChanged();
        m_boxes.show(text, MsgButtons::Ok, MsgIcon::Information);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
    }
}

} // namespace tavrel
