#include "data/Database.h"
#include "data/LedgerAudit.h"
#include "data/LedgerGenerator.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

// The measuring ledgers must be what they claim: sized as asked and consistent.
class TestLedgerGenerator : public QObject
{
    Q_OBJECT

private slots:
    void makesConsistentLedgerOfTheAskedSize()
    {
        TestFolder folder;
        const QString path = QDir(folder.path()).filePath("Big 2026 Ledger.mdb");
        tavrel::generateLedger(path, {250, 12, 7});
        QCOMPARE(queryValue(path, "SELECT count(*) FROM \"Feb Income\"").toInt(), 250);
        QCOMPARE(queryValue(path, "SELECT count(*) FROM \"Dec Expense\"").toInt(), 250);
        QCOMPARE(queryValue(path, "SELECT max(\"Day\") FROM \"Feb Expense\"").toInt(), 28);
        QVERIFY(queryValue(path, "SELECT sum(\"Year-To-Date Total\") FROM \"Chart Of Accounts\"")
                    .toLongLong() > 0);
        auto db = Database::open(path);
        QCOMPARE(AuditLedgerTotals(*db), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLedgerGenerator)
#include "tst_ledger_generator.moc"
