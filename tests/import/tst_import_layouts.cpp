// Bank statements in the layouts of real exports, read with the import's defaults: each gives the
// entries its bank meant, in the ledger file as posted; and dates that fit day first and month
// first alike are never read one way without the user seeing it.
#include "data/DBEngine.h"
#include "import/ImportLedger.h"
#include "import/ImportPreviewModel.h"
#include "import/ImportWindow.h"
#include "import/StatementFile.h"
#include "tests/import/LayoutSamples.h"
#include "tests/import/StatementSamples.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

// Lets QTest::addColumn and QFETCH carry a whole Layout in a data row, since a type held in a
// QVariant has to be declared this way.
Q_DECLARE_METATYPE(tavrel::test::layouts::Layout)

namespace {

// The year of every ledger view and posting here; the layouts are checked against its March
// tables.
const int TaxYear = 2004;

// Stored amounts are ten-thousandths of a unit: -125000 gives "-12.50", as 125000 / 10000 is 12
// and 125000 % 10000 / 100 is 50. The sign is read from the stored value before abs, so -5000
// still reads "-0.50" although its whole part is 0.
QString amountText(qint64 stored)
{
    return QStringLiteral("%1%2.%3")
        .arg(stored < 0 ? "-" : "")
        .arg(std::abs(stored) / 10000)
        .arg(std::abs(stored) % 10000 / 100, 2, 10, QChar(u'0'));
}

// "2004-03-01 -12.50 PAPIER LADEN" for each line; an unreadable one by its number and why.
QStringList described(const BankStatement& s)
{
    QStringList out;
    // Lines are listed in the statement's order, unreadable ones in their place, so comparing with
    // a layout's entries checks order and count as well as content.
    for (const StatementLine& l : s.lines)
        out << (l.readable()
                    ? QStringLiteral("%1 %2 %3")
                          .arg(l.date.toString(Qt::ISODate), amountText(l.amount.stored()), l.text)
                    : QStringLiteral("line %1: %2").arg(l.lineNumber).arg(l.problem));
    return out;
}

// Gives each test a ledger folder of its own and the scripted boxes its windows ask through.
// Windows made by preview are declared after the fixture in each test, so they are destroyed
// before the destructor closes the workspace.
struct Fixture
{
    ~Fixture() { DBEngine::CloseWorkspace(); }

    // writeFile stops the whole run with qFatal when the bytes cannot be written whole, so no test
    // reads a half-written statement.
    QString write(const QByteArray& bytes, const QString& name) const
    {
        return samples::writeFile(folder.path(), name, bytes);
    }
    // Every line posted, money in to account 70 and money out to account 9.
    void postAll(const StatementFile& f)
    {
        // Opens an ImportLedger on the fixture's ledger file, plans against the tax year's view
        // and posts with 2 April 2004 as the post date and "statement" as the import's name.
        ImportLedger ledger(DBEngine::OpenDatabase(folder.ledger));
        const LedgerView view = ledger.view(TaxYear);
        QList<PlannedLine> plan = ImportPlan::make(f.content.lines, view);
        // Every planned line gets an account, whatever its state; the layout test then demands
        // that the March entries equal all of the layout's entries.
        for (PlannedLine& p : plan)
            ImportPlan::choose(p, p.income() ? 70 : 9, view);
        ledger.post(plan, TaxYear, QStringLiteral("statement"), QDate(2004, 4, 2));
    }
    // The entries of March in the ledger file, as "date amount text", money out negative.
    QStringList marchEntries() const
    {
        // Reads March only, so a layout passes only when every one of its entries lies in March
        // 2004.
        QStringList out;
        for (const QVariantList& r :
             queryRows(folder.ledger, "SELECT \"Day\", \"Income Amount\", \"Description\" FROM "
                                      "\"Mar Income\""))
            out << QStringLiteral("2004-03-%1 %2 %3")
                       .arg(r[0].toInt(), 2, 10, QChar(u'0'))
                       .arg(amountText(r[1].toLongLong()), r[2].toString());
        // Expense amounts are stored positive and negated here, so a payment stored as 125000
        // reads "-12.50", like the statement's line.
        for (const QVariantList& r : queryRows(folder.ledger, "SELECT \"Day\", \"Amount\", "
                                                              "\"Payee\" FROM \"Mar Expense\""))
            out << QStringLiteral("2004-03-%1 %2 %3")
                       .arg(r[0].toInt(), 2, 10, QChar(u'0'))
                       .arg(amountText(-r[1].toLongLong()), r[2].toString());
        // Income and expense rows come from two queries; sorting gives them one order that a
        // sorted expectation can match.
        out.sort();
        return out;
    }
    std::unique_ptr<ImportWindow> preview(const QByteArray& bytes, const QString& name)
    {
        // The window gets the ledger, the tax year, 2 April 2004 as the post date and the scripted
        // boxes, so its questions are answered without a real dialog.
        auto w = std::make_unique<ImportWindow>(DBEngine::OpenDatabase(folder.ledger), TaxYear,
                                                QDate(2004, 4, 2), boxes);
        // A statement the window cannot open gives null, and each test stops on QVERIFY(w).
        if (!w->openStatement(write(bytes, name)))
            return nullptr;
        // Shown and made active so that key clicks, Alt shortcuts and focus checks reach the
        // window; failing to become active only warns.
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the preview did not become active");
        return w;
    }

    LedgerFolder folder;
    // Answers the window's questions in turn and keeps the texts it showed, as read by lastText
    // and texts.
    ScriptedMessageBoxes boxes;
};

} // namespace

class ImportLayoutsTest : public QObject
{
    Q_OBJECT

private slots:
    // Under US English, dates that fit both orders are read month first, and the expected
    // questions and dates here are written for that; a test that changes the locale sets this one
    // back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void eachLayoutPostsTheEntriesItsBankMeant_data()
    {
        // One row per layout, named after it, so a failure names the layout.
        QTest::addColumn<layouts::Layout>("layout");
        for (const layouts::Layout& l : layouts::all())
            QTest::newRow(l.name) << l;
    }

    void eachLayoutPostsTheEntriesItsBankMeant()
    {
        QFETCH(layouts::Layout, layout);
        Fixture fx;
        // Opened with the defaults only, as a user first sees the file.
        const StatementFile f = StatementFile::open(fx.write(layout.bytes, layout.file));
        QCOMPARE(f.content.error, QString());
        // The lines as read must already be the layout's entries, in file order, before anything
        // is posted.
        QCOMPARE(described(f.content), layout.entries);
        // No layout may need the user to confirm its date form.
        QVERIFY(!f.datesAmbiguous);
        fx.postAll(f);
        // marchEntries sorts its rows, so the expectation is sorted the same way.
        QStringList expected = layout.entries;
        expected.sort();
        QCOMPARE(fx.marchEntries(), expected);
    }

    void theHeaderRowNamesTheBankAfterItsParticulars()
    {
        // The header is found after 13 lines of particulars. Column numbers are zero-based: amount
        // 7 and date 0 appear in the preview as "8: Betrag" and "1: Buchung".
        const CsvSettings s = CsvStatement::recognise(layouts::preamble);
        QCOMPARE(s.skipTop, 13);
        QVERIFY(s.header);
        QCOMPARE(s.amount, 7);
        QCOMPARE(s.date, 0);
        QVERIFY(CsvStatement::headerLine(layouts::preamble, s).startsWith("Buchung;Wertstellung"));
        QCOMPARE(CsvStatement::headings(layouts::preamble, s).value(5), QStringLiteral("Saldo"));
        // The settings go to their text form and back without change.
        QCOMPARE(CsvSettings::fromText(s.toText()), std::optional<CsvSettings>(s));
    }

    void linesAtTheEndThatAreNoStatementLinesAreSkipped()
    {
        const QByteArray bytes = "Date;Text;Amount;Currency\n"
                                 "15.03.2004;RENT;-500,00;EUR\n"
                                 "16.03.2004;SALES;20,00;EUR\n"
                                 "\n"
                                 "Closing balance;1.520,00\n"
                                 "Printed;02.04.2004\n";
        // Three lines follow the data, one of them blank; recognition counts 2 to skip at the
        // bottom.
        const CsvSettings s = CsvStatement::recognise(bytes);
        QCOMPARE(s.skipBottom, 2);
        QCOMPARE(described(CsvStatement::read(bytes, s)),
                 (QStringList{"2004-03-15 -500.00 RENT", "2004-03-16 20.00 SALES"}));
        // The user says the lines to skip.
        CsvSettings fewer = s;
        fewer.skipBottom = 0;
        fewer.skipTop = 2;
        fewer.header = false;
        QCOMPARE(described(CsvStatement::read(bytes, fewer)),
                 (QStringList{"2004-03-16 20.00 SALES",
                              "line 5: it has 2 fields; the statement's columns need 3",
                              "line 6: it has 2 fields; the statement's columns need 3"}));
    }

    void settingsKeptBeforeTheseColumnsAreStillRead()
    {
        // A text with six columns and no skip or sign fields: the missing fields take defaults,
        // skipTop 0 and sign -1.
        const auto old = CsvSettings::fromText(
            "delimiter=59;encoding=latin-1;decimal=44;dates=dmy;header=1;columns=0,1,2,-1,-1,-1");
        QVERIFY(old);
        QCOMPARE(old->encoding, TextEncoding::Latin1);
        QCOMPARE(old->skipTop, 0);
        QCOMPARE(old->sign, -1);
        // An unknown encoding name makes the whole text unreadable: no settings at all, rather
        // than defaults.
        QVERIFY(!CsvSettings::fromText("delimiter=59;encoding=koi8;decimal=44;dates=dmy;header=1;"
                                       "columns=0,1,2,-1,-1,-1"));
    }

    void windows1252AndLatin1AreToldApartAndChosen()
    {
        // One recognition tells the two apart: layouts::windows1252 comes out as Windows-1252, and
        // the German sample with its Latin-1 umlauts as Latin-1.
        CsvSettings s = CsvStatement::recognise(layouts::windows1252);
        QCOMPARE(s.encoding, TextEncoding::Windows1252);
        QCOMPARE(CsvStatement::recognise(samples::semicolonDecimalComma).encoding,
                 TextEncoding::Latin1);
        s.encoding = TextEncoding::Latin1; // the user's choice: 0x97 is a control character then
        // In Latin-1 each byte is the code point of the same value, so 0x97 and 0x9C become U+0097
        // and U+009C.
        QCOMPARE(CsvStatement::read(layouts::windows1252, s).lines.at(0).text,
                 QString::fromUtf8("Restaurant \u0097 B\u009Cuf"));
    }

    void theDateFormIsChosenFromTheWholeFile()
    {
        // 600 lines of the first twelve days of months, then days after the twelfth: the first
        // lines fit both orders, the whole file only day first.
        QByteArray csv = "Date,Description,Amount\n";
        // For i below 600, day and month are both 1 + i % 12, as in 02/02/2004, and fit either
        // order. From 600 on, the first field is 13 + i % 15, so i = 600 writes 13/01/2004, which
        // only day first can read.
        for (int i = 0; i < 700; ++i)
            csv += QStringLiteral("%1/%2/2004,SHOP %3,-1.00\n")
                       .arg(i < 600 ? 1 + i % 12 : 13 + i % 15, 2, 10, QChar(u'0'))
                       .arg(1 + i % 12, 2, 10, QChar(u'0'))
                       .arg(i)
                       .toUtf8();
        Fixture fx;
        const StatementFile f = StatementFile::open(fx.write(csv, "year.csv"));
        // Only the last 100 lines decide the order, so recognition has to look past the first 600.
        QCOMPARE(f.dateOrder, DateOrder::DayMonthYear);
        QVERIFY(!f.datesAmbiguous);
        QCOMPARE(f.content.lines.at(1).date, QDate(2004, 2, 2));
        QCOMPARE(f.content.lines.at(11).date, QDate(2004, 12, 12));
        // The day-first choice reads the early lines too, and none is left unreadable.
        QVERIFY(std::all_of(f.content.lines.begin(), f.content.lines.end(),
                            [](const StatementLine& l) { return l.readable(); }));
    }

    void datesThatFitBothOrdersAreProposedAndMarked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("order");
        QTest::addColumn<QDate>("first");
        const QLocale us(QLocale::English, QLocale::UnitedStates),
            uk(QLocale::English, QLocale::UnitedKingdom);
        // The order travels through the data rows as an int and is compared as one.
        const int dmy = int(DateOrder::DayMonthYear), mdy = int(DateOrder::MonthDayYear);
        // Both orders keep these lines in date order: the computer's language decides.
        const QByteArray both = "Date,Description,Amount\n01/03/2004,A,-1.00\n02/03/2004,B,-2.00\n";
        // With 01/03 and 02/03, month first gives 3 January then 3 February, and day first gives 1
        // March then 2 March. Both go up, so the locale decides and the file stays marked.
        QTest::newRow("in order either way, US")
            << both << "a.csv" << us << mdy << QDate(2004, 1, 3);
        QTest::newRow("in order either way, UK")
            << both << "a.csv" << uk << dmy << QDate(2004, 3, 1);
        // Read month first, these lines would jump from December to January: day first it is.
        QTest::newRow("only day first keeps the order, US")
            << QByteArray("Date,Text,Amount\n11/01/2004,A,-1\n12/01/2004,B,-1\n01/02/2004,C,-1\n")
            << "b.csv" << us << dmy << QDate(2004, 1, 11);
        // Month first gives 11 January, 12 January and 1 February; day first gives 1 November, 1
        // December and 2 January. Month first wins even under the UK locale.
        QTest::newRow("only month first keeps the order, UK")
            << QByteArray("Date,Text,Amount\n01/11/2004,A,-1\n01/12/2004,B,-1\n02/01/2004,C,-1\n")
            << "c.csv" << uk << mdy << QDate(2004, 1, 11);
        // The QIF sample's D03/07/2004 and D3/8'04 read as 3 July and 3 August, or as 7 and 8
        // March. Both go up, so the locale decides.
        QTest::newRow("QIF, UK") << samples::qifBank << "d.qif" << uk << dmy << QDate(2004, 7, 3);
        QTest::newRow("QIF, US") << samples::qifBank << "d.qif" << us << mdy << QDate(2004, 3, 7);
    }

    void datesThatFitBothOrdersAreProposedAndMarked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QLocale, locale);
        QFETCH(int, order);
        QFETCH(QDate, first);
        // open reads the default locale, so it is set just before the call and put back right
        // after, before any check can return early and leave it changed for later tests.
        QLocale::setDefault(locale);
        Fixture fx;
        const StatementFile f = StatementFile::open(fx.write(bytes, name));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Even where the order of the dates picks the form, every row here stays marked for the
        // user.
        QVERIFY(f.datesAmbiguous);
        QCOMPARE(int(f.dateOrder), order);
        QCOMPARE(f.content.lines.at(0).date, first);
    }

    void thePreviewShowsTheLinesSkippedAndTheColumnsChosen()
    {
        Fixture fx;
        // The preview must show the recognised skip and columns, with one-based numbers and their
        // headings.
        auto w = fx.preview(layouts::preamble, "ing.csv");
        QVERIFY(w);
        QCOMPARE(w->findChild<QSpinBox*>("CsvSkipTop")->value(), 13);
        QCOMPARE(w->findChild<QComboBox*>("CsvAmountColumn")->currentText(),
                 QStringLiteral("8: Betrag"));
        QCOMPARE(w->findChild<QComboBox*>("CsvDateColumn")->currentText(),
                 QStringLiteral("1: Buchung"));
        QVERIFY(w->findChild<QLabel*>("DateFormNote")->isHidden());
        // A second window over the same fixture, for a layout whose sign stands in a column of its
        // own.
        auto knab = fx.preview(layouts::creditDebet, "knab.csv");
        QVERIFY(knab);
        QCOMPARE(knab->findChild<QComboBox*>("CsvSignColumn")->currentText(),
                 QStringLiteral("4: CreditDebet"));
        // -255000 stored is money out of 25.50.
        QCOMPARE(knab->model().plan().at(0).line.amount.stored(), -255000);
    }

    void ambiguousDatesPostNothingUntilTheUserConfirms()
    {
        Fixture fx;
        // Under the US locale these read month first: PAPER on 3 January and INK on 3 February.
        // Both orders go up, so the file is ambiguous.
        auto w =
            fx.preview("Date,Description,Amount\n01/03/2004,PAPER,-1.00\n02/03/2004,INK,-2.00\n",
                       "ambiguous.csv");
        QVERIFY(w);
        auto* note = w->findChild<QLabel*>("DateFormNote");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QStringLiteral("Every date of this file can be read day first and month first. "
                                "They are read as month/day/year (as this computer writes "
                                "dates). Check the dates: choose the other form above, or confirm "
                                "this one when you post."));
        // Both lines get account 9, so only the dates can hold the posting up.
        w->model().chooseAccount(0, 9);
        w->model().chooseAccount(1, 9);
        auto* lines = w->findChild<QTableView*>("ImportLines");
        // The question names the first line's date in the locale's long format, built here the
        // same way.
        const QString question =
            QStringLiteral("Every date of \"ambiguous.csv\" can be read day first and month "
                           "first. Post the lines with their dates read as month/day/year (the "
                           "first line on %1)?")
                .arg(QLocale().toString(QDate(2004, 1, 3), QLocale::LongFormat));
        // Each scripted answer serves one question; Alt+P on the lines table asks to post.
        fx.boxes.answerNext(MsgAnswer::No);
        QTest::keyClick(lines, Qt::Key_P, Qt::AltModifier);
        // QTRY_COMPARE keeps processing events, since the question comes after the key click
        // returns.
        QTRY_COMPARE(fx.boxes.lastText(), question);
        // After No, the focus is on the date form, the ledger is untouched and the window stays
        // open for another choice.
        QCOMPARE(QApplication::focusWidget(), w->findChild<QComboBox*>("CsvDateOrder"));
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT count(*) FROM \"Jan Expense\"").toInt(), 0);
        QVERIFY(w->isVisible());

        fx.boxes.answerNext(MsgAnswer::Yes);
        QTest::keyClick(lines, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(fx.boxes.lastText(), QStringLiteral("2 lines were posted."));
        // Three texts in all: the question answered No, the one answered Yes, and the result.
        QCOMPARE(fx.boxes.texts().size(), 3);
        QCOMPARE(queryRows(fx.folder.ledger, "SELECT \"Day\", \"Payee\" FROM \"Feb Expense\""),
                 (QList<QVariantList>{{3, "INK"}}));
        QCOMPARE(queryRows(fx.folder.ledger, "SELECT \"Day\", \"Payee\" FROM \"Jan Expense\""),
                 (QList<QVariantList>{{3, "PAPER"}}));
    }

    void theOfxTextChoiceIsShownAndRememberedForTheAccount()
    {
        Fixture fx;
        auto w = fx.preview(layouts::ofxCodes, "codes.ofx");
        QVERIFY(w);
        // The choice of which OFX fields make a line's text starts at Automatic.
        auto* from = w->findChild<QComboBox*>("OfxText");
        QVERIFY(from->isVisible());
        QCOMPARE(from->currentIndex(), int(OfxText::Automatic));
        QVERIFY(!w->findChild<QWidget*>("DateFormBox")->isVisible());
        // Alt+X, then the keyboard: NAME and MEMO, the last choice.
        QTest::keyClick(w.get(), Qt::Key_X, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), from);
        // End selects the last entry, which the second window shows to be NameAndMemo, and the
        // plan's texts follow at once.
        QTest::keyClick(from, Qt::Key_End);
        QCOMPARE(w->model().plan().at(0).line.text, QStringLiteral("050304 CB****1234 BOULANGERIE "
                                                                   "DU PORT"));
        // Each line gets 70 or 9 by its sign, so Post has nothing to leave out.
        for (int r = 0; r < 3; ++r)
            w->model().chooseAccount(r, w->model().plan().at(r).income() ? 70 : 9);
        // Post is called directly; with no ambiguous dates no question comes before the result.
        w->Post();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("3 lines were posted."));
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT \"Payee\" FROM \"Mar Expense\" WHERE "
                                              "\"Day\" = 8"),
                 QVariant("PRLV SEPA PRLV SEPA ENERGIE CLIENTS"));
        // The next statement of the account is read so.
        auto next = fx.preview(layouts::ofxCodes, "codes2.ofx");
        QVERIFY(next);
        QCOMPARE(next->findChild<QComboBox*>("OfxText")->currentIndex(), int(OfxText::NameAndMemo));
        QCOMPARE(next->model().plan().at(2).line.text,
                 QStringLiteral("VIR CLIENT DUVAL FACTURE 12"));
    }

    void choosingTheDateFormIsConfirmingIt()
    {
        Fixture fx;
        // A QIF file offers the date form but none of the CSV settings.
        auto w = fx.preview(samples::qifBank, "bank.qif");
        QVERIFY(w);
        auto* form = w->findChild<QComboBox*>("CsvDateOrder");
        QVERIFY(form->isVisible());
        QVERIFY(!w->findChild<QWidget*>("CsvSettings")->isVisible());
        QVERIFY(w->findChild<QLabel*>("DateFormNote")->isVisible());
        // Under the US locale, D03/07/2004 reads 7 March.
        QCOMPARE(w->model().plan().at(0).line.date, QDate(2004, 3, 7));
        form->setFocus();
        QTest::keyClick(form, Qt::Key_Up); // month/day/year to day.month.year
        // Key_Up selects the entry before, so day.month.year stands just before month/day/year in
        // the combo.
        QCOMPARE(form->currentIndex(), int(DateOrder::DayMonthYear));
        // The plan is read again with the new form: 3 July.
        QCOMPARE(w->model().plan().at(0).line.date, QDate(2004, 7, 3));
        // Choosing a form counts as confirming it, so the note goes.
        QVERIFY(w->findChild<QLabel*>("DateFormNote")->isHidden());
        for (int r = 0; r < 2; ++r)
            w->model().chooseAccount(r, w->model().plan().at(r).income() ? 70 : 9);
        w->Post();
        QCOMPARE(fx.boxes.lastText(), QStringLiteral("2 lines were posted."));
        // Only the result was shown: posting asked nothing about the dates.
        QCOMPARE(fx.boxes.texts().size(), 1);
        // TOOL HIRE, money out of 1,050.25, lands on 3 July; SALES is money in, in August.
        QCOMPARE(queryRows(fx.folder.ledger, "SELECT \"Day\", \"Payee\" FROM \"Jul Expense\""),
                 (QList<QVariantList>{{3, "TOOL HIRE"}}));
    }
};

// QTEST_MAIN makes a QApplication, which the windows need.
QTEST_MAIN(ImportLayoutsTest)
#include "tst_import_layouts.moc"
