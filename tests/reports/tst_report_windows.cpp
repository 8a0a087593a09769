/*
 * Qt Test suite that drives the report menu's windows from start to finish. Each test builds a
 * MenuFixture, which is a ReportFixture with scripted message boxes, a parent widget and a
 * ReportMenu. It calls a menu action, then works the RptForm's month lists, buttons and keys the
 * way a user would. It then checks the staged row counts, the message boxes shown, and the
 * preview's pages or exported PDF. Page and printer tests share PrinterSetup::shared(), so they
 * reset it at both ends, and PDF checks run the pdfinfo and pdftotext tools.
 */
#include "controls/PrinterSetup.h"
#include "reports/ReportMenu.h"
#include "reports/ReportPreview.h"
#include "reports/RptForm.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Collects a combo box's entries in order, so one check can compare the whole list or just its
// first entry.
QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Delivers pending deleteLater events at once; tests call it after a window unloads so a QPointer
// to that window is already null when checked.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Picks the months as a user does: enter the starting list, pick, enter the ending list, pick.
void chooseMonths(RptForm& form, const QString& start, const QString& end)
{
    form.StartMonthComboGotFocus();
    // Entering a list opens its popup; hiding it before setting the text keeps no list open over
    // the next step.
    form.StartMonthCombo()->hidePopup();
    form.StartMonthCombo()->setCurrentText(start);
    // The ending list is entered only after the start is set, because entering it rebuilds its
    // items from the starting month.
    form.EndMonthComboGotFocus();
    form.EndMonthCombo()->hidePopup();
    form.EndMonthCombo()->setCurrentText(end);
}

// "Page size: 1008 x 612 pts (legal)" from pdfinfo, as "1008 x 612".
QString pdfPageSize(const QString& path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    // If pdfinfo prints no "Page size:" line, the whole output is returned instead, so a failed
    // comparison shows what the tool said.
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const auto m = QRegularExpression("Page size:\\s+([0-9.]+ x [0-9.]+)").match(out);
    return m.hasMatch() ? m.captured(1) : out;
}

QString pdfText(const QString& path)
{
    QProcess p;
    // -layout keeps each row's columns on one line, so a row's figures can be matched with
    // whitespace between them; "-" sends the text to standard output.
    p.start("pdftotext", {"-layout", path, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Margins are taken in points so they compare with fixed point values whatever unit the layout
// itself holds.
QMarginsF pointMargins(const QPageLayout& layout)
{
    return layout.margins(QPageLayout::Point);
}

// Members are built in declaration order, so boxes and mainWindow exist before menu is constructed
// with them, and they are destroyed after it.
struct MenuFixture : ReportFixture
{
    ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    ReportMenu menu{context, boxes, &mainWindow};

    // Unloading first and then flushing deferred deletes leaves no report window alive past the
    // fixture's widgets.
    ~MenuFixture()
    {
        menu.UnloadReportWindow();
        processDeletes();
    }
    qint64 count(const QString& table) const
    {
        // Table names are quoted because they contain spaces, for example "Report Info".
        return queryValue(reports(), QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))
            .toLongLong();
    }
};

} // namespace

class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    void menuOpensPlacedWindowNamedForReport()
    {
        MenuFixture f;
        // The menu's report holder and the opened form's holder must carry the same placement
        // rectangle.
        QCOMPARE(f.menu.CrystalReport1().windowPlacement(), QRect(7, 110, 778, 449));
        f.menu.IncomeReport();
        RptForm* form = f.menu.reportWindow();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), "Income Summary");
        // Opening a report also records its title in the shared context, where later steps read
        // it.
        QCOMPARE(f.context.ReportName, "Income Summary");
        QCOMPARE(form->pos(), QPoint(6, 35));
        QCOMPARE(form->size(), QSize(425, 130));
        QCOMPARE(form->CrystalReport1().windowPlacement(), QRect(7, 110, 778, 449));
        QCOMPARE(form->GenReportButton()->text(), "&Generate Report");
        QCOMPARE(form->SSCommand1()->text(), "&Cancel");
    }

    void monthListsFollowStartingMonth()
    {
        MenuFixture f;
        f.menu.ExpenseReport();
        RptForm& form = *f.menu.reportWindow();
        // Straight on to the ending list: January to January, all twelve offered.
        form.StartMonthComboGotFocus();
        form.EndMonthComboGotFocus();
        QCOMPARE(form.StartMonthCombo()->currentText(), "January");
        QCOMPARE(form.EndMonthCombo()->count(), 12);
        QCOMPARE(form.EndMonthCombo()->currentText(), "January");

        // Worked example: a March start leaves March to December, 12 - 2 = 10 entries, and the
        // popup is sized to show all ten without scrolling.
        form.StartMonthCombo()->setCurrentText("March");
        form.EndMonthComboGotFocus();
        QCOMPARE(items(form.EndMonthCombo()).first(), "March");
        QCOMPARE(form.EndMonthCombo()->count(), 10);
        QCOMPARE(form.EndMonthCombo()->maxVisibleItems(), 10);
        QCOMPARE(form.EndMonthCombo()->currentText(), "March");

        // The last month leaves a one-item ending list.
        form.StartMonthCombo()->setCurrentText("December");
        form.EndMonthComboGotFocus();
        QCOMPARE(items(form.EndMonthCombo()), QStringList{"December"});

        // Back to the starting list: January again, the ending month cleared.
        form.EndMonthCombo()->setCurrentText("December");
        // Re-entering the starting list resets it to January and clears the end, so a stale end
        // can never precede a new start.
        form.StartMonthComboGotFocus();
        QCOMPARE(form.StartMonthCombo()->currentText(), "January");
        QCOMPARE(form.EndMonthCombo()->currentText(), "");
        // Both popups are closed so none is left open when the fixture is destroyed.
        form.StartMonthCombo()->hidePopup();
        form.EndMonthCombo()->hidePopup();
    }

    void focusRefillsAndEnterMovesOn()
    {
        MenuFixture f;
        f.menu.IncomeReport();
        RptForm& form = *f.menu.reportWindow();
        // Key clicks and focus changes need the window to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.StartMonthCombo()->hidePopup();
        QCOMPARE(form.StartMonthCombo()->currentText(), "January"); // filled on first entry
        form.StartMonthCombo()->setCurrentText("May");
        // Return in the starting list moves the focus on; QTRY_COMPARE waits because the move may
        // be queued.
        QTest::keyClick(form.StartMonthCombo(), Qt::Key_Return);
        QTRY_COMPARE(form.focusWidget(), form.EndMonthCombo());
        QTRY_VERIFY(form.EndMonthCombo()->view()->isVisible()); // the list opens on entry
        form.EndMonthCombo()->hidePopup();
        QCOMPARE(items(form.EndMonthCombo()).first(), "May");
        QCOMPARE(form.EndMonthCombo()->currentText(), "May");
        // Key_Enter, the keypad key, must act like Return here.
        QTest::keyClick(form.EndMonthCombo(), Qt::Key_Enter);
        QTRY_COMPARE(form.focusWidget(), form.GenReportButton());
        // Enter only moved the focus: nothing was generated.
        QCOMPARE(f.count("Report Info"), 0);
        QVERIFY(form.isVisible());
    }

    void enterOnGenerateButtonGeneratesAndEscClosesOnlyTheList()
    {
        MenuFixture f;
        // One posted income entry gives the report a row to stage.
        f.postIncome(3, 4, "Consulting", 75, "100");
        f.menu.IncomeReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // The starting list opens as the window opens; Esc closes the list, not the window.
        QTRY_VERIFY(form->StartMonthCombo()->view()->isVisible());
        // While the list is open the popup holds the keyboard, so Escape is sent to it rather than
        // to the form.
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!form->StartMonthCombo()->view()->isVisible());
        // Any deferred delete set off by Escape has run by now, so the check after it proves the
        // window survived.
        processDeletes();
        QVERIFY(form && form->isVisible());

        chooseMonths(*form, "March", "March");
        form->GenReportButton()->setFocus();
        // Return on the focused Generate button generates; the form hides and the preview opens.
        QTest::keyClick(form->GenReportButton(), Qt::Key_Return);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(f.count("Report Info"), 1);
        QVERIFY(!form->isVisible());
        ReportPreview* preview = form->CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        // Closing the preview before the next menu choice keeps only one preview in play.
        preview->close();

        // With no list open, Esc is "&Cancel" as before.
        f.menu.IncomeReport();
        form = f.menu.reportWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->StartMonthCombo()->hidePopup();
        // With no popup open, Escape acts as "&Cancel" and unloads the form, which the null
        // QPointer shows after the deferred delete.
        QTest::keyClick(form->StartMonthCombo(), Qt::Key_Escape);
        processDeletes();
        QVERIFY(!form);
    }

    // Page Setup in the preview: the orientation and paper chosen in the dialog lay the report
    // out again, reach the PDF, and are where the next report starts.
    void pageSetupChoicesReachPreviewAndPdf()
    {
        // The shared printer setup outlives a fixture, so it is reset before and after to keep
        // other tests from seeing this test's choices.
        PrinterSetup::shared().reset();
        MenuFixture f;
        f.menu.ChartOfAccounts();
        ReportPreview* preview = f.menu.CrystalReport1().preview();
        QVERIFY(preview);
        // The portrait page count is kept to compare with the landscape layout.
        const int portraitPages = preview->pageCount();
        preview->PageSetup();
        bool chosen = false;
        // QVERIFY inside a lambda would return only from the lambda, so whether choosePage found
        // its controls is carried out in chosen and checked afterwards.
        QVERIFY(driveModalDialog<QPageSetupDialog>([&](QPageSetupDialog* d) {
            chosen = choosePage(d, "Landscape", QPageSize::Legal);
            d->accept();
        }));
        QVERIFY(chosen);
        const QPageLayout picked = preview->document().pageLayout;
        QCOMPARE(picked.orientation(), QPageLayout::Landscape);
        QCOMPARE(picked.pageSize().id(), QPageSize::Legal);
        QCOMPARE(pointMargins(picked), QMarginsF(36, 36, 36, 36));
        // Landscape pages are shorter, so the same rows must take more pages.
        QVERIFY(preview->pageCount() > portraitPages);
        const QString pdf = f.folder.path() + "/chart.pdf";
        preview->exportPdfTo(pdf);
        // pdfinfo gives width by height, so landscape puts the long side first.
        QCOMPARE(pdfPageSize(pdf), "1008 x 612");

        // The next report starts from the layout chosen in the preview.
        f.menu.ChartOfAccounts();
        QCOMPARE(f.menu.CrystalReport1().preview()->document().pageLayout.orientation(),
                 QPageLayout::Landscape);
        PrinterSetup::shared().reset();
    }

    // "&Printer Setup" of the setup window: accepted unchanged it keeps the report's margins;
    // landscape chosen there reaches the next report and its PDF.
    void printerSetupChoicesReachReports()
    {
        PrinterSetup::shared().reset();
        MenuFixture f;
        PrinterSetup::shared().OpenPageSetup(&f.mainWindow);
        // Accepting the dialog untouched must not replace the report margins with the dialog's own
        // defaults.
        QVERIFY(driveModalDialog<QPageSetupDialog>([](QPageSetupDialog* d) { d->accept(); }));
        QCOMPARE(pointMargins(PrinterSetup::shared().pageLayout()), QMarginsF(36, 36, 36, 36));

        PrinterSetup::shared().OpenPageSetup(&f.mainWindow);
        bool chosen = false;
        QVERIFY(driveModalDialog<QPageSetupDialog>([&](QPageSetupDialog* d) {
            chosen = choosePage(d, "Landscape");
            d->accept();
        }));
        QVERIFY(chosen);
        f.menu.ChartOfAccounts();
        ReportPreview* preview = f.menu.CrystalReport1().preview();
        const QPageLayout used = preview->document().pageLayout;
        QCOMPARE(used.orientation(), QPageLayout::Landscape);
        QCOMPARE(pointMargins(used), QMarginsF(36, 36, 36, 36));
        const QString pdf = f.folder.path() + "/chart.pdf";
        preview->exportPdfTo(pdf);
        const QSizeF paper = used.pageSize().size(QPageSize::Point);
        // Height is printed first because landscape swaps the paper's portrait width and height on
        // the PDF page.
        QCOMPARE(pdfPageSize(pdf), QString("%1 x %2").arg(paper.height()).arg(paper.width()));
        PrinterSetup::shared().reset();
    }

    // Landscape chosen in the print dialog: the printout is laid out for it, every account and
    // every page's footer on paper.
    void printInLandscapeHoldsEveryAccountAndFooter()
    {
        PrinterSetup::shared().reset();
        MenuFixture f;
        // Each account's name is made to carry its own number, so printed rows can be found in the
        // text and matched to their account column.
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = "
                            "'Account number ' || \"Account Number\"");
        f.menu.ChartOfAccounts();
        ReportPreview* preview = f.menu.CrystalReport1().preview();
        const QString pdf = f.folder.path() + "/printed.pdf";
        QPrintDialog* dialog = preview->PrintReport();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Print to a file, never to the default printer; landscape chosen in the printer's
        // properties.
        QVERIFY(choosePrinter(dialog));
        auto* properties = dialog->findChild<QPushButton*>("properties");
        QVERIFY(properties && properties->isEnabled());
        // The click is queued so it fires inside the event loop run by driveModalDialog; a direct
        // click would block in the properties dialog before its driver existed.
        QTimer::singleShot(0, properties, &QPushButton::click);
        bool chosen = false;
        QVERIFY(driveModalDialog<QDialog>(
            [&](QDialog* d) {
                chosen = choosePage(d, "Landscape");
                d->accept();
            },
            dialog));
        QVERIFY(chosen);
        auto* file = dialog->findChild<QLineEdit*>("filename");
        QVERIFY(file && file->isVisible());
        // Selecting all first makes the typed path replace the default file name instead of adding
        // to it.
        file->selectAll();
        QTest::keyClicks(file, pdf);
        dialog->accept();
        QCOMPARE(preview->document().pageLayout.orientation(), QPageLayout::Landscape);
        const int pages = preview->pageCount();
        const QString text = pdfText(pdf);
        // Every page from 1 to the last must print its "Page n of N" footer.
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QString("Page %1 of %2").arg(page).arg(pages)),
                     qPrintable(text));
        const QList<int> numbers = [&] {
            QList<int> n;
            const auto rows =
                QRegularExpression("(\\d+)\\s+Account number (\\d+)").globalMatch(text);
            for (auto it = rows; it.hasNext();) {
                const auto m = it.next();
                if (m.captured(1) == m.captured(2))
                    n << m.captured(1).toInt();
            }
            return n;
        }();
        // All 85 accounts of the chart must appear, the same count the staged chart holds in
        // chartOfAccountsReplacesStagingAndUnloadsWindow.
        QCOMPARE(numbers.size(), 85);
        QVERIFY(numbers.contains(42) && numbers.contains(57) && numbers.contains(89));
        const QSizeF paper = preview->document().pageLayout.pageSize().size(QPageSize::Point);
        QCOMPARE(pdfPageSize(pdf), QString("%1 x %2").arg(paper.height()).arg(paper.width()));
    }

    void cancelUnloadsWithoutStaging()
    {
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        f.menu.IncomeReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        // Clicking "&Cancel" unloads the form at once, before anything is staged or previewed.
        QTest::mouseClick(form->SSCommand1(), Qt::LeftButton);
        processDeletes();
        QVERIFY(!form);
        QVERIFY(!f.menu.reportWindow());
        QCOMPARE(f.count("Income Summary"), 0);
        QCOMPARE(f.count("Report Info"), 0);
        QVERIFY(!f.menu.CrystalReport1().preview());
    }

    void generateStagesPreviewsAndHides()
    {
        MenuFixture f;
        // Renaming account 75 gives its row a known name on the statement.
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Sales' "
                            "WHERE \"Account Number\" = 75");
        f.postIncome(3, 4, "Consulting", 75, "1000");
        f.postIncome(4, 4, "Consulting", 75, "500");
        f.postExpense(4, 5, "Rent", 5, "250.40");
        f.menu.FinanceReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        chooseMonths(*form, "March", "April");
        QTest::mouseClick(form->GenReportButton(), Qt::LeftButton);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(f.menu.reportWindow(), form); // hidden, still loaded
        QVERIFY(!form->isVisible());
        // Neither the blinking form nor the busy cursor may outlast generation.
        QVERIFY(!form->isBlinking());
        QVERIFY(!QGuiApplication::overrideCursor());
        ReportPreview* preview = form->CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), "Income Statement");
        // At least the placement's size, at most of the screen, on the screen.
        const QRect area = preview->screen()->availableGeometry();
        // Worked example: on a 1920-pixel-wide area, 1920 * 8 / 10 = 1536, which beats 778, so the
        // preview must be at least 1536 wide.
        QVERIFY(preview->width() >= std::max(778, area.width() * 8 / 10));
        QVERIFY(preview->height() >= std::max(449, area.height() * 8 / 10));
        QVERIFY(area.contains(preview->frameGeometry()));
        const QStringList texts = preview->document().page(0).texts();
        // Net income 1000 + 500 - 250.40 = 1,249.60 for March to April.
        QVERIFY2(texts.contains("Net Income 1,249.60"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("March - April, 2022"));
        QCOMPARE(f.menu.state().TotalIncome, money("1249.60"));

        // The next menu choice replaces the hidden window and keeps the totals for summaries.
        f.menu.IncomeReport();
        processDeletes();
        QVERIFY(!form);
        QVERIFY(f.menu.reportWindow());
        // The two income rows staged for the statement stay; only "Report Info" is emptied.
        QCOMPARE(f.count("Income Statement"), 2); // another report's rows stay
        QCOMPARE(f.count("Report Info"), 0);
        RptForm* summary = f.menu.reportWindow();
        QTRY_COMPARE(summary->StartMonthCombo()->currentText(), "January"); // fresh lists
        chooseMonths(*summary, "April", "April");
        summary->GenReportButtonClick();
        // The summary's "Report Info" holds the statement's kept total of 1,249.60, in the form
        // amounts are stored as integers.
        QCOMPARE(queryValue(f.reports(), "SELECT \"Total Income\" FROM \"Report Info\""), 12496000);
        QCOMPARE(f.count("Income Summary"), 1);
        preview->close();
    }

    void incomeStatementBesideLastYear()
    {
        MenuFixture f;
        // The summaries have no last year to set beside.
        f.menu.IncomeReport();
        // isVisibleTo is used because the form itself may be hidden; the summaries never show the
        // box.
        QVERIFY(!f.menu.reportWindow()->LastYearCheck()->isVisibleTo(f.menu.reportWindow()));

        // No ledger of 2021: the box is shown but cannot be checked; the statement as before.
        f.addToTotals(3, 75, "1000");
        f.menu.FinanceReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        QCheckBox* box = form->LastYearCheck();
        QVERIFY(box->isVisible());
        // Without last year's ledger the box is shown but disabled, and the statement keeps its
        // one-amount column.
        QVERIFY(!box->isEnabled());
        QCOMPARE(box->text(), "Beside &last year (2021)");
        chooseMonths(*form, "March", "April");
        form->GenReportButtonClick();
        QVERIFY(f.boxes.shown().isEmpty());
        QStringList texts = form->CrystalReport1().preview()->document().page(0).texts();
        QVERIFY2(texts.contains("Account Account Name Amount"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("Net Income 1,000.00"));
        form->CrystalReport1().preview()->close();

        // Last year's ledger beside it: Alt+L checks the box, and the statement shows both
        // years and the change.
        const QString last = f.makeYearPair(); // 1,000.00 more this March on account 75
        f.menu.FinanceReport();
        // The previous form's deferred delete runs so the new form is the only one.
        processDeletes();
        form = f.menu.reportWindow();
        box = form->LastYearCheck();
        QVERIFY(box->isEnabled());
        QVERIFY(!box->isChecked());
        // The form must be active for the Alt+L mnemonic of "Beside &last year" to reach the box
        // while the button has focus.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        chooseMonths(*form, "March", "April");
        form->GenReportButton()->setFocus();
        QTest::keyClick(form->GenReportButton(), Qt::Key_L, Qt::AltModifier);
        QTRY_VERIFY(box->isChecked());
        QTest::mouseClick(form->GenReportButton(), Qt::LeftButton);
        QVERIFY2(f.boxes.shown().isEmpty(), qPrintable(f.boxes.lastText()));
        ReportPreview* preview = form->CrystalReport1().preview();
        QCOMPARE(preview->windowTitle(), "Income Statement");
        texts = preview->document().page(0).texts();
        // Worked example: net income 1,929.60 this year against 539.50 last year gives a change of
        // 1,390.10.
        for (const char* expected :
             {"Account Account Name This Year Last Year Change",
              "Net Income 1,929.60 539.50 1,390.10", "Beside March - April, 2021"})
            QVERIFY2(texts.contains(QString::fromLatin1(expected)),
                     qPrintable(expected + (" not in: " + texts.join(" | "))));
        // Printed to PDF, the page holds both years side by side.
        const QString pdf = f.folder.path() + "/beside.pdf";
        preview->exportPdfTo(pdf);
        const QString printed = pdfText(pdf);
        // In the printed layout 250.40 this year against 345.50 last year gives a change of
        // -95.10, in that column order.
        QVERIFY2(QRegularExpression("Total Deductible Expenses\\s+250\\.40\\s+345\\.50\\s+-95\\.10")
                     .match(printed)
                     .hasMatch(),
                 qPrintable(printed));
        preview->close();

        // Last year's ledger damaged after the window opened: said so, and the statement made
        // without it.
        f.menu.FinanceReport();
        processDeletes();
        form = f.menu.reportWindow();
        form->LastYearCheck()->setChecked(true);
        // A REAL amount written into last year's ledger after the box was checked; reading it must
        // fail and the statement must still be made.
        execSql(last, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 12.34 WHERE "
                      "\"Account Number\" = 5");
        chooseMonths(*form, "March", "April");
        form->GenReportButtonClick();
        // Exactly one message is shown, and the statement falls back to the single-year layout.
        QCOMPARE(f.boxes.shown().size(), 1);
        QVERIFY2(f.boxes.lastText().startsWith(
                     "Last year's ledger \"Acme 2021 Ledger.mdb\" cannot be read, so the income "
                     "statement is made without last year's figures.\n\nThe amount in the field "
                     "\"Mar Total\""),
                 qPrintable(f.boxes.lastText()));
        texts = form->CrystalReport1().preview()->document().page(0).texts();
        QVERIFY2(texts.contains("Net Income 1,929.60"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("Account Account Name Amount"));
        form->CrystalReport1().preview()->close();
    }

    void choosingTheSameReportAgainEmptiesItsTables()
    {
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        f.menu.IncomeReport();
        // An empty ending month still generates, staging one row in each table.
        chooseMonths(*f.menu.reportWindow(), "March", "");
        f.menu.reportWindow()->GenReportButtonClick();
        QCOMPARE(f.count("Income Summary"), 1);
        QCOMPARE(f.count("Report Info"), 1);
        // Choosing the same report again empties its staging tables and shows the window.
        f.menu.IncomeReport();
        QCOMPARE(f.count("Income Summary"), 0);
        QCOMPARE(f.count("Report Info"), 0);
        QVERIFY(f.menu.reportWindow()->isVisible());
    }

    void failuresAreShownAndUnload_data()
    {
        QTest::addColumn<bool>("breakTemplate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("infoRows");
        // With the template gone, the failure comes after "Report Info" was staged, so one info
        // row is left; a dropped month table fails before it, so none is.
        QTest::newRow("missing template") << true << "\"income month sort.rpt\" is missing" << 1;
        QTest::newRow("missing month table") << false << "\"Apr Income\"" << 0;
    }
    void failuresAreShownAndUnload()
    {
        QFETCH(bool, breakTemplate);
        QFETCH(QString, message);
        QFETCH(int, infoRows);
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        // Only one of the two faults is made per row, so each message comes from one known cause.
        if (breakTemplate)
            QFile::remove(f.folder.path() + "/income month sort.rpt");
        else
            execSql(f.ledger(), "DROP TABLE \"Apr Income\"");
        f.menu.IncomeReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        chooseMonths(*form, "March", "May");
        form->GenReportButtonClick();
        QCOMPARE(f.boxes.shown().size(), 1);
        const auto& box = f.boxes.shown().first();
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        // Failure messages use a plain OK box with no icon and no title.
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.icon, MsgIcon::None);
        QCOMPARE(box.title, QString());
        QVERIFY(!QGuiApplication::overrideCursor());
        processDeletes();
        QVERIFY(!form);
        // Rows staged before the failure are left as they are, not rolled back.
        QVERIFY(f.count("Income Summary") >= 1); // rows staged before the failure stay
        QCOMPARE(f.count("Report Info"), infoRows);
    }

    // Sums beyond the range of amounts and amounts another program left as REALs end in a
    // message that says where they are, never in a report with made-up figures.
    void amountsThatCannotBeCountedAreReported_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Setting two accounts near the largest qint64 makes adding the second of them overflow,
        // which is why the message names account 71.
        const QString near = "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = ?1, "
                             "\"Year-To-Date Total\" = ?1 WHERE \"Account Number\" IN (70, 71)";
        QTest::newRow("statement beyond range")
            << "Income Statement" << near << QVariant(std::numeric_limits<qint64>::max() - 10)
            << "The income statement cannot be made: adding account 71";
        QTest::newRow("damaged total")
            << "Income Statement"
            << "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = ?1 WHERE \"Account Number\" = 75"
            << QVariant(12.34)
            << "The amount in the field \"Mar Total\" of \"Chart Of Accounts\" in \"Acme 2022 "
               "Ledger.mdb\" is damaged: \"12.34\"";
        QTest::newRow("damaged entry")
            << "Income Summary"
            << "INSERT INTO \"Mar Income\" VALUES (5, 'Odd', 75, ?1, '2022-03-05')"
            << QVariant(12.34)
            << "The amount of an entry of \"Mar Income\" in \"Acme 2022 Ledger.mdb\" is "
               "damaged: \"12.34\"";
    }
    void amountsThatCannotBeCountedAreReported()
    {
        QFETCH(QString, report);
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        // The row's value is bound to ?1, so a REAL goes into a column meant for integer amounts.
        execSql(f.ledger(), sql, {value});
        // Only the report named in the row is opened, so the message must come from that report's
        // own reading.
        if (report == "Income Statement")
            f.menu.FinanceReport();
        else
            f.menu.IncomeReport();
        chooseMonths(*f.menu.reportWindow(), "March", "March");
        f.menu.reportWindow()->GenReportButtonClick();
        QCOMPARE(f.boxes.shown().size(), 1);
        QVERIFY2(f.boxes.lastText().startsWith(message), qPrintable(f.boxes.lastText()));
    }

    void unusableStagingFileIsReportedByMenu()
    {
        MenuFixture f;
        // Without "Report Info" the menu reports the table and opens no window.
        execSql(f.reports(), "DROP TABLE \"Report Info\"");
        f.menu.FinanceReport();
        QCOMPARE(f.boxes.shown().size(), 1);
        QVERIFY2(f.boxes.lastText().contains("\"Report Info\""), qPrintable(f.boxes.lastText()));
        QCOMPARE(f.boxes.shown().first().icon, MsgIcon::None);
        QVERIFY(!f.menu.reportWindow());
    }

    void chartOfAccountsReplacesStagingAndUnloadsWindow()
    {
        MenuFixture f;
        f.menu.IncomeReport();
        QPointer<RptForm> form = f.menu.reportWindow();
        // Choosing the chart twice shows that staging is replaced, not added to: still 85 rows.
        f.menu.ChartOfAccounts();
        f.menu.ChartOfAccounts();
        processDeletes();
        QVERIFY(!form);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(queryValue(f.acctsReport(), "SELECT count(*) FROM \"Chart Of Accounts\""), 85);
        ReportPreview* preview = f.menu.CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), "Chart Of Accounts");
        // The ledger's company and tax year head every page.
        for (const ReportPage& page : preview->document().pages())
            QCOMPARE(page.texts().mid(0, 3),
                     (QStringList{"Acme", "Chart Of Accounts", "Tax Year 2022"}));
        QVERIFY(preview->document().page(0).lines.last().text().startsWith(
            "Printed 07/04/2022 Page 1 of "));

        // With its template gone the chart reports the missing file, and the busy cursor is
        // restored.
        QFile::remove(f.folder.path() + "/chart of accounts.rpt");
        f.menu.ChartOfAccounts();
        QCOMPARE(f.boxes.shown().size(), 1);
        QVERIFY(f.boxes.lastText().contains("\"chart of accounts.rpt\" is missing"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

// QTEST_MAIN builds a QApplication, which the widgets and dialogs need.
QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
