#pragma once

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace tavrel {
class MessageBoxes;
}

namespace tavrel::SaveFolder {

// The folder a report, a chart or an export was last saved in during this run, offered for the
// next one; the user's documents folder before the first.
QString last();
// Keeps the folder of `savedFile` for the next save.
void remember(const QString& savedFile);
// `fileName` in the folder used last.
QString offered(const QString& fileName);

// Opens the window-modal save dialog of a report or chart on `fileName` in the folder used last,
// adding `suffix` to a name typed without it. When the user chooses a file, `write` writes it under
// a wait cursor and its folder is kept for the next save; a ReportError it throws is shown in a
// message box. The dialog deletes itself when closed.
QFileDialog* openDialog(QWidget* parent, MessageBoxes& messages, const QString& title,
                        const QString& fileName, const QString& suffix, const QString& filter,
                        const std::function<void(const QString&)>& write);

} // namespace tavrel::SaveFolder
