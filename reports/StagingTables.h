#pragma once

#include <QString>

namespace tavrel::StagingTables {

// Brings the period reports' staging file ("\Reports.mdb") to the current layout, as every
// opening of a ledger does for the ledger: a file of an older version gains the fields of the
// later steps, keeping its rows (see Layouts::bringUpToDate). Throws EngineError naming the file.
void BringReportsUpToDate(const QString& reportsPath);

// Empties one table of a staging file ("\Reports.mdb" or "\Accts Report.mdb"). The file is
// reached through the process's shared connection, so this succeeds while a hidden report window
// still holds the same file. Throws EngineError when the file or the table is missing.
void ClearStagingTable(const QString& stagingPath, const QString& table);

// Replaces the rows of "Chart Of Accounts" in the chart staging file with the ledger's chart, in
// the chart's own order, each with the report caption of its group. One transaction: the staging
// table holds either the whole new chart or what it held before.
void StageChartOfAccounts(const QString& ledgerPath, const QString& acctsReportPath);

} // namespace tavrel::StagingTables
