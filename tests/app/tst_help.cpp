// The help file against the program: F1 in every window shows that window's chapter of
// "Ledger.HLP", and every access key the help tells the user to press is the key of the button,
// field, tab or menu item the help names.
#include "accessories/Calculator.h"
#include "accessories/frmAbout.h"
#include "app/Ledger.h"
#include "app/ModelessWindows.h"
#include "app/PasswordForm.h"
#include "app/frmSplash.h"
#include "controls/HelpTopic.h"
#include "data/DBEngine.h"
#include "data/PasswordVerifier.h"
#include "dbrepair/DataFileUtilities.h"
#include "dbrepair/Form1.h"
#include "files/FirstTimeForm.h"
#include "import/ImportRulesWindow.h"
#include "import/ImportWindow.h"
#include "journal/FindForm.h"
#include "reports/ChartsWindow.h"
#include "reports/ReportControl.h"
#include "reports/ReportMenu.h"
#include "reports/ReportPreview.h"
#include "reports/RptForm.h"
#include "setup/SetupForm.h"
#include "tests/app/LedgerControls.h"
#include "tests/app/LedgerWindowFixture.h"
#include "tests/import/StatementSamples.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocumentFragment>

#include <map>
#include <memory>
#include <set>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

LedgerControls ui(const QWidget& w)
{
    return LedgerControls(w);
}

QString shippedHelp()
{
    QFile file(QDir(shippedFolder()).filePath(u"Ledger.HLP"_s));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the shipped Ledger.HLP cannot be read");
    return QString::fromUtf8(file.readAll());
}

// The chapters of the help: an anchor that a heading follows.
std::set<int> chaptersOf(const QString& html)
{
    std::set<int> chapters;
    static const QRegularExpression chapter(u"<a name=\"(\\d+)\"></a>\\s*<h[12]"_s);
    for (const auto& m : chapter.globalMatch(html))
        chapters.insert(m.captured(1).toInt());
    return chapters;
}

// A caption as the user reads it, and the letter underlined in it ('&' before it; "&&" is an '&').
struct Caption
{
    QString text;
    QChar key;
};

Caption captionOf(const QString& withAmpersands)
{
    Caption c;
    for (qsizetype i = 0; i < withAmpersands.size(); ++i) {
        if (withAmpersands[i] == u'&' && i + 1 < withAmpersands.size()) {
            ++i;
            if (withAmpersands[i] != u'&' && c.key.isNull())
                c.key = withAmpersands[i].toUpper();
        }
        c.text += withAmpersands[i];
    }
    c.text = c.text.simplified();
    if (c.text.endsWith(u':'))
        c.text.chop(1);
    return c;
}

// Every caption of a window with its access key: buttons, boxes, labels of fields, tabs, the
// menus and their items ("File > Open"). A tool bar's buttons have none (they show no '&').
class AccessKeys
{
public:
    void addWindow(const QWidget* window)
    {
        for (const auto* b : window->findChildren<QAbstractButton*>())
            add(b->text());
        for (const auto* g : window->findChildren<QGroupBox*>())
            add(g->title());
        for (const auto* l : window->findChildren<QLabel*>())
            if (l->buddy())
                add(l->text());
        for (const auto* t : window->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
        for (const auto* bar : window->findChildren<QMenuBar*>())
            for (const QAction* top : bar->actions())
                if (top->menu())
                    addMenu(top->menu());
    }
    bool has(const QString& text, QChar key) const
    {
        const auto it = m_keys.find(text);
        return it != m_keys.end() && it->second.count(key);
    }

private:
    void add(const QString& text, const QString& prefix = {}, QChar prefixKey = {})
    {
        Caption c = captionOf(text);
        if (c.key.isNull())
            return;
        // A caption that goes on to say more ("Beside last year (2003)", "Lines (Space: ...)")
        // is named by its first words.
        if (prefix.isEmpty() && c.text.contains(u" ("_s))
            m_keys[c.text.left(c.text.indexOf(u" ("_s))].insert(c.key);
        m_keys[prefix.isEmpty() ? c.text : prefix + u" > "_s + c.text].insert(
            prefixKey.isNull() ? c.key : prefixKey);
        if (!prefix.isEmpty())
            m_items[prefix + u" > "_s + c.text].insert(c.key);
    }
    void addMenu(const QMenu* menu)
    {
        const Caption title = captionOf(menu->title());
        add(menu->title());
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                add(a->text(), title.text, title.key);
    }

public:
    bool hasItem(const QString& path, QChar menuKey, QChar itemKey) const
    {
        const auto it = m_items.find(path);
        return has(path, menuKey) && it != m_items.end() && it->second.count(itemKey);
    }

private:
    std::map<QString, std::set<QChar>> m_keys;
    std::map<QString, std::set<QChar>> m_items;
};

// Every window of the program, open at once on one ledger, each with the field F1 is pressed in
// and the chapter that must show.
struct EveryWindow
{
    LedgerWindowFixture f;
    Ledger* w = nullptr;
    std::unique_ptr<frmSplash> splash;
    std::unique_ptr<PasswordForm> password;
    std::unique_ptr<FirstTimeForm> firstTime;
    std::unique_ptr<ImportWindow> import;
    std::unique_ptr<ImportWindow> importOfx;
    std::unique_ptr<DataFileUtilities> utilities;
    std::unique_ptr<Form1> repair;

    struct Place
    {
        const char* what;
        QWidget* field;
        int topic;
    };
    QList<Place> places;
    QList<const QWidget*> windows;

    EveryWindow()
    {
        execSql(f.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Paper' WHERE "
                          "\"Account Number\" = 12");
        // The help, its pictures and the report templates as the build ships them.
        f.ctx.programFolder = shippedFolder();
        w = &f.open();
        const LedgerControls c = ui(*w);
        places << Place{"month list", c.MonthCombo, HelpTopic::MainWindow}
               << Place{"accounts grid", c.accountsSpread, HelpTopic::Accounts}
               << Place{"income day", c.IncomeTab->dayField(), HelpTopic::Income}
               << Place{"expense day", c.ExpenseTab->dayField(), HelpTopic::Expenses};
        w->ShowMonthMemo();
        places << Place{"memo",
                        c.MemoFrame->focusWidget() ? c.MemoFrame->focusWidget() : c.MemoFrame,
                        HelpTopic::Memo};
        windows << w;

        w->ShowCalculator();
        addWindow("calculator", w->companions().calculator(), HelpTopic::Calculator);
        w->ShowSetup();
        SetupForm* setup = w->companions().setupForm();
        addWindow("setup", setup, HelpTopic::Setup);
        places << Place{"backup", setup->findChild<QWidget*>(u"StartButton"_s), HelpTopic::Backup};
        w->findChild<QAction*>(u"About"_s)->trigger();
        addWindow("about", w->companions().aboutBox(), HelpTopic::About);
        w->ShowFind();
        addWindow("find", w->findChild<FindForm*>(u"FindForm"_s), HelpTopic::Find);
        // The chart of accounts report closes the report window: it comes first.
        w->findChild<QAction*>(u"ChartOfAccounts"_s)->trigger();
        addWindow("report preview", w->reports().CrystalReport1().preview(),
                  HelpTopic::ReportPreview);
        w->findChild<QAction*>(u"FinanceReport"_s)->trigger();
        addWindow("reports", w->reports().reportWindow(), HelpTopic::Reports);
        w->findChild<QAction*>(u"Charts"_s)->trigger();
        addWindow("charts", w->reports().chartsWindow(), HelpTopic::Charts);
        w->OpenLedgerFile();
        addWindow("open", c.selectFileForm(), HelpTopic::OpenLedger);
        w->CreateNewLedgerFile();
        addWindow("create new", c.newFileForm(), HelpTopic::NewLedger);

        splash = std::make_unique<frmSplash>();
        addWindow("splash", splash.get(), HelpTopic::Contents);
        password = std::make_unique<PasswordForm>(MakePasswordVerifier(u"secret"_s));
        addWindow("password", password.get(), HelpTopic::Password);
        firstTime = std::make_unique<FirstTimeForm>(f.ctx, f.boxes, nullptr);
        addWindow("first start", firstTime.get(), HelpTopic::NewLedger);
        import = std::make_unique<ImportWindow>(DBEngine::OpenDatabase(f.ledger), 2004,
                                                QDate(2004, 4, 2), f.boxes);
        if (!import->openStatement(
                samples::writeFile(f.folder.path(), u"s.csv"_s, samples::debitCredit)))
            qFatal("the sample statement cannot be opened");
        addWindow("import", import.get(), HelpTopic::Import);
        import->ShowRules();
        addWindow("import rules", import->findChild<ImportRulesWindow*>(), HelpTopic::ImportRules);
        // An OFX statement's preview has fields of its own.
        importOfx = std::make_unique<ImportWindow>(DBEngine::OpenDatabase(f.ledger), 2004,
                                                   QDate(2004, 4, 2), f.boxes);
        if (!importOfx->openStatement(
                samples::writeFile(f.folder.path(), u"s.ofx"_s, samples::ofx)))
            qFatal("the sample OFX statement cannot be opened");
        addWindow("import of OFX", importOfx.get(), HelpTopic::Import);
        // The repair utility is a program of its own: its keys are in the help too.
        utilities = std::make_unique<DataFileUtilities>(f.folder.path(), f.boxes);
        repair = std::make_unique<Form1>(*utilities, f.boxes);
        windows << repair.get();
    }
    ~EveryWindow()
    {
        import.reset();
        importOfx.reset();
        DBEngine::CloseWorkspace();
    }

    void addWindow(const char* what, QWidget* window, int topic)
    {
        if (!window)
            qFatal("the %s window did not open: %s", what,
                   qPrintable(f.boxes.texts().join(u" | "_s)));
        window->show();
        places << Place{what, window->focusWidget() ? window->focusWidget() : window, topic};
        windows << window;
    }
};

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowsF1ShowsItsChapter()
    {
        EveryWindow e;
        const std::set<int> chapters = chaptersOf(shippedHelp());
        QStringList wrong;
        for (const auto& place : e.places) {
            QTest::keyClick(place.field, Qt::Key_F1);
            if (!e.w->help().isShown() || e.w->help().shownTopic() != place.topic ||
                !chapters.count(place.topic))
                wrong << u"%1: shown %2, its chapter %3%4"_s.arg(QLatin1StringView(place.what))
                             .arg(e.w->help().shownTopic())
                             .arg(place.topic)
                             .arg(chapters.count(place.topic) ? u""_s : u" (not in the help)"_s);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
        // The chapter shown is the one asked for, with its heading at the top of the window.
        QTest::keyClick(e.w->companions().calculator(), Qt::Key_F1);
        QVERIFY(e.w->help().window()->toPlainText().contains(u"The calculator"_s));
    }

    void everyChapterHasAHeadingAndTheContentsListsIt()
    {
        const QString html = shippedHelp();
        const std::set<int> chapters = chaptersOf(html);
        const std::set<int> topics = {
            HelpTopic::Contents,   HelpTopic::MainWindow,    HelpTopic::Accounts,
            HelpTopic::Income,     HelpTopic::Expenses,      HelpTopic::Memo,
            HelpTopic::NewLedger,  HelpTopic::OpenLedger,    HelpTopic::Keys,
            HelpTopic::UndoRedo,   HelpTopic::Find,          HelpTopic::Amounts,
            HelpTopic::Reports,    HelpTopic::ReportPreview, HelpTopic::Charts,
            HelpTopic::Setup,      HelpTopic::Password,      HelpTopic::Backup,
            HelpTopic::Import,     HelpTopic::ImportRules,   HelpTopic::NextYear,
            HelpTopic::Calculator, HelpTopic::About,         HelpTopic::DataFolder,
            HelpTopic::Server,     HelpTopic::Repair,        HelpTopic::Messages};
        QStringList missing;
        for (int t : topics) {
            if (!chapters.count(t))
                missing << u"chapter %1"_s.arg(t);
            if (t != HelpTopic::Contents && !html.contains(u"href=\"#%1\""_s.arg(t)))
                missing << u"contents entry %1"_s.arg(t);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
        // Every link inside the help leads to a chapter or a place of it.
        static const QRegularExpression link(u"href=\"#([^\"]+)\""_s);
        for (const auto& m : link.globalMatch(html))
            QVERIFY2(html.contains(u"<a name=\"%1\">"_s.arg(m.captured(1))),
                     qPrintable(m.captured(1)));
        // The pictures the help shows lie beside it.
        static const QRegularExpression picture(u"<img src=\"([^\"]+)\""_s);
        for (const auto& m : picture.globalMatch(html))
            QVERIFY2(QFileInfo::exists(QDir(shippedFolder()).filePath(m.captured(1))),
                     qPrintable(m.captured(1)));
    }

    // "<b>Delete Entry</b> (Alt+D)" names a caption and its key; "<b>File &gt; Open</b>
    // (Alt+F, O)" a menu and its item. Every "Alt+" of the help is written so, and each exists.
    void everyAccessKeyTheHelpNamesExists()
    {
        EveryWindow e;
        AccessKeys keys;
        for (const QWidget* window : e.windows)
            keys.addWindow(window);
        const QString html = shippedHelp();
        static const QRegularExpression mention(
            u"<b>([^<]+)</b>\\s*\\(Alt\\+([A-Z0-9])(?:, ([A-Z0-9]))?\\)"_s);
        QStringList missing;
        qsizetype named = 0;
        for (const auto& m : mention.globalMatch(html)) {
            ++named;
            const QString caption =
                captionOf(QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText()).text;
            const QChar key = m.captured(2).at(0);
            const bool found = m.captured(3).isEmpty()
                                   ? keys.has(caption, key)
                                   : keys.hasItem(caption, key, m.captured(3).at(0));
            if (!found)
                missing << m.captured(0);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u"\n"_s)));
        QVERIFY(named > 20);
        QCOMPARE(html.count(u"Alt+"_s), named);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
