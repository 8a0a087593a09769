#include "ReportFixture.h"
#include "ReportMenu.h"
#include "ReportPreview.h"
#include "RptForm.h"
#include "ScriptedMessageBoxes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <limits>

using namespace tavrel;
using namespace tavrel::test;

namespace {

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Picks the months as a user does: enter the starting list, pick, enter the ending list, pick.
void chooseMonths(RptForm& form, const QString& start, const QString& end)
{
    form.StartMonthComboGotFocus();
    form.StartMonthCombo()->hidePopup();
    form.StartMonthCombo()->setCurrentText(start);
    form.EndMonthComboGotFocus();
    form.EndMonthCombo()->hidePopup();
    form.EndMonthCombo()->setCurrentText(end);
}

struct MenuFixture : ReportFixture
{
    ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    ReportMenu menu{context, boxes, &mainWindow};

    ~MenuFixture()
    {
        menu.UnloadReportWindow();
        processDeletes();
    }
    qint64 count(const QString& table) const
    {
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
        QCOMPARE(f.menu.CrystalReport1().windowPlacement(), QRect(7, 110, 778, 449));
        f.menu.IncomeReport();
        RptForm* form = f.menu.reportWindow();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->windowTitle(), "Income Summary");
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

        form.StartMonthCombo()->setCurrentText("March");
        form.EndMonthComboGotFocus();
        QCOMPARE(items(form.EndMonthCombo()).first(), "March");
        QCOMPARE(form.EndMonthCombo()->count(), 10);
        QCOMPARE(form.EndMonthCombo()->maxVisibleItems(), 10);
        QCOMPARE(form.EndMonthCombo()->currentText(), "March");

        form.StartMonthCombo()->setCurrentText("December");
        form.EndMonthComboGotFocus();
        QCOMPARE(items(form.EndMonthCombo()), QStringList{"December"});

        // Back to the starting list: January again, the ending month cleared.
        form.EndMonthCombo()->setCurrentText("December");
        form.StartMonthComboGotFocus();
        QCOMPARE(form.StartMonthCombo()->currentText(), "January");
        QCOMPARE(form.EndMonthCombo()->currentText(), "");
        form.StartMonthCombo()->hidePopup();
        form.EndMonthCombo()->hidePopup();
    }

    void focusRefillsAndEnterMovesOn()
    {
        MenuFixture f;
        f.menu.IncomeReport();
        RptForm& form = *f.menu.reportWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.StartMonthCombo()->hidePopup();
        QCOMPARE(form.StartMonthCombo()->currentText(), "January"); // filled on first entry
        form.StartMonthCombo()->setCurrentText("May");
        QTest::keyClick(form.StartMonthCombo(), Qt::Key_Return);
        QTRY_COMPARE(form.focusWidget(), form.EndMonthCombo());
        QTRY_VERIFY(form.EndMonthCombo()->view()->isVisible()); // the list opens on entry
        form.EndMonthCombo()->hidePopup();
        QCOMPARE(items(form.EndMonthCombo()).first(), "May");
        QCOMPARE(form.EndMonthCombo()->currentText(), "May");
        QTest::keyClick(form.EndMonthCombo(), Qt::Key_Enter);
        QTRY_COMPARE(form.focusWidget(), form.GenReportButton());
        // Enter only moved the focus: nothing was generated.
        QCOMPARE(f.count("Report Info"), 0);
        QVERIFY(form.isVisible());
    }

    void cancelUnloadsWithoutStaging()
    {
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        f.menu.IncomeReport();
        QPointer<RptForm> form = f.menu.reportWindow();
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
        QVERIFY(!form->isBlinking());
        QVERIFY(!QGuiApplication::overrideCursor());
        ReportPreview* preview = form->CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), "Income Statement");
        QCOMPARE(preview->pos(), QPoint(7, 110));
        QCOMPARE(preview->size(), QSize(778, 449));
        const QStringList texts = preview->document().pages.first().texts();
        QVERIFY2(texts.contains("Net Income 1,249.60"), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains("March - April, 2022"));
        QCOMPARE(f.menu.state().TotalIncome, money("1249.60"));

        // The next menu choice replaces the hidden window and keeps the totals for summaries.
        f.menu.IncomeReport();
        processDeletes();
        QVERIFY(!form);
        QVERIFY(f.menu.reportWindow());
        QCOMPARE(f.count("Income Statement"), 2); // another report's rows stay
        QCOMPARE(f.count("Report Info"), 0);
        RptForm* summary = f.menu.reportWindow();
        QTRY_COMPARE(summary->StartMonthCombo()->currentText(), "January"); // fresh lists
        chooseMonths(*summary, "April", "April");
        summary->GenReportButtonClick();
        QCOMPARE(queryValue(f.reports(), "SELECT \"Total Income\" FROM \"Report Info\""), 12496000);
        QCOMPARE(f.count("Income Summary"), 1);
        preview->close();
    }

    void choosingTheSameReportAgainEmptiesItsTables()
    {
        MenuFixture f;
        f.postIncome(3, 4, "Consulting", 75, "100");
        f.menu.IncomeReport();
        chooseMonths(*f.menu.reportWindow(), "March", "");
        f.menu.reportWindow()->GenReportButtonClick();
        QCOMPARE(f.count("Income Summary"), 1);
        QCOMPARE(f.count("Report Info"), 1);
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
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(box.icon, MsgIcon::None);
        QCOMPARE(box.title, QString());
        QVERIFY(!QGuiApplication::overrideCursor());
        processDeletes();
        QVERIFY(!form);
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
        execSql(f.ledger(), sql, {value});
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
        f.menu.ChartOfAccounts();
        f.menu.ChartOfAccounts();
        processDeletes();
        QVERIFY(!form);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(queryValue(f.acctsReport(), "SELECT count(*) FROM \"Chart Of Accounts\""), 85);
        ReportPreview* preview = f.menu.CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), "Chart Of Accounts");
        QCOMPARE(preview->document().pages.first().lines.first().text(), "Chart Of Accounts");
        QVERIFY(preview->document().pages.first().lines.last().text().startsWith(
            "Printed 07/04/2022 Page 1 of "));

        QFile::remove(f.folder.path() + "/chart of accounts.rpt");
        f.menu.ChartOfAccounts();
        QCOMPARE(f.boxes.shown().size(), 1);
        QVERIFY(f.boxes.lastText().contains("\"chart of accounts.rpt\" is missing"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestReportWindows)
#include "tst_report_windows.moc"
