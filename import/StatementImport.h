#pragma once

#include "import/ImportWindow.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

#include <QProgressDialog>

namespace tavrel {

struct AppContext;
class MessageBoxes;
class StatementReading;

// The File menu's "Import Statement..." and "Undo Import" for the main window, on the current
// ledger file and tax year of the application context. Neither blocks: the file dialog and the
// preview open with open(), so tests drive them as users do.
class StatementImport : public QObject
{
    Q_OBJECT

public:
    StatementImport(const AppContext& ctx, MessageBoxes& boxes, QWidget* window);

    // Asks for a statement file, then previews it.
    void ImportStatement();
    // Reads the statement at `path` on a worker thread, with a progress window and its Cancel,
    // then shows its preview; nothing opens when it cannot be read (reported) or the reading is
    // cancelled.
    void ShowPreview(const QString& path);
    // Stops waiting for the statement being read; it is dropped once read.
    void CancelReading();
    // Takes the last import back, after the user confirms.
    void UndoImport();

    QFileDialog* fileDialog() const { return m_dialog; }
    QProgressDialog* progress() const { return m_progress; }
    ImportWindow* preview() const { return m_preview; }

signals:
    // Entries and totals of the ledger changed.
    void ledgerChanged();

private:
    void showRead(StatementReading* reading);

    const AppContext& m_ctx;
    MessageBoxes& m_boxes;
    QWidget* m_window;
    QPointer<QFileDialog> m_dialog;
    QPointer<ImportWindow> m_preview;
    QPointer<StatementReading> m_reading;
    QPointer<QProgressDialog> m_progress;
};

} // namespace tavrel
