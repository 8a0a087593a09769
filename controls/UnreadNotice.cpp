/*
 * A plain-text label laid over the whole rectangle of a scroll area. It stays hidden until it is
 * given a non-empty reason, and it follows the view's size by filtering the view's resize events.
 * reasonFor builds the text from a description and adds the hint about reading again only when the
 * server could not be reached.
 */
#include "controls/UnreadNotice.h"

#include "data/ServerError.h"

#include <QAbstractScrollArea>
#include <QEvent>

namespace tavrel {

UnreadNotice::UnreadNotice(QAbstractScrollArea* view) : QLabel(view), m_view(view)
{
    // A view named "grid" gives a notice named "gridUnread".
    setObjectName(view->objectName() + QStringLiteral("Unread"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setMargin(24);
    // Plain text, so markup characters in an error description show as written.
    setTextFormat(Qt::PlainText);
    hide();
    view->installEventFilter(this);
}

void UnreadNotice::showReason(const QString& reason)
{
    setText(reason);
    setGeometry(m_view->rect());
    setVisible(!reason.isEmpty());
    // Raised so that it covers the view's viewport and any children added after the notice.
    if (!reason.isEmpty())
        raise();
}

QString UnreadNotice::reasonFor(const EngineError& e)
{
    return reasonFor(e.description(), isServerUnreachable(e));
}

QString UnreadNotice::reasonFor(const QString& description, bool serverUnreachable)
{
    if (serverUnreachable)
        return QStringLiteral("The office server cannot be reached, so these figures could not "
                              "be read.\n\nTavrel reads them again as soon as the server answers; "
                              "choosing the month again (F3) tries at once.\n\n%1")
            .arg(description);
    return QStringLiteral("These figures could not be read.\n\n%1").arg(description);
}

bool UnreadNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        setGeometry(m_view->rect());
    return QLabel::eventFilter(watched, event);
}

} // namespace tavrel
