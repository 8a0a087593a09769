#include "ReportData.h"

#include "Currency.h"
#include "DBEngine.h"
#include "Database.h"
#include "EngineError.h"
#include "ReportError.h"
#include "ReportTemplate.h"
#include "Statement.h"
#include "StoredFileName.h"

#include <QDate>

namespace tavrel {

namespace {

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
    // Only names checked against the table above reach the SQL text.
    Statement select(*db, QStringLiteral("SELECT * FROM ") + Database::quoted(tpl.sourceTable) +
                              QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    select.bind({});
    for (const ColumnInfo& c : columns)
        data.fields << c.name;
    while (select.step()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row << typed(columns[i].type, select.column(i));
        data.rows << row;
    }
    if (!tpl.infoTable.isEmpty()) {
        auto infoDb = openStaging(tpl, folder, tpl.infoFile);
        const QList<ColumnInfo> infoColumns =
            checkedColumns(*infoDb, tpl, tpl.infoTable, tpl.infoFieldsUsed());
        Statement info(*infoDb, QStringLiteral("SELECT * FROM ") + Database::quoted(tpl.infoTable) +
                                    QStringLiteral(" ORDER BY rowid DESC LIMIT 1"));
        info.bind({});
        if (info.step())
            for (int i = 0; i < infoColumns.size(); ++i)
                data.info.insert(infoColumns[i].name, typed(infoColumns[i].type, info.column(i)));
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
