#pragma once

#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportState.h"
#include "reports/StagingTables.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace tavrel::test {

// An application folder with a ledger "Acme 2022", the report templates beside it, and posting
// straight into the ledger file (entry and both totals), as the journal would.
struct ReportFixture
{
    TestFolder folder;
    AppContext context;

    ReportFixture()
    {
        context = folder.context(QDate(2022, 7, 4));
        context.LedgerFileName = folder.makeLedger(QStringLiteral("Acme"), QStringLiteral("2022"));
        context.CurrentTaxYear = QStringLiteral("2022");
        for (const QString& name : QDir(shippedFolder()).entryList({QStringLiteral("*.rpt")}))
            QFile::copy(QDir(shippedFolder()).filePath(name), QDir(folder.path()).filePath(name));
    }
    ~ReportFixture() { DBEngine::CloseWorkspace(); }

    QString ledger() const { return context.ledgerPath(); }
    QString reports() const { return folder.file(StoredFileName::Reports()); }
    QString acctsReport() const { return folder.file(StoredFileName::AcctsReport()); }

    // A period report staged as the report window stages it, its table and "Report Info"
    // cleared first; `lastYear`: the income statement beside the previous year's figures.
    void stage(const QString& report, const QString& start, const QString& end,
               const ChartFigures* lastYear = nullptr)
    {
        StagingTables::ClearStagingTable(reports(), report);
        StagingTables::ClearStagingTable(reports(), QStringLiteral("Report Info"));
        ReportState state;
        PeriodReportGenerator(context, state).Stage(report, start, end, lastYear);
    }

    void post(int month, int day, const QString& text, int account, const char* amount, bool income)
    {
        const MonthNames& n = MonthTableSet::of(MonthIndex(month));
        const qint64 stored = qint64(money(amount).stored());
        if (income)
            execSql(
                ledger(),
                QStringLiteral("INSERT INTO \"%1\" (\"Day\", \"Description\", \"Account Number\", "
                               "\"Income Amount\", \"Post Date\") VALUES (?1, ?2, ?3, ?4, ?5)")
                    .arg(n.incomeTable),
                {day, text, account, stored,
                 QStringLiteral("2022-%1-01").arg(month, 2, 10, QChar(u'0'))});
        else
            execSql(ledger(),
                    QStringLiteral("INSERT INTO \"%1\" (\"Day\", \"Payee\", \"Reference Number\", "
                                   "\"Account Number\", \"Amount\", \"Post Date\") "
                                   "VALUES (?1, ?2, '', ?3, ?4, ?5)")
                        .arg(n.expenseTable),
                    {day, text, account, stored,
                     QStringLiteral("2022-%1-01").arg(month, 2, 10, QChar(u'0'))});
        addToTotals(month, account, amount);
    }
    void postIncome(int month, int day, const QString& text, int account, const char* amount)
    {
        post(month, day, text, account, amount, true);
    }
    void postExpense(int month, int day, const QString& text, int account, const char* amount)
    {
        post(month, day, text, account, amount, false);
    }
    // Month and year-to-date totals only, as posting and deleting leave them.
    void addToTotals(int month, int account, const char* amount)
    {
        addToTotalsOf(ledger(), month, account, amount);
    }
    static void addToTotalsOf(const QString& ledger, int month, int account, const char* amount)
    {
        execSql(ledger,
                QStringLiteral("UPDATE \"Chart Of Accounts\" SET \"%1\" = \"%1\" + ?1, "
                               "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 "
                               "WHERE \"Account Number\" = ?2")
                    .arg(MonthTableSet::of(MonthIndex(month)).totalField),
                {qint64(money(amount).stored()), account});
    }

    // The pair of ledgers the income statement beside last year is tried on: this year's totals
    // and "Acme 2021" beside it, made in the folder as the same company's ledger of the year
    // before. Over March - April:
    //   account  this year  last year
    //    5          250.40     300.00   deductible
    //   20            0.00      45.50   deductible, nothing this year
    //   55           20.00       0.00   non-deductible, nothing last year
    //   60            0.00      15.00   non-deductible, only in last year's chart
    //   75        1,200.00     900.00   taxable income
    //   85            0.00       0.00   non-taxable, only last June
    // Returns last year's ledger.
    QString makeYearPair()
    {
        addToTotals(3, 75, "1000");
        addToTotals(4, 75, "200");
        addToTotals(3, 5, "250.40");
        addToTotals(4, 55, "20");
        execSql(ledger(), "DELETE FROM \"Chart Of Accounts\" WHERE \"Account Number\" = 60");
        const QString last = folder.file(folder.makeLedger(QStringLiteral("Acme"), "2021"));
        addToTotalsOf(last, 3, 75, "800");
        addToTotalsOf(last, 4, 75, "100");
        addToTotalsOf(last, 3, 5, "300");
        addToTotalsOf(last, 3, 20, "45.50");
        addToTotalsOf(last, 4, 60, "15");
        addToTotalsOf(last, 6, 85, "70");
        return last;
    }
};

} // namespace tavrel::test
