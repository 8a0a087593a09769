#include "accounts/AccountsSpread.h"

#include "accounts/AccountGridLayout.h"
#include "controls/ChartModel.h"
#include "controls/MessageBoxes.h"
#include "controls/UnreadNotice.h"

#include <QApplication>
#include <QHeaderView>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace L = AccountGridLayout;

namespace {

// Amount cells: whether the stored value was damaged (Qt::UserRole holds the amount).
constexpr int DamagedRole = Qt::UserRole + 1;

// What the grid shows for a sum that cannot be shown.
const QString TooLarge = u"too large"_s;
const QString Damaged = u"damaged"_s;

// A subtotal or total cell: the sum, or why there is none.
struct Sum
{
    Currency amount;
    bool damaged = false;
    bool tooLarge = false;
    bool shown() const { return !damaged && !tooLarge; }
};

void putSum(AccountsSpread& grid, int column, int row, const Sum& sum)
{
    grid.setAmount(column, row, sum.amount);
    grid.setText(column, row,
                 sum.damaged    ? Damaged
                 : sum.tooLarge ? TooLarge
                                : sum.amount.toDisplayString());
}

QString accountOf(const AccountsSpread& grid, int row)
{
    const QString name = grid.text(L::NameColumn, row).trimmed();
    const QString number = grid.text(L::NumberColumn, row);
    return name.isEmpty() ? u"account %1"_s.arg(number) : u"account %1 (%2)"_s.arg(number, name);
}

// Recomputes the subtotal rows and "Total Expenses" from the amounts shown, in exact arithmetic.
// A sum that would leave the range of amounts, or that includes a damaged total, shows why
// instead of a figure; the result describes each such sum, naming the account, and is empty
// when every sum could be shown.
QStringList RecomputeTotals(AccountsSpread& grid)
{
    QStringList problems;
    const auto tooLarge = [&](int column, const QString& total, const QString& adding) {
        problems << u"The \"%1\" of the column \"%2\" cannot be shown: adding %3 takes it "
                    "beyond the largest amount that can be kept."_s.arg(
                        total, grid.headingText(column), adding);
    };
    for (int column : {L::MonthColumn, L::YearColumn}) {
        Sum expenses;
        for (const L::GroupBlock& g : L::groups()) {
            Sum sum;
            for (int row = g.accounts.first; row <= g.accounts.last && sum.shown(); ++row) {
                if (grid.isDamaged(column, row)) {
                    sum.damaged = true;
                    problems << u"The \"%1\" of the column \"%2\" cannot be shown: the total "
                                "of %3 is damaged."_s.arg(g.subtotalText, grid.headingText(column),
                                                          accountOf(grid, row));
                } else if (const auto added =
                               Currency::checkedAdd(sum.amount, grid.amount(column, row))) {
                    sum.amount = *added;
                } else {
                    sum.tooLarge = true;
                    tooLarge(column, g.subtotalText, accountOf(grid, row));
                }
            }
            putSum(grid, column, g.subtotalRow, sum);
            if (AccountGroups::isIncome(g.group) || !expenses.shown())
                continue;
            if (!sum.shown()) {
                expenses.damaged = sum.damaged;
                expenses.tooLarge = sum.tooLarge;
            } else if (const auto added = Currency::checkedAdd(expenses.amount, sum.amount)) {
                expenses.amount = *added;
            } else {
                expenses.tooLarge = true;
                tooLarge(column, L::totalExpensesText(), u"the \"%1\""_s.arg(g.subtotalText));
            }
        }
        putSum(grid, column, L::TotalExpensesRow, expenses);
    }
    return problems;
}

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
    // A name typed here and not yet saved stays as typed when the chart is read again (another
    // clerk posted to the account); it is saved over the stored name when the grid is left.
    if (nameChanged(row)) {
        cell(L::NameColumn, row)->setData(Qt::UserRole, name);
        return;
    }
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

void AccountsSpread::showChart(const ChartModel* chart, MessageBoxes* boxes)
{
    m_boxes = boxes;
    const auto show = [this, chart](int first, int last) {
        for (int position = first; position <= last; ++position) {
            const int row = L::rowOfChartRow(position);
            if (row < 0)
                continue;
            setText(L::NumberColumn, row, chart->number(position));
            setName(row, chart->name(position));
            setStoredAmount(L::MonthColumn, row, chart->monthTotal(position));
            setStoredAmount(L::YearColumn, row, chart->yearTotal(position));
        }
        checkTotals();
    };
    connect(chart, &QAbstractItemModel::dataChanged, this,
            [show](const QModelIndex& from, const QModelIndex& to) { show(from.row(), to.row()); });
    connect(chart, &QAbstractItemModel::rowsInserted, this,
            [show](const QModelIndex&, int first, int last) { show(first, last); });
    show(0, chart->rowCount() - 1);
    // Figures the chart could not read are covered, never shown under the month's heading.
    auto* notice = new UnreadNotice(this);
    connect(chart, &ChartModel::unreadChanged, notice, &UnreadNotice::showReason);
    notice->showReason(chart->unreadReason());
}

void AccountsSpread::checkTotals()
{
    m_totalsProblems = RecomputeTotals(*this);
    // Said once, not at every change of the grid, until the sums that cannot be shown change.
    const QString text = m_totalsProblems.join(u"\n\n"_s);
    if (text == m_saidProblems)
        return;
    m_saidProblems = text;
    if (!text.isEmpty() && m_boxes)
        m_boxes->show(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

} // namespace tavrel
