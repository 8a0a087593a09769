// Statement files read without a ledger: each real-world shape gives the lines its bank meant,
// amounts exact to the ten-thousandth, and a bad line is named by its number and why.
#include "import/BankText.h"
#include "import/CsvStatement.h"
#include "import/StatementFile.h"
#include "tests/import/StatementSamples.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// "2004-03-01 -12.50 PAPIER LADEN": what a test compares, one text per line.
QStringList described(const BankStatement& s)
{
    // Every statement line gives one entry, in file order, so a line that could not be read stays
    // between its neighbours. It appears as "line N: problem" in place of its date, amount and
    // text.
    QStringList out;
    for (const StatementLine& l : s.lines)
        out << (l.readable() ? QStringLiteral("%1 %2 %3")
                                   .arg(l.date.toString(Qt::ISODate), l.amount.toString(), l.text)
                             : QStringLiteral("line %1: %2").arg(l.lineNumber).arg(l.problem));
    return out;
}

} // namespace

// Each private slot runs as its own test. A slot whose name ends in _data fills the table of rows
// for the slot of the same name without that ending, and that slot then runs once per row.
class ImportStatementsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test, so the default locale below holds for all of them, whatever
    // machine runs the suite.
    void initTestCase()
    {
        // Dates that fit both orders are read as the computer's language writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each row gives raw file bytes, the name the file is written under, and the lines expected
    // from it in the form described() produces, with dates in ISO form and amounts with a point.
    void readsEachShape_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        // Amounts written with a decimal comma come back with a point, and day.month.year dates
        // come back as ISO dates. The umlauts show the Latin-1 bytes decoded into proper text.
        QTest::newRow("semicolon, decimal comma, day.month.year, Latin-1")
            << samples::semicolonDecimalComma << "bank.csv"
            << QStringList{"2004-03-01 -12.50 PAPIER LADEN",
                           QString::fromUtf8("2004-03-02 1234.56 Kunde Müller"),
                           QString::fromUtf8("2004-03-13 -500.00 Miete März")};
        // The commas inside the quoted text stay part of the text instead of splitting columns.
        // The doubled quotes stand for one quote each.
        QTest::newRow("quoted commas and quotes")
            << samples::quotedCommas << "bank.csv"
            << QStringList{"2004-03-05 -1234.50 ACME, INC. \"WIDGETS\"",
                           "2004-03-06 2000.00 Deposit, counter"};
        // The byte order mark and carriage returns must not leak into the first date or the last
        // text of each line.
        QTest::newRow("BOM, CRLF, month/day/year")
            << samples::bomCrlf << "bank.csv"
            << QStringList{QString::fromUtf8("2004-03-15 -8.75 CAFÉ ROMA"),
                           "2004-03-16 -42.00 PAPER SHOP", "2004-03-31 0.37 INTEREST"};
        // A debit becomes a negative amount and a credit a positive one. The two equal RENT MARCH
        // lines on different dates are both kept.
        QTest::newRow("debit and credit columns")
            << samples::debitCredit << "bank.csv"
            << QStringList{"2004-03-15 -500.00 RENT MARCH", "2004-03-16 250.00 SALES CASH",
                           "2004-03-17 -500.00 RENT MARCH"};
        QTest::newRow("OFX with transaction ids")
            << samples::ofx << "bank.ofx"
            << QStringList{"2004-03-02 -19.99 PAPER SHOP", "2004-03-03 -250.00 LANDLORD",
                           "2004-03-04 1500.10 CLIENT PAYMENT"};
        QTest::newRow("QIF bank") << samples::qifBank << "bank.qif"
                                  << QStringList{"2004-03-07 -1050.25 TOOL HIRE",
                                                 "2004-03-08 310.00 SALES"};
        QTest::newRow("QIF credit card")
            << samples::qifCard << "card.qif" << QStringList{"2004-03-20 -64.10 FUEL STATION"};
        QTest::newRow("a malformed line")
            << samples::malformed << "bank.csv"
            << QStringList{"2004-03-01 -1.00 GOOD ONE",
                           "line 3: \"2004-13-45\" is not a date of the form year-month-day",
                           "2004-03-02 -3.00 GOOD TWO"};
    }

    void readsEachShape()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        // The temporary directory lasts until the end of this function, so the file exists while
        // it is opened, and it is removed afterwards.
        QTemporaryDir dir;
        const StatementFile f = StatementFile::open(samples::writeFile(dir.path(), name, bytes));
        // An empty error means the file was taken as a statement.
        QCOMPARE(f.content.error, QString());
        QCOMPARE(described(f.content), lines);
    }

    void recognisesHowACsvFileIsWritten()
    {
        // The settings come from the bytes alone. Column numbers count from 0, so the date is the
        // first column and the amount the third.
        const CsvSettings s = CsvStatement::recognise(samples::semicolonDecimalComma);
        QCOMPARE(s.delimiter, ';');
        QCOMPARE(s.encoding, TextEncoding::Latin1);
        QCOMPARE(s.decimalMark, QChar(u','));
        QCOMPARE(s.dateOrder, DateOrder::DayMonthYear);
        QVERIFY(s.header);
        QCOMPARE(s.date, 0);
        QCOMPARE(s.text, 1);
        QCOMPARE(s.amount, 2);
        // Writing the settings as text and reading them back must give equal settings, with
        // nothing lost.
        QCOMPARE(CsvSettings::fromText(s.toText()), std::optional<CsvSettings>(s));

        const CsvSettings split = CsvStatement::recognise(samples::debitCredit);
        // An amount column of -1 means there is no single amount column; the debit and credit
        // columns are used instead.
        QCOMPARE(split.amount, -1);
        QCOMPARE(split.debit, 2);
        QCOMPARE(split.credit, 3);
    }

    void theUserCorrectsTheDateOrder()
    {
        // Nothing in "01/03/2004" tells day from month: slashes read month first, the user
        // says otherwise.
        const QByteArray bytes = "Date,Text,Amount\n01/03/2004,A,-1.00\n02/03/2004,B,-2.00\n";
        CsvSettings s = CsvStatement::recognise(bytes);
        QCOMPARE(s.dateOrder, DateOrder::MonthDayYear);
        // Read month first, 01/03/2004 is 3 January 2004.
        QCOMPARE(CsvStatement::read(bytes, s).lines.at(0).date, QDate(2004, 1, 3));
        // read takes the settings it is given, so the changed order applies without recognising
        // the file again.
        s.dateOrder = DateOrder::DayMonthYear;
        QCOMPARE(CsvStatement::read(bytes, s).lines.at(0).date, QDate(2004, 3, 1));
    }

    // Each row gives the text, the decimal mark, and the expected value written with exactly four
    // decimals. An empty expected value means the text must be refused.
    void amountsAreReadExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("amount"); // empty: not an amount
        QTest::newRow("point") << "-12.50"
                               << "."
                               << "-12.5000";
        // With a comma as the mark, the point is taken as a group separator: 1.234,56 becomes
        // 1234.56.
        QTest::newRow("comma") << "1.234,56"
                               << ","
                               << "1234.5600";
        QTest::newRow("blank groups") << "12 345,67"
                                      << ","
                                      << "12345.6700";
        QTest::newRow("parentheses") << "(42.00)"
                                     << "."
                                     << "-42.0000";
        QTest::newRow("trailing minus") << "42,00-"
                                        << ","
                                        << "-42.0000";
        QTest::newRow("currency sign") << "$1,000.01"
                                       << "."
                                       << "1000.0100";
        QTest::newRow("code") << "EUR 7,5"
                              << ","
                              << "7.5000";
        QTest::newRow("four decimals") << "0.0001"
                                       << "."
                                       << "0.0001";
        // As hundredths this is 9007199254740993, which is 2^53 + 1 and cannot be held exactly by
        // a double. The last digit survives only if the text is never read through a
        // floating-point value.
        QTest::newRow("no double rounding") << "90071992547409.93"
                                            << "."
                                            << "90071992547409.9300";
        // A fifth decimal is finer than the ten-thousandths an amount holds, so the text is
        // refused rather than rounded.
        QTest::newRow("five decimals") << "0.00001"
                                       << "."
                                       << "";
        QTest::newRow("bad groups") << "1,23.00"
                                    << "."
                                    << "";
        QTest::newRow("words") << "twelve"
                               << "."
                               << "";
        QTest::newRow("empty") << ""
                               << "."
                               << "";
    }

    // stored() gives the amount as a whole number of ten-thousandths, for example -12.50 gives
    // -125000. The check rebuilds the text from that number: the sign goes first, then 125000 /
    // 10000 = 12, a point, and 125000 % 10000 = 5000 padded to four digits, giving -12.5000.
    void amountsAreReadExactly()
    {
        QFETCH(QString, text);
        QFETCH(QString, mark);
        QFETCH(QString, amount);
        const auto a = BankText::amount(text, mark.at(0));
        QCOMPARE(a.has_value(), !amount.isEmpty());
        if (a) {
            // The sign is written apart and both parts use the absolute value. Integer division
            // would turn -0.5 into 0 and lose the minus.
            const qint64 v = a->stored();
            const QString shown = QStringLiteral("%1%2.%3")
                                      .arg(v < 0 ? "-" : "")
                                      .arg(std::abs(v) / 10000)
                                      .arg(std::abs(v) % 10000, 4, 10, QChar(u'0'));
            QCOMPARE(shown, amount);
        }
    }

    void datesAreReadInTheirOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::addColumn<QDate>("date"); // invalid: not a date
        const int dmy = int(DateOrder::DayMonthYear), mdy = int(DateOrder::MonthDayYear),
                  iso = int(DateOrder::Iso);
        // Text that is already in ISO form is read as ISO even when the order given is day first.
        QTest::newRow("ISO") << "2004-03-01" << dmy << QDate(2004, 3, 1);
        QTest::newRow("ISO, slashes, short") << "2004/3/1" << iso << QDate(2004, 3, 1);
        // Eight digits with no separators are read as year, month, day, whatever order is given.
        QTest::newRow("digits only") << "20040301" << mdy << QDate(2004, 3, 1);
        QTest::newRow("day first") << "01.03.2004" << dmy << QDate(2004, 3, 1);
        QTest::newRow("month first") << "01.03.2004" << mdy << QDate(2004, 1, 3);
        QTest::newRow("day first is no ISO") << "01.03.2004" << iso << QDate();
        // Two-digit years fall on either side of 2000: 04 becomes 2004 and 99 becomes 1999.
        QTest::newRow("two-digit year") << "03/01/04" << mdy << QDate(2004, 3, 1);
        QTest::newRow("last century") << "1-3-99" << dmy << QDate(1999, 3, 1);
        // A leading blank and a time after the date are ignored.
        QTest::newRow("time after") << " 01.03.2004 00:00:00" << dmy << QDate(2004, 3, 1);
        QTest::newRow("ISO time") << "2004-03-01T12:00" << dmy << QDate(2004, 3, 1);
        // Each of these shapes must be refused, even though a plain number split could pull a day,
        // month and year out of some of them.
        QTest::newRow("two separators") << "01.03-2004" << dmy << QDate();
        QTest::newRow("doubled separator") << "01..03.2004" << dmy << QDate();
        QTest::newRow("separator after") << "01.03.2004." << dmy << QDate();
        QTest::newRow("separator first") << "-01-03" << dmy << QDate();
        QTest::newRow("two parts") << "01.03" << dmy << QDate();
        QTest::newRow("three-digit year") << "1.3.123" << dmy << QDate();
        QTest::newRow("nine digits") << "200403011" << dmy << QDate();
        QTest::newRow("no such day") << "2004-02-30" << dmy << QDate();
        QTest::newRow("words") << "March 1" << dmy << QDate();
        QTest::newRow("empty") << "" << dmy << QDate();
    }

    void datesAreReadInTheirOrder()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QDate, date);
        // value_or turns a refused date into an invalid QDate, so one column covers both readable
        // and refused dates.
        QCOMPARE(BankText::date(text, DateOrder(order)).value_or(QDate()), date);
    }

    void aFileThatIsNoStatementIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("QIF of investments")
            << QByteArray("!Type:Invst\nD03/07/2004\nT-1.00\n^\n") << "x.qif"
            << "The file holds no transactions of a bank, cash, credit card or other account "
               "(\"!Type:Bank\", \"!Type:Cash\", \"!Type:CCard\", \"!Type:Oth A\" or "
               "\"!Type:Oth L\").";
        QTest::newRow("OFX without transactions")
            << QByteArray("OFXHEADER:100\n\n<OFX></OFX>\n") << "x.ofx"
            << "The file holds no bank transactions that can be read.";
        // Removing the marker leaves the one investment transaction of the sample and no bank
        // line. The message therefore counts the investment transaction instead of naming no
        // transaction at all.
        QTest::newRow("OFX of investments alone")
            << QByteArray(samples::ofxInvestment).replace("BUYS_HERE", "") << "x.ofx"
            << "The file holds 1 investment transactions (buys, sales, income of securities) and "
               "no bank transactions; the journal takes bank transactions only.";
        // Thirty thousand nested elements are put around the transaction list. The sample's own
        // nesting brings the depth to the 30006 named in the message.
        QByteArray deep = samples::ofx;
        deep.replace("<BANKTRANLIST>",
                     QByteArray(QByteArray("<X>").repeated(30000) + "<BANKTRANLIST>"));
        QTest::newRow("OFX nested beyond any statement")
            << deep << "deep.ofx"
            << "The file is not a bank statement: its elements nest 30006 deep, where a statement "
               "nests fewer than 64.";
        // From an empty file no columns can be recognised, so the message asks the user to choose
        // them.
        QTest::newRow("empty CSV") << QByteArray("") << "x.csv"
                                   << "Choose the columns that hold the date, the text and the "
                                      "amount (or the debit and credit).";
    }

    void aFileThatIsNoStatementIsRefusedWithAMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const StatementFile f = StatementFile::open(samples::writeFile(dir.path(), name, bytes));
        QCOMPARE(f.content.error, error);
        // A refused file must come with no lines at all, not with some lines and an error.
        QVERIFY(f.content.lines.isEmpty());
    }

    // A file beyond any statement's size is refused by its size before it is read.
    void aFileLargerThanAnyStatementIsRefusedBySize()
    {
        QTemporaryDir dir;
        const QString path = samples::writeFile(dir.path(), "huge.csv", "Date,Text,Amount\n");
        QFile huge(path);
        // The size is 104857600 bytes. The message shows it as 100.0 MB, so a MB there is 1024 ×
        // 1024 bytes.
        QVERIFY(huge.resize(100LL * 1024 * 1024)); // sparse: nothing written
        const StatementFile f = StatementFile::open(path);
        QCOMPARE(f.content.error, QStringLiteral("The file is too large to be a bank statement. It "
                                                 "holds 100.0 MB; a statement is at most 64 MB."));
        QVERIFY(f.content.lines.isEmpty());
    }

    // The bank lines of an investment statement are read, and its buys counted apart.
    void theCashLinesOfAnInvestmentStatementAreRead()
    {
        QTemporaryDir dir;
        // The marker is replaced with a cash transfer. That transfer becomes the only line read,
        // and the investment buys give no line.
        const StatementFile f = StatementFile::open(samples::writeFile(
            dir.path(), "inv.ofx",
            QByteArray(samples::ofxInvestment).replace("BUYS_HERE", samples::ofxCashTransfer)));
        QCOMPARE(f.content.error, QString());
        QCOMPARE(described(f.content), QStringList{"2004-03-05 500.00 DEPOSIT"});
    }
};

// Runs the suite without a graphical application. The moc file is included because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(ImportStatementsTest)
#include "tst_import_statements.moc"
