#include "accounts/AccountGridLayout.h"
#include "app/Ledger.h"
#include "controls/ChartModel.h"
#include "controls/UnreadNotice.h"
#include "data/LedgerPlace.h"
#include "data/LedgerWatch.h"
#include "data/ServerConnection.h"
#include "journal/AmountField.h"
#include "journal/JournalGridModel.h"
#include "tests/app/LedgerControls.h"
#include "tests/app/LedgerWindowFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace L = AccountGridLayout;

namespace {

// A main window on a ledger of the office server (the test cluster), and the server's side of a
// restart: every connection of the program's database ended, new ones refused while it is down.
struct Fixture : LedgerWindowFixture
{
    // The program's database on the test cluster, changed from a connection to another one.
    const QString database =
        ServerConnection(LedgerPlace::server()).scalar(u"SELECT current_database()"_s).toString();
    ServerConnection admin{
        QString(LedgerPlace::server())
            .replace(QRegularExpression(u"dbname=\\S+"_s), u"dbname=postgres"_s)};

    Fixture()
    {
        // March and April of the ledger: one income entry each, and account 70's totals.
        execSql(ledger, u"INSERT INTO \"Mar Income\" (\"Day\", \"Description\", \"Account "
                        "Number\", \"Income Amount\") VALUES (4, 'March sale', 70, 3000000)"_s);
        execSql(ledger, u"INSERT INTO \"Apr Income\" (\"Day\", \"Description\", \"Account "
                        "Number\", \"Income Amount\") VALUES (5, 'April sale', 70, 5000000)"_s);
        execSql(ledger, u"UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 3000000, \"Apr "
                        "Total\" = 5000000, \"Year-To-Date Total\" = 8000000 WHERE \"Account "
                        "Number\" = 70"_s);
    }
    ~Fixture() { allowConnections(true); }

    Ledger& open()
    {
        setSetting("Last Month Used", 2);
        return LedgerWindowFixture::open();
    }
    void allowConnections(bool allowed)
    {
        admin.execute(u"ALTER DATABASE "_s + ServerConnection::quoted(database) +
                      (allowed ? u" ALLOW_CONNECTIONS true"_s : u" ALLOW_CONNECTIONS false"_s));
    }
    // What the program's connections meet when the server restarts.
    void endConnections()
    {
        admin.execute(u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE "
                      "datname = $1"_s,
                      {database});
    }
    void goDown()
    {
        allowConnections(false);
        endConnections();
    }

    static UnreadNotice* notice(QWidget* grid) { return grid->findChild<UnreadNotice*>(); }
    // The grid row (from 1, as the grid's text() counts) of an account.
    int accountRow(const char* number) const
    {
        AccountsSpread* grid = ui(*window).accountsSpread;
        for (int row = 1; row < L::RowCount; ++row)
            if (grid->text(L::NumberColumn, row) == QLatin1String(number))
                return row;
        qFatal("account %s is not in the grid", number);
    }
    // Account 70's month total as the accounts grid shows it.
    QString shownIncomeTotal() const
    {
        return ui(*window).accountsSpread->text(L::MonthColumn, accountRow("70"));
    }
    qint64 incomeEntries(const QString& table) const
    {
        return queryValue(ledger, u"SELECT count(*) FROM \""_s + table + u'"').toLongLong();
    }
};

} // namespace

class TestServerRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestFolder::onServer())
            QSKIP("runs on the office server only");
    }

    // A month read while the server is down shows why, in place of the figures, on the grids of
    // the income and the accounts; once the server answers again the window reads the month shown
    // afresh by itself.
    void monthReadWhileServerIsDownShowsNoFigures()
    {
        Fixture f;
        f.open();
        LedgerControls c = ui(*f.window);
        QCOMPARE(f.shownIncomeTotal(), u"300.00"_s);
        QVERIFY(!Fixture::notice(c.IncomeTab->grid())->isVisible());

        f.goDown();
        c.MonthCombo->setCurrentIndex(3);
        for (QWidget* grid : {static_cast<QWidget*>(c.IncomeTab->grid()),
                              static_cast<QWidget*>(c.accountsSpread)}) {
            c.SSTab1->setCurrentWidget(grid == c.accountsSpread ? c.SSTab1->widget(0)
                                                                : c.IncomeTab);
            UnreadNotice* n = Fixture::notice(grid);
            QVERIFY(n);
            QVERIFY(n->isVisible());
            QVERIFY(n->geometry().contains(grid->rect().center()));
            QVERIFY2(n->text().startsWith(u"The office server cannot be reached"_s),
                     qPrintable(n->text()));
        }
        QCOMPARE(f.boxes.texts(), QStringList());

        f.allowConnections(true);
        QTRY_VERIFY_WITH_TIMEOUT(!Fixture::notice(c.accountsSpread)->isVisible(),
                                 4 * LedgerWatch::RetryMs + 5000);
        QCOMPARE(f.shownIncomeTotal(), u"500.00"_s);
        c.SSTab1->setCurrentWidget(c.IncomeTab);
        QVERIFY(!Fixture::notice(c.IncomeTab->grid())->isVisible());
        QCOMPARE(c.IncomeTab->gridModel()->entryCount(), qint64(1));
        QCOMPARE(c.IncomeTab->gridModel()->cellText(0, 1), u"April sale"_s);
    }

    // After a restart the first action connects again by itself: a posting is saved, with no
    // message, and its figures shown.
    void postingAfterRestartConnectsAgain()
    {
        Fixture f;
        f.open();
        LedgerControls c = ui(*f.window);
        f.endConnections();
        JournalTab* t = c.IncomeTab;
        c.SSTab1->setCurrentWidget(t);
        t->dayField()->selectAll();
        QTest::keyClicks(t->dayField(), "9");
        QTest::keyClicks(t->descriptionField(), "After restart");
        t->accountField()->selectAll();
        QTest::keyClicks(t->accountField(), "70");
        QTest::keyClick(t->accountField(), Qt::Key_Return);
        QTest::keyClicks(t->amountField(), "20");
        t->PostEntry();
        QCOMPARE(f.boxes.texts(), QStringList());
        QCOMPARE(f.incomeEntries(u"Mar Income"_s), qint64(2));
        QCOMPARE(f.shownIncomeTotal(), u"320.00"_s);
    }

    // A name saved while the server is down: the failure is reported, the program goes on with
    // the name still typed, and leaving the grid again once the server answers saves it.
    void failedNameSaveIsReportedAndKept()
    {
        Fixture f;
        f.open();
        LedgerControls c = ui(*f.window);
        QSignalSpy ended(f.window.get(), &Ledger::ended);
        const int row = f.accountRow("70") - 1; // the table's own rows count from 0
        f.goDown();
        // Leaving the grid with nothing typed saves nothing and reports nothing.
        c.SSTab1->setCurrentIndex(0);
        c.accountsSpread->setFocus(Qt::TabFocusReason);
        c.SSTab1->setCurrentIndex(1);
        QCOMPARE(f.boxes.texts(), QStringList());
        c.SSTab1->setCurrentIndex(0);
        c.accountsSpread->setFocus(Qt::TabFocusReason);
        c.accountsSpread->setCurrentCell(row, L::NameColumn - 1);
        c.accountsSpread->editItem(c.accountsSpread->item(row, L::NameColumn - 1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "Consulting");
        c.SSTab1->setCurrentIndex(1);
        QCOMPARE(f.boxes.texts().size(), 1);
        QVERIFY2(f.boxes.texts().first().contains(u"The account names you typed are kept"_s),
                 qPrintable(f.boxes.texts().first()));
        QCOMPARE(ended.size(), 0);
        QCOMPARE(c.accountsSpread->text(L::NameColumn, row + 1), u"Consulting"_s);

        f.allowConnections(true);
        c.SSTab1->setCurrentIndex(0);
        c.accountsSpread->setFocus(Qt::TabFocusReason);
        c.SSTab1->setCurrentIndex(1);
        QCOMPARE(queryValue(f.ledger, u"SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 70"_s)
                     .toString(),
                 u"Consulting"_s);
        QCOMPARE(ended.size(), 0);
    }
};

QTEST_MAIN(TestServerRestart)
#include "tst_server_restart.moc"
