#include "reports/StagingTables.h"

#include "data/AccountGroup.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/TransactionGuard.h"

namespace tavrel::StagingTables {

namespace {

const QString chartTable = QStringLiteral("Chart Of Accounts");

void deleteAllRows(Database& db, const QString& table)
{
    db.columns(table); // a missing table fails here, named in the message
    db.execute(QStringLiteral("DELETE FROM ") + Database::quoted(table));
}

} // namespace

void ClearStagingTable(const QString& stagingPath, const QString& table)
{
    auto db = DBEngine::OpenDatabase(stagingPath);
    deleteAllRows(*db, table);
}

void StageChartOfAccounts(const QString& ledgerPath, const QString& acctsReportPath)
{
    auto ledger = DBEngine::OpenDatabase(ledgerPath);
    auto staging = DBEngine::OpenDatabase(acctsReportPath);
    Recordset accounts = ledger->OpenRecordset(chartTable);
    TransactionGuard tx(*staging);
    deleteAllRows(*staging, chartTable);
    Recordset report = staging->OpenRecordset(chartTable);
    for (accounts.MoveFirst(); !accounts.Eof(); accounts.MoveNext()) {
        const QVariant type = accounts.Value(QStringLiteral("Account Type"));
        const auto group = AccountGroups::fromType(int(type.toLongLong()));
        report.AddNew();
        report.SetValue(QStringLiteral("Account Type"), type);
        report.SetValue(QStringLiteral("Account Group"),
                        group ? AccountGroups::chartCaption(*group) : QString());
        report.SetValue(QStringLiteral("Account Number"),
                        accounts.Value(QStringLiteral("Account Number")));
        report.SetValue(QStringLiteral("Account Name"),
                        accounts.Value(QStringLiteral("Account Name")));
        report.Update();
    }
    tx.commit();
}

} // namespace tavrel::StagingTables
