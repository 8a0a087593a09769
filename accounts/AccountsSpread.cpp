#include "accounts/AccountsSpread.h"

#include "accounts/AccountGridLayout.h"

#include <QApplication>
#include <QHeaderView>

namespace tavrel {

namespace L = AccountGridLayout;

namespace {
// Amount cells: whether the stored value was damaged (Qt::UserRole holds the amount).
constexpr int DamagedRole = Qt::UserRole + 1;
} // namespace

AccountsSpread::AccountsSpread(QWidget* parent) : QTableWidget(L::RowCount, L::ColumnCount, parent)
{
    setObjectName(QStringLiteral("AccountsSpread"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int column = 1; column <= L::ColumnCount; ++column)
        setHorizontalHeaderItem(column - 1, new QTableWidgetItem(L::heading(column)));
    const int unit = fontMetrics().horizontalAdvance(u'0');
    setColumnWidth(0, 11 * unit);
    setColumnWidth(1, 44 * unit);
    setColumnWidth(2, 18 * unit);
    setColumnWidth(3, 18 * unit);

    for (int row = 1; row <= L::RowCount; ++row) {
        for (int column = 1; column <= L::ColumnCount; ++column) {
            auto* item = new QTableWidgetItem;
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (column == L::NameColumn && L::isAccountRow(row))
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            if (column >= L::MonthColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            setItem(row - 1, column - 1, item);
        }
    }
    QFont bold = font();
    bold.setBold(true);
    for (const L::GroupBlock& g : L::groups()) {
        cell(L::NameColumn, g.headingRow)->setText(AccountGroups::gridHeading(g.group));
        cell(L::NameColumn, g.subtotalRow)->setText(g.subtotalText);
        for (int column = 1; column <= L::ColumnCount; ++column) {
            cell(column, g.headingRow)->setFont(bold);
            cell(column, g.subtotalRow)->setFont(bold);
        }
    }
    cell(L::NameColumn, L::TotalExpensesRow)->setText(L::totalExpensesText());
    for (int column = 1; column <= L::ColumnCount; ++column)
        cell(column, L::TotalExpensesRow)->setFont(bold);

    setEditing(false);
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, &AccountsSpread::onFocusChanged);
}

// The base class's destructor moves the focus away from the grid, and the signal must not reach
// this part of the object, which is gone by then.
AccountsSpread::~AccountsSpread()
{
    disconnect(m_focusConnection);
}

QTableWidgetItem* AccountsSpread::cell(int column, int row) const
{
    return item(row - 1, column - 1);
}

QString AccountsSpread::text(int column, int row) const
{
    const QTableWidgetItem* c = cell(column, row);
    return c ? c->text() : QString();
}

void AccountsSpread::setText(int column, int row, const QString& text)
{
    if (QTableWidgetItem* c = cell(column, row))
        c->setText(text);
}

Currency AccountsSpread::amount(int column, int row) const
{
    const QTableWidgetItem* c = cell(column, row);
    const QVariant v = c ? c->data(Qt::UserRole) : QVariant();
    return v.metaType() == QMetaType::fromType<Currency>() ? v.value<Currency>() : Currency();
}

void AccountsSpread::setAmount(int column, int row, Currency amount)
{
    if (QTableWidgetItem* c = cell(column, row)) {
        c->setData(Qt::UserRole, QVariant::fromValue(amount));
        c->setData(DamagedRole, false);
    }
}

void AccountsSpread::setStoredAmount(int column, int row, const StoredAmount& amount)
{
    if (QTableWidgetItem* c = cell(column, row)) {
        c->setText(amount.shown());
        c->setData(Qt::UserRole, QVariant::fromValue(amount.amount()));
        c->setData(DamagedRole, amount.isDamaged());
    }
}

bool AccountsSpread::isDamaged(int column, int row) const
{
    const QTableWidgetItem* c = cell(column, row);
    return c && c->data(DamagedRole).toBool();
}

void AccountsSpread::setName(int row, const QString& name)
{
    if (QTableWidgetItem* c = cell(L::NameColumn, row)) {
        c->setText(name);
        c->setData(Qt::UserRole, name);
    }
}

bool AccountsSpread::nameChanged(int row) const
{
    const QTableWidgetItem* c = cell(L::NameColumn, row);
    return c && c->text() != c->data(Qt::UserRole).toString();
}

void AccountsSpread::markNameSaved(int row)
{
    if (QTableWidgetItem* c = cell(L::NameColumn, row))
        c->setData(Qt::UserRole, c->text());
}

QString AccountsSpread::headingText(int column) const
{
    return horizontalHeaderItem(column - 1)->text();
}

void AccountsSpread::setHeading(int column, const QString& text)
{
    horizontalHeaderItem(column - 1)->setText(text);
}

void AccountsSpread::setEditing(bool editing)
{
    m_editing = editing;
    if (!editing)
        commitOpenEditor();
    setEditTriggers(editing ? QAbstractItemView::AllEditTriggers
                            : QAbstractItemView::NoEditTriggers);
}

void AccountsSpread::putCursorAtTop()
{
    setCurrentCell(0, L::NameColumn - 1);
    scrollToTop();
}

void AccountsSpread::commitOpenEditor()
{
    // Moving the current cell commits and closes an open editor.
    if (state() == QAbstractItemView::EditingState) {
        const QModelIndex current = currentIndex();
        setCurrentIndex(model()->index(current.row(), 0));
        setCurrentIndex(current);
    }
}

void AccountsSpread::onFocusChanged(QWidget* old, QWidget* now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside && !m_hasFocus) {
        m_hasFocus = true;
        setEditing(true);
        // A click already chose its cell, and coming back from another window (a message box,
        // the calculator) finds the cell where the user left it; only the keyboard, coming from
        // another control of this window, starts at the top.
        const bool fromThisWindow = old && old->window() == window();
        if (QApplication::mouseButtons() == Qt::NoButton && fromThisWindow)
            putCursorAtTop();
        emit focusGained();
    } else if (!inside && m_hasFocus && now) {
        // The focus went to another control; a window that merely lost activation keeps it.
        m_hasFocus = false;
        setEditing(false);
        emit focusLost();
    }
}

} // namespace tavrel
