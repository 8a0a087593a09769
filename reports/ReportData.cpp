#include "reports/ReportData.h"

#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Statement.h"
#include "data/StoredAmount.h"
#include "data/StoredFileName.h"
#include "reports/ReportError.h"
#include "reports/ReportTemplate.h"

#include <QDate>

#include <limits>

namespace tavrel {

namespace {

// A value already checked (or a staged date or text) as the report shows it.
QVariant typed(FieldType type, const QVariant& raw)
{
    if (!raw.isValid())
        return raw;
    switch (type) {
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromStored(raw.toLongLong()));
    case FieldType::Date:
        return QDate::fromString(raw.toString().left(10), Qt::ISODate);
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
        return QDate::fromString(raw.toString().left(10), Qt::ISODate);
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
    qsizetype count = 0;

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

qsizetype ReportData::rowCount() const
{
    return m_source ? m_source->count : 0;
}

void ReportData::readRows(qsizetype from,
                          const std::function<bool(const QVariantList&)>& each) const
{
    if (!m_source)
        return;
    for (qsizetype r = std::max<qsizetype>(0, from); r < m_source->count; ++r)
        if (!each(m_source->row(r)))
            return;
}

namespace {

void noteFacts(ReportData::ColumnFacts& f, ReportTemplate::Format format, const QVariant& v)
{
    if (!v.isValid())
        return;
    if (format == ReportTemplate::Format::Amount) {
        const qint64 stored = v.value<Currency>().stored();
        f.negative = f.negative || stored < 0;
        const Currency magnitude = Currency::fromStored(stored == std::numeric_limits<qint64>::min()
                                                            ? std::numeric_limits<qint64>::max()
                                                            : std::abs(stored));
        f.largest = std::max(f.largest, magnitude);
        // Past the largest amount a total can hold the layout fails with its own message.
        f.total = Currency::fromStored(magnitude.stored() >
                                               std::numeric_limits<qint64>::max() - f.total.stored()
                                           ? std::numeric_limits<qint64>::max()
                                           : f.total.stored() + magnitude.stored());
        return;
    }
    const QString text =
        v.metaType() == QMetaType::fromType<QDate>() ? QStringLiteral("00/00/0000") : v.toString();
    if (format != ReportTemplate::Format::Text) {
        if (text.size() > f.longest.size())
            f.longest = text;
        return;
    }
    if (text.size() <= f.longest.size())
        return;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        if (word.size() > f.longest.size())
            f.longest = word;
}

} // namespace

ReportData ReportData::load(const ReportTemplate& tpl, const QString& folder)
{
    ReportData data;
    auto db = openStaging(tpl, folder, tpl.sourceFile);
    const QList<ColumnInfo> columns =
        checkedColumns(*db, tpl, tpl.sourceTable, tpl.sourceFieldsUsed());
    QStringList order;
    for (const QString& f : tpl.order)
        order << Database::quoted(f);
    order << QStringLiteral("rowid");
    // Only the fields the template names are kept; only names checked against the table above
    // reach the SQL text.
    const QStringList used = tpl.sourceFieldsUsed();
    auto source = std::make_shared<Source>();
    QStringList select;
    // Amount fields are read by the one rule for stored amounts: a damaged value stops the report.
    QList<std::pair<int, ColumnInfo>> amountColumns;
    for (const ColumnInfo& c : columns)
        if (used.contains(c.name)) {
            data.fields << c.name;
            source->columns.append({c.type, {}, {}, {}, {}});
            select << Database::quoted(c.name);
            if (c.type == FieldType::Currency)
                amountColumns.append({int(select.size()) - 1, c});
        }
    Statement rows(*db, QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM ") + Database::quoted(tpl.sourceTable) +
                            QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    rows.bind({});
    while (rows.step()) {
        for (const auto& [i, column] : amountColumns)
            if (!rows.columnIsNull(i) && !rows.columnIsInteger(i))
                typed(tpl, tpl.sourceTable, column, rows.column(i));
        source->append(rows);
    }
    rows.reset();
    // What sizing the columns needs: amounts from every value, texts from each distinct one.
    for (const auto& tc : tpl.columns) {
        const Source::Column& col = source->columns[data.indexOf(tc.field)];
        ColumnFacts facts;
        const bool pooled = col.type != FieldType::Integer && col.type != FieldType::Currency &&
                            col.type != FieldType::Date;
        if (pooled) {
            for (const QString& text : col.pool)
                noteFacts(facts, tc.format, text);
        } else {
            for (size_t r = 0; r < col.values.size(); ++r)
                if (col.present[r])
                    noteFacts(facts, tc.format,
                              col.type == FieldType::Currency
                                  ? QVariant::fromValue(Currency::fromStored(col.values[r]))
                              : col.type == FieldType::Date
                                  ? QVariant(QDate::fromJulianDay(col.values[r]))
                                  : QVariant(col.values[r]));
        }
        data.m_facts.insert(tc.field, facts);
    }
    data.m_source = source;
    if (!tpl.infoTable.isEmpty()) {
        auto infoDb = openStaging(tpl, folder, tpl.infoFile);
        const QList<ColumnInfo> infoColumns =
            checkedColumns(*infoDb, tpl, tpl.infoTable, tpl.infoFieldsUsed());
        Statement info(*infoDb, QStringLiteral("SELECT * FROM ") + Database::quoted(tpl.infoTable) +
                                    QStringLiteral(" ORDER BY rowid DESC LIMIT 1"));
        info.bind({});
        if (info.step())
            for (int i = 0; i < infoColumns.size(); ++i)
                data.info.insert(infoColumns[i].name,
                                 typed(tpl, tpl.infoTable, infoColumns[i], info.column(i)));
    }
    return data;
}

QHash<QString, QString> ReportData::companyOf(const QString& ledgerPath)
{
    auto ledger = DBEngine::OpenDatabase(ledgerPath);
    Statement company(*ledger, QStringLiteral("SELECT \"Company Name\", \"Tax Year\" FROM "
                                              "\"Company Setup\" ORDER BY rowid LIMIT 1"));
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
