#include "reports/ReportData.h"

#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"
#include "data/StoredFileName.h"
#include "data/TextAggregates.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"

#include <QDate>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace tavrel {

namespace {

// A staged date, "2022-03-01" (anything after the day is ignored): read digit by digit, as
// QDate::fromString would read the ISO date but without its general parser, once per row.
QDate stagedDate(const QString& text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return QDate::fromString(text.left(10), Qt::ISODate);
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return QDate::fromString(text.left(10), Qt::ISODate);
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

// A value already checked (or a staged date or text) as the report shows it.
QVariant typed(FieldType type, const QVariant& raw)
{
    if (!raw.isValid())
        return raw;
    switch (type) {
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromStored(raw.toLongLong()));
    case FieldType::Date:
        return stagedDate(raw.toString());
    default:
        return raw;
    }
}

QVariant typed(const ReportTemplate& tpl, const QString& table, const ColumnInfo& column,
               const QVariant& raw)
{
    if (!raw.isValid())
        return raw;
    switch (column.type) {
    case FieldType::Currency: {
        const StoredAmount amount = StoredAmount::read(raw);
        if (amount.isDamaged())
            throw ReportError(QStringLiteral("The report \"%1\" cannot be run. %2")
                                  .arg(tpl.name, StoredAmount::damagedMessage(
                                                     QStringLiteral("in the field \"%1\" of the "
                                                                    "staging table \"%2\"")
                                                         .arg(column.name, table),
                                                     amount.rawText())));
        return QVariant::fromValue(amount.amount());
    }
    case FieldType::Date:
        return stagedDate(raw.toString());
    default:
        return raw;
    }
}

// The staging table's fields, checked against those the template names.
QList<ColumnInfo> checkedColumns(Database& db, const ReportTemplate& tpl, const QString& table,
                                 const QStringList& used)
{
    if (!db.hasTable(table))
        throw ReportError(QStringLiteral("The report \"%1\" cannot be run: the file \"%2\" has "
                                         "no table \"%3\".")
                              .arg(tpl.name, db.displayName(), table));
    const QList<ColumnInfo> columns = db.columns(table);
    for (const QString& field : used) {
        bool found = false;
        for (const ColumnInfo& c : columns)
            found = found || c.name == field;
        if (!found)
            throw ReportError(QStringLiteral("The report \"%1\" cannot be run: the table \"%2\" "
                                             "of \"%3\" has no field \"%4\".")
                                  .arg(tpl.name, table, db.displayName(), field));
    }
    return columns;
}

std::shared_ptr<Database> openStaging(const ReportTemplate& tpl, const QString& folder,
                                      const QString& storedName)
{
    try {
        return DBEngine::OpenDatabase(StoredFileName(storedName).pathIn(folder));
    } catch (const EngineError& e) {
        throw ReportError(
            QStringLiteral("The report \"%1\" cannot be run: %2").arg(tpl.name, e.description()));
    }
}

} // namespace

// The rows, column by column: whole numbers and amounts as 64-bit values, texts and dates as
// positions in a pool of distinct texts (a payee or a month name is kept once however often it
// recurs). About 60 bytes a row of a summary instead of a list of variants.
//
// A thread of its own reads them from the staging file in the report's order, on a connection
// of its own inside one read transaction (so the rows and the facts sizing the columns come from
// the same staged report, and a later report staged while this one's preview is open does not
// change it); the layout takes each row as soon as it is read, so the first page is shown while
// the rest are still coming. The transaction ends when the last row is read.
struct ReportData::Source
{
    struct Column
    {
        FieldType type;
        std::vector<qint64> values; // a number, or a text's position in the pool
        std::vector<bool> present;  // false: no value (a month's placeholder row)
        QStringList pool;
        QHash<QString, qint64> positions;
    };
    QList<Column> columns;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    qsizetype count = 0; // rows read so far
    bool done = false;   // every row read, or reading failed
    QString error;       // why reading failed
    std::atomic<bool> cancelled{false};
    std::thread reader;

    ~Source()
    {
        cancelled = true;
        if (reader.joinable())
            reader.join();
    }

    // Reads every row of `rows` (a statement of `db` in its own read transaction), then ends the
    // transaction and lets the connection go.
    void start(std::shared_ptr<Database> db, std::unique_ptr<Statement> rows)
    {
        reader = std::thread([this, db = std::move(db), rows = std::move(rows)]() mutable {
            QString failure;
            try {
                qsizetype sinceNotice = 0;
                while (!cancelled && rows->step()) {
                    std::lock_guard lock(mutex);
                    append(*rows);
                    if (++sinceNotice == 256) {
                        sinceNotice = 0;
                        arrived.notify_all();
                    }
                }
                rows.reset();
                db->execute(QStringLiteral("COMMIT"));
            } catch (const EngineError& e) {
                failure = e.description();
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            }
            rows.reset();
            db.reset();
            std::lock_guard lock(mutex);
            done = true;
            error = failure;
            arrived.notify_all();
        });
    }

    // The rows from `r` on that are read by now, at most `most` of them, once row `r` is read
    // (one taking of the lock for them all); false past the last row. Throws ReportError when
    // reading failed.
    bool rowsAt(qsizetype r, qsizetype most, QList<QVariantList>& out) const
    {
        out.clear();
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return count > r || done; });
        for (qsizetype i = r; i < count && i < r + most; ++i)
            out << row(i);
        if (!out.isEmpty())
            return true;
        if (!error.isEmpty())
            throw ReportError(QStringLiteral("The report cannot be shown: %1").arg(error));
        return false;
    }

    void append(const Statement& st)
    {
        for (int i = 0; i < columns.size(); ++i) {
            Column& c = columns[i];
            const bool has = !st.columnIsNull(i);
            c.present.push_back(has);
            if (!has) {
                c.values.push_back(0);
            } else if (c.type == FieldType::Integer || c.type == FieldType::Currency) {
                c.values.push_back(st.columnInt(i));
            } else if (c.type == FieldType::Date) {
                c.values.push_back(typed(c.type, st.column(i)).toDate().toJulianDay());
            } else {
                const QString text = st.column(i).toString();
                auto it = c.positions.constFind(text);
                if (it == c.positions.cend()) {
                    it = c.positions.insert(text, c.pool.size());
                    c.pool << text;
                }
                c.values.push_back(*it);
            }
        }
        ++count;
    }

    QVariantList row(qsizetype r) const
    {
        QVariantList out;
        out.reserve(columns.size());
        for (const Column& c : columns) {
            if (!c.present[size_t(r)]) {
                out << QVariant();
                continue;
            }
            const qint64 v = c.values[size_t(r)];
            switch (c.type) {
            case FieldType::Integer:
                out << QVariant(v);
                break;
            case FieldType::Currency:
                out << QVariant::fromValue(Currency::fromStored(v));
                break;
            case FieldType::Date:
                out << QVariant(QDate::fromJulianDay(v));
                break;
            default:
                out << typed(c.type, c.pool[v]);
            }
        }
        return out;
    }
};

void ReportData::readRows(qsizetype from,
                          const std::function<bool(const QVariantList&)>& each) const
{
    if (!m_source)
        return;
    QList<QVariantList> rows;
    for (qsizetype r = std::max<qsizetype>(0, from); m_source->rowsAt(r, 256, rows);
         r += rows.size())
        for (const QVariantList& row : std::as_const(rows))
            if (!each(row))
                return;
}

namespace {

// Stored amounts of a whole column, clamped to the largest amount that can be kept.
Currency clampedStored(double stored)
{
    if (stored >= double(std::numeric_limits<qint64>::max()))
        return Currency::fromStored(std::numeric_limits<qint64>::max());
    return Currency::fromStored(qint64(std::ceil(stored)));
}

Currency magnitudeOfStored(qint64 stored)
{
    return Currency::fromStored(stored == std::numeric_limits<qint64>::min()
                                    ? std::numeric_limits<qint64>::max()
                                    : std::abs(stored));
}

// What sizing the columns needs, from every staged row, read by SQLite in one pass: for amounts
// the smallest and largest value and the sums of the positive and the negative ones; for whole
// numbers the longest text; for dates whether there is one; for texts the longest word. Also the
// first amount that is damaged, which stops the report with a message naming it.
QHash<QString, ReportData::ColumnFacts> stagedFacts(Database& db, const ReportTemplate& tpl,
                                                    const QString& table,
                                                    const QList<ColumnInfo>& columns,
                                                    const QStringList& used)
{
    QStringList select;
    for (const ColumnInfo& c : columns)
        if (c.type == FieldType::Currency && used.contains(c.name))
            select << QStringLiteral("MIN(CASE WHEN ") +
                          StoredAmount::damagedCondition(Database::quoted(c.name)) +
                          QStringLiteral(" THEN rowid END)");
    const qsizetype damagedChecks = select.size();
    for (const auto& tc : tpl.columns) {
        const QString f = Database::quoted(tc.field);
        switch (tc.format) {
        case ReportTemplate::Format::Amount:
            select << QStringLiteral("MIN(") + f + u')' << QStringLiteral("MAX(") + f + u')'
                   << QStringLiteral("TOTAL(CASE WHEN ") + f + QStringLiteral(" > 0 THEN ") + f +
                          QStringLiteral(" END)")
                   << QStringLiteral("TOTAL(CASE WHEN ") + f + QStringLiteral(" < 0 THEN ") + f +
                          QStringLiteral(" END)");
            break;
        case ReportTemplate::Format::Integer:
            select << QStringLiteral("MAX(LENGTH(") + f + QStringLiteral("))");
            break;
        case ReportTemplate::Format::Date:
            select << QStringLiteral("COUNT(") + f + u')';
            break;
        case ReportTemplate::Format::Text:
            select << QStringLiteral("longest_word(") + f + u')';
            break;
        }
    }
    TextAggregates::define(db);
    Statement st(db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM ") + Database::quoted(table));
    st.bind({});
    st.step();
    int i = 0;
    for (const ColumnInfo& c : columns)
        if (c.type == FieldType::Currency && used.contains(c.name) && i < damagedChecks) {
            if (!st.columnIsNull(i)) {
                const qint64 rowid = st.columnInt(i);
                st.reset();
                const QVariant raw =
                    db.scalar(QStringLiteral("SELECT ") + Database::quoted(c.name) +
                                  QStringLiteral(" FROM ") + Database::quoted(table) +
                                  QStringLiteral(" WHERE rowid = ?1"),
                              {rowid});
                typed(tpl, table, c, raw);
            }
            ++i;
        }
    QHash<QString, ReportData::ColumnFacts> facts;
    for (const auto& tc : tpl.columns) {
        ReportData::ColumnFacts f;
        switch (tc.format) {
        case ReportTemplate::Format::Amount: {
            const qint64 smallest = st.columnIsNull(i) ? 0 : st.columnInt(i);
            const qint64 largest = st.columnIsNull(i + 1) ? 0 : st.columnInt(i + 1);
            f.negative = smallest < 0;
            f.largest = std::max(magnitudeOfStored(smallest), magnitudeOfStored(largest));
            f.total = clampedStored(st.column(i + 2).toDouble() - st.column(i + 3).toDouble());
            i += 4;
            break;
        }
        case ReportTemplate::Format::Integer:
            f.longest = QString(int(st.column(i++).toLongLong()), u'0');
            break;
        case ReportTemplate::Format::Date:
            if (st.column(i++).toLongLong() > 0)
                f.longest = QStringLiteral("00/00/0000");
            break;
        case ReportTemplate::Format::Text:
            f.longest = st.column(i++).toString();
            break;
        }
        facts.insert(tc.field, f);
    }
    st.reset();
    return facts;
}

// An index on the fields the template orders by, so that the rows are read in the report's order
// without sorting them all first. Made once for a staging table and kept up to date by SQLite as
// later reports are staged. Without it (a file that cannot be written at the moment) the rows
// are sorted as before.
void indexTheOrder(Database& db, const ReportTemplate& tpl)
{
    if (tpl.order.isEmpty())
        return;
    QStringList fields;
    for (const QString& f : tpl.order)
        fields << Database::quoted(f);
    try {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ") +
                   Database::quoted(tpl.sourceTable + QStringLiteral(" by ") +
                                    tpl.order.join(QStringLiteral(", "))) +
                   QStringLiteral(" ON ") + Database::quoted(tpl.sourceTable) + u'(' +
                   fields.join(QStringLiteral(", ")) + u')');
    } catch (const EngineError&) {
    }
}

} // namespace

ReportData ReportData::load(const ReportTemplate& tpl, const QString& folder)
{
    ReportData data;
    std::shared_ptr<Database> db;
    try {
        // A connection of this report's own: its read transaction lasts while the rows are read.
        db = Database::open(StoredFileName(tpl.sourceFile).pathIn(folder));
    } catch (const EngineError& e) {
        throw ReportError(
            QStringLiteral("The report \"%1\" cannot be run: %2").arg(tpl.name, e.description()));
    }
    const QList<ColumnInfo> columns =
        checkedColumns(*db, tpl, tpl.sourceTable, tpl.sourceFieldsUsed());
    indexTheOrder(*db, tpl);
    QStringList order;
    for (const QString& f : tpl.order)
        order << Database::quoted(f);
    order << QStringLiteral("rowid");
    // Only the fields the template names are kept; only names checked against the table above
    // reach the SQL text.
    const QStringList used = tpl.sourceFieldsUsed();
    auto source = std::make_shared<Source>();
    QStringList select;
    for (const ColumnInfo& c : columns)
        if (used.contains(c.name)) {
            data.fields << c.name;
            source->columns.append({c.type, {}, {}, {}, {}});
            select << Database::quoted(c.name);
        }
    db->execute(QStringLiteral("BEGIN"));
    try {
        data.m_facts = stagedFacts(*db, tpl, tpl.sourceTable, columns, used);
        if (!tpl.infoTable.isEmpty()) {
            std::shared_ptr<Database> infoDb =
                tpl.infoFile == tpl.sourceFile ? db : openStaging(tpl, folder, tpl.infoFile);
            const QList<ColumnInfo> infoColumns =
                checkedColumns(*infoDb, tpl, tpl.infoTable, tpl.infoFieldsUsed());
            Statement info(*infoDb, QStringLiteral("SELECT * FROM ") +
                                        Database::quoted(tpl.infoTable) +
                                        QStringLiteral(" ORDER BY rowid DESC LIMIT 1"));
            info.bind({});
            if (info.step())
                for (int i = 0; i < infoColumns.size(); ++i)
                    data.info.insert(infoColumns[i].name,
                                     typed(tpl, tpl.infoTable, infoColumns[i], info.column(i)));
        }
        auto rows = std::make_unique<Statement>(
            *db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM ") + Database::quoted(tpl.sourceTable) +
                     QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
        rows->bind({});
        source->start(db, std::move(rows));
    } catch (...) {
        db->close(); // which ends the read transaction
        throw;
    }
    data.m_source = source;
    return data;
}

QHash<QString, QString> ReportData::companyOf(const QString& ledgerPath)
{
    auto ledger = DBEngine::OpenDatabase(ledgerPath);
    namespace C = Schema::CompanySetup;
    Statement company(*ledger, QStringLiteral("SELECT ") + Database::quoted(C::CompanyName) +
                                   QStringLiteral(", ") + Database::quoted(C::TaxYear) +
                                   QStringLiteral(" FROM ") + Database::quoted(C::Table) +
                                   QStringLiteral(" ORDER BY rowid LIMIT 1"));
    company.bind({});
    QHash<QString, QString> fields{{QStringLiteral("company"), QString()},
                                   {QStringLiteral("taxYear"), QString()}};
    if (company.step()) {
        fields[QStringLiteral("company")] = company.column(0).toString();
        fields[QStringLiteral("taxYear")] = company.column(1).toString();
    }
    return fields;
}

} // namespace tavrel
