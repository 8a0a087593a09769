#include "controls/HelpKey.h"

#include "controls/HelpTopic.h"
#include "controls/HelpViewer.h"

#include <QApplication>
#include <QKeyEvent>

namespace tavrel {

namespace {
QPointer<HelpKey> newestKey;
}

HelpKey::HelpKey(HelpViewer& viewer, QObject* parent)
    : QObject(parent), m_viewer(viewer), m_previous(newestKey)
{
    newestKey = this;
    qApp->installEventFilter(this);
}

HelpKey::~HelpKey()
{
    if (newestKey == this)
        newestKey = m_previous;
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || newestKey != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    // The key reaches the focused control first; the help is shown once and the key ends here.
    m_viewer.ShowHelpContext(helpTopicOf(static_cast<QWidget*>(watched)));
    return true;
}

} // namespace tavrel
