// The account picker's list as a user sees it when it opens: enough rows to look an account up,
// both columns readable, the current account selected.
#include "controls/TwoColumnPicker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTreeView>

using namespace tavrel;

class TestTwoColumnPicker : public QObject
{
    Q_OBJECT

private slots:
    void openListShowsRowsOfNumberAndName();
};

void TestTwoColumnPicker::openListShowsRowsOfNumberAndName()
{
    QWidget window;
    auto* picker = new TwoColumnPicker(&window);
    const QString longest = "Depreciation of office furniture and fixtures bought this year";
    for (int n = 1; n <= 30; ++n)
        picker->addRow(QString::number(n), n == 7 ? longest : QString("Account %1").arg(n));
    picker->setGeometry(10, 10, 200, picker->sizeHint().height());
    window.resize(400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    picker->setSelectedIndex(12);
    picker->openList();
    auto* list = static_cast<QTreeView*>(picker->view());
    QTRY_VERIFY(list->isVisible());

    const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
    QVERIFY(rowHeight > 0);
    QVERIFY2(list->viewport()->height() >= 10 * rowHeight,
             qPrintable(QString("list %1 px high, rows of %2 px")
                            .arg(list->viewport()->height())
                            .arg(rowHeight)));
    // Rows shown whole, each with its number and name.
    const QRect shown = list->viewport()->rect();
    int whole = 0;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QRect number = list->visualRect(list->model()->index(r, 0));
        const QRect name = list->visualRect(list->model()->index(r, 1));
        if (shown.contains(number) && shown.contains(name) && number.width() > 0 &&
            name.width() > 0)
            ++whole;
    }
    QVERIFY2(whole >= 10, qPrintable(QString("%1 rows shown").arg(whole)));
    QCOMPARE(list->currentIndex().row(), 12);
    QVERIFY(list->selectionModel()->isRowSelected(12, QModelIndex()));
    // The longest name fits its column, and the column fits the list.
    QVERIFY(list->columnWidth(1) >= list->fontMetrics().horizontalAdvance(longest));
    QVERIFY(list->columnWidth(0) + list->columnWidth(1) <= shown.width());
    picker->hidePopup();
}

QTEST_MAIN(TestTwoColumnPicker)
#include "tst_two_column_picker.moc"
