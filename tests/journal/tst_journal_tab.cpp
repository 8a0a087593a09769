// A journal tab in a small window over a fresh ledger, driven the way a user drives it: keys,
// focus and clicks; effects checked in the ledger file, in the boxes shown and on screen.
#include "controls/TwoColumnPicker.h"
#include "data/Clock.h"
#include "journal/AmountField.h"
#include "journal/JournalGridModel.h"
#include "journal/JournalSide.h"
#include "tests/journal/JournalTestHost.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <QClipboard>
#include <QCompleter>
#include <QLocale>

#include <QScopeGuard>

#include <cmath>
#include <limits>

using namespace tavrel;
using namespace tavrel::test;

// Lets JournalKind travel in QTest data rows, as addKinds() and the data functions use it.
Q_DECLARE_METATYPE(tavrel::JournalKind)

namespace {

// Answers as the scripted boxes do, but from a window of its own that takes the activation while
// it is up, as a real message box does: the main window is inactive when the answer is acted on
// and active again only later.
class WindowedBoxes final : public MessageBoxes
{
public:
    // Holds a reference, so the ScriptedMessageBoxes must outlive this object; Window's member
    // order provides that.
    explicit WindowedBoxes(ScriptedMessageBoxes& answers) : m_answers(answers) {}
    MsgAnswer show(const QString& text, MsgButtons buttons, MsgIcon icon,
                   const QString& title) override
    {
        // A bare widget stands in for the box's window. It is shown and made active before the
        // answer is taken, so the main window has lost the activation at that moment.
        QWidget box;
        box.setWindowTitle("Tavrel");
        box.show();
        box.activateWindow();
        // qFatal ends the whole run, because the tests built on this timing cannot go on without
        // an active box window.
        if (!QTest::qWaitForWindowActive(&box))
            qFatal("the box did not become active");
        // The scripted answers decide and record, so texts() and shown() read the same with or
        // without box windows.
        const MsgAnswer answer = m_answers.show(text, buttons, icon, title);
        // Closing the widget gives up the activation; the main window gets it back only when the
        // window system returns it, which altDReturnsToEntryMode waits for.
        box.close();
        return answer;
    }

private:
    ScriptedMessageBoxes& m_answers;
};

// A journal window over a fresh ledger: the host, both tabs in a tab widget with a blank accounts
// page first, scripted boxes and a fixed clock. Members are built in declaration order, so boxes
// exists before windowed binds to it and clock before the body dereferences it. tabs is destroyed
// before host, so the tabs it owns go before the host they were built with.
struct Window
{
    explicit Window(int month = 3, bool boxWindows = false) : host(month), windowed(boxes)
    {
        // Both tabs share one MessageBoxes object; the windowed one is used only when boxWindows
        // is true.
        MessageBoxes& shown = boxWindows ? static_cast<MessageBoxes&>(windowed) : boxes;
        // Created with new and no parent; addTab below reparents each tab to the tab widget, which
        // then deletes it.
        income = new JournalTab(JournalKind::Income, host, shown, *clock);
        expense = new JournalTab(JournalKind::Expense, host, shown, *clock);
        // Index 0 is a blank page; hiddenTabScrollsToNewestWhenShown switches to it to hide a
        // journal tab.
        tabs.addTab(new QWidget, "&Accounts");
        tabs.addTab(income, "&Income");
        tabs.addTab(expense, "&Expenses");
        // The host learns of both tabs before accounts are loaded, and each grid is filled only
        // after that.
        host.incomeTab = income;
        host.expenseTab = expense;
        host.LoadAccounts();
        income->RefreshGrid();
        expense->RefreshGrid();
        tabs.resize(1000, 700);
        tabs.show();
        // Focus and key tests need the window to be active; qFatal stops the run instead of
        // letting each later test fail on focus.
        QApplication::setActiveWindow(&tabs);
        if (!QTest::qWaitForWindowActive(&tabs))
            qFatal("the test window did not become active");
    }
    JournalTab* show(JournalKind kind)
    {
        // Makes the tab current so it is visible and can take the focus, then returns it to the
        // test.
        JournalTab* t = kind == JournalKind::Income ? income : expense;
        tabs.setCurrentWidget(t);
        return t;
    }
    QString table(JournalKind kind) const
    {
        // Only March tables; tests that use another month name their tables themselves.
        return kind == JournalKind::Income ? "Mar Income" : "Mar Expense";
    }
    qint64 entries(JournalKind kind) const
    {
        return queryValue(host.ledger, "SELECT count(*) FROM \"" + table(kind) + "\"").toLongLong();
    }
    qint64 total(int account, const QString& field) const
    {
        // Read as qint64 so it compares directly with money(...).stored().
        return queryValue(host.ledger,
                          "SELECT \"" + field +
                              "\" FROM \"Chart Of Accounts\" WHERE \"Account Number\" = ?1",
                          {account})
            .toLongLong();
    }
    QList<QVariantList> chart() const
    {
        // Read from the file and compared whole before and after an action, to show which rows
        // moved.
        return queryRows(host.ledger, "SELECT " + fieldsOf("Chart Of Accounts") +
                                          " FROM \"Chart Of Accounts\" ORDER BY rowid");
    }
    // Appends entries straight to the month's table, as earlier postings would have.
    void addEntries(JournalKind kind, int count, int account)
    {
        // The amount 10000 is 1.00 in stored units (see the display of the smallest qint64 in
        // amountsThatCannotBeTakenOff_data). The expense table takes an empty reference as its
        // third column. Chart totals are left as they are.
        const QString sql =
            kind == JournalKind::Income
                ? "INSERT INTO \"Mar Income\" VALUES (1, 'Earlier', ?1, 10000, '2026-01-01')"
                : "INSERT INTO \"Mar Expense\" VALUES (1, 'Earlier', '', ?1, 10000, '2026-01-01')";
        for (int i = 0; i < count; ++i)
            execSql(host.ledger, sql, {account});
        // These rows were written behind the tab's back, so its connection and grid are refreshed
        // for the tab to see them.
        host.journalConnection(kind).Refresh();
        (kind == JournalKind::Income ? income : expense)->RefreshGrid();
    }
    // Fills the strip and posts it with the button.
    void post(JournalTab* t, const QString& description, const QString& account,
              const QString& amount)
    {
        // Set as text, so the day is checked only when Post runs.
        t->dayField()->setText("3");
        t->descriptionField()->setText(description);
        t->accountField()->setText(account);
        t->amountField()->setText(amount);
        // A click on the button rather than Enter, so the checks run as the button runs them.
        QTest::mouseClick(t->postButton(), Qt::LeftButton);
    }
    void pressEnter(QWidget* w = nullptr)
    {
        // With no widget given, the key goes to whatever has the focus now, as a user's next key
        // would.
        QTest::keyClick(w ? w : QApplication::focusWidget(), Qt::Key_Return);
    }

    JournalTestHost host;
    ScriptedMessageBoxes boxes;
    WindowedBoxes windowed;
    // Fixed, so the day offered and the post date written are the same in every run.
    std::shared_ptr<FixedClock> clock = testClock(QDate(2026, 12, 15));
    QTabWidget tabs;
    JournalTab* income;
    JournalTab* expense;
};

int accountOf(JournalKind kind)
{
    // A named account in each kind's range; nameOf() gives its chart name.
    return kind == JournalKind::Income ? 75 : 9;
}

QString nameOf(JournalKind kind)
{
    return kind == JournalKind::Income ? "Other Business Income" : "Office Expense";
}

void addKinds()
{
    // A data function shared by the tests that run once per kind.
    QTest::addColumn<JournalKind>("kind");
    QTest::newRow("income") << JournalKind::Income;
    QTest::newRow("expense") << JournalKind::Expense;
}

QColor faceOf(QPushButton* button)
{
    // One pixel 4 px in from the left edge at mid-height, which is on the button's face and clear
    // of the centred caption, so it reads the face colour.
    return button->grab().toImage().pixelColor(4, button->height() / 2);
}

} // namespace

class TestJournalTab : public QObject
{
    Q_OBJECT

private slots:
    // US English, so amounts display and parse as "1,234.50" whatever the machine's locale is;
    // amountsFollowTheLocale passes its other locales explicitly.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void keyboardPostingPath_data() { addKinds(); }
    void keyboardPostingPath();
    void accountEnterOutcomes_data();
    void accountEnterOutcomes();
    void prefillEntryDay();
    void checkEntryDay_data();
    void checkEntryDay();
    void pickerRules_data() { addKinds(); }
    void pickerRules();
    void postChecksStopWithFocusOnTheField();
    void postWithoutMonthIsRefused();
    void engineFailureIsShownAndNothingWritten();
    void scrollsToNewest_data();
    void scrollsToNewest();
    void deleteModes_data() { addKinds(); }
    void deleteModes();
    void deleteByButtonAndKey_data();
    void deleteByButtonAndKey();
    void blankRowIsNoEntry();
    void cellsAreNotEditable();
    void postButtonFace();
    void f2OpensThePicker();
    void gridModelIsSound();
    void postingChecksTheDayOnEveryWayIn_data();
    void postingChecksTheDayOnEveryWayIn();
    void amountsAsPastedFromAStatement_data();
    void amountsAsPastedFromAStatement();
    void amountsFollowTheLocale();
    void amountsShowGrouped();
    void pickerChangesTheStripOnlyWhenPicked();
    void tabAndEscStayInTheStrip();
    void altDReturnsToEntryMode_data();
    void altDReturnsToEntryMode();
    void referenceColumnShowsFifteenCharacters();
    void hiddenTabScrollsToNewestWhenShown();
    void deletingAnEntryChangedElsewhere();
    void amountsThatCannotBeTakenOff_data();
    void amountsThatCannotBeTakenOff();
    void typedDayGoesToItsEntry_data() { addKinds(); }
    void typedDayGoesToItsEntry();
    void darkDesktopColoursStayReadable();
    void quickFillOffersTextsWithTheirAccount_data() { addKinds(); }
    void quickFillOffersTextsWithTheirAccount();
    void quickFillIsReadAgainOnlyAfterAChange_data() { addKinds(); }
    void quickFillIsReadAgainOnlyAfterAChange();
};

void TestJournalTab::keyboardPostingPath()
{
    QFETCH(JournalKind, kind);
    Window w;
    JournalTab* t = w.show(kind);
    const int account = accountOf(kind);
    // FocusDayField() offers the clock's day, 15, in an empty day field.
    t->FocusDayField();
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    QCOMPARE(t->dayField()->text(), QString("15"));
    w.pressEnter();
    QCOMPARE(QApplication::focusWidget(), t->descriptionField());
    QTest::keyClicks(t->descriptionField(), "Consulting");
    w.pressEnter();
    // Only the expense strip has a reference field. For income, referenceField() is null and Enter
    // goes from the description straight to the account.
    if (t->referenceField()) {
        QCOMPARE(QApplication::focusWidget(), t->referenceField());
        QTest::keyClicks(t->referenceField(), "CHK 1043");
        w.pressEnter();
    }
    QCOMPARE(QApplication::focusWidget(), t->accountField());
    QTest::keyClicks(t->accountField(), QString::number(account));
    w.pressEnter();
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    // Enter in the account field looked the account up: the label shows its name and the picker
    // its row.
    QCOMPARE(t->entryAccountLabel()->text(), nameOf(kind));
    QCOMPARE(t->accountPicker()->columnText(0), QString::number(account));
    QTest::keyClicks(t->amountField(), "12.34");
    w.pressEnter();
    QCOMPARE(QApplication::focusWidget(), t->postButton());
    w.pressEnter();

    // The joined list is empty only if no box was shown.
    QCOMPARE(w.boxes.texts().join("|"), QString());
    QCOMPARE(w.entries(kind), 1);
    QCOMPARE(w.total(account, "Mar Total"), money("12.34").stored());
    QCOMPARE(w.total(account, "Year-To-Date Total"), money("12.34").stored());
    QCOMPARE(queryValue(w.host.ledger, "SELECT \"Post Date\" FROM \"" + w.table(kind) + "\""),
             QVariant("2026-12-15"));
    // The chart every tab reads shows the new totals: the posting told it which account
    // changed, and the chart was not read again as a whole.
    const ChartModel& chart = w.host.chartModel;
    // Chart row for the account: 9 goes to row 8, and 75 to row 70.
    const int row = account <= 65 ? account - 1 : account - 70 + 65;
    QCOMPARE(chart.number(row), QString::number(account));
    QCOMPARE(chart.monthTotal(row).amount(), money("12.34"));
    QCOMPARE(chart.yearTotal(row).amount(), money("12.34"));
    // The single load is the one in Window's constructor; the posting updated one row of the chart
    // model instead of loading it again.
    QCOMPARE(w.host.loadAccountsCalls, 1);
    // The grid shows the entry; the strip is ready for the next entry of the same day and
    // account.
    const auto* model = t->gridModel();
    QCOMPARE(model->entryCount(), 1);
    QCOMPARE(model->cellText(0, 1), QString("Consulting"));
    // The last column is the amount.
    QCOMPARE(model->cellText(0, model->columnCount() - 1), QString("12.34"));
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    QCOMPARE(t->dayField()->text(), QString("15"));
    QCOMPARE(t->accountField()->text(), QString::number(account));
    QCOMPARE(t->entryAccountLabel()->text(), nameOf(kind));
    QCOMPARE(t->descriptionField()->text(), QString());
    if (t->referenceField())
        QCOMPARE(t->referenceField()->text(), QString());
    // After posting, the amount is reset to zero and displayed as 0.00.
    QCOMPARE(t->amountField()->value(), Currency());
    QCOMPARE(t->amountField()->text(), QString("0.00"));
}

void TestJournalTab::accountEnterOutcomes_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: no box
    QTest::addColumn<int>("icon");
    // Icons are compared as int; the blank row holds 0, where no box is expected.
    const int info = int(MsgIcon::Information);
    QTest::newRow("blank") << JournalKind::Income << ""
                           << "" << 0;
    QTest::newRow("income 69") << JournalKind::Income << "69"
                               << "Income account numbers are from 70 - 89" << info;
    QTest::newRow("expense 66") << JournalKind::Expense << "66"
                                << "Expense account numbers are from 1 - 65" << info;
    // Account 12 is deleted from the chart by accountEnterOutcomes, so it is in range but not
    // found.
    QTest::newRow("not found") << JournalKind::Expense << "12"
                               << "Account number not found!" << int(MsgIcon::Exclamation);
    QTest::newRow("unnamed") << JournalKind::Income << "88"
                             << "An account name must be assigned to #88 before you can use "
                                "this account."
                             << info;
}

void TestJournalTab::accountEnterOutcomes()
{
    QFETCH(JournalKind, kind);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, icon);
    Window w;
    execSql(w.host.ledger, "DELETE FROM \"Chart Of Accounts\" WHERE \"Account Number\" = 12");
    JournalTab* t = w.show(kind);
    // A label set beforehand shows that a refused or blank account leaves the label alone.
    t->entryAccountLabel()->setText("Previous");
    t->accountField()->setFocus();
    t->accountField()->setText(typed);
    w.pressEnter(t->accountField());
    if (message.isEmpty()) {
        QVERIFY(w.boxes.shown().isEmpty());
    } else {
        QCOMPARE(w.boxes.texts(), QStringList{message});
        QCOMPARE(int(w.boxes.shown().first().icon), icon);
        QCOMPARE(w.boxes.shown().first().buttons, MsgButtons::Ok);
    }
    // In every row the focus stays in the account field.
    QCOMPARE(QApplication::focusWidget(), t->accountField());
    QCOMPARE(t->entryAccountLabel()->text(), QString("Previous"));
}

void TestJournalTab::prefillEntryDay()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    // A new tab's day field shows 0 until it is focused.
    QCOMPARE(t->dayField()->text(), QString("0"));
    t->FocusDayField();
    QCOMPARE(t->dayField()->text(), QString("15"));
    // The focus leaves the field before a day is typed, so FocusDayField() below finds a typed day
    // already there.
    t->descriptionField()->setFocus(Qt::TabFocusReason);
    t->dayField()->setText("12");
    t->FocusDayField();
    // A day already typed is kept and not replaced by the clock's day.
    QCOMPARE(t->dayField()->text(), QString("12"));
}

void TestJournalTab::checkEntryDay_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // kept is the text left after Tab: a day past the month's end becomes the month's last day,
    // and "0" becomes 1 with no box, set by the field's own lowest value.
    QTest::addColumn<QString>("kept");
    QTest::newRow("Feb 29") << 2 << "29"
                            << ""
                            << "29";
    QTest::newRow("Feb 30") << 2 << "30"
                            << "Day must be between 1 and 29"
                            << "29";
    QTest::newRow("Apr 31") << 4 << "31"
                            << "Day must be between 1 and 30"
                            << "30";
    QTest::newRow("Jun 31") << 6 << "31"
                            << "Day must be between 1 and 30"
                            << "30";
    QTest::newRow("Sep 31") << 9 << "31"
                            << "Day must be between 1 and 30"
                            << "30";
    QTest::newRow("Nov 99") << 11 << "99"
                            << "Day must be between 1 and 30"
                            << "30";
    QTest::newRow("Mar 31") << 3 << "31"
                            << ""
                            << "31";
    QTest::newRow("Dec 32") << 12 << "32"
                            << "Day must be between 1 and 31"
                            << "31";
    QTest::newRow("0 is below the field's own lowest") << 3 << "0"
                                                       << ""
                                                       << "1";
}

void TestJournalTab::checkEntryDay()
{
    QFETCH(int, month);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    Window w(month);
    // The expense tab's day is set to 31 to show that the check on the income tab leaves the other
    // tab alone.
    w.expense->dayField()->setText("31");
    JournalTab* t = w.show(JournalKind::Income);
    t->FocusDayField();
    t->dayField()->setText(typed);
    // Tab, not a direct focus change, is what runs the check on leaving the field.
    QTest::keyClick(t->dayField(), Qt::Key_Tab);
    QCOMPARE(t->dayField()->text(), kept);
    if (message.isEmpty()) {
        QVERIFY(w.boxes.shown().isEmpty());
        QCOMPARE(QApplication::focusWidget(), t->descriptionField());
    } else {
        QCOMPARE(w.boxes.texts(), QStringList{message});
        // Day messages carry no icon, and the focus stays in the day field for correction.
        QCOMPARE(w.boxes.shown().first().icon, MsgIcon::None);
        QCOMPARE(QApplication::focusWidget(), t->dayField());
    }
    QCOMPARE(w.expense->dayField()->text(), QString("31"));
}

void TestJournalTab::pickerRules()
{
    QFETCH(JournalKind, kind);
    Window w;
    JournalTab* t = w.show(kind);
    TwoColumnPicker* picker = t->accountPicker();
    QVERIFY(picker->rowCount() > 3);
    // -1 means nothing is chosen when the tab opens.
    QCOMPARE(picker->selectedIndex(), -1);
    // A row the user chooses (here with the arrow keys on the closed picker) fills the strip.
    picker->setFocus();
    // The first Down chooses row 0, so three presses land on row 2.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->selectedIndex(), 2);
    // Column 0 of a picker row is the account number and column 1 the name.
    QCOMPARE(t->accountField()->text(), picker->columnText(2, 0));
    QCOMPARE(t->entryAccountLabel()->text(), picker->columnText(2, 1));
    // Opening and closing the list changes nothing.
    picker->showPopup();
    picker->hidePopup();
    QCOMPARE(t->accountField()->text(), picker->columnText(2, 0));
    QCOMPARE(t->entryAccountLabel()->text(), picker->columnText(2, 1));
    // Enter in the picker moves on to the amount.
    picker->setFocus();
    w.pressEnter(picker);
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    // Rebuilding the pickers leaves the strip alone.
    t->accountField()->setText(QString::number(accountOf(kind)));
    w.host.LoadAccounts();
    QCOMPARE(t->accountField()->text(), QString::number(accountOf(kind)));
    QCOMPARE(t->entryAccountLabel()->text(), picker->columnText(2, 1));
    // Only named accounts of the kind's range are listed.
    for (int r = 0; r < picker->rowCount(); ++r)
        QVERIFY(sideOf(kind).accepts(picker->columnText(r, 0).toInt()));
}

void TestJournalTab::postChecksStopWithFocusOnTheField()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    const auto before = w.chart();
    // Fields filled before the failed postings must survive them.
    t->referenceField()->setText("R1");
    t->amountField()->setText("5.00");
    // The description is empty, so the first check stops this posting.
    QTest::mouseClick(t->postButton(), Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{"Expense description required."});
    // An empty title means the box uses the program's own title.
    QCOMPARE(w.boxes.shown().first().title, QString()); // the program's own title
    QCOMPARE(QApplication::focusWidget(), t->descriptionField());
    t->descriptionField()->setText("Stationer");
    t->accountField()->setText("9");
    // The description and account now pass, so the zero amount is the check that stops this
    // posting.
    t->amountField()->setText("0");
    QTest::mouseClick(t->postButton(), Qt::LeftButton);
    QCOMPARE(w.boxes.lastText(), QString("Expense amount cannot be zero."));
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    // The name of the account shows only once every check has passed; nothing was written and
    // the strip keeps what was typed.
    QCOMPARE(t->entryAccountLabel()->text(), QString());
    // Nothing was written.
    QCOMPARE(w.entries(JournalKind::Expense), 0);
    QCOMPARE(w.chart(), before);
    QCOMPARE(t->referenceField()->text(), QString("R1"));
    QCOMPARE(t->descriptionField()->text(), QString("Stationer"));
}

void TestJournalTab::postWithoutMonthIsRefused()
{
    Window w;
    // The host now has no month, so posting must be refused before anything is written.
    w.host.switchMonth(std::nullopt);
    JournalTab* t = w.show(JournalKind::Income);
    const auto before = w.chart();
    w.post(t, "Sale", "70", "5.00");
    QCOMPARE(w.boxes.texts(), QStringList{JournalPosting::noMonthMessage()});
    QCOMPARE(w.chart(), before);
    QCOMPARE(w.entries(JournalKind::Income) + w.entries(JournalKind::Expense), 0);
    // Nor was anything written to the first month's income table.
    QCOMPARE(queryValue(w.host.ledger, "SELECT count(*) FROM \"Jan Income\""), QVariant(0));
}

void TestJournalTab::engineFailureIsShownAndNothingWritten()
{
    Window w;
    // Account 70's year-to-date total is set 10 stored units below the largest qint64, so adding
    // 5.00 to it cannot be kept.
    execSql(w.host.ledger,
            "UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = ?1 "
            "WHERE \"Account Number\" = 70",
            {std::numeric_limits<qint64>::max() - 10});
    const auto before = w.chart();
    JournalTab* t = w.show(JournalKind::Income);
    w.post(t, "Sale", "70", "5.00");
    QCOMPARE(w.boxes.shown().size(), 1);
    // Engine failures show the Critical icon, unlike the check messages.
    QCOMPARE(w.boxes.shown().first().icon, MsgIcon::Critical);
    QVERIFY2(w.boxes.lastText().startsWith("The amount 5.00 cannot be added to account 70"),
             qPrintable(w.boxes.lastText()));
    QCOMPARE(w.entries(JournalKind::Income), 0);
    QCOMPARE(w.chart(), before);
    // The strip keeps what was typed, so the user can correct it and post again.
    QCOMPARE(t->descriptionField()->text(), QString("Sale"));
    QCOMPARE(t->amountField()->value(), money("5.00"));
}

void TestJournalTab::scrollsToNewest_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<int>("entriesAfter");
    // The expected top row is entriesAfter − 7, never below 1: 8 gives 1, 9 gives 2 and 20 gives
    // 13. ScrollToNewest(7) in hiddenTabScrollsToNewestWhenShown follows the same pattern, with 40
    // giving 33.
    QTest::addColumn<int>("topRow"); // counting from 1
    for (JournalKind kind : {JournalKind::Income, JournalKind::Expense}) {
        const char* k = kind == JournalKind::Income ? "income" : "expense";
        QTest::addRow("%s 8", k) << kind << 8 << 1;
        QTest::addRow("%s 9", k) << kind << 9 << 2;
        QTest::addRow("%s 20", k) << kind << 20 << 13;
    }
}

void TestJournalTab::scrollsToNewest()
{
    QFETCH(JournalKind, kind);
    QFETCH(int, entriesAfter);
    QFETCH(int, topRow);
    Window w;
    JournalTab* t = w.show(kind);
    QTableView* grid = t->grid();
    // A grid five rows high, so that the top row is free to move.
    grid->setFixedHeight(grid->horizontalHeader()->height() +
                         5 * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
    // Lets the new height take effect before rows are added.
    QTest::qWait(1);
    // One fewer than expected, because the posting below adds the last one.
    w.addEntries(kind, entriesAfter - 1, accountOf(kind));
    // Entries added by SQL do not scroll the grid; only the posting does.
    QCOMPARE(grid->rowAt(0), 0);
    w.post(t, "Newest", QString::number(accountOf(kind)), "1.00");
    QCOMPARE(t->gridModel()->entryCount(), entriesAfter);
    QCOMPARE(grid->rowAt(0) + 1, topRow);
}

void TestJournalTab::deleteModes()
{
    QFETCH(JournalKind, kind);
    Window w;
    JournalTab* t = w.show(kind);
    QVERIFY(!t->isDeleteMode());
    QCOMPARE(t->rowAccountLabel()->text(), QString());
    // The base is white in entry mode and yellow in delete mode.
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(255, 255, 255));
    // A click near the grid's top-left corner is enough to start delete mode.
    QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(t->isDeleteMode());
    QVERIFY(t->deleteButton()->isVisible() && t->cancelButton()->isVisible());
    QVERIFY(t->rowAccountLabel()->isVisible());
    QVERIFY(!t->postButton()->isVisible() && !t->accountPicker()->isVisible());
    QVERIFY(!t->entryAccountLabel()->isVisible());
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(255, 255, 0));
    QCOMPARE(t->deleteButton()->text(), QString("&Delete Entry"));
    // The other tab keeps its own state.
    QVERIFY(!(kind == JournalKind::Income ? w.expense : w.income)->isDeleteMode());
    // Cancel returns to entry mode and shows the strip's controls again.
    QTest::mouseClick(t->cancelButton(), Qt::LeftButton);
    QVERIFY(!t->isDeleteMode());
    QVERIFY(t->postButton()->isVisible() && t->accountPicker()->isVisible());
    QVERIFY(t->entryAccountLabel()->isVisible() && !t->rowAccountLabel()->isVisible());
    QVERIFY(!t->deleteButton()->isVisible());
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(255, 255, 255));
}

void TestJournalTab::deleteByButtonAndKey_data()
{
    QTest::addColumn<JournalKind>("kind");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("yes");
    // Eight rows: each kind, by the Delete key or the button, answered Yes or No.
    for (JournalKind kind : {JournalKind::Income, JournalKind::Expense})
        for (bool byKey : {false, true})
            for (bool yes : {true, false})
                QTest::addRow("%s %s %s", kind == JournalKind::Income ? "income" : "expense",
                              byKey ? "key" : "button", yes ? "yes" : "no")
                    << kind << byKey << yes;
}

void TestJournalTab::deleteByButtonAndKey()
{
    QFETCH(JournalKind, kind);
    QFETCH(bool, byKey);
    QFETCH(bool, yes);
    Window w;
    JournalTab* t = w.show(kind);
    const int account = accountOf(kind);
    w.post(t, "First", QString::number(account), "1.00");
    // Totals after First only; Second is the entry that gets deleted.
    const auto chartBefore = w.chart();
    const auto entriesBefore =
        queryRows(w.host.ledger, "SELECT rowid, " + fieldsOf(w.table(kind)) + " FROM \"" +
                                     w.table(kind) + "\" ORDER BY rowid");
    w.post(t, "Second", QString::number(account), "12.34");
    // Third goes to another account of the same kind (70 or 1), so deleting Second changes only
    // its own account's row.
    w.post(t, "Third", kind == JournalKind::Income ? "70" : "1", "2.00");
    const auto chartPosted = w.chart();
    // Only the boxes shown from here on are checked.
    w.boxes.clear();

    // A click on row 1 selects Second and shows its account's name.
    QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {},
                      t->grid()->visualRect(t->gridModel()->index(1, 0)).center());
    QCOMPARE(t->grid()->currentIndex().row(), 1);
    QCOMPARE(t->rowAccountLabel()->text(), nameOf(kind));
    // The next box, the confirmation, is answered from the data row.
    w.boxes.answerNext(yes ? MsgAnswer::Yes : MsgAnswer::No);
    if (byKey)
        QTest::keyClick(t->grid(), Qt::Key_Delete);
    else
        QTest::mouseClick(t->deleteButton(), Qt::LeftButton);

    QCOMPARE(w.boxes.texts(), QStringList{"Delete This Entry?"});
    QCOMPARE(w.boxes.shown().first().buttons, MsgButtons::YesNo);
    QCOMPARE(w.boxes.shown().first().icon, MsgIcon::None);
    // Deleting by key keeps delete mode, while the button returns to entry mode.
    QCOMPARE(t->isDeleteMode(), byKey);
    if (byKey)
        QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(255, 255, 0));
    // After No, nothing has changed.
    if (!yes) {
        QCOMPARE(w.chart(), chartPosted);
        QCOMPARE(w.entries(kind), 3);
        return;
    }
    // Taking the second entry off restores the totals as they were before it was posted; the
    // other entries keep their order.
    w.host.accounts.Refresh();
    const auto rows =
        queryRows(w.host.ledger, "SELECT rowid, " + fieldsOf(w.table(kind)) + " FROM \"" +
                                     w.table(kind) + "\" ORDER BY rowid");
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.first(), entriesBefore.first());
    // With rowid first, column 2 of a row is the description.
    QCOMPARE(rows.last()[2].toString(), QString("Third"));
    // Expected: the chart after all three postings, with the account's row as it was before Second
    // was posted, since Third went to another account.
    auto expected = chartPosted;
    const int row = account <= 65 ? account - 1 : account - 70 + 65;
    expected[row] = chartBefore[row];
    QCOMPARE(w.chart(), expected);
    // The grid shows the two entries left, with Third now at row 1.
    QCOMPARE(t->gridModel()->entryCount(), 2);
    QCOMPARE(t->gridModel()->cellText(1, 1), QString("Third"));
}

void TestJournalTab::blankRowIsNoEntry()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    w.post(t, "Only", "75", "3.00");
    const auto before = w.chart();
    w.boxes.clear();
    t->grid()->setFocus();
    // Row 1 is the blank row after the only entry; no account name shows for it.
    t->grid()->setCurrentIndex(t->gridModel()->index(1, 0));
    QCOMPARE(t->rowAccountLabel()->text(), QString());
    // Both ways in report "No Entry Selected!" with the Exclamation icon and stay in delete mode.
    for (bool byKey : {true, false}) {
        if (byKey)
            QTest::keyClick(t->grid(), Qt::Key_Delete);
        else
            QTest::mouseClick(t->deleteButton(), Qt::LeftButton);
        QCOMPARE(w.boxes.lastText(), QString("No Entry Selected!"));
        QCOMPARE(w.boxes.shown().last().icon, MsgIcon::Exclamation);
        QVERIFY(t->isDeleteMode());
    }
    // One box for each way, and no confirmation.
    QCOMPARE(w.boxes.shown().size(), 2);
    QCOMPARE(w.entries(JournalKind::Income), 1);
    QCOMPARE(w.chart(), before);
}

void TestJournalTab::cellsAreNotEditable()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    w.post(t, "Paper", "9", "4.00");
    const auto before = queryRows(w.host.ledger, "SELECT " + fieldsOf("Mar Expense") +
                                                     " FROM \"Mar Expense\" ORDER BY rowid");
    // Column 4 of the expense grid is the amount.
    const QModelIndex cell = t->gridModel()->index(0, 4);
    // The model offers no editor, so the double click and keys below cannot write anything.
    QVERIFY(!(t->gridModel()->flags(cell) & Qt::ItemIsEditable));
    t->grid()->setCurrentIndex(cell);
    QTest::mouseDClick(t->grid()->viewport(), Qt::LeftButton, {},
                       t->grid()->visualRect(cell).center());
    QTest::keyClicks(t->grid(), "99");
    QTest::keyClick(t->grid(), Qt::Key_Return);
    // Both the file and the cell are unchanged.
    QCOMPARE(queryRows(w.host.ledger, "SELECT " + fieldsOf("Mar Expense") +
                                          " FROM \"Mar Expense\" ORDER BY rowid"),
             before);
    QCOMPARE(t->gridModel()->cellText(0, 4), QString("4.00"));
}

void TestJournalTab::postButtonFace()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    t->amountField()->setFocus();
    // White while the focus is elsewhere.
    QCOMPARE(faceOf(t->postButton()), QColor(255, 255, 255));
    w.pressEnter(t->amountField());
    QCOMPARE(QApplication::focusWidget(), t->postButton());
    // Green once Enter from the amount has moved the focus to Post.
    QCOMPARE(faceOf(t->postButton()), QColor(0, 255, 0));
    t->FocusDayField();
    // White again when the focus leaves the button.
    QCOMPARE(faceOf(t->postButton()), QColor(255, 255, 255));
}

void TestJournalTab::f2OpensThePicker()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    t->grid()->setFocus();
    // Focus in the grid starts delete mode.
    QVERIFY(t->isDeleteMode());
    // The function behind F2 leaves delete mode and opens the picker's list without changing the
    // account field.
    t->OpenAccountPicker();
    QVERIFY(!t->isDeleteMode());
    QVERIFY(t->accountPicker()->view()->isVisible());
    QCOMPARE(t->accountField()->text(), QString());
    // Closes the list before the window is destroyed.
    t->accountPicker()->hidePopup();
}

void TestJournalTab::gridModelIsSound()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    // The tester watches every change the model signals from here on, through the SQL entries, the
    // refresh and the posting below, and fails the test on any inconsistency.
    QAbstractItemModelTester tester(t->gridModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.addEntries(JournalKind::Expense, 3, 9);
    w.post(t, "Paper", "9", "4.00");
    QCOMPARE(t->gridModel()->rowCount(), 5); // four entries and the blank row
    // Column 2 is "Reference #" in the expense grid and "Account #" in the income grid, which has
    // no reference column.
    QCOMPARE(t->gridModel()->headerData(2, Qt::Horizontal).toString(), QString("Reference #"));
    QCOMPARE(w.income->gridModel()->headerData(2, Qt::Horizontal).toString(), QString("Account #"));
    // The blank row has no text.
    QCOMPARE(t->gridModel()->cellText(4, 0), QString());
}

void TestJournalTab::postingChecksTheDayOnEveryWayIn_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("day");
    // Each row makes the day out of range at the moment of posting: either it is typed that way,
    // or a later month switch makes it so (31 passes for March, then February or November is
    // shown). Posting goes through Alt+P from the focused widget or through a click on Post.
    QTest::addColumn<int>("switchTo"); // the month shown once the day is typed; 0: no switch
    QTest::addColumn<QString>("way");  // "alt+p", "click"
    QTest::addColumn<QString>("message");
    QTest::newRow("Alt+P from the day field, Feb 31") << 2 << "31" << 0 << "alt+p"
                                                      << "Day must be between 1 and 29";
    QTest::newRow("Alt+P from the day field, empty day") << 3 << "" << 0 << "alt+p"
                                                         << "Day must be between 1 and 31";
    QTest::newRow("Alt+P from the day field, Apr 31") << 4 << "31" << 0 << "alt+p"
                                                      << "Day must be between 1 and 30";
    QTest::newRow("month switched after the day, Alt+P") << 3 << "31" << 2 << "alt+p"
                                                         << "Day must be between 1 and 29";
    QTest::newRow("month switched after the day, click") << 3 << "31" << 11 << "click"
                                                         << "Day must be between 1 and 30";
}

// However the strip is posted, no entry is written with a day outside the month.
void TestJournalTab::postingChecksTheDayOnEveryWayIn()
{
    QFETCH(int, month);
    QFETCH(QString, day);
    QFETCH(int, switchTo);
    QFETCH(QString, way);
    QFETCH(QString, message);
    Window w(month);
    JournalTab* t = w.show(JournalKind::Income);
    const auto before = w.chart();
    t->FocusDayField();
    // Tab once to accept the offered day and reach the description.
    QTest::keyClick(t->dayField(), Qt::Key_Tab);
    QTest::keyClicks(t->descriptionField(), "Sale");
    t->accountField()->setText("75");
    t->amountField()->setText("5.00");
    t->FocusDayField();
    // Selects and erases the day, then types the row's day; an empty string leaves the field
    // empty.
    t->dayField()->selectAll();
    QTest::keyClick(t->dayField(), Qt::Key_Backspace);
    QTest::keyClicks(t->dayField(), day);
    if (switchTo) {
        QTest::keyClick(t->dayField(), Qt::Key_Tab); // the day passes in the month it was typed for
        // No box: the typed 31 fits the month shown when it was typed.
        QCOMPARE(w.boxes.shown().size(), 0);
        // The new month is shorter, so the same day must be refused at posting.
        w.host.switchMonth(switchTo);
    }
    // Alt+P goes to whichever widget has the focus, either the day field or, after Tab, the
    // description.
    if (way == "alt+p")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    else
        QTest::mouseClick(t->postButton(), Qt::LeftButton);
    // A mnemonic presses its button visibly, which clicks it a moment later.
    QTRY_COMPARE(w.boxes.texts(), QStringList{message});
    // Day messages carry no icon.
    QCOMPARE(w.boxes.shown().first().icon, MsgIcon::None);
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    QCOMPARE(w.chart(), before);
    // No month's income table has an entry, including the month switched to.
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(queryValue(w.host.ledger, "SELECT count(*) FROM \"" +
                                               MonthTableSet::of(MonthIndex(m)).incomeTable + "\"")
                     .toInt(),
                 0);
    // The strip keeps its text.
    QCOMPARE(t->descriptionField()->text(), QString("Sale"));
}

void TestJournalTab::amountsAsPastedFromAStatement_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::addColumn<QString>("message");
    // shown is the field's text after Enter and the grid's amount cell; an empty stored value
    // means the amount is refused and message is what the box says.
    QTest::addColumn<QString>("shown"); // the grid's amount cell
    QTest::newRow("grouped") << "12,345.67"
                             << "12345.67"
                             << ""
                             << "12,345.67";
    QTest::newRow("dollar sign") << "$1,234.50"
                                 << "1234.50"
                                 << ""
                                 << "1,234.50";
    QTest::newRow("blanks around") << " 250.00 "
                                   << "250.00"
                                   << ""
                                   << "250.00";
    QTest::newRow("negative, sign first") << "-$1,234.50"
                                          << "-1234.50"
                                          << ""
                                          << "-1,234.50";
    // "1234.5" is completed to cents and shown grouped.
    QTest::newRow("plain") << "1234.5"
                           << "1234.50"
                           << ""
                           << "1,234.50";
    // An exponent is refused even though the value it names would fit.
    QTest::newRow("exponent") << "1e3"
                              << ""
                              << "\"1e3\" is not an amount. Type digits with up to two decimals, "
                                 "for example 1,234.50."
                              << "";
    // A group separator must have three digits after it.
    QTest::newRow("grouping out of place")
        << "1,23.45"
        << ""
        << "\"1,23.45\" is not an amount. Type digits with up to two decimals, for example "
           "1,234.50."
        << "";
    QTest::newRow("third decimal")
        << "12.345"
        << ""
        << "\"12.345\" has more than two decimals. Amounts are kept to the cent, for example "
           "1,234.50."
        << "";
    // The ledger takes amounts from −9,000,000,000.00 to 9,000,000,000.00, so one cent more is
    // refused.
    QTest::newRow("beyond the largest")
        << "9,000,000,000.01"
        << ""
        << "\"9,000,000,000.01\" is beyond the amounts the ledger takes, from "
           "-9,000,000,000.00 to 9,000,000,000.00."
        << "";

    // Sums are worked out exactly in ten-thousandths and rounded half away from zero to the cent.
    const auto sum = [](const char* name, const char* typed, const char* stored,
                        const char* shown) {
        QTest::newRow(name) << typed << stored << "" << shown;
    };
    // 12.50 + 3 × 4 takes the product first, giving 24.50.
    sum("sum, precedence", "12.50+3*4", "24.50", "24.50");
    // 100/3 is 33.3333, which rounds down to 33.33; 200/3 is 66.6667, which rounds up to 66.67.
    sum("sum, division rounded down", "100/3", "33.33", "33.33");
    sum("sum, division rounded up", "200/3", "66.67", "66.67");
    sum("sum, parentheses", "(20+5)*2", "50.00", "50.00");
    sum("sum, blanks and nesting", " ( 1 + (2 - 0.5) ) * 4 ", "10.00", "10.00");
    // 1/8 is 0.125, exactly half a cent, so it rounds away from zero to 0.13, and −1/8 to −0.13.
    sum("sum, half a cent away from zero", "1/8", "0.13", "0.13");
    sum("sum, negative half a cent", "-1/8", "-0.13", "-0.13");
    // 0.01/2 keeps 0.005, and times 3 gives 0.015, which rounds to 0.02. Rounding to the cent
    // after the division would have given 0.01 × 3 = 0.03.
    sum("sum, ten-thousandths kept between steps", "0.01/2*3", "0.02", "0.02");
    sum("sum, left to right", "100-10-10", "80.00", "80.00");
    // 10/4 keeps 2.5, and times 4 gives 10.00.
    sum("sum, division then product", "10/4*4", "10.00", "10.00");
    const auto refused = [](const char* name, const char* typed, const char* why) {
        // A refusal quotes the typed text, trimmed, and then the reason.
        QTest::newRow(name)
            << typed << ""
            << QString("\"%1\" cannot be worked out: %2").arg(QString(typed).trimmed(), why) << "";
    };
    refused("sum, division by zero", "10/(5-5)", "it divides by zero.");
    refused("sum, beyond the largest", "9000000000*2",
            "a step of it goes beyond the amounts the ledger takes.");
    // 9,000,000,000 + 1 passes the largest amount before − 2 brings it back, and that one step is
    // enough to refuse the sum.
    refused("sum, step beyond though the end fits", "9000000000+1-2",
            "a step of it goes beyond the amounts the ledger takes.");
    refused("sum, open parenthesis", "(1+2", "a parenthesis is not closed.");
    refused("sum, operator missing its amount", "12+", "it ends where an amount should follow.");
    refused("sum, two operators", "12+*3",
            "\"*\" is not understood there. Use digits, + - * / and parentheses, for example "
            "12.50+3*4.");
    refused("sum, letters", "12+x",
            "\"x\" is not understood there. Use digits, + - * / and parentheses, for example "
            "12.50+3*4.");
    // A typed amount with more than two decimals is refused inside a sum too, although sums are
    // worked out in ten-thousandths.
    refused("sum, five decimals", "1.00001+1",
            "an amount in it has more than two decimals. Amounts are kept to the cent.");
    refused("sum, three decimals", "1.235+0",
            "an amount in it has more than two decimals. Amounts are kept to the cent.");
}

// Pasted into the amount field and posted by the keyboard: taken as the amount it says, or
// refused with a message and left as pasted.
void TestJournalTab::amountsAsPastedFromAStatement()
{
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    const auto before = w.chart();
    t->FocusDayField();
    t->descriptionField()->setText("Transfer");
    t->accountField()->setText("75");
    // Tab is given as the reason, as when the user tabs into the field.
    t->amountField()->setFocus(Qt::TabFocusReason);
    // Pasted through the clipboard, so the field receives the text exactly as pasted.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(t->amountField(), QKeySequence::Paste);
    // The field shows the paste unchanged until Enter.
    QCOMPARE(t->amountField()->text(), pasted);
    w.pressEnter(t->amountField());
    if (!stored.isEmpty()) {
        QCOMPARE(w.boxes.texts(), QStringList());
        QCOMPARE(QApplication::focusWidget(), t->postButton());
        // Accepted: Enter moves the focus to Post and rewrites the field in display form.
        QCOMPARE(t->amountField()->text(), shown);
        w.pressEnter(t->postButton());
        QCOMPARE(w.boxes.texts(), QStringList());
        // The stored amount equals the data row's amount parsed the same way.
        QCOMPARE(
            queryValue(w.host.ledger, "SELECT \"Income Amount\" FROM \"Mar Income\"").toLongLong(),
            Currency::parse(stored)->stored());
        // Column 3 is the income grid's amount.
        QCOMPARE(t->gridModel()->cellText(0, 3), shown);
        return;
    }
    QCOMPARE(w.boxes.texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    // Refused text stays in the field for correction.
    QCOMPARE(t->amountField()->text(), pasted);
    // Posting by the button says the same and writes nothing.
    QTest::mouseClick(t->postButton(), Qt::LeftButton);
    // The button repeats the same message, so there are two boxes in all.
    QCOMPARE(w.boxes.texts(), QStringList({message, message}));
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    QCOMPARE(t->amountField()->text(), pasted);
    QCOMPARE(w.entries(JournalKind::Income), 0);
    QCOMPARE(w.chart(), before);
}

void TestJournalTab::amountsFollowTheLocale()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // German groups with "." and uses "," for decimals, always showing two decimals.
    QCOMPARE(money("-1234567.5").toDisplayString(german), QString("-1.234.567,50"));
    // The euro sign and the grouping are read past.
    QCOMPARE(AmountField::read("1.234,50 €", german).amount, money("1234.50"));
    QCOMPARE(AmountField::read("12,5", german).amount, money("12.50"));
    // A point where the locale groups digits is no decimal point: refused, not read as 1250.
    QVERIFY(!AmountField::read("12.50", german).amount);
    // A refusal carries a message for the box.
    QVERIFY(!AmountField::read("12.50", german).problem.isEmpty());
    const QLocale french(QLocale::French, QLocale::France);
    // French input with a space between groups is read as 1234.50.
    QCOMPARE(AmountField::read("1 234,50", french).amount, money("1234.50"));
    // Displaying and then reading returns the same amount.
    QCOMPARE(AmountField::read(money("1234.5").toDisplayString(french), french).amount,
             money("1234.50"));
    // The C locale groups too.
    QCOMPARE(money("1234.5").toDisplayString(QLocale::c()), QString("1,234.50"));
}

void TestJournalTab::amountsShowGrouped()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    t->amountField()->setFocus();
    t->amountField()->setText("1234567.8");
    // Leaving the field rewrites it grouped and to the cent.
    t->FocusDayField();
    QCOMPARE(t->amountField()->text(), QString("1,234,567.80"));
    w.post(t, "Printer", "9", "2500");
    // The grid shows the posted amount grouped too.
    QCOMPARE(t->gridModel()->cellText(0, 4), QString("2,500.00"));
}

void TestJournalTab::pickerChangesTheStripOnlyWhenPicked()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    TwoColumnPicker* picker = t->accountPicker();
    t->accountField()->setFocus();
    QTest::keyClicks(t->accountField(), "75");
    // Enter on the typed number fills the label and moves the picker to its row; the picker shows
    // the number and name joined by two spaces.
    w.pressEnter(t->accountField());
    QCOMPARE(t->entryAccountLabel()->text(), QString("Other Business Income"));
    QCOMPARE(picker->currentText(), QString("75  Other Business Income"));

    // F2 then Esc: the list opens on the strip's account and closes leaving the strip alone.
    t->OpenAccountPicker();
    QVERIFY(picker->view()->isVisible());
    // The list opens on the row whose column 0 holds the strip's account.
    QCOMPARE(picker->view()->currentIndex().row(), picker->findInColumn(0, "75"));
    QTest::keyClick(picker->view(), Qt::Key_Escape);
    QVERIFY(!picker->view()->isVisible());
    // Esc closes the list and leaves the focus on the picker itself.
    QCOMPARE(QApplication::focusWidget(), picker);
    QCOMPARE(t->accountField()->text(), QString("75"));
    QCOMPARE(t->entryAccountLabel()->text(), QString("Other Business Income"));

    // Typing a name's beginning finds it; one Enter picks it and moves to the amount.
    t->OpenAccountPicker();
    // Typed letters match the beginning of a name regardless of case: "cons" finds Consulting
    // Fees, 72.
    QTest::keyClicks(picker->view(), "cons");
    w.pressEnter(picker->view());
    QVERIFY(!picker->view()->isVisible());
    QCOMPARE(t->accountField()->text(), QString("72"));
    QCOMPARE(t->entryAccountLabel()->text(), QString("Consulting Fees"));
    // One Enter both picks the account and moves to the amount.
    QCOMPARE(QApplication::focusWidget(), t->amountField());
    QCOMPARE(picker->currentText(), QString("72  Consulting Fees"));

    // Typing on the closed picker: a number, and a word inside a name.
    picker->setFocus();
    // On the closed picker the digit 8 finds account 80.
    QTest::keyClicks(picker, "8");
    QCOMPARE(t->accountField()->text(), QString("80"));
    // Waits past the keyboard search interval, so "earned" starts a new search instead of
    // continuing after "8".
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(picker, "earned");
    // "earned" is found inside "Interest Earned", account 82.
    QCOMPARE(t->accountField()->text(), QString("82"));
    QCOMPARE(t->entryAccountLabel()->text(), QString("Interest Earned"));
}

// Tab from "Post" goes round to the day, never on into the grid; Esc anywhere on the tab leads
// back to the day.
void TestJournalTab::tabAndEscStayInTheStrip()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    w.post(t, "Paper", "9", "4.00");
    // The focus is put straight on Post after the posting.
    t->postButton()->setFocus(Qt::TabFocusReason);
    // Tab from Post wraps round to the day field and does not start delete mode.
    QTest::keyClick(t->postButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    QVERIFY(!t->isDeleteMode());

    t->amountField()->setFocus(Qt::TabFocusReason);
    // Esc from the amount returns to the day.
    QTest::keyClick(t->amountField(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), t->dayField());

    // Shift+Tab from the day is the keyboard's way up into the grid, which starts deleting.
    QTest::keyClick(t->dayField(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), t->grid());
    QVERIFY(t->isDeleteMode());
    QTest::keyClick(t->grid(), Qt::Key_Escape);
    QVERIFY(!t->isDeleteMode());
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    // None of these keys posted or deleted anything, so there is still one entry.
    QCOMPARE(w.entries(JournalKind::Expense), 1);
}

void TestJournalTab::altDReturnsToEntryMode_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// The box takes the focus as a real one does, and the main window gets it back only later.
void TestJournalTab::altDReturnsToEntryMode()
{
    QFETCH(bool, yes);
    // With box windows: each box takes the activation from the main window while it is up.
    Window w(3, true);
    JournalTab* t = w.show(JournalKind::Income);
    w.post(t, "First", "75", "1.00");
    w.post(t, "Second", "75", "2.00");
    w.boxes.clear();
    // A click on the first entry starts delete mode.
    QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {},
                      t->grid()->visualRect(t->gridModel()->index(0, 0)).center());
    QVERIFY(t->isDeleteMode());
    w.boxes.answerNext(yes ? MsgAnswer::Yes : MsgAnswer::No);
    // Alt+D matches "&Delete Entry", the delete button's caption, and is sent to the grid.
    QTest::keyClick(t->grid(), Qt::Key_D, Qt::AltModifier);
    // The mnemonic clicks a moment later, so the test waits for the box.
    QTRY_COMPARE(w.boxes.texts(), QStringList{"Delete This Entry?"});
    // The main window is activated again only after the box is gone, as with a real box.
    w.tabs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.tabs));
    // Either answer ends in entry mode with the focus on the day.
    QVERIFY(!t->isDeleteMode());
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    QVERIFY(t->postButton()->isVisible());
    // Yes removes First, and No keeps both entries.
    QCOMPARE(w.entries(JournalKind::Income), yes ? 1 : 2);
}

void TestJournalTab::referenceColumnShowsFifteenCharacters()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    // Fifteen of a wide letter, so the column must hold fifteen of the widest characters.
    const QString reference(15, u'W');
    t->referenceField()->setText(reference);
    w.post(t, "Stationer", "9", "4.00");
    QCOMPARE(t->gridModel()->cellText(0, 2), reference);
    // The column is wider than the text's advance, so nothing is cut off.
    QVERIFY(t->grid()->columnWidth(2) > t->grid()->fontMetrics().horizontalAdvance(reference));
}

// The window is made smaller while the accounts tab is shown; the expense grid, hidden then,
// is scrolled on a month switch and shows its newest rows once it is shown.
void TestJournalTab::hiddenTabScrollsToNewestWhenShown()
{
    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    // 40 entries, far more than the smaller window shows.
    w.addEntries(JournalKind::Expense, 40, 9);
    QTest::qWait(1);
    const QSize shownSize = t->size();
    // Index 0 is the blank accounts page, so the expense tab is hidden from here on.
    w.tabs.setCurrentIndex(0);
    w.tabs.resize(1000, 320);
    QTest::qWait(1);
    // The hidden page keeps the size it was last shown at.
    QCOMPARE(t->size(), shownSize);
    // Scrolled while hidden, still at its old size.
    t->ScrollToNewest(7);
    w.tabs.setCurrentWidget(t);
    // Once shown at the smaller size, the grid has row 33 on top: 40 − 7. QTRY waits for the
    // layout that follows the show.
    QTRY_COMPARE(t->grid()->rowAt(0) + 1, 33);
}

// Another copy deletes the month's newest entry and posts a new one, which takes the same rowid;
// this copy still shows the old entry and deletes it.
void TestJournalTab::deletingAnEntryChangedElsewhere()
{
    // Skipped unless the ledger is a file, for the reason given.
    TAVREL_FILES_ONLY("the office server never gives a deleted entry's identity to a new one");
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    for (const char* d : {"First", "Second", "Third"})
        w.post(t, d, "75", "3.00");
    QCOMPARE(t->gridModel()->cellText(2, 1), QString("Third"));
    // Another copy deletes Third, rowid 3.
    execSql(w.host.ledger, "DELETE FROM \"Mar Income\" WHERE rowid = 3");
    // Its new entry takes rowid 3 again, as max(rowid) confirms below.
    execSql(w.host.ledger, "INSERT INTO \"Mar Income\" VALUES (4, 'From the other copy', 75, "
                           "50000, '2026-12-15')");
    // The other copy's totals: 3.00 taken off and 5.00 added make 2.00 more, which is 20000 stored
    // units.
    execSql(w.host.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" + "
                           "20000, \"Year-To-Date Total\" = \"Year-To-Date Total\" + 20000 "
                           "WHERE \"Account Number\" = 75");
    QCOMPARE(queryValue(w.host.ledger, "SELECT max(rowid) FROM \"Mar Income\"").toInt(), 3);
    const auto entries = queryRows(w.host.ledger, "SELECT rowid, " + fieldsOf("Mar Income") +
                                                      " FROM \"Mar Income\" ORDER BY rowid");
    const auto chart = w.chart();
    w.boxes.clear();
    QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {},
                      t->grid()->visualRect(t->gridModel()->index(2, 0)).center());
    // The grid still shows the old Third at row 2.
    QCOMPARE(t->gridModel()->cellText(2, 1), QString("Third"));
    w.boxes.answerNext(MsgAnswer::Yes);
    QTest::keyClick(t->grid(), Qt::Key_Delete);
    // The confirmation is answered Yes; the delete then finds a different entry under rowid 3 and
    // says so.
    QCOMPARE(w.boxes.texts(),
             QStringList({"Delete This Entry?", JournalTab::changedElsewhereMessage()}));
    QCOMPARE(w.boxes.shown().last().icon, MsgIcon::Exclamation);
    QCOMPARE(queryRows(w.host.ledger, "SELECT rowid, " + fieldsOf("Mar Income") +
                                          " FROM \"Mar Income\" ORDER BY rowid"),
             entries);
    // Nothing was taken off the totals.
    QCOMPARE(w.chart(), chart);
    // The grid shows the month as it is now.
    QCOMPARE(t->gridModel()->cellText(2, 1), QString("From the other copy"));
}

void TestJournalTab::amountsThatCannotBeTakenOff_data()
{
    // stored is a QVariant so the rows can put a qint64, a REAL or text into the amount column.
    QTest::addColumn<QVariant>("stored");
    // The grid's amount cell. For the smallest qint64, −9223372036854775808 ten-thousandths is
    // −922,337,203,685,477.5808, shown to the cent as −922,337,203,685,477.58.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("says");
    // The most negative amount has no positive twin to take off the totals.
    QTest::newRow("most negative")
        << QVariant(std::numeric_limits<qint64>::min()) << "-922,337,203,685,477.58"
        << "The amount -922337203685477.58 cannot be taken off account 75 (Other Business "
           "Income): its totals would go beyond the largest amount that can be kept. Nothing "
           "was changed.";
    // A REAL left by another program: shown and refused as damaged, never guessed at.
    QTest::newRow("real") << QVariant(12.34) << "damaged: 12.34"
                          << "The amount in the field \"Income Amount\" of \"Mar Income\" in "
                             "\"Acme 2004 Ledger.mdb\" is damaged: \"12.34\" is not an amount "
                             "Tavrel stored, so it is neither shown nor counted. Nothing was "
                             "changed. Correct the value with the program that wrote it, or "
                             "restore a backup.";
    // Text in the amount column counts as damaged just as a REAL does; the message quotes the
    // value as stored.
    QTest::newRow("text") << QVariant(QString("12,34")) << "damaged: 12,34"
                          << "The amount in the field \"Income Amount\" of \"Mar Income\" in "
                             "\"Acme 2004 Ledger.mdb\" is damaged: \"12,34\" is not an amount "
                             "Tavrel stored, so it is neither shown nor counted. Nothing was "
                             "changed. Correct the value with the program that wrote it, or "
                             "restore a backup.";
}

void TestJournalTab::amountsThatCannotBeTakenOff()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, says);
    // The server keeps money as integers, so only the qint64 row runs there.
    if (TestFolder::onServer() && stored.typeId() != QMetaType::LongLong)
        QSKIP("Only ledger files: money on the office server is always an integer");
    Window w;
    JournalTab* t = w.show(JournalKind::Income);
    // Written behind the tab's back; the connection and grid are refreshed so the grid shows the
    // odd value.
    execSql(w.host.ledger, "INSERT INTO \"Mar Income\" VALUES (1, 'Odd', 75, ?1, '2026-01-01')",
            {stored});
    w.host.income.Refresh();
    t->RefreshGrid();
    QCOMPARE(t->gridModel()->cellText(0, 3), shown);
    const auto chart = w.chart();
    // Selects the entry, then confirms its deletion.
    QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {},
                      t->grid()->visualRect(t->gridModel()->index(0, 0)).center());
    w.boxes.answerNext(MsgAnswer::Yes);
    QTest::keyClick(t->grid(), Qt::Key_Delete);
    // The confirmation comes first, then the refusal; the entry and the totals stay as they were.
    QCOMPARE(w.boxes.texts(), (QStringList{"Delete This Entry?", says}));
    QCOMPARE(w.entries(JournalKind::Income), 1);
    QCOMPARE(w.chart(), chart);
}

// QTEST_MAIN creates a QApplication, which the widgets need; the posting test runs without one.
QTEST_MAIN(TestJournalTab)
#include "tst_journal_tab.moc"

namespace {

// Keys as a user types them, to the window, which hands them to the control that has the focus
// at that moment (or to a list open over it).
void typeKeys(const QString& keys)
{
    for (const QChar c : keys) {
        // The window is looked up again for each character, because Enter moves the focus and may
        // open a list over it; sending to the window lets Qt route each key as it would route a
        // user's key.
        QWindow* window = QApplication::focusWidget()->window()->windowHandle();
        if (c == u'\n')
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::keyClick(window, c.toLatin1());
    }
}

void altP()
{
    // Sent to the focused widget; the mnemonic reaches the Post button from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
}

QStringList storedDays(const QString& ledger, const QString& table)
{
    // The day and description (Payee in expense tables) of every entry in rowid order, as
    // "day|text".
    QStringList days;
    for (const QVariantList& row :
         queryRows(ledger, "SELECT \"Day\", " +
                               QString(table.endsWith("Income") ? "\"Description\"" : "\"Payee\"") +
                               " FROM \"" + table + "\" ORDER BY rowid"))
        days << row[0].toString() + "|" + row[1].toString();
    return days;
}

} // namespace

// Whatever the day field showed, the day stored is the day shown when the entry is posted, and a
// day typed replaces the one shown however the focus reached the field.
void TestJournalTab::typedDayGoesToItsEntry()
{
    QFETCH(JournalKind, kind);
    // February, so the month's last day is 29.
    Window w(2);
    JournalTab* t = w.show(kind);
    const QString table = kind == JournalKind::Income ? "Feb Income" : "Feb Expense";
    const QString account = QString::number(accountOf(kind));
    // Only the expense strip has a reference field, and one extra Enter passes over it.
    const QString reference = t->referenceField() ? "\n" : "";
    t->FocusDayField();
    // Day 12, the description, the reference if any, the account and amount 5; Enter on the amount
    // moves the focus to Post.
    typeKeys("12\nTrap A\n" + reference + account + "\n5\n");
    QCOMPARE(QApplication::focusWidget(), t->postButton());
    // Back to the day by Shift+Tab, a new day typed over the one shown, Alt+P from the day.
    while (QApplication::focusWidget() != t->dayField())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // The typed 20 replaces 12 rather than being added to it.
    typeKeys("20");
    QCOMPARE(t->dayField()->text(), QString("20"));
    altP();
    // QTRY is needed because Alt+P clicks a moment later.
    QTRY_COMPARE(storedDays(w.host.ledger, table), QStringList{"20|Trap A"});
    QCOMPARE(w.boxes.texts(), QStringList());
    // The focus stayed in the day field through the posting: the next day typed replaces it.
    typeKeys("11\nTrap B\n" + reference + "\n6\n");
    // Posts Trap B with day 11, which replaced the 20 left in the field. The account was kept from
    // the last posting, so its Enter alone moved on.
    altP();
    QTRY_COMPARE(storedDays(w.host.ledger, table), QStringList({"20|Trap A", "11|Trap B"}));
    // A click into the field.
    QTest::mouseClick(t->descriptionField(), Qt::LeftButton);
    // A click near the left edge of the day field; the 9 typed next replaces the day shown.
    QTest::mouseClick(t->dayField(), Qt::LeftButton, {}, QPoint(2, t->dayField()->height() / 2));
    typeKeys("9");
    QCOMPARE(t->dayField()->text(), QString("9"));
    // Alt+P with a day past the month's end: refused, the day set to the month's last day and
    // selected, as leaving the field does.
    typeKeys("31");
    // The description and amount are set directly, so this posting is refused for the day alone.
    t->descriptionField()->setText("Trap C");
    t->amountField()->setText("7.00");
    altP();
    QTRY_COMPARE(w.boxes.texts(), QStringList{"Day must be between 1 and 29"});
    QCOMPARE(QApplication::focusWidget(), t->dayField());
    // After the refusal the field holds the month's last day, 29, selected, so the 28 typed next
    // replaces it.
    QCOMPARE(t->dayField()->text(), QString("29"));
    typeKeys("28");
    QCOMPARE(t->dayField()->text(), QString("28"));
    // Still two entries, because Trap C was not posted.
    QCOMPARE(storedDays(w.host.ledger, table).size(), 2);
}

namespace {

// The relative luminance of a colour on the screen (sRGB).
double luminance(const QColor& c)
{
    const auto linear = [](double v) {
        // Converts an sRGB channel to linear light: at or below 0.04045 a straight division by
        // 12.92, above it the power curve with exponent 2.4.
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The channels are weighted by the eye's sensitivity: white gives 1.0, black 0.0, and pure
    // yellow 0.2126 + 0.7152 = 0.9278.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Pixels of `image` inside `rect` in a contrast of at least 3 to 1 with `ground`: the strokes of
// text drawn readably on that ground.
int readablePixels(const QImage& image, const QRect& rect, const QColor& ground)
{
    const double g = luminance(ground);
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double p = luminance(image.pixelColor(x, y));
            // The contrast ratio, with 0.05 added to each side. Black text on yellow gives 0.9778
            // / 0.05 ≈ 19.6 and counts; white on yellow gives 1.05 / 0.9778 ≈ 1.07 and does not.
            if ((std::max(p, g) + 0.05) / (std::min(p, g) + 0.05) >= 3)
                ++n;
        }
    return n;
}

} // namespace

// With a dark desktop the grid shows the desktop's colours; delete mode's yellow and the Post
// button's white and green carry dark text; the grid keeps its place when deleting starts.
void TestJournalTab::darkDesktopColoursStayReadable()
{
    const QPalette light = QApplication::palette();
    // The guard puts the light palette back even when a check ends the test early.
    const auto restore = qScopeGuard([&light] { QApplication::setPalette(light); });
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(50, 50, 50));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // Set before the window is built, so the tabs start under the dark palette.
    QApplication::setPalette(dark);

    Window w;
    JournalTab* t = w.show(JournalKind::Expense);
    w.addEntries(JournalKind::Expense, 3, 9);
    // Delivers pending events, palette changes among them, before any colours are read.
    QApplication::sendPostedEvents();
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(30, 30, 30));
    QCOMPARE(t->grid()->palette().color(QPalette::Text), QColor(Qt::white));
    // Counts readable pixels in a row's description cell, 2 px inside its edges to leave out the
    // grid lines.
    const auto cellText = [t](int row, const QColor& ground) {
        const QImage shown = t->grid()->viewport()->grab().toImage();
        const QRect cell = t->grid()->visualRect(t->gridModel()->index(row, 1));
        return readablePixels(shown, cell.adjusted(2, 2, -2, -2), ground);
    };
    // Text on the dark base is readable.
    QVERIFY(cellText(1, QColor(30, 30, 30)) > 0);
    // The grid's position in the tab, to show that starting delete mode does not move it.
    const int gridTop = t->grid()->mapTo(t, QPoint(0, 0)).y();

    t->grid()->setFocus(Qt::TabFocusReason);
    QVERIFY(t->isDeleteMode());
    QApplication::sendPostedEvents();
    // Applies any pending layout change before the position is measured.
    t->layout()->activate();
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(255, 255, 0));
    // On yellow, the text must be dark enough to reach the 3 to 1 contrast.
    QVERIFY2(cellText(1, QColor(255, 255, 0)) > 0, "text on delete mode's yellow");
    QCOMPARE(t->grid()->mapTo(t, QPoint(0, 0)).y(), gridTop);

    t->RestoreEntryMode();
    QApplication::sendPostedEvents();
    QCOMPARE(t->grid()->palette().color(QPalette::Base), QColor(30, 30, 30));
    for (const bool focused : {false, true}) {
        if (focused)
            t->postButton()->setFocus();
        else
            t->FocusDayField();
        const QImage face = t->postButton()->grab().toImage();
        // Green has luminance 0.7152, so white text on it gives 1.05 / 0.7652 ≈ 1.37; only a dark
        // caption counts.
        const QColor ground = focused ? QColor(0, 255, 0) : QColor(255, 255, 255);
        QCOMPARE(faceOf(t->postButton()), ground);
        // The face is measured 3 px inside its edges so the button's border is not counted.
        QVERIFY2(readablePixels(face, face.rect().adjusted(3, 3, -3, -3), ground) > 0,
                 focused ? "the caption on green" : "the caption on white");
    }
}

// The choices are kept between visits to the field: this tab's posting adds its text without
// reading the months again; another copy writing any month of the file has them read again.
void TestJournalTab::quickFillIsReadAgainOnlyAfterAChange()
{
    QFETCH(JournalKind, kind);
    Window w;
    JournalTab* t = w.show(kind);
    // The list the description field offers after a visit: the focus goes to the day and back with
    // Tab.
    const auto offered = [t] {
        t->FocusDayField();
        t->descriptionField()->setFocus(Qt::TabFocusReason);
        // The completer's model is taken as a QStringListModel.
        return static_cast<QStringListModel*>(t->quickFill()->model())->stringList();
    };
    // A fresh ledger has no texts to offer.
    QCOMPARE(offered(), QStringList());
    const int reads = t->quickFillReads();
    w.post(t, "Harbor Insurance", kind == JournalKind::Income ? "75" : "9", "5.00");
    // The posted text is offered after the posting.
    QCOMPARE(offered(), QStringList({"Harbor Insurance"}));
    // The office server's connection also counts a change of its own between the two.
    if (!TestFolder::onServer())
        QCOMPARE(t->quickFillReads(), reads);
    // From here on, visits without a change read nothing again.
    const int afterPost = t->quickFillReads();
    QCOMPARE(offered(), QStringList({"Harbor Insurance"}));
    QCOMPARE(t->quickFillReads(), afterPost);

    // Another copy writes June, a month this tab does not show; the change still makes the list be
    // read again.
    execSql(w.host.ledger,
            kind == JournalKind::Income
                ? "INSERT INTO \"Jun Income\" VALUES (4, 'Harbor Pilot', 70, 700, '2026-06-04')"
                : "INSERT INTO \"Jun Expense\" VALUES (4, 'Harbor Pilot', '', 6, 700, "
                  "'2026-06-04')");
    // The server announces the change; the main window passes that on.
    if (TestFolder::onServer())
        t->ForgetQuickFill();
    QCOMPARE(offered(), QStringList({"Harbor Insurance", "Harbor Pilot"}));
    // Exactly one more read, and none on the visit after.
    QCOMPARE(t->quickFillReads(), afterPost + 1);
    QCOMPARE(offered(), QStringList({"Harbor Insurance", "Harbor Pilot"}));
    QCOMPARE(t->quickFillReads(), afterPost + 1);
}

// The ledger's payees (descriptions) are offered as they are typed; the one chosen brings the
// account used last with it. Typing and Enter alone go on as without the list.
void TestJournalTab::quickFillOffersTextsWithTheirAccount()
{
    QFETCH(JournalKind, kind);
    Window w;
    JournalTab* t = w.show(kind);
    const QString first = kind == JournalKind::Income ? "75" : "9";
    const QString last = kind == JournalKind::Income ? "70" : "6";
    // Harbor Insurance is posted twice with two accounts, the second time with last; Harbor Dock
    // is posted once.
    w.post(t, "Harbor Insurance", first, "5.00");
    w.post(t, "Harbor Dock", first, "6.00");
    w.post(t, "Harbor Insurance", last, "7.00");
    // Keys go to the window, so the open list receives them as it would a user's keys.
    QWindow* keys = w.tabs.windowHandle();
    const auto type = [keys](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(keys, c.toLatin1());
    };
    // The field after the description: the reference for expense, the account for income.
    QWidget* next = t->referenceField() ? t->referenceField() : t->accountField();

    // Cleared, so the account filled in below can only come from the choice.
    t->accountField()->clear();
    t->FocusDayField();
    QTest::keyClick(keys, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t->descriptionField());
    // Lowercase "harb" matches both texts, and the repeated one is offered once, so there are two
    // completions.
    type("harb");
    QAbstractItemView* list = t->quickFill()->popup();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(t->quickFill()->completionCount(), 2);
    // Two Downs choose the second offer, Harbor Insurance.
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Return);
    QVERIFY(!list->isVisible());
    QCOMPARE(t->descriptionField()->text(), QString("Harbor Insurance"));
    // The account used last with that text, not the first one.
    QCOMPARE(t->accountField()->text(), last);
    QCOMPARE(t->entryAccountLabel()->text(),
             t->accountPicker()->columnText(t->accountPicker()->findInColumn(0, last), 1));
    // Choosing also moves the focus on to the next field.
    QCOMPARE(QApplication::focusWidget(), next);

    // Enter with the list open and nothing chosen in it keeps what was typed and moves on.
    t->accountField()->setText(first);
    t->descriptionField()->clear();
    t->descriptionField()->setFocus(Qt::TabFocusReason);
    type("Harb");
    QTRY_VERIFY(list->isVisible());
    // Enter with nothing chosen keeps "Harb", moves on and leaves the account untouched.
    QTest::keyClick(keys, Qt::Key_Return);
    QCOMPARE(t->descriptionField()->text(), QString("Harb"));
    QCOMPARE(t->accountField()->text(), first);
    QCOMPARE(QApplication::focusWidget(), next);
    // Nothing was posted by these keys.
    QCOMPARE(w.entries(kind), 3);
    QCOMPARE(w.boxes.texts(), QStringList());
}
