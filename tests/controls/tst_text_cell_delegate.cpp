// The journal grids' cell painter, checked on the pixels a user sees.
#include "controls/TextCellDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace tavrel;

namespace {

struct Grid
{
    // Two rows in columns of 160 and 120 px, with headers and grid lines hidden and fixed colours.
    // This lets the tests check cell rectangles and pixel colours against known values.
    Grid()
    {
        model.setColumnCount(2);
        addRow("Rent received, unit 11983", "592.72");
        addRow("A description far too long to fit in the narrow column of this grid", "1.00");
        view.setModel(&model);
        view.setItemDelegate(new TextCellDelegate(&view));
        view.verticalHeader()->hide();
        view.horizontalHeader()->hide();
        view.setShowGrid(false);
        view.setColumnWidth(0, 160);
        view.setColumnWidth(1, 120);
        view.resize(300, 100);
        QPalette p = view.palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Highlight, QColor(0, 0, 160));
        p.setColor(QPalette::HighlightedText, Qt::white);
        view.setPalette(p);
    }
    void addRow(const QString& text, const QString& amount)
    {
        // Only the amount column is right-aligned. The text column keeps the default alignment.
        auto* right = new QStandardItem(amount);
        right->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.appendRow({new QStandardItem(text), right});
    }
    // Grabbing paints the viewport anew, so each call reflects the current font and selection.
    QImage image() { return view.viewport()->grab().toImage(); }
    QRect cell(int row, int column) { return view.visualRect(model.index(row, column)); }

    QStandardItemModel model;
    QTableView view;
};

bool isInk(QColor c, QColor background)
{
    // Ink is any pixel whose lightness differs from the background's by more than 60. On white
    // (lightness 255), black text at 0 counts, while a light grey at 220 differs by 35 and does
    // not.
    return std::abs(c.lightness() - background.lightness()) > 60;
}

// The columns of `area` holding ink (pixels far from the background): first and last, or -1.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area, QColor background)
{
    int first = -1, last = -1;
    // The scan runs column by column. The first inked pixel in a column records that column and
    // stops its scan, so first is the leftmost and last the rightmost column holding any ink.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (isInk(image.pixelColor(x, y), background)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

class TestTextCellDelegate : public QObject
{
    Q_OBJECT

private slots:
    void textSitsInItsCellByAlignment();
    void selectedRowIsHighlighted();
    void changedFontIsLaidOutAgain();
};

void TestTextCellDelegate::textSitsInItsCellByAlignment()
{
    Grid g;
    const QImage image = g.image();
    const QRect text = g.cell(0, 0), amount = g.cell(0, 1), longText = g.cell(1, 0);
    const auto [textFrom, textTo] = inkColumns(image, text, Qt::white);
    // Left-aligned text starts within 8 px of its cell's left edge.
    QVERIFY(textFrom >= text.left() && textFrom < text.left() + 8);
    const auto [amountFrom, amountTo] = inkColumns(image, amount, Qt::white);
    // Right-aligned: the figure starts past the cell's middle and ends within 8 px of its right
    // edge.
    QVERIFY(amountFrom > amount.center().x());
    QVERIFY(amountTo > amount.right() - 8);
    // A text too long for its column is cut short inside it: the amount beside it stays clear
    // up to its own right-aligned figure.
    const auto [longFrom, longTo] = inkColumns(image, longText, Qt::white);
    // The long text ends at least 2 px short of its cell's right edge, so it is cut off inside
    // that cell.
    QVERIFY(longFrom >= 0 && longTo < longText.right() - 1);
    // This is the left half of the amount cell beside the long text. The 1.00 there is
    // right-aligned, so any ink in this half could only come from the long text spilling over.
    const QRect besideLong = g.cell(1, 1).adjusted(0, 0, -g.cell(1, 1).width() / 2, 0);
    QCOMPARE(inkColumns(image, besideLong, Qt::white).first, -1);
}

void TestTextCellDelegate::selectedRowIsHighlighted()
{
    Grid g;
    g.view.setSelectionBehavior(QAbstractItemView::SelectRows);
    g.view.selectRow(0);
    const QImage image = g.image();
    const QRect amount = g.cell(0, 1);
    // The Inactive group's highlight is expected because the grabbed view is not in an active
    // window.
    const QColor highlight = g.view.palette().color(QPalette::Inactive, QPalette::Highlight);
    QCOMPARE(image.pixelColor(amount.left() + 3, amount.top() + 2), highlight);
    // The text is drawn in the highlighted text colour on it.
    QVERIFY(inkColumns(image, amount, highlight).first > amount.center().x());
    // Row 1 is not selected, so it keeps the white base.
    QCOMPARE(image.pixelColor(g.cell(1, 1).left() + 3, g.cell(1, 1).top() + 2), QColor(Qt::white));
}

void TestTextCellDelegate::changedFontIsLaidOutAgain()
{
    Grid g;
    g.image(); // lays the texts out in the first font
    QFont big = g.view.font();
    // A fresh grid built straight in the doubled font serves as the reference. Any text kept laid
    // out in the old font would make the two images differ.
    big.setPointSize(big.pointSize() * 2);
    g.view.setFont(big);
    const QImage afterChange = g.image();

    Grid fresh;
    fresh.view.setFont(big);
    QCOMPARE(afterChange, fresh.image());
}

QTEST_MAIN(TestTextCellDelegate)
#include "tst_text_cell_delegate.moc"
