/*
 * Writes a reproducible synthetic ledger. A blank ledger is written at the path. The named
 * accounts in 70–89 (income) and 1–65 (expense) are read, then each of the first `months` months
 * gets income and expense rows whose texts, accounts and amounts come from a Mersenne Twister
 * seeded by the shape. After each month's inserts, that month's total on every chart row is
 * recomputed from its two tables. At the end, every year-to-date total is set to the sum of the
 * twelve month totals. All writes run in one transaction with synchronous off, which is set back
 * to FULL after the commit.
 */
#include "data/LedgerGenerator.h"

#include "data/BlankFiles.h"
#include "data/Database.h"
#include "data/MonthTableSet.h"
#include "data/Statement.h"

#include <QList>

#include <random>

namespace tavrel {

namespace {

const char* const incomeTexts[] = {
    "Invoice %1 - bookkeeping services", "Sale of goods, receipt %1", "Consulting, project %1",
    "Monthly retainer, client %1",       "Workshop fees, order %1",   "Rent received, unit %1",
    "Commission on contract %1",         "Repair service, ticket %1",
};
const char* const payees[] = {
    "Northside Office Supply", "City Power & Light",  "Harbor Insurance Co.",
    "Main Street Properties",  "Acme Telephone",      "Quick Print Shop",
    "Valley Fuel Stop",        "State Revenue Dept.", "Riverside Bank",
    "Metro Courier",
};

// Returns the account numbers in [first, last] whose name is neither empty nor blank, in chart
// order.
QList<int> namedAccounts(Database& db, int first, int last)
{
    QList<int> out;
    Statement st(db, QStringLiteral("SELECT \"Account Number\" FROM \"Chart Of Accounts\" "
                                    "WHERE \"Account Number\" BETWEEN ?1 AND ?2 AND "
                                    "trim(coalesce(\"Account Name\", '')) <> '' ORDER BY rowid"));
    st.bind({first, last});
    while (st.step())
        out << int(st.columnInt(0));
    return out;
}

} // namespace

void generateLedger(const QString& path, const LedgerShape& shape)
{
    BlankFiles::makeLedger(path);
    auto db = Database::open(path);
    // Turned off only for the bulk insert, and restored to FULL once the transaction commits.
    db->execute(QStringLiteral("PRAGMA synchronous=OFF"));
    const QList<int> incomeAccounts = namedAccounts(*db, 70, 89);
    const QList<int> expenseAccounts = namedAccounts(*db, 1, 65);
    std::mt19937 rng(shape.seed);
    // pick(n) gives a uniform index from 0 to n-1.
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    // Amounts from 1.00 to 2,500.00, in whole cents.
    auto amount = [&rng] {
        // Draws 100..250000 and multiplies by 100, e.g. a draw of 12345 is stored as 1234500.
        return qint64(std::uniform_int_distribution<int>(100, 250000)(rng)) * 100;
    };

    db->begin();
    for (int m = 1; m <= shape.months; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        // Month lengths ignore leap years: February is always 28 days.
        const int days = m == 2 ? 28 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
        // Every entry of a month shares one post date on the 15th, with the month zero-padded to
        // two digits.
        const QString posted = QStringLiteral("2026-%1-15").arg(m, 2, 10, QLatin1Char('0'));
        Statement income(*db, QStringLiteral("INSERT INTO ") + Database::quoted(n.incomeTable) +
                                  QStringLiteral(" (\"Day\", \"Description\", \"Account Number\", "
                                                 "\"Income Amount\", \"Post Date\") "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5)"));
        Statement expense(*db, QStringLiteral("INSERT INTO ") + Database::quoted(n.expenseTable) +
                                   QStringLiteral(" (\"Day\", \"Payee\", \"Reference Number\", "
                                                  "\"Account Number\", \"Amount\", \"Post Date\") "
                                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        for (int i = 0; i < shape.entriesPerMonth; ++i) {
            // Spreads entries evenly over the month: 1000 entries in a 30-day month put entry 0 on
            // day 1 and entry 999 on day 1 + 29970/1000 = 30.
            const int day = 1 + i * days / std::max(1, shape.entriesPerMonth);
            // The description number is 10000 + m*1000 + i, e.g. month 3, entry 7 gives 13007.
            // Braced lists evaluate left to right, so the random draws happen in a fixed order and
            // a seed always yields the same rows.
            income.bind({day, QString::fromLatin1(incomeTexts[pick(8)]).arg(10000 + m * 1000 + i),
                         incomeAccounts.at(pick(int(incomeAccounts.size()))), amount(), posted});
            income.run();
            // The reference "CHK 5000+i" restarts at 5000 in every month.
            expense.bind({day, QString::fromLatin1(payees[pick(10)]),
                          QStringLiteral("CHK %1").arg(5000 + i),
                          expenseAccounts.at(pick(int(expenseAccounts.size()))), amount(), posted});
            expense.run();
        }
        const QString total = Database::quoted(n.totalField);
        // Every chart row's month total becomes its income sum plus its expense sum; an account
        // with no entries gets 0 through coalesce.
        db->execute(QStringLiteral("UPDATE \"Chart Of Accounts\" SET ") + total +
                    QStringLiteral(" = coalesce((SELECT sum(\"Income Amount\") FROM ") +
                    Database::quoted(n.incomeTable) +
                    QStringLiteral(" AS i WHERE i.\"Account Number\" = \"Chart Of Accounts\"."
                                   "\"Account Number\"), 0) + coalesce((SELECT sum(\"Amount\") "
                                   "FROM ") +
                    Database::quoted(n.expenseTable) +
                    QStringLiteral(" AS e WHERE e.\"Account Number\" = \"Chart Of Accounts\"."
                                   "\"Account Number\"), 0)"));
    }
    // Covers all twelve months even when shape.months is smaller; totals of months not generated
    // stay as the blank file had them.
    QStringList sum;
    for (int m = 1; m <= 12; ++m)
        sum << Database::quoted(MonthTableSet::of(MonthIndex(m)).totalField);
    db->execute(QStringLiteral("UPDATE \"Chart Of Accounts\" SET \"Year-To-Date Total\" = ") +
                sum.join(QStringLiteral(" + ")));
    db->commit();
    db->execute(QStringLiteral("PRAGMA synchronous=FULL"));
    db->close();
}

} // namespace tavrel
