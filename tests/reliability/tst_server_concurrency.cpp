// The concurrency proof of the office server: clerk processes (server_clerk) post and delete
// March income on the same two accounts of one ledger at once, through the journal's own
// posting path, for TAVREL_PROOF_SECONDS (8 unless set). Afterwards every total must equal the
// sum of its entries, every posting a clerk was told succeeded must be there exactly once unless
// a deletion it was told of took it, and nothing may be there that no clerk posted. A second
// round kills clerks with SIGKILL in the middle of their postings; the same must hold, except
// that a killed clerk's last posting, in flight when it died, may or may not be there.
#include "data/LedgerPlace.h"
#include "tests/support/TestFolder.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using namespace tavrel;
using namespace tavrel::test;

namespace {

constexpr int Clerks = 10;
const QList<int> Accounts{70, 71};

double proofSeconds()
{
    const double seconds = qEnvironmentVariable("TAVREL_PROOF_SECONDS").toDouble();
    return seconds > 0 ? seconds : 8;
}

struct Posted
{
    int account;
    qint64 amount;
};

// What the clerks were told: the postings by description, and the deletions.
struct Acknowledged
{
    QHash<QString, Posted> posted;
    QSet<QString> deleted;
    int failures = 0;

    void read(const QByteArray& output)
    {
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 4 && f[0] == "P")
                posted.insert(QString::fromUtf8(f[1]), {f[2].toInt(), f[3].toLongLong()});
            else if (f.size() == 2 && f[0] == "D")
                deleted.insert(QString::fromUtf8(f[1]));
        }
    }
};

class ServerConcurrencyTest : public QObject
{
    Q_OBJECT

    // Runs the clerks; `killed` of them are killed with SIGKILL at random moments of the run.
    Acknowledged runClerks(const LedgerFolder& folder, int killed, QSet<QString>* killedClerks)
    {
        std::vector<std::unique_ptr<QProcess>> clerks;
        std::vector<qint64> pids; // a finished QProcess no longer knows its process id
        for (int i = 0; i < Clerks; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            // The clerks to be killed only post: a deletion cut short could not be told from a
            // lost posting.
            QStringList args{folder.path(), QStringLiteral("Acme 2004 Ledger.mdb"),
                             QString::number(proofSeconds()), QString::number(1000 + i)};
            if (i < killed)
                args << QStringLiteral("post");
            p->start(QStringLiteral(SERVER_CLERK), args);
            if (!p->waitForStarted())
                qFatal("cannot start server_clerk");
            pids.push_back(p->processId());
            clerks.push_back(std::move(p));
        }
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < killed; ++i) {
            QTest::qWait(int(random->bounded(proofSeconds() * 1000 / (killed + 1))) + 200);
            ::kill(pid_t(pids[size_t(i)]), SIGKILL);
        }
        Acknowledged ack;
        for (size_t i = 0; i < clerks.size(); ++i) {
            QProcess& p = *clerks[i];
            if (p.state() != QProcess::NotRunning &&
                !p.waitForFinished(int(proofSeconds() * 1000) + 120000))
                qFatal("a clerk did not finish");
            ack.read(p.readAllStandardOutput());
            const QByteArray errors = p.readAllStandardError();
            ack.failures += int(errors.count("server_clerk:"));
            const bool wasKilled = int(i) < killed;
            if (wasKilled) {
                if (killedClerks)
                    killedClerks->insert(QStringLiteral("clerk-%1-").arg(pids[i]));
            } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                qWarning("%s", errors.constData());
                QTest::qFail("a clerk failed", __FILE__, __LINE__);
            }
        }
        return ack;
    }

    // The proof's checks on the ledger.
    void checkLedger(const LedgerFolder& folder, const Acknowledged& ack,
                     const QSet<QString>& killedClerks)
    {
        const QList<QVariantList> entries =
            queryRows(folder.ledger, "SELECT \"Description\", \"Account Number\", "
                                     "\"Income Amount\" FROM \"Mar Income\" ORDER BY rowid");
        QHash<QString, int> seen;
        QHash<int, qint64> sums;
        int unacknowledged = 0;
        for (const QVariantList& e : entries) {
            const QString description = e[0].toString();
            ++seen[description];
            sums[e[1].toInt()] += e[2].toLongLong();
            if (!ack.posted.contains(description)) {
                // Only the posting a killed clerk had in flight may be there unreported.
                bool fromKilled = false;
                for (const QString& prefix : killedClerks)
                    fromKilled = fromKilled || description.startsWith(prefix);
                if (!fromKilled)
                    qWarning("an entry no clerk posted: %s", qPrintable(description));
                QVERIFY2(fromKilled, qPrintable(description));
                ++unacknowledged;
            }
        }
        QVERIFY(unacknowledged <= killedClerks.size());
        int lost = 0, twice = 0, undeleted = 0;
        for (auto it = ack.posted.constBegin(); it != ack.posted.constEnd(); ++it) {
            const int count = seen.value(it.key());
            if (ack.deleted.contains(it.key()))
                undeleted += count;
            else if (count == 0)
                ++lost;
            twice += count > 1;
        }
        qInfo("entries %lld, acknowledged postings %lld, acknowledged deletions %lld, lost %d, "
              "twice %d, deleted but there %d, unreported in-flight %d, clerk failures %d",
              qlonglong(entries.size()), qlonglong(ack.posted.size()),
              qlonglong(ack.deleted.size()), lost, twice, undeleted, unacknowledged, ack.failures);
        QCOMPARE(lost, 0);
        QCOMPARE(twice, 0);
        QCOMPARE(undeleted, 0);
        // Every total equals the sum of its entries: no update was lost.
        for (int account : Accounts) {
            const QVariantList totals =
                queryRows(folder.ledger,
                          "SELECT \"Mar Total\", \"Year-To-Date Total\" FROM \"Chart Of "
                          "Accounts\" WHERE \"Account Number\" = ?1",
                          {account})
                    .value(0);
            qInfo("account %d: sum of entries %lld, Mar Total %lld, Year-To-Date Total %lld",
                  account, sums.value(account), totals.value(0).toLongLong(),
                  totals.value(1).toLongLong());
            QCOMPARE(totals.value(0).toLongLong(), sums.value(account));
            QCOMPARE(totals.value(1).toLongLong(), sums.value(account));
        }
    }

private slots:
    void initTestCase()
    {
        if (!TestFolder::onServer())
            QSKIP("The concurrency proof runs on the office server's test cluster only.");
    }

    void clerksLoseNothing()
    {
        LedgerFolder folder;
        const Acknowledged ack = runClerks(folder, 0, nullptr);
        QVERIFY(ack.posted.size() > Clerks);
        QVERIFY(!ack.deleted.isEmpty());
        checkLedger(folder, ack, {});
    }

    void killedClerksLeaveNoInconsistency()
    {
        LedgerFolder folder;
        QSet<QString> killed;
        const Acknowledged ack = runClerks(folder, Clerks / 2, &killed);
        QVERIFY(!ack.posted.isEmpty());
        checkLedger(folder, ack, killed);
    }
};

} // namespace

QTEST_GUILESS_MAIN(ServerConcurrencyTest)
#include "tst_server_concurrency.moc"
