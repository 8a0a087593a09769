#pragma once

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tavrel::test {

// Runs `drive` on the modal dialog of class D as soon as it shows, as a user would act on it,
// and waits until it has run. Works for dialogs that run their own event loop (exec()), which
// hold the caller until they close. `besides` is a dialog already open that is not meant.
template <class D>
bool driveModalDialog(const std::function<void(D*)>& drive, const QWidget* besides = nullptr,
                      int timeoutMs = 20000)
{
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || dialog == besides || !dialog->isVisible() || done)
            return;
        poll.stop();
        done = true;
        drive(dialog);
    });
    poll.start();
    return QTest::qWaitFor([&] { return done; }, timeoutMs);
}

// In a page setup form: clicks the orientation button captioned `orientation` ("Landscape") and
// picks the paper whose name starts with `paper` ("Legal"), if given. False when either is not
// there.
inline bool choosePage(QWidget* dialog, const QString& orientation, const QString& paper = {})
{
    bool clicked = false;
    for (QRadioButton* r : dialog->findChildren<QRadioButton*>())
        if (r->isVisible() && r->text().remove(u'&') == orientation) {
            r->click();
            clicked = true;
        }
    if (paper.isEmpty())
        return clicked;
    for (QComboBox* c : dialog->findChildren<QComboBox*>())
        if (c->objectName() == QStringLiteral("pageSizeCombo")) {
            const int i = c->findText(paper, Qt::MatchStartsWith);
            if (i < 0)
                return false;
            c->setCurrentIndex(i);
            return clicked;
        }
    return false;
}

} // namespace tavrel::test
