/*
 * Drives the Form1 utilities window end to end through clicks and key presses, and checks what it
 * says and does to the ledger files. Before each test, init builds a fresh TestFolder, a
 * DataFileUtilities on that folder and a shown Form1. Both of them report through WatchingBoxes.
 * It records which buttons and status text were visible when each box appeared, then hands the box
 * to ScriptedMessageBoxes, which gives the answers queued with answerNext. Tests compare the box
 * texts, exitRequested emissions and folder snapshots taken before and after. cleanup undoes the
 * static state a test may have changed.
 */
#include "controls/HelpKey.h"
#include "controls/HelpTopic.h"
#include "controls/HelpViewer.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/StoredFileName.h"
#include "dbrepair/DataFileUtilities.h"
#include "dbrepair/Form1.h"
#include "tests/dbrepair/RepairFixtures.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <sqlite3.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Passes every box on to the scripted boxes, recording what the window offered at that moment.
class WatchingBoxes : public MessageBoxes
{
public:
    // Window state captured at the moment one message box appears.
    struct Moment
    {
        // True when at least one of Command1 to Command3 is visible, so false means all three were
        // hidden while the box was up.
        bool buttonsVisible;
        bool statusVisible;
        // Status label text, e.g. "Repairing Database..." while a repair runs.
        QString status;
    };

    // Keeps only a reference, so the scripted boxes must outlive this object.
    explicit WatchingBoxes(ScriptedMessageBoxes& boxes) : m_boxes(boxes) {}
    // Set by init once the Form1 exists; show dereferences it, so no box may appear before that
    // assignment.
    Form1* form = nullptr;
    QList<Moment> moments;

    // Records the Moment before delegating, so moments and the scripted boxes' shown() grow in
    // step and index i of each describes the same box.
    MsgAnswer show(const QString& text, MsgButtons buttons, MsgIcon icon,
                   const QString& title) override
    {
        // isVisibleTo(form) reports the form's own hiding of its children, whatever the top-level
        // window's state.
        const auto* status = form->findChild<QLabel*>("StatusMsg");
        bool buttonShown = false;
        // The || stops the lookups once one visible button is found.
        for (const char* name : {"Command1", "Command2", "Command3"})
            buttonShown = buttonShown || form->findChild<QPushButton*>(name)->isVisibleTo(form);
        moments.append({buttonShown, status->isVisibleTo(form), status->text()});
        return m_boxes.show(text, buttons, icon, title);
    }

private:
    ScriptedMessageBoxes& m_boxes;
};

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFolder> folder;
    // Declaration order matters: boxes is built before watch, which refers to it. form is
    // destroyed before the utilities and watch it holds references to.
    ScriptedMessageBoxes boxes;
    WatchingBoxes watch{boxes};
    std::unique_ptr<DataFileUtilities> utilities;
    std::unique_ptr<Form1> form;

    // Buttons are found by object name, so the tests don't depend on the captions.
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }
    QLabel* status() const { return form->findChild<QLabel*>("StatusMsg"); }
    // Idle means all three buttons shown and the status label hidden. A failing QVERIFY here
    // returns only from this helper, though Qt still records the failure.
    void verifyIdle() const
    {
        for (const char* name : {"Command1", "Command2", "Command3"})
            QVERIFY(button(name)->isVisibleTo(form.get()));
        QVERIFY(!status()->isVisibleTo(form.get()));
    }

private slots:
    // Runs before every test function and before every data row.
    void init()
    {
        folder = std::make_unique<TestFolder>();
        // boxes and watch are members reused across tests, so queued answers and old records must
        // be dropped here.
        boxes.clear();
        watch.moments.clear();
        utilities = std::make_unique<DataFileUtilities>(folder->path(), watch);
        form = std::make_unique<Form1>(*utilities, watch);
        watch.form = form.get();
        form->show();
    }
    void cleanup()
    {
        form.reset();
        // The workspace is static and outlives each Form1, so it has to be closed after every
        // test.
        DBEngine::CloseWorkspace();
        // Puts back the 5000 that repairFailingAtTheSecondFile lowers to 100, since the setting is
        // static.
        Database::setBusyTimeout(5000);
    }

    // F1 shows the utilities' chapter of Tavrel's help.
    void f1ShowsTheUtilitiesChapter()
    {
        // The viewer is tied to the form and to the shipped help file; F1 is then pressed on a
        // button, not the form, and must still reach the Repair topic.
        HelpViewer help;
        help.InitHelp(form.get(), QDir(shippedFolder()).filePath(QStringLiteral("Ledger.HLP")));
        const HelpKey key(help);
        QTest::keyClick(button("Command1"), Qt::Key_F1);
        QVERIFY(help.isShown());
        QCOMPARE(help.shownTopic(), HelpTopic::Repair);
        QVERIFY(help.window()->toPlainText().contains(
            QStringLiteral("The database utilities (dbrepair)")));
        // Asking for help must raise no message box.
        QVERIFY(boxes.shown().isEmpty());
    }

    // Captions, tool tips, font, colour and frame are compared exactly, including the doubled
    // spaces in the compact tool tip.
    void windowAsTheUserSeesIt()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Tavrel Database Utilities"));
        QCOMPARE(Form1::Title(), QStringLiteral("Tavrel Database Utilities"));
        QCOMPARE(button("Command1")->text(), QStringLiteral("&Repair Database"));
        QCOMPARE(button("Command1")->toolTip(),
                 QStringLiteral("Repairs damaged files due to power failures or data corruption."));
        QCOMPARE(button("Command2")->text(), QStringLiteral("&Compact Database"));
        QCOMPARE(button("Command2")->toolTip(),
                 QStringLiteral("Compacts and sorts data base which will  reclaim drive space.  "
                                "Can also speed up data base access."));
        QCOMPARE(button("Command3")->text(), QStringLiteral("&Exit"));
        QVERIFY(button("Command3")->toolTip().isEmpty());
        QVERIFY(status()->font().bold());
        QCOMPARE(status()->font().pointSize(), 12);
        QCOMPARE(status()->alignment(), Qt::AlignCenter);
        QCOMPARE(form->palette().color(QPalette::Window), QColor(0, 128, 128));
        // None of the close, minimize or maximize hints may be set.
        QVERIFY(!(form->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowMaximizeButtonHint)));
        // Equal minimum and maximum sizes make the window non-resizable.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        verifyIdle();

        QSignalSpy exits(form.get(), &Form1::exitRequested);
        // Escape must leave the window open; only Exit hides it and emits exitRequested with 0.
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QTest::mouseClick(button("Command3"), Qt::LeftButton);
        QCOMPARE(exits.size(), 1);
        QCOMPARE(exits.first().first().toInt(), 0);
        QVERIFY(!form->isVisible());
    }

    void closeBoxEndsTheProgramLikeExit()
    {
        // A window manager that still draws a close box (or Alt+F4) ends the program the way
        // "&Exit" does, instead of leaving a window that cannot be closed.
        QSignalSpy exits(form.get(), &Form1::exitRequested);
        // close() returning true means the close was accepted rather than ignored.
        QVERIFY(form->close());
        QCOMPARE(exits.size(), 1);
        QCOMPARE(exits.first().first().toInt(), 0);
        QVERIFY(!form->isVisible());
    }

    void newLedgerName()
    {
        // In a fresh folder, Repair shows no box at all, while Compact asks, reports success and
        // still leaves the snapshot unchanged.
        const auto before = snapshot(folder->path());
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList());
        verifyIdle();

        boxes.answerNext(MsgAnswer::Ok);
        QTest::mouseClick(button("Command2"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList({"Begin database Compacting...",
                                             "Database compacted successfully..."}));
        QCOMPARE(boxes.shown().first().buttons, MsgButtons::OkCancel);
        QCOMPARE(boxes.shown().first().icon, MsgIcon::None);
        // The question is shown with every button hidden. By the success note the status label is
        // already hidden again.
        QVERIFY(!watch.moments.first().buttonsVisible);
        QVERIFY(!watch.moments.last().statusVisible);
        verifyIdle();
        QCOMPARE(snapshot(folder->path()), before);
    }

    // Each row runs with its own init and cleanup.
    void cancelTouchesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("question");
        QTest::newRow("repair") << "Command1"
                                << "Begin database Repair...";
        QTest::newRow("compact") << "Command2"
                                 << "Begin database Compacting...";
    }
    void cancelTouchesNothing()
    {
        QFETCH(QString, command);
        QFETCH(QString, question);
        makeLedgerWithEntries(*folder);
        const auto before = snapshot(folder->path());
        // Cancelling the question must end the command before any second box or any file change.
        boxes.answerNext(MsgAnswer::Cancel);
        // button takes a const char*; the temporary QByteArray lives until the end of this full
        // expression.
        QTest::mouseClick(button(command.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{question});
        QCOMPARE(boxes.shown().first().buttons, MsgButtons::OkCancel);
        QVERIFY(!watch.moments.first().buttonsVisible);
        verifyIdle();
        QCOMPARE(snapshot(folder->path()), before);
    }

    void compactAndRepairALedger()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QList<QVariantList> content = ledgerContent(folder->file(stored));
        // Alt mnemonics only reach an active window, so the test waits for activation first.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        boxes.answerNext(MsgAnswer::Ok);
        // A mnemonic presses its button visibly, which clicks it a moment later.
        QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
        // QTRY_COMPARE polls because the animated press clicks the button only after the key event
        // returns.
        QTRY_COMPARE(boxes.texts(), QStringList({"Begin database Compacting...",
                                                 "Database compacted successfully..."}));
        verifyIdle();
        // Compacting leaves LedgerOld.mdb behind, while the ledger's rows stay equal to those read
        // before.
        QVERIFY(QFile::exists(folder->file("\\LedgerOld.mdb")));
        QCOMPARE(ledgerContent(folder->file(stored)), content);

        boxes.clear();
        boxes.answerNext(MsgAnswer::Ok);
        QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(boxes.texts(), QStringList({"Begin database Repair...",
                                                 "Database repaired successfully..."}));
        verifyIdle();
        QCOMPARE(ledgerContent(folder->file(stored)), content);
    }

    void repairFailingAtTheSecondFile()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        // The third file is damaged: a repair that reached it would rebuild it.
        const QString reports = folder->file(StoredFileName::Reports());
        // Adds 2000 rows, from 'staged entry 00001' to 'staged entry 02000', so the table spans
        // leaf pages for damageLeafPages to corrupt.
        execSql(reports, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2000) INSERT INTO \"Income Summary\" (\"Description\") "
                         "SELECT printf('staged entry %05d', i) FROM n");
        damageLeafPages(reports, "Income Summary", 1);
        // Another program writes to the start-up settings: they can be read, not repaired.
        Database::setBusyTimeout(100);
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(folder->file(StoredFileName::Startup())), &other),
                 SQLITE_OK);
        // BEGIN IMMEDIATE takes SQLite's reserved lock: other connections can still read the file
        // but cannot write it.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto before = snapshot(folder->path());

        boxes.answerNext(MsgAnswer::Ok);
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        // The click runs the whole repair, including its boxes, before returning, so the lock is
        // held throughout and released only here.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        // Only the question and the in-use note appear; no success box follows.
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY2(boxes.lastText().contains("\"LedgerStartup.mdb\" is in use by another user"),
                 qPrintable(boxes.lastText()));
        QCOMPARE(boxes.shown().last().icon, MsgIcon::None);
        // The in-use note appears mid-repair, with the buttons still hidden and the status label
        // showing.
        QVERIFY(!watch.moments.last().buttonsVisible);
        QVERIFY(watch.moments.last().statusVisible);
        QCOMPARE(watch.moments.last().status, QStringLiteral("Repairing Database..."));
        verifyIdle();
        const auto after = snapshot(folder->path());
        // Reports.mdb and Accts Report.mdb are untouched and no .damaged copy exists, so the
        // repair stopped before the third file.
        QCOMPARE(after.value("Reports.mdb"), before.value("Reports.mdb"));
        QCOMPARE(after.value("Accts Report.mdb"), before.value("Accts Report.mdb"));
        QVERIFY(!after.contains("Reports.mdb.damaged"));
        // The ledger, repaired first, passes SQLite's integrity check.
        QCOMPARE(queryValue(folder->file(stored), "PRAGMA integrity_check").toString(), "ok");
    }

    void missingStartupSettingsEndTheProgram_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("questions");
        // Repair reports the missing file before asking anything, while Compact asks first; hence
        // 0 and 1 questions before the final box.
        QTest::newRow("repair") << "Command1" << 0;
        QTest::newRow("compact") << "Command2" << 1;
    }
    void missingStartupSettingsEndTheProgram()
    {
        QFETCH(QString, command);
        QFETCH(int, questions);
        QVERIFY(QFile::remove(folder->file(StoredFileName::Startup())));
        QSignalSpy exits(form.get(), &Form1::exitRequested);
        boxes.answerNext(MsgAnswer::Ok);
        QTest::mouseClick(button(command.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(boxes.shown().size(), questions + 1);
        QVERIFY2(boxes.lastText().contains("LedgerStartup.mdb"), qPrintable(boxes.lastText()));
        QCOMPARE(exits.size(), 1);
        // A missing settings file ends the program with code 1 and hides the window.
        QCOMPARE(exits.first().first().toInt(), 1);
        QVERIFY(!form->isVisible());
    }

    void damagedStartupSettingsAreRepaired_data()
    {
        QTest::addColumn<int>("ledgers");
        QTest::addColumn<QString>("expectedName");
        // With one ledger, the rebuilt settings name it and take its company and year. With two
        // ledgers, the name is NEW and both fields are empty.
        QTest::newRow("one ledger in the folder") << 1 << "\\Acme 2004 Ledger.mdb";
        QTest::newRow("two ledgers in the folder") << 2 << "NEW";
    }
    void damagedStartupSettingsAreRepaired()
    {
        QFETCH(int, ledgers);
        QFETCH(QString, expectedName);
        makeLedgerWithEntries(*folder);
        if (ledgers == 2)
            folder->makeLedger("Other", "2005");
        QFile startup(folder->file(StoredFileName::Startup()));
        QVERIFY(startup.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'x' are not an SQLite database, so the settings file cannot be read.
        startup.write(QByteArray(4096, 'x'));
        startup.close();
        QSignalSpy exits(form.get(), &Form1::exitRequested);

        // Compacting points to the repair.
        boxes.answerNext(MsgAnswer::Ok);
        // Compact refuses, names the damaged file and points to Repair, but does not end the
        // program.
        QTest::mouseClick(button("Command2"), Qt::LeftButton);
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY2(boxes.lastText().contains("LedgerStartup.mdb") &&
                     boxes.lastText().contains("\"Repair Database\""),
                 qPrintable(boxes.lastText()));
        QCOMPARE(exits.size(), 0);
        verifyIdle();

        boxes.clear();
        boxes.answerNext(MsgAnswer::Ok);
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        QCOMPARE(boxes.texts().first(), QStringLiteral("Begin database Repair..."));
        QVERIFY2(boxes.texts().at(1).contains("\"LedgerStartup.mdb\" was damaged"),
                 qPrintable(boxes.texts().at(1)));
        QCOMPARE(boxes.lastText(), QStringLiteral("Database repaired successfully..."));
        QCOMPARE(exits.size(), 0);
        verifyIdle();
        const QString path = folder->file(StoredFileName::Startup());
        // The rebuilt settings row also has Last Month Used set to 0.
        QCOMPARE(queryRows(path, "SELECT \"Ledger Data Base Name\", \"Company Name\", "
                                 "\"Tax Year\", \"Last Month Used\" FROM \"Startup\""),
                 QList<QVariantList>(
                     {{expectedName, ledgers == 1 ? "Acme" : "", ledgers == 1 ? "2004" : "", 0}}));
        // The damaged original is kept next to the rebuilt file under a .damaged suffix.
        QVERIFY(QFile::exists(path + ".damaged"));
    }

    void salvageIsToldBeforeSuccess()
    {
        const QString stored = makeLedgerWithEntries(*folder);
        const QString ledger = folder->file(stored);
        // damagePage returns the number of rows it destroyed; here that is the single Company
        // Setup row.
        const qint64 lost = damagePage(ledger, "Company Setup", "leaf", 0);
        QCOMPARE(lost, 1);
        boxes.answerNext(MsgAnswer::Ok);
        QTest::mouseClick(button("Command1"), Qt::LeftButton);
        // There are three boxes: the question, the salvage note and then the success message, in
        // that order.
        QCOMPARE(boxes.texts().size(), 3);
        QVERIFY2(boxes.texts().at(1).contains("Made anew: the company setup"),
                 qPrintable(boxes.texts().at(1)));
        QCOMPARE(boxes.lastText(), QStringLiteral("Database repaired successfully..."));
        QCOMPARE(queryRows(ledger, "SELECT \"Company Name\", \"Tax Year\" FROM \"Company Setup\""),
                 QList<QVariantList>({{"Acme", "2004"}}));
        // The repair writes a text report named after the ledger into the same folder.
        QVERIFY(QFile::exists(QDir(folder->path()).filePath("Acme 2004 Ledger repair report.txt")));
    }
};

// QTEST_MAIN supplies main with an application object; the moc include is needed because Q_OBJECT
// is declared in this .cpp file.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
