/*
 * Reads, takes out and puts back whole entries of a month's income or expense table, moving their
 * amounts on or off the chart's account totals. An entry travels as a StoredEntry holding every
 * field in the layout's order, the order fieldsOf gives both readWhere's SELECT and Restore's
 * INSERT, so the values one reads line up with the columns the other writes. Remove and Restore
 * each work under one TransactionGuard and commit last; Restore also points an import record at
 * the rowid the entry ends up under.
 */
#include "journal/EntryChanges.h"

#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/TransactionGuard.h"
#include "journal/JournalSide.h"

namespace tavrel::EntryChanges {

namespace {

// Every field of the month's table, quoted and in the layout's order.
QStringList fieldsOf(const QString& table)
{
    QStringList fields;
    for (const FieldLayout& f : Layouts::ledger().table(table).fields)
        fields << Database::quoted(f.name);
    return fields;
}

std::optional<StoredEntry> readWhere(Database& db, JournalKind kind, MonthIndex month,
                                     const QString& where, std::initializer_list<QVariant> params)
{
    const QString table = TableOf(kind, month);
    // `where` is appended as it stands after the table name, so it must begin with a blank; its
    // parameters come from `params` in order, e.g. Read passes " WHERE rowid = ?1" with {rowid}.
    ScopedStatement st =
        db.statement(QStringLiteral("SELECT rowid, ") + fieldsOf(table).join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM ") + Database::quoted(table) + where);
    st.bind(params);
    if (!st.step())
        return std::nullopt;
    StoredEntry entry{kind, month, st.columnInt(0), {}};
    for (int c = 1; c < st.columnCount(); ++c)
        entry.values << st.column(c);
    return entry;
}

// Adds `amount` to the totals of the account of the entry that `rows` stands on.
void applyToTotals(Database& db, Recordset& rows, const StoredEntry& entry, bool takingOff)
{
    const JournalSide& side = sideOf(entry.kind);
    // Account and amount come from the row `rows` stands on, not from entry.values, so the totals
    // move by what the table holds.
    const int account = int(rows.Integer(side.accountField));
    const Currency amount = rows.Amount(side.amountField);
    Recordset chart = db.OpenRecordset(Schema::Chart::Table);
    if (!takingOff) {
        JournalPosting::ApplyToAccountTotals(chart, account, {}, amount, entry.month);
        return;
    }
    // Taking off adds the negated amount; checkedNegated gives nullopt when the negation does not
    // fit, and this throw comes before Remove deletes the row or commits.
    const std::optional<Currency> negated = amount.checkedNegated();
    if (!negated)
        throw EngineError(EngineError::AmountOutOfRange,
                          QStringLiteral("The amount %1 cannot be taken off account %2. Nothing "
                                         "was changed.")
                              .arg(amount.toString())
                              .arg(account));
    JournalPosting::ApplyToAccountTotals(chart, account, {}, *negated, entry.month);
}

// An imported entry put back under another rowid than it had: its import record follows it, so
// that its statement line stays known as posted and Undo Import finds the entry.
void followImportRecord(Database& db, const StoredEntry& entry, qint64 rowid)
{
    namespace L = Schema::ImportedLine;
    // Nothing to follow when the entry got its own rowid back, or when the ledger file has no
    // import table.
    if (rowid == entry.rowid || !db.hasTable(QString(L::Table)))
        return;
    const JournalSide& side = sideOf(entry.kind);
    const QList<FieldLayout>& fields =
        Layouts::ledger().table(TableOf(entry.kind, entry.month)).fields;
    // Finds a field's value by name in entry.values, which hold the fields in layout order; a
    // field not found gives a null QVariant.
    const auto value = [&](const QString& field) {
        for (qsizetype k = 0; k < fields.size() && k < entry.values.size(); ++k)
            if (fields[k].name == field)
                return entry.values[k];
        return QVariant();
    };
    const auto q = [](Schema::Name name) { return Database::quoted(QString(name)); };
    // Matches the record by month, journal, old rowid, day, text, account and amount, and sets its
    // entry row to the new rowid. Example: an income entry once at rowid 40, put back as 57, binds
    // ?1 = 57, ?3 = 1 and ?4 = 40.
    db.execute(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE %3 = ?2 AND %4 = ?3 AND %2 = ?4 AND "
                              "%5 = ?5 AND %6 = ?6 AND %7 = ?7 AND %8 = ?8")
                   .arg(q(L::Table), q(L::EntryRow), q(L::Month), q(L::Income), q(L::Day),
                        q(L::Text), q(L::AccountNumber), q(L::Amount)),
               {rowid, entry.month.value(), entry.kind == JournalKind::Income ? 1 : 0, entry.rowid,
                value(side.dayField), value(side.descriptionField), value(side.accountField),
                value(side.amountField)});
}

} // namespace

QString TableOf(JournalKind kind, MonthIndex month)
{
    const MonthNames& names = MonthTableSet::of(month);
    return kind == JournalKind::Income ? names.incomeTable : names.expenseTable;
}

std::optional<StoredEntry> Read(Database& db, JournalKind kind, MonthIndex month, qint64 rowid)
{
    return readWhere(db, kind, month, QStringLiteral(" WHERE rowid = ?1"), {rowid});
}

std::optional<StoredEntry> Newest(Database& db, JournalKind kind, MonthIndex month)
{
    return readWhere(db, kind, month, QStringLiteral(" ORDER BY rowid DESC LIMIT 1"), {});
}

bool Remove(Database& db, const StoredEntry& entry)
{
    TransactionGuard tx(db);
    // Read inside the transaction, so that what is compared is what is taken out.
    const std::optional<StoredEntry> stored = Read(db, entry.kind, entry.month, entry.rowid);
    // A differing value, or the row gone, means another copy changed it; nothing has been written
    // yet when false is returned here.
    if (!stored || stored->values != entry.values)
        return false;
    Recordset rows = db.OpenRecordset(TableOf(entry.kind, entry.month));
    if (!rows.MoveTo(entry.rowid))
        return false;
    // Totals come off before the delete, while `rows` still stands on the row.
    applyToTotals(db, rows, entry, true);
    rows.Delete();
    tx.commit();
    return true;
}

qint64 Restore(Database& db, const StoredEntry& entry)
{
    const QString table = TableOf(entry.kind, entry.month);
    const QStringList fields = fieldsOf(table);
    TransactionGuard tx(db);
    const bool free = !Read(db, entry.kind, entry.month, entry.rowid).has_value();
    qint64 rowid = entry.rowid;
    // The values follow the rowid when it is given; every mark is used (the office server
    // refuses a statement with a parameter it never sees).
    const int first = free ? 2 : 1;
    QStringList marks;
    for (qsizetype k = 0; k < fields.size(); ++k)
        marks << u'?' + QString::number(k + first);
    {
        ScopedStatement st = db.statement(
            QStringLiteral("INSERT INTO ") + Database::quoted(table) +
            (free ? QStringLiteral(" (rowid, ") : QStringLiteral(" (")) +
            fields.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
            (free ? QStringLiteral("?1, ") : QString()) + marks.join(QStringLiteral(", ")) + u')');
        st.bind({});
        if (free)
            st.bindAt(1, entry.rowid);
        for (qsizetype k = 0; k < entry.values.size(); ++k)
            st.bindAt(int(k + first), entry.values[k]);
        // The rowid the insert reports; when it reports none, the entry's own rowid is kept.
        rowid = st.insert().value_or(rowid);
    }
    Recordset rows = db.OpenRecordset(table);
    if (!rows.MoveTo(rowid))
        throw EngineError(EngineError::NoCurrentRecord,
                          QStringLiteral("The entry could not be put back. Nothing was changed."));
    applyToTotals(db, rows, entry, false);
    followImportRecord(db, entry, rowid);
    tx.commit();
    return rowid;
}

} // namespace tavrel::EntryChanges
