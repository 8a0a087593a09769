/*
 * Tests of the report engine, from template to page to PDF. Each test builds a ReportFixture
 * ledger, posts entries, stages a report for a range of months, then loads a shipped template and
 * its staged data and lays them out with ReportLayout::lay, comparing the texts of the pages.
 * Faults are checked through errorOf, which turns a thrown ReportError into its description. PDFs
 * written by ReportPainter or exported from a ReportPreview are read back with pdftotext. The
 * preview tests cover counting pages after the first, export progress and Cancel, and laying out
 * again on a new page layout.
 */
#include "reports/ChartFigures.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPreview.h"
#include "reports/ReportTemplate.h"
#include "reports/StagingTables.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace tavrel;
using namespace tavrel::test;

namespace {

using Kind = ReportLine::Kind;

// A fixed print date, so every footer reads "Printed 06/30/2022" whatever day the tests run.
const QDate printed(2022, 6, 30);

// Lays out one template of the fixture folder, by file name, on its staged data. The page layout
// is the default unless one is given, as the landscape checks do.
ReportDocument layShipped(const ReportFixture& f, const QString& name,
                          const QPageLayout& page = ReportLayout::defaultPageLayout())
{
    // The template and the staging files it reads come from the same fixture folder.
    const ReportTemplate tpl = ReportTemplate::load(QDir(f.folder.path()).filePath(name));
    ReportData data = ReportData::load(tpl, f.folder.path());
    // The page fields come from the ledger's company, which is where the "Acme" heading on every
    // page comes from.
    data.pageFields = ReportData::companyOf(f.ledger());
    // Each layout uses the fixed print date, so the footers can be compared as exact strings.
    return ReportLayout::lay(tpl, data, page, printed);
}

// Returns the description of the ReportError the callable throws, or an empty string when it
// throws none. Any other exception is not caught here and reaches Qt Test.
QString errorOf(const std::function<void()>& run)
{
    // Only ReportError is caught, because the tests compare the message the user would see.
    try {
        run();
    } catch (const ReportError& e) {
        return e.description();
    }
    return {};
}

// The text of a PDF file as pdftotext reads it back, in the order it was drawn, every run of
// blanks and line breaks made one blank.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-raw", path, "-"});
    // When pdftotext cannot run or fails, the reason is returned in place of the text. Every
    // contains() check then fails and prints that reason in its message.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + p.readAllStandardError();
    // simplified() joins figures drawn as separate cells with single blanks, so "250.40 345.50
    // -95.10" can be matched as one string.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The texts of every page in page order, so counts such as that of the "March" header cover the
// whole document.
QStringList allTexts(const ReportDocument& doc)
{
    QStringList texts;
    for (const ReportPage& p : doc.pages())
        texts << p.texts();
    return texts;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    // Each shipped template must load and have at least one column. The fields it names must also
    // be found in the staged files, or ReportData::load throws and the test fails.
    void shippedTemplatesAreValid()
    {
        ReportFixture f;
        for (const char* name :
             {"income month sort.rpt", "expense month sort.rpt", "income statement.rpt",
              "income statement beside last year.rpt", "chart of accounts.rpt"}) {
            const ReportTemplate tpl =
                ReportTemplate::load(QDir(f.folder.path()).filePath(QString::fromLatin1(name)));
            // A template with no columns would load but lay out nothing.
            QVERIFY(!tpl.columns.isEmpty());
            // The result is thrown away: only the load must not throw.
            ReportData::load(tpl, f.folder.path()); // every field it names is staged
        }
    }

    // Each row gives a template's JSON and a fragment that the error must contain. Most rows share
    // a valid source and change one other part.
    void templateFaultsAreDescribed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const QByteArray source =
            R"("source": {"file": "\\Reports.mdb", "table": "Income Summary"})";
        // The document is cut off after its first key.
        QTest::newRow("not JSON") << QByteArray("{ \"source\": ") << "is not valid JSON";
        QTest::newRow("no columns") << "{" + source + "}"
                                    << "\"columns\" must be a list";
        // "\..\" climbs out of the application folder.
        QTest::newRow("file outside the folder")
            << QByteArray(
                   R"({"source": {"file": "\\..\\x.mdb", "table": "T"}, "columns": [{"field": "Day"}]})")
            << "must name a file of the application folder";
        // A template reads the staging files only: never a ledger, nor the blank ledger that
        // keeps the start-up password.
        for (const char* file : {"Ledger.mdb", "LedgerStartup.mdb", "Acme 2022 Ledger.mdb"})
            QTest::newRow(file)
                << QByteArray(
                       R"({"source": {"file": "\\)" + QByteArray(file) +
                       R"(", "table": "Company Setup"}, "columns": [{"field": "Password"}]})")
                << QStringLiteral("names the file \"\\%1\", which is not a report "
                                  "staging file")
                       .arg(QString::fromLatin1(file));
        // The "info" source is checked like the main source, so the blank ledger cannot be reached
        // through it either.
        QTest::newRow("info from the blank ledger")
            << "{" + source +
                   R"(, "info": {"file": "\\Ledger.mdb", "table": "Company Setup"}, "columns": [{"field": "Day"}]})"
            << "names the file \"\\Ledger.mdb\", which is not a report staging file";
        QTest::newRow("unknown format")
            << "{" + source + R"(, "columns": [{"field": "Day", "format": "roman"}]})"
            << "the format \"roman\" is unknown";
        QTest::newRow("total of a text column")
            << "{" + source +
                   R"(, "columns": [{"field": "Description"}], "totals": [{"label": "x", "sum": "Description"}]})"
            << "which is not an amount column";
        // "sum" names a field that is not among the columns.
        QTest::newRow("total summing no column")
            << "{" + source +
                   R"(, "columns": [{"field": "Income Amount", "format": "amount"}], "totals": [{"label": "x", "sum": "Amount", "column": "Income Amount"}]})"
            << "sums \"Amount\", which is not an amount column";
        // The total sums a column, and its "beside" amount sums the same column, so both would
        // print under "Income Amount".
        QTest::newRow("two amounts of a total under one column")
            << "{" + source +
                   R"(, "columns": [{"field": "Income Amount", "format": "amount"}], "totals": [{"label": "x", "sum": "Income Amount", "beside": [{"sum": "Income Amount"}]}]})"
            << "the total \"x\" has two amounts under \"Income Amount\"";
        // The expected fragment is only the template name, which the prefix already holds. This
        // row thus only requires that an overflowing width is refused with a ReportError.
        QTest::newRow("width beyond reckoning")
            << "{" + source + R"(, "columns": [{"field": "Day", "width": 1e999}]})"
            << "x.rpt";
        // Each width is a finite double, but 1e308 + 1e308 exceeds the largest double and becomes
        // infinity.
        QTest::newRow("widths adding up to infinity")
            << "{" + source +
                   R"(, "columns": [{"field": "Day", "width": 1e308}, {"field": "Description", "width": 1e308}]})"
            << "the widths of the columns add up to more than can be reckoned with";
        // A page header may use {info:...} only when the template gives an "info" source.
        QTest::newRow("info without info table")
            << "{" + source +
                   R"(, "columns": [{"field": "Day"}], "pageHeader": [{"text": "{info:Date Range}"}]})"
            << "\"info\" is not given";
    }
    // Every row is parsed under the name "x.rpt". The error must start with the common refusal and
    // contain the row's fragment.
    void templateFaultsAreDescribed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        const QString error = errorOf([&] { ReportTemplate::parse(json, "x.rpt"); });
        QVERIFY2(error.startsWith("The report template \"x.rpt\" cannot be used: "),
                 qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // A template planted in the data folder that names the blank ledger (which keeps the
    // start-up password) is refused before any file is opened: the password is not printed and
    // the file is not written (an index on the order fields).
    void plantedTemplateReadsNothingButTheStagingFiles()
    {
        ReportFixture f;
        const QString blank = f.folder.file(StoredFileName::DefaultLedger());
        // The blank ledger's schema (tables and indexes with their SQL) is read before and after.
        // An index made for the "order" field would show up as a new row.
        auto schemaOf = [](const QString& path) {
            return queryRows(path, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        };
        const QList<QVariantList> before = schemaOf(blank);
        // The planted file takes the place of the shipped income statement template in the fixture
        // folder.
        const QString planted = QDir(f.folder.path()).filePath("income statement.rpt");
        QFile::remove(planted);
        QFile file(planted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The template asks for the password column of the blank ledger, ordered by the password.
        file.write(R"({"source": {"file": "\\Ledger.mdb", "table": "Company Setup",
                      "order": ["Password"]}, "columns": [{"field": "Password"}]})");
        file.close();
        // The load goes through the context's shippedPath, the way the application finds
        // templates, and it must be refused with the staging-file message.
        const QString error = errorOf([&] {
            ReportData::load(ReportTemplate::load(f.context.shippedPath("\\income statement.rpt")),
                             f.folder.path());
        });
        QVERIFY2(error.contains("\"\\Ledger.mdb\", which is not a report staging file"),
                 qPrintable(error));
        // Equal schemas show that nothing was created in the blank ledger.
        QCOMPARE(schemaOf(blank), before);
        // The refusal came before the file was opened.
        QVERIFY(!DBEngine::isOpen(blank));
    }

    // Four faults: no template file, no table, no field and no data file. Each must name what is
    // missing.
    void missingTemplateOrStagedDataIsDescribed()
    {
        ReportFixture f;
        QVERIFY(errorOf([&] {
                    ReportTemplate::load(f.folder.path() + "/nothing.rpt");
                }).contains("\"nothing.rpt\" is missing"));
        const QByteArray noTable =
            R"({"source": {"file": "\\Reports.mdb", "table": "Gone"}, "columns": [{"field": "Day"}]})";
        // The table case is compared whole, so the "cannot be run" wording of data faults is fixed
        // here.
        QCOMPARE(
            errorOf([&] {
                ReportData::load(ReportTemplate::parse(noTable, "t.rpt"), f.folder.path());
            }),
            "The report \"t.rpt\" cannot be run: the file \"Reports.mdb\" has no table \"Gone\".");
        const QByteArray noField =
            R"({"source": {"file": "\\Reports.mdb", "table": "Income Summary"}, "columns": [{"field": "Colour"}]})";
        QVERIFY(errorOf([&] {
                    ReportData::load(ReportTemplate::parse(noField, "t.rpt"), f.folder.path());
                }).contains("has no field \"Colour\""));
        const QByteArray noFile =
            R"({"source": {"file": "\\Missing.mdb", "table": "T"}, "columns": [{"field": "Day"}]})";
        QVERIFY(errorOf([&] {
                    ReportData::load(ReportTemplate::parse(noFile, "t.rpt"), f.folder.path());
                }).contains("Missing.mdb"));
    }

    // Two March entries and one May entry, staged from March to May. April has no entries, yet it
    // still gets a header, a "No income entries" line and a 0.00 total. The grand total is 1200.50
    // + 3.25 + 800 = 2,003.75.
    void summaryGroupsByMonthWithTotals()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "1200.50");
        f.postIncome(3, 9, "Interest", 80, "3.25");
        f.postIncome(5, 1, "Rent received", 76, "800");
        f.stage("Income Summary", "March", "May");
        const ReportDocument doc = layShipped(f, "income month sort.rpt");
        // Seventeen lines fit on one page.
        QCOMPARE(doc.pageCount(), 1);
        const ReportPage page = doc.page(0);
        QCOMPARE(
            page.texts(),
            (QStringList{"Acme", "Income Summary", "March - May, 2022", "",
                         "Day Description Account Posted Amount", "March",
                         "4 Consulting 75 03/01/2022 1,200.50", "9 Interest 80 03/01/2022 3.25",
                         "Total March 1,203.75", "April", "No income entries", "Total April 0.00",
                         "May", "1 Rent received 76 05/01/2022 800.00", "Total May 800.00",
                         "Total Income for March - May, 2022 2,003.75",
                         "Printed 06/30/2022 Page 1 of 1"}));
        // Amounts stand right-aligned in their column, the same right edge on every line.
        const ReportCell& amount = page.linesOf(Kind::Detail).first()->cells.last();
        // The first March total is compared with the first March detail line.
        const ReportCell& total = page.linesOf(Kind::GroupFooter).first()->cells.last();
        QVERIFY(amount.alignRight && total.alignRight);
        // The right edge is x + width, and it must match for a detail amount and a group total.
        QCOMPARE(amount.x + amount.width, total.x + total.width);
    }

    // Account 75 is renamed, so its line reads "75 Sales".
    void incomeStatementShowsGroupsAndNetFigures()
    {
        ReportFixture f;
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Sales' "
                            "WHERE \"Account Number\" = 75");
        f.postIncome(3, 4, "Consulting", 75, "1000");
        f.postExpense(3, 5, "Rent", 5, "250.40");
        f.postExpense(4, 5, "Gifts", 55, "20");
        f.stage("Income Statement", "March", "April");
        // Net income subtracts both kinds of expense: 1000 - 250.40 - 20 = 729.60. Net taxable
        // income subtracts only deductible ones: 1000 - 250.40 = 749.60.
        const QStringList texts = layShipped(f, "income statement.rpt").page(0).texts();
        for (const char* expected : {"Deductible Expenses", "Total Deductible Expenses 250.40",
                                     "Total Non-Deductible Expenses 20.00", "75 Sales 1,000.00",
                                     "Total Taxable Income 1,000.00", "Net Income 729.60",
                                     "Net Taxable Income 749.60", "March - April, 2022"})
            QVERIFY2(texts.contains(QString::fromLatin1(expected)),
                     qPrintable(expected + (" not in: " + texts.join(" | "))));
    }

    // Last year's figures come from the second ledger of makeYearPair and are staged beside this
    // year's. The Change column is this year minus last year, e.g. 250.40 - 345.50 = -95.10 and
    // 929.60 - 539.50 = 390.10.
    void incomeStatementBesideLastYearPrintsBothYearsAndTheChange()
    {
        ReportFixture f;
        const ChartFigures lastYear = ChartFigures::read(f.makeYearPair());
        f.stage("Income Statement", "March", "April", &lastYear);
        const ReportDocument doc = layShipped(f, "income statement beside last year.rpt");
        // Both years and their changes still fit on one page.
        QCOMPARE(doc.pageCount(), 1);
        const QStringList texts = doc.page(0).texts();
        for (const char* expected :
             {"March - April, 2022", "Beside March - April, 2021",
              "Account Account Name This Year Last Year Change", "Deductible Expenses",
              "Total Deductible Expenses 250.40 345.50 -95.10",
              "Total Non-Deductible Expenses 20.00 15.00 5.00",
              "Total Taxable Income 1,200.00 900.00 300.00",
              "Total Non-Taxable Income 0.00 0.00 0.00", "Net Income 929.60 539.50 390.10",
              "Net Taxable Income 949.60 554.50 395.10"})
            QVERIFY2(texts.contains(QString::fromLatin1(expected)),
                     qPrintable(expected + (" not in: " + texts.join(" | "))));
        // Account lines start with their number. Account 60 has nothing this year and 15.00 last
        // year, so 0.00 - 15.00 = -15.00.
        for (const QString& text : texts)
            if (text.startsWith("60 ") || text.startsWith("75 "))
                QVERIFY2(text.endsWith(text.startsWith("60") ? " 0.00 15.00 -15.00"
                                                             : " 1,200.00 900.00 300.00"),
                         qPrintable(text));
        // The same on paper, as pdftotext reads the PDF.
        const QString pdf = f.folder.path() + "/beside.pdf";
        // The same document is drawn to PDF, so the three figure columns must also survive drawing
        // and be read back in order.
        ReportPainter::writePdf(doc, pdf);
        const QString printedText = pdfText(pdf);
        for (const char* expected :
             {"This Year Last Year Change", "Total Deductible Expenses 250.40 345.50 -95.10",
              "Net Income 929.60 539.50 390.10", "Net Taxable Income 949.60 554.50 395.10",
              "Beside March - April, 2021"})
            QVERIFY2(printedText.contains(QString::fromLatin1(expected)),
                     qPrintable(expected + (" not in: " + printedText)));
    }

    // 150 March entries on days 1 to 28 and ten April entries, enough for several pages.
    void pageBreaksRepeatHeaders()
    {
        ReportFixture f;
        // A raw Income Amount of 10000 prints as 1.00: the 150 entries total 150.00, and the ten
        // entries of 20000 total 20.00.
        for (int i = 1; i <= 150; ++i)
            execSql(f.ledger(),
                    "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", "
                    "\"Account Number\", \"Income Amount\") VALUES (?1, ?2, 75, 10000)",
                    {i % 28 + 1, QString("Entry %1").arg(i)});
        for (int i = 1; i <= 10; ++i)
            execSql(f.ledger(),
                    "INSERT INTO \"Apr Income\" (\"Day\", \"Description\", "
                    "\"Account Number\", \"Income Amount\") VALUES (1, 'April', 75, 20000)");
        f.stage("Income Summary", "March", "April");
        const ReportDocument doc = layShipped(f, "income month sort.rpt");
        const int pages = doc.pageCount();
        // At least three pages are needed for a break inside March as well as one later on.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        int details = 0;
        for (int p = 0; p < pages; ++p) {
            const ReportPage page = doc.page(p);
            // Heading, title, one column header and footer on every page, not only the first.
            QCOMPARE(page.lines[0].text(), "Acme"); // the ledger's company on every page
            QCOMPARE(page.lines[1].text(), "Income Summary");
            QCOMPARE(page.linesOf(Kind::ColumnHeader).size(), 1);
            // The last line of each page is its footer, numbered against the final page count.
            QCOMPARE(page.lines.last().text(),
                     QString("Printed 06/30/2022 Page %1 of %2").arg(p + 1).arg(pages));
            details += int(page.linesOf(Kind::Detail).size());
            // No line reaches below the page. The 0.01 allows for rounding of the floating
            // positions.
            for (const ReportLine& l : page.lines)
                QVERIFY(l.y + l.height <= doc.pageSize.height() + 0.01);
        }
        // 150 + 10 = 160: no detail line is lost or repeated at a break.
        QCOMPARE(details, 160);
        // Page two still holds March entries, so its group header repeats with "(continued)".
        QCOMPARE(doc.page(1).linesOf(Kind::GroupHeader).first()->text(), "March (continued)");
        const QStringList texts = allTexts(doc);
        QVERIFY(texts.contains("Total March 150.00"));
        QVERIFY(texts.contains("Total April 20.00"));
        QVERIFY(texts.contains("Total Income for March - April, 2022 170.00"));
        // The plain "March" header stands only once, and later pages carry the "(continued)" form.
        QCOMPARE(texts.count("March"), 1);

        // Landscape holds fewer lines a page: laid out again, more pages, same figures.
        QPageLayout landscape = doc.pageLayout;
        landscape.setOrientation(QPageLayout::Landscape);
        const ReportDocument wide = layShipped(f, "income month sort.rpt", landscape);
        QVERIFY(wide.pageCount() > pages);
        QVERIFY(allTexts(wide).contains("Total Income for March - April, 2022 170.00"));
    }

    // The chart of accounts is staged from the ledger into the accounts report file before the
    // template is laid out.
    void chartGroupsByCaption()
    {
        ReportFixture f;
        StagingTables::StageChartOfAccounts(f.ledger(), f.acctsReport());
        const ReportDocument doc = layShipped(f, "chart of accounts.rpt");
        QStringList headers;
        for (const ReportPage& p : doc.pages())
            for (const ReportLine* l : p.linesOf(Kind::GroupHeader))
                headers << l->text();
        // Repeated headers are dropped, so each caption should appear once, in this order.
        headers.removeIf([](const QString& h) { return h.endsWith("(continued)"); });
        QCOMPARE(headers,
                 (QStringList{"Deductible Expense Accounts", "Non-Deductible Expense Accounts",
                              "Taxable Income Accounts", "Non-Taxable Income Accounts"}));
    }

    // The same check runs for the income and the expense summary templates.
    void entriesOfAMonthComeInDayOrder_data()
    {
        QTest::addColumn<bool>("income");
        QTest::newRow("income summary") << true;
        QTest::newRow("expense summary") << false;
    }
    // Entries are posted out of order. Two fall on day 4 and must keep their posting order (A
    // before B), and April follows March.
    void entriesOfAMonthComeInDayOrder()
    {
        QFETCH(bool, income);
        ReportFixture f;
        f.post(3, 9, "Late", 5, "1", income);
        f.post(3, 4, "Early A", 5, "2", income);
        f.post(4, 2, "April", 5, "3", income);
        f.post(3, 4, "Early B", 5, "4", income);
        f.post(3, 1, "First", 5, "5", income);
        const QString report = income ? "Income Summary" : "Expense Summary";
        f.stage(report, "March", "April");
        const ReportPage page =
            layShipped(f, income ? "income month sort.rpt" : "expense month sort.rpt").page(0);
        QStringList order;
        for (const ReportLine* l : page.linesOf(Kind::Detail))
            order << l->cells[1].text;
        // By day; entries of one day as they were posted.
        QCOMPARE(order, (QStringList{"First", "Early A", "Early B", "Late", "April"}));
    }

    // The largest amounts an entry may hold, their totals, a reference of the full 15 characters
    // and long texts, read back from the PDF the user gets.
    void widestFiguresAndLongTextsArePrintedWhole()
    {
        // A payee and a description too long for their columns, the largest amount, and a
        // 15-character reference.
        ReportFixture f;
        const QString payee =
            "Northern Consolidated Equipment Leasing and Finance Company of Greater Portland";
        const QString reference = "INV-2022-004711";
        QCOMPARE(reference.size(), 15);
        // Three January entries and one February entry of 9,000,000,000.00 each, so January totals
        // 27,000,000,000.00.
        for (int month : {1, 1, 1, 2}) {
            f.postExpense(month, 3, payee, 5, "9000000000.00");
            // Each UPDATE sets the reference on every row of that month's expense table, so all
            // four entries carry it and the PDF holds it four times.
            execSql(f.ledger(),
                    QString("UPDATE \"%1\" SET \"Reference Number\" = ?1")
                        .arg(MonthTableSet::of(MonthIndex(month)).expenseTable),
                    {reference});
        }
        const QString description = "Consulting for the reorganisation of the warehouse, "
                                    "inventory count and year-end stock valuation";
        // 9000000000.00 - 8999999999.99 leaves a January total of 0.01.
        f.postIncome(1, 5, description, 75, "9000000000.00");
        f.postIncome(1, 6, "Refund", 75, "-8999999999.99");

        f.stage("Expense Summary", "January", "February");
        const QString expenses = f.folder.path() + "/expenses.pdf";
        ReportPainter::writePdf(layShipped(f, "expense month sort.rpt"), expenses);
        const QString text = pdfText(expenses);
        // U+2026 is the ellipsis. Its absence shows that no text was cut short to fit.
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        for (const QString& whole :
             {QString("Total January 27,000,000,000.00"),
              QString("Total February 9,000,000,000.00"),
              QString("Total Expenses for January - February, 2022 36,000,000,000.00"),
              QString("9,000,000,000.00"), reference, payee, QString("Acme")})
            QVERIFY2(text.contains(whole), qPrintable(whole + " not in: " + text));
        // Exactly four, one per entry, so the reference is never split or printed twice.
        QCOMPARE(text.count(reference), 4);

        f.stage("Income Summary", "January", "January");
        const QString income = f.folder.path() + "/income.pdf";
        ReportPainter::writePdf(layShipped(f, "income month sort.rpt"), income);
        const QString incomeText = pdfText(income);
        QVERIFY2(!incomeText.contains(QChar(0x2026)), qPrintable(incomeText));
        for (const QString& whole :
             {description, QString("-8,999,999,999.99"), QString("Total January 0.01")})
            QVERIFY2(incomeText.contains(whole), qPrintable(whole + " not in: " + incomeText));
    }

    // A PDF must start with the "%PDF" header. When the folder is missing, the error names only
    // the file.
    void pdfIsWrittenOrFailureDescribed()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "1200.50");
        f.stage("Income Summary", "March", "");
        const ReportDocument doc = layShipped(f, "income month sort.rpt");
        const QString path = f.folder.path() + "/summary.pdf";
        ReportPainter::writePdf(doc, path);
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The file starts with the PDF header, so what was written is a PDF and not an empty or
        // partial file.
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        QVERIFY(errorOf([&] {
                    ReportPainter::writePdf(doc, f.folder.path() + "/no/such/x.pdf");
                }).startsWith("The PDF file \"x.pdf\" cannot be written"));
    }

    // The preview shows its first page before the rest are counted. Whatever is printed or
    // exported meanwhile carries the real page count on every page, and so does the preview once
    // the count is known.
    void pageCountsAreRightOnEveryPageCountedAfterTheFirst()
    {
        // 400 entries of one month make at least six pages, enough to count after the first.
        ReportFixture f;
        // The day is 28 - i % 28, so i = 27, 55, 83 fall on day 1 and are the first three entries
        // in day order.
        for (int i = 1; i <= 400; ++i)
            execSql(f.ledger(),
                    "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", \"Reference Number\", "
                    "\"Account Number\", \"Amount\") VALUES (?1, ?2, ?3, 5, 10000)",
                    {28 - i % 28, QString("Payee %1").arg(i), QString("R%1").arg(i)});
        f.stage("Expense Summary", "March", "March");
        const ReportTemplate tpl =
            ReportTemplate::load(QDir(f.folder.path()).filePath("expense month sort.rpt"));
        ScriptedMessageBoxes boxes;
        ReportPreview preview(tpl, ReportData::load(tpl, f.folder.path()), printed, boxes);
        preview.show();
        // After show() only the first page has been laid out.
        QVERIFY(!preview.document().counted()); // only the first page so far

        const QString path = f.folder.path() + "/summary.pdf";
        // Exporting needs every page, so the document is counted before the file is written.
        preview.exportPdfTo(path);
        const int pages = preview.document().pageCount();
        QVERIFY2(pages >= 6, qPrintable(QString::number(pages)));
        const QString text = pdfText(path);
        QVERIFY(!text.contains(QChar(0x2026)));
        // One footer per page, so no page was drawn with a count that was not yet known.
        QCOMPARE(text.count(QRegularExpression("Page \\d+ of \\d+")), pages);
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QString("Page %1 of %2").arg(p).arg(pages)),
                     qPrintable(QString::number(p)));
        // Counted: the page the preview showed first now says how many there are.
        QCOMPARE(preview.document().page(0).lines.last().text(),
                 QString("Printed 06/30/2022 Page 1 of %1").arg(pages));

        // Entries across all pages, in day order and posting order within a day.
        QList<int> days;
        QStringList payees;
        for (const ReportPage& page : preview.document().pages())
            for (const ReportLine* l : page.linesOf(Kind::Detail)) {
                days << l->cells[0].text.toInt();
                payees << l->cells[1].text;
            }
        QCOMPARE(days.size(), 400);
        QVERIFY(std::is_sorted(days.begin(), days.end()));
        // Posting order within day 1: i = 27, 55, 83.
        QCOMPARE(payees.mid(0, 3), (QStringList{"Payee 27", "Payee 55", "Payee 83"}));
        // No message box means no fault was shown during the export.
        QVERIFY(boxes.shown().isEmpty());
    }

    // A long PDF export shows its progress in a dialog with Cancel, which the windows can be
    // used through (it handles events as it moves on); Cancel leaves the file saved before.
    void pdfExportShowsProgressAndCanBeCancelled()
    {
        // As in the counting test, 400 entries fill many pages, so the export is long enough to
        // show progress.
        ReportFixture f;
        for (int i = 1; i <= 400; ++i)
            execSql(f.ledger(),
                    "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", \"Reference Number\", "
                    "\"Account Number\", \"Amount\") VALUES (?1, ?2, ?3, 5, 10000)",
                    {1 + i % 28, QString("Payee %1").arg(i), QString("R%1").arg(i)});
        f.stage("Expense Summary", "March", "March");
        const ReportTemplate tpl =
            ReportTemplate::load(QDir(f.folder.path()).filePath("expense month sort.rpt"));
        ScriptedMessageBoxes boxes;
        ReportPreview preview(tpl, ReportData::load(tpl, f.folder.path()), printed, boxes);
        preview.show();
        const QString path = f.folder.path() + "/summary.pdf";
        {
            // A file already at the path, which a cancelled export must leave untouched.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the PDF saved before");
        }
        QStringList seen;
        // The timer fires only when the export handles events while the progress dialog is up. It
        // records the label and the maximum, then presses Cancel.
        QTimer::singleShot(0, &preview, [&] {
            auto* progress = preview.findChild<QProgressDialog*>();
            if (!progress)
                return;
            seen << progress->labelText() << QString::number(progress->maximum());
            progress->cancel();
        });
        preview.exportPdfTo(path);
        // Two values show that the callback found the progress dialog.
        QCOMPARE(seen.size(), 2);
        QVERIFY2(
            QRegularExpression("^Exporting page \\d+ of \\d+ to PDF...$").match(seen[0]).hasMatch(),
            qPrintable(seen[0]));
        // The dialog's range is the counted number of pages.
        QCOMPARE(seen[1].toInt(), preview.document().pageCount());
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), "the PDF saved before");
        // The old file is the only PDF left, hidden files included, so nothing written before
        // Cancel stays behind.
        QCOMPARE(QDir(f.folder.path()).entryList({"*.pdf*", ".*.pdf*"}, QDir::Files | QDir::Hidden),
                 QStringList{"summary.pdf"});

        // Not stopped: the whole report.
        preview.exportPdfTo(path);
        QCOMPARE(pdfText(path).count(QRegularExpression("Page \\d+ of \\d+")),
                 preview.document().pageCount());
    }

    // Page turning stops at the last page, zoom is kept, and a new page layout lays the report out
    // again.
    void previewTurnsPagesAndRelaysOut()
    {
        ReportFixture f;
        StagingTables::StageChartOfAccounts(f.ledger(), f.acctsReport());
        const ReportTemplate tpl =
            ReportTemplate::load(QDir(f.folder.path()).filePath("chart of accounts.rpt"));
        ScriptedMessageBoxes boxes;
        ReportPreview preview(tpl, ReportData::load(tpl, f.folder.path()), printed, boxes);
        preview.show();
        const int pages = preview.pageCount();
        QVERIFY(pages >= 2);
        preview.setCurrentPage(pages);
        QCOMPARE(preview.currentPage(), pages);
        // A page beyond the last is clamped to the last.
        preview.setCurrentPage(pages + 5);
        QCOMPARE(preview.currentPage(), pages);
        preview.setZoomFactor(2.0);
        QCOMPARE(preview.zoomFactor(), 2.0);
        QPageLayout landscape = preview.document().pageLayout;
        landscape.setOrientation(QPageLayout::Landscape);
        // Turned to landscape, the chart takes more pages.
        preview.applyPageLayout(landscape);
        QVERIFY(preview.pageCount() > pages);
        QCOMPARE(preview.document().pageLayout.orientation(), QPageLayout::Landscape);

        // Export through the file dialog, as the user does.
        const QString path = f.folder.path() + "/chart.pdf";
        QFileDialog* dialog = preview.ExportPdf();
        // The Qt file dialog, unlike a native one, can be filled in and accepted from code.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        // Over 1000 bytes means the report was written, not only an empty file.
        QVERIFY(QFileInfo(path).size() > 1000);
        QVERIFY(boxes.shown().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot of TestReportEngine.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
