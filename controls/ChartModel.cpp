/*
 * Keeps a copy of at most ShownRows rows of the chart, read through one DataConnection, and serves
 * them to Qt views. reload() walks the chart into a local list, compares it row by row with the
 * held rows, and signals one changed span plus any inserted or removed tail. accountChanged()
 * seeks a single account by number and re-reads it in place. A field that throws EngineError keeps
 * its earlier value. A failed reload records a reason for the unread notice and rethrows.
 */
#include "controls/ChartModel.h"

#include "controls/UnreadNotice.h"

#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/Recordset.h"
#include "data/Schema.h"

namespace tavrel {

namespace Chart = Schema::Chart;

namespace {

// Two amounts count as the same only when state, amount and raw text all match, so an equal value
// stored as different text still counts as a change.
bool same(const StoredAmount& a, const StoredAmount& b)
{
    return a.state() == b.state() && a.amount() == b.amount() && a.rawText() == b.rawText();
}

// A field the chart lacks leaves what was read before.
template <typename Read> void keepOnFailure(Read read)
{
    // Only EngineError is swallowed; any other exception reaches the caller.
    try {
        read();
    } catch (const EngineError&) {
    }
}

} // namespace

bool ChartModel::Account::operator==(const Account& other) const
{
    return number == other.number && name == other.name && same(monthTotal, other.monthTotal) &&
           same(yearTotal, other.yearTotal);
}

ChartModel::ChartModel(DataConnection& accounts, QObject* parent)
    : QAbstractTableModel(parent), m_accounts(accounts)
{
}

// Starts from kept, so each field that fails to read leaves the earlier value. A row new to the
// model starts from a default Account.
ChartModel::Account ChartModel::readCurrent(const Account& kept) const
{
    const Recordset& rs = m_accounts.recordset();
    Account a = kept;
    keepOnFailure([&] { a.number = rs.Text(Chart::AccountNumber); });
    keepOnFailure([&] { a.name = rs.Text(Chart::AccountName); });
    keepOnFailure([&] { a.monthTotal = rs.Stored(m_monthTotalField); });
    keepOnFailure([&] { a.yearTotal = rs.Stored(Chart::YearToDateTotal); });
    return a;
}

void ChartModel::put(int row, const Account& account)
{
    // Emits nothing when the re-read account equals the held one.
    if (m_rows.at(row) == account)
        return;
    m_rows[row] = account;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ChartModel::reload(const QString& monthTotalField)
{
    // The field is stored before reading, so the argument-less overload reuses it later.
    m_monthTotalField = monthTotalField;
    reload();
}

void ChartModel::reload()
{
    // readAll builds its rows in a local list before touching m_rows, so an engine failure while
    // walking leaves the held rows as they were.
    try {
        readAll();
    } catch (const EngineError& e) {
        setUnread(UnreadNotice::reasonFor(e));
        throw;
    }
    setUnread(QString());
}

void ChartModel::setUnread(const QString& reason)
{
    // Emits only on a change. A successful reload clears the reason to empty.
    if (reason == m_unread)
        return;
    m_unread = reason;
    emit unreadChanged(m_unread);
}

void ChartModel::readAll()
{
    m_accounts.Refresh();
    Recordset& rs = m_accounts.recordset();
    QList<Account> read;
    // The walk stops at ShownRows or at the end of the chart. For example, a 90-row chart yields
    // 85 rows, and an 80-row chart yields 80. Row i is read over held row i.
    for (int row = 0; row < ShownRows && !rs.Eof(); ++row, rs.MoveNext())
        read.append(readCurrent(row < m_rows.size() ? m_rows.at(row) : Account{}));
    // One change signal over the rows that changed, not one a row: the views that follow the
    // model (the grid's subtotals, the pickers) then recompute once for a month switch.
    const qsizetype kept = std::min(read.size(), m_rows.size());
    int first = -1;
    int last = -1;
    // The changed span runs from the first to the last differing row. If rows 3 and 10 differ, one
    // signal covers rows 3 through 10.
    for (int row = 0; row < kept; ++row) {
        if (m_rows.at(row) == read.at(row))
            continue;
        m_rows[row] = read.at(row);
        if (first < 0)
            first = row;
        last = row;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    // If 85 rows are held and 80 are read, rows 80 to 84 are removed. If 80 are held and 85 are
    // read, rows 80 to 84 are inserted.
    if (read.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(read.size() - 1));
        m_rows.append(read.mid(m_rows.size()));
        endInsertRows();
    } else if (read.size() < m_rows.size()) {
        beginRemoveRows({}, int(read.size()), int(m_rows.size() - 1));
        m_rows.resize(read.size());
        endRemoveRows();
    }
}

void ChartModel::accountChanged(int number)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        // The first row whose number matches is re-read, and the search stops there. If no row or
        // no chart record matches, the model is left unchanged.
        if (m_rows.at(row).number.toInt() != number)
            continue;
        Recordset& rs = m_accounts.recordset();
        rs.SetIndex(Chart::AccountNumberIndex);
        rs.Seek(QStringLiteral("="), number);
        if (!rs.NoMatch())
            put(row, readCurrent(m_rows.at(row)));
        return;
    }
}

int ChartModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChartModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChartModel::data(const QModelIndex& index, int role) const
{
    // Any role other than Qt::DisplayRole, an invalid index, or a row past the list gives an empty
    // QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    const Account& a = m_rows.at(index.row());
    switch (index.column()) {
    case NumberColumn:
        return a.number;
    case NameColumn:
        return a.name;
    case LabelColumn:
        return QString(a.number + QStringLiteral("  ") + a.name);
    case MonthTotalColumn:
        return a.monthTotal.shown();
    case YearTotalColumn:
        return a.yearTotal.shown();
    default:
        return {};
    }
}

} // namespace tavrel
