#include "controls/PrinterSetup.h"
#include "reports/ReportMenu.h"
#include "reports/ReportPreview.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// The print queue of scripts/print-queue.sh that ctest started for this test (TAVREL_PRINT_QUEUE
// names its folder): a CUPS scheduler of its own with a PDF printer.
struct PrintQueue
{
    QString printer;
    QString out;
    QString unavailable; // why there is none
};

PrintQueue readQueue()
{
    const QString dir = qEnvironmentVariable("TAVREL_PRINT_QUEUE");
    if (dir.isEmpty())
        return {{}, {}, QStringLiteral("no print queue was started (run this test under ctest)")};
    QFile why(dir + QStringLiteral("/unavailable"));
    if (why.open(QIODevice::ReadOnly))
        return {{}, {}, QString::fromUtf8(why.readAll()).trimmed()};
    QFile env(dir + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        return {{}, {}, QStringLiteral("the print queue in %1 did not start").arg(dir)};
    PrintQueue queue;
    for (const QByteArray& line : env.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray name = line.left(eq), value = line.mid(eq + 1);
        // The scheduler the CUPS library (and so Qt's printer list) speaks to.
        if (name == "CUPS_SERVER")
            qputenv("CUPS_SERVER", value);
        else if (name == "TAVREL_TEST_PRINTER")
            queue.printer = QString::fromUtf8(value);
        else if (name == "TAVREL_TEST_PRINTER_OUT")
            queue.out = QString::fromUtf8(value);
    }
    return queue;
}

PrintQueue& queue()
{
    static PrintQueue q;
    return q;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    // The chart of accounts printed through a real CUPS queue, the desktop's default printer: the
    // paper chosen in Page Setup (Legal, landscape) is what the printer was given, and every
    // account's line reached paper.
    void printsThroughCupsOnPageSetupsPaper()
    {
        if (!queue().unavailable.isEmpty()) {
            if (qEnvironmentVariable("CI") == QStringLiteral("true"))
                QFAIL(qPrintable(u"CI prints through CUPS, but "_s + queue().unavailable));
            QSKIP(qPrintable(queue().unavailable));
        }
        PrinterSetup::shared().reset();
        ReportFixture f;
        execSql(f.ledger(), "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = "
                            "'Account number ' || \"Account Number\"");
        ScriptedMessageBoxes boxes;
        QWidget mainWindow;
        ReportMenu menu{f.context, boxes, &mainWindow};
        menu.ChartOfAccounts();
        ReportPreview* preview = menu.CrystalReport1().preview();
        QVERIFY(preview);

        preview->PageSetup();
        bool chosen = false;
        QVERIFY(driveModalDialog<QPageSetupDialog>([&](QPageSetupDialog* d) {
            chosen = choosePage(d, "Landscape", QPageSize::Legal);
            d->accept();
        }));
        QVERIFY(chosen);

        QPrintDialog* dialog = preview->PrintReport();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(choosePrinter(dialog, queue().printer), qPrintable(queue().printer));
        dialog->accept();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join('\n')));
        QCOMPARE(preview->document().pageLayout.pageSize().id(), QPageSize::Legal);
        QCOMPARE(preview->document().pageLayout.orientation(), QPageLayout::Landscape);
        const int pages = preview->pageCount();

        // cups-pdf writes the job out when the scheduler has run it.
        QDir out(queue().out);
        QTRY_VERIFY_WITH_TIMEOUT(!out.entryList({"*.pdf"}, QDir::Files).isEmpty(), 120000);
        const QString pdf = out.filePath(out.entryList({"*.pdf"}, QDir::Files).first());
        // cups-pdf writes the file under its name as it goes: complete once it has every page.
        QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))
                                     .match(run("pdfinfo", {pdf}))
                                     .hasMatch(),
                                 60000);
        const QString text = run("pdftotext", {"-layout", pdf, "-"});
        for (int page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QString("Page %1 of %2").arg(page).arg(pages)),
                     qPrintable(text));
        int accounts = 0;
        for (auto it = QRegularExpression("(\\d+)\\s+Account number (\\d+)").globalMatch(text);
             it.hasNext();) {
            const auto m = it.next();
            accounts += m.captured(1) == m.captured(2);
        }
        QCOMPARE(accounts, 85);
        const auto size =
            QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(run("pdfinfo", {pdf}));
        QVERIFY(size.hasMatch());
        // Legal, whichever way the printer turned the landscape pages.
        QCOMPARE(
            QSet<int>({qRound(size.captured(1).toDouble()), qRound(size.captured(2).toDouble())}),
            QSet<int>({612, 1008}));
        PrinterSetup::shared().reset();
    }
};

int main(int argc, char** argv)
{
    // Before the application: the CUPS library reads CUPS_SERVER once.
    queue() = readQueue();
    QApplication app(argc, argv);
    TestPrinting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printing.moc"
