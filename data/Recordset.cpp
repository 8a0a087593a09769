/*
 * Reads and changes the rows of one table through Database statements. The current row is kept as
 * stored values with its rowid, and each value is typed only when read. MoveFirst reads a single
 * row, while MoveNext serves rows from a read-ahead block as long as the connection's change count
 * stays the same, and otherwise selects the next BlockRows rows after m_lastRowid. Edit or AddNew
 * collect pending values, which Update writes as one UPDATE or INSERT. AddToFields adds amounts in
 * SQL: with one UPDATE … RETURNING on the server, or in a checked transaction on a file.
 */
#include "data/Recordset.h"

#include "data/EngineError.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"

#include <QDate>

#include <limits>

namespace tavrel {

// The column list is read once; Value and SetValue index both it and m_row by m_db->columnIndex,
// so they rely on the same column order. Standing on the first row at once leaves a recordset of
// an empty table at Eof.
Recordset::Recordset(std::shared_ptr<Database> db, const QString& table)
    : m_db(std::move(db)), m_table(table), m_columns(m_db->columns(table))
{
    MoveFirst();
}

QString Recordset::rowFields() const
{
    // The fields named, not "*": a ledger on the office server has its row identity as a column.
    QString fields = QStringLiteral("rowid");
    // The rowid is always column 0 and field i is column i + 1, which is how takeRow and loadBlock
    // read them.
    for (const ColumnInfo& c : m_columns)
        fields += QStringLiteral(", ") + Database::quoted(c.name);
    return fields;
}

QString Recordset::selectSql(const QString& where) const
{
    return QStringLiteral("SELECT ") + rowFields() + QStringLiteral(" FROM ") +
           Database::quoted(m_table) + u' ' + where;
}

namespace {

// Rows read at a time by a walk after its first row: the chart of accounts in two reads.
constexpr int BlockRows = 64;

} // namespace

bool Recordset::loadFrom(Statement& st)
{
    // Loading a single row drops any read-ahead block and the after-delete state, so the next
    // MoveNext reads afresh from this row.
    m_ahead.clear();
    m_afterDelete = false;
    // With no row there is no current row, but m_lastRowid keeps its previous value.
    if (!st.step()) {
        m_rowid.reset();
        m_row.clear();
        return false;
    }
    takeRow(st);
    return true;
}

void Recordset::takeRow(Statement& st)
{
    m_rowid = st.columnInt(0);
    // m_lastRowid follows every current row, so that MoveNext can ask for the rows with a greater
    // rowid.
    m_lastRowid = *m_rowid;
    m_row.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_row[i] = st.column(i + 1);
}

QVariant Recordset::typed(const ColumnInfo& col, const QVariant& raw) const
{
    // No value passes through untyped, so that Text, Integer and Amount fall back to their empty
    // defaults.
    if (!raw.isValid())
        return raw;
    switch (col.type) {
    case FieldType::Currency: {
        const StoredAmount amount = StoredAmount::read(raw);
        if (amount.isDamaged())
            throw EngineError(EngineError::DamagedAmount,
                              StoredAmount::damagedMessage(
                                  QStringLiteral("in the field \"%1\" of \"%2\" in \"%3\"")
                                      .arg(col.name, m_table, m_db->displayName()),
                                  amount.rawText()));
        return QVariant::fromValue(amount.amount());
    }
    case FieldType::Date: {
        // Only the first ten characters are parsed, so "2004-03-15 00:00:00" reads as 15 March
        // 2004; a text that cannot be parsed reads as no value.
        const QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::Integer:
        // Values stored under another type are converted, so an integer field always reads as a
        // qint64 and a text field as a QString.
        return raw.metaType().id() == QMetaType::LongLong ? raw : QVariant(raw.toLongLong());
    case FieldType::Text:
    case FieldType::Memo:
        return raw.metaType().id() == QMetaType::QString ? raw : QVariant(raw.toString());
    }
    return raw;
}

bool Recordset::loadBlock(Statement& st)
{
    m_ahead.clear();
    m_afterDelete = false;
    // If reading fails partway, the block is dropped before the error is rethrown, so later calls
    // never serve a partly read block.
    try {
        if (!st.step()) {
            m_rowid.reset();
            m_row.clear();
            return false;
        }
        const auto readRow = [&] {
            QList<QVariant> values(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                values[i] = st.column(i + 1);
            return values;
        };
        m_rowid = st.columnInt(0);
        m_lastRowid = *m_rowid;
        m_row = readRow();
        // After the first row, the rest of the block (up to 63 rows) waits in m_ahead.
        while (st.step())
            m_ahead.append({st.columnInt(0), readRow()});
    } catch (...) {
        m_ahead.clear();
        throw;
    }
    // MoveNext compares this count with the current one: if it was 10 when read and a Delete
    // raises it to 11, the block is discarded and the next rows are selected again.
    m_aheadChanges = m_db->totalChanges();
    return true;
}

// Only the first row: a recordset is often opened just to stand on it (a month's table when a
// month is shown). A walk reads blocks from MoveNext on.
void Recordset::MoveFirst()
{
    m_mode = Mode::None;
    m_noMatch = false;
    ScopedStatement st = m_db->statement(selectSql(QStringLiteral("ORDER BY rowid LIMIT 1")));
    st.bind({});
    loadFrom(st);
}

void Recordset::MoveNext()
{
    // After a Delete there is no current row, but a walk may still continue past the deleted
    // rowid.
    if (!m_rowid && !m_afterDelete)
        throw EngineError(EngineError::NoCurrentRecord, QStringLiteral("No current record."));
    m_mode = Mode::None;
    m_afterDelete = false;
    if (!m_ahead.isEmpty() && m_aheadChanges == m_db->totalChanges()) {
        AheadRow next = m_ahead.takeFirst();
        m_rowid = next.rowid;
        m_lastRowid = next.rowid;
        m_row = std::move(next.values);
        return;
    }
    ScopedStatement st = m_db->statement(
        selectSql(QStringLiteral("WHERE rowid > ?1 ORDER BY rowid LIMIT %1").arg(BlockRows)));
    st.bind({m_lastRowid});
    loadBlock(st);
}

bool Recordset::MoveTo(qint64 rowid)
{
    // Moving leaves Edit or AddNew; the pending values are never written, and the next Edit or
    // AddNew clears them.
    m_mode = Mode::None;
    ScopedStatement st = m_db->statement(selectSql(QStringLiteral("WHERE rowid = ?1")));
    st.bind({rowid});
    return loadFrom(st);
}

qint64 Recordset::RecordCount() const
{
    // Counts the whole table in the database, not the rows read so far.
    return m_db->rowCount(m_table);
}

void Recordset::requireCurrent() const
{
    if (!m_rowid)
        throw EngineError(EngineError::NoCurrentRecord, QStringLiteral("No current record."));
}

QVariant Recordset::Value(const QString& field) const
{
    // While editing or adding, a value given to SetValue reads back before Update. In AddNew a
    // field that was not set reads as no value; in Edit it reads as stored.
    const int i = m_db->columnIndex(m_table, field);
    if (m_mode != Mode::None)
        for (const auto& [index, value] : m_pending)
            if (index == i)
                return value;
    if (m_mode == Mode::AddNew)
        return QVariant();
    requireCurrent();
    // The value is typed on every read, so a damaged amount throws only when that field is read.
    return typed(m_columns[i], m_row.at(i));
}

QString Recordset::Text(const QString& field) const
{
    return Value(field).toString();
}

qint64 Recordset::Integer(const QString& field) const
{
    return Value(field).toLongLong();
}

Currency Recordset::Amount(const QString& field) const
{
    const QVariant v = Value(field);
    return v.isValid() ? v.value<Currency>() : Currency();
}

StoredAmount Recordset::Stored(const QString& field) const
{
    const int i = m_db->columnIndex(m_table, field);
    // Pending values are skipped and the amount is not typed, so a damaged value comes back
    // instead of throwing.
    requireCurrent();
    return StoredAmount::read(m_row.at(i));
}

void Recordset::Edit()
{
    // Edit needs a current row; AddNew does not.
    requireCurrent();
    m_mode = Mode::Edit;
    m_pending.clear();
}

void Recordset::AddNew()
{
    m_mode = Mode::AddNew;
    m_pending.clear();
}

void Recordset::SetValue(const QString& field, const QVariant& value)
{
    if (m_mode == Mode::None)
        throw EngineError(EngineError::UpdateWithoutEdit,
                          QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const int i = m_db->columnIndex(m_table, field);
    // Setting the same field twice keeps a single entry with the last value, so each column
    // appears only once in the SQL.
    for (auto& [index, pending] : m_pending)
        if (index == i) {
            pending = value;
            return;
        }
    m_pending.append({i, value});
}

void Recordset::Update()
{
    if (m_mode == Mode::None)
        throw EngineError(EngineError::UpdateWithoutEdit,
                          QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    const Mode mode = m_mode;
    // An Edit with nothing set writes nothing and just leaves edit mode.
    if (mode == Mode::Edit && m_pending.isEmpty()) {
        m_mode = Mode::None;
        return;
    }
    QStringList names;
    for (const auto& p : m_pending)
        names << Database::quoted(m_columns[p.first].name);
    QString sql;
    if (mode == Mode::Edit) {
        QStringList sets;
        // Parameters follow the order in which fields were set, with the rowid last: setting B and
        // then A gives B = ?1, A = ?2 … WHERE rowid = ?3.
        for (int k = 0; k < names.size(); ++k)
            sets << names[k] + QStringLiteral(" = ?") + QString::number(k + 1);
        sql = QStringLiteral("UPDATE ") + Database::quoted(m_table) + QStringLiteral(" SET ") +
              sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?") +
              QString::number(names.size() + 1);
    } else {
        QStringList marks;
        for (int k = 0; k < names.size(); ++k)
            marks << u'?' + QString::number(k + 1);
        // An AddNew with no values inserts a row of column defaults.
        sql = QStringLiteral("INSERT INTO ") + Database::quoted(m_table) +
              (names.isEmpty()
                   ? QStringLiteral(" DEFAULT VALUES")
                   : u'(' + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                         marks.join(QStringLiteral(", ")) + u')');
    }
    ScopedStatement st = m_db->statement(sql);
    st.bind({});
    // The positions bound here match the ?k numbers built above, field by field.
    int k = 1;
    for (const auto& p : m_pending)
        st.bindAt(k++, p.second);
    if (mode == Mode::Edit) {
        st.bindAt(k, *m_rowid);
        st.run();
    } else {
        // The new row's identity is kept for lastAdded(); the recordset stays where it stood.
        m_lastAdded = st.insert();
    }
    m_pending.clear();
    m_mode = Mode::None;
    // After an Edit the row is read again, so it shows what was stored, and any read-ahead block
    // is dropped.
    if (mode == Mode::Edit)
        MoveTo(*m_rowid);
}

void Recordset::CancelUpdate()
{
    m_pending.clear();
    m_mode = Mode::None;
}

void Recordset::Delete()
{
    requireCurrent();
    m_mode = Mode::None;
    ScopedStatement st =
        m_db->statement(QStringLiteral("DELETE FROM ") + Database::quoted(m_table) +
                        QStringLiteral(" WHERE rowid = ?1"));
    st.bind({*m_rowid});
    st.run();
    // MoveNext carries on from the deleted rowid, and m_afterDelete lets it pass the current-row
    // check.
    m_lastRowid = *m_rowid;
    m_rowid.reset();
    m_row.clear();
    m_afterDelete = true;
}

void Recordset::AddToFields(const QStringList& fields, Currency amount)
{
    requireCurrent();
    // The row is read again only when the server has not already returned it; on a file it is
    // always read again.
    if (!addToRow(QStringLiteral("rowid"), *m_rowid, fields, amount).currentRead)
        MoveTo(*m_rowid);
}

bool Recordset::AddToFields(const QString& keyField, const QVariant& key, const QStringList& fields,
                            Currency amount)
{
    const Added added =
        addToRow(Database::quoted(m_db->column(m_table, keyField).name), key, fields, amount);
    // The current row is read again when it is the one changed (the key is unique).
    if (added.found && !added.currentRead && m_rowid && m_mode == Mode::None &&
        Value(keyField).toString() == key.toString())
        MoveTo(*m_rowid);
    return added.found;
}

Recordset::Added Recordset::addToRow(const QString& where, const QVariant& key,
                                     const QStringList& fields, Currency amount)
{
    // An empty field list changes nothing and reports found without looking for the row.
    if (fields.isEmpty())
        return {true, false};
    QStringList sets, checks, names;
    for (const QString& f : fields) {
        const QString q = Database::quoted(m_db->column(m_table, f).name);
        names << q;
        // A NULL total counts as zero. Every field adds the same ?1, the stored amount, and the
        // row is found by ?2, the key.
        sets << q + QStringLiteral(" = coalesce(") + q + QStringLiteral(", 0) + ?1");
        // typeof for each total, used after the update to confirm that every total is still an
        // integer.
        checks << QStringLiteral("typeof(") + q + u')';
    }
    const QString table = Database::quoted(m_table);
    if (m_db->onServer()) {
        // Money on the office server is bigint: no total there can hold anything but an amount,
        // and one that would leave the range fails the statement (AmountOutOfRange). The one
        // UPDATE is the whole change, and it gives back the changed row, so that a recordset
        // standing on it need not read it again.
        ScopedStatement st =
            m_db->statement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where +
                            QStringLiteral(" = ?2 RETURNING ") + rowFields());
        st.bind({qint64(amount.stored()), key});
        if (!st.step())
            return {false, false};
        // The row was found, but when it is not the current one, or an edit is open, the caller
        // decides whether to read it again.
        if (m_mode != Mode::None || m_rowid != st.columnInt(0))
            return {true, false};
        // The returned row replaces the current one; the read-ahead block is older than the change
        // and is dropped.
        m_ahead.clear();
        takeRow(st);
        return {true, true};
    }
    // Check, update and range check form one transaction; any throw below rolls it back, so a
    // refused total leaves every field as it was.
    m_db->begin();
    try {
        // A total that is not a stored amount is refused as it stands, not added to: SQL would
        // add to a REAL and treat a text as zero.
        QString damaged;
        QString damagedField;
        bool found = false;
        {
            ScopedStatement current = m_db->statement(
                QStringLiteral("SELECT ") + names.join(u',') + QStringLiteral(" FROM ") + table +
                QStringLiteral(" WHERE ") + where + QStringLiteral(" = ?1"));
            current.bind({key});
            found = current.step();
            // Only the first field found damaged is reported.
            if (found)
                for (int i = 0; i < fields.size() && damaged.isEmpty(); ++i) {
                    const StoredAmount total = StoredAmount::read(current.column(i));
                    if (total.isDamaged()) {
                        damaged = total.rawText();
                        damagedField = fields[i];
                    }
                }
        }
        if (!found) {
            // No row has the key: the empty transaction is closed and not-found is reported.
            m_db->commit();
            return {false, false};
        }
        if (!damagedField.isEmpty())
            throw EngineError(EngineError::DamagedAmount,
                              StoredAmount::damagedMessage(
                                  QStringLiteral("in the field \"%1\" of \"%2\" in \"%3\"")
                                      .arg(damagedField, m_table, m_db->displayName()),
                                  damaged));
        {
            ScopedStatement st =
                m_db->statement(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                                where + QStringLiteral(" = ?2"));
            st.bind({qint64(amount.stored()), key});
            st.run();
        }
        // SQL adds past the largest integer as a REAL. The totals are read back in the same
        // transaction rather than with RETURNING, which SQLite collects in a temporary table
        // made afresh on every run.
        bool inRange = true;
        {
            ScopedStatement st =
                m_db->statement(QStringLiteral("SELECT ") + checks.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") +
                                where + QStringLiteral(" = ?1"));
            st.bind({key});
            while (st.step())
                for (int i = 0; i < fields.size(); ++i)
                    inRange = inRange && st.column(i).toString() == u"integer";
        }
        if (!inRange)
            throw EngineError(EngineError::AmountOutOfRange,
                              QStringLiteral("The amount would take a total of \"%1\" beyond "
                                             "the largest amount that can be kept.")
                                  .arg(m_table));
        m_db->commit();
    } catch (...) {
        m_db->rollback();
        throw;
    }
    return {true, false};
}

void Recordset::SetIndex(const QString& indexName)
{
    // Asking again for the current index does nothing; an unknown name throws and leaves the
    // previous index in place.
    if (indexName == m_indexName)
        return;
    const QString field = m_db->indexField(m_table, indexName);
    if (field.isEmpty())
        throw EngineError(EngineError::NotAnIndex,
                          QStringLiteral("\"%1\" is not an index of the table \"%2\" in "
                                         "\"%3\".")
                              .arg(indexName, m_table, m_db->displayName()));
    m_indexField = field;
    m_indexName = indexName;
}

void Recordset::Seek(const QString& comparison, const QVariant& key)
{
    if (m_indexField.isEmpty())
        throw EngineError(EngineError::NoCurrentIndex,
                          QStringLiteral("Operation invalid without a current index."));
    if (comparison != u"=")
        throw EngineError(EngineError::InvalidArgument,
                          QStringLiteral("Invalid argument: only \"=\" is supported."));
    m_mode = Mode::None;
    // Among duplicates of the key, the row with the lowest rowid is found.
    ScopedStatement st =
        m_db->statement(selectSql(QStringLiteral("WHERE ") + Database::quoted(m_indexField) +
                                  QStringLiteral(" = ?1 ORDER BY rowid LIMIT 1")));
    st.bind({key});
    // On a miss, loadFrom has already left no current row.
    m_noMatch = !loadFrom(st);
}

void Recordset::Close()
{
    // The table, its columns and the chosen index are kept, so MoveFirst can stand on the table
    // again.
    m_rowid.reset();
    m_row.clear();
    m_mode = Mode::None;
    m_pending.clear();
    m_ahead.clear();
}

} // namespace tavrel
