#pragma once

#include "import/ImportWindow.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

namespace tavrel {

struct AppContext;
class MessageBoxes;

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
    // The preview of the statement at `path`; nothing opens when it cannot be read (reported).
    void ShowPreview(const QString& path);
    // Takes the last import back, after the user confirms.
    void UndoImport();

    QFileDialog* fileDialog() const { return m_dialog; }
    ImportWindow* preview() const { return m_preview; }

signals:
    // Entries and totals of the ledger changed.
    void ledgerChanged();

private:
    const AppContext& m_ctx;
    MessageBoxes& m_boxes;
    QWidget* m_window;
    QPointer<QFileDialog> m_dialog;
    QPointer<ImportWindow> m_preview;
};

} // namespace tavrel
