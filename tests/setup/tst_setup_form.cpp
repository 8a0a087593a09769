/*
 * Qt tests for SetupForm. They check that stored company details and the password are shown, and
 * how fields and the password are written back when the form closes. They also cover the handling
 * of the password placeholder, Enter moving between fields, the backup frame's folder being reset
 * when the form is re-activated, and a printer setup that later printouts share. Each test builds
 * a Fixture, which holds the ledger folder, its context, scripted message boxes, and the paths of
 * the company ledger, the startup file and the default ledger. The password lives in the default
 * ledger's "Company Setup" table, while the other company fields live in the company ledger.
 */
#include "controls/PrinterSetup.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/PasswordVerifier.h"
#include "data/StoredFileName.h"
#include "setup/BackupFrame.h"
#include "setup/SetupForm.h"
#include "setup/StartupPassword.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

class SetupFormTest : public QObject
{
    Q_OBJECT

private:
    // Members are set up in declaration order: `folder` has to come before `context`, because
    // `context` is made from it.
    struct Fixture
    {
        LedgerFolder folder;
        AppContext context = folder.ledgerContext();
        ScriptedMessageBoxes boxes;
        QString ledger;
        QString startup;
        QString defaultLedger;

        Fixture()
        {
            ledger = folder.ledger;
            startup = folder.file(StoredFileName::Startup());
            defaultLedger = folder.file(StoredFileName::DefaultLedger());
        }
        // Binds `value` to ?1. A null QVariant leaves no password stored.
        void setStoredPassword(const QVariant& value)
        {
            execSql(defaultLedger, "UPDATE \"Company Setup\" SET \"Password\" = ?1", {value});
        }
        QString storedPassword() const
        {
            return queryValue(defaultLedger, "SELECT \"Password\" FROM \"Company Setup\"")
                .toString();
        }
    };

    // Clears the field through key events (select all, then Backspace) and types the text, so the
    // form sees the change as user input rather than a setText call.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void cleanup() { DBEngine::CloseWorkspace(); }

    void showsTheStoredValues()
    {
        Fixture f;
        execSql(f.ledger, "UPDATE \"Company Setup\" SET \"City\" = 'Leeds', \"Phone\" = "
                          "'(555) 123-4567', \"Federal Tax ID#\" = NULL");
        f.setStoredPassword(MakePasswordVerifier("secret"));
        SetupForm form(f.context, f.boxes);
        QCOMPARE(form.windowTitle(), QString("Setup & Utilities"));
        QCOMPARE(form.field("CompanyName")->text(), QString("Acme"));
        QCOMPARE(form.field("TaxYear")->text(), QString("2004"));
        QCOMPARE(form.field("CompanyCity")->text(), QString("Leeds"));
        QCOMPARE(form.field("CompanyPhone")->text(), QString("(555) 123-4567"));
        // A NULL Federal Tax ID# is shown as an empty field.
        QCOMPARE(form.field("FedTaxId")->text(), QString());
        // With a verifier stored, the field shows the placeholder rather than anything taken from
        // the verifier.
        QCOMPARE(form.PasswordTxt()->text(), StartupPassword::Placeholder());
        QCOMPARE(form.PasswordTxt()->echoMode(), QLineEdit::Password);
        QCOMPARE(form.PasswordTxt()->maxLength(), PasswordMaxLength);

        f.setStoredPassword(QVariant());
        SetupForm unset(f.context, f.boxes);
        // With no password stored, the field is empty rather than showing the placeholder.
        QCOMPARE(unset.PasswordTxt()->text(), QString());
    }

    // Both ways of closing are expected to write the fields back.
    void fieldsAreWrittenBackOnClose_data()
    {
        QTest::addColumn<bool>("saveButton");
        QTest::newRow("close box") << false;
        QTest::newRow("Save and Close") << true;
    }

    void fieldsAreWrittenBackOnClose()
    {
        QFETCH(bool, saveButton);
        Fixture f;
        const QString verifier = MakePasswordVerifier("secret");
        f.setStoredPassword(verifier);
        SetupForm form(f.context, f.boxes);
        form.show();
        const QList<std::pair<QString, QString>> typed{
            {"CompanyName", "Acme Tools"},  {"CompanyAddress1", "1 High St"},
            {"CompanyAddress2", "Unit 4"},  {"CompanyCity", "Leeds"},
            {"CompanyState", "WYK"},        {"CompanyZip", "LS1 4AB"},
            {"CompanyPhone", "5551234567"}, {"FedTaxId", "12-345"},
            {"StateTaxId", "S-99"},         {"TaxYear", "2006"}};
        for (const auto& [control, text] : typed)
            retype(form.field(control), text);

        if (saveButton)
            form.CloseButton()->click();
        else
            form.close();

        QVERIFY(!form.isVisible());
        // Closing writes back quietly, with no message box.
        QVERIFY(f.boxes.shown().isEmpty());
        const auto row = queryRows(f.ledger, "SELECT \"Address Line 1\", \"Address Line 2\", "
                                             "\"City\", \"State\", \"Zip\", \"Phone\", "
                                             "\"Federal Tax ID#\", \"State Tax ID#\", "
                                             "\"Company Name\", \"Tax Year\" "
                                             "FROM \"Company Setup\"");
        // The phone number typed as "5551234567" is stored as "(555) 123-4567". The other fields
        // are stored as typed.
        QCOMPARE(row.value(0),
                 (QVariantList{"1 High St", "Unit 4", "Leeds", "WYK", "LS1 4AB", "(555) 123-4567",
                               "12-345", "S-99", "Acme Tools", "2006"}));
        const auto startup = queryRows(f.startup, "SELECT \"Company Name\", \"Tax Year\", "
                                                  "\"Ledger Data Base Name\" FROM \"Startup\"");
        // The Company Name and Tax Year are copied to the startup file too. The ledger's file name
        // stays "\Acme 2004 Ledger.mdb" even though the Tax Year is now 2006.
        QCOMPARE(startup.value(0), (QVariantList{"Acme Tools", "2006", "\\Acme 2004 Ledger.mdb"}));
        // The password field was not touched, so the stored verifier is the same one.
        QCOMPARE(f.storedPassword(), verifier);
    }

    void untouchedFieldsAreLeftAlone()
    {
        Fixture f;
        SetupForm form(f.context, f.boxes);
        // Someone else renames the company meanwhile; closing without edits must not undo it.
        execSql(f.startup, "UPDATE \"Startup\" SET \"Company Name\" = 'Opened Elsewhere'");
        form.close();
        QCOMPARE(queryValue(f.startup, "SELECT \"Company Name\" FROM \"Startup\"").toString(),
                 QString("Opened Elsewhere"));
        // Phone was empty and not edited, so it is still empty.
        QCOMPARE(queryValue(f.ledger, "SELECT \"Phone\" FROM \"Company Setup\"").toString(),
                 QString());
    }

    // Traced rows: "placeholder kept" accepts "SeCrEt" for "secret", so the check ignores case.
    // "cleared" removes the password. "legacy clear text replaced" turns the clear text "Hunter2"
    // into a verifier. "close box keeps it" shows that the close box, unlike Save and Close, does
    // not store a typed password.
    void passwordIsStoredAsVerifier_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed"); // "-" leaves the field as the window showed it
        QTest::addColumn<bool>("saveButton");
        QTest::addColumn<QString>("accepted"); // empty: no password afterwards
        QTest::addColumn<QString>("refused");

        const QString verifier = MakePasswordVerifier("secret");
        QTest::newRow("placeholder kept") << QVariant(verifier) << "-" << true << "SeCrEt"
                                          << "x";
        QTest::newRow("cleared") << QVariant(verifier) << "" << true << ""
                                 << "secret";
        QTest::newRow("new password") << QVariant() << "Sesame" << true << "sesame"
                                      << "secret";
        QTest::newRow("changed password") << QVariant(verifier) << "Open" << true << "OPEN"
                                          << "secret";
        QTest::newRow("legacy clear text replaced")
            << QVariant("Hunter2") << "-" << true << "hunter2"
            << "Hunter3";
        QTest::newRow("close box keeps it") << QVariant(verifier) << "Other" << false << "secret"
                                            << "other";
    }

    void passwordIsStoredAsVerifier()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, saveButton);
        QFETCH(QString, accepted);
        QFETCH(QString, refused);
        Fixture f;
        f.setStoredPassword(stored);
        SetupForm form(f.context, f.boxes);
        form.show();
        if (typed != "-")
            retype(form.PasswordTxt(), typed);
        if (saveButton)
            form.CloseButton()->click();
        else
            form.close();

        const QString after = f.storedPassword();
        if (accepted.isEmpty()) {
            QVERIFY(after.isEmpty());
            return;
        }
        // Any password kept has to be stored as a verifier whose text does not contain the
        // password in any case.
        QVERIFY2(IsPasswordVerifier(after), qPrintable(after));
        QVERIFY(CheckPassword(accepted, after));
        QVERIFY(!CheckPassword(refused, after));
        QVERIFY(!after.contains(accepted, Qt::CaseInsensitive));
    }

    void theFirstKeyReplacesThePlaceholder_data()
    {
        QTest::addColumn<QString>("keys");     // typed after a click at the end of the field
        QTest::addColumn<QString>("accepted"); // empty: no password afterwards
        QTest::newRow("typed") << "abc"
                               << "ABC";
        QTest::newRow("backspace") << "\b"
                                   << "";
    }
    void theFirstKeyReplacesThePlaceholder()
    {
        QFETCH(QString, keys);
        QFETCH(QString, accepted);
        Fixture f;
        f.setStoredPassword(MakePasswordVerifier("secret"));
        SetupForm form(f.context, f.boxes);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QLineEdit* field = form.PasswordTxt();
        // Clicking near the right edge puts the caret at the end of the placeholder; the first key
        // must still replace the whole placeholder.
        QTest::mouseClick(field, Qt::LeftButton, {},
                          QPoint(field->width() - 4, field->height() / 2));
        QCOMPARE(QApplication::focusWidget(), field);
        if (keys == "\b")
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, keys);
        // Typed keys stand alone in the field, and Backspace empties it rather than removing one
        // character.
        QCOMPARE(field->text(), accepted.isEmpty() ? QString() : keys);
        form.CloseButton()->click();

        const QString after = f.storedPassword();
        if (accepted.isEmpty()) {
            QVERIFY2(after.isEmpty(), qPrintable(after));
            return;
        }
        QVERIFY(CheckPassword(accepted, after));
        // The placeholder's text must not become part of the new password.
        QVERIFY(!CheckPassword(StartupPassword::Placeholder() + keys, after));
        QVERIFY(!CheckPassword("secret", after));
    }

    void enterMovesThroughTheParticulars()
    {
        Fixture f;
        SetupForm form(f.context, f.boxes);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.field("CompanyName")->setFocus();
        // Enter order: from CompanyName focus goes to CompanyAddress1, then through the
        // particulars in order, and wraps from StateTaxId back to CompanyAddress1.
        QTest::keyClicks(form.field("CompanyPhone"), "55");
        const QStringList order{"CompanyAddress1", "CompanyAddress2", "CompanyCity",
                                "CompanyState",    "CompanyZip",      "CompanyPhone",
                                "FedTaxId",        "StateTaxId",      "CompanyAddress1"};
        for (const QString& expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), expected);
        }
        form.PasswordTxt()->setFocus();
        QTest::keyClick(form.PasswordTxt(), Qt::Key_Return);
        // Enter in the password field leaves the focus where it is.
        QCOMPARE(QApplication::focusWidget(), form.PasswordTxt());
    }

    void comingBackResetsTheBackupLists()
    {
        Fixture f;
        QTemporaryDir stored;
        // The stored BackupPath becomes the backup frame's first folder, compared in
        // QDir::cleanPath form.
        execSql(f.ledger, "UPDATE \"Company Setup\" SET \"BackupPath\" = ?1", {stored.path()});
        SetupForm form(f.context, f.boxes);
        // A separate top-level window that lets the test leave the form for another window of the
        // same program.
        QLineEdit mainWindow;
        mainWindow.show();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.field("CompanyCity")->setFocus();
        QCOMPARE(form.backup()->destinationFolder(), QDir::cleanPath(stored.path()));
        form.backup()->setDestinationFolder(QDir::tempPath());

        // Back from one of its own message boxes: the user's choice stays.
        {
            // A dialog owned by the form counts as the form's own window, so coming back from it
            // keeps the folder the user chose.
            QDialog box(&form);
            QLineEdit inBox(&box);
            box.show();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            inBox.setFocus();
            box.hide();
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
        }
        QCOMPARE(form.backup()->destinationFolder(), QDir::cleanPath(QDir::tempPath()));

        // Back from another window of the program: the lists start again.
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        mainWindow.setFocus();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // After another window was active, re-activating the form resets the folder to the stored
        // BackupPath.
        QCOMPARE(form.backup()->destinationFolder(), QDir::cleanPath(stored.path()));
    }

    void escapeOnTheDriveListKeepsTheChosenFolder()
    {
        Fixture f;
        SetupForm form(f.context, f.boxes);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.backup()->setDestinationFolder(QDir::tempPath());
        QComboBox* drives = form.backup()->Drive1();
        const int drive = drives->currentIndex();
        drives->setFocus();
        drives->showPopup();
        QAbstractItemView* list = drives->view();
        QTRY_VERIFY(list->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // Moves down in the open drive list and then escapes: the folder, the drive index and the
        // focus must all be back as they were, with no message box.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), drives);
        QCOMPARE(form.backup()->destinationFolder(), QDir::cleanPath(QDir::tempPath()));
        QCOMPARE(drives->currentIndex(), drive);
        QVERIFY(f.boxes.shown().isEmpty());
    }

    void printerSetupIsSharedWithLaterPrintouts()
    {
        // The printer setup is shared, so it is reset at the start and at the end to keep its
        // state from carrying into other tests.
        PrinterSetup::shared().reset();
        Fixture f;
        SetupForm form(f.context, f.boxes);
        form.show();
        QCOMPARE(form.SSCommand1()->text(), QString("&Printer Setup"));
        form.SSCommand1()->click();
        QWidget* over = nullptr;
        bool chosen = false;
        QVERIFY(driveModalDialog<QPageSetupDialog>([&](QPageSetupDialog* dialog) {
            over = dialog->parentWidget();
            chosen = choosePage(dialog, "Landscape");
            dialog->accept();
        }));
        // The page setup dialog is opened over the form.
        QCOMPARE(over, &form);
        QVERIFY(chosen);

        QVERIFY(PrinterSetup::shared().isChosen());
        QPrinter preview;
        // A new QPrinter starts in portrait, and only applyTo gives it the landscape page chosen
        // in the form.
        QCOMPARE(preview.pageLayout().orientation(), QPageLayout::Portrait);
        PrinterSetup::shared().applyTo(preview);
        QCOMPARE(preview.pageLayout().orientation(), QPageLayout::Landscape);
        PrinterSetup::shared().reset();
    }
};

QTEST_MAIN(SetupFormTest)
#include "tst_setup_form.moc"
