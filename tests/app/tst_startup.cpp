/*
 * Tests of how the program starts and when it refuses to: the first-time form, the password form,
 * the folder lock, files that are missing, old, unusable or pointing outside the folder, and
 * errors that escape a window. Each test builds a folder (a bare TestFolder, or a LedgerFolder
 * that already holds a ledger), changes its files with SQL, then starts a Main through Run and
 * checks windows, message texts and icons, and the exit code carried by Main::finished. Rereading
 * the Startup table before and after shows that a refused start wrote nothing. The custom main at
 * the end runs everything under LedgerApplication, so the handler for escaped exceptions is in
 * place.
 */
#include "accounts/AccountsSpread.h"
#include "app/Ledger.h"
#include "app/LedgerApplication.h"
#include "app/Main.h"
#include "app/PasswordForm.h"
#include "app/frmSplash.h"
#include "data/AppContext.h"
#include "data/AppFolderLock.h"
#include "data/Layouts.h"
#include "data/PasswordVerifier.h"
#include "data/StoredFileName.h"
#include "files/FirstTimeForm.h"
#include "files/SelectFileForm.h"
#include "tests/app/LedgerControls.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// A field whose key handler fails on "x" with an exception nothing in it catches.
class FailingField final : public QLineEdit
{
protected:
    // The exception is thrown before the base handler runs, so an "x" never reaches the text.
    // Every other key goes to QLineEdit as usual.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_X)
            throw std::overflow_error("currency amount out of range");
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

// Each slot builds its own folder and Run, so the tests share no state beyond the application
// object.
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Copied from the folder's context and handed to Main. Tests read its AccessDenied flag
        // after a refused password.
        AppContext ctx;
        ScriptedMessageBoxes boxes;
        // Declared after ctx and boxes, so it is destroyed before them and Main never outlives
        // what it was given.
        std::unique_ptr<Main> main;
        explicit Run(const TestFolder& folder)
        {
            ctx = folder.context();
            main = std::make_unique<Main>(ctx, boxes);
        }
        // One pass of the event loop, so work queued by a click, such as switching from one window
        // to the next, is done before the checks.
        void settle() { QCoreApplication::processEvents(); }
    };
    // Every row of the Startup table. Comparing the rows from before and after a start shows
    // whether that start wrote any setting.
    static QList<QVariantList> startupRow(const TestFolder& folder)
    {
        return queryRows(folder.file(StoredFileName::Startup()), "SELECT * FROM \"Startup\"");
    }
    // Writes to the blank ledger (DefaultLedger), the file whose password
    // passwordIsReadFromTheBlankLedger shows is the one asked for.
    static void setPassword(const TestFolder& folder, const QString& stored)
    {
        execSql(folder.file(StoredFileName::DefaultLedger()),
                "UPDATE \"Company Setup\" SET \"Password\" = ?1", {stored});
    }

private slots:
    // Sets the build's version on the application, which firstStartCreatesTheFirstLedger compares
    // against the splash's version label.
    void initTestCase() { QApplication::setApplicationVersion(TAVREL_VERSION); }

    // The program's application object turns an exception that escapes a window's handler into
    // a message; the window goes on working.
    void anUnexpectedErrorEndsInAMessage()
    {
        // The cast succeeds only because main() below builds a LedgerApplication.
        auto* app = qobject_cast<LedgerApplication*>(qApp);
        QVERIFY(app);
        ScriptedMessageBoxes boxes;
        // Sends the application's error message to the scripted boxes. The pointer is reset before
        // boxes goes out of scope, so the application is left holding no pointer to a destroyed
        // object.
        app->setMessageBoxes(&boxes);
        FailingField field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // This throw escapes keyPressEvent. The text "ab" typed afterwards shows that the field
        // still takes keys and that the "x" was never inserted.
        QTest::keyClick(&field, Qt::Key_X);
        QTest::keyClicks(&field, "ab");
        app->setMessageBoxes(nullptr);
        QCOMPARE(boxes.texts(), QStringList{LedgerApplication::unexpectedErrorMessage(
                                    "currency amount out of range")});
        QCOMPARE(boxes.shown().first().icon, MsgIcon::Critical);
        QCOMPARE(field.text(), QString("ab"));
    }

    // The first start shows the splash and the first-time form, and no main window exists until a
    // ledger is created.
    void firstStartCreatesTheFirstLedger()
    {
        TestFolder folder;
        Run run(folder);
        run.main->start();
        QVERIFY(!run.main->isFinished());
        QCOMPARE(run.main->splash()->lblVersion->text(), QString("Version 3.0.2"));
        QCOMPARE(run.main->splash()->lblProductName->text(), QString("Tavrel"));
        QVERIFY(run.main->splash()->isVisible());
        FirstTimeForm* form = run.main->firstTimeForm();
        QVERIFY(form && form->isVisible());
        QVERIFY(!run.main->ledger());
        form->NewCompanyName->setText("Acme");
        form->NewTaxYear->setText("2004");
        // The answer is queued before the click, because the scripted boxes reply from their queue
        // instead of waiting for a person.
        run.boxes.answerNext(MsgAnswer::Ok);
        form->CreateNewButton->click();
        run.settle();
        Ledger* w = run.main->ledger();
        QVERIFY(w && w->isVisible());
        QVERIFY(!run.main->splash()->isVisible());
        QCOMPARE(w->windowTitle(), QString("Tavrel - Acme"));
        QCOMPARE(ui(*w).MonthCombo->currentText(), QString("January"));
        QCOMPARE(ui(*w).SSTab1->currentIndex(), 0);
        QCOMPARE(ui(*w).MonthYearLabel->text(), QString("January 2004"));
        QCOMPARE(ui(*w).accountsSpread->text(1, 4), QString("1"));
        QCOMPARE(ui(*w).accountsSpread->text(1, 109), QString("89"));
        // Ledger names are stored with a leading backslash, relative to the folder, as in the
        // "\Gamma 2006 Ledger.mdb" setting checked further down.
        QCOMPARE(queryValue(folder.file("\\Acme 2004 Ledger.mdb"),
                            "SELECT \"Company Name\" FROM \"Company Setup\"")
                     .toString(),
                 QString("Acme"));

        // The next start goes straight to the main window.
        Run next(folder);
        // The Startup row now names the Acme ledger, so this second start skips the first-time
        // form.
        next.main->start();
        QVERIFY(!next.main->firstTimeForm());
        QVERIFY(next.main->ledger() && next.main->ledger()->isVisible());
        QCOMPARE(next.main->ledger()->windowTitle(), QString("Tavrel - Acme"));
    }

    // Cancelling finishes with code 0. The only file matching "*Ledger.mdb" is still the blank
    // Ledger.mdb, so no ledger was created.
    void cancellingTheFirstStartEndsAndWritesNothing()
    {
        TestFolder folder;
        const auto before = startupRow(folder);
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        run.main->firstTimeForm()->CancelNew->click();
        run.settle();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QVERIFY(!run.main->ledger());
        QCOMPARE(startupRow(folder), before);
        QCOMPARE(QDir(folder.path()).entryList({"*Ledger.mdb"}), QStringList{"Ledger.mdb"});
    }

    // Two stored forms, a verifier and the plain text an earlier installation kept. In each row
    // the typed password differs from the stored one only in case.
    void passwordsMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("verifier") << MakePasswordVerifier("Open Sesame") << "oPEN sESAME";
        QTest::newRow("plain text of an earlier installation") << "Secret"
                                                               << "sEcReT";
    }
    void passwordsMatchWithoutRegardToCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        LedgerFolder folder;
        setPassword(folder, stored);
        Run run(folder);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        QVERIFY(form && form->isVisible());
        // The main window exists but stays hidden until the password is accepted.
        QVERIFY(!run.main->ledger()->isVisible());
        form->PasswordEntered->setFocus();
        QTest::keyClicks(form->PasswordEntered, typed);
        QTest::keyClick(form->PasswordEntered, Qt::Key_Return);
        run.settle();
        QVERIFY(!form->isVisible());
        QVERIFY(run.main->ledger()->isVisible());
        QVERIFY(!run.main->isFinished());
    }

    void noPasswordAsksNothing()
    {
        LedgerFolder folder;
        setPassword(folder, "");
        Run run(folder);
        run.main->start();
        QVERIFY(!run.main->passwordForm());
        QVERIFY(run.main->ledger()->isVisible());
    }

    // The form is shown and made active so that geometry, palette and focus are checked as they
    // really are on screen. okPlace is taken before the refusal so that OkDenied can be shown to
    // take the OK button's place.
    void aRefusedPasswordTurnsRedAndOffersExit()
    {
        LedgerFolder folder;
        setPassword(folder, MakePasswordVerifier("right"));
        const auto before = startupRow(folder);
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // No title bar, so no title-bar buttons under any window manager.
        QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QRect okPlace = form->OkButton->geometry();
        form->PasswordEntered->setText("wrong");
        form->OkButton->click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->Label->text(), QString("Access Denied!"));
        // As it is repainted: "&Exit" where "&OK" stood, the label whole and uncovered.
        QCOMPARE(form->OkDenied->text(), QString("&Exit"));
        QCOMPARE(form->OkDenied->geometry(), okPlace);
        QVERIFY(!form->Label->geometry().intersects(form->OkDenied->geometry()));
        QVERIFY(form->Label->width() >= form->Label->sizeHint().width());
        QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(form->OkButton->isHidden());
        QVERIFY(!form->OkDenied->isHidden());
        QCOMPARE(QApplication::focusWidget(), form->OkDenied);
        // After a refusal the field still keeps its length limit of PasswordMaxLength.
        QCOMPARE(form->PasswordEntered->maxLength(), PasswordMaxLength);
        // Esc does not get past it.
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(form->isVisible());

        // Exit ends with code 0 and sets AccessDenied, without asking whether to exit and without
        // changing the Startup row.
        form->OkDenied->click();
        run.settle();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QVERIFY(run.ctx.AccessDenied);
        QVERIFY(run.boxes.shown().isEmpty()); // no exit question
        QCOMPARE(startupRow(folder), before);
    }

    void theRightPasswordStillLetsInAfterARefusal()
    {
        LedgerFolder folder;
        setPassword(folder, MakePasswordVerifier("right"));
        Run run(folder);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        form->PasswordEntered->setText("wrong");
        // Calling the check directly refuses "wrong". Typing "RIGHT" then still lets the user in,
        // since case does not count.
        QVERIFY(!form->CheckStartupPassword());
        form->PasswordEntered->setText("RIGHT");
        QTest::keyClick(form->PasswordEntered, Qt::Key_Return);
        run.settle();
        QVERIFY(!form->isVisible());
        QVERIFY(run.main->ledger()->isVisible());
    }

    // A password put on the Acme ledger is not asked for. Only after the blank ledger gets one
    // does the second start show the form.
    void passwordIsReadFromTheBlankLedger()
    {
        LedgerFolder folder;
        const QString acme = folder.ledger;
        execSql(acme, "UPDATE \"Company Setup\" SET \"Password\" = 'ignored'");
        Run run(folder);
        run.main->start();
        QVERIFY(!run.main->passwordForm());
        setPassword(folder, "kept");
        Run second(folder);
        second.main->start();
        QVERIFY(second.main->passwordForm());
    }

    // Work files of creations, compactions and backups that were killed go at the next start,
    // when no other copy holds the folder; while one does, they may be its files and stay.
    void leftoverWorkFilesGoWhenNoOtherCopyRuns_data()
    {
        // In one row nothing else holds the folder; in the other a shared lock stands for a second
        // running copy.
        QTest::addColumn<bool>("otherCopy");
        QTest::newRow("alone") << false;
        QTest::newRow("another copy running") << true;
    }
    void leftoverWorkFilesGoWhenNoOtherCopyRuns()
    {
        QFETCH(bool, otherCopy);
        LedgerFolder folder;
        // Hidden work files of each kind: a creation's temporary copy, a new ledger's temporary
        // file and a reports file being rebuilt.
        const QStringList leftovers{".Acme 2004 Ledger.mdb.Zz09Yy.tmp", ".new ledger 77.tmp",
                                    ".ReportsNew.mdb.p0O9i8"};
        for (const QString& name : leftovers) {
            QFile f(QDir(folder.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Locked only in the "another copy running" row; otherwise this object holds nothing.
        AppFolderLock other(folder.path());
        if (otherCopy)
            QVERIFY(other.tryLock(AppFolderLock::Mode::Shared));
        Run run(folder);
        run.main->start();
        QVERIFY(run.main->ledger()->isVisible());
        // The ".*" filter together with QDir::Hidden lists only the dot files, so the leftovers
        // are counted and files that are not hidden are ignored.
        QStringList hidden = QDir(folder.path()).entryList({".*"}, QDir::Files | QDir::Hidden);
        // The lock, and the list of the ledgers opened last that the File menu shows.
        QStringList expected{".tavrel.lock", ".tavrel-recent"};
        if (otherCopy)
            expected << leftovers;
        hidden.sort();
        expected.sort();
        QCOMPARE(hidden, expected);
        // Held shared, as before: a third copy starts beside it.
        AppFolderLock third(folder.path());
        QVERIFY(third.tryLock(AppFolderLock::Mode::Shared));
    }

    // The lock path is a link to a file that does not exist yet. After the start that file still
    // does not exist, so the link was not followed and nothing was created through it.
    void lockFileThatIsASymbolicLinkEndsWithAMessage()
    {
        LedgerFolder folder;
        QTemporaryDir elsewhere;
        QVERIFY(
            QFile::link(elsewhere.filePath("lock"), QDir(folder.path()).filePath(".tavrel.lock")));
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QVERIFY(!run.main->ledger());
        QCOMPARE(run.boxes.shown().size(), 1);
        QVERIFY2(run.boxes.lastText().contains("The lock file \".tavrel.lock\"") &&
                     run.boxes.lastText().contains("symbolic link"),
                 qPrintable(run.boxes.lastText()));
        QCOMPARE(run.boxes.shown().first().icon, MsgIcon::Critical);
        QVERIFY(!QFileInfo::exists(elsewhere.filePath("lock")));
    }

    // While a Main runs, an exclusive lock is refused. Once the inner scope destroys that Run the
    // lock is free. When the repair side holds the lock exclusively, a new start ends with code 1
    // and names the repair utility.
    void theFolderLockKeepsTheRepairUtilityOut()
    {
        LedgerFolder folder;
        {
            Run run(folder);
            run.main->start();
            QVERIFY(run.main->ledger()->isVisible());
            AppFolderLock repair(folder.path());
            QVERIFY(!repair.tryLock(AppFolderLock::Mode::Exclusive));
        }
        AppFolderLock repair(folder.path());
        QVERIFY(repair.tryLock(AppFolderLock::Mode::Exclusive));
        Run blocked(folder);
        QSignalSpy finished(blocked.main.get(), &Main::finished);
        blocked.main->start();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QVERIFY(!blocked.main->ledger());
        QVERIFY(blocked.boxes.lastText().contains("repair utility"));
    }

    // Each missing file has its own exit code: 1 for the start-up settings, 2 for the blank
    // ledger. Only the blank ledger's name is expected in quotes.
    void missingFilesEndWithAMessage_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        QTest::newRow("start-up settings") << "LedgerStartup.mdb" << 1 << "LedgerStartup.mdb";
        QTest::newRow("blank ledger") << "Ledger.mdb" << 2 << "\"Ledger.mdb\"";
    }
    void missingFilesEndWithAMessage()
    {
        QFETCH(QString, removed);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        LedgerFolder folder;
        QVERIFY(QFile::remove(QDir(folder.path()).filePath(removed)));
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), exitCode);
        QCOMPARE(run.boxes.shown().size(), 1);
        QVERIFY2(run.boxes.lastText().contains(named), qPrintable(run.boxes.lastText()));
        QCOMPARE(run.boxes.shown().first().icon, MsgIcon::Critical);
        // The "Error 14:" prefix is expected only for the start-up settings file.
        if (exitCode == 1)
            QVERIFY(run.boxes.lastText().contains("Error 14:"));
    }

    // Both ledgers are put back to the first layout. The memo "Pay 1e3 quarterly" looks numeric,
    // so checking it afterwards shows that the upgrade kept it as text.
    void olderFilesAreBroughtUpToDateAtStartUp()
    {
        LedgerFolder folder;
        const QString acme = folder.ledger;
        const QString blank = folder.file(StoredFileName::DefaultLedger());
        for (const QString& path : {acme, blank})
            makeLedgerLayoutOne(path);
        execSql(acme, "UPDATE \"Mar Memo\" SET \"Memo\" = 'Pay 1e3 quarterly'");
        Run run(folder);
        run.main->start();
        QVERIFY(run.main->ledger() && run.main->ledger()->isVisible());
        QVERIFY(run.boxes.shown().isEmpty());
        for (const QString& path : {acme, blank}) {
            QCOMPARE(queryValue(path, "PRAGMA user_version").toInt(), Layouts::ledger().version);
            QCOMPARE(queryValue(path, "SELECT type FROM pragma_table_info('Mar Memo')").toString(),
                     QString("TEXT"));
        }
        QCOMPARE(queryValue(acme, "SELECT \"Memo\" FROM \"Mar Memo\"").toString(),
                 QString("Pay 1e3 quarterly"));
    }

    // The ledger file the settings name cannot be used: the program says why and offers to open
    // another ledger file (Yes), create one (No) or end (Cancel), instead of ending on every start.
    void anUnusableLedgerFileOffersAWayForward_data()
    {
        // Four ways the named ledger can be unusable: missing, an empty setting, a name leading
        // out of the folder, or a layout version later than the program knows.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "missing"
                                 << "\"Beta 2005 Ledger.mdb\", which the start-up "
                                    "settings name, is not in Tavrel's folder";
        QTest::newRow("setting empty") << "empty"
                                       << "the setting \"Ledger Data Base Name\" is empty";
        QTest::newRow("leading out of the folder")
            << "outside"
            << "Ledger.mdb\", which is not the name of a file in Tavrel's folder";
        QTest::newRow("later version") << "later"
                                       << "\"Beta 2005 Ledger.mdb\" was made by a later "
                                          "version of Tavrel";
    }
    void anUnusableLedgerFileOffersAWayForward()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        TestFolder folder;
        // A folder beside the application folder, removed with the test.
        const QString besideName = QFileInfo(folder.path()).fileName() + " outside";
        const QString beside = QFileInfo(folder.path()).dir().filePath(besideName);
        QVERIFY(QDir().mkpath(beside));
        const std::unique_ptr<const QString, void (*)(const QString*)> removeBeside(
            &beside, [](const QString* p) { QDir(*p).removeRecursively(); });
        // A real ledger outside the folder. Its bytes are recorded so the end of the test can show
        // it was never written.
        const QString outside = beside + "/Evil Ledger.mdb";
        folder.makeLedger("Acme", "2004");
        const QString beta = folder.file(folder.makeLedger("Beta", "2005"));
        QVERIFY(QFile::copy(beta, outside));
        const QString startup = folder.file(StoredFileName::Startup());
        // Each row breaks the setup in one way. The "outside" row sets the name "\..\<beside>\Evil
        // Ledger.mdb", which climbs out of the application folder.
        if (fault == "missing")
            QVERIFY(QFile::remove(beta));
        else if (fault == "empty")
            execSql(startup, "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ''");
        else if (fault == "later")
            execSql(beta, "PRAGMA user_version = 99");
        else // a name leading from the folder to a ledger file beside it
            execSql(startup, "UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ?1",
                    {QString("\\..\\" + besideName + "\\Evil Ledger.mdb")});
        QFile evil(outside);
        QVERIFY(evil.open(QIODevice::ReadOnly));
        const QByteArray outsideBefore = evil.readAll();
        evil.close();

        // Cancel ends the program and writes nothing.
        {
            // No answer is queued here, and the start is expected to end with a non-zero code and
            // leave the settings as they were.
            const auto before = startupRow(folder);
            Run run(folder);
            QSignalSpy finished(run.main.get(), &Main::finished);
            run.main->start();
            QCOMPARE(run.boxes.shown().size(), 1);
            QVERIFY2(run.boxes.lastText().contains(said), qPrintable(run.boxes.lastText()));
            QVERIFY(run.boxes.lastText().contains("Yes: open another ledger file."));
            QCOMPARE(run.boxes.shown().first().buttons, MsgButtons::YesNoCancel);
            QCOMPARE(finished.size(), 1);
            QVERIFY(finished.first().first().toInt() != 0);
            QCOMPARE(startupRow(folder), before);
        }
        // Yes: the open window; a cancelled open window asks again; then Acme is opened.
        {
            Run run(folder);
            // Two answers: Yes to the first question, and Yes again when cancelling the open
            // window (SSCommand2) asks once more, which is why two boxes are expected.
            run.boxes.answerNext(MsgAnswer::Yes);
            run.boxes.answerNext(MsgAnswer::Yes);
            run.main->start();
            QVERIFY(run.main->selectFileForm() && run.main->selectFileForm()->isVisible());
            run.main->selectFileForm()->SSCommand2()->click();
            run.settle();
            QCOMPARE(run.boxes.shown().size(), 2);
            QVERIFY(run.main->selectFileForm()->isVisible());
            QVERIFY(run.main->selectFileForm()->selectFile("Acme 2004 Ledger.mdb"));
            run.main->selectFileForm()->LoadFileButton()->click();
            run.settle();
            QVERIFY(run.main->ledger() && run.main->ledger()->isVisible());
            QCOMPARE(run.main->ledger()->windowTitle(), QString("Tavrel - Acme"));
            QVERIFY(!run.main->isFinished());
        }
        // The file outside the folder still holds exactly its earlier bytes.
        QVERIFY(evil.open(QIODevice::ReadOnly));
        QCOMPARE(evil.readAll(), outsideBefore);
    }

    // Answering No to the question about the missing Acme ledger opens the first-time form. The
    // new ledger then becomes the one the settings name.
    void anUnusableLedgerFileCanBeReplacedByANewOne()
    {
        TestFolder folder;
        QVERIFY(QFile::remove(folder.file(folder.makeLedger("Acme", "2004"))));
        Run run(folder);
        run.boxes.answerNext(MsgAnswer::No);
        run.main->start();
        FirstTimeForm* form = run.main->firstTimeForm();
        QVERIFY(form && form->isVisible());
        form->NewCompanyName->setText("Gamma");
        form->NewTaxYear->setText("2006");
        run.boxes.answerNext(MsgAnswer::Ok);
        form->CreateNewButton->click();
        run.settle();
        QVERIFY(run.main->ledger() && run.main->ledger()->isVisible());
        QCOMPARE(run.main->ledger()->windowTitle(), QString("Tavrel - Gamma"));
        QCOMPARE(queryValue(folder.file(StoredFileName::Startup()),
                            "SELECT \"Ledger Data Base Name\" FROM \"Startup\"")
                     .toString(),
                 QString("\\Gamma 2006 Ledger.mdb"));
    }

    // A stored month of 14 falls outside the twelve months. The window shows January with no
    // message and stores 0, so the stored month counts from 0 for January.
    void aMonthOutOfRangeShowsJanuary()
    {
        LedgerFolder folder;
        execSql(folder.file(StoredFileName::Startup()),
                "UPDATE \"Startup\" SET \"Last Month Used\" = 14");
        Run run(folder);
        run.main->start();
        QVERIFY(run.main->ledger()->isVisible());
        QCOMPARE(run.boxes.texts(), QStringList()); // silently
        QCOMPARE(ui(*run.main->ledger()).MonthCombo->currentText(), QString("January"));
        QCOMPARE(ui(*run.main->ledger()).MonthYearLabel->text(), QString("January 2004"));
        QCOMPARE(queryValue(folder.file(StoredFileName::Startup()),
                            "SELECT \"Last Month Used\" FROM \"Startup\"")
                     .toInt(),
                 0);
    }

    // Each row swaps one parameter of a verifier string for a larger value through a regular
    // expression.
    void aCostlyVerifierIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("costly");
        QTest::newRow("16 times the memory") << "m=\\d+"
                                             << "m=1048576";
        QTest::newRow("50 times the passes") << "t=\\d+"
                                             << "t=100";
    }
    void aCostlyVerifierIsRefusedWithAMessage()
    {
        QFETCH(QString, parameter);
        QFETCH(QString, costly);
        QString verifier = MakePasswordVerifier("right");
        verifier.replace(QRegularExpression(parameter), costly);
        LedgerFolder folder;
        setPassword(folder, verifier);
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        // The costly verifier is refused before any password form is shown, with a non-zero exit
        // code. CheckPassword refuses it too, even with the right password.
        QVERIFY(!run.main->passwordForm());
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toInt() != 0);
        QVERIFY2(run.boxes.lastText().contains("costlier than Tavrel uses"),
                 qPrintable(run.boxes.lastText()));
        QVERIFY(!CheckPassword("right", verifier));
    }

    // Without its Company Setup row the blank ledger gives no password to check, so the start
    // stops with a message before asking or showing the main window.
    void aBlankLedgerWithoutItsSetupRowStops()
    {
        LedgerFolder folder;
        setPassword(folder, MakePasswordVerifier("right"));
        execSql(folder.file(StoredFileName::DefaultLedger()), "DELETE FROM \"Company Setup\"");
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        QVERIFY(!run.main->passwordForm());
        QVERIFY(!run.main->ledger() || !run.main->ledger()->isVisible());
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toInt() != 0);
        QVERIFY2(run.boxes.lastText().contains("has no \"Company Setup\" row"),
                 qPrintable(run.boxes.lastText()));
    }
};

// The tests run under the program's own application object, as Ledger does.
int main(int argc, char** argv)
{
    // A LedgerApplication, so the tests go through the program's own exception handling and the
    // cast in anUnexpectedErrorEndsInAMessage succeeds.
    LedgerApplication app(argc, argv);
    // Fixes the logical DPI at 96, so pixel sizes in the geometry checks do not depend on the
    // screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup test;
    // Records the source directory for QFINDTESTDATA and similar lookups, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
