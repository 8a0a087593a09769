/*
 * Tests the Open dialog and OpenLedgerFile: which files are offered, and how choosing one by
 * button or by Enter makes it current and rewrites the folder's single Startup row. It also tests
 * that the blank template, an empty selection and files that are not ledgers are refused with one
 * message, leaving the context and the Startup row as they were. Each test builds a TestFolder
 * with ledgers and an AppContext on one of them via contextOn. ScriptedMessageBoxes captures every
 * message box instead of showing it. cleanup closes the workspace after each test.
 */
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/StoredFileName.h"
#include "files/OpenLedgerFile.h"
#include "files/SelectFileForm.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

class OpenLedgerFileTest : public QObject
{
    Q_OBJECT

private:
    QString startup(const TestFolder& folder) const
    {
        return folder.file(StoredFileName::Startup());
    }
    // All rows of the Startup table, compared whole before and after to show that a refusal wrote
    // nothing.
    QList<QVariantList> startupRow(const TestFolder& folder) const
    {
        return queryRows(startup(folder), "SELECT * FROM \"Startup\"");
    }
    // The tax year is fixed at "2005", so switching to a 2004 ledger visibly changes it and a
    // refusal visibly leaves it alone.
    AppContext contextOn(const TestFolder& folder, const QString& ledger) const
    {
        AppContext context;
        context.folder = folder.path();
        context.LedgerFileName = ledger;
        context.CurrentTaxYear = "2005";
        return context;
    }

private slots:
    void cleanup() { DBEngine::CloseWorkspace(); }

    void listsLedgerFilesOnly()
    {
        TAVREL_FILES_ONLY("the files a folder holds");
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        // Notes.mdb is not named as a ledger file; zeta's upper-case "LEDGER.MDB" is still listed,
        // so the name test ignores letter case.
        QVERIFY(QFile::copy(folder.file("\\Ledger.mdb"), folder.path() + "/Notes.mdb"));
        QVERIFY(QFile::copy(folder.file("\\Ledger.mdb"), folder.path() + "/zeta 2003 LEDGER.MDB"));
        // The blank template is not offered: entries posted into it would be in every new file.
        QVERIFY(QFile::copy(folder.file("\\Ledger.mdb"), folder.path() + "/LEDGER.mdb"));
        const QStringList expected{"Acme 2004 Ledger.mdb", "zeta 2003 LEDGER.MDB"};
        QCOMPARE(LedgerFileCandidates(folder.path()), expected);

        AppContext context = contextOn(folder, "\\Acme 2004 Ledger.mdb");
        ScriptedMessageBoxes boxes;
        SelectFileForm form(context, boxes);
        QCOMPARE(form.windowTitle(), QString("Open"));
        QCOMPARE(form.listedFiles(), expected);
        // Nothing is preselected, even though the current file appears in the list.
        QVERIFY(form.LedgerFiles()->selectedItems().isEmpty());
    }

    void openingRecordsTheFileInTheStartupRow()
    {
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        execSql(folder.file("\\Acme 2004 Ledger.mdb"),
                "UPDATE \"Company Setup\" SET \"Company Name\" = 'Acme Tools Inc'");
        const QString beta = folder.makeLedger("Beta", "2005");
        // Month and tab are set to 2 and a month-total label is stored, so the test can see what a
        // switch resets.
        execSql(startup(folder), "UPDATE \"Startup\" SET \"Last Month Used\" = 2, "
                                 "\"Last Tab Setting Used\" = 2, "
                                 "\"Last CurrentMonthTotal Used\" = 'Mar Total'");
        AppContext context = contextOn(folder, beta);
        ScriptedMessageBoxes boxes;
        SelectFileForm form(context, boxes);
        int switches = 0;
        form.setBeforeSwitch([&] { ++switches; });
        form.open();
        // Waits until the dialog is active so that focus and clicks reach it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.LedgerFiles()->setFocus();

        // Selecting a file moves focus to the Load button, as checked on the next line.
        QVERIFY(form.selectFile("Acme 2004 Ledger.mdb"));
        QVERIFY(form.LoadFileButton()->hasFocus());
        form.LoadFileButton()->click();

        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(switches, 1);
        // The context now names the chosen file, and its tax year, 2004, replaces the "2005" set
        // by contextOn.
        QCOMPARE(context.LedgerFileName, QString("\\Acme 2004 Ledger.mdb"));
        QCOMPARE(context.CurrentTaxYear, QString("2004"));
        const auto row = queryRows(startup(folder),
                                   "SELECT \"Ledger Data Base Name\", \"Company Name\", "
                                   "\"Tax Year\", \"Last Month Used\", \"Last Tab Setting Used\", "
                                   "\"Last CurrentMonthTotal Used\" FROM \"Startup\"");
        QCOMPARE(row.size(), 1);
        // The Startup row holds the new file, its company and its year; month and tab return to 0
        // while "Mar Total" is kept.
        QCOMPARE(row[0], (QVariantList{"\\Acme 2004 Ledger.mdb", "Acme Tools Inc", "2004", 0, 0,
                                       "Mar Total"}));
    }

    void enterOpensTheSelectedFile()
    {
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        const QString beta = folder.makeLedger("Beta", "2005");
        AppContext context = contextOn(folder, beta);
        ScriptedMessageBoxes boxes;
        SelectFileForm form(context, boxes);
        form.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The list has focus as soon as the dialog opens; with nothing selected, Down selects the
        // first file.
        QCOMPARE(QApplication::focusWidget(), form.LedgerFiles());
        QTest::keyClick(form.LedgerFiles(), Qt::Key_Down); // the first file
        QCOMPARE(form.LedgerFiles()->selectedItems().size(), 1);
        QCOMPARE(form.LedgerFiles()->selectedItems().first()->text(),
                 QString("Acme 2004 Ledger.mdb"));
        // Return goes to the focused widget, the list, and opens the selected file.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(queryValue(startup(folder), "SELECT \"Ledger Data Base Name\" FROM \"Startup\"")
                     .toString(),
                 QString("\\Acme 2004 Ledger.mdb"));
    }

    void theBlankTemplateIsNotOpened()
    {
        TestFolder folder;
        const QString acme = folder.makeLedger("Acme", "2004");
        AppContext context = contextOn(folder, acme);
        const auto before = startupRow(folder);
        ScriptedMessageBoxes boxes;
        // The blank template is refused even when called directly and in a different letter case;
        // the message mentions "blank".
        QCOMPARE(OpenLedgerFile(context, "ledger.MDB", boxes), OpenOutcome::Refused);
        QVERIFY2(boxes.lastText().contains("blank"), qPrintable(boxes.lastText()));
        QCOMPARE(startupRow(folder), before);
        QCOMPARE(context.LedgerFileName, acme);
    }

    void nothingSelectedBindsNothing()
    {
        TestFolder folder;
        const QString acme = folder.makeLedger("Acme", "2004");
        AppContext context = contextOn(folder, acme);
        const auto before = startupRow(folder);
        ScriptedMessageBoxes boxes;
        SelectFileForm form(context, boxes);
        form.open();
        // With nothing selected the dialog stays open and shows one Information message, leaving
        // the context and Startup untouched.
        form.LoadFileButton()->click();

        QVERIFY(form.isVisible());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.lastText(), QString("Choose a ledger file in the list first."));
        QCOMPARE(boxes.shown()[0].icon, MsgIcon::Information);
        QCOMPARE(context.LedgerFileName, acme);
        QCOMPARE(startupRow(folder), before);

        // SSCommand2 closes the dialog as rejected, and the Startup row is still unchanged.
        form.SSCommand2()->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(startupRow(folder), before);
    }

    void foreignFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "text";
        QTest::newRow("database without ledger tables") << "notes";
        QTest::newRow("ledger without its company row") << "no company row";
    }

    void foreignFileIsRefused()
    {
        TAVREL_FILES_ONLY("files that are not ledgers");
        QFETCH(QString, kind);
        TestFolder folder;
        const QString acme = folder.makeLedger("Acme", "2004");
        const QString foreign = folder.path() + "/Odd 2004 Ledger.mdb";
        // Each case gives the file a ledger's name: plain text, a database without ledger tables,
        // or a copy of the template whose Company Setup row is deleted.
        if (kind == "text") {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Shopping list: bread, milk\n");
        } else if (kind == "notes") {
            Database::create(foreign)->execute("CREATE TABLE \"Notes\" (\"Text\" TEXT)");
        } else {
            QVERIFY(QFile::copy(folder.file("\\Ledger.mdb"), foreign));
            execSql(foreign, "DELETE FROM \"Company Setup\"");
        }
        AppContext context = contextOn(folder, acme);
        // The main window holds the current file open; it must stay usable.
        auto current = DBEngine::OpenDatabase(context.ledgerPath());
        const auto before = startupRow(folder);
        ScriptedMessageBoxes boxes;
        SelectFileForm form(context, boxes);
        bool switched = false;
        form.setBeforeSwitch([&] { switched = true; });
        form.open();
        QVERIFY(form.selectFile("Odd 2004 Ledger.mdb"));
        form.LoadFileButton()->click();

        // The refusal leaves the dialog open with one Exclamation message; the switch callback
        // never runs.
        QVERIFY(form.isVisible());
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().startsWith("\"Odd 2004 Ledger.mdb\" cannot be opened as a "
                                             "Tavrel ledger file."),
                 qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown()[0].icon, MsgIcon::Exclamation);
        QVERIFY(!switched);
        QCOMPARE(context.LedgerFileName, acme);
        // Neither the ledger nor the tax year in the context changes.
        QCOMPARE(context.CurrentTaxYear, QString("2005"));
        QCOMPARE(startupRow(folder), before);
        // The refused file must not be left open by the attempt.
        QVERIFY(!DBEngine::isOpen(foreign));
        // The connection the main window already holds still answers queries on the current
        // ledger.
        QCOMPARE(current->scalar("SELECT \"Company Name\" FROM \"Company Setup\"").toString(),
                 QString("Acme"));
    }
};

QTEST_MAIN(OpenLedgerFileTest)
#include "tst_open_ledger_file.moc"
