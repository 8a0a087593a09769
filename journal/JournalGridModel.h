#pragma once

#include "journal/JournalKind.h"
#include "journal/JournalPosting.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavrel {

class DataConnection;
class Database;

// The rows of a month's income or expense table for a journal grid, in the table's own order,
// with one blank row below the last entry. Only the rows a view asks for are read, a block at a
// time, by keyed steps from the nearest known row, so a month of any size opens and scrolls
// without reading the whole table. Read-only: entries change only by posting and deleting.
class JournalGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    JournalGridModel(JournalKind kind, DataConnection& journal, QObject* parent = nullptr);

    // Reads the count of the connection's current table and forgets every row read so far (after
    // a month switch, a posting or a deletion). The count is the connection's kept one, so a
    // large month is not walked again. A table that cannot be read shows as empty.
    void refresh();
    qint64 entryCount() const { return m_count; }
    // Why the last refresh could not read the month (a text for UnreadNotice); empty when it did.
    const QString& unreadReason() const { return m_unread; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The grid row that shows the entry with this rowid; nullopt when the month has none.
    std::optional<int> rowOf(qint64 rowid) const;
    // The stored row behind a grid row; nullopt for the blank row.
    std::optional<qint64> rowidAt(int row) const;
    // The entry a grid row shows, as it was read; nullopt for the blank row.
    std::optional<ShownEntry> shownAt(int row) const;
    // A cell's text as the grid shows it.
    QString cellText(int row, int column) const;

private:
    struct Row
    {
        qint64 rowid;
        QStringList cells;
        QVariantList values; // as stored, for deleting only the entry shown
    };

    const Row* rowAt(int row) const;
    void fetchAround(int row) const;
    QList<Row> readRows(const QString& where, bool descending, int limit, qint64 offset,
                        std::optional<qint64> anchor) const;

    JournalKind m_kind;
    DataConnection& m_journal;
    std::shared_ptr<Database> m_db;
    QString m_table;
    QString m_columns; // the quoted fields, for SQL
    qint64 m_count = 0;
    mutable int m_first = 0;
    mutable QList<Row> m_cache;
    QString m_unread;
};

} // namespace tavrel
