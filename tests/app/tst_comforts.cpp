// Undo and redo, Find and Start Next Year in the main window, driven by keys and menus as a user
// does; effects checked in the ledger files, the boxes shown and the grids.
#include "accounts/AccountNamesCommand.h"
#include "app/Ledger.h"
#include "data/AppContext.h"
#include "data/LedgerPlace.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"
#include "journal/AmountField.h"
#include "journal/EntryCommand.h"
#include "journal/FindForm.h"
#include "journal/JournalGridModel.h"
#include "tests/app/LedgerControls.h"
#include "tests/app/LedgerWindowFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Adds a chosen start month and the key, grid and file helpers the slots use; each slot builds its
// own, on a fresh folder.
struct Fixture : LedgerWindowFixture
{
    // The month is zero-based, as the slots' uses show: the default 2 sends postings to the "Mar"
    // tables. The setting is written before the window loads it.
    Ledger& open(int month = 2)
    {
        setSetting("Last Month Used", month);
        return LedgerWindowFixture::open();
    }
    // Looks the action up by object name on each call; null means the window has no action of that
    // name.
    QAction* action(const char* name) const
    {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }

    // The keys go to the focused control of the main window, as typed.
    void keys(QKeyCombination key)
    {
        // A focused widget of another window, such as the Find form, would not get the key; the
        // main window itself takes it then.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window.get() ? focus : window.get(), key.key(),
                        key.keyboardModifiers());
    }
    // Ctrl+Y redoes; Ctrl+Shift+Z is also tried, in one slot.
    void undo() { keys(Qt::CTRL | Qt::Key_Z); }
    void redo() { keys(Qt::CTRL | Qt::Key_Y); }

    // Types a whole entry into the strip of the tab and posts it with Enter and the space bar.
    void post(JournalKind kind, const char* day, const char* text, const char* account,
              const char* amount)
    {
        LedgerControls c = ui(*window);
        JournalTab* t = kind == JournalKind::Income ? c.IncomeTab : c.ExpenseTab;
        c.SSTab1->setCurrentWidget(t);
        // The tab must hand focus to its day field when it becomes current; the typing below
        // relies on it.
        QCOMPARE(QApplication::focusWidget(), t->dayField());
        // Selecting first makes the typed day replace what the field held instead of being added
        // to it.
        t->dayField()->selectAll();
        QTest::keyClicks(t->dayField(), day);
        // Each Return moves focus on to the next field of the strip, where the next keys land.
        QTest::keyClick(t->dayField(), Qt::Key_Return);
        QTest::keyClicks(t->descriptionField(), text);
        QTest::keyClick(t->descriptionField(), Qt::Key_Return);
        // Where the tab has no reference field this step is skipped; where it has one, its Return
        // leaves it empty.
        if (t->referenceField())
            QTest::keyClick(t->referenceField(), Qt::Key_Return);
        t->accountField()->selectAll();
        QTest::keyClicks(t->accountField(), account);
        QTest::keyClick(t->accountField(), Qt::Key_Return);
        // Return in the account field must land on the amount field, so a refused account number
        // fails here rather than later.
        QCOMPARE(QApplication::focusWidget(), t->amountField());
        // The amount may be an expression: "100/3" is stored as 333300 ten-thousandths, that is
        // 33.33, as the first slot checks.
        QTest::keyClicks(t->amountField(), amount);
        QTest::keyClick(t->amountField(), Qt::Key_Return);
        // Space goes to whatever took focus after the amount's Return; that press posts, and focus
        // comes back to the day field for the next entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), t->dayField());
    }
    // Clicks the grid row and deletes it with the Delete key, answering Yes.
    void deleteRow(JournalKind kind, int row)
    {
        LedgerControls c = ui(*window);
        JournalTab* t = kind == JournalKind::Income ? c.IncomeTab : c.ExpenseTab;
        c.SSTab1->setCurrentWidget(t);
        // Clicks the centre of the row's first cell, so the grid selects the row as a mouse user
        // would.
        QTest::mouseClick(t->grid()->viewport(), Qt::LeftButton, {},
                          t->grid()->visualRect(t->gridModel()->index(row, 0)).center());
        QCOMPARE(t->grid()->currentIndex().row(), row);
        // Queued before the key, since the confirmation box opens during the Delete press.
        boxes.answerNext(MsgAnswer::Yes);
        QTest::keyClick(t->grid(), Qt::Key_Delete);
    }
    // Types a name over an account's name in the accounts grid and leaves the grid.
    void rename(int gridRow, const char* name)
    {
        LedgerControls c = ui(*window);
        // Index 0 is the accounts tab; column 1 of its grid holds the account names.
        c.SSTab1->setCurrentIndex(0);
        c.accountsSpread->setFocus(Qt::TabFocusReason);
        c.accountsSpread->setCurrentCell(gridRow, 1);
        // Opening the editor focuses it, which is how the line edit is found next.
        c.accountsSpread->editItem(c.accountsSpread->item(gridRow, 1));
        QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        // Switching tabs takes focus out of the grid, which ends the edit and stores the name; the
        // check makes sure focus did leave.
        c.SSTab1->setCurrentIndex(1);
        QVERIFY(!c.accountsSpread->hasFocusWithin());
    }

    // Lists each entry as rowid:text in rowid order, so a re-inserted entry shows where the file
    // put it. Income tables name the text Description, expense tables Payee, picked by the table
    // name's ending.
    QStringList entries(const QString& table) const
    {
        QStringList out;
        for (const QVariantList& r : queryRows(
                 ledger, "SELECT rowid, \"Day\", " +
                             QString(table.endsWith("Income") ? "\"Description\"" : "\"Payee\"") +
                             " FROM \"" + table + "\" ORDER BY rowid"))
            out << QString("%1:%2").arg(r[0].toString(), r[2].toString());
        return out;
    }
    // When no account has the number the empty result reads as an empty string.
    QString name(int account) const
    {
        return queryValue(ledger,
                          "SELECT \"Account Name\" FROM \"Chart Of Accounts\" WHERE "
                          "\"Account Number\" = ?1",
                          {account})
            .toString();
    }
    // Whole chart rows, to compare before and after a refused undo.
    QList<QVariantList> chart() const
    {
        return queryRows(ledger, "SELECT * FROM \"Chart Of Accounts\" ORDER BY rowid");
    }
};

// Every account's month totals and year-to-date total against the sums of its entries; empty
// when they agree to the ten-thousandth.
QStringList totalsAgainstEntries(const QString& path)
{
    QStringList wrong;
    // Indexed directly by account number, so it holds numbers 0 to 99; it gathers each account's
    // entry sums over the twelve months.
    qint64 yearOf[100] = {};
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        // One row per account: its stored month total, null read as 0, and the sum of its income
        // and expense entries that month, each sum giving 0 when the month has none.
        const QString sql =
            "SELECT c.\"Account Number\", coalesce(c.\"" + n.totalField +
            "\", 0), coalesce((SELECT sum(\"Income Amount\") FROM \"" + n.incomeTable +
            "\" i WHERE i.\"Account Number\" = c.\"Account Number\"), 0) + coalesce((SELECT "
            "sum(\"Amount\") FROM \"" +
            n.expenseTable +
            "\" e WHERE e.\"Account Number\" = c.\"Account Number\"), 0) FROM \"Chart Of "
            "Accounts\" c";
        for (const QVariantList& r : queryRows(path, sql)) {
            // Amounts are whole ten-thousandths, so an exact integer compare is the ten-thousandth
            // tolerance: 12.50 is 125000.
            if (r[1].toLongLong() != r[2].toLongLong())
                wrong << QString("%1 of account %2: %3, entries %4")
                             .arg(n.totalField, r[0].toString(), r[1].toString(), r[2].toString());
            // The year check below uses these entry sums, not the stored month totals, so a wrong
            // month total and a wrong year total are reported apart.
            yearOf[r[0].toInt()] += r[2].toLongLong();
        }
    }
    // Second pass: each stored year-to-date total, null read as 0, against the twelve months'
    // entry sums gathered above.
    for (const QVariantList& r :
         queryRows(path, "SELECT \"Account Number\", coalesce(\"Year-To-Date Total\", 0) FROM "
                         "\"Chart Of Accounts\""))
        if (r[1].toLongLong() != yearOf[r[0].toInt()])
            wrong << QString("year of account %1: %2, entries %3")
                         .arg(r[0].toString(), r[1].toString())
                         .arg(yearOf[r[0].toInt()]);
    return wrong;
}

} // namespace

// Each slot builds its own Fixture, so every test starts on a fresh folder and window with an
// empty undo history.
class TestComforts : public QObject
{
    Q_OBJECT

private slots:
    // Postings of both kinds, a deletion and a renaming, undone and redone in turns with the
    // keys; after every step the file's totals are the sums of its entries, to the
    // ten-thousandth, and the entries stand in their order.
    void undoAndRedoOfEachKindInterleaved()
    {
        Fixture f;
        f.open();
        // Rowids 1 to 3 of Mar Income go to Sale A, B and C; the expense is rowid 1 of Mar
        // Expense, a table of its own.
        f.post(JournalKind::Income, "3", "Sale A", "75", "12.50");
        f.post(JournalKind::Income, "4", "Sale B", "75", "100/3");
        f.post(JournalKind::Expense, "5", "Harbor Insurance", "6", "0.01/2*3+7");
        f.post(JournalKind::Income, "6", "Sale C", "70", "7.25");
        const QStringList posted{"1:Sale A", "2:Sale B", "3:Sale C"};
        QCOMPARE(f.entries("Mar Income"), posted);
        // "100/3" gives 33.33, which in ten-thousandths is 333300.
        QCOMPARE(queryValue(f.ledger, "SELECT \"Income Amount\" FROM \"Mar Income\" WHERE rowid "
                                      "= 2")
                     .toLongLong(),
                 333300);
        // Grid row 1 is Sale B, rowid 2; rowids are not renumbered, so Sale C keeps 3.
        f.deleteRow(JournalKind::Income, 1);
        QCOMPARE(f.entries("Mar Income"), QStringList({"1:Sale A", "3:Sale C"}));
        f.rename(15, "Supplies and Parts"); // account 13
        QCOMPARE(f.name(13), QString("Supplies and Parts"));
        // The rename asks nothing; the deletion's confirmation is the only box so far.
        QCOMPARE(f.boxes.texts(), QStringList{"Delete This Entry?"});
        // The Undo item names the newest change; Redo stays disabled until something is undone.
        QCOMPARE(f.action("Undo")->text(), QString("&Undo Renaming of account 13"));
        QVERIFY(!f.action("Redo")->isEnabled());

        // One key press and the state expected after it: both journals as rowid:text, and account
        // 13's name.
        struct Step
        {
            bool undoing;
            QStringList income;
            QStringList expense;
            QString name13;
        };
        const QStringList expense{"1:Harbor Insurance"};
        // The history holds six changes, oldest first: post A, post B, post the expense, post C,
        // delete B, rename. Undoing walks back from the rename; the redo after the third undo
        // re-posts C as rowid 3; the closing redos replay the whole history in order.
        const QList<Step> steps{
            {true, {"1:Sale A", "3:Sale C"}, expense, "Supplies"},
            {true, posted, expense, "Supplies"},
            {true, {"1:Sale A", "2:Sale B"}, expense, "Supplies"},
            {false, posted, expense, "Supplies"},
            {true, {"1:Sale A", "2:Sale B"}, expense, "Supplies"},
            {true, {"1:Sale A", "2:Sale B"}, {}, "Supplies"},
            {true, {"1:Sale A"}, {}, "Supplies"},
            {true, {}, {}, "Supplies"},
            {true, {}, {}, "Supplies"}, // nothing left to undo
            {false, {"1:Sale A"}, {}, "Supplies"},
            {false, {"1:Sale A", "2:Sale B"}, {}, "Supplies"},
            {false, {"1:Sale A", "2:Sale B"}, expense, "Supplies"},
            {false, posted, expense, "Supplies"},
            {false, {"1:Sale A", "3:Sale C"}, expense, "Supplies"},
            {false, {"1:Sale A", "3:Sale C"}, expense, "Supplies and Parts"},
            {false, {"1:Sale A", "3:Sale C"}, expense, "Supplies and Parts"}, // nothing to redo
        };
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            // Undo and redo go through the keys, so the shortcuts are what is tested.
            s.undoing ? f.undo() : f.redo();
            const QByteArray where = "step " + QByteArray::number(i);
            QVERIFY2(f.entries("Mar Income") == s.income, where);
            QVERIFY2(f.entries("Mar Expense") == s.expense, where);
            QVERIFY2(f.name(13) == s.name13, where);
            const QStringList wrong = totalsAgainstEntries(f.ledger);
            // The mismatches go into the message, so a failure names the step, the month field and
            // the account.
            QVERIFY2(wrong.isEmpty(), qPrintable(where + ": " + wrong.join("; ")));
        }
        // Undoing and redoing the deletion asked nothing: the box list is as it was before the
        // loop.
        QCOMPARE(f.boxes.texts(), QStringList{"Delete This Entry?"});
        // The grids and the accounts tab show the file.
        LedgerControls c = ui(*f.window);
        // After the last redo the grid holds Sale A and Sale C, with C's description on row 1.
        QCOMPARE(c.IncomeTab->gridModel()->entryCount(), 2);
        QCOMPARE(c.IncomeTab->gridModel()->cellText(1, 1), QString("Sale C"));
        QCOMPARE(c.accountsSpread->text(2, 16), QString("Supplies and Parts"));
        QCOMPARE(c.accountsSpread->text(3, 90), QString("12.50")); // account 75 in March
    }

    // Ctrl+Z in a strip field first undoes what was typed there (the field's own undo); with
    // nothing left to undo in the field, the same keys undo the newest posting.
    void typingInAFieldIsUndoneFirst()
    {
        Fixture f;
        f.open();
        f.post(JournalKind::Income, "3", "Sale A", "75", "12.50");
        JournalTab* t = ui(*f.window).IncomeTab;
        // After posting, focus is on the day field; the keys go straight to the description field,
        // and focus is then moved there so Ctrl+Z reaches it.
        QTest::keyClicks(t->descriptionField(), "Half typed");
        t->descriptionField()->setFocus();
        // The field's own undo takes the typing away; the posting stays.
        f.undo();
        QCOMPARE(t->descriptionField()->text(), QString());
        QCOMPARE(f.entries("Mar Income"), QStringList{"1:Sale A"});
        // With the field's undo used up, the same keys undo the posting of Sale A.
        f.undo();
        QCOMPARE(f.entries("Mar Income"), QStringList());
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
        // A new posting forgets what was undone before it.
        QVERIFY(f.action("Redo")->isEnabled());
        // Posting clears the redo list, so the redo below brings nothing back.
        t->dayField()->setFocus();
        f.post(JournalKind::Income, "4", "Sale B", "75", "1.00");
        QVERIFY(!f.action("Redo")->isEnabled());
        f.redo();
        QCOMPARE(f.entries("Mar Income").size(), 1);
        // Only the text is checked, not which rowid Sale B was given.
        QVERIFY(f.entries("Mar Income").first().endsWith(":Sale B"));
    }

    // Ctrl+Z right after a deletion takes the deletion back, not typing done in the strip before.
    void anUndoRightAfterADeletionPutsTheEntryBack()
    {
        Fixture f;
        f.open();
        f.post(JournalKind::Income, "3", "Sale A", "75", "12.50");
        JournalTab* t = ui(*f.window).IncomeTab;
        // Typing left in the day field, to show that undoing the deletion neither takes it back
        // nor loses it.
        QTest::keyClicks(t->dayField(), "7");
        // Shift+Tab from the day field moves focus to the grid; Ctrl+Home then selects the first
        // row, Sale A.
        f.keys(Qt::SHIFT | Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), t->grid());
        f.keys(Qt::CTRL | Qt::Key_Home);
        f.boxes.answerNext(MsgAnswer::Yes);
        // Alt+D deletes the selected row; Yes was queued for the confirmation.
        f.keys(Qt::ALT | Qt::Key_D);
        // Polls until the entry is gone or the timeout passes, so the check holds even if the
        // deletion ends after the key press returns.
        QTRY_COMPARE(f.entries("Mar Income"), QStringList());
        QCOMPARE(f.boxes.texts(), QStringList{"Delete This Entry?"});
        // After the deletion focus goes back to the strip's day field, where the 7 still stands.
        QCOMPARE(QApplication::focusWidget(), t->dayField());
        // Ctrl+Z in the day field undoes the deletion, not the typed 7: the field keeps its text.
        f.undo();
        QCOMPARE(f.entries("Mar Income"), QStringList{"1:Sale A"});
        QCOMPARE(t->dayField()->text(), QString("7"));
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
        // Ctrl+Shift+Z redoes, as Ctrl+Y does.
        f.keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        // Ctrl+Shift+Z redid the deletion, and the totals still match.
        QCOMPARE(f.entries("Mar Income"), QStringList());
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
        // A change undone in a month not shown says what it did.
        ui(*f.window).MonthCombo->setCurrentIndex(5);
        // Index 5 is June, so the undone change lies in a month not shown; the status bar names
        // the amount, account and month instead.
        f.undo();
        QCOMPARE(f.entries("Mar Income"), QStringList{"1:Sale A"});
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QString("Undone: Deletion of 12.50 to account 75 (March)"));
    }

    // Each row gives the SQL the other copy runs, statements split on semicolons, and the text the
    // refused undo must show.
    void anUndoAfterAnotherCopyChangedTheEntryIsRefused_data()
    {
        QTest::addColumn<QString>("otherCopy"); // what the other copy does, in SQL
        QTest::addColumn<QString>("message");
        // Sale B, rowid 2, holds 2.00, or 20000; the other copy deletes it and takes 20000 off
        // account 75's March and year totals, so the file stays consistent.
        QTest::newRow("deleted the posting")
            << "DELETE FROM \"Mar Income\" WHERE rowid = 2;"
               "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" - 20000, "
               "\"Year-To-Date Total\" = \"Year-To-Date Total\" - 20000 WHERE \"Account Number\" "
               "= 75"
            << EntryCommand::changedElsewhereMessage();
        // The same rowid comes back holding 3.00, or 30000, so the totals rise by 10000 over the
        // 2.00 that was there; the entry differs although its rowid exists.
        QTest::newRow("deleted it and posted another under its rowid")
            << "DELETE FROM \"Mar Income\" WHERE rowid = 2;"
               "INSERT INTO \"Mar Income\" (rowid, \"Day\", \"Description\", \"Account Number\", "
               "\"Income Amount\", \"Post Date\") VALUES (2, 4, 'Sale B', 75, 30000, "
               "'2026-12-15');"
               "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" + 10000, "
               "\"Year-To-Date Total\" = \"Year-To-Date Total\" + 10000 WHERE \"Account Number\" "
               "= 75"
            << EntryCommand::changedElsewhereMessage();
    }

    // The other copy works through a connection of its own; the undo says so, changes nothing,
    // and the older changes can still be undone.
    void anUndoAfterAnotherCopyChangedTheEntryIsRefused()
    {
        QFETCH(QString, otherCopy);
        QFETCH(QString, message);
        Fixture f;
        f.open();
        f.post(JournalKind::Income, "3", "Sale A", "75", "1.00");
        f.post(JournalKind::Income, "4", "Sale B", "75", "2.00");
        // Each statement runs by itself through execSql, outside the window's connection.
        for (const QString& statement : otherCopy.split(';'))
            execSql(f.ledger, statement);
        // Snapshots to prove the refused undo changed nothing.
        const auto chart = f.chart();
        const QStringList entries = f.entries("Mar Income");
        // The newest change is the posting of Sale B, which the other copy has changed.
        f.undo();
        QCOMPARE(f.boxes.texts(), QStringList{message});
        QCOMPARE(f.boxes.shown().last().icon, MsgIcon::Exclamation);
        QCOMPARE(f.chart(), chart);
        QCOMPARE(f.entries("Mar Income"), entries);
        // A refused undo does not move the change to the redo list.
        QVERIFY(!f.action("Redo")->isEnabled());
        f.undo(); // Sale A, untouched by the other copy
        // Still one box: the older undo goes through without a message.
        QCOMPARE(f.boxes.texts(), QStringList{message});
        // With the first row the entries were 1:Sale A, so mid(1) is empty; with the second,
        // 1:Sale A and 2:Sale B leave 2:Sale B.
        QCOMPARE(f.entries("Mar Income"), entries.mid(1));
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
    }

    void anUndoOfARenamingAfterAnotherCopyRenamedIsRefused()
    {
        Fixture f;
        f.open();
        // Grid row 15 is account 13; the other copy renames it again before the undo.
        f.rename(15, "Parts"); // account 13
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Parts B' WHERE "
                          "\"Account Number\" = 13");
        f.undo();
        QCOMPARE(f.boxes.texts(), QStringList{AccountNamesCommand::changedElsewhereMessage()});
        // The refused undo leaves the other copy's name in place.
        QCOMPARE(f.name(13), QString("Parts B"));
    }

    // An undone deletion goes back under its own rowid, between its neighbours; when another
    // copy has posted under that rowid meanwhile, it goes after the month's last entry.
    void anUndoneDeletionTakesItsPlace()
    {
        TAVREL_FILES_ONLY("another copy posting under a deleted entry's reused rowid");
        Fixture f;
        f.open();
        // Three 2.00 expenses to account 6, rowids 1 to 3.
        for (const char* d : {"A", "B", "C"})
            f.post(JournalKind::Expense, "3", d, "6", "2.00");
        f.deleteRow(JournalKind::Expense, 1);
        // Undoing B's deletion puts it back under rowid 2, between A and C, in the file and in the
        // grid.
        f.undo();
        QCOMPARE(f.entries("Mar Expense"), QStringList({"1:A", "2:B", "3:C"}));
        LedgerControls c = ui(*f.window);
        QCOMPARE(c.ExpenseTab->gridModel()->cellText(1, 1), QString("B"));

        // Deletes C, rowid 3; D, inserted next, takes rowid 3, as the check below shows.
        f.deleteRow(JournalKind::Expense, 2);
        // The first value is the day, 4; D's amount is 5.00, or 50000, and account 6's totals are
        // raised to match.
        execSql(f.ledger, "INSERT INTO \"Mar Expense\" VALUES (4, 'D', '', 6, 50000, "
                          "'2026-12-15')");
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" + "
                          "50000, \"Year-To-Date Total\" = \"Year-To-Date Total\" + 50000 WHERE "
                          "\"Account Number\" = 6");
        QCOMPARE(f.entries("Mar Expense"), QStringList({"1:A", "2:B", "3:D"}));
        // With rowid 3 taken, C goes after the month's last entry, as rowid 4.
        f.undo();
        QCOMPARE(f.entries("Mar Expense"), QStringList({"1:A", "2:B", "3:D", "4:C"}));
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
        // Redo takes out C where it now stands, not D.
        f.redo();
        QCOMPARE(f.entries("Mar Expense"), QStringList({"1:A", "2:B", "3:D"}));
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
    }

    // Opening another ledger file ends the history: nothing of the first file can be undone in
    // the second.
    void theHistoryEndsWhenAnotherLedgerIsOpened()
    {
        Fixture f;
        // A second ledger, Beta 2005, in the same folder; the start-up settings point at the Acme
        // 2004 file, so the window opens on it.
        const QString beta = f.folder.file(f.folder.makeLedger("Beta", "2005"));
        execSql(f.startup(), "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = "
                             "'\\Acme 2004 Ledger.mdb', \"Company Name\" = 'Acme', "
                             "\"Tax Year\" = '2004'");
        Ledger& w = f.open();
        f.post(JournalKind::Income, "3", "Sale A", "75", "12.50");
        QVERIFY(f.action("Undo")->isEnabled());
        // Shows the Open window, found below as the newest form of that name.
        w.OpenLedgerFile();
        SelectFileForm* form = ui(w).selectFileForm();
        QVERIFY(form && form->selectFile("Beta 2005 Ledger.mdb"));
        // Loading Beta moves the window's connection to it, which ends the history: Undo is
        // disabled and names nothing.
        form->LoadFileButton()->click();
        QCOMPARE(w.accountsConnection().DatabaseName(),
                 QDir(f.folder.path()).filePath("Beta 2005 Ledger.mdb"));
        QVERIFY(!f.action("Undo")->isEnabled());
        QCOMPARE(f.action("Undo")->text(), QString("&Undo"));
        // Ctrl+Z now changes neither file: Sale A stays in Acme, and both files' totals still
        // match their entries.
        f.undo();
        QCOMPARE(f.entries("Mar Income"), QStringList{"1:Sale A"});
        QVERIFY(totalsAgainstEntries(f.ledger).isEmpty());
        QVERIFY(totalsAgainstEntries(beta).isEmpty());
    }

    // Ctrl+F, part of a payee, Enter: the results list; Enter on a result shows the entry
    // selected in its month's grid, on its tab.
    void findShowsTheEntryInItsMonthsGrid()
    {
        Fixture f;
        Ledger& w = f.open();
        // Three March expenses, in grid order Quick Print, Harbor, City Power; then one more
        // Harbor entry in June.
        f.post(JournalKind::Expense, "3", "Quick Print", "6", "1.00");
        f.post(JournalKind::Expense, "9", "Harbor Insurance Co.", "6", "245.10");
        f.post(JournalKind::Expense, "12", "City Power", "6", "3.00");
        ui(w).MonthCombo->setCurrentIndex(5); // June
        f.post(JournalKind::Expense, "2", "Harbor Insurance Co.", "6", "80.00");
        // From the accounts tab Ctrl+F opens Find, a window of its own that must become the
        // focused window before typing.
        ui(w).SSTab1->setCurrentIndex(0);
        f.keys(Qt::CTRL | Qt::Key_F);
        auto* find = w.findChild<FindForm*>("FindForm");
        QVERIFY(find && find->isVisible());
        QCOMPARE(find->windowTitle(), QString("Find"));
        QVERIFY(QTest::qWaitFor(
            [find] { return QGuiApplication::focusWindow() == find->windowHandle(); }));
        auto* text = find->findChild<QLineEdit*>("FindText");
        QCOMPARE(QApplication::focusWidget(), text);
        // Lower-case partial text still matches "Harbor Insurance Co."; the amount narrows the two
        // Harbor entries to the March one.
        QTest::keyClicks(text, "harbor ins");
        auto* amount = find->findChild<QLineEdit*>("FindAmountFrom");
        QTest::keyClicks(amount, "245.10");
        // Return in a criterion field runs the search and moves focus to the results.
        QTest::keyClick(amount, Qt::Key_Return);
        auto* results = find->findChild<QTableView*>("FindResults");
        QCOMPARE(results->model()->rowCount(), 1);
        // Columns in order: month, day, payee, account, amount, journal.
        QCOMPARE(results->model()->index(0, 0).data().toString(), QString("March"));
        QCOMPARE(results->model()->index(0, 1).data().toString(), QString("9"));
        QCOMPARE(results->model()->index(0, 2).data().toString(), QString("Harbor Insurance Co."));
        QCOMPARE(results->model()->index(0, 3).data().toString(), QString("6"));
        QCOMPARE(results->model()->index(0, 4).data().toString(), QString("245.10"));
        QCOMPARE(results->model()->headerData(5, Qt::Horizontal).toString(), QString("Journal"));
        QCOMPARE(results->model()->index(0, 5).data().toString(), QString("Expense"));
        QCOMPARE(QApplication::focusWidget(), results);
        // Return on the result switches to March, index 2, the expense tab and grid row 1, the
        // second March expense, selected and not marked for deletion.
        QTest::keyClick(results, Qt::Key_Return);
        LedgerControls c = ui(w);
        QCOMPARE(c.MonthCombo->currentIndex(), 2);
        QCOMPARE(c.SSTab1->currentWidget(), c.ExpenseTab);
        QCOMPARE(c.ExpenseTab->grid()->currentIndex().row(), 1);
        QVERIFY(!c.ExpenseTab->isDeleteMode());
        // The amount field emptied: both Harbor entries, March before June.
        amount->clear();
        // With the amount cleared both Harbor entries are found, March before June, and no box is
        // shown.
        find->findChild<QPushButton*>("FindButton")->click();
        QCOMPARE(results->model()->rowCount(), 2);
        QCOMPARE(results->model()->index(1, 0).data().toString(), QString("June"));
        QCOMPARE(f.boxes.texts(), QStringList());
        // A criterion that is no value is said, with the focus on its field.
        QTest::keyClicks(find->findChild<QLineEdit*>("FindDayFrom"), "32");
        // Day 32 is out of range: a box says so, and focus goes to the day field.
        find->findChild<QPushButton*>("FindButton")->click();
        QCOMPARE(f.boxes.texts(), QStringList{"Day must be between 1 and 31"});
        QCOMPARE(QApplication::focusWidget(), find->findChild<QLineEdit*>("FindDayFrom"));
    }

    // File > Start Next Year: the next year's file with this year's names, particulars and
    // backup folder, and nothing else of this year; then opened. Refused when it exists.
    void startNextYearCarriesTheNamesAndParticulars()
    {
        Fixture f;
        // Particulars and backup folder set before the window opens, to be found again in the new
        // file.
        execSql(f.ledger, "UPDATE \"Company Setup\" SET \"Address Line 1\" = '1 Main St', "
                          "\"City\" = 'Springfield', \"Zip\" = '12345', \"Phone\" = '555-0100', "
                          "\"Federal Tax ID#\" = '12-3456789', \"BackupPath\" = '/backups'");
        Ledger& w = f.open();
        f.post(JournalKind::Income, "3", "Sale A", "75", "12.50");
        // A memo, an entry and the import tables are filled so the new file can be shown to carry
        // or drop each.
        execSql(f.ledger, "UPDATE \"Mar Memo\" SET \"Memo\" = 'March notes'");
        // The statement import's rules and remembered columns go on; its imports do not.
        execSql(f.ledger, "INSERT INTO \"Import Rules\" (\"Text Contains\", \"Account "
                          "Number\") VALUES ('PAPER SHOP', 12), ('RENT', 9)");
        execSql(f.ledger, "INSERT INTO \"Import Columns\" (\"Header Line\", \"Settings\") "
                          "VALUES ('Date,Text,Amount', 'delimiter=,')");
        execSql(f.ledger, "INSERT INTO \"Imports\" (\"Import Number\", \"File Name\") VALUES "
                          "(1, 'a.csv')");
        // Renamed through the window, so the new year must take the current name, Parts.
        f.rename(15, "Parts"); // account 13
        // Cleared so only the new year's boxes count; Ok answers its "will be saved as" box.
        f.boxes.clear();
        f.boxes.answerNext(MsgAnswer::Ok);
        f.action("StartNextYear")->trigger();
        QCOMPARE(f.boxes.texts(),
                 QStringList{"New Ledger File Will Be Saved As...\r\nAcme 2005 Ledger"});
        // The new name is the company, the tax year plus one, and "Ledger.mdb": 2004 gives Acme
        // 2005 Ledger.mdb.
        const QString next = QDir(f.folder.path()).filePath("Acme 2005 Ledger.mdb");
        QVERIFY(LedgerPlace::exists(next));
        // The window is on the new file, in January, with an empty history, and the start-up
        // settings name it for the next start.
        QCOMPARE(w.accountsConnection().DatabaseName(), next);
        QCOMPARE(ui(w).MonthYearLabel->text(), QString("January 2005"));
        QVERIFY(!f.action("Undo")->isEnabled());
        QCOMPARE(
            queryValue(f.startup(), "SELECT \"Ledger Data Base Name\" FROM \"Startup\"").toString(),
            QString("\\Acme 2005 Ledger.mdb"));
        // Numbers and names are the old chart's, in the same rowid order.
        QCOMPARE(queryRows(next, "SELECT \"Account Number\", \"Account Name\" FROM \"Chart Of "
                                 "Accounts\" ORDER BY rowid"),
                 queryRows(f.ledger, "SELECT \"Account Number\", \"Account Name\" FROM \"Chart "
                                     "Of Accounts\" ORDER BY rowid"));
        QCOMPARE(queryValue(next, "SELECT \"Account Name\" FROM \"Chart Of Accounts\" WHERE "
                                  "\"Account Number\" = 13")
                     .toString(),
                 QString("Parts"));
        // Company Setup carries every particular, with the tax year advanced to 2005.
        QCOMPARE(queryRows(next, "SELECT \"Company Name\", \"Tax Year\", \"Address Line 1\", "
                                 "\"City\", \"Zip\", \"Phone\", \"Federal Tax ID#\", "
                                 "\"BackupPath\" FROM \"Company Setup\""),
                 QList<QVariantList>({{"Acme", "2005", "1 Main St", "Springfield", "12345",
                                       "555-0100", "12-3456789", "/backups"}}));
        // One count over every total column; the loop adds each month's total and checks that its
        // income, expense and memo tables are empty.
        QString nonZero = "SELECT count(*) FROM \"Chart Of Accounts\" WHERE coalesce(\"Year-To-"
                          "Date Total\", 0) <> 0";
        for (int m = 1; m <= 12; ++m) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            nonZero += " OR coalesce(\"" + n.totalField + "\", 0) <> 0";
            QCOMPARE(queryValue(next, "SELECT count(*) FROM \"" + n.incomeTable + "\"").toInt(), 0);
            QCOMPARE(queryValue(next, "SELECT count(*) FROM \"" + n.expenseTable + "\"").toInt(),
                     0);
            QCOMPARE(queryValue(next, "SELECT coalesce(\"Memo\", '') FROM \"" + n.memoTable + "\"")
                         .toString(),
                     QString());
        }
        QCOMPARE(queryValue(next, nonZero).toInt(), 0);
        // The old file keeps its own entry.
        QCOMPARE(queryValue(f.ledger, "SELECT count(*) FROM \"Mar Income\"").toInt(), 1);
        // Import rules and remembered columns are copied; the list of imports is not.
        QCOMPARE(queryRows(next, "SELECT \"Text Contains\", \"Account Number\" FROM \"Import "
                                 "Rules\" ORDER BY rowid"),
                 QList<QVariantList>({{"PAPER SHOP", 12}, {"RENT", 9}}));
        QCOMPARE(queryRows(next, "SELECT \"Header Line\", \"Settings\" FROM \"Import Columns\""),
                 QList<QVariantList>({{"Date,Text,Amount", "delimiter=,"}}));
        QCOMPARE(queryValue(next, "SELECT count(*) FROM \"Imports\"").toInt(), 0);

        // From the new year the year after; back in 2004, 2005 exists and is refused.
        f.window->OpenLedgerFile();
        // Back on the 2004 file, starting its next year now meets the 2005 file made above.
        SelectFileForm* form = ui(w).selectFileForm();
        QVERIFY(form && form->selectFile("Acme 2004 Ledger.mdb"));
        form->LoadFileButton()->click();
        QCOMPARE(w.accountsConnection().DatabaseName(), f.ledger);
        f.boxes.clear();
        f.action("StartNextYear")->trigger();
        // Refused with a box: the window stays on 2004, and the 2005 file still has no March
        // income.
        QCOMPARE(f.boxes.texts(), QStringList{"A ledger file named \"Acme 2005 Ledger\" already "
                                              "exists. It is kept as it is; choose another "
                                              "company name or tax year."});
        QCOMPARE(w.accountsConnection().DatabaseName(), f.ledger);
        QCOMPARE(queryValue(next, "SELECT count(*) FROM \"Mar Income\"").toInt(), 0);
    }
};

// Creates the application object and runs every private slot of TestComforts in turn.
QTEST_MAIN(TestComforts)
#include "tst_comforts.moc"
