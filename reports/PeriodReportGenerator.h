#pragma once

#include "data/DataConnection.h"
#include "data/MonthIndex.h"
#include "reports/ChartFigures.h"
#include "reports/NetTotals.h"
#include "reports/ReportState.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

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
    // `lastYear`, for the income statement only: the previous tax year's figures (ChartFigures of
    // its ledger) set beside this year's; the template is then "\income statement beside last
    // year.rpt".
    QString Stage(const QString& reportName, const QString& startText, QString endText,
                  const ChartFigures* lastYear = nullptr);

    // Appends the month's entries to "Income Summary" or "Expense Summary", or one placeholder row
    // holding only "Month" and "Month Number" when the month has none.
    void StageMonthEntries(Summary summary, MonthIndex month);
    // StageMonthEntries for a ledger on the office server: the month's `fields` of `table` into
    // the staging table, with the month's name and number.
    void StageServerEntries(Database& ledger, const QString& table, const QStringList& fields,
                            const QString& quotedTarget, const QVariantList& monthValues);
    // Fills "Income Statement" with every account whose year-to-date total is not zero, and
    // recomputes TotalIncome and TotalTaxableIncome from zero. Beside `lastYear`, every row also
    // gets last year's total of the same account number over the same months and the change;
    // an account of last year's statement that this year's chart lacks gets a row of its own,
    // in account number order among this year's rows, with nothing this year. Last year's
    // figures add up in the group each row is printed in.
    void StageIncomeStatement(const QString& startText, const QString& endText,
                              const ChartFigures* lastYear = nullptr);
    // One account of the chart (the one Accounts stands on) into the statement and its totals,
    // beside `lastYear` (last year's account of that number, or none) when last year is staged;
    // std::overflow_error when a sum would leave the range of amounts.
    void StageStatementAccount(const QString& startText, const QString& endText,
                               const ChartFigures::Account* lastYear = nullptr);
    // PeriodTotal := the current account's month totals summed over the walked months.
    void AddAcctTotals(const QString& startText, const QString& endText);
    void WriteReportInfo();

    DataConnection Accounts;
    DataConnection Income;
    DataConnection Expenses;
    DataConnection Reports;

private:
    void pointReports(const QString& table);
    // One row of the statement: this year's `periodTotal`, and last year's beside it while last
    // year is staged; adds both to the net totals by the row's group.
    void addStatementRow(const QVariant& type, const QVariant& number, const QVariant& name,
                         const ChartFigures::Account* lastYear);
    // Stages last year's accounts that this year's chart lacks and whose numbers come before
    // `before` (all of them when none is given).
    void stageLastYearOnly(std::optional<qint64> before);

    // Last year's side of the income statement being staged.
    struct LastYearSide
    {
        QString dateRange;
        QList<MonthIndex> months;
        NetTotals net;
        NetTotals change;                                // this year's net figures less last year's
        QMap<qint64, const ChartFigures::Account*> only; // by number, not staged yet
    };

    const AppContext& m_context;
    ReportState& m_state;
    std::optional<LastYearSide> m_lastYear;
};

} // namespace tavrel
