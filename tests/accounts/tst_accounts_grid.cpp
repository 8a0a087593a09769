/*
 * Checks the chart-of-accounts grid against a ledger in a temporary folder. A Fixture opens the
 * "Chart Of Accounts" table into a ChartModel and shows that model in an AccountsSpread grid and
 * in two TwoColumnPicker lists that split its rows at ChartModel::ExpenseRows. Tests change the
 * table directly with execSql, then reload the model for a month total field. They check grid
 * cells by one-based (column, row), subtotals, problem messages and picker contents. Other tests
 * cover refreshing a single account, all-or-nothing saving through ChartProcedures::SaveAccounts
 * and focus-driven editing.
 */
#include "accounts/AccountGridLayout.h"
#include "accounts/AccountsSpread.h"
#include "accounts/ChartProcedures.h"
#include "controls/ChartModel.h"
#include "controls/TwoColumnPicker.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "tests/support/TestFolder.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

using namespace tavrel;
using namespace tavrel::test;

class TestAccountsGrid : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Members are built in declaration order: the folder exists before ledger copies its path,
        // and chart is built from accounts before the constructor body assigns the opened
        // connection to accounts.
        LedgerFolder folder;
        QString ledger = folder.ledger;
        DataConnection accounts;
        ChartModel chart{accounts};
        AccountsSpread grid;
        TwoColumnPicker expense;
        TwoColumnPicker income;
        Fixture()
        {
            accounts = DataConnection(ledger, "Chart Of Accounts");
            grid.showChart(&chart);
            // Both pickers show the same model: one range starts at row 0 and the other at
            // ChartModel::ExpenseRows.
            expense.showRows(&chart, 0, ChartModel::ExpenseRows);
            income.showRows(&chart, ChartModel::ExpenseRows, ChartModel::IncomeRows);
        }
        // Reloads the chart for one month total field, "Mar Total" by default, and returns the
        // grid's messages about totals that could not be shown.
        QStringList load(const QString& field = "Mar Total")
        {
            chart.reload(field);
            return grid.totalsProblems();
        }
        QStringList pickerNumbers(const TwoColumnPicker& p) const
        {
            QStringList out;
            for (int r = 0; r < p.rowCount(); ++r)
                out << p.columnText(r, 0);
            return out;
        }
    };

private slots:
    // The 111 grid rows mix headings, blank rows, subtotals and accounts: row 4 holds account 1,
    // row 58 account 50, row 85 account 70 and row 100 account 80. text() takes one-based (column,
    // row), while item() takes zero-based (row, column).
    void placesTheChartByPosition()
    {
        Fixture f;
        f.load();
        QCOMPARE(f.grid.headingText(1), QString("Account #"));
        QCOMPARE(f.grid.headingText(2), QString("Account Name"));
        QCOMPARE(f.grid.headingText(3), QString("Current Total"));
        QCOMPARE(f.grid.headingText(4), QString("Year-To-Date"));
        QCOMPARE(f.grid.rowCount(), 111);
        const QList<std::pair<int, QString>> texts{{2, "Deductible Expense Accounts"},
                                                   {54, "Deductible Accounts Subtotal"},
                                                   {56, "Non Deductible Expense Accounts"},
                                                   {79, "Non Deductible Accounts Subtotal"},
                                                   {81, "Total Expenses"},
                                                   {83, "Taxable Income Accounts"},
                                                   {96, "Taxable Income Subtotal"},
                                                   {98, "Non Taxable Income Accounts"},
                                                   {111, "Non Taxable Income Subtotal"}};
        for (const auto& [row, text] : texts)
            QCOMPARE(f.grid.text(2, row), text);
        const QList<std::pair<int, int>> numbers{{4, 1},   {52, 49}, {58, 50},  {73, 65},
                                                 {85, 70}, {94, 79}, {100, 80}, {109, 89}};
        for (const auto& [row, number] : numbers)
            QCOMPARE(f.grid.text(1, row), QString::number(number));
        for (int row : {1, 3, 53, 55, 57, 74, 75, 78, 80, 82, 84, 95, 97, 99, 110})
            for (int column = 1; column <= 4; ++column)
                QVERIFY2(f.grid.text(column, row).isEmpty(),
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));
        // Only the names of account rows can be edited.
        int editable = 0;
        for (int row = 1; row <= 111; ++row)
            for (int column = 1; column <= 4; ++column)
                if (f.grid.item(row - 1, column - 1)->flags() & Qt::ItemIsEditable) {
                    ++editable;
                    QCOMPARE(column, 2);
                    QVERIFY(AccountGridLayout::isAccountRow(row));
                }
        // Accounts 1–49, 50–65, 70–79 and 80–89 make 49 + 16 + 10 + 10 = 85 editable name cells.
        QCOMPARE(editable, 85);
    }

    void subtotalsFollowTheMonthShown()
    {
        Fixture f;
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Jul Total\" = 12345, "
                          "\"Year-To-Date Total\" = 1000000 WHERE \"Account Number\" IN (1, 49)");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Jul Total\" = 250000, "
                          "\"Year-To-Date Total\" = 250000 WHERE \"Account Number\" = 65");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Jul Total\" = 990000 "
                          "WHERE \"Account Number\" IN (70, 89)");
        // The stored amounts show four decimal places' worth, rounded to two: 12345 shows as 1.23.
        // Accounts 1 and 49 sum to 24690, which shows as 2.47, so rounding happens after summing.
        // Adding account 65's 25.00 gives total expenses of 27.469, shown as 27.47.
        f.load("Jul Total");
        QCOMPARE(f.grid.text(3, 4), QString("1.23"));
        QCOMPARE(f.grid.text(3, 54), QString("2.47"));
        QCOMPARE(f.grid.text(4, 54), QString("200.00"));
        QCOMPARE(f.grid.text(3, 79), QString("25.00"));
        QCOMPARE(f.grid.text(3, 81), QString("27.47"));
        QCOMPARE(f.grid.text(4, 81), QString("225.00"));
        // Account 70 counts toward the taxable income subtotal (row 96), and account 89 toward the
        // non-taxable one (row 111).
        QCOMPARE(f.grid.text(3, 96), QString("99.00"));
        QCOMPARE(f.grid.text(3, 111), QString("99.00"));
        QCOMPARE(f.grid.text(4, 111), QString("0.00"));
        // Another month shows its own totals.
        f.load("Aug Total");
        // Only the current-total column follows the month field; the year-to-date subtotal stays
        // 200.00.
        QCOMPARE(f.grid.text(3, 54), QString("0.00"));
        QCOMPARE(f.grid.text(4, 54), QString("200.00"));
    }

    // Two accounts near the largest amount, and a total another program left as a REAL: the
    // sums that cannot be shown say why, and the caller is told which account it is.
    void sumsThatCannotBeShownSayWhy()
    {
        TAVREL_FILES_ONLY("money on the office server is always an integer");
        Fixture f;
        // Each of accounts 1 and 2 fits in a qint64, but their sum does not. The year-to-date
        // subtotal at row 54 and total expenses at row 81 therefore show "too large", while the
        // current column is unaffected.
        execSql(f.ledger,
                "UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = ?1, "
                "\"Account Name\" = 'Big' WHERE \"Account Number\" IN (1, 2)",
                {std::numeric_limits<qint64>::max() - 10});
        // A REAL total makes that account's cell "damaged: 12.34" and its subtotal "damaged",
        // while its other column still sums to 0.00.
        execSql(f.ledger,
                "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = ?1, "
                "\"Account Name\" = 'Sales' WHERE \"Account Number\" = 70",
                {12.34});
        const QStringList problems = f.load();
        QCOMPARE(f.grid.text(4, 54), QString("too large"));
        QCOMPARE(f.grid.text(4, 81), QString("too large"));
        QCOMPARE(f.grid.text(3, 54), QString("0.00"));
        QCOMPARE(f.grid.text(3, 85), QString("damaged: 12.34"));
        QCOMPARE(f.grid.text(3, 96), QString("damaged"));
        QCOMPARE(f.grid.text(4, 96), QString("0.00"));
        // The problem for the current column comes before the one for year-to-date. The overflow
        // message names account 2, the account whose addition went past the limit.
        QCOMPARE(problems,
                 (QStringList{"The \"Taxable Income Subtotal\" of the column \"Current Total\" "
                              "cannot be shown: the total of account 70 (Sales) is damaged.",
                              "The \"Deductible Accounts Subtotal\" of the column "
                              "\"Year-To-Date\" cannot be shown: adding account 2 (Big) takes it "
                              "beyond the largest amount that can be kept."}));
    }

    // A posting tells the chart which account changed: that account alone is read again, and
    // the grid's subtotals and the pickers follow it; the rest waits for the next reload.
    void aChangedAccountAloneIsReadAgain()
    {
        Fixture f;
        // The tester checks that every signal the model sends during the test is consistent.
        QAbstractItemModelTester tester(&f.chart,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 0, "
                          "\"Year-To-Date Total\" = 0");
        f.load();
        QCOMPARE(f.grid.text(3, 54), QString("0.00"));
        const int pickerRows = f.expense.rowCount();
        // Account 3 posted to; account 4 changed by another copy meanwhile.
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 50000, "
                          "\"Year-To-Date Total\" = 50000 WHERE \"Account Number\" = 3");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 70000, "
                          "\"Account Name\" = '' WHERE \"Account Number\" = 4");
        QSignalSpy changed(&f.chart, &QAbstractItemModel::dataChanged);
        // Only model row 2, which holds account 3 and is grid row 6, is signalled. Account 4 on
        // grid row 7 still shows 0.00, and the subtotals count only account 3's 5.00. The picker
        // keeps its rows even though account 4's name was cleared.
        f.chart.accountChanged(3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        QCOMPARE(f.grid.text(3, 6), QString("5.00"));
        QCOMPARE(f.grid.text(4, 6), QString("5.00"));
        QCOMPARE(f.grid.text(3, 7), QString("0.00"));
        QCOMPARE(f.grid.text(3, 54), QString("5.00"));
        QCOMPARE(f.grid.text(3, 81), QString("5.00"));
        QCOMPARE(f.expense.rowCount(), pickerRows);
        // The next reload (a month switch, a return from another window) shows the rest.
        f.chart.reload();
        QCOMPARE(f.grid.text(3, 7), QString("7.00"));
        QCOMPARE(f.grid.text(3, 54), QString("12.00"));
        QCOMPARE(f.expense.rowCount(), pickerRows - 1);
        QCOMPARE(f.expense.findInColumn(0, "4"), -1);
    }

    // A field the chart doesn't know leaves the total cells as they were, while account numbers
    // are still shown.
    void anUnknownTotalFieldLeavesItsCells()
    {
        Fixture f;
        f.load("Mar Total");
        f.grid.setText(3, 4, "7.00");
        f.load("Xyz Total");
        QCOMPARE(f.grid.text(3, 4), QString("7.00"));
        QCOMPARE(f.grid.text(1, 4), QString("1"));
    }

    void savesNamesAsTypedAndListsOnlyNamedAccounts()
    {
        Fixture f;
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = NULL");
        f.load();
        QCOMPARE(f.expense.rowCount(), 0);
        QCOMPARE(f.income.rowCount(), 0);
        QCOMPARE(f.grid.text(2, 4), QString());
        // Grid rows for the first accounts are the account number plus 3, so row 15 holds account
        // 12.
        f.grid.setText(2, 15, "Rent");     // account 12
        f.grid.setText(2, 16, "   ");      // account 13: blanks only
        f.grid.setText(2, 58, "Gifts");    // account 50
        f.grid.setText(2, 85, "Sales");    // account 70
        f.grid.setText(2, 109, "Refunds"); // account 89
        ChartProcedures::SaveAccounts(f.accounts, f.grid);
        f.chart.reload();
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 12")
                     .toString(),
                 QString("Rent"));
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 13")
                     .toString(),
                 QString("   "));
        // The names the user left alone are not written.
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Name\" IS NULL")
                     .toInt(),
                 80);
        // Account 13, whose name is blanks only, is saved but does not appear in the picker.
        QCOMPARE(f.pickerNumbers(f.expense), (QStringList{"12", "50"}));
        QCOMPARE(f.expense.columnText(0, 1), QString("Rent"));
        QCOMPARE(f.pickerNumbers(f.income), (QStringList{"70", "89"}));

        // Clearing a name stores the empty text and takes it out of its picker.
        f.grid.setText(2, 15, "");
        ChartProcedures::SaveAccounts(f.accounts, f.grid);
        f.chart.reload();
        // The stored value is an empty string, not NULL.
        QCOMPARE(queryValue(f.ledger, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Number\" = 12"),
                 QVariant(QString("")));
        QCOMPARE(f.pickerNumbers(f.expense), (QStringList{"50"}));
    }

    void savingIsAllOrNothing()
    {
        Fixture f;
        f.load();
        // The store refuses any change of account 80's name.
        if (TestFolder::onServer())
            execSql(f.ledger, "ALTER TABLE \"Chart Of Accounts\" ADD CONSTRAINT refuse CHECK "
                              "(\"Account Number\" <> 80 OR \"Account Name\" NOT LIKE "
                              "'Changed%')");
        else
            execSql(f.ledger, "CREATE TRIGGER refuse BEFORE UPDATE OF \"Account Name\" ON "
                              "\"Chart Of Accounts\" WHEN NEW.\"Account Number\" = 80 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        f.grid.setText(2, 4, "Changed");
        f.grid.setText(2, 100, "Changed too");
        // Account 1's rename on row 4 is also attempted. The failing account 80 makes SaveAccounts
        // throw, and neither name is stored.
        QVERIFY_THROWS_EXCEPTION(EngineError, ChartProcedures::SaveAccounts(f.accounts, f.grid));
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Chart Of Accounts\" "
                                      "WHERE \"Account Name\" LIKE 'Changed%'")
                     .toInt(),
                 0);
    }

    void editsOnlyWhileFocused()
    {
        QWidget window; // outlives the grid it holds
        // Locals are destroyed in reverse order, so the Fixture goes before window. The grid
        // leaves its parent first, and window never deletes a member of the Fixture.
        Fixture f;
        auto* other = new QLineEdit(&window);
        f.grid.setParent(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&f.grid);
        layout->addWidget(other);
        window.show();
        // Focus changes take effect only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.load();
        QSignalSpy lost(&f.grid, &AccountsSpread::focusLost);
        other->setFocus();
        QVERIFY(!f.grid.isEditing());
        // Gaining focus by Tab starts editing at the first row of column index 1, the name column.
        f.grid.setFocus(Qt::TabFocusReason);
        QVERIFY(f.grid.isEditing());
        QCOMPARE(f.grid.currentColumn(), 1);
        QCOMPARE(f.grid.currentRow(), 0);
        // Typing a name opens an editor; leaving commits it into the cell first.
        f.grid.setCurrentCell(14, 1);
        // Item (14, 1) is grid row 15, column 2: account 12's name.
        f.grid.editItem(f.grid.item(14, 1));
        QVERIFY(f.grid.isAncestorOf(QApplication::focusWidget())); // the cell editor
        QTest::keyClicks(QApplication::focusWidget(), "Rent");
        // Moving focus away emits focusLost once, ends editing and commits the typed "Rent" to the
        // cell.
        other->setFocus();
        QCOMPARE(lost.size(), 1);
        QVERIFY(!f.grid.isEditing());
        QCOMPARE(f.grid.text(2, 15), QString("Rent"));
        // A heading cannot be edited even while focused.
        f.grid.setFocus(Qt::TabFocusReason);
        // Cell (1, 1) is grid row 2, a heading, so the typed "X" leaves its text unchanged.
        f.grid.setCurrentCell(1, 1);
        QTest::keyClicks(&f.grid, "X");
        QCOMPARE(f.grid.text(2, 2), QString("Deductible Expense Accounts"));
    }
};

QTEST_MAIN(TestAccountsGrid)
#include "tst_accounts_grid.moc"
