/*
 * Tests the main ledger window through a LedgerWindowFixture: most slots build a fresh fixture
 * with its own ledger and startup files, open the window, and drive it by key presses, clicks and
 * direct calls. The checks then read the widgets, the settings row through f.setting and
 * setSetting, and rows queried straight from the files. Message boxes go through f.boxes, whose
 * answers are queued with answerNext before the action that asks. One test uses ModalBoxes
 * instead, which shows real modal boxes and answers them from a timer. The helpers press, moveTo,
 * visitCalculator and typeIncome send keys to the focused control, switch the platform's focus
 * window and type a journal entry field by field. Many checks depend on where the focus is, so the
 * tests wait for windows to become active before pressing keys.
 */
#include "accessories/Calculator.h"
#include "accessories/frmAbout.h"
#include "accounts/AccountsSpread.h"
#include "app/Ledger.h"
#include "app/ModelessWindows.h"
#include "app/MonthMemo.h"
#include "controls/TwoColumnPicker.h"
#include "data/AppContext.h"
#include "data/StoredFileName.h"
#include "files/NewFileForm.h"
#include "files/SelectFileForm.h"
#include "journal/AmountField.h"
#include "journal/JournalGridModel.h"
#include "journal/JournalTab.h"
#include "reports/ChartsWindow.h"
#include "reports/ReportMenu.h"
#include "reports/ReportPreview.h"
#include "reports/RptForm.h"
#include "setup/SetupForm.h"
#include "tests/app/LedgerControls.h"
#include "tests/app/LedgerWindowFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <limits>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Each message as a real modal box, which takes the focus from the main window as a box does
// for a user; answered No (or OK) once it is the active window.
class ModalBoxes final : public MessageBoxes
{
public:
    // Records the text, starts a repeating timer and then blocks in the real box's own event loop.
    // Each tick checks whether the active modal widget is a QMessageBox that is also the active
    // window. Only then does it stop and click No, or OK when the box has no No button. Answering
    // only after the box is active means it has really taken the focus from the main window first.
    // The grid test depends on exactly that.
    MsgAnswer show(const QString& text, MsgButtons buttons, MsgIcon icon,
                   const QString& title) override
    {
        // Kept before the box blocks, so a test waiting in qWaitFor can already see that a
        // question was asked.
        texts << text;
        // The timer lives on this frame. It keeps firing inside the modal box's nested event loop
        // and is destroyed when show returns, so a later box gets a timer of its own.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            // Early ticks can come before the box exists or before the platform has activated it.
            // Those ticks return and the next one tries again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || QApplication::activeWindow() != box)
                return;
            answer.stop();
            // A YesNo question gets No. An OK-only box has no No button, so button(No) returns
            // null and the OK button is clicked instead.
            QAbstractButton* no = box->button(QMessageBox::No);
            (no ? no : box->button(QMessageBox::Ok))->click();
        });
        // Ten milliseconds between polls. A QTimer repeats until stop is called, which happens
        // only once a box has been answered.
        answer.start(10);
        // The real box runs modally here. Its answer is returned unchanged, so the window sees
        // whichever button the timer clicked.
        return m_real.show(text, buttons, icon, title);
    }
    // Every text shown, in the order shown. It is public so a test can compare it after the box is
    // gone.
    QStringList texts;

private:
    // Does the actual showing. ModalBoxes adds only the recording and the timed answer around it.
    WidgetMessageBoxes m_real{"Tavrel"};
};

} // namespace

// Each slot builds its own Fixture, which is destroyed at the slot's end, so no ledger, setting or
// window carries over from one slot to the next.
class TestLedgerWindow : public QObject
{
    Q_OBJECT

    using Fixture = LedgerWindowFixture;

    // A key pressed while the main window is active arrives at its focused control.
    static void press(Ledger& w, Qt::Key key)
    {
        // If the focus is in another window, such as the calculator after F5, or there is no focus
        // at all, the key is sent to the main window itself so that its own key handling still
        // sees it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &w ? focus : &w, key);
    }

    // The user moves to a window (by a click on it): it becomes the focus window. The platform
    // is asked directly, since a window that Qt deems active already through its parent would
    // not be asked by QWidget::activateWindow().
    static bool moveTo(QWidget* window)
    {
        // requestActivate is asynchronous, so qWaitFor polls until the platform's focus window is
        // this one. It returns false if that does not happen before its timeout.
        window->windowHandle()->requestActivate();
        return QTest::qWaitFor(
            [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    }

    // F5 shows the calculator; the user then comes back to the main window.
    static void visitCalculator(Ledger& w)
    {
        // Callers rely on this round trip leaving the main window's typed fields, tab and focus as
        // they were before F5.
        press(w, Qt::Key_F5);
        Calculator* calculator = w.companions().calculator();
        QVERIFY(calculator && calculator->isVisible());
        QVERIFY(moveTo(calculator));
        QVERIFY(moveTo(&w));
    }

    // Types a half-finished income entry through the strip, as a user does.
    static void typeIncome(Ledger& w, const char* day, const char* description, const char* account,
                           const char* amount)
    {
        // Showing tab 1 puts the focus into the income day field, as the next check requires. Each
        // Return moves on to the next field, and after the account the focus must be in the amount
        // field. The amount is typed but not confirmed, so the entry stays half-finished; callers
        // press Return and Space themselves to post it.
        ui(w).SSTab1->setCurrentIndex(1);
        JournalTab* t = ui(w).IncomeTab;
        QCOMPARE(QApplication::focusWidget(), t->dayField());
        QTest::keyClicks(t->dayField(), day);
        QTest::keyClick(t->dayField(), Qt::Key_Return);
        QTest::keyClicks(t->descriptionField(), description);
        QTest::keyClick(t->descriptionField(), Qt::Key_Return);
        QTest::keyClicks(t->accountField(), account);
        QTest::keyClick(t->accountField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), t->amountField());
        QTest::keyClicks(t->amountField(), amount);
    }

private slots:
    // Runs once before all slots. It gives the application the build's version string.
    void initTestCase() { QApplication::setApplicationVersion(TAVREL_VERSION); }

    // The settings are zero-based: month 11 opens on December and tab 2 on the expenses tab. The
    // month name then drives every derived name, for example "Dec Total" and the record sources
    // "Dec Income", "Dec Expense" and "Dec Memo".
    void activationRestoresMonthTabAndTotals()
    {
        Fixture f;
        f.setSetting("Last Month Used", 11);
        f.setSetting("Last Tab Setting Used", 2);
        Ledger& w = f.open();
        // The title is made of the program name and the company name kept in the startup settings.
        QCOMPARE(w.windowTitle(), QString("Tavrel - Acme"));
        // The seven function-key hints are joined by thirteen spaces into one label text.
        QCOMPARE(ui(w).KeyHints->text(),
                 QStringList({"[F2] Account List", "[F3] Month", "[F4] Calendar", "[F5] Calculator",
                              "[F6] Memo", "[F7] Setup/Utilities", "[F12] Exit"})
                     .join(QString(13, ' ')));
        QCOMPARE(ui(w).ExitButton->text(), QString(" Exit   "));
        QCOMPARE(ui(w).SSTab1->tabText(0), QString("&Accounts"));
        QCOMPARE(ui(w).MonthCombo->count(), 12);
        QCOMPARE(ui(w).MonthCombo->currentText(), QString("December"));
        QCOMPARE(ui(w).SSTab1->currentIndex(), 2);
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("December 2004"));
        QCOMPARE(ui(w).MonthYearLabelExp->text(), QString("December 2004"));
        // The tax year shows whatever tab is shown.
        const auto* taxYear = w.findChild<QLabel*>("TaxYearLabel");
        QVERIFY(taxYear);
        QCOMPARE(taxYear->text(), QString("2004"));
        ui(w).SSTab1->setCurrentIndex(0);
        QVERIFY(taxYear->isVisible());
        ui(w).SSTab1->setCurrentIndex(2);
        // Column heading 3 follows the month chosen, as "December Totals".
        QCOMPARE(ui(w).accountsSpread->headingText(3), QString("December Totals"));
        QCOMPARE(ui(w).MemoButton->text(), QString("December Memo"));
        // CurrentMonthTotalField lives in the shared context, so other code reading ctx sees the
        // same month column, here "Dec Total".
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Dec Total"));
        QCOMPARE(ui(w).accountsSpread->text(1, 109), QString("89"));
        // All three journal connections are rebound to the month's tables when the window is
        // activated.
        QCOMPARE(w.incomeConnection().RecordSource(), QString("Dec Income"));
        QCOMPARE(w.expensesConnection().RecordSource(), QString("Dec Expense"));
        QCOMPARE(w.memoConnection().RecordSource(), QString("Dec Memo"));

        // Out-of-range settings leave month and tab as they were.
        f.setSetting("Last Month Used", 14);
        // Month 14 is past the twelve entries of the month list, and tab 7 is past the tabs shown.
        // Activate reads both again but keeps index 11 and tab 2.
        f.setSetting("Last Tab Setting Used", 7);
        w.Activate();
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 11);
        QCOMPARE(ui(w).SSTab1->currentIndex(), 2);
    }

    // A switch renames the headings and labels and re-reads the chart. It stores the month index,
    // but not the total field, which is written only at exit.
    void switchingMonthsRenamesRereadsAndRemembers()
    {
        Fixture f;
        // Read before the window opens. The last check can then show that the switch to March left
        // this setting untouched, even though "Last Month Used" changed to 2.
        const QVariant savedTotalField = f.setting("Last CurrentMonthTotal Used");
        Ledger& w = f.open();
        QCOMPARE(ui(w).MonthCombo->currentText(), QString("January"));
        // Stored totals are integers scaled by ten thousand: the 150000 set here shows as "15.00"
        // once March is chosen, and 250000 later as "25.00".
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 150000 "
                          "WHERE \"Account Number\" = 3");
        ui(w).MonthCombo->setCurrentIndex(2);
        QCOMPARE(ui(w).accountsSpread->headingText(3), QString("March Totals"));
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("March 2004"));
        QCOMPARE(ui(w).MemoButton->text(), QString("March Memo"));
        QCOMPARE(ui(w).MemoFrame->title(), QString("March Memo"));
        QCOMPARE(ui(w).accountsSpread->text(3, 6), QString("15.00"));
        QCOMPARE(f.setting("Last Month Used").toInt(), 2);
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Mar Total"));
        // The total field saved at exit is not written by a switch.
        QCOMPARE(f.setting("Last CurrentMonthTotal Used"), savedTotalField);

        // Choosing March again re-reads the chart.
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 250000 "
                          "WHERE \"Account Number\" = 3");
        // Month 2 is already shown. Activate with the same setting still re-reads the chart, so
        // the new total appears in both cells checked.
        f.setSetting("Last Month Used", 2);
        w.Activate();
        QCOMPARE(ui(w).accountsSpread->text(3, 6), QString("25.00"));
        QCOMPARE(ui(w).accountsSpread->text(3, 54), QString("25.00"));
    }

    // Forty March expenses and nine March incomes are written before the window opens. The switch
    // to March must load them and scroll each grid according to its count.
    void switchingTidiesTheJournalTabs()
    {
        Fixture f;
        for (int i = 1; i <= 40; ++i)
            execSql(f.ledger, "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", "
                              "\"Account Number\", \"Amount\") VALUES (1, 'Shop', 12, 10000)");
        for (int i = 1; i <= 9; ++i)
            execSql(f.ledger,
                    "INSERT INTO \"Mar Income\" (\"Day\", \"Description\", "
                    "\"Account Number\", \"Income Amount\") VALUES (1, 'Sale', 70, 10000)");
        Ledger& w = f.open();
        // Text in both description fields is there before the switch: the income side's is
        // cleared, while the expense payee stays.
        ui(w).IncomeTab->descriptionField()->setText("Typed");
        ui(w).ExpenseTab->descriptionField()->setText("Kept payee");
        ui(w).MonthCombo->setCurrentIndex(2);
        QCOMPARE(ui(w).IncomeTab->descriptionField()->text(), QString());
        QCOMPARE(ui(w).ExpenseTab->descriptionField()->text(), QString("Kept payee"));
        QCOMPARE(ui(w).IncomeTab->gridModel()->entryCount(), 9);
        QCOMPARE(ui(w).ExpenseTab->gridModel()->entryCount(), 40);
        ui(w).SSTab1->setCurrentIndex(2);
        // Forty entries are more than the grid shows at once, so it scrolls: the top visible row
        // is no longer row 0.
        QVERIFY(ui(w).ExpenseTab->grid()->rowAt(0) > 0); // the newest entries in view
        ui(w).SSTab1->setCurrentIndex(1);
        QCOMPARE(ui(w).IncomeTab->grid()->rowAt(0), 0); // 9 minus 8 is 1: no scrolling
        // A change of tab puts the focus into that side's day field.
        QCOMPARE(QApplication::focusWidget(), ui(w).IncomeTab->dayField());
        ui(w).SSTab1->setCurrentIndex(2);
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpenseTab->dayField());
        // The day field of the income side starts with today's day.
        QCOMPARE(ui(w).IncomeTab->dayField()->text(), QString("9"));
    }

    // The caption over the month list; F3, a month chosen by the keyboard, and the focus is back
    // in the strip of the journal tab shown.
    void choosingAMonthByKeyboardReturnsToTheStrip()
    {
        // The caption is looked for among the texts of all labels, including its misspelt form,
        // which must not appear.
        Fixture f;
        Ledger& w = f.open();
        QStringList captions;
        for (const QLabel* label : w.findChildren<QLabel*>())
            captions << label->text();
        QVERIFY(captions.contains("Current Month"));
        QVERIFY(!captions.contains("Currrent Month"));
        ui(w).SSTab1->setCurrentIndex(2);
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpenseTab->dayField());
        // F3 opens the month list's popup from the expense strip. Down moves from January to
        // February and Return closes the popup. The focus then goes back to the day field of the
        // tab that is still shown.
        press(w, Qt::Key_F3);
        QVERIFY(ui(w).MonthCombo->view()->isVisible());
        QTest::keyClick(ui(w).MonthCombo->view(), Qt::Key_Down);
        QTest::keyClick(ui(w).MonthCombo->view(), Qt::Key_Return);
        QTRY_VERIFY(!ui(w).MonthCombo->view()->isVisible());
        QCOMPARE(ui(w).MonthCombo->currentText(), QString("February"));
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpenseTab->dayField());
    }

    // Choosing the month already shown (F3, Enter) reads it again: what another copy on the same
    // folder posted meanwhile shows.
    void choosingTheMonthShownReadsItAgain()
    {
        // Month 3 opens April with no expenses. The rows added straight to the file stand for
        // another copy's posting: 10000 in "Apr Total" shows as "1.00".
        Fixture f;
        f.setSetting("Last Month Used", 3);
        Ledger& w = f.open();
        ui(w).SSTab1->setCurrentIndex(2);
        QCOMPARE(ui(w).ExpenseTab->gridModel()->entryCount(), 0);
        execSql(f.ledger, "INSERT INTO \"Apr Expense\" (\"Day\", \"Payee\", "
                          "\"Account Number\", \"Amount\") VALUES (2, 'Other copy', 9, 10000)");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Apr Total\" = 10000 "
                          "WHERE \"Account Number\" = 9");
        // Return without moving picks April again. That counts as a choice and reloads the grid
        // and chart, which now show the other copy's entry.
        press(w, Qt::Key_F3);
        QVERIFY(ui(w).MonthCombo->view()->isVisible());
        QTest::keyClick(ui(w).MonthCombo->view(), Qt::Key_Return);
        QTRY_VERIFY(!ui(w).MonthCombo->view()->isVisible());
        QCOMPARE(ui(w).MonthCombo->currentText(), QString("April"));
        QCOMPARE(ui(w).ExpenseTab->gridModel()->entryCount(), 1);
        QCOMPARE(ui(w).ExpenseTab->gridModel()->cellText(0, 1), QString("Other copy"));
        QCOMPARE(ui(w).accountsSpread->text(3, 12), QString("1.00")); // account 9
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpenseTab->dayField());

        // Deleting goes on in the month chosen.
        ui(w).ExpenseTab->grid()->setFocus(Qt::TabFocusReason);
        // Focusing the expense grid switches the tab into delete mode. After the switch to May
        // that mode is kept, and the focus goes back to the grid rather than the day field.
        QVERIFY(ui(w).ExpenseTab->isDeleteMode());
        press(w, Qt::Key_F3);
        QVERIFY(ui(w).MonthCombo->view()->isVisible());
        QTest::keyClick(ui(w).MonthCombo->view(), Qt::Key_Down);
        QTest::keyClick(ui(w).MonthCombo->view(), Qt::Key_Return);
        QTRY_VERIFY(!ui(w).MonthCombo->view()->isVisible());
        QCOMPARE(ui(w).MonthCombo->currentText(), QString("May"));
        QVERIFY(ui(w).ExpenseTab->isDeleteMode());
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpenseTab->grid());
    }

    // Esc in a menu opened by its access key closes it and the keys go back to the field that
    // had them, at once.
    void escInAMenuGivesTheKeysBack()
    {
        // The Edit menu is found by its caption "Edi&t", so Alt+T opens it.
        Fixture f;
        Ledger& w = f.open();
        ui(w).SSTab1->setCurrentIndex(1);
        JournalTab* t = ui(w).IncomeTab;
        QCOMPARE(QApplication::focusWidget(), t->dayField());
        QMenu* edit = nullptr;
        for (QAction* a : w.menuBar()->actions())
            if (a->text() == "Edi&t")
                edit = a->menu();
        QVERIFY(edit);
        // Sent to the window handle, so the key takes the same path as one typed on the keyboard
        // and reaches the menu bar's access keys.
        QTest::keyClick(w.windowHandle(), Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!edit->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(w.menuBar()->activeAction(), nullptr);
        QCOMPARE(QApplication::focusWidget(), t->dayField());
        // Selecting the day field first makes the typed 5 replace its text. A field showing
        // exactly "5" proves the key went there and not to the menu bar.
        t->dayField()->selectAll();
        QTest::keyClick(w.windowHandle(), Qt::Key_5);
        QCOMPARE(t->dayField()->text(), QString("5"));
    }

    // Esc puts away the memo (kept), and closes the help and charts windows.
    void escClosesTheMemoAndTheWindowsBeside()
    {
        // The shipped help file is copied into the fixture's folder so that the Help action has a
        // file to show.
        Fixture f;
        QFile::copy(QDir(shippedFolder()).filePath("Ledger.HLP"),
                    QDir(f.folder.path()).filePath("Ledger.HLP"));
        // Month 2 makes the memo March's, which is why the check reads "Mar Memo".
        f.setSetting("Last Month Used", 2);
        Ledger& w = f.open();
        press(w, Qt::Key_F6);
        QVERIFY(ui(w).MemoFrame->isVisible());
        QTest::keyClicks(ui(w).MemoFrame->field(), "Call the bank");
        QTest::keyClick(ui(w).MemoFrame->field(), Qt::Key_Escape);
        QVERIFY(!ui(w).MemoFrame->isVisible());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank"));

        // moveTo makes the help window the focus window, so the Escape sent to its handle reaches
        // the help and not the main window.
        w.findChild<QAction*>("Help")->trigger();
        QVERIFY(w.help().isShown());
        QVERIFY(moveTo(w.help().window()));
        QTest::keyClick(w.help().window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!w.help().isShown());

        QVERIFY(moveTo(&w));
        w.findChild<QAction*>("Charts")->trigger();
        // A QPointer, because closing the charts window may delete it. The check afterwards
        // accepts either a deleted or a hidden window.
        QPointer<QWidget> charts = w.reports().chartsWindow();
        QVERIFY(charts && charts->isVisible());
        QVERIFY(moveTo(charts));
        QTest::keyClick(charts->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!charts || !charts->isVisible());

        // None of these steps may ask or warn.
        QCOMPARE(f.boxes.texts(), QStringList());
    }

    // Totals and subtotals on the accounts tab show the locale's digit grouping.
    void accountsTabShowsGroupedAmounts()
    {
        // The default locale is set to US English so the grouping separator is a comma. It is set
        // back to the system locale at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Fixture f;
        // With the scale of ten thousand, 15000000 shows as "1,500.00" and 123456780000 as
        // "12,345,678.00".
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Jan Total\" = 15000000, "
                          "\"Year-To-Date Total\" = 123456780000 WHERE \"Account Number\" = 3");
        Ledger& w = f.open();
        QCOMPARE(ui(w).accountsSpread->text(3, 6), QString("1,500.00"));
        QCOMPARE(ui(w).accountsSpread->text(4, 6), QString("12,345,678.00"));
        QCOMPARE(ui(w).accountsSpread->text(4, 54), QString("12,345,678.00"));
        QLocale::setDefault(QLocale::system());
    }

    // A posting typed on the income tab shows at once on the accounts tab, the account's totals
    // and its group's subtotal; the picker keeps its list and the strip's account.
    void aPostingShowsOnTheAccountsTab()
    {
        // All March and year totals start at zero, so after the one posting of 12.50 every total
        // cell checked holds just that amount.
        Fixture f;
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 0, "
                          "\"Year-To-Date Total\" = 0");
        Ledger& w = f.open();
        // The same controls the ui helper returns, looked up by object name.
        w.findChild<QComboBox*>("MonthCombo")->setCurrentIndex(2);
        auto* grid = w.findChild<AccountsSpread*>("AccountsSpread");
        auto* picker = w.findChild<TwoColumnPicker*>("IncomeAcctsCombo");
        // Recorded so the test can show that the posting neither adds nor drops rows in the
        // picker.
        const int pickerRows = picker->rowCount();
        typeIncome(w, "3", "Sale", "75", "12.50");
        // Return confirms the amount and moves the focus on. Space then presses whichever button
        // has the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // "&Post"
        QCOMPARE(f.boxes.texts(), QStringList());
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Mar Income\"").toInt(), 1);
        // The posting reaches the grid without a reload. The account number and the amount appear
        // in two columns, both on the account's row and on its group's subtotal row.
        QCOMPARE(grid->text(1, 90), QString("75"));
        QCOMPARE(grid->text(3, 90), QString("12.50"));
        QCOMPARE(grid->text(4, 90), QString("12.50"));
        QCOMPARE(grid->text(3, 96), QString("12.50"));
        QCOMPARE(grid->text(4, 96), QString("12.50"));
        QCOMPARE(picker->rowCount(), pickerRows);
        // The picker's first column still shows the account used in the strip.
        QCOMPARE(picker->columnText(0), QString("75"));
    }

    // The memo frame belongs to the month shown. Moving the focus away hides it and writes its
    // text to that month's memo table. Switching months loads that month's memo, and the other
    // month's table stays untouched.
    void theMemoIsKeptPerMonth()
    {
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(2);
        press(w, Qt::Key_F6);
        QVERIFY(ui(w).MemoFrame->isVisible());
        QCOMPARE(QApplication::focusWidget(), ui(w).MemoFrame->field());
        QTest::keyClicks(ui(w).MemoFrame->field(), "Call the bank");
        // A mouse focus change is what hides the memo here. MouseFocusReason matters because the
        // window handles it like a click elsewhere.
        ui(w).MonthCombo->setFocus(Qt::MouseFocusReason);
        QVERIFY(!ui(w).MemoFrame->isVisible());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank"));
        ui(w).MonthCombo->setCurrentIndex(3);
        ui(w).MemoButton->click();
        QCOMPARE(ui(w).MemoFrame->field()->toPlainText(), QString());
        QCOMPARE(ui(w).MemoFrame->title(), QString("April Memo"));
        ui(w).MonthCombo->setFocus(Qt::MouseFocusReason);
        ui(w).MonthCombo->setCurrentIndex(2);
        w.ShowMonthMemo();
        QCOMPARE(ui(w).MemoFrame->field()->toPlainText(), QString("Call the bank"));
        // Visiting April and coming back must not write March's text into April's row.
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Apr Memo\"").toString(), QString());

        // A memo being typed when the program is left is written before the question.
        QTest::keyClicks(ui(w).MemoFrame->field(), ", then the tax office");
        // Yes is queued before the exit, so the question is answered at once. The check then shows
        // the memo was written before the question was asked.
        f.boxes.answerNext(MsgAnswer::Yes);
        // The focus is moved as a click would move it, taking it from the memo field first.
        ui(w).ExitButton->setFocus(Qt::MouseFocusReason);
        ui(w).ExitButton->click();
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank, then the tax office"));
    }

    // With No, the only effect is the question itself: one box with this text, Yes and No buttons
    // and a question icon. There is no ended signal, the Startup row is unchanged, and the month
    // and tab stay as they were.
    void exitAnsweredNoKeepsEverything()
    {
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(4);
        ui(w).SSTab1->setCurrentIndex(1);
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
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 4);
        QCOMPARE(ui(w).SSTab1->currentIndex(), 1);

        // The close box asks the same question; No keeps the window open.
        f.boxes.answerNext(MsgAnswer::No);
        // close returns false because the close event was ignored after No.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(f.boxes.shown().size(), 2);
    }

    // With Yes, ended is emitted with code 0. The Startup row then holds where the user was: file,
    // tab 2, month 2, "Mar Total" and the strips' accounts as text.
    void exitAnsweredYesSavesWhereTheUserLeftOff()
    {
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(2);
        ui(w).SSTab1->setCurrentIndex(2);
        ui(w).IncomeTab->accountField()->setText("75");
        ui(w).ExpenseTab->accountField()->setText("12");
        QSignalSpy ended(&w, &Ledger::ended);
        f.boxes.answerNext(MsgAnswer::Yes);
        w.ExitLedger();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
        const auto row =
            queryRows(f.startup(), "SELECT \"Ledger Data Base Name\", \"Last Tab Setting Used\", "
                                   "\"Last Month Used\", \"Last CurrentMonthTotal Used\", "
                                   "\"Last Income Acct Used\", \"Last Expense Acct Used\" "
                                   "FROM \"Startup\"");
        QCOMPARE(row,
                 (QList<QVariantList>{{"\\Acme 2004 Ledger.mdb", 2, 2, "Mar Total", "75", "12"}}));

        // The next start shows March on the expenses tab.
        Fixture again;
        // A second window on the first fixture's context reads the row just saved, so it opens on
        // March and the expenses tab.
        Ledger second(f.ctx, again.boxes);
        second.Load();
        second.Activate();
        QCOMPARE(ui(second).MonthCombo->currentText(), QString("March"));
        QCOMPARE(ui(second).SSTab1->currentIndex(), 2);
    }

    // An account name typed in the grid is written once the accounts tab is left. The expense
    // picker then gains account 12 under its new name, and the income picker's row count stays the
    // same.
    void namesTypedInTheGridReachThePickers()
    {
        Fixture f;
        Ledger& w = f.open();
        QCOMPARE(ui(w).ExpAcctsCombo->findInColumn(0, "12"), -1);
        const int incomeRows = ui(w).IncomeAcctsCombo->rowCount();
        ui(w).accountsSpread->setFocus(Qt::TabFocusReason);
        // Row 14, column 1 is the name cell that the chart-report test below marks as account 12.
        ui(w).accountsSpread->editItem(ui(w).accountsSpread->item(14, 1));
        QTest::keyClicks(QApplication::focusWidget(), "Rent");
        ui(w).SSTab1->setCurrentIndex(1);
        QVERIFY(!ui(w).accountsSpread->hasFocusWithin());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 12")
                     .toString(),
                 QString("Rent"));
        const int row = ui(w).ExpAcctsCombo->findInColumn(0, "12");
        QVERIFY(row >= 0);
        QCOMPARE(ui(w).ExpAcctsCombo->columnText(row, 1), QString("Rent"));
        QCOMPARE(ui(w).IncomeAcctsCombo->rowCount(), incomeRows);
    }

    // The function keys and their buttons share one window each. CloseAll hides the calculator but
    // removes the setup window, which is why its absence is awaited with QTRY.
    void functionKeys()
    {
        Fixture f;
        QFile::copy(QDir(shippedFolder()).filePath("Ledger.HLP"),
                    QDir(f.folder.path()).filePath("Ledger.HLP"));
        Ledger& w = f.open();
        // F5 and the Calculator button show the one calculator; F7 and the Setup button the
        // setup window; leaving the program closes them.
        ui(w).MonthCombo->setFocus();
        QTest::keyClick(ui(w).MonthCombo, Qt::Key_F5);
        Calculator* calculator = w.companions().calculator();
        QVERIFY(calculator && calculator->isVisible());
        w.activateWindow();
        // A second request through the button must reuse the calculator, so the window has exactly
        // one Calculator child.
        ui(w).CalculatorButton->click();
        QCOMPARE(w.findChildren<Calculator*>().size(), 1);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ui(w).MonthCombo->setFocus();
        QTest::keyClick(ui(w).MonthCombo, Qt::Key_F7);
        QVERIFY(w.companions().setupForm() && w.companions().setupForm()->isVisible());
        w.companions().CloseAll();
        QVERIFY(!calculator->isVisible());
        QTRY_VERIFY(!w.companions().setupForm());
        ui(w).SetupButton->click();
        QVERIFY(w.companions().setupForm()->isVisible());
        w.companions().CloseSetup();
        QVERIFY(f.boxes.shown().isEmpty());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // F2 opens the picker of the journal tab shown, and does nothing on the accounts tab.
        ui(w).SSTab1->setCurrentIndex(0);
        ui(w).accountsSpread->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(ui(w).accountsSpread->hasFocusWithin());
        ui(w).SSTab1->setCurrentIndex(2);
        press(w, Qt::Key_F2);
        QVERIFY(ui(w).ExpAcctsCombo->view()->isVisible());
        ui(w).ExpAcctsCombo->hidePopup();
        QCOMPARE(QApplication::focusWidget(), ui(w).ExpAcctsCombo);

        // Help: the Help menu shows context 10, F1 the topic of the focused field.
        w.findChild<QAction*>("Help")->trigger();
        QVERIFY(w.help().isShown());
        QVERIFY(w.help().window()->toPlainText().contains("Tavrel Help"));
        w.help().QuitHelp();
        QVERIFY(!w.help().isShown());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        ui(w).MonthCombo->setFocus();
        QTest::keyClick(ui(w).MonthCombo, Qt::Key_F1);
        QVERIFY(w.help().isShown());
        QVERIFY(f.boxes.shown().isEmpty());
    }

    // Installed, the books are in the user's data folder and the help in the program's folder;
    // the About box says which folder holds the books.
    void anInstalledProgramShowsItsHelpAndDataFolder()
    {
        // The help is copied into a separate program folder, and the check that none lies in the
        // data folder means the help can only come from ctx.programFolder.
        Fixture f;
        QTemporaryDir program;
        QVERIFY(QFile::copy(QDir(shippedFolder()).filePath("Ledger.HLP"),
                            QDir(program.path()).filePath("Ledger.HLP")));
        QVERIFY(!QFileInfo::exists(QDir(f.folder.path()).filePath("Ledger.HLP")));
        f.ctx.programFolder = program.path();
        f.ctx.folderDescription = f.folder.path() + " (the user's data folder)";
        Ledger& w = f.open();
        w.findChild<QAction*>("Help")->trigger();
        QVERIFY(w.help().window()->toPlainText().contains("Tavrel Help"));
        w.help().QuitHelp();
        w.findChild<QAction*>("About")->trigger();
        QVERIFY(w.companions().aboutBox()->isVisible());
        // The label shows ctx.folderDescription after "Data folder: ".
        QCOMPARE(w.companions().aboutBox()->findChild<QLabel*>("lblDataFolder")->text(),
                 "Data folder: " + f.folder.path() + " (the user's data folder)");
        w.companions().CloseAll();
        QVERIFY(f.boxes.shown().isEmpty());
    }

    // makeLedger makes Beta the current file in the startup row, so the UPDATE puts Acme back with
    // month 4 before opening. Opening Beta then closes setup, starts at January of Beta's tax year
    // and rebinds the accounts connection to Beta's file.
    void openingAFileRebindsToJanuary()
    {
        Fixture f;
        f.folder.makeLedger("Beta", "2005");
        execSql(f.startup(), "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = "
                             "'\\Acme 2004 Ledger.mdb', \"Company Name\" = 'Acme', "
                             "\"Tax Year\" = '2004', \"Last Month Used\" = 4");
        Ledger& w = f.open();
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 4);
        w.ShowSetup();
        w.OpenLedgerFile();
        SelectFileForm* form = ui(w).selectFileForm();
        QVERIFY(form && form->isVisible());
        QVERIFY(form->selectFile("Beta 2005 Ledger.mdb"));
        form->LoadFileButton()->click();
        QVERIFY(!form->isVisible());
        QTRY_VERIFY(!w.companions().setupForm());
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 0);
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("January 2005"));
        QCOMPARE(w.accountsConnection().DatabaseName(),
                 QDir(f.folder.path()).filePath("Beta 2005 Ledger.mdb"));
    }

    // Yes to the exit question must also put away the open report window, either hidden or
    // deleted.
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

    void theChartsItemOpensTheChartsWindowUntilExit()
    {
        Fixture f;
        Ledger& w = f.open();
        QAction* charts = w.findChild<QAction*>("Charts");
        QVERIFY(charts);
        QCOMPARE(charts->text(), QString("C&harts"));
        // The last item of the Reports menu, after the three period reports.
        QMenu* menu = nullptr;
        // associatedObjects lists the menus the action is added to. The one found must be the
        // Reports menu, with Charts as its last action.
        for (QObject* o : charts->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o))
                menu = m;
        QVERIFY(menu);
        QCOMPARE(menu->title(), QString("&Reports"));
        QCOMPARE(menu->actions().last(), charts);
        charts->trigger();
        QVERIFY(w.reports().chartsWindow() && w.reports().chartsWindow()->isVisible());
        QCOMPARE(w.reports().chartsWindow()->windowTitle(), QString("Charts"));
        f.boxes.answerNext(MsgAnswer::Yes);
        w.ExitLedger();
        QTRY_VERIFY(!w.reports().chartsWindow() || !w.reports().chartsWindow()->isVisible());
        // Closing the charts window at exit adds no message of its own.
        QVERIFY(f.boxes.texts() == QStringList{"   Exit Tavrel?"});
    }

    // Unlike ExitLedger with Yes, a signal from setup that the application must end ends at once
    // with code 0. It asks nothing and leaves the Startup row as it was, month 6 included.
    void aFinishedBackupEndsWithoutSaving()
    {
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(6);
        const auto before = queryRows(f.startup(), "SELECT * FROM \"Startup\"");
        QSignalSpy ended(&w, &Ledger::ended);
        w.ShowSetup();
        emit w.companions().setupForm()->applicationMustEnd();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(queryRows(f.startup(), "SELECT * FROM \"Startup\""), before);
    }

    // Month 5 and tab 2 are chosen first so that the reset to January and the accounts tab after
    // creation can be seen. The queued Ok answers the message shown on success.
    void creatingAFileRebindsToJanuary()
    {
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(5);
        ui(w).SSTab1->setCurrentIndex(2);
        w.CreateNewLedgerFile();
        NewFileForm* form = ui(w).newFileForm();
        QVERIFY(form && form->isVisible());
        form->NewCompanyName->setText("Beta");
        form->NewTaxYear->setText("2005");
        f.boxes.answerNext(MsgAnswer::Ok);
        form->CreateNewButton->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 0);
        QCOMPARE(ui(w).SSTab1->currentIndex(), 0);
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("January 2005"));
        QCOMPARE(ui(w).MonthYearLabelExp->text(), QString("January 2005"));
        QCOMPARE(ui(w).accountsSpread->headingText(3), QString("January Totals"));
        QCOMPARE(ui(w).MemoButton->text(), QString("January Memo"));
        QCOMPARE(f.ctx.CurrentMonthTotalField, QString("Jan Total"));
        const QString beta = QDir(f.folder.path()).filePath("Beta 2005 Ledger.mdb");
        QCOMPARE(w.accountsConnection().DatabaseName(), beta);
        QCOMPARE(w.incomeConnection().RecordSource(), QString("Jan Income"));
        // The grid shows the new file: a name given there is not in the old file.
        execSql(beta, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Beta rent' "
                      "WHERE \"Account Number\" = 12");
        // The file was changed behind the window's back, so the accounts are reloaded. A name
        // given only in Beta's file can then show only if the grid reads Beta.
        w.LoadAccounts();
        QCOMPARE(ui(w).accountsSpread->text(2, 15), QString("Beta rent"));

        // Cancelling the window changes nothing.
        w.CreateNewLedgerFile();
        ui(w).newFileForm()->CancelNew->click();
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
        QCOMPARE(w.accountsConnection().DatabaseName(), beta);
    }

    // The setup window closes before the new file is registered: a company name being edited
    // there is saved for the file it belongs to and does not overwrite the new file's.
    void creatingAFileKeepsItsNamesFromAnEditInSetup()
    {
        // setModified marks the company name as edited, so setup treats it as a change to save.
        // Because setup closes before the new file is registered, the Startup row ends with Beta's
        // own name and year, not "Acme Trading".
        Fixture f;
        Ledger& w = f.open();
        w.ShowSetup();
        auto* company = w.companions().setupForm()->findChild<QLineEdit*>("CompanyName");
        QVERIFY(company);
        company->setText("Acme Trading");
        company->setModified(true);
        w.CreateNewLedgerFile();
        ui(w).newFileForm()->NewCompanyName->setText("Beta");
        ui(w).newFileForm()->NewTaxYear->setText("2005");
        f.boxes.answerNext(MsgAnswer::Ok);
        ui(w).newFileForm()->CreateNewButton->click();
        QTRY_VERIFY(!w.companions().setupForm());
        const QList<QVariantList> row =
            queryRows(f.startup(), "SELECT \"Ledger Data Base Name\", \"Company Name\", "
                                   "\"Tax Year\" FROM \"Startup\"");
        QCOMPARE(row, (QList<QVariantList>{{"\\Beta 2005 Ledger.mdb", "Beta", "2005"}}));
        QCOMPARE(w.windowTitle(), QString("Tavrel  - Beta"));
    }

    // With the file named by StoredFileName::DefaultLedger removed, creation fails. The window
    // then ends with a non-zero code, and the last message names the missing "Ledger.mdb".
    void aFailedCreationEndsTheProgram()
    {
        Fixture f;
        Ledger& w = f.open();
        QSignalSpy ended(&w, &Ledger::ended);
        QFile::remove(f.folder.file(StoredFileName::DefaultLedger()));
        w.CreateNewLedgerFile();
        ui(w).newFileForm()->NewCompanyName->setText("Beta");
        f.boxes.answerNext(MsgAnswer::Ok);
        ui(w).newFileForm()->CreateNewButton->click();
        QCOMPARE(ended.size(), 1);
        QVERIFY(ended.first().first().toInt() != 0);
        QVERIFY(f.boxes.lastText().contains("Ledger.mdb"));
    }
    // Two accounts near the largest amount made every start end in std::terminate.
    void accountsNearTheLimitDoNotEndTheProgram()
    {
        // Each of accounts 1 and 2 holds the largest qint64 minus 10. Adding the second overflows:
        // the subtotal cell shows "too large" and one exclamation box names account 2, the one
        // whose addition went past the limit.
        Fixture f;
        execSql(f.ledger,
                "UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = ?1, "
                "\"Account Name\" = 'Big' WHERE \"Account Number\" IN (1, 2)",
                {std::numeric_limits<qint64>::max() - 10});
        Ledger& w = f.open();
        QCOMPARE(ui(w).accountsSpread->text(4, 54), QString("too large"));
        QCOMPARE(f.boxes.texts(),
                 QStringList{"The \"Deductible Accounts Subtotal\" of the column "
                             "\"Year-To-Date\" cannot be shown: adding account 2 (Big) takes it "
                             "beyond the largest amount that can be kept."});
        QCOMPARE(f.boxes.shown().first().icon, MsgIcon::Exclamation);
        // Said once, not at every reload of the grid.
        ui(w).MonthCombo->setCurrentIndex(4);
        QCOMPARE(f.boxes.shown().size(), 1);
    }

    // F5 and back keeps a half-typed entry and the tab shown, whatever the settings row says.
    void typedWorkSurvivesAVisitToAnotherWindow()
    {
        // The settings row still says tab 0 while tab 1 is shown. Coming back from the calculator
        // must not apply it, nor clear the four typed fields or move the focus from the amount.
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(2);
        typeIncome(w, "12", "Half typed", "75", "12.50");
        QCOMPARE(f.setting("Last Tab Setting Used").toInt(), 0);
        visitCalculator(w);
        JournalTab* t = ui(w).IncomeTab;
        QCOMPARE(ui(w).SSTab1->currentIndex(), 1);
        QCOMPARE(ui(w).MonthCombo->currentIndex(), 2);
        QCOMPARE(t->dayField()->text(), QString("12"));
        QCOMPARE(t->descriptionField()->text(), QString("Half typed"));
        QCOMPARE(t->accountField()->text(), QString("75"));
        QCOMPARE(t->amountField()->text(), QString("12.50"));
        QCOMPARE(QApplication::focusWidget(), t->amountField());
        // The setup window's change of the tax year still shows on coming back.
        w.ShowSetup();
        QVERIFY(moveTo(w.companions().setupForm()));
        // The tax year is changed in the settings while setup is active. Coming back shows it in
        // the month label, so activation re-reads the year but keeps the typed text.
        f.setSetting("Tax Year", "2005");
        QVERIFY(moveTo(&w));
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("March 2005"));
        QCOMPARE(t->descriptionField()->text(), QString("Half typed"));
    }

    // Copy B makes another company's file current in the shared settings row; copy A, after F5
    // and back, still shows and posts into its own file.
    void aCopyKeepsItsOwnFile()
    {
        // After makeLedger the shared settings row names Beta. Window A still keeps its own title,
        // month and file: the posting of 5.00, stored as 50000, lands only in Acme's March tables.
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(2);
        const QString beta = f.folder.file(f.folder.makeLedger("Beta", "2005"));
        QCOMPARE(f.setting("Ledger Data Base Name").toString(), QString("\\Beta 2005 Ledger.mdb"));
        visitCalculator(w);
        QCOMPARE(w.windowTitle(), QString("Tavrel - Acme"));
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("March 2004"));
        typeIncome(w, "3", "Sale", "75", "5.00");
        QTest::keyClick(ui(w).IncomeTab->amountField(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // "&Post"
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Mar Income\"").toInt(), 1);
        QCOMPARE(queryValue(beta, "SELECT count(*) FROM \"Mar Income\"").toInt(), 0);
        QCOMPARE(queryValue(f.ledger, "SELECT \"Mar Total\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 75")
                     .toLongLong(),
                 50000);
        // At exit this copy names its own file again.
        f.boxes.answerNext(MsgAnswer::Yes);
        // Exit writes this copy's own file name back into the shared row.
        w.ExitLedger();
        QCOMPARE(f.setting("Ledger Data Base Name").toString(), QString("\\Acme 2004 Ledger.mdb"));
    }

    // A real message box takes the focus from the accounts grid; afterwards the grid keeps the
    // cell the user was on.
    void theGridKeepsItsCellAfterAMessageBox()
    {
        ModalBoxes boxes; // outlives the window
        Fixture f;
        // The window is built by hand because it must use the ModalBoxes declared above, not the
        // fixture's scripted boxes.
        f.window = std::make_unique<Ledger>(f.ctx, boxes);
        Ledger& w = *f.window;
        w.Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Activate();
        ui(w).SSTab1->setCurrentIndex(0);
        ui(w).accountsSpread->setFocus(Qt::TabFocusReason);
        ui(w).accountsSpread->setCurrentCell(60, 0); // account 52's number: no name editor opens
        // The scroll position is recorded, so the check at the end can show the box did not scroll
        // the grid.
        const int top = ui(w).accountsSpread->rowAt(0);
        QVERIFY(top > 0);
        // Pressed from the event loop, as a user's key arrives.
        QTimer::singleShot(0, &w, [&w] { press(w, Qt::Key_F12); }); // "   Exit Tavrel?", No
        // Waits until the question has been recorded and no modal widget is left, that is, until
        // the timer has answered No.
        QVERIFY(QTest::qWaitFor(
            [&] { return !boxes.texts.isEmpty() && !QApplication::activeModalWidget(); }));
        QCOMPARE(boxes.texts, QStringList{"   Exit Tavrel?"}); // asked once
        QVERIFY(moveTo(&w));
        // Back in the main window, the grid has the focus again on row 60, column 0, scrolled
        // exactly as before.
        QVERIFY(ui(w).accountsSpread->hasFocusWithin());
        QCOMPARE(ui(w).accountsSpread->currentRow(), 60);
        QCOMPARE(ui(w).accountsSpread->currentColumn(), 0);
        QCOMPARE(ui(w).accountsSpread->rowAt(0), top);
    }

    // Saving the names writes only those this copy changed: a name another copy gave meanwhile
    // stays.
    void savingNamesKeepsAnotherCopysNames()
    {
        // Account 13's name is typed in this copy while account 12 is renamed straight in the
        // file. Leaving the tab saves, and only the name this copy edited is written.
        Fixture f;
        Ledger& w = f.open();
        ui(w).accountsSpread->setFocus(Qt::TabFocusReason);
        ui(w).accountsSpread->setCurrentCell(15, 1); // account 13
        ui(w).accountsSpread->editItem(ui(w).accountsSpread->item(15, 1));
        QTest::keyClicks(QApplication::focusWidget(), "Repairs");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Wages B' "
                          "WHERE \"Account Number\" = 12");
        ui(w).SSTab1->setCurrentIndex(1);
        // A parameterised query, so one lambda reads the stored name of any account.
        const auto name = [&](int account) {
            return queryValue(f.ledger,
                              "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                              "WHERE \"Account Number\" = ?1",
                              {account})
                .toString();
        };
        QCOMPARE(name(13), QString("Repairs"));
        QCOMPARE(name(12), QString("Wages B"));
    }

    // The chart of accounts report includes a name still being typed in the grid.
    void theChartReportIncludesANameBeingTyped()
    {
        // Starting the report commits the name still in the editor. It appears in the report's own
        // file, in the ledger and in the expense picker.
        Fixture f;
        Ledger& w = f.open();
        ui(w).accountsSpread->setFocus(Qt::TabFocusReason);
        ui(w).accountsSpread->setCurrentCell(14, 1); // account 12
        ui(w).accountsSpread->editItem(ui(w).accountsSpread->item(14, 1));
        QTest::keyClicks(QApplication::focusWidget(), "Rent");
        w.findChild<QAction*>("ChartOfAccounts")->trigger();
        QCOMPARE(queryValue(f.folder.file(StoredFileName::AcctsReport()),
                            "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                            "WHERE \"Account Number\" = 12")
                     .toString(),
                 QString("Rent"));
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 12")
                     .toString(),
                 QString("Rent"));
        const int row = ui(w).ExpAcctsCombo->findInColumn(0, "12");
        QVERIFY(row >= 0);
        QCOMPARE(ui(w).ExpAcctsCombo->columnText(row, 1), QString("Rent"));
    }

    // On a dark desktop the report window's light ground and the file list's light yellow carry
    // dark text.
    void lightGroundsKeepDarkTextOnADarkDesktop()
    {
        // The scope guard puts the palette back even when a QVERIFY returns early. The dark
        // palette is set before the fixture, so the window is built under it.
        const QPalette light = QApplication::palette();
        const auto restore = qScopeGuard([&light] { QApplication::setPalette(light); });
        QPalette dark = light;
        for (auto [role, colour] : {std::pair{QPalette::Window, QColor(50, 50, 50)},
                                    {QPalette::WindowText, QColor(Qt::white)},
                                    {QPalette::Base, QColor(30, 30, 30)},
                                    {QPalette::Text, QColor(Qt::white)},
                                    {QPalette::Button, QColor(60, 60, 60)},
                                    {QPalette::ButtonText, QColor(Qt::white)}})
            dark.setColor(role, colour);
        QApplication::setPalette(dark);
        Fixture f;
        Ledger& w = f.open();
        w.findChild<QAction*>("IncomeReport")->trigger();
        RptForm* report = w.reports().reportWindow();
        QVERIFY(report && report->isVisible());
        // A grey level below 100 counts as dark text. Only labels with text are checked.
        for (const QLabel* label : report->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                QVERIFY2(qGray(label->palette().color(QPalette::WindowText).rgb()) < 100,
                         qPrintable(label->text()));
        report->close();

        w.OpenLedgerFile();
        SelectFileForm* open = ui(w).selectFileForm();
        QVERIFY(open && open->isVisible());
        QListWidget* files = open->LedgerFiles();
        QVERIFY(files->count() > 0);
        // With no selection and no current row, highlight colours cannot supply the dark pixels
        // counted below.
        files->clearSelection();
        files->setCurrentRow(-1);
        const QImage shown = files->viewport()->grab().toImage();
        // Row 0's rectangle, shrunk by 2 pixels on each side, is scanned in the grabbed image. At
        // least one dark pixel must show there.
        const QRect row = files->visualItemRect(files->item(0)).adjusted(2, 2, -2, -2);
        int strokes = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                strokes += qGray(shown.pixel(x, y)) < 100;
        QVERIFY2(strokes > 0, "the file names in dark text");
        open->reject();
    }

    // The report preview opens at a size to read a page by, over the main window.
    void theReportPreviewOpensLargeOverTheWindow()
    {
        // The report definition is copied beside the ledger so the preview has a report to show.
        Fixture f;
        QFile::copy(QDir(shippedFolder()).filePath("chart of accounts.rpt"),
                    QDir(f.folder.path()).filePath("chart of accounts.rpt"));
        Ledger& w = f.open();
        w.findChild<QAction*>("ChartOfAccounts")->trigger();
        QWidget* preview = w.reports().CrystalReport1().preview();
        QVERIFY(preview && preview->isVisible());
        const QRect area = w.screen()->availableGeometry();
        // Both sides must be at least eight tenths of the screen's available area. On a 1920x1040
        // area, for example, that is at least 1536x832.
        QVERIFY2(preview->width() >= area.width() * 8 / 10 &&
                     preview->height() >= area.height() * 8 / 10,
                 qPrintable(QString("%1x%2 on %3x%4")
                                .arg(preview->width())
                                .arg(preview->height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY(area.contains(preview->frameGeometry()));
        // Offset between the preview's centre and the main window's frame centre. room is the area
        // in which the preview's top-left corner can lie while it stays on screen.
        const QPoint offset = preview->geometry().center() - w.frameGeometry().center();
        const QRect room = area.adjusted(0, 0, -preview->width(), -preview->height());
        // Centred on the main window as far as the screen allows.
        if (room.contains(w.frameGeometry().center() -
                          QPoint(preview->width(), preview->height()) / 2))
            QVERIFY(offset.manhattanLength() <= 2);
        preview->close();
    }

    // A click on the tab bar, which takes no focus, hides the memo too and keeps its text.
    void aClickOnTheTabBarHidesTheMemo()
    {
        // The tab bar takes no focus, so no focus change can hide the memo here. The click itself
        // must hide it and save the text to "Mar Memo".
        Fixture f;
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(2);
        ui(w).SSTab1->setCurrentIndex(1);
        press(w, Qt::Key_F6);
        QVERIFY(ui(w).MemoFrame->isVisible());
        QTest::keyClicks(ui(w).MemoFrame->field(), "Call the bank");
        QTabBar* bar = ui(w).SSTab1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QVERIFY(!ui(w).MemoFrame->isVisible());
        QCOMPARE(queryValue(f.ledger, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Call the bank"));
        QVERIFY(f.boxes.shown().isEmpty());
    }

    // A month whose memo row is missing shows an empty memo and says that none can be kept.
    void aMonthWithoutItsMemoRowSaysSo()
    {
        // With April's memo row deleted, the typed text has nowhere to go. Hiding the memo says so
        // in one message, reopening it shows an empty field, and no row is created.
        Fixture f;
        execSql(f.ledger, "DELETE FROM \"Apr Memo\"");
        Ledger& w = f.open();
        ui(w).MonthCombo->setCurrentIndex(3);
        press(w, Qt::Key_F6);
        QCOMPARE(ui(w).MemoFrame->field()->toPlainText(), QString());
        QTest::keyClicks(ui(w).MemoFrame->field(), "Lost words");
        QTabBar* bar = ui(w).SSTab1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QVERIFY(!ui(w).MemoFrame->isVisible());
        QCOMPARE(f.boxes.texts(), QStringList{"The April Memo cannot be kept: the ledger file "
                                              "has no memo row for this month."});
        w.ShowMonthMemo();
        QCOMPARE(ui(w).MemoFrame->field()->toPlainText(), QString());
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Apr Memo\"").toInt(), 0);
    }
};

QTEST_MAIN(TestLedgerWindow)
#include "tst_ledger_window.moc"
