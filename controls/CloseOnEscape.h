#pragma once

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tavrel {

// Esc closes `window`, as it closes a dialog. A control that takes Esc for itself (an open list,
// a cell being edited) still gets it first.
inline void CloseOnEscape(QWidget* window)
{
    new QShortcut(
        QKeySequence(Qt::Key_Escape), window, window, [window] { window->close(); },
        Qt::WindowShortcut);
}

} // namespace tavrel
