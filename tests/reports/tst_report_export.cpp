/*
 * Tests the export of staged reports to CSV files and xlsx workbooks by reading each written file
 * back with an outside Python reader and comparing it cell by cell with figures from the staging
 * tables. Each test builds its own ReportFixture, posts entries, stages one report, loads the
 * template and its data through load(), calls a ReportExport writer with the shared print date,
 * then inspects the result through readBack() or csvRows(). Beyond plain contents the tests cover
 * quoting of formula-like text, the byte order mark, a write that runs out of room in a child
 * process, the exact double stored for each amount, and the preview's save dialogs and offered
 * file names.
 */
#include "data/FileSizeLimit.h"
#include "reports/ChartFigures.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportExport.h"
#include "reports/ReportPreview.h"
#include "reports/ReportTemplate.h"
#include "reports/StagingTables.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QCryptographicHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Print date handed to every writer and to suggestedName, so each run produces the same output.
const QDate printed(2022, 6, 30);

// Template and data travel together because ReportData::load needs the template that was read
// first.
struct Loaded
{
    ReportTemplate tpl;
    ReportData data;
};

// Loads the named template from the fixture's folder, then the data staged for it, then replaces
// pageFields with the ledger's company fields; the tests expect the first heading line to read
// Acme.
Loaded load(const ReportFixture& f, const QString& templateName)
{
    Loaded l{ReportTemplate::load(QDir(f.folder.path()).filePath(templateName)), {}};
    l.data = ReportData::load(l.tpl, f.folder.path());
    l.data.pageFields = ReportData::companyOf(f.ledger());
    return l;
}

// What an outside reader makes of a file: python3's csv module, or openpyxl for a workbook
// (each cell as [type, value, number format]; type "n" number, "s" text, "d" date).
QJsonArray readBack(const QString& path)
{
    // utf-8-sig drops a leading byte order mark, and strict=True makes badly quoted CSV raise, so
    // the script exits nonzero. Date cells become ISO text because JSON has no date type. CSV
    // output is a bare array; a workbook gives an object with its title and rows.
    static const char* script = R"(
import csv, json, sys
path = sys.argv[1]
if path.endswith('.csv'):
    with open(path, newline='', encoding='utf-8-sig') as f:
        print(json.dumps(list(csv.reader(f, strict=True))))
else:
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    rows = []
    for row in ws.iter_rows():
        rows.append([[c.data_type, c.value if c.data_type != 'd' else c.value.date().isoformat(),
                      c.number_format] for c in row])
    print(json.dumps({'title': ws.title, 'rows': rows}))
)";
    // Debian's interpreter, which has python3-openpyxl, even where another comes first on PATH.
    const QString python =
        QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : "python3";
    QProcess p;
    // With -c the script runs from the argument, and the file path becomes its sys.argv[1].
    p.start(python, {"-c", script, path});
    // A timeout or a failed run logs the interpreter's errors and returns an empty array, which
    // callers catch through their emptiness or size checks.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    // For a workbook only the rows are returned and the sheet title is dropped.
    return doc.isArray() ? doc.array() : doc.object().value("rows").toArray();
}

// Flattens a CSV read-back to strings. Workbook cells are arrays, which toString turns into empty
// text, so this only suits CSV files.
QList<QStringList> csvRows(const QString& path)
{
    QList<QStringList> rows;
    for (const QJsonValue& r : readBack(path)) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray())
            cells << c.toString();
        rows << cells;
    }
    return rows;
}

// An unreadable file hashes to an empty array, which never equals a real file's SHA-256.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// Formats a stored amount the way Currency prints it, to build expected cells from staged
// integers.
QString amountText(qint64 stored)
{
    return Currency::fromStored(stored).toString();
}

// The workbook's cell value of an amount is the double nearest to its two-decimal text.
double cellValueOf(const char* amount)
{
    // Parses in the C locale so the decimal point is always '.', whatever the system locale.
    return QLocale::c().toDouble(money(amount).toString());
}

} // namespace

// QtTest runs each private slot as one test, and every test makes its own fixture, so no state
// carries from one test to the next.
class TestReportExport : public QObject
{
    Q_OBJECT

private slots:
    // Descriptions with a comma, doubled quotes and an embedded line break must survive a strict
    // CSV reader unchanged.
    void csvReadBackEqualsTheStagedRows()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting, \"urgent\"", 75, "1200.50");
        f.postIncome(3, 9, QString::fromUtf8("Café\nrefund"), 80, "0.07");
        f.postIncome(5, 1, "Rent received", 76, "800");
        f.stage("Income Summary", "March", "May");
        const Loaded l = load(f, "income month sort.rpt");
        const QString path = f.folder.path() + "/summary.csv";
        ReportExport::writeCsv(l.tpl, l.data, printed, path);

        // Heading lines are padded to the five detail columns, so every record has the same field
        // count.
        QList<QStringList> expected{{"Acme", "", "", "", ""},
                                    {"Income Summary", "", "", "", ""},
                                    {"March - May, 2022", "", "", "", ""},
                                    {"", "", "", "", ""},
                                    {"Day", "Description", "Account", "Posted", "Amount"}};
        // The detail rows are the staged rows, field by field, in the report's order.
        QString month;
        QString monthTotal;
        // Ordering by month number, day and then rowid keeps entries on the same day in posting
        // order, as the report lists them.
        const QList<QVariantList> staged = queryRows(
            f.reports(), "SELECT \"Month\", \"Day\", \"Description\", \"Account Number\", "
                         "\"Post Date\", \"Income Amount\" FROM \"Income Summary\" "
                         "ORDER BY \"Month Number\", \"Day\", rowid");
        // April has no entries, so staging adds one row for it with a null Day.
        QCOMPARE(staged.size(), 4); // three entries and April's placeholder
        // Month totals: March 1200.50 + 0.07 = 1200.57, April none, May 800.00; together they give
        // the grand total 2000.57.
        const QStringList totals{"1200.57", "0.00", "800.00"};
        // Starts at -1 so the first change of month emits a month heading but no total line.
        int group = -1;
        for (const QVariantList& r : staged) {
            if (r[0].toString() != month) {
                if (group >= 0)
                    expected << QStringList{"Total " + month, "", "", "", totals[group]};
                month = r[0].toString();
                ++group;
                expected << QStringList{month, "", "", "", ""};
            }
            // A null Day marks the placeholder row of an empty month.
            if (r[1].isNull()) {
                expected << QStringList{"No income entries", "", "", "", ""};
                continue;
            }
            expected << QStringList{r[1].toString(), r[2].toString(), r[3].toString(),
                                    r[4].toString(), amountText(r[5].toLongLong())};
        }
        // The last month's total is only emitted after the loop, since no later month change
        // triggers it.
        expected << QStringList{"Total " + month, "", "", "", totals[group]};
        expected << QStringList{"Total Income for March - May, 2022", "", "", "", "2000.57"};
        QCOMPARE(csvRows(path), expected);
        // RFC 4180: CRLF after every record, the quoted line break kept inside its field.
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The final record is also ended by CRLF.
        QVERIFY(bytes.endsWith("2000.57\r\n"));
        // Inside a quoted field each quote is doubled, and the account number that follows stays
        // unquoted.
        QVERIFY(bytes.contains(",\"Consulting, \"\"urgent\"\"\",75,"));
        QVERIFY(bytes.contains(QString::fromUtf8("\"Café\nrefund\"").toUtf8()));
    }

    // A payee or description from a bank statement that a spreadsheet would run as a formula is
    // written as text, quoted with an apostrophe before it (OWASP); amounts below zero stay
    // numbers. The file begins with the UTF-8 byte order mark, so accents show as written.
    void csvQuotesFormulasAndCarriesAByteOrderMark()
    {
        ReportFixture f;
        // Each description starts with a character a spreadsheet would treat as the start of a
        // formula; the amount -5 checks that negative numbers are not treated the same way.
        f.postExpense(3, 1, "=cmd|' /C calc'!A0", 5, "10");
        f.postExpense(3, 2, "+49 Telecom", 5, "20");
        f.postExpense(3, 3, "-refund", 5, "-5");
        f.postExpense(3, 4, "@SUM(A1:A9)", 5, "1");
        f.postExpense(3, 5, "\tTab", 5, "2");
        f.postExpense(3, 6, QString::fromUtf8("Café Müller"), 5, "3");
        f.stage("Expense Summary", "March", "March");
        const Loaded l = load(f, "expense month sort.rpt");
        const QString path = f.folder.path() + "/expenses.csv";
        ReportExport::writeCsv(l.tpl, l.data, printed, path);
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The three bytes are the UTF-8 byte order mark, and the first field follows them
        // unquoted.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                                 "Acme,"));
        // Every formula-like field gets an apostrophe in front and is quoted, while the negative
        // amount ends its record with no prefix.
        for (const char* field :
             {",\"'=cmd|' /C calc'!A0\",", ",\"'+49 Telecom\",", ",\"'-refund\",",
              ",\"'@SUM(A1:A9)\",", ",\"'\tTab\",", ",-5.00\r\n"})
            QVERIFY2(bytes.contains(field), field);
        // Accented text with no formula-like first character is written unquoted and byte for
        // byte.
        QVERIFY(bytes.contains(QString::fromUtf8(",Café Müller,").toUtf8()));
        QList<QStringList> details;
        // Keeps only detail rows, those with a decimal amount in column 5 and a positive day in
        // column 0. Heading and total lines fail one test or the other; "Total ..." converts to
        // day 0.
        for (const QStringList& r : csvRows(path))
            if (r.value(5).contains(u'.') && r.value(0).toInt() > 0)
                details << QStringList{r[1], r[5]};
        QCOMPARE(details, (QList<QStringList>{{"'=cmd|' /C calc'!A0", "10.00"},
                                              {"'+49 Telecom", "20.00"},
                                              {"'-refund", "-5.00"},
                                              {"'@SUM(A1:A9)", "1.00"},
                                              {"'\tTab", "2.00"},
                                              {QString::fromUtf8("Café Müller"), "3.00"}}));
    }

    // Saving over a report on a disk with too little room (here the file size limit, which the
    // system reports as the disk full does) says the disk is full and leaves the report saved
    // before as it was, with no work file beside it.
    void saveOnAFullDiskSaysSoAndKeepsTheOldFile_data()
    {
        // Runs the test once for each export format.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("CSV") << "csv";
        QTest::newRow("workbook") << "xlsx";
    }

    void saveOnAFullDiskSaysSoAndKeepsTheOldFile()
    {
        QFETCH(QString, suffix);
        ReportFixture f;
        // Three thousand entries make the file large enough that half its size is reached partway
        // through the write.
        for (int i = 0; i < 3000; ++i)
            f.postIncome(3, 1 + i % 28, QStringLiteral("Consulting %1 for the spring").arg(i), 75,
                         "12.34");
        f.stage("Income Summary", "March", "March");
        const Loaded l = load(f, "income month sort.rpt");
        const QString folder = f.folder.path() + "/saved";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/summary." + suffix;
        // Both writers take the same arguments, so one function pointer serves either format.
        auto write = suffix == u"csv" ? &ReportExport::writeCsv : &ReportExport::writeXlsx;
        // The report saved before: a short one, that fits.
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the report saved before\r\n");
        }
        // Hash of the old file, to prove later that it was left byte for byte as it was.
        const QByteArray before = hashOf(path);
        // Every row read before the child starts, so it only writes.
        const QString scratch = f.folder.path() + "/whole." + suffix;
        write(l.tpl, l.data, printed, scratch);
        // Full size of the export; the child below gets half of it as its file size limit.
        const qint64 whole = QFileInfo(scratch).size();
        QVERIFY(whole > 10000);
        const ChildEnding ending = runWithFileSizeLimit(whole / 2, [&]() -> QString {
            // The check below expects the child to end with no signal, so going past the limit
            // must show up as a failed write.
            IgnoreFileSizeLimitSignal();
            // The parent gets back the ReportError description as text, or "saved" when no error
            // is thrown.
            try {
                write(l.tpl, l.data, printed, path);
            } catch (const ReportError& e) {
                return e.description();
            }
            return QStringLiteral("saved");
        });
        QCOMPARE(ending.signal, 0);
        // The message names the target path with the platform's native separators.
        QCOMPARE(ending.text,
                 QStringLiteral("The report could not be saved as \"%1\": the disk is full. Make "
                                "room on it, or save the report on another disk.")
                     .arg(QDir::toNativeSeparators(path)));
        QCOMPARE(hashOf(path), before);
        // Hidden files count too, so a work file left over from the failed write would show up
        // here.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"summary." + suffix});
    }

    void workbookHoldsNumbersAndTheReportsTotals()
    {
        ReportFixture f;
        // Names account 75 Sales so that its line can be identified by its label.
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Sales' "
                            "WHERE \"Account Number\" = 75");
        f.postIncome(3, 4, "Consulting", 75, "1000");
        f.postIncome(4, 4, "Consulting", 75, "0.07");
        f.postExpense(3, 5, "Rent", 5, "250.40");
        f.postExpense(4, 5, "Gifts", 55, "20");
        // Falls in June, outside March to April, so none of the expected amounts includes it.
        f.postIncome(6, 1, "Outside the period", 75, "999");
        f.stage("Income Statement", "March", "April");
        const Loaded l = load(f, "income statement.rpt");
        const QString path = f.folder.path() + "/statement.xlsx";
        ReportExport::writeXlsx(l.tpl, l.data, printed, path);

        const QJsonArray rows = readBack(path);
        QVERIFY(!rows.isEmpty());
        // Value of the cell at row r, column c: the middle element of the script's type, value and
        // format triple.
        auto text = [&](int r, int c) { return rows[r].toArray()[c].toArray()[1].toString(); };
        QCOMPARE(text(0, 0), "Acme");
        QCOMPARE(text(1, 0), "Income Statement");
        QCOMPARE(text(2, 0), "March - April, 2022");
        // Row 3 is the blank line between the headings and the column titles.
        QCOMPARE(text(4, 0), "Account");
        QCOMPARE(text(4, 2), "Amount");
        // Every line that carries an amount: label (or account name) and the number.
        QList<std::pair<QString, double>> amounts;
        for (const QJsonValue& row : rows) {
            const QJsonArray cells = row.toArray();
            // Skips lines with no amount, such as group headings and blank lines.
            if (cells.size() < 3 || cells[2].toArray()[1].isNull())
                continue;
            const QJsonArray amount = cells[2].toArray();
            if (amount[0].toString() == "s")
                continue; // the headings
            QCOMPARE(amount[0].toString(), "n");
            QCOMPARE(amount[2].toString(), "#,##0.00");
            // An account's name, or the label of a total line in the first column.
            const bool account = cells[0].toArray()[0].toString() == "n";
            const QString label = cells[account ? 1 : 0].toArray()[1].toString();
            amounts.append({label, amount[1].toDouble()});
        }
        // Net Income is 1000.07 − 250.40 − 20 = 729.67; Net Taxable Income leaves out the
        // non-deductible 20, giving 749.67.
        const QList<std::pair<QString, double>> expected{
            {"Contract Labor", cellValueOf("250.40")},
            {"Total Deductible Expenses", cellValueOf("250.40")},
            {"", cellValueOf("20")}, // account 55 has no name
            {"Total Non-Deductible Expenses", cellValueOf("20")},
            {"Sales", cellValueOf("1000.07")},
            {"Total Taxable Income", cellValueOf("1000.07")},
            {"Net Income", cellValueOf("729.67")},
            {"Net Taxable Income", cellValueOf("749.67")}};
        QCOMPARE(amounts.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(amounts[i].first, expected[i].first);
            // Exact double comparison: each cell must hold the double nearest the amount's
            // two-decimal text.
            QCOMPARE(amounts[i].second, expected[i].second);
        }
        // The net figures are the staged ones.
        const QVariantList info = queryRows(f.reports(), "SELECT \"Total Income\", \"Total "
                                                         "Taxable Income\" FROM \"Report Info\"")
                                      .first();
        // The staged net figures match the workbook's last two lines.
        QCOMPARE(amountText(info[0].toLongLong()), "729.67");
        QCOMPARE(amountText(info[1].toLongLong()), "749.67");
        // Account numbers are numbers too.
        QCOMPARE(rows[6].toArray()[0].toArray()[0].toString(), "n");
    }

    void besideLastYearCarriesLastYearAndChangeAsNumbers()
    {
        ReportFixture f;
        // Builds a second ledger for the year before and returns its path; its figures feed the
        // comparison columns.
        const QString last = f.makeYearPair();
        const ChartFigures lastYear = ChartFigures::read(last);
        f.stage("Income Statement", "March", "April", &lastYear);
        const Loaded l = load(f, "income statement beside last year.rpt");
        auto name = [&](const QString& ledger, int account) {
            return queryValue(ledger,
                              "SELECT \"Account Name\" FROM \"Chart Of Accounts\" WHERE "
                              "\"Account Number\" = ?1",
                              {account})
                .toString();
        };
        const QStringList blank{"", "", "", "", ""};
        // A line with only its first column filled, as headings and group titles are written.
        auto line = [&](const QString& first) {
            QStringList r = blank;
            r[0] = first;
            return r;
        };
        // Change is this year minus last year, e.g. 250.40 − 300.00 = −49.60. Account 60 is only
        // named in last year's ledger. Net Income last year is 900 − 345.50 − 15 = 539.50.
        const QList<QStringList> expected{
            line("Acme"),
            line("Income Statement"),
            line("March - April, 2022"),
            line("Beside March - April, 2021"),
            blank,
            {"Account", "Account Name", "This Year", "Last Year", "Change"},
            line("Deductible Expenses"),
            {"5", name(f.ledger(), 5), "250.40", "300.00", "-49.60"},
            {"20", name(f.ledger(), 20), "0.00", "45.50", "-45.50"},
            {"Total Deductible Expenses", "", "250.40", "345.50", "-95.10"},
            line("Non-Deductible Expenses"),
            {"55", name(f.ledger(), 55), "20.00", "0.00", "20.00"},
            {"60", name(last, 60), "0.00", "15.00", "-15.00"},
            {"Total Non-Deductible Expenses", "", "20.00", "15.00", "5.00"},
            line("Taxable Income"),
            {"75", name(f.ledger(), 75), "1200.00", "900.00", "300.00"},
            {"Total Taxable Income", "", "1200.00", "900.00", "300.00"},
            line("Non-Taxable Income"),
            {"85", name(f.ledger(), 85), "0.00", "0.00", "0.00"},
            {"Total Non-Taxable Income", "", "0.00", "0.00", "0.00"},
            {"Net Income", "", "929.60", "539.50", "390.10"},
            {"Net Taxable Income", "", "949.60", "554.50", "395.10"}};
        const QString csv = f.folder.path() + "/beside.csv";
        ReportExport::writeCsv(l.tpl, l.data, printed, csv);
        QCOMPARE(csvRows(csv), expected);

        // The workbook: the same lines, every figure of the three amount columns a number.
        const QString xlsx = f.folder.path() + "/beside.xlsx";
        ReportExport::writeXlsx(l.tpl, l.data, printed, xlsx);
        const QJsonArray rows = readBack(xlsx);
        // The workbook has exactly as many rows as the CSV.
        QCOMPARE(rows.size(), expected.size());
        int figures = 0;
        for (int r = 6; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            // Stops at the first empty expected cell, so heading lines add no figures; the 12
            // lines with amounts give 36 figures.
            for (int c = 2; c < 5 && !expected[r][c].isEmpty(); ++c) {
                const QJsonArray cell = cells[c].toArray();
                QCOMPARE(cell[0].toString(), "n");
                QCOMPARE(cell[2].toString(), "#,##0.00");
                // cellValueOf takes a C string, hence the Latin-1 conversion of the expected text.
                QCOMPARE(cell[1].toDouble(), cellValueOf(expected[r][c].toLatin1().constData()));
                ++figures;
            }
        }
        QCOMPARE(figures, 3 * 12);
        // The suggested name drops the comma of the period heading and adds the year it is set
        // beside.
        QCOMPARE(ReportExport::suggestedName(l.tpl, l.data, printed),
                 "Income Statement March - April 2022 beside 2021");
    }

    // Half cents on both sides of zero, and values past 2^53 cents, where not every cent has its
    // own double, test how cellNumber rounds.
    void workbookNumberIsTheDoubleOfTheTwoDecimalText()
    {
        // Every size of amount, both signs, the half cent either way, and the extremes (whose
        // cents no double holds exactly).
        QList<qint64> stored{0,
                             1,
                             -1,
                             49,
                             50,
                             -50,
                             51,
                             -149,
                             -150,
                             12345678,
                             -99999950,
                             (qint64(1) << 53) * 100 - 51,
                             (qint64(1) << 53) * 100 + 49,
                             std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min()};
        // A fixed seed makes the random amounts the same on every run.
        QRandomGenerator random(2022);
        for (int i = 0; i < 200000; ++i)
            stored << (qint64(random.generate64()) >> random.bounded(64));
        for (qint64 s : std::as_const(stored)) {
            const Currency amount = Currency::fromStored(s);
            const double cell = ReportExport::cellNumber(amount);
            const double text = QLocale::c().toDouble(amount.toString());
            // signbit is checked as well because == treats 0.0 and -0.0 as equal.
            QVERIFY2(
                cell == text && std::signbit(cell) == std::signbit(text),
                qPrintable(amount.toString() + QStringLiteral(" as %1").arg(cell, 0, 'g', 17)));
        }
    }

    void workbookOfASummaryHasDatesAndTheChartHasItsGroups()
    {
        ReportFixture f;
        f.postExpense(2, 3, "Landlord", 5, "400");
        f.stage("Expense Summary", "February", "February");
        Loaded l = load(f, "expense month sort.rpt");
        const QString path = f.folder.path() + "/expenses.xlsx";
        ReportExport::writeXlsx(l.tpl, l.data, printed, path);
        const QJsonArray rows = readBack(path);
        QVERIFY(rows.size() > 6);
        // Rows 0–3 hold the headings, row 4 the column titles and row 5 the month group, so row 6
        // is the first entry.
        const QJsonArray detail = rows[6].toArray();
        QCOMPARE(detail[1].toArray()[1].toString(), "Landlord");
        // The post date is stored as a real date cell, which the reader reports as type d in ISO
        // form.
        QCOMPARE(detail[4].toArray()[0].toString(), "d");
        QCOMPARE(detail[4].toArray()[1].toString(), "2022-02-01");
        QCOMPARE(detail[5].toArray()[1].toDouble(), 400.0);

        // Stages the chart of accounts and reloads into the same Loaded, replacing the expense
        // report.
        StagingTables::StageChartOfAccounts(f.ledger(), f.acctsReport());
        l = load(f, "chart of accounts.rpt");
        const QString csv = f.folder.path() + "/chart.csv";
        ReportExport::writeCsv(l.tpl, l.data, printed, csv);
        const QList<QStringList> chart = csvRows(csv);
        // The chart export has two columns, so every line holds two fields.
        QCOMPARE(chart[2], (QStringList{"Tax Year 2022", ""}));
        QCOMPARE(chart[5], (QStringList{"Deductible Expense Accounts", ""}));
        QCOMPARE(chart[6], (QStringList{"1", "Advertising"}));
        // Counting from the fourth line on, four group headings end in "Accounts".
        QCOMPARE(std::count_if(chart.begin() + 3, chart.end(),
                               [](const QStringList& r) { return r[0].endsWith("Accounts"); }),
                 4);
        QCOMPARE(ReportExport::suggestedName(l.tpl, l.data, printed), "Chart Of Accounts 2022");
    }

    void previewOffersTheReportsNameInTheFolderUsedLast()
    {
        ReportFixture f;
        f.postIncome(3, 4, "Consulting", 75, "10");
        f.stage("Income Statement", "March", "April");
        const Loaded l = load(f, "income statement.rpt");
        ScriptedMessageBoxes boxes;
        // ScriptedMessageBoxes records each message instead of showing it, so the test can read
        // what would have been shown.
        ReportPreview preview(l.tpl, l.data, printed, boxes);
        QCOMPARE(QFileInfo(preview.offeredPath("xlsx")).fileName(),
                 "Income Statement March - April 2022.xlsx");

        // Saved through the dialog into a folder of the user's; the next save starts there.
        const QString folder = f.folder.path() + "/exports";
        QVERIFY(QDir().mkpath(folder));
        QFileDialog* dialog = preview.ExportWorkbook();
        // A non-native dialog lets selectFile and accept run inside the test process.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The dialog starts with the offered name preselected.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                 "Income Statement March - April 2022.xlsx");
        dialog->selectFile(folder + "/statement.xlsx");
        // The cast reaches QDialog's public accept, which dispatches to the file dialog's own
        // handling of the choice.
        static_cast<QDialog*>(dialog)->accept();
        // No message box means the save succeeded.
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(QFileInfo(folder + "/statement.xlsx").size() > 1000);
        // The workbook has the permissions any new file of the user's gets.
        QFile plain(folder + "/plain.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(QFileInfo(folder + "/statement.xlsx").permissions(), plain.permissions());
        QVERIFY(plain.remove());
        // The next offer uses the folder saved into last, still with the report's own name.
        QCOMPARE(QFileInfo(preview.offeredPath("csv")).absoluteFilePath(),
                 folder + "/Income Statement March - April 2022.csv");

        // A file that cannot be written is reported, and nothing is left behind.
        QFileDialog* csv = preview.ExportCsv();
        csv->setOption(QFileDialog::DontUseNativeDialog);
        // The subfolder does not exist, so the write has to fail.
        csv->selectFile(folder + "/missing/statement.csv");
        static_cast<QDialog*>(csv)->accept();
        QVERIFY2(boxes.lastText().contains("could not be saved"), qPrintable(boxes.lastText()));
        // Called directly, the same failure throws ReportError instead of showing a box.
        QVERIFY_THROWS_EXCEPTION(ReportError,
                                 preview.exportWorkbookTo(folder + "/missing/statement.xlsx"));
        // Only the workbook saved earlier remains; the plain file was removed above.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"statement.xlsx"});
    }
};

// QTEST_MAIN builds main and the application object the file dialogs need.
QTEST_MAIN(TestReportExport)
#include "tst_report_export.moc"
