/*
 * Tests the value types the data layer builds on: Currency, StoredAmount, MonthTableSet with
 * MonthIndex, the AccountGroups captions and the password verifier functions. The Currency tests
 * fix the accepted text, the stored integer in ten-thousandths and the rounding to cents, then
 * exact addition and overflow. StoredAmount is checked against a real SQLite value, so the C++
 * rule and its SQL condition are seen to agree. The remaining tests fix names and captions, and
 * how passwords are hashed, salted and compared.
 */
#include "data/AccountGroup.h"
#include "data/Currency.h"
#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/PasswordVerifier.h"
#include "data/StoredAmount.h"

#include "tests/support/TestFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tavrel;
using tavrel::test::money;

class TestValues : public QObject
{
    Q_OBJECT

private slots:
    void currencyParses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("shown");
        // The stored value is the amount in ten-thousandths, so 12.34 becomes 123400. toString
        // shows whole cents.
        QTest::newRow("cents") << "12.34" << qint64(123400) << "12.34";
        QTest::newRow("negative whole") << "-25" << qint64(-250000) << "-25.00";
        QTest::newRow("ten-thousandth") << "0.0001" << qint64(1) << "0.00";
        // 0.005 is 50 ten-thousandths and shows as 0.01, so halves round away from zero; the next
        // row checks the negative side.
        QTest::newRow("rounds half up") << "0.005" << qint64(50) << "0.01";
        QTest::newRow("rounds negative away") << "-0.005" << qint64(-50) << "-0.01";
        // -0.0001 rounds to zero cents and shows without a minus sign.
        QTest::newRow("tiny negative shows zero") << "-0.0001" << qint64(-1) << "0.00";
        QTest::newRow("leading point") << ".5" << qint64(5000) << "0.50";
        QTest::newRow("blanks and plus") << " +7.1 " << qint64(71000) << "7.10";
        // 9000000000 times 10000 is 90000000000000, which is still well inside qint64.
        QTest::newRow("field limit") << "9000000000" << qint64(90000000000000) << "9000000000.00";
        // Both qint64 extremes are accepted exactly, and the next step beyond is refused in
        // currencyRefuses.
        QTest::newRow("largest") << "922337203685477.5807" << std::numeric_limits<qint64>::max()
                                 << "922337203685477.58";
        QTest::newRow("smallest") << "-922337203685477.5808" << std::numeric_limits<qint64>::min()
                                  << "-922337203685477.58";
    }
    void currencyParses()
    {
        QFETCH(QString, text);
        QFETCH(qint64, stored);
        QFETCH(QString, shown);
        const auto c = Currency::parse(text);
        QVERIFY(c.has_value());
        QCOMPARE(qint64(c->stored()), stored);
        QCOMPARE(c->toString(), shown);
    }

    void currencyRefuses_data()
    {
        QTest::addColumn<QString>("text");
        // Refused inputs include blank or sign-only text, thousands separators, a fifth decimal
        // place, one past the largest amount, exponents and non-ASCII digits.
        for (const char* bad : {"", " ", "-", ".", "abc", "12a", "1.2.3", "1,000", "0.00001",
                                "922337203685477.5808", "--1", "1e5", "١٢"})
            QTest::newRow(bad) << QString::fromUtf8(bad);
    }
    void currencyRefuses()
    {
        QFETCH(QString, text);
        QVERIFY(!Currency::parse(text).has_value());
    }

    void currencyAddsExactlyAndChecksOverflow()
    {
        Currency total = money("100.00");
        total += money("12.34");
        QCOMPARE(total.toString(), QStringLiteral("112.34"));
        // 0.1 ten times is exactly 1, unlike in binary floating point.
        Currency sum;
        for (int i = 0; i < 10; ++i)
            sum += money("0.1");
        QCOMPARE(sum, money("1"));
        // Overflow throws std::overflow_error rather than wrapping. Negating the smallest qint64
        // overflows because it has no positive counterpart.
        const Currency max = Currency::fromStored(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + Currency::fromStored(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 -Currency::fromStored(std::numeric_limits<qint64>::min()));
    }

    // Every reader takes a currency field by one rule: an integer is the amount, no value is
    // empty, anything else is damaged, shown so and counted as nothing. The rule's SQL form picks
    // the same values. The field has no declared type, so each value keeps the kind it is given.
    void storedAmountRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("shown");
        const int empty = int(StoredAmount::State::Empty);
        const int valid = int(StoredAmount::State::Valid);
        const int damaged = int(StoredAmount::State::Damaged);
        QTest::newRow("integer") << "123400" << valid << qint64(123400) << "12.34";
        QTest::newRow("negative integer") << "-50000" << valid << qint64(-50000) << "-5.00";
        QTest::newRow("zero") << "0" << valid << qint64(0) << "0.00";
        // NULL is the only Empty value in this table, and it shows as an empty string.
        QTest::newRow("no value") << "NULL" << empty << qint64(0) << "";
        QTest::newRow("real") << "12.34" << damaged << qint64(0) << "damaged: 12.34";
        // Because the column has no type, 1234.0 stays a REAL, so even a whole real is damaged; it
        // shows as 1234.
        QTest::newRow("whole real") << "1234.0" << damaged << qint64(0) << "damaged: 1234";
        QTest::newRow("text of a number")
            << "'123400'" << damaged << qint64(0) << "damaged: 123400";
        QTest::newRow("empty text") << "''" << damaged << qint64(0) << "damaged: ";
        // A blob is damaged too, and it is shown through its content.
        QTest::newRow("blob") << "x'3132'" << damaged << qint64(0) << "damaged: 12";
    }
    void storedAmountRule()
    {
        QFETCH(QString, stored);
        QFETCH(int, state);
        QFETCH(qint64, amount);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        auto db = Database::create(dir.filePath("amounts.mdb"));
        // With no declared type the column has no affinity, so SQLite stores each literal with its
        // own storage class.
        db->execute("CREATE TABLE t (a)");
        // The row's literal is pasted into the SQL so that it arrives as exactly that kind of
        // value.
        db->execute("INSERT INTO t VALUES (" + stored + ")");
        const StoredAmount a = StoredAmount::read(db->scalar("SELECT a FROM t"));
        QCOMPARE(int(a.state()), state);
        QCOMPARE(a.isDamaged(), state == int(StoredAmount::State::Damaged));
        QCOMPARE(a.amount().stored(), amount);
        QCOMPARE(a.shown(), shown);
        // damagedCondition builds an SQL test on the quoted column. The count is 1 when the C++
        // rule calls the value damaged and 0 otherwise, so the two forms agree value by value.
        const QString condition = StoredAmount::damagedCondition("\"a\"");
        QCOMPARE(db->scalar("SELECT count(*) FROM t WHERE " + condition).toLongLong(),
                 qint64(a.isDamaged()));
        db->close();
    }

    void monthTableSetNames()
    {
        const MonthNames& mar = MonthTableSet::of(MonthIndex(3));
        QCOMPARE(mar.incomeTable, QStringLiteral("Mar Income"));
        QCOMPARE(mar.expenseTable, QStringLiteral("Mar Expense"));
        QCOMPARE(mar.totalField, QStringLiteral("Mar Total"));
        QCOMPARE(mar.totalsCaption, QStringLiteral("March Totals"));
        QCOMPARE(mar.labelPrefix, QStringLiteral("March "));
        QCOMPARE(MonthTableSet::of(MonthIndex(9)).memoTable, QStringLiteral("Sep Memo"));
        QCOMPARE(MonthTableSet::of(MonthIndex(9)).longName, QStringLiteral("September"));
        // May's memo table and memo caption are the same text.
        QCOMPARE(MonthTableSet::of(MonthIndex(5)).memoTable, QStringLiteral("May Memo"));
        QCOMPARE(MonthTableSet::of(MonthIndex(5)).memoCaption, QStringLiteral("May Memo"));
        // byLongName matches case-sensitively: December is found, but december is not.
        QCOMPARE(MonthTableSet::byLongName(QStringLiteral("December"))->value(), 12);
        QVERIFY(!MonthTableSet::byLongName(QStringLiteral("december")));
        QCOMPARE(MonthTableSet::byTotalField(QStringLiteral("Jan Total"))->value(), 1);
        // fromPosition is zero-based: 11 is month 12, while 12 and -1 are out of range.
        QVERIFY(!MonthIndex::fromPosition(12));
        QVERIFY(!MonthIndex::fromPosition(-1));
        QCOMPARE(MonthIndex::fromPosition(11)->value(), 12);
    }

    void accountGroupCaptions()
    {
        using namespace AccountGroups;
        // The grid heading and the chart caption differ only by the hyphen.
        QCOMPARE(gridHeading(AccountGroup::NonDeductibleExpense),
                 QStringLiteral("Non Deductible Expense Accounts"));
        QCOMPARE(chartCaption(AccountGroup::NonDeductibleExpense),
                 QStringLiteral("Non-Deductible Expense Accounts"));
        QCOMPARE(statementCaption(AccountGroup::NonTaxableIncome),
                 QStringLiteral("Non-Taxable Income"));
        // Account types run from 1 to 4, so 0 and 5 give no group.
        QVERIFY(!fromType(0));
        QVERIFY(!fromType(5));
    }

    void verifierSaltsAndIgnoresCase()
    {
        const QString a = MakePasswordVerifier(QStringLiteral("Secret1"));
        const QString b = MakePasswordVerifier(QStringLiteral("Secret1"));
        QVERIFY(IsPasswordVerifier(a));
        QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
        // Both verifiers still check true against the password.
        QVERIFY(a != b); // a fresh salt each time
        // The password text does not appear inside the verifier in any letter case.
        QVERIFY(!a.contains(QStringLiteral("SECRET1"), Qt::CaseInsensitive));
        // Checking ignores case, so secret1 and SECRET1 both match Secret1.
        QVERIFY(CheckPassword(QStringLiteral("secret1"), a));
        QVERIFY(CheckPassword(QStringLiteral("SECRET1"), b));
        QVERIFY(!CheckPassword(QStringLiteral("secret2"), a));
        // An empty password fails against a real verifier.
        QVERIFY(!CheckPassword(QString(), a));
    }

    void legacyPlainTextPassword()
    {
        // A value that is not a verifier is treated as a plain-text password and compared without
        // regard to case.
        QVERIFY(!IsPasswordVerifier(QStringLiteral("Acme")));
        QVERIFY(CheckPassword(QStringLiteral("aCmE"), QStringLiteral("Acme")));
        // A prefix of the stored password is not a match.
        QVERIFY(!CheckPassword(QStringLiteral("acm"), QStringLiteral("Acme")));
        // An empty password never matches, not even an empty stored value.
        QVERIFY(!CheckPassword(QString(), QString()));
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
