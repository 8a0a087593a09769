// Two running copies of Ledger on one data folder, each printing a period report: the second
// program is a second process, this test's own executable started as "the other program".
#include "reports/ReportDocument.h"
#include "reports/ReportMenu.h"
#include "reports/ReportPreview.h"
#include "reports/RptForm.h"
#include "reports/StagingLock.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace tavrel;
using namespace tavrel::test;

namespace {

void chooseMonths(RptForm& form, const QString& start, const QString& end)
{
    form.StartMonthComboGotFocus();
    form.StartMonthCombo()->hidePopup();
    form.StartMonthCombo()->setCurrentText(start);
    form.EndMonthComboGotFocus();
    form.EndMonthCombo()->hidePopup();
    form.EndMonthCombo()->setCurrentText(end);
}

// The lines of a preview's first page that carry a total.
QStringList totalLines(ReportPreview& preview)
{
    QStringList lines;
    for (const QString& t : preview.document().page(0).texts())
        if (t.startsWith(QStringLiteral("Total")) || t.startsWith(QStringLiteral("Net")))
            lines << t;
    return lines;
}

// A message as one line of the other program's output.
QString oneLine(QString text)
{
    return text.replace(u'\n', u'|');
}

// The other program: opens the report named by TAVREL_PEER_REPORT for TAVREL_PEER_MONTH on the
// folder and ledger it is given, as a user would, and writes what it showed: the message it was
// told, or the total lines of its report. With TAVREL_PEER_HOLD it keeps its report open until
// its input closes.
int runOtherProgram()
{
    AppContext context;
    context.folder = qEnvironmentVariable("TAVREL_PEER_FOLDER");
    context.LedgerFileName = qEnvironmentVariable("TAVREL_PEER_LEDGER");
    context.CurrentTaxYear = QStringLiteral("2022");
    ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    ReportMenu menu(context, boxes, &mainWindow);
    const QString report = qEnvironmentVariable("TAVREL_PEER_REPORT");
    report == u"Income Statement" ? menu.FinanceReport() : menu.IncomeReport();
    QStringList said;
    if (RptForm* form = menu.reportWindow()) {
        const QString month = qEnvironmentVariable("TAVREL_PEER_MONTH");
        chooseMonths(*form, month, month);
        form->GenReportButtonClick();
        if (ReportPreview* preview =
                menu.reportWindow() ? menu.reportWindow()->CrystalReport1().preview() : nullptr)
            said << totalLines(*preview);
    }
    for (const QString& text : boxes.texts())
        said << QStringLiteral("message: ") + oneLine(text);
    said << QStringLiteral("ready");
    std::fputs(qPrintable(said.join(u'\n') + u'\n'), stdout);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("TAVREL_PEER_HOLD"))
        while (std::getchar() != EOF) {
        }
    menu.UnloadReportWindow();
    return 0;
}

struct Folder : ReportFixture
{
    ScriptedMessageBoxes boxes;
    QWidget mainWindow;
    ReportMenu menu{context, boxes, &mainWindow};

    Folder()
    {
        postExpense(1, 10, "Rent", 5, "100");
        postIncome(1, 12, "Consulting", 75, "1000");
        postIncome(1, 20, "Consulting", 75, "500");
        postExpense(6, 10, "Rent", 5, "40");
        postIncome(6, 12, "Consulting", 75, "300");
    }
    ~Folder()
    {
        menu.UnloadReportWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startOther(QProcess& other, const QString& report, const QString& month, bool hold)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVREL_PEER_FOLDER", folder.path());
        env.insert("TAVREL_PEER_LEDGER", context.LedgerFileName);
        env.insert("TAVREL_PEER_REPORT", report);
        env.insert("TAVREL_PEER_MONTH", month);
        if (hold)
            env.insert("TAVREL_PEER_HOLD", "1");
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(QCoreApplication::applicationFilePath(), {});
    }
    // What the other program showed, once it is ready.
    QStringList otherSays(QProcess& other)
    {
        QByteArray out;
        while (!out.endsWith("ready\n") && other.waitForReadyRead(60000))
            out += other.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }
    QStringList runOther(const QString& report, const QString& month)
    {
        QProcess other;
        startOther(other, report, month, false);
        const QStringList said = otherSays(other);
        other.waitForFinished(60000);
        return said;
    }
    QList<QVariantList> statement() const
    {
        return queryRows(reports(), "SELECT \"Account Number\", \"Period Total\" FROM \"Income "
                                    "Statement\" ORDER BY rowid");
    }
};

} // namespace

class TestReportTwoPrograms : public QObject
{
    Q_OBJECT
private slots:
    // While this program shows January's statement, the other program's June statement is
    // refused with a message, and January's staged rows stay as they were; once the report is
    // closed, the other program's statement holds June's figures alone.
    void theOtherProgramWaitsForTheReportShown()
    {
        Folder f;
        f.menu.FinanceReport();
        RptForm* form = f.menu.reportWindow();
        QVERIFY(form);
        chooseMonths(*form, "January", "January");
        form->GenReportButtonClick();
        QVERIFY(f.boxes.shown().isEmpty());
        ReportPreview* preview = form->CrystalReport1().preview();
        QVERIFY(preview);
        const QStringList january{"Total Deductible Expenses 100.00",
                                  "Total Taxable Income 1,500.00", "Net Income 1,400.00",
                                  "Net Taxable Income 1,400.00"};
        QCOMPARE(totalLines(*preview), january);

        QCOMPARE(f.runOther("Income Statement", "June"),
                 QStringList{"message: " + oneLine(StagingLock::inUseMessage(f.reports()))});
        QCOMPARE(f.statement(), (QList<QVariantList>{{5, 1000000}, {75, 15000000}}));
        QCOMPARE(queryValue(f.reports(), "SELECT \"Date Range\" FROM \"Report Info\""),
                 "January, 2022");
        QCOMPARE(totalLines(*preview), january);

        preview->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.runOther("Income Statement", "June"),
                 (QStringList{"Total Deductible Expenses 40.00", "Total Taxable Income 300.00",
                              "Net Income 260.00", "Net Taxable Income 260.00"}));
        QCOMPARE(f.statement(), (QList<QVariantList>{{5, 400000}, {75, 3000000}}));
    }

    // The other way round: the other program shows its income summary, so this program is told
    // and opens no report window; once the other program ends, this one's summary of January
    // holds January's two entries once.
    void thisProgramWaitsForTheOtherProgramsReport()
    {
        Folder f;
        QProcess other;
        f.startOther(other, "Income Summary", "January", true);
        const QStringList january{"Total January 1,500.00",
                                  "Total Income for January, 2022 1,500.00"};
        QCOMPARE(f.otherSays(other), january);
        f.menu.IncomeReport();
        QCOMPARE(f.boxes.texts(), QStringList{StagingLock::inUseMessage(f.reports())});
        QVERIFY(!f.menu.reportWindow());
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Income Summary\""), 2);

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(60000));
        f.boxes.clear();
        f.menu.IncomeReport();
        QVERIFY(f.menu.reportWindow());
        chooseMonths(*f.menu.reportWindow(), "January", "January");
        f.menu.reportWindow()->GenReportButtonClick();
        QVERIFY(f.boxes.shown().isEmpty());
        QCOMPARE(queryValue(f.reports(), "SELECT count(*) FROM \"Income Summary\""), 2);
        QCOMPARE(totalLines(*f.menu.reportWindow()->CrystalReport1().preview()), january);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TAVREL_PEER_FOLDER"))
        return runOtherProgram();
    TestReportTwoPrograms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report_two_programs.moc"
