#include "journal/JournalGridModel.h"

#include "controls/UnreadNotice.h"
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"
#include "journal/JournalSide.h"

#include <algorithm>
#include <limits>

namespace tavrel {

namespace {

// Rows read at a time: a few screenfuls, so that showing a month reads little more than what
// is in view and scrolling a page rarely reads again.
constexpr int Block = 64;

} // namespace

JournalGridModel::JournalGridModel(JournalKind kind, DataConnection& journal, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind), m_journal(journal)
{
    m_columns = sideOf(kind).gridFieldList();
}

// A reset makes the view's row header rebuild one entry per row, which for a large month costs
// more than the rest of showing it; so a table of the same size (the month shown again, or
// another month as large) only has its rows marked changed.
void JournalGridModel::refresh()
{
    std::shared_ptr<Database> db;
    QString table;
    qint64 count = 0;
    m_unread.clear();
    try {
        // A connection whose last opening failed (the office server could not be reached) shows
        // why, not an empty month.
        if (const auto& failure = m_journal.lastFailure(); failure && !m_journal.isOpen())
            m_unread = UnreadNotice::reasonFor(failure->description, failure->serverUnreachable);
        if (m_journal.isOpen()) {
            db = m_journal.database();
            table = m_journal.RecordSource();
            count = db->rowCount(table);
        }
    } catch (const EngineError& e) {
        db.reset();
        count = 0;
        m_unread = UnreadNotice::reasonFor(e);
    }
    m_cache.clear();
    m_first = 0;
    if (db && m_db && count == m_count) {
        m_db = db;
        m_table = table;
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    } else {
        beginResetModel();
        m_db = db;
        m_table = table;
        m_count = count;
        endResetModel();
    }
}

std::optional<int> JournalGridModel::rowOf(qint64 rowid) const
{
    if (!m_db)
        return std::nullopt;
    const QString table = Database::quoted(m_table);
    // Rows follow rowid order, so the entry's row is the number of entries before it.
    ScopedStatement st =
        m_db->statement(QStringLiteral("SELECT (SELECT count(*) FROM ") + table +
                        QStringLiteral(" WHERE rowid < ?1), (SELECT count(*) FROM ") + table +
                        QStringLiteral(" WHERE rowid = ?1)"));
    st.bind({rowid});
    if (!st.step() || st.columnInt(1) == 0 || st.columnInt(0) >= m_count)
        return std::nullopt;
    return int(st.columnInt(0));
}

int JournalGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_db)
        return 0;
    return int(std::min<qint64>(m_count + 1, std::numeric_limits<int>::max()));
}

int JournalGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(sideOf(m_kind).gridColumns.size());
}

QVariant JournalGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return sideOf(m_kind).gridColumns.at(section).first;
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant JournalGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const JournalSide& side = sideOf(m_kind);
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        const bool number = c == 0 || c == side.gridAccountColumn || c == side.gridAmountColumn;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return {};
    return cellText(index.row(), index.column());
}

std::optional<qint64> JournalGridModel::rowidAt(int row) const
{
    const Row* r = rowAt(row);
    return r ? std::optional<qint64>(r->rowid) : std::nullopt;
}

std::optional<ShownEntry> JournalGridModel::shownAt(int row) const
{
    const Row* r = rowAt(row);
    return r ? std::optional<ShownEntry>(ShownEntry{r->rowid, r->values}) : std::nullopt;
}

QString JournalGridModel::cellText(int row, int column) const
{
    const Row* r = rowAt(row);
    return r && column >= 0 && column < r->cells.size() ? r->cells.at(column) : QString();
}

const JournalGridModel::Row* JournalGridModel::rowAt(int row) const
{
    if (!m_db || row < 0 || row >= m_count)
        return nullptr;
    if (row < m_first || row >= m_first + m_cache.size())
        fetchAround(row);
    const int k = row - m_first;
    return k >= 0 && k < m_cache.size() ? &m_cache[k] : nullptr;
}

// Reads the block of rows around `row`, stepping from whichever known place is nearest: the
// first row, the last row, or an edge of the block held now. A jump to the middle of a large
// month costs one skip over the rows in between; scrolling costs one block at a time.
void JournalGridModel::fetchAround(int row) const
{
    const qint64 start = std::max<qint64>(0, std::min<qint64>(row - Block / 2, m_count - Block));
    const int limit = int(std::min<qint64>(Block, m_count - start));
    const qint64 end = start + limit;
    QList<Row> rows;
    try {
        const qint64 fromTop = start;
        const qint64 fromBottom = m_count - end;
        const bool haveBlock = !m_cache.isEmpty();
        const qint64 blockEnd = m_first + m_cache.size();
        const qint64 afterBlock = haveBlock && start >= blockEnd ? start - blockEnd : -1;
        const qint64 beforeBlock = haveBlock && end <= m_first ? m_first - end : -1;
        if (afterBlock >= 0 && afterBlock < std::min(fromTop, fromBottom)) {
            rows = readRows(QStringLiteral("WHERE rowid > ?3"), false, limit, afterBlock,
                            m_cache.last().rowid);
        } else if (beforeBlock >= 0 && beforeBlock < std::min(fromTop, fromBottom)) {
            rows = readRows(QStringLiteral("WHERE rowid < ?3"), true, limit, beforeBlock,
                            m_cache.first().rowid);
        } else if (fromTop <= fromBottom) {
            rows = readRows({}, false, limit, fromTop, std::nullopt);
        } else {
            rows = readRows({}, true, limit, fromBottom, std::nullopt);
        }
    } catch (const EngineError&) {
        rows.clear();
    }
    m_cache = rows;
    m_first = int(start);
}

QList<JournalGridModel::Row> JournalGridModel::readRows(const QString& where, bool descending,
                                                        int limit, qint64 offset,
                                                        std::optional<qint64> anchor) const
{
    const JournalSide& side = sideOf(m_kind);
    const QString sql =
        QStringLiteral("SELECT rowid, ") + m_columns + QStringLiteral(" FROM ") +
        Database::quoted(m_table) + u' ' + where +
        (descending ? QStringLiteral(" ORDER BY rowid DESC") : QStringLiteral(" ORDER BY rowid")) +
        QStringLiteral(" LIMIT ?1 OFFSET ?2");
    ScopedStatement st = m_db->statement(sql);
    st.bind({limit, offset});
    if (anchor)
        st.bindAt(3, *anchor);
    QList<Row> rows;
    rows.reserve(limit);
    while (st.step()) {
        Row r{st.columnInt(0), {}, {}};
        for (int c = 0; c < side.gridColumns.size(); ++c) {
            const QVariant v = st.column(c + 1);
            r.values << v;
            if (!v.isValid())
                r.cells << QString();
            else if (c == side.gridAmountColumn)
                r.cells << StoredAmount::read(v).shown();
            else
                r.cells << v.toString();
        }
        rows << r;
    }
    if (descending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace tavrel
