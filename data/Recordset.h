#pragma once

#include "data/Currency.h"
#include "data/Database.h"
#include "data/StoredAmount.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace tavrel {

// A table-type recordset: the rows of one table in the table's own order (rowid order), one row
// current at a time. Only the current row is held in memory, so walking or counting a large table
// costs nothing up front.
//
// A walk reads the rows after the current one in blocks, and serves MoveNext from the block
// until this process changes anything in the file; a change made by another program shows at
// the latest with the next block.
//
// Values come typed by the field's declaration (see FieldType); a field with no value reads as an
// invalid QVariant, and a currency field that holds no stored amount throws
// EngineError::DamagedAmount (see StoredAmount). Reading or editing with no current row throws
// EngineError::NoCurrentRecord.
class Recordset
{
public:
    Recordset(std::shared_ptr<Database> db, const QString& table);

    const QString& table() const { return m_table; }
    Database& database() const { return *m_db; }

    void MoveFirst();
    void MoveNext();
    bool Eof() const { return !m_rowid.has_value(); }
    qint64 RecordCount() const;
    // Moves to the row with this rowid; false (and no current row) when there is none.
    bool MoveTo(qint64 rowid);
    std::optional<qint64> rowid() const { return m_rowid; }

    QVariant Value(const QString& field) const;
    // Conveniences over Value(): no value reads as the empty text, zero, or a zero amount.
    QString Text(const QString& field) const;
    qint64 Integer(const QString& field) const;
    Currency Amount(const QString& field) const;
    // A currency field as stored, damaged or not, for a reader that shows a damaged value
    // instead of refusing it.
    StoredAmount Stored(const QString& field) const;

    void Edit();
    void AddNew();
    // Sets a field of the row being edited or added; takes effect at Update().
    void SetValue(const QString& field, const QVariant& value);
    void Update();
    // The row identity the last AddNew ... Update gave its row.
    std::optional<qint64> lastAdded() const { return m_lastAdded; }
    void CancelUpdate();
    void Delete();

    // Adds `amount` to each named currency field of the current row in SQL ("f" = "f" + amount),
    // so that a second process changing the same row never loses an update. A field with no value
    // counts as zero. Throws, changing nothing: EngineError::AmountOutOfRange if a total would
    // leave the 64-bit range, EngineError::DamagedAmount if a total is not a stored amount.
    void AddToFields(const QStringList& fields, Currency amount);
    // The same for the row whose `keyField` equals `key`, wherever the recordset stands. False,
    // changing nothing, when no row has that key.
    bool AddToFields(const QString& keyField, const QVariant& key, const QStringList& fields,
                     Currency amount);

    void SetIndex(const QString& indexName);
    // Finds the first row whose indexed field equals `key` (comparison "=" only). On a miss
    // there is no current row and NoMatch() is true.
    void Seek(const QString& comparison, const QVariant& key);
    bool NoMatch() const { return m_noMatch; }

    void Close();

private:
    enum class Mode
    {
        None,
        Edit,
        AddNew
    };

    void requireCurrent() const;
    bool loadFrom(class Statement& st);
    // Makes the statement's row (rowid, then rowFields()) the current one.
    void takeRow(class Statement& st);
    bool loadBlock(class Statement& st);
    QVariant typed(const ColumnInfo& col, const QVariant& raw) const;
    QString rowFields() const;
    QString selectSql(const QString& where) const;
    struct Added
    {
        bool found = false;
        bool currentRead = false; // the changed row was the current one and is read already
    };
    // AddToFields for the row where the quoted field or rowid `where` equals `key`.
    Added addToRow(const QString& where, const QVariant& key, const QStringList& fields,
                   Currency amount);

    std::shared_ptr<Database> m_db;
    QString m_table;
    QList<ColumnInfo> m_columns;
    std::optional<qint64> m_rowid;
    qint64 m_lastRowid = 0; // where MoveNext continues after a Delete
    bool m_afterDelete = false;
    QList<QVariant> m_row; // as stored; typed by the field's declaration when read
    struct AheadRow
    {
        qint64 rowid;
        QList<QVariant> values;
    };
    QList<AheadRow> m_ahead;   // the rows after the current one, read with it
    qint64 m_aheadChanges = 0; // the connection's change count when they were read
    Mode m_mode = Mode::None;
    QList<std::pair<int, QVariant>> m_pending;
    QString m_indexName;
    QString m_indexField;
    bool m_noMatch = false;
    std::optional<qint64> m_lastAdded;
};

} // namespace tavrel
