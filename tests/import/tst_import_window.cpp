// The "Import Statement" preview and "Undo Import" as a user works them, with the keyboard: the
// states shown, an account chosen by type-ahead, a line left out, Alt+P, and the ledger file
// read back through a connection of its own.
#include "controls/TwoColumnPicker.h"
#include "data/DBEngine.h"
#include "import/ImportPreviewModel.h"
#include "import/ImportWindow.h"
#include "import/StatementImport.h"
#include "tests/import/StatementSamples.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// Each test builds its own Fixture, giving it a fresh ledger folder, a context over it and
// scripted message boxes.
struct Fixture
{
    Fixture()
    {
        // Account 12 is named "Paper" so that typing P then A in the picker lands on it, as the
        // first test checks.
        execSql(folder.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Paper' WHERE "
                               "\"Account Number\" = 12");
        // The context is taken after the rename, so it reads the ledger as the tests expect it.
        ctx = folder.ledgerContext();
    }
    // Windows and StatementImport objects are always declared after the Fixture, so they are
    // destroyed before the workspace is closed.
    ~Fixture() { DBEngine::CloseWorkspace(); }

    // The window is built over the ledger for tax year 2004, with 2 April 2004 passed as its date.
    // The statement bytes are written to a file of the given name in the folder. It returns
    // nullptr when openStatement refuses the file, and the refusal is then the boxes' last text.
    // The window is shown and made active so key clicks reach it. A failure to activate only
    // warns; the focus checks then fail.
    std::unique_ptr<ImportWindow> open(const QByteArray& bytes, const QString& name)
    {
        auto w = std::make_unique<ImportWindow>(DBEngine::OpenDatabase(folder.ledger), 2004,
                                                QDate(2004, 4, 2), boxes);
        if (!w->openStatement(samples::writeFile(folder.path(), name, bytes)))
            return nullptr;
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the preview did not become active");
        return w;
    }
    // Collects the state column's text for every preview row, in row order, so a whole preview can
    // be compared in one QCOMPARE.
    QStringList states(const ImportWindow& w) const
    {
        QStringList out;
        const auto& m = w.model();
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, ImportPreviewModel::StateColumn).data().toString();
        return out;
    }

    // Declared first so it is constructed before ctx and before the constructor body uses
    // folder.ledger.
    LedgerFolder folder;
    AppContext ctx;
    // Records each message text shown, and gives the answers queued with answerNext to questions.
    ScriptedMessageBoxes boxes;
};

// Returns the widget holding keyboard focus, which is where the next QTest key click is meant to
// go.
QWidget* focused()
{
    return QApplication::focusWidget();
}

// The question and the answer of undoing the import of the OFX sample, posted on 9 March 2004.
QStringList undoTexts(const QString& entries, const QString& taken)
{
    // The date is formatted in the default locale's short form, so this text depends on
    // initTestCase. The entries sentence follows the question after "? ".
    return {"Undo the import of \"s.ofx\" made on " +
                QLocale().toString(QDate(2004, 3, 9), QLocale::ShortFormat) + "? " + entries,
            "The import of \"s.ofx\" was undone: " + taken};
}

} // namespace

class ImportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The default locale also decides how other dates in these tests read. For example, 01/03/2004
    // is read month-first as 3 January in theUserCorrectsTheDateForm.
    void initTestCase()
    {
        // Dates that fit both orders are read as the computer's language writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Enter, type-ahead, Space and Alt+P are all sent as key clicks to the focused widget, so each
    // step first checks where focus is.
    void theKeyboardChoosesAnAccountLeavesALineOutAndPosts()
    {
        // Enter in the picker chooses once: no second commit of an editor already closed.
        QTest::failOnWarning(QRegularExpression(u"editor that does not belong"_s));
        Fixture fx;
        auto w = fx.open(samples::bomCrlf, "march.csv");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Import Statement"));
        QCOMPARE(fx.states(*w),
                 (QStringList{"no account yet", "no account yet", "no account yet"}));
        auto* lines = w->findChild<QTableView*>("ImportLines");
        QCOMPARE(focused(), lines);

        // PAPER SHOP: typing opens the picker with its type-ahead; Enter chooses.
        QTest::keyClick(lines, Qt::Key_Down);
        // A letter typed on a row starts editing it, and the letter becomes the start of the
        // picker's type-ahead.
        QTest::keyClick(lines, Qt::Key_P);
        auto* picker = qobject_cast<TwoColumnPicker*>(focused());
        QVERIFY(picker);
        // "PA" now matches the renamed account 12, which the picker shows in its second column.
        QTest::keyClick(picker, Qt::Key_A);
        QCOMPARE(picker->columnText(1), QStringLiteral("Paper"));
        QTest::keyClick(picker, Qt::Key_Return);
        // Focus returns to the table only after the editor closes, which is not immediate, so QTRY
        // is used.
        QTRY_COMPARE(focused(), lines);
        QCOMPARE(w->model().plan().at(1).account, std::optional<int>(12));
        // Once a line has an account it is counted as "new".
        QCOMPARE(fx.states(*w).at(1), QStringLiteral("new"));

        // INTEREST (money in): Enter opens the picker of income accounts; type "82".
        QTest::keyClick(lines, Qt::Key_Down);
        QTest::keyClick(lines, Qt::Key_Return);
        picker = qobject_cast<TwoColumnPicker*>(focused());
        QVERIFY(picker);
        // The digits search by account number.
        QTest::keyClicks(picker, "82");
        QCOMPARE(picker->columnText(1), QStringLiteral("Interest Earned"));
        QTest::keyClick(picker, Qt::Key_Return);
        QTRY_COMPARE(focused(), lines);
        // Choosing an account ticks the line for posting.
        QVERIFY(w->model().plan().at(2).included);
        // ... and leave it out.
        QTest::keyClick(lines, Qt::Key_Space);
        QVERIFY(!w->model().plan().at(2).included);

        QTest::keyClick(lines, Qt::Key_P, Qt::AltModifier);
        // A button's mnemonic clicks it a moment later, as it shows the button pressed.
        QTRY_COMPARE(fx.boxes.lastText(), QStringLiteral("1 line was posted."));
        // After posting, the window hides itself.
        QVERIFY(!w->isVisible());
        // Only PAPER SHOP reaches the March expense table. Amounts are stored in ten-thousandths,
        // so 4.20 is stored as 420000, as 19.99 is stored as 199900 further down.
        QCOMPARE(queryRows(fx.folder.ledger, "SELECT \"Day\", \"Payee\", \"Reference Number\", "
                                             "\"Account Number\", \"Amount\" FROM \"Mar Expense\""),
                 (QList<QVariantList>{{16, "PAPER SHOP", "1041", 12, 420000}}));
        // The INTEREST line that was left out writes nothing to March income.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Mar Income\"").toInt(), 0);
        // Account 12's March total equals the one amount posted.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT \"Mar Total\" FROM \"Chart Of Accounts\" "
                                              "WHERE \"Account Number\" = 12")
                     .toLongLong(),
                 420000);
        // Learnt: the next statement proposes account 12 for the paper shop.
        auto again = fx.open(samples::bomCrlf, "march.csv");
        // The same file opened again now finds the PAPER SHOP line in the ledger, while the other
        // two still lack an account.
        QCOMPARE(fx.states(*again),
                 (QStringList{"no account yet", "already in the ledger", "no account yet"}));
    }

    // Choosing an account for one line also gives it to lines whose text differs only in case
    // ("PAPER SHOP" and "Paper Shop"), and ticks them. A line with other text is left as it was.
    void anAccountChosenForOneLineGoesToItsTwins()
    {
        Fixture fx;
        const QByteArray bytes = "Date,Text,Amount\n2004-03-01,PAPER SHOP,-2.00\n"
                                 "2004-03-02,OTHER,-3.00\n2004-03-09,Paper Shop,-4.00\n";
        auto w = fx.open(bytes, "twins.csv");
        QVERIFY(w);
        w->model().chooseAccount(0, 12);
        QCOMPARE(fx.states(*w), (QStringList{"new", "no account yet", "new"}));
        QCOMPARE(w->model().plan().at(2).account, std::optional<int>(12));
        QVERIFY(w->model().plan().at(2).included);
    }

    void theStatesAndAnUnreadableLineAreShown()
    {
        Fixture fx;
        const QByteArray bytes = "Date,Text,Amount\n"
                                 "2003-12-31,OLD,-1.00\n"
                                 "2004-03-01,PAPER SHOP,-2.00\n"
                                 "2004-03-02,BROKEN,12..0\n";
        auto w = fx.open(bytes, "mixed.csv");
        QVERIFY(w);
        QCOMPARE(fx.states(*w), (QStringList{"outside the tax year", "no account yet",
                                             "unreadable: line 4: \"12..0\" is not an amount"}));
        // Nothing can be posted yet, and Alt+P says so.
        QTest::keyClick(w->findChild<QTableView*>("ImportLines"), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(fx.boxes.lastText(), QStringLiteral("No line is chosen to be posted."));
        // The refused post wrote nothing to the ledger.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Mar Expense\"").toInt(), 0);
    }

    // The file is read on a thread of its own: the window's thread goes on at once, with a
    // progress window whose Cancel drops the reading.
    void theStatementIsReadOnAWorkerThreadAndCanBeCancelled()
    {
        Fixture fx;
        QWidget window;
        StatementImport import(fx.ctx, fx.boxes, &window);
        const QString path = samples::writeFile(fx.folder.path(), "s.ofx", samples::ofx);
        import.ShowPreview(path);
        // ShowPreview returns before reading ends, so there is no preview yet, but the progress
        // window already exists.
        QVERIFY(!import.preview());
        QVERIFY(import.progress());
        QCOMPARE(import.progress()->labelText(), QStringLiteral("Reading \"s.ofx\"..."));
        // Takes the first push button found under the progress dialog, which is checked to be its
        // Cancel.
        auto* cancel = import.progress()->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        // Waiting gives the cancelled reading time to show a preview or a message if it wrongly
        // still did; neither appears.
        QTest::qWait(300);
        QVERIFY(!import.preview());
        QVERIFY(fx.boxes.texts().isEmpty());
        // The next reading goes through.
        import.ShowPreview(path);
        QTRY_VERIFY(import.preview());
        QVERIFY(!import.progress());
        QCOMPARE(import.preview()->model().rowCount(), 3);
    }

    // The file dialog goes once a file is chosen: kept, it would go on re-reading its folder
    // whenever anything there changes, using the processor while the program is idle.
    void theFileDialogGoesOnceAFileIsChosen()
    {
        Fixture fx;
        QWidget window;
        StatementImport import(fx.ctx, fx.boxes, &window);
        const QString path = samples::writeFile(fx.folder.path(), "s.ofx", samples::ofx);
        import.ImportStatement();
        // A QPointer becomes null when the dialog is deleted, which is how the test sees the
        // dialog go.
        QPointer<QFileDialog> dialog = import.fileDialog();
        QVERIFY(dialog);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog.data(), "accept"); // as the Open button does
        QTRY_VERIFY(import.preview());
        // The dialog goes only after the preview has appeared, so both conditions are waited for
        // in this order.
        QTRY_VERIFY(!dialog);
    }

    // A line the ledger holds already shows the entry it probably is and is not ticked; Space
    // ticks it once it has an account, and it is posted then.
    void aLineProbablyInTheLedgerIsShownUntickedAndCanBeTicked()
    {
        // The hand-made entry is on 2 March, with the same amount as the statement line of 3 March
        // but other text. It is still shown as the probable match.
        Fixture fx;
        execSql(fx.folder.ledger, "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", \"Account "
                                  "Number\", \"Amount\") VALUES (2, 'Paper by hand', 12, 199900)");
        auto w = fx.open("Date,Text,Amount\n2004-03-03,PAPER SHOP 17,-19.99\n", "x.csv");
        QVERIFY(w);
        const ImportPreviewModel& m = w->model();
        QCOMPARE(fx.states(*w),
                 QStringList{u"probably in the ledger: "_s +
                             QLocale().toString(QDate(2004, 3, 2), QLocale::ShortFormat) +
                             u", Paper by hand, 19.99"_s});
        QCOMPARE(m.index(0, ImportPreviewModel::PostColumn).data(Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        auto* lines = w->findChild<QTableView*>("ImportLines");
        QCOMPARE(focused(), lines);
        // Space cannot tick a line that has no account yet.
        QTest::keyClick(lines, Qt::Key_Space); // no account yet: stays unticked
        QVERIFY(!m.plan().at(0).included);
        // Unlike a new line, a probable duplicate is not ticked just by getting an account.
        w->model().chooseAccount(0, 12);
        QVERIFY(!m.plan().at(0).included);
        QTest::keyClick(lines, Qt::Key_Space);
        QVERIFY(m.plan().at(0).included);
        QVERIFY(m.summary().endsWith(u"1 to be posted."_s));
        // Calling Post directly avoids the mnemonic's delay, so no QTRY is needed.
        w->Post();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("1 line was posted."));
        // Both rows are now present: the hand-made entry and the posted line.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Mar Expense\"").toInt(), 2);
    }

    void undoingAnImportOfOneLineSpeaksOfOneEntry()
    {
        Fixture fx;
        QWidget window;
        StatementImport import(fx.ctx, fx.boxes, &window);
        import.ShowPreview(samples::writeFile(fx.folder.path(), "s.ofx", samples::ofx));
        QTRY_VERIFY(import.preview());
        import.preview()->model().chooseAccount(0, 12);
        import.preview()->Post();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("1 line was posted."));
        // Queues Yes as the answer to the undo question that follows.
        fx.boxes.answerNext(MsgAnswer::Yes);
        import.UndoImport();
        // The last two texts are the question and the result, both worded for a single entry.
        QCOMPARE(fx.boxes.texts().mid(fx.boxes.texts().size() - 2),
                 undoTexts("Its one entry is taken out of the ledger and its amount off the "
                           "account totals.",
                           "1 entry was taken out."));
    }

    void aFileThatIsNoStatementIsReported()
    {
        Fixture fx;
        // A QIF file of investment transactions is refused, so open returns nullptr.
        QVERIFY(!fx.open("!Type:Invst\nD03/07/2004\nT-1.00\n^\n", "shares.qif"));
        QCOMPARE(fx.boxes.lastText(),
                 QStringLiteral("The statement \"shares.qif\" cannot be imported. The file holds "
                                "no transactions of a bank, cash, credit card or other account "
                                "(\"!Type:Bank\", \"!Type:Cash\", \"!Type:CCard\", "
                                "\"!Type:Oth A\" or \"!Type:Oth L\")."));
    }

    void theUserCorrectsTheDateForm()
    {
        Fixture fx;
        auto w = fx.open("Date,Text,Amount\n01/03/2004,A,-1.00\n02/03/2004,B,-2.00\n", "x.csv");
        QVERIFY(w);
        QCOMPARE(w->model().plan().at(0).line.date, QDate(2004, 1, 3));
        // Holds the order in which CSV dates are read; index 1 reads them day-first.
        auto* form = w->findChild<QComboBox*>("CsvDateOrder");
        form->setFocus();
        // Alt+F must leave focus on the date-order box.
        QTest::keyClick(w.get(), Qt::Key_F, Qt::AltModifier);
        QCOMPARE(focused(), form);
        form->setCurrentIndex(1); // day.month.year
        // Changing the order re-reads the dates at once, so 01/03/2004 becomes 1 March.
        QCOMPARE(w->model().plan().at(0).line.date, QDate(2004, 3, 1));
    }

    void undoImportAsksAndTakesTheImportBack()
    {
        Fixture fx;
        QWidget window;
        StatementImport import(fx.ctx, fx.boxes, &window);
        import.UndoImport();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("There is no import to undo."));

        // The chart is captured before the import, so the undo must bring every account row back
        // exactly.
        const QList<QVariantList> before =
            queryRows(fx.folder.ledger, "SELECT * FROM \"Chart Of Accounts\" ORDER BY rowid");
        import.ShowPreview(samples::writeFile(fx.folder.path(), "s.ofx", samples::ofx));
        QTRY_VERIFY(import.preview());
        for (int r = 0; r < 3; ++r)
            import.preview()->model().chooseAccount(r, r == 2 ? 70 : 12);
        // Counts ledgerChanged emissions. Posting adds one, and a declined undo adds none, because
        // the count is still 2 after the one accepted undo.
        QSignalSpy changed(&import, &StatementImport::ledgerChanged);
        import.preview()->Post();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("3 lines were posted."));
        QCOMPARE(changed.size(), 1);

        fx.boxes.answerNext(MsgAnswer::No);
        import.UndoImport();
        // Answering No leaves the posted lines in place: two of the three are in March expenses.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Mar Expense\"").toInt(), 2);
        fx.boxes.answerNext(MsgAnswer::Yes);
        import.UndoImport();
        QCOMPARE(fx.boxes.texts().mid(fx.boxes.texts().size() - 2),
                 undoTexts("Its 3 entries are taken out of the ledger and their amounts off the "
                           "account totals.",
                           "3 entries were taken out."));
        QCOMPARE(changed.size(), 2);
        // The undo takes the amounts off the totals, leaving the chart identical to the snapshot.
        QCOMPARE(queryRows(fx.folder.ledger, "SELECT * FROM \"Chart Of Accounts\" ORDER BY rowid"),
                 before);
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Mar Expense\"").toInt(), 0);
    }
};

// QTEST_MAIN creates a QApplication, which the windows and key clicks need.
QTEST_MAIN(ImportWindowTest)
#include "tst_import_window.moc"
