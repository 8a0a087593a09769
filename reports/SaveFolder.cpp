/*
 * Remembers, for the life of the process, the folder of the last successful save and offers it to
 * the next save dialog, falling back to the documents folder. openDialog builds a self-deleting
 * save dialog that writes the chosen path and remembers its folder only when writing throws no
 * ReportError.
 */
#include "reports/SaveFolder.h"

#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "reports/ReportError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrel::SaveFolder {

namespace {

// A function-local static, so the folder starts empty and is created on first use.
QString& kept()
{
    static QString folder;
    return folder;
}

} // namespace

QString last()
{
    // A kept folder that has since been removed or renamed is no longer a directory, so the
    // documents folder is offered instead.
    if (!kept().isEmpty() && QFileInfo(kept()).isDir())
        return kept();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void remember(const QString& savedFile)
{
    kept() = QFileInfo(savedFile).absolutePath();
}

QString offered(const QString& fileName)
{
    return QDir(last()).filePath(fileName);
}

QFileDialog* openDialog(QWidget* parent, MessageBoxes& messages, const QString& title,
                        const QString& fileName, const QString& suffix, const QString& filter,
                        const std::function<void(const QString&)>& write)
{
    auto* dialog = new QFileDialog(parent, title, offered(fileName), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    QObject::connect(dialog, &QFileDialog::fileSelected, parent,
                     [&messages, write](const QString& path) {
                         try {
                             WaitCursor wait;
                             write(path);
                             // Reached only when write returned normally, so a failed save keeps
                             // the folder remembered before.
                             remember(path);
                         } catch (const ReportError& e) {
                             messages.show(e.description());
                         }
                     });
    dialog->open();
    return dialog;
}

} // namespace tavrel::SaveFolder
