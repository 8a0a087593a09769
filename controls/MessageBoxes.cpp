#include "controls/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace tavrel {

WidgetMessageBoxes::WidgetMessageBoxes(QString programTitle)
    : m_programTitle(std::move(programTitle))
{
}

namespace {

// The window a box belongs to and is centred on: the active one, or, while a window just shown
// is not yet active (the first box of a window that opens with a question), the newest visible
// window of the program.
QWidget* ownerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* owner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            owner = w;
    }
    return owner;
}

} // namespace

MsgAnswer WidgetMessageBoxes::show(const QString& text, MsgButtons buttons, MsgIcon icon,
                                   const QString& title)
{
    QMessageBox box(ownerWindow());
    box.setWindowTitle(title.isEmpty() ? m_programTitle : title);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    default:
        // Closed by Esc or the close box: the safe answer of each set of buttons.
        return buttons == MsgButtons::YesNo ? MsgAnswer::No
               : buttons == MsgButtons::OkCancel || buttons == MsgButtons::YesNoCancel
                   ? MsgAnswer::Cancel
                   : MsgAnswer::Ok;
    }
}

} // namespace tavrel
