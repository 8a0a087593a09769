/*
 * These tests create a ledger file from the blank template "Ledger.mdb" in a test folder.
 * CreateLedgerFile checks the company name and tax year, asks for confirmation through scripted
 * message boxes, and copies the template. It then stamps the company setup and records the new
 * file both in the start-up table and in the AppContext. A refusal, a cancelled question, and a
 * missing or damaged template must each leave the folder's files and the start-up row as they
 * were. Further tests cover permission bits, a FAT folder, the removal of left-over work files,
 * TaxYearValue, and the FirstTimeForm and NewFileForm windows that drive the same creation.
 */
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/EngineError.h"
#include "data/LedgerPlace.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"
#include "files/CreateLedgerFile.h"
#include "files/FirstTimeForm.h"
#include "files/NewFileForm.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using namespace tavrel;
using namespace tavrel::test;

class TestCreateLedgerFile : public QObject
{
    Q_OBJECT

    QString startupRow(const TestFolder& folder)
    {
        // The start-up table is read as a whole. The first row's values are joined with "|" into
        // one string, so a before-and-after comparison catches a change to any column.
        const auto rows =
            queryRows(folder.file(StoredFileName::Startup()), "SELECT * FROM \"Startup\"");
        QStringList out;
        for (const QVariant& v : rows.value(0))
            out << v.toString();
        return out.join('|');
    }
    QStringList ledgerFiles(const TestFolder& folder)
    {
        // QDir::Hidden is included so that hidden work files left behind show up in the listing;
        // QDir::Name sorts the names.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    AppContext context(const TestFolder& folder) { return folder.context(); }

private slots:
    void createsRegistersAndStamps()
    {
        TestFolder folder;
        // Four start-up fields are set beforehand so the row check below can show which ones
        // creation resets and which it keeps.
        execSql(folder.file(StoredFileName::Startup()),
                "UPDATE \"Startup\" SET \"Last CurrentMonthTotal Used\" = 'Jul Total', "
                "\"Last Month Used\" = 6, \"Last Tab Setting Used\" = 2, "
                "\"Last Income Acct Used\" = '75'");
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        const CreateResult r = CreateLedgerFile(ctx, boxes, "Acme", "2004");
        QCOMPARE(r.outcome, CreateOutcome::Created);
        // Only one box is shown, the OkCancel confirmation with no icon, and it names the file
        // without its ".mdb".
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.lastText(),
                 QString("New Ledger File Will Be Saved As...\r\nAcme 2004 Ledger"));
        QCOMPARE(boxes.shown().first().buttons, MsgButtons::OkCancel);
        QCOMPARE(boxes.shown().first().icon, MsgIcon::None);

        const QString made = QDir(folder.path()).filePath("Acme 2004 Ledger.mdb");
        QVERIFY(LedgerPlace::exists(made));
        // The new file carries the chart of accounts copied from the template, and its company
        // setup holds the typed company and year.
        QCOMPARE(queryValue(made, "SELECT count(*) FROM \"Chart Of Accounts\"").toInt(), 85);
        QCOMPARE(queryRows(made, "SELECT \"Company Name\", \"Tax Year\" FROM \"Company Setup\""),
                 (QList<QVariantList>{{"Acme", "2004"}}));
        const auto row =
            queryRows(folder.file(StoredFileName::Startup()),
                      "SELECT \"Ledger Data Base Name\", \"Company Name\", \"Tax Year\","
                      " \"Last Month Used\", \"Last Tab Setting Used\","
                      " \"Last CurrentMonthTotal Used\", \"Last Income Acct Used\""
                      " FROM \"Startup\"");
        // "Last Month Used" and "Last Tab Setting Used" go back to 0, while the month total and
        // income account set above are kept. The ledger name is stored with a leading backslash.
        QCOMPARE(row, (QList<QVariantList>{
                          {"\\Acme 2004 Ledger.mdb", "Acme", "2004", 0, 0, "Jul Total", "75"}}));
        QCOMPARE(ctx.LedgerFileName, QString("\\Acme 2004 Ledger.mdb"));
        QCOMPARE(ctx.CurrentTaxYear, QString("2004"));
        // The template is only read, and no work file is left behind.
        QCOMPARE(queryValue(folder.file(StoredFileName::DefaultLedger()),
                            "SELECT \"Company Name\" FROM \"Company Setup\"")
                     .toString(),
                 QString());
        // On the office server the ledger is the server's, and the folder holds only the
        // program's own files.
        QStringList files{"Accts Report.mdb", "Ledger.mdb", "LedgerStartup.mdb", "Reports.mdb"};
        // On the office server the new ledger does not lie in the folder. Elsewhere it sorts in at
        // index 1 because "Accts" comes before "Acme".
        if (!TestFolder::onServer())
            files.insert(1, "Acme 2004 Ledger.mdb");
        QCOMPARE(ledgerFiles(folder), files);
    }

    void acceptsEdgesOfTheRange_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("year");
        // 1900 and 2400 are both accepted; 1899 and 2401 are refused in refuses_data, so the range
        // is inclusive.
        QTest::newRow("1900") << "Acme"
                              << "1900";
        QTest::newRow("2400") << "Acme"
                              << "2400";
        QTest::newRow("inner blanks and dots") << "A. B.  Smith"
                                               << "2004";
        // The tax year follows the name in the file's name, so it never ends the file's name.
        QTest::newRow("trailing dot") << "Acme Inc."
                                      << "2004";
        QTest::newRow("trailing blank") << "Acme "
                                        << "2004";
        // Blanks only are accepted, while an empty company is refused below, so the emptiness
        // check does not trim.
        QTest::newRow("blanks only") << "   "
                                     << "2004";
    }
    void acceptsEdgesOfTheRange()
    {
        QFETCH(QString, company);
        QFETCH(QString, year);
        TestFolder folder;
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        QCOMPARE(CreateLedgerFile(ctx, boxes, company, year).outcome, CreateOutcome::Created);
        // The expected file name is company, one blank, year and " Ledger.mdb", built from the
        // text exactly as typed.
        QVERIFY(LedgerPlace::exists(
            QDir(folder.path()).filePath(company + ' ' + year + " Ledger.mdb")));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");
        QTest::addColumn<CreateFocus>("focus");
        // Rows are matched with startsWith, so for these only the start of the message is pinned.
        const QString badName = "A company name cannot begin with";
        QTest::newRow("empty company") << ""
                                       << "2004"
                                       << "Company Name Required." << CreateFocus::CompanyName;
        // An empty year still sends the focus to the company name, just as an empty company does;
        // only out-of-range years send it to the tax year.
        QTest::newRow("empty year") << "Acme"
                                    << ""
                                    << "Tax Year Required." << CreateFocus::CompanyName;
        QTest::newRow("1899") << "Acme"
                              << "1899"
                              << "Year can be from 1900 to 2400" << CreateFocus::TaxYear;
        QTest::newRow("2401") << "Acme"
                              << "2401"
                              << "Year can be from 1900 to 2400" << CreateFocus::TaxYear;
        // "abcd" reads as 0 by TaxYearValue and so falls outside the range, giving the range
        // message rather than a separate one.
        QTest::newRow("no number") << "Acme"
                                   << "abcd"
                                   << "Year can be from 1900 to 2400" << CreateFocus::TaxYear;
        QTest::newRow("slash") << "Acme/Sub"
                               << "2004" << badName << CreateFocus::CompanyName;
        QTest::newRow("backslash") << "..\\Acme"
                                   << "2004" << badName << CreateFocus::CompanyName;
        QTest::newRow("dot") << "."
                             << "2004" << badName << CreateFocus::CompanyName;
        QTest::newRow("dot dot") << ".."
                                 << "2004" << badName << CreateFocus::CompanyName;
        // A hidden file the open window would never list.
        QTest::newRow("leading dot") << ".Acme"
                                     << "2004" << badName << CreateFocus::CompanyName;
        QTest::newRow("colon") << "Acme: East"
                               << "2004" << badName << CreateFocus::CompanyName;
        QTest::newRow("control") << QString("Acme\tEast") << "2004" << badName
                                 << CreateFocus::CompanyName;
        // "Old 2003" is the ledger the test makes in the folder first. "OLD" in the next row
        // matches it regardless of case, and the message echoes the typed case.
        QTest::newRow("existing") << "Old"
                                  << "2003"
                                  << "A ledger file named \"Old 2003 Ledger\""
                                  << CreateFocus::CompanyName;
        QTest::newRow("existing, other case")
            << "OLD"
            << "2003"
            << "A ledger file named \"OLD 2003 Ledger\"" << CreateFocus::CompanyName;
    }
    void refuses()
    {
        QFETCH(QString, company);
        QFETCH(QString, year);
        QFETCH(QString, message);
        QFETCH(CreateFocus, focus);
        TestFolder folder;
        folder.makeLedger("Old", "2003");
        const QString old = folder.file("\\Old 2003 Ledger.mdb");
        // Every account name is marked so that any overwrite of the existing ledger shows: all 85
        // rows must still read 'Kept' at the end.
        execSql(old, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Kept'");
        const QString rowBefore = startupRow(folder);
        const QStringList filesBefore = ledgerFiles(folder);
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        // An Ok is queued, yet exactly one box with the Information icon must appear. Refusals
        // therefore come before the confirmation question.
        boxes.answerNext(MsgAnswer::Ok);
        const CreateResult r = CreateLedgerFile(ctx, boxes, company, year);
        QCOMPARE(r.outcome, CreateOutcome::Refused);
        QCOMPARE(r.focus, focus);
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.lastText().startsWith(message), qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown().first().icon, MsgIcon::Information);
        // Neither the files nor the start-up row may change on any refusal.
        QCOMPARE(ledgerFiles(folder), filesBefore);
        QCOMPARE(startupRow(folder), rowBefore);
        QCOMPARE(queryValue(old, "SELECT count(*) FROM \"Chart Of Accounts\" WHERE "
                                 "\"Account Name\" = 'Kept'")
                     .toInt(),
                 85);
    }

    // A damaged template would be copied into every new ledger file: no file is made, and the
    // message says what to do.
    void damagedTemplateMakesNoLedger()
    {
        TestFolder folder;
        // Dropping one monthly memo table damages the template. The error names the missing table
        // and tells how to rebuild the file.
        execSql(folder.file(StoredFileName::DefaultLedger()), "DROP TABLE \"Jun Memo\"");
        const QStringList filesBefore = ledgerFiles(folder);
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        // For a damaged template CreateLedgerFile throws an EngineError rather than returning an
        // outcome. QFAIL is reached only if nothing is thrown.
        try {
            CreateLedgerFile(ctx, boxes, "Acme", "2004");
            QFAIL("no error");
        } catch (const EngineError& e) {
            QCOMPARE(e.description(),
                     QString("The blank ledger file \"Ledger.mdb\" is damaged (it has no table "
                             "\"Jun Memo\"), so no ledger file is made from it. Close Tavrel and "
                             "run \"Repair Database\" in the Tavrel Database Utilities "
                             "(dbrepair): it makes \"Ledger.mdb\" anew from the blank ledger and "
                             "keeps the start-up password when it can still be read."));
        }
        QCOMPARE(ledgerFiles(folder), filesBefore);
    }

    void cancelledConfirmationWritesNothing()
    {
        TestFolder folder;
        const QString rowBefore = startupRow(folder);
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        // Cancel at the confirmation gives Declined with the focus on the company name. No file is
        // made, the start-up row stays, and ctx.LedgerFileName stays empty.
        boxes.answerNext(MsgAnswer::Cancel);
        const CreateResult r = CreateLedgerFile(ctx, boxes, "Acme", "2004");
        QCOMPARE(r.outcome, CreateOutcome::Declined);
        QCOMPARE(r.focus, CreateFocus::CompanyName);
        QVERIFY(!LedgerPlace::exists(QDir(folder.path()).filePath("Acme 2004 Ledger.mdb")));
        QCOMPARE(startupRow(folder), rowBefore);
        QCOMPARE(ctx.LedgerFileName, QString());
    }

    void missingTemplateFailsWithoutAHalfFile()
    {
        TestFolder folder;
        // With the template removed, creation must throw an error that names "Ledger.mdb".
        QVERIFY(QFile::remove(folder.file(StoredFileName::DefaultLedger())));
        const QString rowBefore = startupRow(folder);
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        try {
            CreateLedgerFile(ctx, boxes, "Acme", "2004");
            QFAIL("no failure");
        } catch (const EngineError& e) {
            QVERIFY(e.description().contains("Ledger.mdb"));
        }
        // The folder holds only the three files that remain, so no partly written ledger or work
        // file is left.
        QCOMPARE(ledgerFiles(folder),
                 (QStringList{"Accts Report.mdb", "LedgerStartup.mdb", "Reports.mdb"}));
        QCOMPARE(startupRow(folder), rowBefore);
    }

    // Other users of a shared folder must be able to open a new ledger file as they open the
    // blank template; the user's umask still has the last word.
    void newFileIsAsOpenAsTheTemplate_data()
    {
        QTest::addColumn<uint>("umask");
        QTest::addColumn<uint>("templateMode");
        QTest::addColumn<uint>("expected");
        // The expected mode is the template's mode with the umask bits cleared: 0644 with umask
        // 077 gives 0600, and 0600 with umask 022 stays 0600.
        QTest::newRow("0644 template, umask 022") << 022u << 0644u << 0644u;
        QTest::newRow("0664 template, umask 002") << 002u << 0664u << 0664u;
        QTest::newRow("0644 template, umask 077") << 077u << 0644u << 0600u;
        QTest::newRow("0600 template, umask 022") << 022u << 0600u << 0600u;
    }
    void newFileIsAsOpenAsTheTemplate()
    {
        TAVREL_FILES_ONLY("the permission bits of a file");
        QFETCH(uint, umask);
        QFETCH(uint, templateMode);
        QFETCH(uint, expected);
        TestFolder folder;
        // The template's mode is set first, and the umask set next is in force while
        // CreateLedgerFile runs.
        QVERIFY(::chmod(QFile::encodeName(folder.file(StoredFileName::DefaultLedger())).constData(),
                        templateMode) == 0);
        ScopedUmask mask(umask);
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        QCOMPARE(CreateLedgerFile(ctx, boxes, "Acme", "2004").outcome, CreateOutcome::Created);
        QCOMPARE(modeOf(ctx.ledgerPath()), expected);
    }

    // A USB stick: FAT has neither hard links nor a rename that refuses to replace.
    void createsOnAFatFolder()
    {
        FatFolder fat;
        // An empty path means no FAT folder could be had, and its reason becomes the skip message.
        if (fat.path().isEmpty())
            QSKIP(qPrintable(fat.reason()));
        TestFolder folder;
        // The program's files are copied into the FAT folder because the context here is built by
        // hand with only its folder set.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QVERIFY(
                QFile::copy(QDir(folder.path()).filePath(name), QDir(fat.path()).filePath(name)));
        AppContext ctx;
        ctx.folder = fat.path();
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        QCOMPARE(CreateLedgerFile(ctx, boxes, "Acme", "2004").outcome, CreateOutcome::Created);
        // The workspace is closed before the new files are read back directly.
        DBEngine::CloseWorkspace();
        QCOMPARE(queryValue(ctx.ledgerPath(), "SELECT \"Company Name\" FROM \"Company Setup\"")
                     .toString(),
                 QString("Acme"));
        QCOMPARE(queryValue(QDir(fat.path()).filePath("LedgerStartup.mdb"),
                            "SELECT \"Ledger Data Base Name\" FROM \"Startup\"")
                     .toString(),
                 QString("\\Acme 2004 Ledger.mdb"));
        // Five files, hidden ones included: the four program files and the new ledger, so no work
        // file is left on FAT.
        QCOMPARE(QDir(fat.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
        boxes.answerNext(MsgAnswer::Ok);
        // Creating the same name a second time is refused, so the check for an existing file holds
        // on FAT as well.
        QCOMPARE(CreateLedgerFile(ctx, boxes, "Acme", "2004").outcome, CreateOutcome::Refused);
        DBEngine::CloseWorkspace();
    }

    // Creations, compactions and backups that were killed leave hidden work files; the next
    // creation removes them, but not the one another running copy is writing.
    void leftoverWorkFilesGoHeldOnesStay()
    {
        TAVREL_FILES_ONLY("work files left in the folder");
        TestFolder folder;
        // These are hidden names of work files. Each is written with some bytes, as killed work
        // would leave them.
        const QStringList leftovers{".Old 2003 Ledger.mdb.Ab12Cd.tmp", ".new ledger 1234.tmp",
                                    ".LedgerNew.mdb.x9Y8z7", ".LedgerNew.mdb.x9Y8z7.tmp-journal"};
        for (const QString& name : leftovers) {
            QFile f(QDir(folder.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partial");
        }
        // A WorkFile held open for another ledger stands for a running copy. Its hidden file must
        // survive and sorts first because it begins with a dot.
        WorkFile otherCopy(QDir(folder.path()).filePath("Other 2004 Ledger.mdb"),
                           folder.file(StoredFileName::DefaultLedger()));
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        boxes.answerNext(MsgAnswer::Ok);
        QCOMPARE(CreateLedgerFile(ctx, boxes, "Acme", "2004").outcome, CreateOutcome::Created);
        // All four leftovers are gone, and only the held work file, the program's files and the
        // new ledger remain.
        QCOMPARE(ledgerFiles(folder),
                 (QStringList{QFileInfo(otherCopy.path()).fileName(), "Accts Report.mdb",
                              "Acme 2004 Ledger.mdb", "Ledger.mdb", "LedgerStartup.mdb",
                              "Reports.mdb"}));
    }

    void taxYearValueReadsTheLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("year") << "2004" << 2004;
        // Only the leading digits count: "20x4" gives 20, while a leading letter or an empty text
        // gives 0.
        QTest::newRow("trailing letters") << "20x4" << 20;
        QTest::newRow("letters") << "x204" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void taxYearValueReadsTheLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(TaxYearValue(text), value);
    }

    void formsMoveAlongWithEnterAndFilterTheYear()
    {
        TestFolder folder;
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        FirstTimeForm first(ctx, boxes, nullptr);
        // The first-time form starts with "2004" in the year field.
        QCOMPARE(first.NewTaxYear->text(), QString("2004"));
        first.open();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        first.NewCompanyName->setFocus();
        QTest::keyClicks(first.NewCompanyName, "Acme");
        // Return in the company field moves the focus to the tax year instead of creating.
        QTest::keyClick(first.NewCompanyName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), first.NewTaxYear);
        first.NewTaxYear->clear();
        QTest::keyClicks(first.NewTaxYear, "2a0b05");
        // Typed non-digits are dropped, so "2a0b05" leaves "2005".
        QCOMPARE(first.NewTaxYear->text(), QString("2005"));
        QTest::keyClick(first.NewTaxYear, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), first.CreateNewButton);
        QVERIFY(boxes.shown().isEmpty()); // Enter in the year field only moves on
        // Enter on the focused create button creates, as a button press does.
        boxes.answerNext(MsgAnswer::Ok);
        // The Ok answers the confirmation, and the form then reports Created.
        QTest::keyClick(first.CreateNewButton, Qt::Key_Return);
        QCOMPARE(first.outcome(), LedgerFileForm::Outcome::Created);
        QVERIFY(LedgerPlace::exists(QDir(folder.path()).filePath("Acme 2005 Ledger.mdb")));

        NewFileForm second(ctx, boxes, nullptr);
        QCOMPARE(second.windowTitle(), QString("Create New Tavrel File"));
        // A typed "x" is filtered out, but setText keeps "20x4", so the filter acts only on keys
        // typed.
        QTest::keyClicks(second.NewTaxYear, "x");
        QCOMPARE(second.NewTaxYear->text(), QString("2004"));
        second.NewTaxYear->setText("20x4");
        QCOMPARE(second.NewTaxYear->text(), QString("20x4"));
    }

    void formsKeepTheWindowOpenOnRefusal()
    {
        TestFolder folder;
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        NewFileForm form(ctx, boxes, nullptr);
        form.open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.NewCompanyName->setText("Acme");
        form.NewTaxYear->setText("");
        form.CreateNewButton->click();
        // An empty year shows the message, keeps the window open with outcome Open, and puts the
        // focus on the company name.
        QCOMPARE(boxes.lastText(), QString("Tax Year Required."));
        QVERIFY(form.isVisible());
        QCOMPARE(form.outcome(), LedgerFileForm::Outcome::Open);
        QCOMPARE(QApplication::focusWidget(), form.NewCompanyName);
        form.NewTaxYear->setText("1899");
        form.CreateNewButton->click();
        // An out-of-range year moves the focus to the tax year instead.
        QCOMPARE(QApplication::focusWidget(), form.NewTaxYear);
        form.CancelNew->click();
        QVERIFY(!form.isVisible());
        // Cancel hides the form and marks it Cancelled.
        QCOMPARE(form.outcome(), LedgerFileForm::Outcome::Cancelled);
    }

    void newFileFormShowsAFailureAndReportsIt()
    {
        TestFolder folder;
        QVERIFY(QFile::remove(folder.file(StoredFileName::DefaultLedger())));
        AppContext ctx = context(folder);
        ScriptedMessageBoxes boxes;
        NewFileForm form(ctx, boxes, nullptr);
        form.open();
        form.NewCompanyName->setText("Acme");
        boxes.answerNext(MsgAnswer::Ok);
        form.CreateNewButton->click();
        QCOMPARE(form.outcome(), LedgerFileForm::Outcome::Failed);
        // Two boxes appear: the confirmation answered Ok, then the failure. The failure's text
        // equals errorDescription and it has no icon. The form catches the error that
        // CreateLedgerFile throws, closes, and reports Failed.
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.lastText(), form.errorDescription());
        QCOMPARE(boxes.shown().last().icon, MsgIcon::None);
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(TestCreateLedgerFile)
#include "tst_create_ledger_file.moc"
