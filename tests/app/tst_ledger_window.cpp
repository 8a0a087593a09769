#include "AccountsSpread.h"
#include "AppContext.h"
#include "JournalGridModel.h"
#include "JournalTab.h"
#include "Calculator.h"
#include "Ledger.h"
#include "ModelessWindows.h"
#include "MonthMemo.h"
#include "NewFileForm.h"
#include "ReportMenu.h"
#include "RptForm.h"
#include "ScriptedMessageBoxes.h"
#include "SelectFileForm.h"
#include "SetupForm.h"
#include "StoredFileName.h"
#include "TestFolder.h"
#include "TwoColumnPicker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QAbstractItemView>
#include <QTest>
#include <QTableView>
#include <QTextBrowser>

using namespace tavrel;
using namespace tavrel::test;

class TestLedgerWindow : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        TestFolder folder;
        QString ledger;
        AppContext ctx;
        ScriptedMessageBoxes boxes;
        std::unique_ptr<Ledger> window;
        Fixture()
        {
            ledger = folder.file(folder.makeLedger("Acme", "2004"));
            ctx.folder = folder.path();
            ctx.clock = std::make_shared<FixedClock>(QDate(2004, 3, 9));
        }
        QString startup() const { return folder.file(StoredFileName::Startup()); }
        QVariant setting(const char* field) const
        {
            return queryValue(startup(), QString("SELECT \"%1\" FROM \"Startup\"").arg(field));
        }
        void setSetting(const char* field, const QVariant& value)
        {
            execSql(startup(), QString("UPDATE \"Startup\" SET \"%1\" = ?1").arg(field), {value});
        }
        Ledger& open(bool show = true)
        {
            window = std::make_unique<Ledger>(ctx, boxes);
            window->Load();
            if (show) {
                window->show();
                window->activateWindow();
                if (!QTest::qWaitForWindowActive(window.get()))
                    qFatal("main window not active");
            }
            window->Activate();
            return *window;
        }
    };

    // A key pressed while the main window is active arrives at its focused control.
    static void press(Ledger& w, Qt::Key key)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &w ? focus : &w, key);
    }

private slots:
    void initTestCase() { QApplication::setApplicationVersion(TAVREL_VERSION); }

    void activationRestoresMonthTabAndTotals()
    {
        Fixture f;
        f.setSetting("Last Month Used", 11);
        f.setSetting("Last Tab Setting Used", 2);
        Ledger& w = f.open();
        QCOMPARE(w.windowTitle(), QString("Tavrel - Acme"));
        QCOMPARE(w.KeyHints->text(),
                 QStringList({"[F2] Account List", "[F3] Month", "[F4] Calendar",
                              "[F5] Calculator", "[F6] Memo", "[F7] Setup/Utilities", "[F12] Exit"})
                     .join(QString(13, ' ')));
        QCOMPARE(w.ExitButton->text(), QString(" Exit   "));
        QCOMPARE(w.SSTab1->tabText(0), QString("&Accounts"));
        QCOMPARE(w.MonthCombo->count(), 12);
        QCOMPARE(w.MonthCombo->currentText(), QString("December"));
        QCOMPARE(w.SSTab1->currentIndex(), 2);
        QCOMPARE(w.MonthYearLabel->text(), QString("December 2004"));
        QCOMPARE(w.MonthYearLabelExp->text(), QString("December 2004"));
        QCOMPARE(w.accountsSpread->headingText(3), QString("December Totals"));
        QCOMPARE(w.MemoButton->text(), QString("December Memo"));
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Dec Total"));
        QCOMPARE(w.accountsSpread->text(1, 109), QString("89"));
        QCOMPARE(w.incomeConnection().RecordSource(), QString("Dec Income"));
        QCOMPARE(w.expensesConnection().RecordSource(), QString("Dec Expense"));
        QCOMPARE(w.memoConnection().RecordSource(), QString("Dec Memo"));

        // Out-of-range settings leave month and tab as they were.
        f.setSetting("Last Month Used", 14);
        f.setSetting("Last Tab Setting Used", 7);
        w.Activate();
        QCOMPARE(w.MonthCombo->currentIndex(), 11);
        QCOMPARE(w.SSTab1->currentIndex(), 2);
    }

    void switchingMonthsRenamesRereadsAndRemembers()
    {
        Fixture f;
        const QVariant savedTotalField = f.setting("Last CurrentMonthTotal Used");
        Ledger& w = f.open();
        QCOMPARE(w.MonthCombo->currentText(), QString("January"));
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 150000 "
                          "WHERE \"Account Number\" = 3");
        w.MonthCombo->setCurrentIndex(2);
        QCOMPARE(w.accountsSpread->headingText(3), QString("March Totals"));
        QCOMPARE(w.MonthYearLabel->text(), QString("March 2004"));
        QCOMPARE(w.MemoButton->text(), QString("March Memo"));
        QCOMPARE(w.MemoFrame->title(), QString("March Memo"));
        QCOMPARE(w.accountsSpread->text(3, 6), QString("15.00"));
        QCOMPARE(f.setting("Last Month Used").toInt(), 2);
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Mar Total"));
        // The total field saved at exit is not written by a switch.
        QCOMPARE(f.setting("Last CurrentMonthTotal Used"), savedTotalField);

        // Choosing March again re-reads the chart.
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 250000 "
                          "WHERE \"Account Number\" = 3");
        f.setSetting("Last Month Used", 2);
        w.Activate();
        QCOMPARE(w.accountsSpread->text(3, 6), QString("25.00"));
        QCOMPARE(w.accountsSpread->text(3, 54), QString("25.00"));
    }

    void switchingTidiesTheJournalTabs()
    {
        Fixture f;
        for (int i = 1; i <= 40; ++i)
            execSql(f.ledger, "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", "
                              "\"Account Number\", \"Amount\") VALUES (1, 'Shop', 12, 10000)");
        for (int i = 1; i <= 9; ++i)
            execSql(f.ledger, "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", "
                              "\"Account Number\", \"Income Amount\") VALUES (1, 'Sale', 70, 10000)");
        Ledger& w = f.open();
        w.IncomeTab->descriptionField()->setText("Typed");
        w.ExpenseTab->descriptionField()->setText("Kept payee");
        w.MonthCombo->setCurrentIndex(2);
        QCOMPARE(w.IncomeTab->descriptionField()->text(), QString());
        QCOMPARE(w.ExpenseTab->descriptionField()->text(), QString("Kept payee"));
        QCOMPARE(w.IncomeTab->gridModel()->entryCount(), 9);
        QCOMPARE(w.ExpenseTab->gridModel()->entryCount(), 40);
        w.SSTab1->setCurrentIndex(2);
        QVERIFY(w.ExpenseTab->grid()->rowAt(0) > 0); // the newest entries in view
        w.SSTab1->setCurrentIndex(1);
        QCOMPARE(w.IncomeTab->grid()->rowAt(0), 0); // 9 minus 8 is 1: no scrolling
        // A change of tab puts the focus into that side's day field.
        QCOMPARE(QApplication::focusWidget(), w.IncomeTab->dayField());
        w.SSTab1->setCurrentIndex(2);
        QCOMPARE(QApplication::focusWidget(), w.ExpenseTab->dayField());
        // The day field of the income side starts with today's day.
        QCOMPARE(w.IncomeTab->dayField()->text(), QString("9"));
    }

    // The caption over the month list; F3, a month chosen by the keyboard, and the focus is back
    // in the strip of the journal tab shown.
    void choosingAMonthByKeyboardReturnsToTheStrip()
    {
        Fixture f;
        Ledger& w = f.open();
        QStringList captions;
        for (const QLabel* label : w.findChildren<QLabel*>())
            captions << label->text();
        QVERIFY(captions.contains("Current Month"));
        QVERIFY(!captions.contains("Currrent Month"));
        w.SSTab1->setCurrentIndex(2);
        QCOMPARE(QApplication::focusWidget(), w.ExpenseTab->dayField());
        press(w, Qt::Key_F3);
        QVERIFY(w.MonthCombo->view()->isVisible());
        QTest::keyClick(w.MonthCombo->view(), Qt::Key_Down);
        QTest::keyClick(w.MonthCombo->view(), Qt::Key_Return);
        QTRY_VERIFY(!w.MonthCombo->view()->isVisible());
        QCOMPARE(w.MonthCombo->currentText(), QString("February"));
        QCOMPARE(QApplication::focusWidget(), w.ExpenseTab->dayField());
    }

    // Totals and subtotals on the accounts tab show the locale's digit grouping.
    void accountsTabShowsGroupedAmounts()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Fixture f;
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Jan Total\" = 15000000, "
                          "\"Year-To-Date Total\" = 123456780000 WHERE \"Account Number\" = 3");
        Ledger& w = f.open();
        QCOMPARE(w.accountsSpread->text(3, 6), QString("1,500.00"));
        QCOMPARE(w.accountsSpread->text(4, 6), QString("12,345,678.00"));
        QCOMPARE(w.accountsSpread->text(4, 54), QString("12,345,678.00"));
        QLocale::setDefault(QLocale::system());
    }

    void theMemoIsKeptPerMonth()
    {
        Fixture f;
        Ledger& w = f.open();
        w.MonthCombo->setCurrentIndex(2);
        press(w, Qt::Key_F6);
        QVERIFY(w.MemoFrame->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.MemoFrame->field());
        QTest::keyClicks(w.MemoFrame->field(), "Call the bank");
        w.MonthCombo->setFocus(Qt::MouseFocusReason);
        QVERIFY(!w.MemoFrame->isVisible());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank"));
        w.MonthCombo->setCurrentIndex(3);
        w.MemoButton->click();
        QCOMPARE(w.MemoFrame->field()->toPlainText(), QString());
        QCOMPARE(w.MemoFrame->title(), QString("April Memo"));
        w.MonthCombo->setFocus(Qt::MouseFocusReason);
        w.MonthCombo->setCurrentIndex(2);
        w.ShowMonthMemo();
        QCOMPARE(w.MemoFrame->field()->toPlainText(), QString("Call the bank"));
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Apr Memo\"").toString(), QString());

        // A memo being typed when the program is left is written before the question.
        QTest::keyClicks(w.MemoFrame->field(), ", then the tax office");
        f.boxes.answerNext(MsgAnswer::Yes);
        w.ExitButton->setFocus(Qt::MouseFocusReason);
        w.ExitButton->click();
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank, then the tax office"));
    }

    void exitAnsweredNoKeepsEverything()
    {
        Fixture f;
        Ledger& w = f.open();
        w.MonthCombo->setCurrentIndex(4);
        w.SSTab1->setCurrentIndex(1);
        QSignalSpy ended(&w, &Ledger::ended);
        const auto before = queryRows(f.startup(), "SELECT * FROM \"Startup\"");
        f.boxes.answerNext(MsgAnswer::No);
        press(w, Qt::Key_F12);
        QCOMPARE(f.boxes.shown().size(), 1);
        QCOMPARE(f.boxes.lastText(), QString("   Exit Tavrel?"));
        QCOMPARE(f.boxes.shown().last().buttons, MsgButtons::YesNo);
        QCOMPARE(f.boxes.shown().last().icon, MsgIcon::Question);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(queryRows(f.startup(), "SELECT * FROM \"Startup\""), before);
        QCOMPARE(w.MonthCombo->currentIndex(), 4);
        QCOMPARE(w.SSTab1->currentIndex(), 1);

        // The close box asks the same question; No keeps the window open.
        f.boxes.answerNext(MsgAnswer::No);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.boxes.shown().size(), 2);
    }

    void exitAnsweredYesSavesWhereTheUserLeftOff()
    {
        Fixture f;
        Ledger& w = f.open();
        w.MonthCombo->setCurrentIndex(2);
        w.SSTab1->setCurrentIndex(2);
        w.IncomeTab->accountField()->setText("75");
        w.ExpenseTab->accountField()->setText("12");
        QSignalSpy ended(&w, &Ledger::ended);
        f.boxes.answerNext(MsgAnswer::Yes);
        w.ExitLedger();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
        const auto row = queryRows(f.startup(),
                                   "SELECT \"Ledger Data Base Name\", \"Last Tab Setting Used\", "
                                   "\"Last Month Used\", \"Last CurrentMonthTotal Used\", "
                                   "\"Last Income Acct Used\", \"Last Expense Acct Used\" "
                                   "FROM \"Startup\"");
        QCOMPARE(row, (QList<QVariantList>{
                          {"\\Acme 2004 Ledger.mdb", 2, 2, "Mar Total", "75", "12"}}));

        // The next start shows March on the expenses tab.
        Fixture again;
        Ledger second(f.ctx, again.boxes);
        second.Load();
        second.Activate();
        QCOMPARE(second.MonthCombo->currentText(), QString("March"));
        QCOMPARE(second.SSTab1->currentIndex(), 2);
    }

    void namesTypedInTheGridReachThePickers()
    {
        Fixture f;
        Ledger& w = f.open();
        QCOMPARE(w.ExpAcctsCombo->findInColumn(0, "12"), -1);
        const int incomeRows = w.IncomeAcctsCombo->rowCount();
        w.accountsSpread->setFocus(Qt::TabFocusReason);
        w.accountsSpread->editItem(w.accountsSpread->item(14, 1));
        QTest::keyClicks(QApplication::focusWidget(), "Rent");
        w.SSTab1->setCurrentIndex(1);
        QVERIFY(!w.accountsSpread->hasFocusWithin());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 12").toString(),
                 QString("Rent"));
        const int row = w.ExpAcctsCombo->findInColumn(0, "12");
        QVERIFY(row >= 0);
        QCOMPARE(w.ExpAcctsCombo->columnText(row, 1), QString("Rent"));
        QCOMPARE(w.IncomeAcctsCombo->rowCount(), incomeRows);
    }

    void functionKeys()
    {
        Fixture f;
        QFile::copy(QDir(shippedFolder()).filePath("Ledger.HLP"),
                    QDir(f.folder.path()).filePath("Ledger.HLP"));
        Ledger& w = f.open();
        // F5 and the Calculator button show the one calculator; F7 and the Setup button the
        // setup window; leaving the program closes them.
        w.MonthCombo->setFocus();
        QTest::keyClick(w.MonthCombo, Qt::Key_F5);
        Calculator* calculator = w.companions().calculator();
        QVERIFY(calculator && calculator->isVisible());
        w.activateWindow();
        w.CalculatorButton->click();
        QCOMPARE(w.findChildren<Calculator*>().size(), 1);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.MonthCombo->setFocus();
        QTest::keyClick(w.MonthCombo, Qt::Key_F7);
        QVERIFY(w.companions().setupForm() && w.companions().setupForm()->isVisible());
        w.companions().CloseAll();
        QVERIFY(!calculator->isVisible());
        QTRY_VERIFY(!w.companions().setupForm());
        w.SetupButton->click();
        QVERIFY(w.companions().setupForm()->isVisible());
        w.companions().CloseSetup();
        QVERIFY(f.boxes.shown().isEmpty());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // F2 opens the picker of the journal tab shown, and does nothing on the accounts tab.
        w.SSTab1->setCurrentIndex(0);
        w.accountsSpread->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(w.accountsSpread->hasFocusWithin());
        w.SSTab1->setCurrentIndex(2);
        press(w, Qt::Key_F2);
        QVERIFY(w.ExpAcctsCombo->view()->isVisible());
        w.ExpAcctsCombo->hidePopup();
        QCOMPARE(QApplication::focusWidget(), w.ExpAcctsCombo);

        // Help: the Help menu shows context 10, F1 the topic of the focused field.
        w.findChild<QAction*>("Help")->trigger();
        QVERIFY(w.help().isShown());
        QVERIFY(w.help().window()->toPlainText().contains("Tavrel Help"));
        w.help().QuitHelp();
        QVERIFY(!w.help().isShown());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.MonthCombo->setFocus();
        QTest::keyClick(w.MonthCombo, Qt::Key_F1);
        QVERIFY(w.help().isShown());
        QVERIFY(f.boxes.shown().isEmpty());
    }

    void openingAFileRebindsToJanuary()
    {
        Fixture f;
        f.folder.makeLedger("Beta", "2005");
        execSql(f.startup(), "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = "
                             "'\\Acme 2004 Ledger.mdb', \"Company Name\" = 'Acme', "
                             "\"Tax Year\" = '2004', \"Last Month Used\" = 4");
        Ledger& w = f.open();
        QCOMPARE(w.MonthCombo->currentIndex(), 4);
        w.ShowSetup();
        w.OpenLedgerFile();
        SelectFileForm* form = w.selectFileForm();
        QVERIFY(form && form->isVisible());
        QVERIFY(form->selectFile("Beta 2005 Ledger.mdb"));
        form->LoadFileButton()->click();
        QVERIFY(!form->isVisible());
        QTRY_VERIFY(!w.companions().setupForm());
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(w.MonthCombo->currentIndex(), 0);
        QCOMPARE(w.MonthYearLabel->text(), QString("January 2005"));
        QCOMPARE(w.accountsConnection().DatabaseName(),
                 QDir(f.folder.path()).filePath("Beta 2005 Ledger.mdb"));
    }

    void theReportsMenuOpensTheReportWindow()
    {
        Fixture f;
        Ledger& w = f.open();
        w.findChild<QAction*>("IncomeReport")->trigger();
        QVERIFY(w.reports().reportWindow() && w.reports().reportWindow()->isVisible());
        f.boxes.answerNext(MsgAnswer::Yes);
        w.ExitLedger();
        QTRY_VERIFY(!w.reports().reportWindow() || !w.reports().reportWindow()->isVisible());
    }

    void aFinishedBackupEndsWithoutSaving()
    {
        Fixture f;
        Ledger& w = f.open();
        w.MonthCombo->setCurrentIndex(6);
        const auto before = queryRows(f.startup(), "SELECT * FROM \"Startup\"");
        QSignalSpy ended(&w, &Ledger::ended);
        w.ShowSetup();
        emit w.companions().setupForm()->applicationMustEnd();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(queryRows(f.startup(), "SELECT * FROM \"Startup\""), before);
    }

    void creatingAFileRebindsToJanuary()
    {
        Fixture f;
        Ledger& w = f.open();
        w.MonthCombo->setCurrentIndex(5);
        w.SSTab1->setCurrentIndex(2);
        w.CreateNewLedgerFile();
        NewFileForm* form = w.newFileForm();
        QVERIFY(form && form->isVisible());
        form->NewCompanyName->setText("Beta");
        form->NewTaxYear->setText("2005");
        f.boxes.answerNext(MsgAnswer::Ok);
        form->CreateNewButton->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(w.MonthCombo->currentIndex(), 0);
        QCOMPARE(w.SSTab1->currentIndex(), 0);
        QCOMPARE(w.MonthYearLabel->text(), QString("January 2005"));
        QCOMPARE(w.MonthYearLabelExp->text(), QString("January 2005"));
        QCOMPARE(w.accountsSpread->headingText(3), QString("January Totals"));
        QCOMPARE(w.MemoButton->text(), QString("January Memo"));
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Jan Total"));
        const QString beta = QDir(f.folder.path()).filePath("Beta 2005 Ledger.mdb");
        QCOMPARE(w.accountsConnection().DatabaseName(), beta);
        QCOMPARE(w.incomeConnection().RecordSource(), QString("Jan Income"));
        // The grid shows the new file: a name given there is not in the old file.
        execSql(beta, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Beta rent' "
                      "WHERE \"Account Number\" = 12");
        w.LoadAccounts();
        QCOMPARE(w.accountsSpread->text(2, 15), QString("Beta rent"));

        // Cancelling the window changes nothing.
        w.CreateNewLedgerFile();
        w.newFileForm()->CancelNew->click();
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(w.accountsConnection().DatabaseName(), beta);
    }

    // The setup window closes before the new file is registered: a company name being edited
    // there is saved for the file it belongs to and does not overwrite the new file's.
    void creatingAFileKeepsItsNamesFromAnEditInSetup()
    {
        Fixture f;
        Ledger& w = f.open();
        w.ShowSetup();
        auto* company = w.companions().setupForm()->findChild<QLineEdit*>("CompanyName");
        QVERIFY(company);
        company->setText("Acme Trading");
        company->setModified(true);
        w.CreateNewLedgerFile();
        w.newFileForm()->NewCompanyName->setText("Beta");
        w.newFileForm()->NewTaxYear->setText("2005");
        f.boxes.answerNext(MsgAnswer::Ok);
        w.newFileForm()->CreateNewButton->click();
        QTRY_VERIFY(!w.companions().setupForm());
        const QList<QVariantList> row =
            queryRows(f.startup(), "SELECT \"Ledger Data Base Name\", \"Company Name\", "
                                   "\"Tax Year\" FROM \"Startup\"");
        QCOMPARE(row, (QList<QVariantList>{{"\\Beta 2005 Ledger.mdb", "Beta", "2005"}}));
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
    }

    void aFailedCreationEndsTheProgram()
    {
        Fixture f;
        Ledger& w = f.open();
        QSignalSpy ended(&w, &Ledger::ended);
        QFile::remove(f.folder.file(StoredFileName::DefaultLedger()));
        w.CreateNewLedgerFile();
        w.newFileForm()->NewCompanyName->setText("Beta");
        f.boxes.answerNext(MsgAnswer::Ok);
        w.newFileForm()->CreateNewButton->click();
        QCOMPARE(ended.size(), 1);
        QVERIFY(ended.first().first().toInt() != 0);
        QVERIFY(f.boxes.lastText().contains("Ledger.mdb"));
    }
};

QTEST_MAIN(TestLedgerWindow)
#include "tst_ledger_window.moc"
