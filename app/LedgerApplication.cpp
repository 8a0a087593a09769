/*
 * Turns an exception thrown while any event is handled into a message instead of an end of the
 * program. notify() wraps the base dispatch and catches engine errors, standard exceptions and
 * anything else, in that order. report() shows the message through the boxes set on it, or logs it
 * when none are set or one is already open. The constructor ties the office server's reconnect
 * wait to the wait pointer.
 */
#include "app/LedgerApplication.h"

#include "controls/MessageBoxes.h"
#include "data/EngineError.h"
#include "data/ServerConnection.h"

#include <QtGlobal>

#include <exception>

namespace tavrel {

LedgerApplication::LedgerApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Waiting for the office server to come back after a restart shows the wait pointer.
    ServerConnection::setReconnectWaitHook([](bool waiting) {
        // Override cursors stack, so each true must be matched by one false for the pointer to
        // come back.
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

QString LedgerApplication::unexpectedErrorMessage(const QString& what)
{
    return QStringLiteral("An unexpected error stopped the last action:\n\n%1\n\nTavrel goes on. "
                          "Check that your last change is shown as you expect.")
        .arg(what);
}

bool LedgerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EngineError& e) {
        report(e.description());
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(QStringLiteral("An error of an unknown kind."));
    }
    // After a caught exception the event counts as unhandled; the action that threw is not
    // resumed.
    return false;
}

void LedgerApplication::report(const QString& what)
{
    // A failure while the message of an earlier one is shown is only logged.
    if (!m_boxes || m_reporting) {
        qWarning("%s", qPrintable(unexpectedErrorMessage(what)));
        return;
    }
    // Set while the box is open: its own event loop runs notify again, and a second failure there
    // goes to the log instead of opening another box.
    m_reporting = true;
    try {
        m_boxes->show(unexpectedErrorMessage(what), MsgButtons::Ok, MsgIcon::Critical);
    } catch (...) {
        qWarning("%s", qPrintable(unexpectedErrorMessage(what)));
    }
    m_reporting = false;
}

} // namespace tavrel
