#include "data/DBEngine.h"
#include "tests/reliability/FaultCases.h"
#include "tests/reliability/InputFuzz.h"
#include "tests/support/TestFolder.h"

#include <QTest>

using namespace tavrel;
using namespace tavrel::test;

// Writes that fail on purpose and damaged, foreign or hostile input: each ends in a clear
// message with nothing half written and no other file changed. reliability_report runs the same
// cases, and also those that need a small disk of their own.
class TestFaults : public QObject
{
    Q_OBJECT

    static void addCases(const QList<FaultCase>& cases)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases[i].name)) << i;
    }

    static void runCase(const QList<FaultCase>& cases)
    {
        QFETCH(int, index);
        const CaseOutcome out = cases[index].run();
        QVERIFY2(out.problems.isEmpty(), qPrintable(out.ending + " | " + out.problems.join(" | ")));
        QVERIFY(!out.ending.isEmpty());
    }

private slots:
    void cleanup() { DBEngine::CloseWorkspace(); }

    void writeFailures_data() { addCases(writeFailureCases()); }
    void writeFailures() { runCase(writeFailureCases()); }

    void badInputs_data() { addCases(badInputCases()); }
    void badInputs() { runCase(badInputCases()); }

    void randomInputs()
    {
        const FuzzStats s = fuzzInputs(20261215, 400, shippedFolder());
        QVERIFY2(s.problems.isEmpty(), qPrintable(s.problems.join(u'\n')));
        QVERIFY(s.amountsTaken > 0 && s.amountsTaken < s.amounts);
        QVERIFY(s.templatesRead > 0 && s.templatesRead < s.templates);
        QVERIFY(s.statementsRead > 0 && s.statementsRead < s.statements);
        QVERIFY(s.statementsPosted > 0);
        QCOMPARE(s.days, 400);
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
