#include "files/StartNextYear.h"

#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"
#include "data/TransactionGuard.h"

#include <QList>
#include <QVariant>

namespace tavrel {

namespace {

namespace Chart = Schema::Chart;
namespace Setup = Schema::CompanySetup;

// The "Company Setup" fields that go on to the next year: the particulars and the backup folder.
// The company name and tax year are stamped anew; the password field is used only in the blank
// ledger, which the new file is made from.
const QList<Schema::Name>& carriedParticulars()
{
    static const QList<Schema::Name> fields{
        Setup::AddressLine1, Setup::AddressLine2, Setup::City,       Setup::State,     Setup::Zip,
        Setup::Phone,        Setup::FederalTaxId, Setup::StateTaxId, Setup::BackupPath};
    return fields;
}

struct CarriedOver
{
    QString company;
    QString taxYear;
    QList<std::pair<int, QVariant>> names; // account number, stored name
    QList<QVariant> particulars;           // in the order of carriedParticulars()
    // The statement import's account rules and the column choice remembered per bank: each
    // table's rows, field by field in the order of importSettings().
    QList<QList<QVariantList>> importRows;
};

// The import tables that go on to the next year, with their fields; the imports made and their
// lines stay with the year they were posted to.
const QList<std::pair<Schema::Name, QList<Schema::Name>>>& importSettings()
{
    namespace R = Schema::ImportRule;
    namespace C = Schema::ImportColumns;
    static const QList<std::pair<Schema::Name, QList<Schema::Name>>> tables{
        {R::Table, {R::TextContains, R::AccountNumber}}, {C::Table, {C::HeaderLine, C::Settings}}};
    return tables;
}

CarriedOver readThisYear(const AppContext& ctx)
{
    CarriedOver carried;
    auto db = DBEngine::OpenDatabase(ctx.ledgerPath());
    Recordset chart = db->OpenRecordset(Chart::Table);
    for (chart.MoveFirst(); !chart.Eof(); chart.MoveNext())
        carried.names.append(
            {int(chart.Integer(Chart::AccountNumber)), chart.Value(Chart::AccountName)});
    chart.Close();
    Recordset setup = db->OpenRecordset(Setup::Table);
    if (!setup.Eof()) {
        carried.company = setup.Text(Setup::CompanyName);
        carried.taxYear = setup.Text(Setup::TaxYear);
        for (Schema::Name field : carriedParticulars())
            carried.particulars << setup.Value(field);
    }
    setup.Close();
    for (const auto& [table, fields] : importSettings()) {
        QList<QVariantList>& rows = carried.importRows.emplace_back();
        if (!db->hasTable(QString(table)))
            continue;
        Recordset r = db->OpenRecordset(table);
        for (r.MoveFirst(); !r.Eof(); r.MoveNext()) {
            QVariantList& row = rows.emplace_back();
            for (Schema::Name field : fields)
                row << r.Value(field);
        }
    }
    // The start-up settings hold the company and year as the setup window last saved them,
    // while they name this file.
    const StartupRow row = StartupSettings(ctx.pathOf(StoredFileName::Startup())).read();
    if (row.ledgerName == ctx.LedgerFileName) {
        carried.company = row.companyName;
        carried.taxYear = row.taxYear;
    }
    if (!ctx.CurrentTaxYear.isEmpty())
        carried.taxYear = ctx.CurrentTaxYear;
    return carried;
}

void writeNextYear(Database& db, const CarriedOver& carried)
{
    TransactionGuard tx(db);
    Recordset chart = db.OpenRecordset(Chart::Table);
    chart.SetIndex(Chart::AccountNumberIndex);
    for (const auto& [number, name] : carried.names) {
        chart.Seek(QStringLiteral("="), number);
        if (chart.NoMatch())
            continue;
        chart.Edit();
        chart.SetValue(Chart::AccountName, name);
        chart.Update();
    }
    chart.Close();
    Recordset setup = db.OpenRecordset(Setup::Table);
    if (!setup.Eof() && !carried.particulars.isEmpty()) {
        setup.Edit();
        for (qsizetype k = 0; k < carriedParticulars().size(); ++k)
            setup.SetValue(carriedParticulars()[k], carried.particulars[k]);
        setup.Update();
    }
    setup.Close();
    for (qsizetype t = 0; t < carried.importRows.size(); ++t) {
        const auto& [table, fields] = importSettings()[t];
        Recordset r = db.OpenRecordset(table);
        for (const QVariantList& row : carried.importRows[t]) {
            r.AddNew();
            for (qsizetype k = 0; k < fields.size(); ++k)
                r.SetValue(fields[k], row[k]);
            r.Update();
        }
    }
    tx.commit();
}

} // namespace

CreateResult StartNextYear(AppContext& ctx, MessageBoxes& boxes,
                           const std::function<void()>& beforeSwitch)
{
    const CarriedOver carried = readThisYear(ctx);
    const QString nextYear = QString::number(TaxYearValue(carried.taxYear) + 1);
    return CreateLedgerFile(ctx, boxes, carried.company, nextYear, beforeSwitch,
                            [&carried](Database& db) { writeNextYear(db, carried); });
}

} // namespace tavrel
