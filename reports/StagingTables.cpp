/*
 * Prepares the staging databases that reports read: bringing the period reports' file to the
 * current layout, emptying one staging table, or copying the ledger's chart of accounts into the
 * chart staging file. Each function opens the databases it needs through DBEngine::OpenDatabase
 * and holds them only for the call.
 */
#include "reports/StagingTables.h"

#include "data/AccountGroup.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/TransactionGuard.h"

namespace tavrel::StagingTables {

namespace {

namespace Chart = Schema::Chart;
namespace ChartReport = Schema::ChartReport;

void deleteAllRows(Database& db, const QString& table)
{
    db.columns(table); // a missing table fails here, named in the message
    db.execute(QStringLiteral("DELETE FROM ") + Database::quoted(table));
}

} // namespace

void BringReportsUpToDate(const QString& reportsPath)
{
    auto db = DBEngine::OpenDatabase(reportsPath);
    Layouts::bringUpToDate(*db, Layouts::reports());
}

void ClearStagingTable(const QString& stagingPath, const QString& table)
{
    auto db = DBEngine::OpenDatabase(stagingPath);
    deleteAllRows(*db, table);
}

void StageChartOfAccounts(const QString& ledgerPath, const QString& acctsReportPath)
{
    auto ledger = DBEngine::OpenDatabase(ledgerPath);
    auto staging = DBEngine::OpenDatabase(acctsReportPath);
    Recordset accounts = ledger->OpenRecordset(Chart::Table);
    // The guard is taken before the delete, so the delete and every added row are committed
    // together; an exception from any row leaves commit unreached and the old rows stay.
    TransactionGuard tx(*staging);
    deleteAllRows(*staging, ChartReport::Table);
    Recordset report = staging->OpenRecordset(ChartReport::Table);
    // Rows are staged in the order the ledger's recordset gives them.
    for (accounts.MoveFirst(); !accounts.Eof(); accounts.MoveNext()) {
        const QVariant type = accounts.Value(Chart::AccountType);
        // An account type with no known group is still staged, with an empty group caption, rather
        // than skipped.
        const auto group = AccountGroups::fromType(int(type.toLongLong()));
        report.AddNew();
        report.SetValue(ChartReport::AccountType, type);
        report.SetValue(ChartReport::AccountGroup,
                        group ? AccountGroups::chartCaption(*group) : QString());
        report.SetValue(ChartReport::AccountNumber, accounts.Value(Chart::AccountNumber));
        report.SetValue(ChartReport::AccountName, accounts.Value(Chart::AccountName));
        report.Update();
    }
    tx.commit();
}

} // namespace tavrel::StagingTables
