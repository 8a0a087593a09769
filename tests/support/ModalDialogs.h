#pragma once

#include <QApplication>
#include <QComboBox>
#include <QPageSize>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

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
// picks the paper `paper`, if given. The paper is found by its size, not by its name: the list
// names it as the printer does (CUPS calls Legal "US Legal"). False when either is not there.
inline bool choosePage(QWidget* dialog, const QString& orientation,
                       std::optional<QPageSize::PageSizeId> paper = {})
{
    bool clicked = false;
    for (QRadioButton* r : dialog->findChildren<QRadioButton*>())
        if (r->isVisible() && r->text().remove(u'&') == orientation) {
            r->click();
            clicked = true;
        }
    if (!paper)
        return clicked;
    const QSizeF wanted = QPageSize(*paper).size(QPageSize::Point);
    for (QComboBox* c : dialog->findChildren<QComboBox*>())
        if (c->objectName() == QStringLiteral("pageSizeCombo")) {
            for (int i = 0; i < c->count(); ++i) {
                const QPageSize size = c->itemData(i).value<QPageSize>();
                if (size.isValid() ? size.id() == *paper || size.size(QPageSize::Point) == wanted
                                   : c->itemText(i).contains(QPageSize::name(*paper))) {
                    c->setCurrentIndex(i);
                    return clicked;
                }
            }
            return false;
        }
    return false;
}

// In a print dialog: picks the printer `name` in its list of printers, or printing to a PDF file
// when `name` is empty (never the default printer, which prints on paper). False when it is not
// listed.
inline bool choosePrinter(QWidget* dialog, const QString& name = {})
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    if (!printers)
        return false;
    int index = -1;
    if (name.isEmpty()) {
        for (int i = 0; i < printers->count(); ++i)
            if (printers->itemText(i).contains(QStringLiteral("PDF")) &&
                printers->itemText(i).contains(QStringLiteral("File")))
                index = i;
    } else {
        index = printers->findText(name);
    }
    if (index < 0)
        return false;
    printers->setCurrentIndex(index);
    return true;
}

} // namespace tavrel::test
