/*
 * Checks the charts against the income statement that the report window stages, and against what
 * Qt Charts draws and what the saved PNG and PDF files hold. The fixture posts entries and totals
 * straight into the ledger. stageStatement sums the staged statement by account and by account
 * type, and ChartData built from ChartFigures must give the same amounts for a month, a period,
 * the kinds and the largest expense accounts. Other tests drive ChartsWindow: last year's figures
 * set beside this year's, the period combos, the colours, labels never cut short, page
 * orientation, the save dialogs, and the report menu keeping a single charts window.
 */
#include "controls/PrinterSetup.h"
#include "data/MonthTableSet.h"
#include "reports/ChartData.h"
#include "reports/ChartFigures.h"
#include "reports/ChartsWindow.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/PreviousYear.h"
#include "reports/ReportMenu.h"
#include "reports/StagingTables.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// The income statement staged for the months, as the report window stages it.
struct Staged
{
    // Period totals keyed by account number, as the staged "Income Statement" rows give them.
    QHash<int, Currency> byAccount;
    // Period totals summed by "Account Type"; the kinds chart maps 3 and 4 to taxable and
    // non-taxable income, and 1 and 2 to deductible and non-deductible expenses.
    QHash<int, Currency> byGroup;
    Currency netIncome;
    Currency netTaxableIncome;
};

// Clears and stages the statement for the months from start to end, then reads every staged row
// and the single "Report Info" row back into a Staged.
Staged stageStatement(ReportFixture& f, const QString& start, const QString& end)
{
    f.stage("Income Statement", start, end);
    Staged s;
    for (const QVariantList& r :
         queryRows(f.reports(), "SELECT \"Account Number\", \"Account Type\", \"Period Total\" "
                                "FROM \"Income Statement\"")) {
        // Amounts are read as stored integers, so the comparisons below are exact with no
        // rounding.
        const Currency total = Currency::fromStored(r[2].toLongLong());
        s.byAccount[r[0].toInt()] = total;
        s.byGroup[r[1].toInt()] += total;
    }
    // first() needs staging to have written a "Report Info" row; it holds the net and net taxable
    // income.
    const QVariantList info = queryRows(f.reports(), "SELECT \"Total Income\", \"Total Taxable "
                                                     "Income\" FROM \"Report Info\"")
                                  .first();
    s.netIncome = Currency::fromStored(info[0].toLongLong());
    s.netTaxableIncome = Currency::fromStored(info[1].toLongLong());
    return s;
}

// A year of entries: every month some income of both kinds and expenses on twelve accounts.
void postYear(ReportFixture& f)
{
    // Each month posts income on accounts 70 and 80 and an expense of a × 10 + m on each account a
    // from 1 to 12. Account 12's three months from March to May, 123 + 124 + 125 = 372, make it
    // the largest expense of that period.
    for (int m = 1; m <= 12; ++m) {
        f.postIncome(m, 2, "Sales", 70, "1500.25");
        f.postIncome(m, 3, "Interest", 80, "4.10");
        for (int a = 1; a <= 12; ++a)
            f.postExpense(m, 5, "Supplier", a, QByteArray::number(a * 10 + m).constData());
        f.postExpense(m, 6, "Gift", 55, "7.5");
    }
    // After this refund, account 3's April is 34 − 40 = −6, so the charts must carry a negative
    // month amount.
    f.postExpense(4, 7, "Refund", 3, "-40"); // an account's month may go below zero
}

// Month totals straight into another ledger file, as its own posting left them.
void addTotals(const QString& ledger, int month, int account, const char* amount)
{
    // Writes only the month and year-to-date totals and no entries, since the charts read totals
    // alone.
    execSql(ledger,
            QStringLiteral("UPDATE \"Chart Of Accounts\" SET \"%1\" = \"%1\" + ?1, "
                           "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 "
                           "WHERE \"Account Number\" = ?2")
                .arg(MonthTableSet::of(MonthIndex(month)).totalField),
            {qint64(money(amount).stored()), account});
}

// Long month names to a list of month indexes, both ends included; "March" to "May" gives three
// months.
QList<MonthIndex> monthsOf(const QString& start, const QString& end)
{
    QList<MonthIndex> months;
    for (int m = MonthTableSet::byLongName(start)->value();
         m <= MonthTableSet::byLongName(end)->value(); ++m)
        months << MonthIndex(m);
    return months;
}

// Runs pdftotext and returns its text with runs of whitespace collapsed. On a timeout or a failing
// exit it returns an error text instead, which the callers' contains() checks then reject.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start("pdftotext", {"-raw", path, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The first page of a PDF file is wider than high, by pdfinfo.
bool isLandscape(const QString& path)
{
    // If pdfinfo cannot run or prints no "Page size" line, there is no match and the page counts
    // as not landscape.
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(60000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(info);
    return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

} // namespace

// The widget tests show real windows, so this runs under QTEST_MAIN rather than the GUI-less main.
class TestCharts : public QObject
{
    Q_OBJECT

private slots:
    void seriesEqualTheStagedTotals()
    {
        ReportFixture f;
        postYear(f);
        const ChartFigures figures = ChartFigures::read(f.ledger());

        // Month by month: each month's bars and net are that month's income statement.
        const ChartData monthly = ChartData::monthly(figures, nullptr);
        QCOMPARE(monthly.categories.first(), "Jan");
        for (int m = 1; m <= 12; ++m) {
            const QString name = MonthTableSet::of(MonthIndex(m)).longName;
            const Staged s = stageStatement(f, name, name);
            // Income is account types 3 and 4 together, and expenses are types 1 and 2, matching
            // the kinds chart's order below.
            QCOMPARE(monthly.find("Income")->values[m - 1], s.byGroup[3] + s.byGroup[4]);
            QCOMPARE(monthly.find("Expenses")->values[m - 1], s.byGroup[1] + s.byGroup[2]);
            QCOMPARE(monthly.find("Net")->values[m - 1], s.netIncome);
        }
        QVERIFY(monthly.find("Net")->line);

        // A period: the kinds are the statement's group totals, the accounts its period totals.
        const Staged s = stageStatement(f, "March", "May");
        const QList<MonthIndex> months = monthsOf("March", "May");
        const ChartData kinds = ChartData::groups(figures, months, nullptr);
        QCOMPARE(kinds.categories, (QStringList{"Taxable Income", "Non-Taxable Income",
                                                "Deductible Expenses", "Non-Deductible Expenses"}));
        QCOMPARE(kinds.series.size(), 1);
        QCOMPARE(kinds.series[0].values,
                 (QList<Currency>{s.byGroup[3], s.byGroup[4], s.byGroup[1], s.byGroup[2]}));
        const NetTotals net = figures.net(months);
        QCOMPARE(net.income, s.netIncome);
        QCOMPARE(net.taxableIncome, s.netTaxableIncome);

        const ChartData expenses = ChartData::expensesByAccount(figures, months, nullptr);
        // From March to May there are more expense accounts than ten, so the smallest ones are
        // folded into "Other".
        QCOMPARE(expenses.categories.size(), 11);    // the ten largest and "Other"
        QCOMPARE(expenses.categories.first(), "12"); // account 12 has no name
        QCOMPARE(expenses.categories.last(), "Other");
        const QList<Currency>& values = expenses.series[0].values;
        // Descending order is checked on every bar except the last, because "Other" stands last
        // whatever its size.
        QVERIFY(std::is_sorted(values.begin(), values.end() - 1, std::greater<>()));
        Currency named;
        for (int i = 0; i < 10; ++i) {
            // A category label starts with the account number and may have the account's name
            // after a space; account 12 has a label of its number alone.
            const int account = expenses.categories[i].section(' ', 0, 0).toInt();
            QCOMPARE(values[i], s.byAccount[account]);
            named += values[i];
        }
        // "Other" holds all expenses of the period less the ten accounts shown by name.
        QCOMPARE(values[10], s.byGroup[1] + s.byGroup[2] - named);

        // What Qt Charts draws: the same amounts, and amount labels as the grids show them.
        std::unique_ptr<QChart> chart(kinds.draw());
        auto* bars = qobject_cast<QBarSeries*>(chart->series().first());
        QVERIFY(bars);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(bars->barSets().first()->at(i), ChartData::plotted(kinds.series[0].values[i]));
        auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).first());
        QVERIFY(axis);
        QVERIFY2(axis->categoriesLabels().contains("0.00"),
                 qPrintable(axis->categoriesLabels().join('|')));
        // 200000 cents is 2,000.00, which must appear as a scale label in the grids' own format.
        QVERIFY(axis->categoriesLabels().contains(Currency::fromCents(200000).toDisplayString()));
        std::unique_ptr<QChart> months12(monthly.draw());
        // The monthly chart draws one bar series for income and expenses and one line series for
        // the net.
        QCOMPARE(months12->series().size(), 2); // the bars and the net line
        auto* netLine = qobject_cast<QLineSeries*>(months12->series().last());
        QVERIFY(netLine);
        // Point 3 is April, the month in which account 3's refund went below zero.
        QCOMPARE(netLine->at(3).y(), ChartData::plotted(monthly.find("Net")->values[3]));
    }

    void chartSavedAsPngAndPdf()
    {
        ReportFixture f;
        postYear(f);
        ScriptedMessageBoxes boxes;
        ChartsWindow window(f.context, boxes);
        QVERIFY(window.Reload());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), "Charts");

        const QString png = f.folder.path() + "/months.png";
        window.savePngTo(png);
        const QImage image(png);
        QVERIFY(!image.isNull());
        // The PNG is the view rendered at its current size, with no scaling.
        QCOMPARE(image.size(), window.currentView()->size());

        // Tab 2 is the kinds chart; picking March and May sets the period in its title.
        window.Tabs()->setCurrentIndex(2);
        window.StartMonthCombo()->setCurrentText("March");
        window.EndMonthCombo()->setCurrentText("May");
        QCOMPARE(window.currentData().title, "Income and Expenses by Kind, March - May, 2022");
        const QString pdf = f.folder.path() + "/kinds.pdf";
        window.savePdfTo(pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Income and Expenses by Kind, March - May, 2022"), qPrintable(text));
        QVERIFY2(text.contains("Non-Taxable Income Deductible Expenses"), qPrintable(text));
        // 2,000.00 is a label on the amount scale, so the PDF carries the axis as text and not
        // only as a picture.
        QVERIFY2(text.contains("2,000.00"), qPrintable(text));
        // Landscape until the user chooses a page in the shared page setup, then that page.
        QVERIFY(isLandscape(pdf));
        QPrinter printer;
        QPageLayout portrait = PrinterSetup::defaultPageLayout();
        portrait.setOrientation(QPageLayout::Portrait);
        printer.setPageLayout(portrait);
        // A portrait layout is kept in the shared page setup, and the next PDF takes its
        // orientation from it. reset() clears the setup so later tests begin from the default.
        PrinterSetup::shared().keepFrom(printer);
        window.savePdfTo(pdf);
        PrinterSetup::shared().reset();
        QVERIFY(!isLandscape(pdf));

        // Through the dialog: the chart's name offered, the folder kept for the next save.
        QFileDialog* dialog = window.SavePng();
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The offered file name is the chart's title with its commas left out.
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                 "Income and Expenses by Kind March - May 2022.png");
        QVERIFY(QDir().mkpath(f.folder.path() + "/pictures"));
        dialog->selectFile(f.folder.path() + "/pictures/kinds.png");
        // Accepting through the QDialog base runs the save just as the user's OK button would,
        // with no message box shown.
        static_cast<QDialog*>(dialog)->accept();
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!QImage(f.folder.path() + "/pictures/kinds.png").isNull());
        QFileDialog* next = window.SavePdf();
        // The PDF dialog opens in the folder the PNG was just saved to.
        QCOMPARE(QFileInfo(next->directory().path()).absoluteFilePath(),
                 QFileInfo(f.folder.path() + "/pictures").absoluteFilePath());
        next->reject();
    }

    // A new ledger's charts still show their amount scale, and the net on its zero line: Qt
    // Charts draws no axis, bar or line on a range of no length.
    void blankLedgerDrawsItsScale()
    {
        ReportFixture f;
        ScriptedMessageBoxes boxes;
        ChartsWindow window(f.context, boxes);
        QVERIFY(window.Reload());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QChart* chart = window.currentView()->chart();
        auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).first());
        QVERIFY(axis);
        // With no amounts at all, the scale still runs from 0.00 to 100.00 in steps of 20.00.
        QCOMPARE(axis->categoriesLabels(),
                 (QStringList{"0.00", "20.00", "40.00", "60.00", "80.00", "100.00"}));
        QCOMPARE(axis->min(), 0.0);

        // The net line runs across the plot in its colour, far more of it than the legend's
        // marker alone.
        const QImage image = window.currentView()->grab().toImage();
        // Counts the pixels in the net line's colour; more than 1000 means a line was drawn across
        // the plot, and not just the legend marker.
        int netColoured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                netColoured += image.pixelColor(x, y) == QColor(0x15, 0x65, 0xc0) ? 1 : 0;
        QVERIFY2(netColoured > 1000, qPrintable(QString::number(netColoured)));
        QVERIFY(boxes.shown().isEmpty());
    }

    void yearBesideYear()
    {
        ReportFixture f;
        f.postIncome(3, 2, "Sales", 70, "1000");
        f.postExpense(3, 4, "Rent", 20, "300");
        ScriptedMessageBoxes boxes;
        {
            // Without last year's ledger: nothing to set beside, one year drawn.
            QCOMPARE(PreviousYear::ledgerOf(f.context), QString());
            ChartsWindow window(f.context, boxes);
            QVERIFY(window.Reload());
            QVERIFY(!window.LastYearCheck()->isEnabled());
            // One year gives the three monthly series: income, expenses and net.
            QCOMPARE(window.data(0).series.size(), 3);
            QCOMPARE(window.data(0).categories[2], "Mar");
        }
        // A ledger of 2021 that another company's file name only pretends to be is not taken.
        const QString stored = f.folder.makeLedger("Acme", "2021");
        const QString last = f.folder.file(stored);
        execSql(last, "UPDATE \"Company Setup\" SET \"Company Name\" = 'Zenith'");
        QCOMPARE(PreviousYear::ledgerOf(f.context), QString());
        execSql(last, "UPDATE \"Company Setup\" SET \"Company Name\" = 'Acme'");
        QCOMPARE(PreviousYear::ledgerOf(f.context), last);

        // Last year's March: 800 of income on account 70, 12 on account 80, and 350 of expense on
        // account 20.
        addTotals(last, 3, 70, "800");
        addTotals(last, 3, 20, "350");
        addTotals(last, 3, 80, "12");
        ChartsWindow window(f.context, boxes);
        QVERIFY(window.Reload());
        QVERIFY(window.LastYearCheck()->isEnabled());
        QCOMPARE(window.LastYearCheck()->text(), "Beside &last year (2021)");
        window.LastYearCheck()->setChecked(true);
        const ChartData& monthly = window.data(0);
        // Beside last year, each of the three monthly series appears once per year.
        QCOMPARE(monthly.series.size(), 6);
        // March 2021 income is 800 + 12 = 812, and its net is 812 − 350 = 462; March 2022's net is
        // 1000 − 300 = 700.
        QCOMPARE(monthly.find("Income 2021")->values[2], money("812"));
        QCOMPARE(monthly.find("Net 2021")->values[2], money("462"));
        QCOMPARE(monthly.find("Net 2022")->values[2], money("700"));
        QVERIFY(monthly.find("Net 2021")->lastYear);
        // The label gives the change in net from last year, 700 − 462 = +238.00; January has no
        // entries in either year and shows 0.00.
        QCOMPARE(monthly.categories[2], "Mar\n+238.00");
        QCOMPARE(monthly.categories[0], "Jan\n0.00");

        window.StartMonthCombo()->setCurrentText("March");
        window.EndMonthCombo()->setCurrentText("March");
        const ChartData& kinds = window.data(2);
        // In the kinds chart, last year's series comes first.
        QCOMPARE(kinds.series[0].name, "2021");
        QCOMPARE(kinds.series[1].name, "2022");
        QCOMPARE(kinds.series[0].values,
                 (QList<Currency>{money("800"), money("12"), money("350"), Currency()}));
        // This year has no non-taxable income, so the change is 0 − 12 = −12.00.
        QCOMPARE(kinds.categories[1], "Non-Taxable Income\n-12.00");
        const ChartData& expenses = window.data(1);
        // In the expenses chart, the second series is last year's 350 on account 20, and the first
        // label's change is 300 − 350 = −50.00.
        QCOMPARE(expenses.series[1].values, QList<Currency>{money("350")});
        QCOMPARE(expenses.categories[0].section('\n', 1), "-50.00");
        QVERIFY(boxes.shown().isEmpty());

        window.LastYearCheck()->setChecked(false);
        // Unchecking the box goes back to one year's series.
        QCOMPARE(window.data(0).series.size(), 3);
    }

    // Month by Month shows the months from From to To; every chart draws income green and
    // expenses red, and the kinds of a year (income and expenses both) in a colour of neither,
    // also beside last year; the company's name stands above the title, on the PDF too.
    void chartsFollowThePeriodColoursAndCompany()
    {
        ReportFixture f;
        f.postIncome(3, 2, "Sales", 70, "1000");
        f.postExpense(4, 4, "Rent", 20, "300");
        const QString last = f.folder.file(f.folder.makeLedger("Acme", "2021"));
        addTotals(last, 3, 70, "800");
        ScriptedMessageBoxes boxes;
        ChartsWindow window(f.context, boxes);
        QVERIFY(window.Reload());
        window.LastYearCheck()->setChecked(true);
        window.StartMonthCombo()->setCurrentText("March");
        window.EndMonthCombo()->setCurrentText("May");
        const ChartData& monthly = window.data(0);
        // March's net is 1000 beside last year's 800, giving +200.00; April's rent gives −300.00
        // beside nothing; May has nothing in either year.
        QCOMPARE(monthly.categories, (QStringList{"Mar\n+200.00", "Apr\n-300.00", "May\n0.00"}));
        QCOMPARE(monthly.find("Income 2022")->values,
                 (QList<Currency>{money("1000"), Currency(), Currency()}));
        QCOMPARE(monthly.title, "Income and Expenses, March - May, 2022");

        const QColor green(0x2e, 0x7d, 0x32), red(0xc6, 0x28, 0x28);
        auto barColours = [](const ChartData& data) {
            std::unique_ptr<QChart> chart(data.draw());
            QList<QColor> colours;
            for (QAbstractSeries* s : chart->series())
                if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                    for (QBarSet* set : bars->barSets())
                        colours << set->color();
            return colours;
        };
        const QList<QColor> months = barColours(monthly);
        // The first bar set is income, in green, and the second is expenses, in red.
        QCOMPARE(months.value(0), green);
        QCOMPARE(months.value(1), red);
        const QList<QColor> expenses = barColours(window.data(1));
        QCOMPARE(expenses.value(0), red);
        // Last year's bars are the same colour made lighter by 160.
        QCOMPARE(expenses.value(1), red.lighter(160));
        const QList<QColor> kinds = barColours(window.data(2));
        QCOMPARE(kinds.size(), 2);
        for (const QColor& c : kinds)
            QVERIFY2(c != red && c != green && c != red.lighter(160) && c != green.lighter(160),
                     qPrintable(c.name()));
        // Kinds mix income and expenses, so they take a third hue; only its lightness tells the
        // two years apart.
        QCOMPARE(kinds[0], kinds[1].lighter(160)); // last year lighter, the same hue

        std::unique_ptr<QChart> drawn(window.data(2).draw());
        // The company name comes first, above the title, with the rich-text line break between
        // them.
        QVERIFY2(drawn->title().startsWith("Acme<br>"), qPrintable(drawn->title()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Tabs()->setCurrentIndex(2);
        const QString pdf = f.folder.path() + "/kinds.pdf";
        window.savePdfTo(pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Acme"), qPrintable(text));
        QVERIFY(boxes.shown().isEmpty());
    }

    // No label of any chart is cut short: not the months with their changes beside last year
    // ("Jan +..."), not the amounts of a large business ("2,000,000,000....").
    void noLabelIsCut()
    {
        ReportFixture f;
        // Amounts in the billions make both the scale labels and the change labels long.
        f.postIncome(3, 2, "Sales", 70, "3512345678.90");
        f.postExpense(3, 4, "Rent", 20, "2012345678.90");
        f.postExpense(5, 4, "Wages", 18, "1234567.89");
        const QString last = f.folder.file(f.folder.makeLedger("Acme", "2021"));
        addTotals(last, 3, 70, "800");
        addTotals(last, 3, 20, "1999999999.99");
        ScriptedMessageBoxes boxes;
        ChartsWindow window(f.context, boxes);
        QVERIFY(window.Reload());
        window.LastYearCheck()->setChecked(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int tab = 0; tab < 3; ++tab) {
            window.Tabs()->setCurrentIndex(tab);
            QChartView* view = window.currentView();
            // grab() lays the view out at its real size, so the text items hold the labels as they
            // are actually shown.
            view->grab(); // laid out at its size
            QStringList cut;
            // A label counts as cut if any visible text item has three dots or the single ellipsis
            // character in it.
            for (QGraphicsItem* item : view->scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                    if (text->isVisible() && (text->toPlainText().contains("...") ||
                                              text->toPlainText().contains(QChar(0x2026))))
                        cut << text->toPlainText();
            QVERIFY2(cut.isEmpty(), qPrintable(QString::number(tab) + ": " + cut.join(" | ")));
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    void menuOpensOneChartsWindow()
    {
        ReportFixture f;
        ScriptedMessageBoxes boxes;
        QWidget main;
        ReportMenu menu(f.context, boxes, &main);
        menu.Charts();
        QVERIFY(menu.chartsWindow());
        QVERIFY(menu.chartsWindow()->isVisible());
        ChartsWindow* first = menu.chartsWindow();
        // A second call brings back the same window and does not open another one.
        menu.Charts();
        QCOMPARE(menu.chartsWindow(), first);

        // A ledger that cannot be read is reported, and no window stays open.
        menu.chartsWindow()->close();
        // Runs any deletion that closing the window left pending, so the next call does not find
        // the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // This ledger file does not exist in the folder, so reading it has to fail.
        f.context.LedgerFileName = "\\Missing 2022 Ledger.mdb";
        menu.Charts();
        // The failure is reported in exactly one message box, and the message names the ledger.
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().contains("Missing 2022 Ledger"), qPrintable(boxes.lastText()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the failed open, the menu holds no charts window once deferred deletions have run.
        QVERIFY(!menu.chartsWindow());
    }
};

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
