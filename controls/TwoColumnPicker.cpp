#include "controls/TwoColumnPicker.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace tavrel {

namespace {

// The hidden third column holds what the closed box shows: number and name.
constexpr int ShownColumn = 2;

// The open list searches as the closed box does, names included.
class PickerView final : public QTreeView
{
public:
    explicit PickerView(TwoColumnPicker* picker) : QTreeView(picker), m_picker(picker) {}

    void keyboardSearch(const QString& search) override
    {
        const int row = m_picker->typeAhead(search);
        if (row >= 0)
            setCurrentIndex(model()->index(row, 0));
    }

private:
    TwoColumnPicker* m_picker;
};

// A range of another model's rows, those with a second column that is not blank, and its first
// three columns.
class RowRange final : public QSortFilterProxyModel
{
public:
    RowRange(QAbstractItemModel* source, int first, int count, QObject* parent)
        : QSortFilterProxyModel(parent), m_first(first), m_count(count)
    {
        setSourceModel(source);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return row >= m_first && row < m_first + m_count &&
               !sourceModel()->index(row, 1, parent).data().toString().trimmed().isEmpty();
    }
    bool filterAcceptsColumn(int column, const QModelIndex&) const override
    {
        return column <= ShownColumn;
    }

private:
    int m_first;
    int m_count;
};

} // namespace

TwoColumnPicker::TwoColumnPicker(QWidget* parent)
    : QComboBox(parent), m_model(new QStandardItemModel(0, 3, this))
{
    setModel(m_model);
    auto* view = new PickerView(this);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->header()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setView(view);
    hideShownColumn();
    // After the list's own filter, so Enter in the open list is seen here first.
    view->installEventFilter(this);
    setModelColumn(ShownColumn);
    connect(this, &QComboBox::currentIndexChanged, this, &TwoColumnPicker::selectionChanged);
    connect(this, &QComboBox::activated, this, &TwoColumnPicker::picked);
    setColumnWidths(m_firstUnits, m_secondUnits);
}

// Rebuilding the rows is not a selection: like the list control, an emptied and refilled
// picker has no row selected and raises no selection notification.
void TwoColumnPicker::showRows(QAbstractItemModel* source, int first, int count)
{
    const QSignalBlocker quiet(this);
    // The picker's own rows go with their model, which the combo box deletes.
    m_model = nullptr;
    setModel(new RowRange(source, first, count, this));
    hideShownColumn();
    setModelColumn(ShownColumn);
    setCurrentIndex(-1);
    setColumnWidths(m_firstUnits, m_secondUnits);
}

// The combo box sizes its list from the rows of its model column, which is the one the closed
// box shows: hidden by the tree it would measure no rows at all. It stays a visible column without
// width instead.
void TwoColumnPicker::hideShownColumn()
{
    auto* tree = static_cast<QTreeView*>(view());
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    tree->setColumnHidden(ShownColumn, false);
    tree->setColumnWidth(ShownColumn, 0);
}

void TwoColumnPicker::clearRows()
{
    if (!m_model)
        return;
    const QSignalBlocker quiet(this);
    m_model->removeRows(0, m_model->rowCount());
    setCurrentIndex(-1);
}

void TwoColumnPicker::setColumnWidths(int firstUnits, int secondUnits)
{
    m_firstUnits = firstUnits;
    m_secondUnits = secondUnits;
    fitColumns();
}

// At least the widths asked for, and wide enough for the longest number and name listed.
void TwoColumnPicker::fitColumns()
{
    auto* tree = static_cast<QTreeView*>(view());
    const QFontMetrics metrics = tree->fontMetrics();
    const int unit = metrics.horizontalAdvance(u'0');
    const int margin =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int widths[2] = {(m_firstUnits + 2) * unit, m_secondUnits * unit};
    for (int r = 0; r < model()->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            widths[c] =
                std::max(widths[c], metrics.horizontalAdvance(columnText(r, c)) + 2 * margin);
    tree->setColumnWidth(0, widths[0]);
    tree->setColumnWidth(1, widths[1]);
    tree->setColumnWidth(ShownColumn, 0);
    const int frame = 2 * tree->frameWidth();
    const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    tree->setMinimumWidth(widths[0] + widths[1] + frame + scrollBar + unit);
}

void TwoColumnPicker::addRow(const QString& first, const QString& second)
{
    if (!m_model)
        return;
    const QSignalBlocker quiet(this);
    const int selected = currentIndex();
    m_model->appendRow({new QStandardItem(first), new QStandardItem(second),
                        new QStandardItem(first + QStringLiteral("  ") + second)});
    setCurrentIndex(selected);
}

int TwoColumnPicker::rowCount() const
{
    return model()->rowCount();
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
    if (row < 0 || row >= model()->rowCount())
        return {};
    return model()->index(row, column).data().toString();
}

int TwoColumnPicker::findInColumn(int column, const QString& text, int fromRow) const
{
    for (int r = std::max(0, fromRow); r < model()->rowCount(); ++r)
        if (columnText(r, column) == text)
            return r;
    return -1;
}

int TwoColumnPicker::findTyped(const QString& typed) const
{
    if (typed.isEmpty())
        return -1;
    const auto begins = [&typed](QStringView text) {
        return text.startsWith(typed, Qt::CaseInsensitive);
    };
    const int rows = model()->rowCount();
    for (int r = 0; r < rows; ++r)
        if (begins(columnText(r, 0)) || begins(columnText(r, 1)))
            return r;
    for (int r = 0; r < rows; ++r) {
        const QString name = columnText(r, 1);
        for (QStringView word : QStringView(name).split(u' ', Qt::SkipEmptyParts))
            if (begins(word))
                return r;
    }
    return -1;
}

int TwoColumnPicker::typeAhead(const QString& text)
{
    if (!m_sinceTyped.isValid() || m_sinceTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_sinceTyped.start();
    m_typed += text;
    int row = findTyped(m_typed);
    if (row < 0 && m_typed.size() > text.size()) {
        m_typed = text;
        row = findTyped(m_typed);
    }
    return row;
}

void TwoColumnPicker::showPopup()
{
    emit listOpened();
    m_typed.clear();
    fitColumns();
    QComboBox::showPopup();
}

void TwoColumnPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    const QString text = event->text();
    // A blank goes on a search under way ("other b"); alone it opens the list, as usual.
    const bool searching = m_sinceTyped.isValid() && !m_typed.isEmpty() &&
                           m_sinceTyped.elapsed() <= QApplication::keyboardInputInterval();
    if (!text.isEmpty() && text.front().isPrint() && (searching || !text.front().isSpace()) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int row = typeAhead(text);
        if (row >= 0 && row != currentIndex()) {
            setCurrentIndex(row);
            emit picked(row);
        }
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// Enter in the open list chooses its row and moves on, in one key.
bool TwoColumnPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int row = view()->currentIndex().row();
            hidePopup();
            if (row >= 0) {
                setCurrentIndex(row);
                emit picked(row);
            }
            emit enterPressed();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace tavrel
