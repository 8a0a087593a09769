// Importing into a ledger file: the entries and totals posted equal the statement's sums, a line
// is never posted twice, a failure posts nothing, and undo gives back the file as it was. Every
// check reads the file through a connection of its own.
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "import/ImportLedger.h"
#include "import/StatementFile.h"
#include "journal/EntryChanges.h"
#include "tests/import/StatementSamples.h"
#include "tests/support/TestFolder.h"

#include <QLocale>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// The tax year of every view and posting; the samples' March 2004 lines fall in it.
const int TaxYear = 2004;

struct Fixture
{
    // Members are built in declaration order, so folder exists before db opens its ledger file,
    // and db exists before the ImportLedger that works through it.
    Fixture() : db(DBEngine::OpenDatabase(folder.ledger)), ledger(db) {}
    ~Fixture() { DBEngine::CloseWorkspace(); }

    // Writes the bytes under the name in the fixture's folder and reads them with the import's
    // defaults.
    StatementFile open(const QByteArray& bytes, const QString& name)
    {
        return StatementFile::open(samples::writeFile(folder.path(), name, bytes));
    }
    // The statement's lines, every one given account 70 (money in) or 9 (money out).
    QList<PlannedLine> planned(const StatementFile& f)
    {
        const LedgerView view = ledger.view(TaxYear);
        QList<PlannedLine> plan = ImportPlan::make(f.content.lines, view);
        for (PlannedLine& p : plan)
            if (p.state == LineState::NoAccount)
                ImportPlan::choose(p, p.income() ? 70 : 9, view);
        return plan;
    }
    PostOutcome post(const QList<PlannedLine>& plan)
    {
        // The post date 2 April 2004 is stored on each entry as "2004-04-02".
        return ledger.post(plan, TaxYear, QStringLiteral("statement"), QDate(2004, 4, 2));
    }
    // Everything the import may change: the chart with its totals and every month's entries.
    QList<QVariantList> snapshot() const
    {
        // Chart rows in rowid order, then for each listed table a row holding its name followed by
        // its rows with their rowids. Rows of two tables cannot be taken for each other, and an
        // entry back under another rowid shows as a change. Tables not listed are not compared.
        QList<QVariantList> rows = queryRows(folder.ledger, "SELECT * FROM \"Chart Of Accounts\" "
                                                            "ORDER BY rowid");
        for (const char* t : {"Mar Income", "Mar Expense", "Apr Expense"})
            rows << QVariantList{t}
                 << queryRows(folder.ledger,
                              QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(t));
        return rows;
    }
    Currency total(int account, const char* field) const
    {
        // coalesce turns an empty total into 0, so an untouched total equals Currency(). The field
        // name is spliced into the SQL, and the account number is bound as ?1.
        return Currency::fromStored(
            queryValue(folder.ledger,
                       QStringLiteral("SELECT coalesce(\"%1\", 0) FROM \"Chart Of "
                                      "Accounts\" WHERE \"Account Number\" = ?1")
                           .arg(field),
                       {account})
                .toLongLong());
    }
    qint64 entries(const char* table) const
    {
        return queryValue(folder.ledger, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))
            .toLongLong();
    }

    LedgerFolder folder;
    // The fixture's connection, shared by the ledger and by the journal calls in the tests.
    std::shared_ptr<Database> db;
    ImportLedger ledger;
};

} // namespace

class ImportPostingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Dates that fit both orders are read as the computer's language writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void postsEntriesAndTotalsEqualToTheStatement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Five formats, each read with the defaults, with all their lines in March 2004.
        QTest::newRow("semicolon CSV") << samples::semicolonDecimalComma << "a.csv";
        QTest::newRow("debit and credit CSV") << samples::debitCredit << "b.csv";
        QTest::newRow("BOM and CRLF CSV") << samples::bomCrlf << "c.csv";
        QTest::newRow("OFX") << samples::ofx << "d.ofx";
        QTest::newRow("QIF") << samples::qifBank << "e.qif";
    }

    void postsEntriesAndTotalsEqualToTheStatement()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Fixture fx;
        // Taken before posting; each check below compares against these plus the statement's sums.
        const Currency income70 = fx.total(70, "Mar Total"), expense9 = fx.total(9, "Mar Total");
        const StatementFile f = fx.open(bytes, name);
        const QList<PlannedLine> plan = fx.planned(f);
        // Every planned line must post; none may be left out.
        QCOMPARE(fx.post(plan).posted, plan.size());

        Currency in, out;
        for (const PlannedLine& p : plan) {
            const StatementLine& l = p.line;
            // A positive stored amount is money in, and in and out each sum positive amounts.
            const bool income = l.amount.stored() > 0;
            (income ? in : out) += income ? l.amount : -l.amount;
            // Income rows are found by their text; expense rows also by their day, since
            // debitCredit's RENT MARCH appears on the 15th and on the 17th.
            const QVariantList row =
                income ? queryRows(fx.folder.ledger,
                                   "SELECT \"Day\", \"Account Number\", \"Income Amount\", \"Post "
                                   "Date\" FROM \"Mar Income\" WHERE \"Description\" = ?1",
                                   {l.text})
                             .value(0)
                       : queryRows(fx.folder.ledger,
                                   "SELECT \"Day\", \"Account Number\", \"Amount\", \"Post Date\" "
                                   "FROM \"Mar Expense\" WHERE \"Payee\" = ?1 AND \"Day\" = ?2",
                                   {l.text, l.date.day()})
                             .value(0);
            QCOMPARE(row.value(0).toInt(), l.date.day());
            QCOMPARE(row.value(1).toInt(), income ? 70 : 9);
            // Expense amounts are stored positive, so -12.50 on the statement is stored as 125000.
            QCOMPARE(row.value(2).toLongLong(), (income ? l.amount : -l.amount).stored());
            QCOMPARE(row.value(3).toString(), QStringLiteral("2004-04-02"));
        }
        // Month and year-to-date totals each grow by the sums: the semicolon sample adds 1,234.56
        // to account 70 and 12.50 + 500.00 = 512.50 to account 9.
        QCOMPARE(fx.total(70, "Mar Total"), income70 + in);
        QCOMPARE(fx.total(70, "Year-To-Date Total"), income70 + in);
        QCOMPARE(fx.total(9, "Mar Total"), expense9 + out);
        QCOMPARE(fx.total(9, "Year-To-Date Total"), expense9 + out);
        // The April post date moves nothing into April's total.
        QCOMPARE(fx.total(9, "Apr Total"), Currency());
    }

    void theOfxIdAndCheckNumberBecomeTheReference()
    {
        Fixture fx;
        QCOMPARE(fx.post(fx.planned(fx.open(samples::ofx, "a.ofx"))).posted, 3);
        const auto refs = queryRows(fx.folder.ledger, "SELECT \"Reference Number\" FROM \"Mar "
                                                      "Expense\" ORDER BY rowid");
        // PAPER SHOP has only its FITID, which becomes its reference; LANDLORD's reference is its
        // CHECKNUM 1042, not its FITID T2004030302.
        QCOMPARE(refs, (QList<QVariantList>{{"T2004030201"}, {"1042"}}));
    }

    void importingTheSameFileAgainPostsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("OFX, by transaction id") << samples::ofx << "a.ofx";
        QTest::newRow("CSV, by date, amount and text") << samples::semicolonDecimalComma << "b.csv";
        QTest::newRow("QIF") << samples::qifBank << "c.qif";
    }

    void importingTheSameFileAgainPostsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Fixture fx;
        QVERIFY(fx.post(fx.planned(fx.open(bytes, name))).posted > 0);
        const auto after = fx.snapshot();
        // The same bytes and name, read and planned again against the ledger as it now is.
        const QList<PlannedLine> again = fx.planned(fx.open(bytes, name));
        for (const PlannedLine& p : again) {
            QCOMPARE(p.state, LineState::AlreadyImported);
            QVERIFY(!p.included);
            QCOMPARE(ImportPlan::stateText(p), QStringLiteral("already in the ledger"));
        }
        // Nothing is posted, and none of the compared tables change.
        QCOMPARE(fx.post(again).posted, 0);
        QCOMPARE(fx.snapshot(), after);
        // The empty posting adds no import, so the last one is still number 1.
        QCOMPARE(fx.ledger.lastImport()->number, 1);
    }

    void equalLinesCountByTheirPlace()
    {
        // Two equal fees on one day are two lines; a later statement with three has one new.
        Fixture fx;
        // Two equal lines of one day are told apart by their place: their keys end "#0" and "#1",
        // as the key test below shows.
        const QByteArray two = "Date,Text,Amount\n2004-03-01,FEE,-1.00\n2004-03-01,FEE,-1.00\n";
        QCOMPARE(fx.post(fx.planned(fx.open(two, "a.csv"))).posted, 2);
        const QByteArray three = two + "2004-03-01,FEE,-1.00\n";
        // The first two of three equal lines match the stored keys; the third has no match and is
        // new.
        const QList<PlannedLine> plan = fx.planned(fx.open(three, "b.csv"));
        QCOMPARE(plan.at(0).state, LineState::AlreadyImported);
        QCOMPARE(plan.at(1).state, LineState::AlreadyImported);
        QCOMPARE(plan.at(2).state, LineState::New);
        QCOMPARE(fx.post(plan).posted, 1);
        QCOMPARE(fx.entries("Mar Expense"), 3);
    }

    // The keys kept in the file are how later imports know these lines: they stay as written.
    void theLinesAreKeptByKeysThatDoNotChange()
    {
        // Two equal fees, a text outside ASCII and a text with a doubled space, then the OFX
        // sample.
        Fixture fx;
        const QByteArray csv = "Date,Text,Amount\n2004-03-01,FEE,-1.00\n2004-03-01,FEE,-1.00\n"
                               "2004-03-02,Café ÉCLAIR,12.50\n2004-03-31,Paper  Shop,-34.60\n";
        QCOMPARE(fx.post(fx.planned(fx.open(csv, "a.csv"))).posted, 4);
        QCOMPARE(fx.post(fx.planned(fx.open(samples::ofx, "a.ofx"))).posted, 3);
        const QList<QVariantList> keys =
            queryRows(fx.folder.ledger, "SELECT \"Line Key\" FROM \"Imported Lines\" ORDER BY "
                                        "rowid");
        // CSV keys hold the date, the stored amount (-1.00 is -10000, 12.50 is 125000), the text
        // in lower case with runs of spaces made one, and the place among equal lines. OFX keys
        // hold the bank id, the account id and the FITID. Neither holds the file's name.
        const QStringList expected = {
            u"line 2004-03-01 -10000 fee #0"_s,         u"line 2004-03-01 -10000 fee #1"_s,
            u"line 2004-03-02 125000 café éclair #0"_s, u"line 2004-03-31 -346000 paper shop #0"_s,
            u"ofx 121000248  555123 T2004030201"_s,     u"ofx 121000248  555123 T2004030302"_s,
            u"ofx 121000248  555123 T2004030403"_s};
        // The keys are compared as whole strings, spaces included.
        QCOMPARE(keys.size(), expected.size());
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(keys[i].value(0).toString(), expected[i]);
    }

    void aPlanPostedTwiceIsPostedOnce()
    {
        // Another copy of the program may post the same statement between this copy's preview
        // and its posting: the lines imported by then are left out.
        Fixture fx;
        // The plan is made once, before either posting.
        const QList<PlannedLine> plan = fx.planned(fx.open(samples::ofx, "a.ofx"));
        QCOMPARE(fx.post(plan).posted, 3);
        // The second posting checks each line against the ledger again and counts all three as
        // already imported.
        const PostOutcome second = fx.post(plan);
        QCOMPARE(second.posted, 0);
        QCOMPARE(second.alreadyImported, 3);
        // The OFX sample has two lines of money out.
        QCOMPARE(fx.entries("Mar Expense"), 2);
    }

    // A long statement into month tables that hold entries already, one deleted at the end:
    // every line gets the rowid SQLite gives a new row (the table's largest plus one, in the
    // statement's order), its record names that entry, and undo gives back the file as it was.
    void aLongStatementPostsEveryLineWhereOneByOneWould()
    {
        Fixture fx;
        // The first import, so the long one below is import number 2.
        QCOMPARE(fx.post(fx.planned(fx.open(samples::semicolonDecimalComma, "a.csv"))).posted, 3);
        // GONE takes the largest rowid and is deleted, so max(rowid) below reads the remaining
        // rows, and the first new expense is expected at that plus one: GONE's rowid again.
        execSql(fx.folder.ledger, "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\", "
                                  "\"Account Number\", \"Amount\") VALUES (20, 'GONE', 9, 0)");
        execSql(fx.folder.ledger, "DELETE FROM \"Mar Expense\" WHERE \"Payee\" = 'GONE'");
        const qint64 incomeBefore = fx.entries("Mar Income"),
                     expenseBefore = fx.entries("Mar Expense");
        const qint64 lastIncome =
            queryValue(fx.folder.ledger, "SELECT max(rowid) FROM \"Mar Income\"").toLongLong();
        const qint64 lastExpense =
            queryValue(fx.folder.ledger, "SELECT max(rowid) FROM \"Mar Expense\"").toLongLong();
        const auto before = fx.snapshot();
        const Currency income70 = fx.total(70, "Mar Total"), expense9 = fx.total(9, "Mar Total");

        // 75 lines out and 37 in, mixed.
        QByteArray csv = "Buchungstag;Verwendungszweck;Betrag\n";
        for (int i = 0; i < 112; ++i)
            csv += QStringLiteral("%1.03.2004;LINE %2;%3%4,%5\n")
                       .arg(1 + i % 28, 2, 10, QChar(u'0'))
                       .arg(i)
                       .arg(i % 3 == 2 ? "" : "-")
                       .arg(10 + i)
                       .arg(i % 100, 2, 10, QChar(u'0'))
                       .toLatin1();
        const QList<PlannedLine> plan = fx.planned(fx.open(csv, "long.csv"));
        QCOMPARE(plan.size(), 112);
        QCOMPARE(fx.post(plan).posted, 112);
        QCOMPARE(fx.entries("Mar Income"), incomeBefore + 37);
        QCOMPARE(fx.entries("Mar Expense"), expenseBefore + 75);

        // Incomes and expenses take rowids from their own tables, each counting up in the
        // statement's order.
        qint64 nextIncome = lastIncome + 1, nextExpense = lastExpense + 1;
        Currency in, out;
        // The records of import number 2, in rowid order, must follow the plan line for line.
        const QList<QVariantList> records = queryRows(
            fx.folder.ledger, "SELECT \"Line Key\", \"Income\", \"Entry Row\" FROM \"Imported "
                              "Lines\" WHERE \"Import Number\" = 2 ORDER BY rowid");
        QCOMPARE(records.size(), 112);
        for (int i = 0; i < 112; ++i) {
            const PlannedLine& p = plan[i];
            const bool income = p.income();
            (income ? in : out) += income ? p.line.amount : -p.line.amount;
            // Each record keeps the plan's key and whether its entry went to income.
            QCOMPARE(records[i].value(0).toString(), p.key);
            QCOMPARE(records[i].value(1).toInt(), income ? 1 : 0);
            const qint64 row = records[i].value(2).toLongLong();
            const qint64 oneByOne = income ? nextIncome++ : nextExpense++;
            if (!TestFolder::onServer()) // the server gives each entry its identity
                QCOMPARE(row, oneByOne);
            // The entry a record names holds the line's day, text, account, stored amount and post
            // date.
            const QVariantList entry =
                queryRows(fx.folder.ledger,
                          QStringLiteral("SELECT \"Day\", %1, \"Account Number\", %2, \"Post "
                                         "Date\" FROM \"%3\" WHERE rowid = ?1")
                              .arg(income ? "\"Description\"" : "\"Payee\"",
                                   income ? "\"Income Amount\"" : "\"Amount\"",
                                   income ? "Mar Income" : "Mar Expense"),
                          {row})
                    .value(0);
            QCOMPARE(entry,
                     (QVariantList{p.line.date.day(), p.line.text, income ? 70 : 9,
                                   qlonglong((income ? p.line.amount : -p.line.amount).stored()),
                                   QStringLiteral("2004-04-02")}));
        }
        QCOMPARE(fx.total(70, "Mar Total"), income70 + in);
        QCOMPARE(fx.total(9, "Mar Total"), expense9 + out);
        // Undoing the long import takes all 112 entries and their totals back and leaves the first
        // import in place.
        QCOMPARE(fx.ledger.undoLast()->taken, 112);
        QCOMPARE(fx.snapshot(), before);
    }

    void undoGivesBackTheFileAsItWas()
    {
        Fixture fx;
        const auto before = fx.snapshot();
        QCOMPARE(fx.post(fx.planned(fx.open(samples::semicolonDecimalComma, "a.csv"))).posted, 3);
        const auto afterFirst = fx.snapshot();
        QCOMPARE(fx.post(fx.planned(fx.open(samples::ofx, "b.ofx"))).posted, 3);
        QCOMPARE(fx.ledger.lastImport()->lines, 3);

        // Undo goes back one import at a time, the last first.
        const auto undone = fx.ledger.undoLast();
        QVERIFY(undone);
        QCOMPARE(undone->taken, 3);
        QCOMPARE(fx.snapshot(), afterFirst);
        QCOMPARE(fx.ledger.undoLast()->taken, 3);
        QCOMPARE(fx.snapshot(), before);
        // With none left, undoLast and lastImport give nothing.
        QVERIFY(!fx.ledger.undoLast());
        QVERIFY(!fx.ledger.lastImport());
        // Undone lines are new again.
        QCOMPARE(fx.planned(fx.open(samples::ofx, "b.ofx")).at(0).state, LineState::New);
    }

    void undoLeavesAnEntryDeletedInTheJournal()
    {
        Fixture fx;
        const auto before = fx.snapshot();
        // debitCredit posts two RENT MARCH entries of 500.00 and a SALES CASH of 250.00.
        QCOMPARE(fx.post(fx.planned(fx.open(samples::debitCredit, "a.csv"))).posted, 3);
        // The journal's delete: the entry and its amount off both totals.
        execSql(fx.folder.ledger, "DELETE FROM \"Mar Expense\" WHERE rowid = (SELECT min(rowid) "
                                  "FROM \"Mar Expense\")");
        // 5000000 stored is 500.00, the deleted entry's amount.
        execSql(fx.folder.ledger,
                "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = \"Mar Total\" - 5000000, "
                "\"Year-To-Date Total\" = \"Year-To-Date Total\" - 5000000 WHERE \"Account "
                "Number\" = 9");
        // Undo takes the two entries still there and counts the deleted one as gone, without
        // subtracting its 500.00 a second time, so the file equals the one before the import.
        const auto undone = fx.ledger.undoLast();
        QCOMPARE(undone->taken, 2);
        QCOMPARE(undone->goneAlready, 1);
        QCOMPARE(fx.snapshot(), before);
    }

    void aMalformedLineIsNamedAndOnlyTheRestIsPosted()
    {
        Fixture fx;
        const QList<PlannedLine> plan = fx.planned(fx.open(samples::malformed, "a.csv"));
        QCOMPARE(plan.at(1).state, LineState::Unreadable);
        QVERIFY(!plan.at(1).included);
        QCOMPARE(ImportPlan::stateText(plan.at(1)),
                 QStringLiteral("unreadable: line 3: \"2004-13-45\" is not a date of the form "
                                "year-month-day"));
        // The two good lines post, in their order.
        QCOMPARE(fx.post(plan).posted, 2);
        QCOMPARE(
            queryRows(fx.folder.ledger, "SELECT \"Payee\" FROM \"Mar Expense\" ORDER BY rowid"),
            (QList<QVariantList>{{"GOOD ONE"}, {"GOOD TWO"}}));
    }

    void aLineThatCannotBePostedPostsNothing()
    {
        Fixture fx;
        const auto before = fx.snapshot();
        // debitCredit's SALES CASH is money in and goes to account 70.
        QList<PlannedLine> plan = fx.planned(fx.open(samples::debitCredit, "a.csv"));
        // The account lost its name in the other copy of the program after the preview.
        execSql(fx.folder.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = '' WHERE "
                                  "\"Account Number\" = 70");
        // The posting must throw rather than post part of the plan.
        try {
            fx.post(plan);
            QFAIL("posted a line to an account without a name");
        } catch (const EngineError& e) {
            QCOMPARE(e.description(), QStringLiteral("Line 3 of the statement cannot be posted: "
                                                     "no account yet. Nothing was imported."));
        }
        // The name is put back so the chart compares equal; the snapshot then shows that nothing
        // changed, and no import was recorded.
        execSql(fx.folder.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Sales' "
                                  "WHERE \"Account Number\" = 70");
        QCOMPARE(fx.snapshot(), before);
        QVERIFY(!fx.ledger.lastImport());
    }

    void linesOutsideTheTaxYearAreLeftOut()
    {
        Fixture fx;
        // The first line falls on the last day of 2003, before tax year 2004.
        const QByteArray bytes = "Date,Text,Amount\n2003-12-31,OLD,-1.00\n2004-03-01,NEW,-2.00\n";
        const QList<PlannedLine> plan = fx.planned(fx.open(bytes, "a.csv"));
        QCOMPARE(plan.at(0).state, LineState::OutsideTaxYear);
        QCOMPARE(ImportPlan::stateText(plan.at(0)), QStringLiteral("outside the tax year"));
        QVERIFY(!plan.at(0).included);
        QCOMPARE(fx.post(plan).posted, 1);
    }

    void aChosenAccountIsLearntAsARule()
    {
        Fixture fx;
        // Account 12 gets a name; the test above shows that posting fails for an account without
        // one.
        execSql(fx.folder.ledger, "UPDATE \"Chart Of Accounts\" SET \"Account Name\" = 'Paper' "
                                  "WHERE \"Account Number\" = 12");
        const StatementFile f = fx.open(samples::bomCrlf, "a.csv");
        LedgerView view = fx.ledger.view(TaxYear);
        // Planned without the fixture's helper, so lines without an account keep none.
        QList<PlannedLine> plan = ImportPlan::make(f.content.lines, view);
        // bomCrlf's lines are CAFÉ ROMA, PAPER SHOP and INTEREST; index 1 is the payment to PAPER
        // SHOP.
        PlannedLine& paper = plan[1];
        QCOMPARE(paper.line.text, QStringLiteral("PAPER SHOP"));
        QCOMPARE(paper.state, LineState::NoAccount);
        QVERIFY(!paper.included);
        ImportPlan::choose(paper, 12, view);
        QCOMPARE(paper.state, LineState::New);
        QVERIFY(paper.included);
        // Only the chosen line posts; the other two have no account and stay out.
        QCOMPARE(fx.post(plan).posted, 1);
        // Posting the chosen line stores a rule of its text and account.
        QCOMPARE(fx.ledger.rules(), (QList<AccountRule>{{"PAPER SHOP", 12}}));

        const QByteArray next = "Date,Payee,Amount\n2004-04-02,PAPER SHOP LTD,-3.00\n";
        // A new view, so that it holds the rule just learnt.
        view = fx.ledger.view(TaxYear);
        // "PAPER SHOP LTD" contains the rule's text, so account 12 is proposed and the line is
        // ready to post.
        const QList<PlannedLine> later =
            ImportPlan::make(fx.open(next, "b.csv").content.lines, view);
        QCOMPARE(later.at(0).account, std::optional<int>(12));
        QCOMPARE(later.at(0).state, LineState::New);
        // A rule never gives an income line an expense account.
        QVERIFY(!ImportPlan::propose("PAPER SHOP REFUND", true, view));
    }

    // A rule's text is found anywhere in the line's, in any case, also outside ASCII; of two
    // that match, the longer gives the account.
    void rulesFindTheirTextInAnyCase()
    {
        Fixture fx;
        LedgerView view = fx.ledger.view(TaxYear);
        // Rules set on the view directly, with no posting.
        view.rules = {{"paper", 3}, {"Paper Shop", 9}, {"CAFÉ", 10}, {"straße", 19}};
        QList<StatementLine> lines;
        for (const char* text : {"THE PAPER SHOP 17", "paper mill", "Café Éclair", "HAUPTSTRASSE 5",
                                 "Hauptstraße 5", "BOOK SHOP"}) {
            StatementLine line;
            line.date = QDate(2004, 3, 1);
            // Every line is money out, -1.00.
            line.amount = Currency::fromStored(-10000);
            line.text = QString::fromUtf8(text);
            lines << line;
        }
        const QList<PlannedLine> plan = ImportPlan::make(lines, view);
        // "THE PAPER SHOP 17" matches both "paper" and "Paper Shop" and takes the longer's 9.
        // "HAUPTSTRASSE 5" is not matched by "straße", and "BOOK SHOP" matches no rule.
        const QList<std::optional<int>> expected = {9, 3, 10, std::nullopt, 19, std::nullopt};
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(plan.at(i).account, expected.at(i));
    }

    void theColumnChoiceIsRememberedPerBank()
    {
        Fixture fx;
        StatementFile f = fx.open(samples::debitCredit, "a.csv");
        CsvSettings chosen = f.csv;
        chosen.reference = 4; // the user's own choice, which no recognition would make
        // The statement is read again with the changed settings.
        f.rereadCsv(chosen);
        // Columns hand over the header line and the settings to remember under it.
        fx.ledger.post(fx.planned(f), TaxYear, "a.csv", QDate(2004, 4, 2),
                       ImportLedger::Columns{f.headerLine, f.csv});
        // They are found again by the exact header text and equal what was chosen.
        QCOMPARE(fx.ledger.rememberedColumns("Date,Description,Debit,Credit,Balance"),
                 std::optional<CsvSettings>(chosen));
        QVERIFY(!fx.ledger.rememberedColumns("Date,Other,Amount"));
    }

    void aLedgerOfLayoutTwoGetsTheImportTables()
    {
        TAVREL_FILES_ONLY("a ledger file of an earlier layout");
        LedgerFolder folder;
        const QString path = folder.ledger;
        // Dropping the four import tables and setting user_version to 2 make the file look like
        // one of layout 2.
        execSql(path, "DROP TABLE \"Import Rules\"");
        execSql(path, "DROP TABLE \"Imports\"");
        execSql(path, "DROP TABLE \"Imported Lines\"");
        execSql(path, "DROP TABLE \"Import Columns\"");
        execSql(path, "PRAGMA user_version = 2");
        // A row to show that bringing the file up to date keeps what it held.
        execSql(path, "INSERT INTO \"Mar Expense\" (\"Day\", \"Payee\") VALUES (3, 'kept')");
        {
            // The block closes this connection before the checks read the file.
            auto db = Database::open(path);
            Layouts::verify(*db, Layouts::ledger()); // an older file is not refused
            Layouts::bringUpToDate(*db, Layouts::ledger());
        }
        QCOMPARE(queryValue(path, "PRAGMA user_version").toInt(), Layouts::ledger().version);
        QCOMPARE(queryValue(path, "SELECT \"Payee\" FROM \"Mar Expense\"").toString(),
                 QStringLiteral("kept"));
        Fixture fx; // a fresh folder, to post into the stepped file through its own connection
        auto db = Database::open(path);
        // An ImportLedger on the stepped file posts all three OFX lines, so the tables it needs
        // are in place.
        ImportLedger stepped(db);
        QCOMPARE(stepped
                     .post(fx.planned(fx.open(samples::ofx, "a.ofx")), TaxYear, "a.ofx",
                           QDate(2004, 4, 2))
                     .posted,
                 3);
    }

    // A line the ledger holds already, typed by hand or imported from another kind of file: the
    // same money on a day near the bank's. It is named and left out, unless the user ticks it.
    void aLineTypedInAlreadyIsProbablyInTheLedger()
    {
        Fixture fx;
        // 18456000 stored is 1,845.60, entered for 2 January.
        execSql(fx.folder.ledger, "INSERT INTO \"Jan Expense\" (\"Day\", \"Payee\", \"Account "
                                  "Number\", \"Amount\") VALUES (2, 'Byggmax Timber', 9, "
                                  "18456000)");
        // Two lines of that money on 4 January, two days after the entry, and one on 9 January.
        const QByteArray csv = "Date,Text,Amount\n2004-01-04,BYGGMAX TIMBER #204 OSLO,-1845.60\n"
                               "2004-01-04,BYGGMAX TIMBER #205 OSLO,-1845.60\n"
                               "2004-01-09,BYGGMAX TIMBER #206 OSLO,-1845.60\n";
        QList<PlannedLine> plan = fx.planned(fx.open(csv, "a.csv"));
        QCOMPARE(plan.at(0).state, LineState::ProbablyInLedger);
        QVERIFY(!plan.at(0).included);
        // The state names the entry found: its date in the locale's short form, its payee and its
        // amount.
        QCOMPARE(ImportPlan::stateText(plan.at(0)),
                 u"probably in the ledger: "_s +
                     QLocale().toString(QDate(2004, 1, 2), QLocale::ShortFormat) +
                     u", Byggmax Timber, 1,845.60"_s);
        // One entry is one line: the second line of that money is new, and so is one of a day
        // too far.
        QCOMPARE(plan.at(1).state, LineState::New);
        QCOMPARE(plan.at(2).state, LineState::New);
        // The two new lines post beside the typed entry.
        QCOMPARE(fx.post(plan).posted, 2);
        QCOMPARE(fx.entries("Jan Expense"), 3);
    }

    void theSameStatementAsCsvAndThenOfxIsPostedOnce()
    {
        Fixture fx;
        const QByteArray csv = "Date,Text,Amount\n2004-03-02,PAPER SHOP,-19.99\n"
                               "2004-03-03,LANDLORD,-250.00\n2004-03-04,CLIENT PAYMENT,1500.10\n";
        // The CSV holds the OFX sample's three lines, with the same days, texts and amounts.
        QCOMPARE(fx.post(fx.planned(fx.open(csv, "a.csv"))).posted, 3);
        const auto after = fx.snapshot();
        // CSV and OFX keys differ, as the key test shows, so these lines are not found as already
        // imported but as probably in the ledger.
        const QList<PlannedLine> plan = fx.planned(fx.open(samples::ofx, "a.ofx"));
        for (const PlannedLine& p : plan) {
            QCOMPARE(p.state, LineState::ProbablyInLedger);
            QVERIFY(!p.included);
        }
        QCOMPARE(fx.post(plan).posted, 0);
        QCOMPARE(fx.snapshot(), after);
    }

    // Two equal lines of one day, one in each of two statements: the second statement's is
    // taken for the first, but the user can tick it, and it is posted under a key of its own.
    void equalLinesSplitOverTwoStatementsCanBothBePosted()
    {
        Fixture fx;
        const QByteArray one = "Date,Text,Amount\n2004-03-05,Terugstorting,-334.35\n";
        QCOMPARE(fx.post(fx.planned(fx.open(one, "a.csv"))).posted, 1);
        const StatementFile second = fx.open(one, "b.csv");
        QList<PlannedLine> plan = fx.planned(second);
        // The second statement's line has the same key as the first's.
        QCOMPARE(plan.at(0).state, LineState::AlreadyImported);
        QVERIFY(!plan.at(0).included);
        // tickable allows the user to include it again.
        QVERIFY(ImportPlan::tickable(plan.at(0), fx.ledger.view(TaxYear)));
        plan[0].included = plan[0].again = true; // as ticking it in the preview does
        QCOMPARE(fx.post(plan).posted, 1);
        QCOMPARE(fx.entries("Mar Expense"), 2);
        // A statement holding both knows them both, and a third equal line is new.
        const QList<PlannedLine> both =
            fx.planned(fx.open(one + "2004-03-05,Terugstorting,-334.35\n"
                                     "2004-03-05,Terugstorting,-334.35\n",
                               "c.csv"));
        QCOMPARE(both.at(0).state, LineState::AlreadyImported);
        QCOMPARE(both.at(1).state, LineState::AlreadyImported);
        QCOMPARE(both.at(2).state, LineState::New);
    }

    void oneTransactionIdTwiceInOneOfxIsTwoLines()
    {
        Fixture fx;
        QByteArray twice = samples::ofx;
        // LANDLORD's FITID becomes PAPER SHOP's, so one id appears twice.
        twice.replace("T2004030302", "T2004030201");
        const QList<PlannedLine> plan = fx.planned(fx.open(twice, "a.ofx"));
        // Both lines with that id stay in the plan.
        QCOMPARE(plan.size(), 3);
        QCOMPARE(fx.post(plan).posted, 3);
        // Both post as separate expense entries.
        QCOMPARE(fx.entries("Mar Expense"), 2);
        // Read again, all three lines are found, both with the shared id included.
        for (const PlannedLine& p : fx.planned(fx.open(twice, "a.ofx")))
            QCOMPARE(p.state, LineState::AlreadyImported);
    }

    // The journal's delete and its Edit > Undo, and Undo Import, in either order: the import
    // records stay with the entries, so no line is posted twice and no entry is left behind.
    void undoImportAndTheJournalsUndoAgreeInEitherOrder()
    {
        // Each order runs with a fresh fixture and ledger.
        for (const bool importUndoneFirst : {true, false}) {
            Fixture fx;
            const auto before = fx.snapshot();
            QCOMPARE(fx.post(fx.planned(fx.open(samples::debitCredit, "a.csv"))).posted, 3);
            // The first RENT MARCH entry of the import.
            const qint64 row =
                queryValue(fx.folder.ledger, "SELECT min(rowid) FROM \"Mar Expense\"").toLongLong();
            const std::optional<StoredEntry> entry =
                EntryChanges::Read(*fx.db, JournalKind::Expense, MonthIndex(3), row);
            QVERIFY(EntryChanges::Remove(*fx.db, *entry));
            if (importUndoneFirst) {
                // Undo takes the other two entries and counts the removed one as gone.
                const auto undone = fx.ledger.undoLast();
                QCOMPARE(undone->taken, 2);
                QCOMPARE(undone->goneAlready, 1);
                // The journal's undo brings the entry back.
                EntryChanges::Restore(*fx.db, *entry);
                // The entry is back, and its line is known: importing again posts nothing.
                const QList<PlannedLine> again = fx.planned(fx.open(samples::debitCredit, "b.csv"));
                QCOMPARE(again.at(0).state, LineState::AlreadyImported);
                // The two undone lines post again.
                QCOMPARE(fx.post(again).posted, 2);
                // Two expenses: the restored rent and the reposted one.
                QCOMPARE(fx.entries("Mar Expense"), 2);
            } else {
                // Another copy posts meanwhile, so the entry comes back under another rowid.
                execSql(fx.folder.ledger,
                        QStringLiteral("INSERT INTO \"Mar Expense\" (rowid, \"Day\", \"Payee\", "
                                       "\"Account Number\", \"Amount\") VALUES (%1, 1, 'OTHER', "
                                       "9, 0)")
                            .arg(row));
                // With OTHER in its old place, the restored entry gets a rowid other than its old
                // one.
                QVERIFY(EntryChanges::Restore(*fx.db, *entry) != row);
                execSql(fx.folder.ledger, "DELETE FROM \"Mar Expense\" WHERE \"Payee\" = 'OTHER'");
                // Undo finds all three entries, the moved one included, and takes them, so the
                // file is as it was before the import.
                const auto undone = fx.ledger.undoLast();
                QCOMPARE(undone->taken, 3);
                QCOMPARE(undone->goneAlready, 0);
                QCOMPARE(fx.snapshot(), before);
            }
        }
    }

    // What the journal refuses is refused line by line, with the reason.
    void linesTheJournalCannotHoldAreRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("state");
        // -0.001 is shown as -0.0010 and refused, since the journal keeps whole cents.
        QTest::newRow("three decimals") << QByteArray("2004-03-01,FEE,-0.001")
                                        << u"unreadable: line 2: its amount -0.0010 "
                                           "has more than two decimals, and the journal "
                                           "keeps whole cents"_s;
        // 900,000,000,000 is beyond the 9,000,000,000.00 either way that the journal holds.
        QTest::newRow("beyond the journal")
            << QByteArray("2004-03-01,BIG,900000000000")
            << u"unreadable: line 2: its amount is beyond the journal's -9,000,000,000.00 to "
               "9,000,000,000.00"_s;
        // Exactly -9,000,000,000.00 is still accepted, so the bound itself lies inside the range.
        QTest::newRow("just within") << QByteArray("2004-03-01,BIG,-9000000000.00") << u"new"_s;
        // An empty text field.
        QTest::newRow("no text at all")
            << QByteArray("2004-03-01,,12.00")
            << u"unreadable: line 2: it needs a text, and the bank gave none: the journal takes "
               "no entry without a description or payee"_s;
    }

    void linesTheJournalCannotHoldAreRefused()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, state);
        Fixture fx;
        const QList<PlannedLine> plan =
            fx.planned(fx.open("Date,Text,Amount\n" + line + "\n", "a.csv"));
        QCOMPARE(plan.size(), 1);
        QCOMPARE(ImportPlan::stateText(plan.at(0)), state);
        // A line is included only when its state is new.
        QCOMPARE(plan.at(0).included, state == u"new"_s);
    }

    void aTextLongerThanTheJournalsFieldIsCutWithAMark()
    {
        Fixture fx;
        // 960 characters, beyond the 255 the field takes.
        const QString payee = QString(960, u'x');
        const QList<PlannedLine> plan = fx.planned(
            fx.open("Date,Text,Amount\n2004-03-01," + payee.toLatin1() + ",-5.00\n", "a.csv"));
        // The line stays new and posts, with a mark in its state.
        QCOMPARE(ImportPlan::stateText(plan.at(0)), u"new (text cut to 255 characters)"_s);
        QCOMPARE(fx.post(plan).posted, 1);
        // The stored payee is the text's first 255 characters.
        QCOMPARE(queryValue(fx.folder.ledger, "SELECT \"Payee\" FROM \"Mar Expense\"").toString(),
                 payee.left(255));
    }

    // A rule learnt from a line leaves out what changes from month to month.
    void aRuleIsLearntWithoutTheNumbersThatChange()
    {
        // Numbers that change, and the part from "#204" on, are left out, and runs of spaces and
        // the ends are tidied; the last two cases keep the text whole.
        const std::pair<const char*, const char*> cases[] = {
            {"CHECK 1042", "CHECK"},
            {"PAYPAL *STORE 8812", "PAYPAL *STORE"},
            {"BYGGMAX TIMBER #204 OSLO", "BYGGMAX TIMBER"},
            {"  Paper   Shop ", "Paper Shop"},
            {"130722 CB****6516", "130722 CB****6516"}, // nothing but numbers: kept whole
            {"AB 12 CD", "AB 12 CD"},                   // too little left to say anything
        };
        // learnt is given account 9, and only the rule's text is compared.
        for (const auto& [text, rule] : cases)
            QCOMPARE(ImportPlan::learnt(QString::fromUtf8(text), 9).textContains,
                     QString::fromUtf8(rule));
    }
};

// No windows here, so the test runs without a QApplication.
QTEST_GUILESS_MAIN(ImportPostingTest)
#include "tst_import_posting.moc"
