#include "AccountsSpread.h"
#include "AppContext.h"
#include "AppFolderLock.h"
#include "FirstTimeForm.h"
#include "Ledger.h"
#include "LedgerApplication.h"
#include "Main.h"
#include "PasswordForm.h"
#include "PasswordVerifier.h"
#include "ScriptedMessageBoxes.h"
#include "StoredFileName.h"
#include "TestFolder.h"
#include "frmSplash.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <stdexcept>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// A field whose key handler fails on "x" with an exception nothing in it catches.
class FailingField final : public QLineEdit
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_X)
            throw std::overflow_error("currency amount out of range");
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        AppContext ctx;
        ScriptedMessageBoxes boxes;
        std::unique_ptr<Main> main;
        explicit Run(const TestFolder& folder)
        {
            ctx.folder = folder.path();
            ctx.clock = std::make_shared<FixedClock>(QDate(2004, 3, 9));
            main = std::make_unique<Main>(ctx, boxes);
        }
        void settle() { QCoreApplication::processEvents(); }
    };
    static QList<QVariantList> startupRow(const TestFolder& folder)
    {
        return queryRows(folder.file(StoredFileName::Startup()), "SELECT * FROM \"Startup\"");
    }
    static void setPassword(const TestFolder& folder, const QString& stored)
    {
        execSql(folder.file(StoredFileName::DefaultLedger()),
                "UPDATE \"Company Setup\" SET \"Password\" = ?1", {stored});
    }

private slots:
    void initTestCase() { QApplication::setApplicationVersion(TAVREL_VERSION); }

    // The program's application object turns an exception that escapes a window's handler into
    // a message; the window goes on working.
    void anUnexpectedErrorEndsInAMessage()
    {
        auto* app = qobject_cast<LedgerApplication*>(qApp);
        QVERIFY(app);
        ScriptedMessageBoxes boxes;
        app->setMessageBoxes(&boxes);
        FailingField field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::keyClick(&field, Qt::Key_X);
        QTest::keyClicks(&field, "ab");
        app->setMessageBoxes(nullptr);
        QCOMPARE(boxes.texts(), QStringList{LedgerApplication::unexpectedErrorMessage(
                                    "currency amount out of range")});
        QCOMPARE(boxes.shown().first().icon, MsgIcon::Critical);
        QCOMPARE(field.text(), QString("ab"));
    }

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
        run.boxes.answerNext(MsgAnswer::Ok);
        form->CreateNewButton->click();
        run.settle();
        Ledger* w = run.main->ledger();
        QVERIFY(w && w->isVisible());
        QVERIFY(!run.main->splash()->isVisible());
        QCOMPARE(w->windowTitle(), QString("Tavrel - Acme"));
        QCOMPARE(w->MonthCombo->currentText(), QString("January"));
        QCOMPARE(w->SSTab1->currentIndex(), 0);
        QCOMPARE(w->MonthYearLabel->text(), QString("January 2004"));
        QCOMPARE(w->accountsSpread->text(1, 4), QString("1"));
        QCOMPARE(w->accountsSpread->text(1, 109), QString("89"));
        QCOMPARE(queryValue(folder.file("\\Acme 2004 Ledger.mdb"),
                            "SELECT \"Company Name\" FROM \"Company Setup\"").toString(),
                 QString("Acme"));

        // The next start goes straight to the main window.
        Run next(folder);
        next.main->start();
        QVERIFY(!next.main->firstTimeForm());
        QVERIFY(next.main->ledger() && next.main->ledger()->isVisible());
        QCOMPARE(next.main->ledger()->windowTitle(), QString("Tavrel - Acme"));
    }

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

    void passwordsMatchWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("verifier") << MakePasswordVerifier("Open Sesame") << "oPEN sESAME";
        QTest::newRow("plain text of an earlier installation") << "Secret" << "sEcReT";
    }
    void passwordsMatchWithoutRegardToCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        setPassword(folder, stored);
        Run run(folder);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        QVERIFY(form && form->isVisible());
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
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        setPassword(folder, "");
        Run run(folder);
        run.main->start();
        QVERIFY(!run.main->passwordForm());
        QVERIFY(run.main->ledger()->isVisible());
    }

    void aRefusedPasswordTurnsRedAndOffersExit()
    {
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        setPassword(folder, MakePasswordVerifier("right"));
        const auto before = startupRow(folder);
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->PasswordEntered->setText("wrong");
        form->OkButton->click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->Label->text(), QString("Access Denied!"));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::red));
        QVERIFY(form->OkButton->isHidden());
        QVERIFY(!form->OkDenied->isHidden());
        QCOMPARE(QApplication::focusWidget(), form->OkDenied);
        QCOMPARE(form->PasswordEntered->maxLength(), PasswordMaxLength);
        // Esc does not get past it.
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(form->isVisible());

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
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        setPassword(folder, MakePasswordVerifier("right"));
        Run run(folder);
        run.main->start();
        PasswordForm* form = run.main->passwordForm();
        form->PasswordEntered->setText("wrong");
        QVERIFY(!form->CheckStartupPassword());
        form->PasswordEntered->setText("RIGHT");
        QTest::keyClick(form->PasswordEntered, Qt::Key_Return);
        run.settle();
        QVERIFY(!form->isVisible());
        QVERIFY(run.main->ledger()->isVisible());
    }

    void passwordIsReadFromTheBlankLedger()
    {
        TestFolder folder;
        const QString acme = folder.file(folder.makeLedger("Acme", "2004"));
        execSql(acme, "UPDATE \"Company Setup\" SET \"Password\" = 'ignored'");
        Run run(folder);
        run.main->start();
        QVERIFY(!run.main->passwordForm());
        setPassword(folder, "kept");
        Run second(folder);
        second.main->start();
        QVERIFY(second.main->passwordForm());
    }

    void theFolderLockKeepsTheRepairUtilityOut()
    {
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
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

    void missingFilesEndWithAMessage_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        QTest::newRow("start-up settings") << "LedgerStartup.mdb" << 1 << "LedgerStartup.mdb";
        QTest::newRow("ledger file") << "Acme 2004 Ledger.mdb" << 2 << "Acme 2004 Ledger.mdb";
        QTest::newRow("blank ledger") << "Ledger.mdb" << 2 << "\"Ledger.mdb\"";
    }
    void missingFilesEndWithAMessage()
    {
        QFETCH(QString, removed);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        TestFolder folder;
        folder.makeLedger("Acme", "2004");
        QVERIFY(QFile::remove(QDir(folder.path()).filePath(removed)));
        Run run(folder);
        QSignalSpy finished(run.main.get(), &Main::finished);
        run.main->start();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), exitCode);
        QCOMPARE(run.boxes.shown().size(), 1);
        QVERIFY2(run.boxes.lastText().contains(named), qPrintable(run.boxes.lastText()));
        QCOMPARE(run.boxes.shown().first().icon, MsgIcon::Critical);
        if (exitCode == 1)
            QVERIFY(run.boxes.lastText().contains("Error 14:"));
    }
};

// The tests run under the program's own application object, as Ledger does.
int main(int argc, char** argv)
{
    LedgerApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
