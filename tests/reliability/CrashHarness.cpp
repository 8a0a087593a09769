/*
 * Drives a separate worker program against ledger files and checks what those files hold
 * afterwards. runAndKill starts the worker, waits for its ready line, kills it after a seeded
 * random delay and returns only the lines it finished printing. journal, compaction, backup and
 * creation repeat that for a number of kills and check the files after each one, while contention
 * and copies run two workers side by side to the end through runTwo. checkJournal turns the
 * worker's lines into rules on which entries must, may or must not exist, and every outcome is
 * tallied in a CrashStats.
 */
#include "tests/reliability/CrashHarness.h"

#include "data/Database.h"
#include "data/Layouts.h"
#include "data/LedgerAudit.h"
#include "data/MonthTableSet.h"
#include "data/Statement.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace tavrel::test {

namespace {

// What a crash entry's presence must be. Present means exactly once and Absent means not at all.
// Either means once or not at all, because the kill came while that entry was under way.
enum class Expect
{
    Present,
    Absent,
    Either
};

QStringList finishedLines(const QByteArray& out)
{
    // A line the kill cut in the middle was never said.
    QList<QByteArray> lines = out.split('\n');
    // split leaves as its last element either the empty text after the final newline or a cut
    // line, so dropping it keeps only whole lines. Output "a", newline, "b", newline, "pa" gives a
    // and b. Empty output splits into one empty element, so removeLast never meets an empty list.
    lines.removeLast();
    QStringList result;
    for (const QByteArray& l : lines)
        result << QString::fromUtf8(l);
    return result;
}

// Gives "ok" only when the file exists, SQLite's integrity check says ok and the layout passes.
// Otherwise it gives the reason, and any exception from opening or verifying becomes its message.
QString describeStore(const QString& path, const FileLayout& layout)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("missing");
    try {
        auto db = Database::open(path);
        const QString check = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != u"ok")
            return check;
        Layouts::verify(*db, layout);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("ok");
}

// Counts regular and hidden files in the folder, leaving out the kept names, lock files and names
// ending in Old.mdb or New.mdb.
int leftovers(const QString& folder, const QStringList& keep)
{
    int n = 0;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : entries)
        if (!keep.contains(e) && !e.endsWith(QStringLiteral(".lock")) &&
            !e.endsWith(QStringLiteral("Old.mdb")) && !e.endsWith(QStringLiteral("New.mdb")))
            ++n;
    return n;
}

} // namespace

// Returns SQLite's integrity_check text, which is "ok" for a sound file. Unlike describeStore, it
// lets exceptions from opening reach the caller.
QString integrityOf(const QString& path)
{
    auto db = Database::open(path);
    return db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

// Sums up the content as text rather than comparing rows. For each of the twelve months it takes
// the row count, the amount sum and the total text length of the income and expense tables, then
// the accounts' year-to-date sum and names. Equal fingerprints mean only that these aggregates
// match.
QString ledgerFingerprint(const QString& path)
{
    auto db = Database::open(path);
    QStringList parts;
    for (int m = 1; m <= 12; ++m) {
        const MonthNames& n = MonthTableSet::of(MonthIndex(m));
        // coalesce makes an empty table give 0:0:0, because a NULL sum would turn the whole
        // concatenation NULL.
        parts << db->scalar(QStringLiteral("SELECT count(*) || ':' || coalesce(sum(\"Income "
                                           "Amount\"), 0) || ':' || coalesce(sum(length("
                                           "\"Description\")), 0) FROM ") +
                            Database::quoted(n.incomeTable))
                     .toString();
        parts << db->scalar(
                       QStringLiteral("SELECT count(*) || ':' || coalesce(sum(\"Amount\"), "
                                      "0) || ':' || coalesce(sum(length(\"Payee\")), 0) FROM ") +
                       Database::quoted(n.expenseTable))
                     .toString();
    }
    parts << db->scalar(QStringLiteral("SELECT sum(\"Year-To-Date Total\") || ':' || "
                                       "group_concat(\"Account Name\") FROM \"Chart Of Accounts\""))
                 .toString();
    return parts.join(u'|');
}

// The seed fixes the sequence of kill delays drawn over the harness's life.
CrashHarness::CrashHarness(QString workerPath, unsigned seed, int maxDelayMs)
    : m_worker(std::move(workerPath)), m_rng(seed), m_maxDelayMs(maxDelayMs)
{
}

QStringList CrashHarness::runAndKill(const QStringList& args)
{
    QProcess worker;
    worker.setProcessChannelMode(QProcess::SeparateChannels);
    worker.start(m_worker, args);
    worker.waitForStarted();
    QByteArray out;
    // Waits in five-second slices until the worker has printed its ready line or stopped running,
    // so the kill delay counts from the point the worker says it is under way.
    while (!out.contains("ready\n") && worker.state() == QProcess::Running) {
        worker.waitForReadyRead(5000);
        out += worker.readAllStandardOutput();
    }
    // The delay is drawn uniformly from 0 to m_maxDelayMs, both ends included.
    QThread::msleep(std::uniform_int_distribution<int>(0, m_maxDelayMs)(m_rng));
    worker.kill(); // SIGKILL: no clean-up of any kind runs
    worker.waitForFinished(10000);
    // Output written before the kill but not yet read is collected here, so its finished lines
    // still count.
    out += worker.readAllStandardOutput();
    // A normal exit means the worker finished before the kill landed. That only draws a warning,
    // and its lines are still returned.
    if (worker.exitStatus() == QProcess::NormalExit)
        qWarning("crash worker ended by itself (%d): %s", worker.exitCode(),
                 worker.readAllStandardError().constData());
    return finishedLines(out);
}

namespace {

// Takes a worker's lines into what must be in the ledger, and checks the ledger against it.
QStringList checkJournal(const QString& ledger, QHash<QString, Expect>& expected,
                         const QStringList& lines, CrashStats& stats)
{
    for (const QString& line : lines) {
        stats.doneReported += line.startsWith(u'P') || line.startsWith(u'D') ? 1 : 0;
        // A line's first letter is a code and its second field an ID, whose entry text is "crash "
        // plus that ID. Lower-case p or d marks a post or delete begun, P or D one finished, and E
        // an error the worker showed. A later line overwrites an earlier one, so "p 7" then "P 7"
        // leaves crash 7 Present.
        const QString key = QStringLiteral("crash ") + line.section(u' ', 1);
        if (line.startsWith(u'p') || line.startsWith(u'd'))
            expected[key] = Expect::Either;
        else if (line.startsWith(u'P'))
            expected[key] = Expect::Present;
        else if (line.startsWith(u'D'))
            expected[key] = Expect::Absent;
        else if (line.startsWith(u'E'))
            stats.errorsShown << line.section(u' ', 1);
    }
    QStringList problems;
    const QString integrity = integrityOf(ledger);
    if (integrity != u"ok")
        problems << QStringLiteral("integrity: ") + integrity;
    // Counts each Description in March's and April's income tables and each Payee in their expense
    // tables, merging equal texts across tables.
    QHash<QString, int> found;
    {
        auto db = Database::open(ledger);
        problems << AuditLedgerTotals(*db);
        for (int m : {3, 4}) {
            const MonthNames& n = MonthTableSet::of(MonthIndex(m));
            for (const auto& [table, field] :
                 {std::pair{n.incomeTable, QStringLiteral("Description")},
                  std::pair{n.expenseTable, QStringLiteral("Payee")}}) {
                Statement st(*db, QStringLiteral("SELECT ") + Database::quoted(field) +
                                      QStringLiteral(", count(*) FROM ") + Database::quoted(table) +
                                      QStringLiteral(" GROUP BY 1"));
                st.bind({});
                while (st.step())
                    found[st.column(0).toString()] += int(st.columnInt(1));
            }
        }
    }
    // A crash text the worker never mentioned, in this or any earlier run, is an entry from
    // nowhere.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.key().startsWith(QStringLiteral("crash ")) && !expected.contains(it.key()))
            problems << QStringLiteral("entry \"%1\" was never posted").arg(it.key());
    // More than one copy is always wrong. Present needs exactly one and Absent none, while Either
    // accepts zero or one.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const int count = found.value(it.key());
        if (count > 1 || (it.value() == Expect::Present && count != 1) ||
            (it.value() == Expect::Absent && count != 0))
            problems << QStringLiteral("entry \"%1\" found %2 times").arg(it.key()).arg(count);
        if (it.value() == Expect::Either) {
            ++stats.inFlight;
            // An in-flight entry is pinned to what the kill left, so later checks against the same
            // map hold the ledger to that outcome.
            it.value() = count == 1 ? Expect::Present : Expect::Absent;
        }
    }
    return problems;
}

} // namespace

CrashStats CrashHarness::journal(const QString& ledger, int kills)
{
    CrashStats stats;
    // Kept across all kills, so an entry finished or pinned after one kill must still be as
    // expected after every later one.
    QHash<QString, Expect> expected; // by description "crash ID"
    for (int run = 1; run <= kills; ++run) {
        const QStringList lines =
            runAndKill({QStringLiteral("journal"), ledger, QString::number(run)});
        ++stats.kills;
        const QStringList problems = checkJournal(ledger, expected, lines, stats);
        for (const QString& p : problems)
            stats.problems << QStringLiteral("kill %1: %2").arg(run).arg(p);
        stats.survived += problems.isEmpty() ? 1 : 0;
    }
    return stats;
}

// Runs two workers of `mode` side by side on one ledger for `seconds`; gives the lines both
// reported, and notes a worker that did not end well.
QStringList CrashHarness::runTwo(const QString& mode, const QString& ledger, int firstSeed,
                                 int seconds, CrashStats& stats)
{
    QProcess workers[2];
    for (int i = 0; i < 2; ++i) {
        // The two workers get consecutive seeds and the same running time, and both start before
        // either is waited on.
        workers[i].start(m_worker,
                         {mode, ledger, QString::number(firstSeed + i), QString::number(seconds)});
        workers[i].waitForStarted();
    }
    QStringList lines;
    for (QProcess& w : workers) {
        // Each worker gets its running time plus a minute. One that exits abnormally, with a
        // nonzero code or without a finished done line is a problem, but its lines are still used.
        w.waitForFinished((seconds + 60) * 1000);
        const QStringList said = finishedLines(w.readAllStandardOutput());
        if (w.exitStatus() != QProcess::NormalExit || w.exitCode() != 0 || !said.contains(u"done"))
            stats.problems << QStringLiteral("a %1 worker ended with %2: %3")
                                  .arg(mode)
                                  .arg(w.exitCode())
                                  .arg(QString::fromUtf8(w.readAllStandardError()));
        // All of the first worker's lines come before the second's, not in the order things
        // happened.
        lines << said;
    }
    return lines;
}

CrashStats CrashHarness::contention(const QString& ledger, int seconds)
{
    CrashStats stats;
    QStringList lines = runTwo(QStringLiteral("journal"), ledger, 900001, seconds, stats);
    QHash<QString, Expect> expected;
    // Both workers' lines are checked once, against a fresh expectation map, after both have
    // ended.
    stats.problems << checkJournal(ledger, expected, lines, stats);
    return stats;
}

CrashStats CrashHarness::copies(const QString& ledger, int seconds)
{
    CrashStats stats;
    QStringList lines = runTwo(QStringLiteral("copies"), ledger, 800001, seconds, stats);
    // An entry deleted twice, or gone without being deleted as the entry seen, is a wrong one.
    QHash<QString, int> deletions;
    QSet<QString> posted;
    for (const QString& line : std::as_const(lines)) {
        if (line.startsWith(u"D "))
            ++deletions[line.mid(2)];
        else if (line.startsWith(u"P "))
            posted << line.mid(2);
        else if (line == u"X")
            ++stats.refusedAsChanged;
    }
    QSet<QString> present;
    {
        auto db = Database::open(ledger);
        // substr from the seventh character drops the six-character "crash " prefix, leaving the
        // ID the workers report.
        Statement st(*db, QStringLiteral("SELECT substr(\"Description\", 7) FROM \"Mar Income\""));
        st.bind({});
        while (st.step())
            present << st.column(0).toString();
    }
    // A posted ID missing from the table counts as wrong unless exactly one deletion was reported
    // for it. Each deletion of an ID beyond its first adds one more, so an ID deleted by both
    // copies adds 1.
    for (const QString& id : std::as_const(posted))
        if (!present.contains(id) && deletions.value(id) != 1)
            ++stats.wrongDeletions;
    for (auto it = deletions.cbegin(); it != deletions.cend(); ++it)
        if (it.value() > 1)
            stats.wrongDeletions += it.value() - 1;
    if (stats.wrongDeletions > 0)
        stats.problems
            << QStringLiteral("%1 entries deleted that no copy saw").arg(stats.wrongDeletions);
    // Postings first: a copy may delete what the other copy posted.
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.startsWith(u"P ") && !b.startsWith(u"P ");
    });
    QHash<QString, Expect> expected;
    stats.problems << checkJournal(ledger, expected, lines, stats);
    return stats;
}

CrashStats CrashHarness::compaction(const QString& folder, const QString& ledgerStored, int kills)
{
    CrashStats stats;
    const QString ledger = StoredFileName(ledgerStored).pathIn(folder);
    // The ledger's fingerprint before any kill is what its content must still match after every
    // kill.
    const QString before = ledgerFingerprint(ledger);
    const std::pair<QString, const FileLayout*> files[] = {
        {ledgerStored, &Layouts::ledger()},
        {StoredFileName::Startup(), &Layouts::startup()},
        {StoredFileName::Reports(), &Layouts::reports()},
        {StoredFileName::AcctsReport(), &Layouts::acctsReport()},
    };
    // These four file names are kept out of the leftover count.
    QStringList names;
    for (const auto& f : files)
        names << StoredFileName(f.first).fileName();
    for (int run = 1; run <= kills; ++run) {
        // Every finished line but the ready line counts as a reported step.
        stats.doneReported += int(runAndKill({QStringLiteral("compact"), folder}).size()) - 1;
        ++stats.kills;
        QStringList problems;
        for (const auto& [stored, layout] : files) {
            // Each of the four files must exist and be sound after every kill, since describeStore
            // reports a missing one as a problem.
            const QString state = describeStore(StoredFileName(stored).pathIn(folder), *layout);
            if (state != u"ok")
                problems << stored + QStringLiteral(": ") + state;
        }
        // Content is compared only once all four stores are sound.
        if (problems.isEmpty() && ledgerFingerprint(ledger) != before)
            problems << QStringLiteral("the ledger's content changed");
        // Overwritten each run, so it reports leftovers after the last kill only.
        stats.leftoverFiles = leftovers(folder, names);
        for (const QString& p : std::as_const(problems))
            stats.problems << QStringLiteral("kill %1: %2").arg(run).arg(p);
        stats.survived += problems.isEmpty() ? 1 : 0;
    }
    return stats;
}

CrashStats CrashHarness::backup(const QString& ledger, const QString& copy, int kills)
{
    CrashStats stats;
    const QString before = ledgerFingerprint(ledger);
    for (int run = 1; run <= kills; ++run) {
        stats.doneReported += int(runAndKill({QStringLiteral("backup"), ledger, copy}).size()) - 1;
        ++stats.kills;
        QStringList problems;
        // A missing copy passes, as the kill may come before it exists. A copy that exists must be
        // sound and match the ledger's fingerprint.
        if (QFileInfo::exists(copy)) {
            const QString state = describeStore(copy, Layouts::ledger());
            if (state != u"ok")
                problems << QStringLiteral("copy: ") + state;
            else if (ledgerFingerprint(copy) != before)
                problems << QStringLiteral("the copy differs from the ledger");
        }
        // The source ledger must not change, whatever point the backup was killed at.
        if (ledgerFingerprint(ledger) != before)
            problems << QStringLiteral("the ledger itself changed");
        stats.leftoverFiles =
            leftovers(QFileInfo(copy).absolutePath(), {QFileInfo(copy).fileName()});
        for (const QString& p : std::as_const(problems))
            stats.problems << QStringLiteral("kill %1: %2").arg(run).arg(p);
        stats.survived += problems.isEmpty() ? 1 : 0;
    }
    return stats;
}

CrashStats CrashHarness::creation(const QString& folder, int kills)
{
    CrashStats stats;
    const QString startup = StoredFileName(StoredFileName::Startup()).pathIn(folder);
    QSet<QString> announced; // file names the worker said it was about to create
    for (int run = 1; run <= kills; ++run) {
        const QStringList lines =
            runAndKill({QStringLiteral("create"), folder, QString::number(run)});
        ++stats.kills;
        QStringList problems;
        QStringList made;
        for (const QString& line : lines) {
            // "c ID" announces that the file Crash ID 2004 Ledger.mdb is about to be created, and
            // "C ID" that it was. Announced names build up over all runs.
            const QString company = QStringLiteral("Crash ") + line.section(u' ', 1);
            const QString name = company + QStringLiteral(" 2004 Ledger.mdb");
            if (line.startsWith(u'c')) {
                announced.insert(name);
                made << company;
            } else if (line.startsWith(u'C')) {
                ++stats.doneReported;
                if (!QFileInfo::exists(QDir(folder).filePath(name)))
                    problems << name + QStringLiteral(" was reported created but is missing");
            }
        }
        // A run whose last finished line is an announcement was killed in the middle of a
        // creation.
        stats.inFlight += lines.isEmpty() || !lines.last().startsWith(u'c') ? 0 : 1;
        for (const QString& company : std::as_const(made)) {
            const QString path =
                QDir(folder).filePath(company + QStringLiteral(" 2004 Ledger.mdb"));
            // A missing file is accepted, since the creation may not have happened. One that
            // exists must be sound and stamped with its own company name.
            if (!QFileInfo::exists(path))
                continue;
            const QString state = describeStore(path, Layouts::ledger());
            if (state != u"ok") {
                problems << company + QStringLiteral(": ") + state;
                continue;
            }
            auto db = Database::open(path);
            const QString stamped =
                db->scalar(QStringLiteral("SELECT \"Company Name\" FROM \"Company Setup\""))
                    .toString();
            if (stamped != company)
                problems << company + QStringLiteral(": stamped \"") + stamped + u'"';
        }
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("* Ledger.mdb")}, QDir::Files);
        // A Crash ledger may appear only after an announcement in this or an earlier run.
        for (const QString& f : files)
            if (f.startsWith(QStringLiteral("Crash ")) && !announced.contains(f))
                problems << f + QStringLiteral(" appeared without being created");
        // The startup store must be sound and must name a ledger that is itself sound, whatever
        // creation was cut short.
        const QString startupState = describeStore(startup, Layouts::startup());
        if (startupState != u"ok") {
            problems << QStringLiteral("LedgerStartup.mdb: ") + startupState;
        } else {
            auto db = Database::open(startup);
            const QString named =
                db->scalar(QStringLiteral("SELECT \"Ledger Data Base Name\" FROM \"Startup\""))
                    .toString();
            const QString state =
                describeStore(StoredFileName(named).pathIn(folder), Layouts::ledger());
            if (state != u"ok")
                problems << QStringLiteral("\"Startup\" names %1: %2").arg(named, state);
        }
        // Counts hidden and regular files matching the new-ledger and work-file patterns still in
        // the folder after this kill.
        stats.leftoverFiles =
            int(QDir(folder)
                    .entryList({QStringLiteral(".new ledger *"), WorkFile::namePattern()},
                               QDir::Files | QDir::Hidden)
                    .size());
        for (const QString& p : std::as_const(problems))
            stats.problems << QStringLiteral("kill %1: %2").arg(run).arg(p);
        stats.survived += problems.isEmpty() ? 1 : 0;
    }
    return stats;
}

} // namespace tavrel::test
