#pragma once

#include "data/DataConnection.h"
#include "data/MonthIndex.h"
#include "reports/ReportState.h"

#include <QString>

namespace tavrel {

struct AppContext;

// Stages the data of one period report ("Income Summary", "Expense Summary" or "Income
// Statement") from the current ledger file into "\Reports.mdb", with its "Report Info" row.
// The connections are the report window's: the ledger's chart and month tables, and the staging
// file. No widgets: the report window calls Stage() and then prints.
class PeriodReportGenerator
{
public:
    enum class Summary
    {
        Income,
        Expense
    };

    PeriodReportGenerator(const AppContext& context, ReportState& state);

    // Points the connections at the current ledger file and the staging file; opens nothing.
    void Load();

    // Stages the report named `reportName` over the months from `startText` to `endText` (an empty
    // end text means the start month alone) and writes "Report Info"; returns the template's
    // stored name ("\income month sort.rpt"). Everything is staged in one transaction. When a step
    // fails, the rows staged before it are kept (as the user would find them had each been saved
    // at once), no "Report Info" row is written, and the error is thrown on.
    QString Stage(const QString& reportName, const QString& startText, QString endText);

    // Appends the month's entries to "Income Summary" or "Expense Summary", or one placeholder row
    // holding only "Month" and "Month Number" when the month has none.
    void StageMonthEntries(Summary summary, MonthIndex month);
    // StageMonthEntries for a ledger on the office server: the month's `fields` of `table` into
    // the staging table, with the month's name and number.
    void StageServerEntries(Database& ledger, const QString& table, const QStringList& fields,
                            const QString& quotedTarget, const QVariantList& monthValues);
    // Fills "Income Statement" with every account whose year-to-date total is not zero, and
    // recomputes TotalIncome and TotalTaxableIncome from zero.
    void StageIncomeStatement(const QString& startText, const QString& endText);
    // One account of the chart (the one Accounts stands on) into the statement and its totals;
    // std::overflow_error when a sum would leave the range of amounts.
    void StageStatementAccount(const QString& startText, const QString& endText);
    // PeriodTotal := the current account's month totals summed over the walked months.
    void AddAcctTotals(const QString& startText, const QString& endText);
    void WriteReportInfo();

    DataConnection Accounts;
    DataConnection Income;
    DataConnection Expenses;
    DataConnection Reports;

private:
    void pointReports(const QString& table);

    const AppContext& m_context;
    ReportState& m_state;
};

} // namespace tavrel
