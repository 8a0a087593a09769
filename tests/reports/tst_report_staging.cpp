/*
 * Tests how period reports are staged into the reports database. The month walk and date-range
 * text are checked first. Then PeriodReportGenerator::Stage is shown filling the Income Summary,
 * Expense Summary and Income Statement tables and the one-row "Report Info" table. Each test
 * builds a fresh ReportFixture, posts ledger entries or month totals, and clears the target table
 * with "Report Info". It then stages and reads the rows back with SQL in rowid order. A
 * ReportState can be shared by several generators, so a statement's net totals carry into later
 * summaries. Further cases cover upgrading an older staging file, failing partway through,
 * clearing while a report holds the file open, and restaging the chart of accounts.
 */
#include "data/EngineError.h"
#include "reports/ChartFigures.h"
#include "reports/MonthWalk.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/PreviousYear.h"
#include "reports/StagingTables.h"
#include "tests/reports/ReportFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Turns MonthIndex values into plain ints so QCOMPARE can match them against the lists built by
// range().
QList<int> numbers(const QList<MonthIndex>& months)
{
    QList<int> out;
    for (MonthIndex m : months)
        out << m.value();
    return out;
}

// Inclusive at both ends, e.g. range(3, 5) gives 3, 4, 5; a start above the end gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int m = from; m <= to; ++m)
        out << m;
    return out;
}

// "Report Info" is cleared too, so reportInfo() afterwards sees only the row written by the next
// Stage call.
void clearPeriodTables(const ReportFixture& f, const QString& table)
{
    StagingTables::ClearStagingTable(f.reports(), table);
    StagingTables::ClearStagingTable(f.reports(), QStringLiteral("Report Info"));
}

QVariantList reportInfo(const ReportFixture& f)
{
    const auto rows = queryRows(f.reports(), "SELECT \"Date Range\", \"Total Income\", "
                                             "\"Total Taxable Income\" FROM \"Report Info\"");
    // When the table does not hold exactly one row, a one-element list with the row count is
    // returned, so a failed comparison shows how many rows there were instead of indexing an empty
    // list.
    return rows.size() == 1 ? rows.first() : QVariantList{rows.size()};
}

// An amount field as text ("-49.60"), or "-" when it is empty.
QString amountText(const QVariant& v)
{
    // Stored amounts are integers in ten-thousandths: the tests below read 1200.50 back as
    // 12005000 and 45.10 as 451000.
    return v.isNull() ? QStringLiteral("-") : Currency::fromStored(v.toLongLong()).toString();
}

// Compares by SHA-256 digest rather than by raw bytes; an unreadable file yields an empty array.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// The statement's rows in staging order: number, group, this year, last year, change.
QList<QStringList> statementRows(const ReportFixture& f)
{
    QList<QStringList> rows;
    // Ordering by rowid keeps the order in which Stage inserted the rows, which is the order the
    // report prints them.
    for (const QVariantList& r :
         queryRows(f.reports(), "SELECT \"Account Number\", \"Account Group\", \"Period "
                                "Total\", \"Last Year Total\", \"Change\" FROM \"Income "
                                "Statement\" ORDER BY rowid"))
        rows << QStringList{r[0].toString(), r[1].toString(), amountText(r[2]), amountText(r[3]),
                            amountText(r[4])};
    return rows;
}

// The last year fields of "Report Info": period, net income, net taxable income and changes.
QStringList lastYearInfo(const ReportFixture& f)
{
    const auto rows = queryRows(
        f.reports(), "SELECT \"Last Year Date Range\", \"Last Year Total Income\", \"Last Year "
                     "Total Taxable Income\", \"Total Income Change\", \"Total Taxable Income "
                     "Change\" FROM \"Report Info\"");
    // A count such as "0 rows" makes a missing or doubled info row show up in the comparison.
    if (rows.size() != 1)
        return {QString::number(rows.size()) + QStringLiteral(" rows")};
    const QVariantList& r = rows.first();
    // A null date range prints as "-", the same mark amountText uses, so a statement staged
    // without last year reads as five dashes.
    return {r[0].isNull() ? QStringLiteral("-") : r[0].toString(), amountText(r[1]),
            amountText(r[2]), amountText(r[3]), amountText(r[4])};
}

} // namespace

class TestReportStaging : public QObject
{
    Q_OBJECT
private slots:
    // A start after the end does not wrap into the next year; it runs to December. An empty end
    // also means December and an empty start means January. In "December alone" the end (January)
    // lies before the start, so only month 12 remains.
    void monthWalk_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QList<int>>("months");
        QTest::newRow("range") << "March"
                               << "May" << range(3, 5);
        QTest::newRow("one month") << "March"
                                   << "March" << range(3, 3);
        QTest::newRow("start after end runs to December") << "May"
                                                          << "March" << range(5, 12);
        QTest::newRow("empty end runs to December") << "October"
                                                    << "" << range(10, 12);
        QTest::newRow("empty start begins in January") << ""
                                                       << "April" << range(1, 4);
        QTest::newRow("both empty") << ""
                                    << "" << range(1, 12);
        QTest::newRow("December alone") << "December"
                                        << "January" << range(12, 12);
    }
    void monthWalk()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QList<int>, months);
        QCOMPARE(numbers(MonthWalk::months(start, end)), months);
    }

    // Equal months collapse to one name, and two different months are joined with " - ". The year
    // follows after ", ", so with no months only ", 2022" is left.
    void dateRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("range") << "March"
                               << "May"
                               << "March - May, 2022";
        QTest::newRow("one month") << "March"
                                   << "March"
                                   << "March, 2022";
        QTest::newRow("no month") << ""
                                  << ""
                                  << ", 2022";
    }
    void dateRange()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, text);
        QCOMPARE(MonthWalk::DateRange(start, end, "2022"), text);
    }

    // Entries from March to May are copied in month order and June's entry is left out. A month
    // with no entries still gets one row so the report shows it.
    void incomeSummaryCopiesEntriesAndPlaceholders()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "1200.50");
        f.postIncome(3, 9, "Interest", 80, "3.25");
        f.postIncome(5, 1, "Rent received", 76, "800");
        f.postIncome(6, 1, "Outside the range", 76, "1");
        clearPeriodTables(f, "Income Summary");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        // Stage returns the report layout file to open for the staged table.
        QCOMPARE(generator.Stage("Income Summary", "March", "May"), "\\income month sort.rpt");

        const auto rows =
            queryRows(f.reports(), "SELECT \"Day\", \"Description\", \"Account Number\", "
                                   "\"Income Amount\", \"Post Date\", \"Month\", \"Month Number\" "
                                   "FROM \"Income Summary\" ORDER BY rowid");
        QCOMPARE(rows.size(), 4);
        // "Post Date" holds the first of the month, while the entry's own day (4) sits in "Day";
        // 1200.50 is stored as 12005000.
        QCOMPARE(rows[0], (QVariantList{4, "Consulting", 75, 12005000, "2022-03-01", "March", 3}));
        QCOMPARE(rows[1][1], "Interest");
        // April has no entries: one row with only the month.
        QCOMPARE(rows[2], (QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                        "April", 4}));
        QCOMPARE(rows[3][1], "Rent received");
        QCOMPARE(rows[3][6], 5);
        // A summary alone leaves both totals in "Report Info" at the fresh state's zero.
        QCOMPARE(reportInfo(f), (QVariantList{"March - May, 2022", 0, 0}));
    }

    // Unlike MonthWalk::months, Stage treats an empty end as the start month only, so May's entry
    // is not staged.
    void expenseSummaryWithEmptyEndCoversStartMonth()
    {
        ReportFixture f;
        f.postExpense(4, 2, "Office Depot", 12, "45.10");
        f.postExpense(5, 2, "Later", 12, "1");
        clearPeriodTables(f, "Expense Summary");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        QCOMPARE(generator.Stage("Expense Summary", "April", ""), "\\expense month sort.rpt");
        const auto rows = queryRows(f.reports(), "SELECT \"Payee\", \"Amount\", \"Month\" FROM "
                                                 "\"Expense Summary\" ORDER BY rowid");
        QCOMPARE(rows, (QList<QVariantList>{{"Office Depot", 451000, "April"}}));
        QCOMPARE(reportInfo(f).first(), "April, 2022");
    }

    // With no entries at all, each of the twelve months is staged as a placeholder row with a null
    // Day.
    void emptyStartStagesWholeYear()
    {
        ReportFixture f;
        clearPeriodTables(f, "Income Summary");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        generator.Stage("Income Summary", "", "");
        QCOMPARE(queryValue(f.reports(), "SELECT group_concat(\"Month Number\") FROM "
                                         "\"Income Summary\" WHERE \"Day\" IS NULL"),
                 "1,2,3,4,5,6,7,8,9,10,11,12");
        QCOMPARE(reportInfo(f).first(), ", 2022");
    }

    void incomeStatementArithmetic_data()
    {
        QTest::addColumn<QList<QVariantList>>("postings"); // month, account, amount
        QTest::addColumn<QList<QVariantList>>("staged");   // account, group, period total
        QTest::addColumn<QString>("totalIncome");
        QTest::addColumn<QString>("totalTaxable");
        // Only March is staged, so account 75 counts 500.00 and not April's 200.00. Account 71
        // still gets a 0.00 row because it has a nonzero total elsewhere in the year. Net income
        // is 500 + 50 − 100 − 30 = 420.00. Taxable income ignores non-taxable income and
        // non-deductible expenses: 500 − 100 = 400.00.
        QTest::newRow("all four groups")
            << QList<QVariantList>{{3, 5, "100.00"},  {3, 55, "30.00"}, {3, 75, "500.00"},
                                   {4, 75, "200.00"}, {3, 85, "50.00"}, {6, 71, "9.99"}}
            << QList<QVariantList>{{5, "Deductible Expenses", "100.00"},
                                   {55, "Non-Deductible Expenses", "30.00"},
                                   {71, "Taxable Income", "0.00"},
                                   {75, "Taxable Income", "500.00"},
                                   {85, "Non-Taxable Income", "50.00"}}
            << "420.00"
            << "400.00";
        // Non-deductible expenses lower net income to −30.01 but leave taxable income at 0.00.
        QTest::newRow("only non-deductible expenses")
            << QList<QVariantList>{{3, 55, "30.00"}, {3, 60, "0.01"}}
            << QList<QVariantList>{{55, "Non-Deductible Expenses", "30.00"},
                                   {60, "Non-Deductible Expenses", "0.01"}}
            << "-30.01"
            << "0.00";
        // Month totals that cancel over the year leave the account out, though March is not 0.
        QTest::newRow("year-to-date zero is left out")
            << QList<QVariantList>{{3, 20, "40.00"}, {4, 20, "-40.00"}, {3, 70, "10.00"}}
            << QList<QVariantList>{{70, "Taxable Income", "10.00"}} << "10.00"
            << "10.00";
    }
    void incomeStatementArithmetic()
    {
        QFETCH(QList<QVariantList>, postings);
        QFETCH(QList<QVariantList>, staged);
        QFETCH(QString, totalIncome);
        QFETCH(QString, totalTaxable);
        ReportFixture f;
        for (const QVariantList& p : postings)
            f.addToTotals(p[0].toInt(), p[1].toInt(), p[2].toString().toLatin1().constData());
        clearPeriodTables(f, "Income Statement");
        ReportState state;
        // Seeding 999 shows that Stage replaces the running total rather than adding to it; the
        // last check expects the statement's own net income.
        state.TotalIncome = money("999"); // a statement starts its running totals from zero
        PeriodReportGenerator generator(f.context, state);
        QCOMPARE(generator.Stage("Income Statement", "March", "March"), "\\income statement.rpt");

        QList<QVariantList> rows;
        for (const QVariantList& r : queryRows(
                 f.reports(), "SELECT \"Account Number\", \"Account Group\", \"Period Total\" "
                              "FROM \"Income Statement\" ORDER BY rowid"))
            rows << QVariantList{r[0].toInt(), r[1],
                                 Currency::fromStored(r[2].toLongLong()).toString()};
        QCOMPARE(rows, staged);
        const QVariantList info = reportInfo(f);
        QCOMPARE(Currency::fromStored(info[1].toLongLong()).toString(), totalIncome);
        QCOMPARE(Currency::fromStored(info[2].toLongLong()).toString(), totalTaxable);
        QCOMPARE(state.TotalIncome.toString(), totalIncome);
    }

    // makeYearPair creates last year's ledger beside this one, and PreviousYear::ledgerOf must
    // find that same file.
    void incomeStatementBesideLastYear()
    {
        ReportFixture f;
        const QString last = f.makeYearPair();
        QCOMPARE(PreviousYear::ledgerOf(f.context), last);
        const QByteArray lastBefore = contentOf(last);
        const ChartFigures lastYear = ChartFigures::read(last);
        clearPeriodTables(f, "Income Statement");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        QCOMPARE(generator.Stage("Income Statement", "March", "April", &lastYear),
                 "\\income statement beside last year.rpt");
        // Every account of either year, in account order; 60 has no row in this year's chart.
        const QList<QStringList> beside{
            {"5", "Deductible Expenses", "250.40", "300.00", "-49.60"},
            {"20", "Deductible Expenses", "0.00", "45.50", "-45.50"},
            {"55", "Non-Deductible Expenses", "20.00", "0.00", "20.00"},
            {"60", "Non-Deductible Expenses", "0.00", "15.00", "-15.00"},
            {"75", "Taxable Income", "1200.00", "900.00", "300.00"},
            {"85", "Non-Taxable Income", "0.00", "0.00", "0.00"}};
        QCOMPARE(statementRows(f), beside);
        // This year's net income is 1200.00 − 250.40 − 20.00 = 929.60, stored as 9296000. Taxable
        // is 1200.00 − 250.40 = 949.60.
        QCOMPARE(reportInfo(f), (QVariantList{"March - April, 2022", 9296000, 9496000}));
        // Last year's net income is 900.00 − 300.00 − 45.50 − 15.00 = 539.50 and its taxable
        // income is 554.50. The changes are 929.60 − 539.50 = 390.10 and 949.60 − 554.50 = 395.10.
        QCOMPARE(lastYearInfo(f),
                 (QStringList{"March - April, 2021", "539.50", "554.50", "390.10", "395.10"}));
        QCOMPARE(state.TotalIncome, money("929.60"));
        // Last year's ledger is only read.
        if (!TestFolder::onServer())
            QCOMPARE(contentOf(last), lastBefore);

        // Alone again: this year's accounts only, nothing of last year staged.
        clearPeriodTables(f, "Income Statement");
        // Without a ChartFigures pointer the plain layout returns and the last-year columns and
        // info fields stay null.
        QCOMPARE(generator.Stage("Income Statement", "March", "April"), "\\income statement.rpt");
        QCOMPARE(statementRows(f),
                 (QList<QStringList>{{"5", "Deductible Expenses", "250.40", "-", "-"},
                                     {"55", "Non-Deductible Expenses", "20.00", "-", "-"},
                                     {"75", "Taxable Income", "1200.00", "-", "-"}}));
        QCOMPARE(lastYearInfo(f), (QStringList{"-", "-", "-", "-", "-"}));
    }

    // Account 20, posted to only last year and not named in this year's chart, is printed under
    // last year's name; account 5, used in both years, keeps this year's.
    void accountOnlyLastYearUsedTakesLastYearsName()
    {
        ReportFixture f;
        const QString last = f.makeYearPair();
        const char* rename = "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = ?1 "
                             "WHERE \"Account Number\" = ?2";
        // This year's name for 20 is blanked, so the staged name must come from last year's chart
        // ("Travel").
        execSql(f.ledger(), rename, {"", 20});
        execSql(f.ledger(), rename, {"Office Rent", 5});
        execSql(last, rename, {"Travel", 20});
        execSql(last, rename, {"Rent", 5});
        const ChartFigures lastYear = ChartFigures::read(last);
        f.stage("Income Statement", "March", "April", &lastYear);
        QCOMPARE(queryRows(f.reports(), "SELECT \"Account Number\", \"Account Name\" FROM "
                                        "\"Income Statement\" WHERE \"Account Number\" IN (5, 20) "
                                        "ORDER BY rowid"),
                 (QList<QVariantList>{{5, "Office Rent"}, {20, "Travel"}}));
    }

    void reportStagingFileOfLayoutOneIsBroughtUpToDate()
    {
        // A staging file as the program made it before the statement could stand beside last
        // year: its rows are kept and the new fields added, empty, the next time a report opens.
        ReportFixture f;
        // The existing info row must survive the upgrade with its value intact.
        execSql(f.reports(), "INSERT INTO \"Report Info\" (\"Date Range\") VALUES ('kept')");
        for (const char* field : {"Last Year Total", "Change"})
            execSql(f.reports(),
                    QStringLiteral("ALTER TABLE \"Income Statement\" DROP COLUMN \"%1\"")
                        .arg(QLatin1StringView(field)));
        for (const char* field :
             {"Last Year Date Range", "Last Year Total Income", "Last Year Total Taxable Income",
              "Total Income Change", "Total Taxable Income Change"})
            execSql(f.reports(), QStringLiteral("ALTER TABLE \"Report Info\" DROP COLUMN \"%1\"")
                                     .arg(QLatin1StringView(field)));
        // The version number is what BringReportsUpToDate checks; the upgrade raises it from 1 to
        // 2.
        execSql(f.reports(), "PRAGMA user_version = 1");
        StagingTables::BringReportsUpToDate(f.reports());
        QCOMPARE(queryValue(f.reports(), "PRAGMA user_version").toInt(), 2);
        QCOMPARE(queryValue(f.reports(), "SELECT \"Date Range\" || coalesce(\"Total Income "
                                         "Change\", '/empty') FROM \"Report Info\""),
                 "kept/empty");
        // The restored fields are appended after the old ones rather than in their original
        // positions.
        QCOMPARE(queryValue(f.reports(), "SELECT group_concat(name, '|') FROM "
                                         "pragma_table_info('Income Statement')"),
                 "Account Type|Account Number|Account Name|Period Total|Account Group|Last Year "
                 "Total|Change");
        // And it stages the statement beside last year.
        const QString last = f.makeYearPair();
        const ChartFigures lastYear = ChartFigures::read(last);
        clearPeriodTables(f, "Income Statement");
        ReportState state;
        PeriodReportGenerator(f.context, state)
            .Stage("Income Statement", "March", "April", &lastYear);
        // Six rows, as in incomeStatementBesideLastYear, shows the upgraded tables accept the
        // last-year columns.
        QCOMPARE(statementRows(f).size(), 6);
    }

    // January to December nets 500 − 120 = 380.00, stored as 3800000. Each later summary uses a
    // new generator over the same state and writes those carried totals into "Report Info" rather
    // than zero.
    void summariesCarryLastStatementTotals()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "500");
        f.postExpense(3, 5, "Rent", 5, "120");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        clearPeriodTables(f, "Income Statement");
        generator.Stage("Income Statement", "January", "December");
        for (const char* summary : {"Income Summary", "Expense Summary"}) {
            clearPeriodTables(f, summary);
            PeriodReportGenerator again(f.context, state); // a later report window
            again.Stage(summary, "March", "");
            QCOMPARE(reportInfo(f), (QVariantList{"March, 2022", 3800000, 3800000}));
        }
    }

    void failureKeepsRowsStagedSoFar()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "500");
        // Without the May table, staging March to June fails when it reaches May.
        execSql(f.ledger(), "DROP TABLE \"May Income\"");
        clearPeriodTables(f, "Income Summary");
        ReportState state;
        PeriodReportGenerator generator(f.context, state);
        try {
            generator.Stage("Income Summary", "March", "June");
            QFAIL("staging a missing month table succeeded");
        } catch (const EngineError& e) {
            // The error's description names the missing table.
            QVERIFY2(e.description().contains("May Income"), qPrintable(e.description()));
        }
        // Months already staged before the failure stay in the table. No info row exists, so
        // "Report Info" is written only after every month succeeds.
        QCOMPARE(queryValue(f.reports(), "SELECT group_concat(\"Month\") FROM \"Income Summary\""),
                 "March,April");
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Report Info\""), 0);
        // The staging file is usable again: the next report stages normally.
        clearPeriodTables(f, "Income Summary");
        generator.Stage("Income Summary", "March", "");
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Income Summary\""), 1);
    }

    // The hidden generator keeps a recordset open on the staged table. Clearing must still empty
    // both the summary and "Report Info".
    void clearingSucceedsWhileHiddenWindowHoldsStagingFile()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "500");
        ReportState state;
        PeriodReportGenerator hidden(f.context, state);
        hidden.Stage("Income Summary", "March", "");
        hidden.Reports.SetRecordSource("Income Summary");
        hidden.Reports.Refresh();
        QVERIFY(!hidden.Reports.recordset().Eof());
        clearPeriodTables(f, "Income Summary");
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Income Summary\""), 0);
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Report Info\""), 0);
    }

    void chartStagingReplacesRowsEachPrint()
    {
        ReportFixture f;
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Postage' "
                            "WHERE \"Account Number\" = 7");
        // Staging twice yet counting 85 rows shows that each call replaces the rows instead of
        // appending.
        StagingTables::StageChartOfAccounts(f.ledger(), f.acctsReport());
        StagingTables::StageChartOfAccounts(f.ledger(), f.acctsReport());
        QCOMPARE(queryValue(f.acctsReport(), "SELECT count(*) FROM \"Chart Of Accounts\""), 85);
        const auto rows = queryRows(
            f.acctsReport(), "SELECT \"Account Number\", \"Account Type\", \"Account Group\" "
                             "FROM \"Chart Of Accounts\" ORDER BY rowid");
        QCOMPARE(rows.first(), (QVariantList{1, 1, "Deductible Expense Accounts"}));
        // Row positions and account numbers part after account 50, e.g. the row at position 65
        // holds account 70.
        QCOMPARE(rows[49], (QVariantList{50, 2, "Non-Deductible Expense Accounts"}));
        QCOMPARE(rows[65], (QVariantList{70, 3, "Taxable Income Accounts"}));
        QCOMPARE(rows.last(), (QVariantList{89, 4, "Non-Taxable Income Accounts"}));
        QCOMPARE(queryValue(f.acctsReport(), "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                             "WHERE \"Account Number\" = 7"),
                 "Postage");

        // Another ledger made current: its names are staged.
        const QString other = f.folder.makeLedger("Other", "2023");
        execSql(f.folder.file(other), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = "
                                      "'Freight' WHERE \"Account Number\" = 7");
        // Restaging from a different ledger brings its names over the earlier ones, still with 85
        // rows.
        StagingTables::StageChartOfAccounts(f.folder.file(other), f.acctsReport());
        QCOMPARE(queryValue(f.acctsReport(), "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                             "WHERE \"Account Number\" = 7"),
                 "Freight");
        QCOMPARE(queryValue(f.acctsReport(), "SELECT count(*) FROM \"Chart Of Accounts\""), 85);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestReportStaging)
#include "tst_report_staging.moc"
