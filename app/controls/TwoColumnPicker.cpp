/*
 * Shows two-column rows in a combo box. A two-column QStandardItemModel feeds a header-less
 * QTreeView popup, and the closed box shows column 0. Row edits run under a QSignalBlocker, so
 * building the list raises no selectionChanged. Callers learn of selection changes only through
 * selectionChanged, which comes from currentIndexChanged or is emitted directly by
 * setSelectedIndex.
 */
#include "TwoColumnPicker.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

namespace tavrel {

TwoColumnPicker::TwoColumnPicker(QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(0, 2, this))
{
    setModel(m_model);
    auto* view = new QTreeView(this);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->header()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setView(view);
    setModelColumn(0);
    connect(this, &QComboBox::currentIndexChanged, this, &TwoColumnPicker::selectionChanged);
    // Runs after setView because the widths go to the tree view; the defaults 3 and 30 hold until
    // a caller sets others.
    setColumnWidths(m_firstUnits, m_secondUnits);
}

// Rebuilding the rows is not a selection: like the list control, an emptied and refilled
// picker has no row selected and raises no selection notification.
void TwoColumnPicker::clearRows()
{
    const QSignalBlocker quiet(this);
    m_model->removeRows(0, m_model->rowCount());
    setCurrentIndex(-1);
}

void TwoColumnPicker::setColumnWidths(int firstUnits, int secondUnits)
{
    m_firstUnits = firstUnits;
    m_secondUnits = secondUnits;
    auto* tree = static_cast<QTreeView*>(view());
    // One unit is the width of the digit 0 in the box's font. With a 7-pixel digit and the
    // defaults 3 and 30, column 0 gets 35 pixels, column 1 gets 210, and the popup is at least 259
    // wide.
    const int unit = fontMetrics().horizontalAdvance(u'0');
    tree->setColumnWidth(0, (firstUnits + 2) * unit);
    tree->setColumnWidth(1, secondUnits * unit);
    tree->setMinimumWidth((firstUnits + secondUnits + 4) * unit);
}

void TwoColumnPicker::addRow(const QString& first, const QString& second)
{
    const QSignalBlocker quiet(this);
    // QComboBox selects row 0 when the first row goes into an empty model; restoring the saved
    // index keeps a fresh list at -1.
    const int selected = currentIndex();
    m_model->appendRow({new QStandardItem(first), new QStandardItem(second)});
    setCurrentIndex(selected);
}

int TwoColumnPicker::rowCount() const
{
    return m_model->rowCount();
}

void TwoColumnPicker::setSelectedIndex(int row)
{
    // Setting the row that is already selected still notifies, as the list control did.
    if (row == currentIndex())
        emit selectionChanged(row);
    else
        setCurrentIndex(row);
}

QString TwoColumnPicker::columnText(int column) const
{
    return columnText(currentIndex(), column);
}

QString TwoColumnPicker::columnText(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_model->item(row, column)->text();
}

int TwoColumnPicker::findInColumn(int column, const QString& text, int fromRow) const
{
    // A negative fromRow starts at row 0.
    for (int r = std::max(0, fromRow); r < m_model->rowCount(); ++r)
        if (m_model->item(r, column)->text() == text)
            return r;
    return -1;
}

void TwoColumnPicker::showPopup()
{
    emit listOpened();
    QComboBox::showPopup();
}

void TwoColumnPicker::keyPressEvent(QKeyEvent* event)
{
    // Enter is consumed here and never reaches QComboBox's own key handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace tavrel
