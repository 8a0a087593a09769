// The full reliability run: long kill loops, two programs posting at once, writes failed on
// purpose, bad inputs and random inputs; writes the figures to a Markdown file.
//
//   reliability_report OUTPUT.md [KILLS]
#include "data/DBEngine.h"
#include "tests/dbrepair/DamageCorpus.h"
#include "tests/reliability/CrashHarness.h"
#include "tests/reliability/FaultCases.h"
#include "tests/reliability/InputFuzz.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace tavrel;
using namespace tavrel::test;
using namespace Qt::StringLiterals;

namespace {

// Escapes pipes and turns line breaks into spaces so any text stays inside one Markdown table
// cell; "\r\n" is replaced before "\n" so a Windows line break becomes one space, not two.
// Example: "a|b\r\nc" becomes "a\|b c".
QString cell(QString text)
{
    return text.replace(u'|', u"\\|"_s).replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
}

// Prints a time-stamped line on stderr, so progress shows while the run goes on and never mixes
// into the Markdown report, which is built in memory.
void progress(const QString& what)
{
    std::fprintf(stderr, "%s %s\n", qPrintable(QTime::currentTime().toString()), qPrintable(what));
}

// One row of the kill table: the row's name beside the figures the harness returned for it.
struct Scenario
{
    QString name;
    CrashStats stats;
};

// A small file system of its own for the full-disk cases, when this machine lets us mount one.
class SmallDisk
{
public:
    // Mounts a 6 MB tmpfs over the temporary folder. This needs the right to mount; when the
    // command fails, m_mounted stays false and path() is empty, and the report then says the
    // full-disk cases did not run.
    SmallDisk()
    {
        if (QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=6m"_s,
                                           u"tavrel-full"_s, m_dir.path()}) == 0)
            m_mounted = true;
    }
    // Unmounts only what this object mounted. The body runs before m_dir is destroyed, so the
    // tmpfs is gone before the temporary folder is removed.
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(u"umount"_s, {m_dir.path()});
    }
    // Empty when nothing was mounted, which is how callers tell a real small disk from none.
    QString path() const { return m_mounted ? m_dir.path() : QString(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Writes one table of fault cases. Each case is run, the workspace is closed before the next case,
// and its problems are both shown in the row ("yes" only when there are none) and added to the
// run-wide list, prefixed with the case name.
void writeCases(QTextStream& md, const QString& heading, const QList<FaultCase>& cases,
                QStringList& inconsistencies)
{
    md << "| " << heading << " | how it ended | sound |\n|---|---|---|\n";
    for (const FaultCase& c : cases) {
        progress(c.name);
        const CaseOutcome out = c.run();
        DBEngine::CloseWorkspace();
        md << "| " << cell(c.name) << " | " << cell(out.ending) << " | "
           << (out.problems.isEmpty() ? u"yes"_s : cell(out.problems.join(u"; "_s))) << " |\n";
        for (const QString& p : out.problems)
            inconsistencies << c.name + u": "_s + p;
    }
    md << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Keeps the caller's platform plugin if one is set, otherwise uses "offscreen", so a
    // QApplication can start on a machine without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A directory set in the environment wins over the build-time SHIPPED_DIR.
    if (qgetenv("TAVREL_SHIPPED_DIR").isEmpty())
        qputenv("TAVREL_SHIPPED_DIR", SHIPPED_DIR);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: reliability_report OUTPUT.md [KILLS]\n");
        return 2;
    }
    // KILLS defaults to 500. The shorter scenarios get an eighth of it but at least 10, and the
    // timed scenarios run 60 seconds only for a full-length run. Example: KILLS 500 gives few 62
    // and 60 s; KILLS 40 gives few 10 (40/8 is 5) and 10 s.
    const int kills = args.size() > 2 ? args[2].toInt() : 500;
    const int few = std::max(10, kills / 8);
    const int seconds = kills >= 500 ? 60 : 10;
    // A fixed seed, with each scenario below using seed plus its own offset, so scenarios differ
    // from each other but every run repeats the same random choices.
    const unsigned seed = 20261215;
    QElapsedTimer elapsed;
    elapsed.start();
    QStringList inconsistencies;

    QList<Scenario> scenarios;
    {
        progress(u"killed while posting and deleting"_s);
        TestFolder folder;
        CrashHarness harness(CRASH_WORKER, seed, 120);
        scenarios << Scenario{
            u"posting and deleting"_s,
            harness.journal(folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s)), kills)};
    }
    {
        progress(u"killed while compacting"_s);
        TestFolder folder;
        const QString stored = folder.makeLedger(u"Acme"_s, u"2004"_s);
        // Adds 4000 May entries to account 70, with days i % 28 + 1 and amounts i. Their sum is
        // 4000 × 4001 / 2 = 8,002,000, the figure the next statement writes into the May and
        // year-to-date totals, so the ledger passes the totals audit before any kill.
        execSql(folder.file(stored),
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                "INSERT INTO \"May Income\" (\"Day\", \"Description\", \"Account Number\", "
                "\"Income Amount\") SELECT i % 28 + 1, printf('sale %d', i), 70, i FROM n"_s);
        execSql(folder.file(stored), u"UPDATE \"Chart Of Accounts\" SET \"May Total\" = 8002000, "
                                     "\"Year-To-Date Total\" = 8002000 WHERE \"Account Number\" "
                                     "= 70"_s);
        CrashHarness harness(CRASH_WORKER, seed + 1, 800);
        scenarios << Scenario{u"compacting the four data files"_s,
                              harness.compaction(folder.path(), stored, few)};
    }
    {
        progress(u"killed while backing up"_s);
        TestFolder folder;
        QTemporaryDir destination;
        CrashHarness harness(CRASH_WORKER, seed + 2, 150);
        scenarios << Scenario{
            u"backing up"_s,
            harness.backup(folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s)),
                           QDir(destination.path()).filePath(u"Acme 2004 Ledger.mdb"_s), few)};
    }
    {
        progress(u"killed while creating ledger files"_s);
        TestFolder folder;
        folder.makeLedger(u"Acme"_s, u"2004"_s);
        CrashHarness harness(CRASH_WORKER, seed + 3, 150);
        scenarios << Scenario{u"creating ledger files"_s, harness.creation(folder.path(), few)};
    }
    // Kept apart from the kill scenarios because its figures go into a section of their own, not
    // the kill table.
    Scenario together;
    {
        progress(u"two programs posting and deleting at once"_s);
        TestFolder folder;
        CrashHarness harness(CRASH_WORKER, seed + 4, 0);
        together = Scenario{
            u"two programs at once"_s,
            harness.contention(folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s)), seconds)};
    }

    Scenario copies;
    {
        progress(u"two copies deleting and posting on one month"_s);
        TestFolder folder;
        CrashHarness harness(CRASH_WORKER, seed + 5, 0);
        // Runs half as long as the contention scenario: 30 s on a full run, 5 s otherwise.
        copies = Scenario{
            u"two copies on one month"_s,
            harness.copies(folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s)), seconds / 2)};
    }

    QString report;
    QTextStream md(&report);
    md << "# Reliability figures\n\n"
       << "Made by `bash scripts/reliability.sh`, which builds and runs "
          "`tests/reliability/reliability_report` (seed "
       << seed << ", " << QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-dd hh:mm"_s)
       << " UTC). "
       << "`tst_crash` and `tst_faults` run shorter forms of the same checks with every build.\n\n";
    md << "## Killed with SIGKILL at random moments\n\n"
       << "After every kill: SQLite's integrity check; each account's month totals equal to the "
          "sum of that month's entries and its year-to-date total equal to the sum of the twelve; "
          "every entry the worker reported posted present once and every one reported deleted "
          "absent; a compacted, backed-up or created file whole under its name (old or new), "
          "never half; the \"Startup\" row naming a whole ledger file.\n\n"
       << "| work killed | kills made | kills survived | operations reported done | cut in the "
          "middle | inconsistencies | temporary files left |\n|---|---|---|---|---|---|---|\n";
    // Running totals for the bold "all" row that closes the kill table.
    int made = 0, survived = 0;
    for (const Scenario& s : std::as_const(scenarios)) {
        made += s.stats.kills;
        survived += s.stats.survived;
        md << "| " << s.name << " | " << s.stats.kills << " | " << s.stats.survived << " | "
           << s.stats.doneReported << " | " << s.stats.inFlight << " | " << s.stats.problems.size()
           << " | " << s.stats.leftoverFiles << " |\n";
        for (const QString& p : s.stats.problems)
            inconsistencies << s.name + u": "_s + p;
    }
    // The totals row fills only the kills-made and kills-survived columns; the other columns are
    // left empty.
    md << "| **all** | **" << made << "** | **" << survived << "** | | | | |\n\n"
       << "Temporary files left: a kill between the making of a temporary copy and its renaming "
          "leaves the hidden temporary file (never a file under a data file's name).\n\n";

    md << "## Two programs posting and deleting at once\n\n"
       << "Two workers, each with the program's own posting and deleting code, on one ledger and "
          "the same two accounts (70 and 1) for "
       << seconds << " seconds, then the same audit.\n\n"
       << "| postings and deletions done | errors a user would have seen | lost updates and "
          "other inconsistencies |\n|---|---|---|\n"
       << "| " << together.stats.doneReported << " | " << together.stats.errorsShown.size()
       << (together.stats.errorsShown.isEmpty()
               ? QString()
               : u" (error numbers: "_s + together.stats.errorsShown.join(u", "_s) + u")"_s)
       << " | " << together.stats.problems.size() << " |\n\n";
    for (const QString& p : std::as_const(together.stats.problems))
        inconsistencies << u"two programs: "_s + p;

    // In this table the "other inconsistencies" column takes one off the problem count whenever
    // wrongDeletions is above zero, while every problem still goes into the run-wide list below.
    md << "## Two copies deleting and posting on one month\n\n"
       << "Two workers, as two copies of the program on one folder, on March's income for "
       << seconds / 2
       << " seconds: each looks at the newest entry, waits up to 2 ms as a user would, deletes "
          "that entry and posts a new one. The other copy has often deleted it by then and "
          "posted a newer one under the same rowid. A wrong deletion is an entry gone that no "
          "copy deleted as the entry it saw (must be 0).\n\n"
       << "| deletions and postings done | deletions refused: entry changed elsewhere | wrong "
          "entries deleted | other inconsistencies |\n|---|---|---|---|\n"
       << "| " << copies.stats.doneReported << " | " << copies.stats.refusedAsChanged << " | "
       << copies.stats.wrongDeletions << " | "
       << copies.stats.problems.size() - (copies.stats.wrongDeletions > 0 ? 1 : 0) << " |\n\n";
    for (const QString& p : std::as_const(copies.stats.problems))
        inconsistencies << u"two copies: "_s + p;

    // Lives until main returns, so the tmpfs stays mounted through the write-failure cases and is
    // unmounted at the end.
    SmallDisk disk;
    md << "## Writes failed on purpose\n\n"
       << "\"Cannot grow\": SQLite's page limit (`PRAGMA max_page_count`) set on the program's own "
          "shared connection to the file's present size, its free room filled first. "
       << (disk.path().isEmpty()
               ? u"No small disk could be mounted here, so the full-disk cases did not run."_s
               : u"\"Full disk\": a 6 MB tmpfs mounted for the run and filled up."_s)
       << " Sound means: the ledger's content and totals as before, no half-written or "
          "temporary file left, and the same work going through once there is room.\n\n";
    // Passed an empty path when no small disk could be mounted.
    writeCases(md, u"write"_s, writeFailureCases(disk.path()), inconsistencies);

    md << "## Bad inputs\n\n"
       << "Sound means: a clear message, no crash, no file of the folder changed. A \"Startup\" "
          "row naming a missing file is reported by name, and start-up offers to open or create "
          "another ledger file (`tst_startup`).\n\n";
    writeCases(md, u"input"_s, badInputCases(), inconsistencies);

    progress(u"repair of damaged ledgers"_s);
    md << "## Repair of damaged ledgers\n\n"
       << "A ledger of 3,501 rows damaged as the first column says, then repaired as \"Repair "
          "Database\" does (`tst_data_file_utilities`, damage corpus). Usable means: it opens as "
          "a ledger, passes SQLite's integrity check, holds the 85 accounts, one \"Company "
          "Setup\" row and a memo row a month, every total equals its entries, and the repair "
          "report lists exactly the amounts of the entries on the damaged pages.\n\n"
       << "| damage | rows on undamaged pages | rows recovered | usable after repair | what "
          "the user was told |\n"
          "|---|---|---|---|---|\n";
    // Each named damage runs on its own ledger. "Usable" is shown as yes only when the repaired
    // ledger is usable and the lost amounts also match the repair report.
    for (const QString& name : damageCases()) {
        const DamageOutcome out = runDamageCase(name);
        md << "| " << cell(out.name) << " | " << out.rowsOnUndamagedPages << " | "
           << out.rowsRecovered << " | " << (out.usable && out.lostAmountsMatch ? "yes" : "no")
           << " | " << cell(out.message) << " |\n";
        for (const QString& p : out.problems)
            inconsistencies << u"repair of "_s + out.name + u": "_s + p;
    }
    md << "\n";

    progress(u"random inputs"_s);
    // 20000 rounds with the same fixed seed as the kill scenarios, over the shipped templates.
    const FuzzStats fuzz = fuzzInputs(seed, 20000, shippedFolder());
    // Each row's "not sane" count picks problems by a word in their text, so one problem whose
    // text holds two of these words is counted in both rows.
    md << "## Random inputs (seeded)\n\n"
       << "| input | tried | taken | not sane |\n|---|---|---|---|\n"
       << "| typed amounts (parser and amount field) | " << fuzz.amounts << " | "
       << fuzz.amountsTaken << " | " << fuzz.problems.filter(u"amount"_s).size() << " |\n"
       << "| keys typed into the day field | " << fuzz.days << " | | "
       << fuzz.problems.filter(u"day"_s).size() << " |\n"
       << "| tax-year texts | " << fuzz.years << " | | "
       << fuzz.problems.filter(u"tax year"_s).size() << " |\n"
       << "| mangled report templates | " << fuzz.templates << " | " << fuzz.templatesRead
       << " read, the rest refused with a message | " << fuzz.problems.filter(u"template"_s).size()
       << " |\n"
       << "| mangled bank statements (CSV, OFX, QIF; every 25th posted and undone) | "
       << fuzz.statements << " | " << fuzz.statementsRead
       << " read into lines (each sound or saying why), the rest refused with a message; "
       << fuzz.statementsPosted << " posted, only their sound lines | "
       << fuzz.problems.filter(u"statement"_s).size() << " |\n\n";
    for (const QString& p : fuzz.problems)
        inconsistencies << u"random input: "_s + p;

    // Every inconsistency from all sections is listed here, escaped so none can break the Markdown
    // list.
    md << "## Inconsistencies found: " << inconsistencies.size() << "\n\n";
    for (const QString& p : std::as_const(inconsistencies))
        md << "- " << cell(p) << "\n";
    md << "\nRun time: " << elapsed.elapsed() / 1000 << " s.\n";
    md.flush();

    // The whole report is written only after every section has run; the file is opened with
    // truncation, so an earlier report under that name is replaced, never appended to.
    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 2;
    }
    out.write(report.toUtf8());
    std::fprintf(stderr, "kills survived %d of %d; inconsistencies %lld\n", survived, made,
                 static_cast<long long>(inconsistencies.size()));
    // Exit status 0 only when no section found an inconsistency; 1 otherwise, and 2 for a missing
    // argument or an output file that cannot be written.
    return inconsistencies.isEmpty() ? 0 : 1;
}
