#include "app/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavrel {

KeyPreview::KeyPreview(QWidget* window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_window)
        return false;
    // A key that the focused control ignores travels on to its parents and passes this filter
    // again; only its first receiver counts. The key may have moved the focus meanwhile (a message
    // box it opened), so its travel is known by the event going up from where it was reported.
    if (event == m_reported && m_reportedTo && widget != m_reportedTo &&
        widget->isAncestorOf(m_reportedTo))
        return false;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus && focus->window() == m_window;
    const bool first = focusHere ? widget == focus : widget == m_window;
    if (first) {
        m_reported = event;
        m_reportedTo = widget;
        const auto* key = static_cast<QKeyEvent*>(event);
        emit keyPressed(key->key(), key->modifiers());
    }
    return false;
}

} // namespace tavrel
