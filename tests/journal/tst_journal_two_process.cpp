// Two running programs on the same ledger: every amount reaches the totals, and deleting takes
// only the entry that was shown.
#include "data/DataConnection.h"
#include "journal/JournalPosting.h"
#include "tests/support/TestFolder.h"

#include <QProcess>
#include <QTest>

using namespace tavrel::test;

class TestTwoProcesses : public QObject
{
    Q_OBJECT

private slots:
    void concurrentPostingsAllCount();
    void deletingAnEntryReplacedElsewhere();
};

void TestTwoProcesses::concurrentPostingsAllCount()
{
    LedgerFolder folder;
    const QString ledger = folder.ledger;
    // Account 75 starts at 40.00 for March and 100.00 for the year, so the totals checked at the
    // end can separate the posted amounts from the starting ones.
    execSql(ledger,
            "UPDATE \"Chart Of Accounts\" SET \"Mar Total\" = ?1, "
            "\"Year-To-Date Total\" = ?2 WHERE \"Account Number\" = 75",
            {qint64(money("40.00").stored()), qint64(money("100.00").stored())});
    QProcess first, second;
    for (QProcess* p : {&first, &second})
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both posters start before either is waited on, so their postings to account 75, at 1.23 and
    // 4.56, can interleave on the same ledger. Standard error is forwarded, so a poster's
    // complaints show in the test log.
    first.start(JOURNAL_POSTER, {ledger, "500", "75", "1.23"});
    second.start(JOURNAL_POSTER, {ledger, "500", "75", "4.56"});
    for (QProcess* p : {&first, &second}) {
        // Each poster gets up to five minutes and must end normally with code 0, or the test stops
        // here.
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    // Counts March income rows holding exactly the given amount, compared in its stored form.
    const auto count = [&](const char* amount) {
        return queryValue(ledger,
                          "SELECT count(*) FROM \"Mar Income\" WHERE \"Income Amount\" = ?1",
                          {qint64(money(amount).stored())})
            .toLongLong();
    };
    QCOMPARE(count("1.23"), 500);
    // Counts how often neighbouring rows, in rowid order, switch amount. It is only logged, so a
    // run where the posters never interleaved still passes.
    int turns = 0;
    QVariant previous;
    for (const QVariantList& row :
         queryRows(ledger, "SELECT \"Income Amount\" FROM \"Mar Income\" ORDER BY rowid")) {
        turns += previous.isValid() && previous != row.first();
        previous = row.first();
    }
    qInfo("the two programs took turns %d times", turns);
    QCOMPARE(count("4.56"), 500);
    const qint64 sum =
        queryValue(ledger, "SELECT sum(\"Income Amount\") FROM \"Mar Income\"").toLongLong();
    // 500 × 1.23 = 615.00 plus 500 × 4.56 = 2280.00 gives 2895.00, so no posting was lost or
    // doubled in March's table.
    QCOMPARE(sum, money("2895.00").stored());
    const auto totals = queryRows(ledger, "SELECT \"Mar Total\", \"Year-To-Date Total\" FROM "
                                          "\"Chart Of Accounts\" WHERE \"Account Number\" = 75");
    // Each total must carry every posting on top of its start: 40.00 + 2895.00 = 2935.00 for
    // March, and 100.00 + 2895.00 = 2995.00 for the year.
    QCOMPARE(totals.first()[0].toLongLong(), money("2935.00").stored());
    QCOMPARE(totals.first()[1].toLongLong(), money("2995.00").stored());
}

// This program shows March's third entry; the other deletes it and posts a new one, which takes
// the same rowid. Deleting the entry shown here must not delete the other program's new entry.
void TestTwoProcesses::deletingAnEntryReplacedElsewhere()
{
    using namespace tavrel;
    LedgerFolder folder;
    const QString ledger = folder.ledger;
    DataConnection accounts(ledger, "Chart Of Accounts");
    DataConnection income(ledger, "Mar Income");
    accounts.Refresh();
    income.Refresh();
    JournalPosting posting(JournalKind::Income, accounts, income);
    // Three entries of 1.00, 2.00 and 3.00 go in through Check and then Post, so the entry shown
    // below holds 3.00.
    for (const char* amount : {"1.00", "2.00", "3.00"}) {
        const JournalEntry e{3, "Here", {}, "75", money(amount)};
        const auto checked = posting.Check(e, MonthIndex(3));
        QVERIFY(std::holds_alternative<CheckedEntry>(checked));
        posting.Post(std::get<CheckedEntry>(checked), QDate(2026, 12, 15));
    }
    const auto shown = posting.Shown(3);
    QVERIFY(shown);

    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The other program runs to completion before anything else happens here. The rowid 3 check
    // that follows proves its new 4.56 entry reused the shown entry's rowid.
    other.start(JOURNAL_POSTER, {ledger, "replace", "75", "4.56"});
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(queryValue(ledger, "SELECT \"Income Amount\" FROM \"Mar Income\" WHERE rowid = 3"),
             QVariant(qint64(money("4.56").stored())));

    // Every column and the rowid of March's table are snapshotted, so the refused delete can be
    // shown to have changed nothing at all.
    const auto before = queryRows(ledger, "SELECT rowid, " + fieldsOf("Mar Income") +
                                              " FROM \"Mar Income\" ORDER BY rowid");
    // The stale shown entry must be refused as changed elsewhere, not matched by its rowid alone.
    QCOMPARE(posting.Delete(*shown, MonthIndex(3)), DeleteOutcome::ChangedElsewhere);
    QCOMPARE(queryRows(ledger, "SELECT rowid, " + fieldsOf("Mar Income") +
                                   " FROM \"Mar Income\" ORDER BY rowid"),
             before);
    const auto totals = queryRows(ledger, "SELECT \"Mar Total\", \"Year-To-Date Total\" FROM "
                                          "\"Chart Of Accounts\" WHERE \"Account Number\" = 75");
    // The totals show only the other program's work: 1.00 + 2.00 + 4.56 = 7.56. Its removed 3.00
    // left them once, and the refused delete took nothing more.
    QCOMPARE(totals.first()[0].toLongLong(), money("7.56").stored());
    QCOMPARE(totals.first()[1].toLongLong(), money("7.56").stored());
}

QTEST_GUILESS_MAIN(TestTwoProcesses)
#include "tst_journal_two_process.moc"
