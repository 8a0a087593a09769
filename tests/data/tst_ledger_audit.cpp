#include "data/Database.h"
#include "data/LedgerAudit.h"
#include "data/StoredFileName.h"
#include "tests/support/TestFolder.h"

#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

class TestLedgerAudit : public QObject
{
    Q_OBJECT

private slots:
    void consistentLedgerPasses()
    {
        TestFolder folder;
        const QString path = folder.file(StoredFileName::DefaultLedger());
        execSql(path, "INSERT INTO \"Mar Income\" (\"Account Number\", \"Income Amount\") "
                      "VALUES (75, 123400), (75, -10000)");
        execSql(path, "INSERT INTO \"Mar Expense\" (\"Account Number\", \"Amount\") "
                      "VALUES (3, 500)");
        execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 113400, "
                      "\"Year-To-Date Total\" = 113400 WHERE \"Account Number\" = 75");
        execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = 500, "
                      "\"Year-To-Date Total\" = 500 WHERE \"Account Number\" = 3");
        auto db = Database::open(path);
        QCOMPARE(AuditLedgerTotals(*db), QStringList());
    }

    void findsEachKindOfDisagreement()
    {
        TestFolder folder;
        const QString path = folder.file(StoredFileName::DefaultLedger());
        // An entry whose totals were never added, and a year total that lost a month.
        execSql(path,
                "INSERT INTO \"Jul Expense\" (\"Account Number\", \"Amount\") VALUES (9, 700)");
        execSql(path, "UPDATE \"Chart Of Accounts\" SET \"Feb Total\" = 100, "
                      "\"Year-To-Date Total\" = 0 WHERE \"Account Number\" = 80");
        auto db = Database::open(path);
        const QStringList problems = AuditLedgerTotals(*db);
        QCOMPARE(problems.size(), 3);
        QVERIFY(
            problems.filter("Account 9: \"Jul Total\" is 0 but its entries add up to 700").size() ==
            1);
        QVERIFY(problems.filter("Account 80: \"Feb Total\"").size() == 1);
        QVERIFY(problems.filter("Account 80: \"Year-To-Date Total\" is 0").size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestLedgerAudit)
#include "tst_ledger_audit.moc"
