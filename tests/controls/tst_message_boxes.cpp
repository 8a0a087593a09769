// The real message boxes: centred on the program's window, also when that window is not active
// yet.
#include "controls/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace tavrel;

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void aBoxIsCentredOnAWindowNotYetActive();
};

void TestMessageBoxes::aBoxIsCentredOnAWindowNotYetActive()
{
    QWidget window;
    window.setGeometry(40, 30, 500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With no window active, the checks below show whether the box still takes the shown window as
    // its parent and centres on it.
    QApplication::setActiveWindow(nullptr);
    QCOMPARE(QApplication::activeWindow(), nullptr);
    WidgetMessageBoxes boxes("Tavrel");
    QWidget* parent = nullptr;
    QPoint centre;
    // The answer is compared to MsgAnswer::Ok only after Ok is clicked, so show returns only once
    // the box closes. A zero-delay timer, run while the box waits, finds the box as the active
    // modal widget, records its parent and centre, and clicks Ok.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        parent = box->parentWidget();
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(boxes.show("First question", MsgButtons::Ok, MsgIcon::Information, {}), MsgAnswer::Ok);
    QCOMPARE(parent, &window);
    // The box must be within 40 px of the window's frame centre, counting x and y offsets
    // together. For example, an offset of (12, 20) gives 32 and passes.
    QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() <= 40,
             qPrintable(QString("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_message_boxes.moc"
