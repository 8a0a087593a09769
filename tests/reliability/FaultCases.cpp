/*
 * Builds the lists of fault cases the reliability run executes: writes that fail because a file
 * cannot grow or a disk is full, and inputs that are damaged, hostile or at their limits. Each
 * case sets up its own folder, drives the application code and returns a CaseOutcome whose ending
 * is a short account of what happened and whose problems list every failed check. endingOf turns a
 * thrown EngineError or ReportError into text and failed() recognises that text. expectUnchanged
 * and usableAfterwards give most write cases the same closing checks: the ledger's fingerprint as
 * before, its totals audited, then the action retried once room is back. The full-disk cases share
 * one small disk and empty it both before and after they run.
 */
#include "tests/reliability/FaultCases.h"

#include "accounts/AccountsSpread.h"
#include "accounts/ChartProcedures.h"
#include "controls/ChartModel.h"
#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/DataConnection.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/FileSizeLimit.h"
#include "data/LedgerAudit.h"
#include "data/MonthTableSet.h"
#include "data/PasswordVerifier.h"
#include "data/StoredFileName.h"
#include "dbrepair/DataFileUtilities.h"
#include "files/CreateLedgerFile.h"
#include "files/OpenLedgerFile.h"
#include "import/ImportLedger.h"
#include "import/StatementFile.h"
#include "journal/AmountField.h"
#include "journal/EntryChanges.h"
#include "journal/JournalPosting.h"
#include "reports/PeriodReportGenerator.h"
#include "reports/ReportError.h"
#include "reports/ReportState.h"
#include "setup/LedgerBackup.h"
#include "tests/import/StatementSamples.h"
#include "tests/reliability/CrashHarness.h"
#include "tests/support/DiskFixtures.h"
#include "tests/support/TestFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>

using namespace Qt::StringLiterals;

namespace tavrel::test {

namespace {

// Stands in for the message boxes: it keeps each text it is asked to show and answers Ok, so a
// case can count and read the messages a user would have seen without anything waiting for a
// click.
class RecordingBoxes final : public MessageBoxes
{
public:
    MsgAnswer show(const QString& text, MsgButtons, MsgIcon, const QString&) override
    {
        texts << text;
        return MsgAnswer::Ok;
    }
    QStringList texts;
};

// A fixed posting date, so every run posts the same entries whatever day the run happens on.
const QDate Today(2026, 12, 15);

// Runs the action and reduces its outcome to one line: "went through", "error <number>:
// <description>" for an EngineError, or "report error: ..." for a ReportError. Any other exception
// is not caught here and leaves the case.
template <class F> QString endingOf(F&& action)
{
    try {
        action();
        return u"went through"_s;
    } catch (const EngineError& e) {
        return u"error %1: %2"_s.arg(e.number()).arg(e.description());
    } catch (const ReportError& e) {
        return u"report error: "_s + e.description();
    }
}

// Matches the prefixes endingOf writes for its two caught kinds; usableAfterwards compares against
// the exact "went through" instead.
bool failed(const QString& ending)
{
    return ending.startsWith(u"error"_s) || ending.startsWith(u"report error"_s);
}

// Lets the shared connection's file grow no further than it is now.
void limitGrowth(Database& db)
{
    // The cap equals the file's current page count, so any later write that needs a new page fails
    // while writes that fit into free room on existing pages still succeed.
    const qint64 pages = db.scalar(u"PRAGMA page_count"_s).toLongLong();
    db.scalar(u"PRAGMA max_page_count = %1"_s.arg(pages));
}

void allowGrowth(Database& db)
{
    // Lifts the cap limitGrowth set, so the same connection can write again for the retry step.
    db.scalar(u"PRAGMA max_page_count = 1073741823"_s);
}

// Fills the free room of the table's pages with rows that move no total.
void fillUntilFull(Database& db, const QString& table)
{
    // Income and expense month tables have different columns, so the table name's ending picks the
    // insert. Every filler row has an amount of 0, which is what keeps the chart's totals unmoved.
    const bool income = table.endsWith(u"Income"_s);
    const QString sql = income ? u"INSERT INTO %1 (\"Day\", \"Description\", \"Account Number\", "
                                 "\"Income Amount\") VALUES (1, 'filler', 70, 0)"_s
                               : u"INSERT INTO %1 (\"Day\", \"Payee\", \"Account Number\", "
                                 "\"Amount\") VALUES (1, 'filler', 1, 0)"_s;
    // Stops at the first EngineError, which under limitGrowth's cap is the insert that no longer
    // fits. If 100,000 inserts all succeed the loop simply ends and the file is not full.
    for (int i = 0; i < 100000; ++i) {
        try {
            db.execute(sql.arg(Database::quoted(table)));
        } catch (const EngineError&) {
            return;
        }
    }
}

QString monthTable(int month, bool income = true)
{
    // With income left at its default of true, monthTable(3) is the income table that Posting and
    // countOf both use.
    const MonthNames& n = MonthTableSet::of(MonthIndex(month));
    return income ? n.incomeTable : n.expenseTable;
}

int countOf(const QString& ledger, const QString& description)
{
    // The description is bound as ?1 rather than spliced into the SQL, so texts with quotes,
    // non-ASCII characters or 100,000 characters are compared exactly.
    return queryValue(ledger,
                      u"SELECT count(*) FROM %1 WHERE \"Description\" = ?1"_s.arg(
                          Database::quoted(monthTable(3))),
                      {description})
        .toInt();
}

// The checks every failed write must pass: the ledger as before, its totals right.
void expectUnchanged(CaseOutcome& out, const QString& ledger, const QString& before)
{
    // A new connection is opened for the audit, so the totals are read from what the file holds
    // and not from any state cached by the connection under test.
    if (ledgerFingerprint(ledger) != before)
        out.problems << u"the ledger changed"_s;
    auto db = Database::open(ledger);
    // AuditLedgerTotals yields the problems it finds; appending them directly leaves the list
    // untouched when the totals agree with the entries.
    out.problems << AuditLedgerTotals(*db);
}

// Posts income entries to month 3 through the same JournalPosting path the journal window uses,
// over two DataConnections: the chart of accounts and the month's income table.
struct Posting
{
    explicit Posting(const QString& ledger)
        : accounts(ledger, u"Chart Of Accounts"_s), income(ledger, monthTable(3)),
          posting(JournalKind::Income, accounts, income)
    {
        // Both connections are refreshed before the first Check, so the posting sees the chart and
        // the month as they are on disk.
        accounts.Refresh();
        income.Refresh();
    }
    void post(const QString& description, Currency amount = Currency::fromCents(1234))
    {
        // Every entry is dated day 3, goes to account "70" and carries 12.34 unless an amount is
        // given (fromCents(1234)).
        const JournalEntry entry{3, description, {}, u"70"_s, amount};
        // Check returns either an EntryProblem or a CheckedEntry; a refusal is rethrown as an
        // EngineError so endingOf reports it as "error ..." and failed() counts it.
        const auto checked = posting.Check(entry, MonthIndex(3));
        if (const auto* problem = std::get_if<EntryProblem>(&checked))
            throw EngineError(EngineError::Other, 0, u"refused: "_s + problem->message);
        posting.Post(std::get<CheckedEntry>(checked), Today);
    }
    DataConnection accounts;
    DataConnection income;
    JournalPosting posting;
};

// Runs the action once more and records any ending other than "went through" as a problem; on
// success it adds "; works again <when>" to the case's ending instead.
void usableAfterwards(CaseOutcome& out, const std::function<void()>& action,
                      const QString& when = u"once there is room"_s)
{
    const QString again = endingOf(action);
    if (again != u"went through"_s)
        out.problems << u"not usable afterwards: "_s + again;
    else
        out.ending += u"; works again "_s + when;
}

CaseOutcome postingWhenFull()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    // The Posting and its connections are made before the cap and the filler, so the later failure
    // comes from the write itself and not from setting up.
    Posting p(ledger);
    auto db = DBEngine::OpenDatabase(ledger);
    limitGrowth(*db);
    fillUntilFull(*db, monthTable(3));
    // The fingerprint is taken after the filler rows are in, so "unchanged" means the failed
    // posting added nothing on top of them.
    const QString before = ledgerFingerprint(ledger);
    CaseOutcome out{endingOf([&] { p.post(u"Sold on a full disk"_s); }), {}};
    if (!failed(out.ending))
        out.problems << u"the posting did not fail"_s;
    expectUnchanged(out, ledger, before);
    allowGrowth(*db);
    usableAfterwards(out, [&] { p.post(u"Sold afterwards"_s); });
    // The retry must leave exactly one "Sold afterwards": none would mean it was lost, two that it
    // was written twice.
    if (countOf(ledger, u"Sold afterwards"_s) != 1)
        out.problems << u"the later posting is missing"_s;
    return out;
}

CaseOutcome deletingWhenFull()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    Posting p(ledger);
    // The entry is posted before the cap so it exists to be deleted; its rowid is read now because
    // Shown looks an entry up by rowid.
    p.post(u"To be deleted"_s);
    auto db = DBEngine::OpenDatabase(ledger);
    const qint64 rowid =
        db->scalar(u"SELECT rowid FROM %1 WHERE \"Description\" = 'To be deleted'"_s.arg(
                       Database::quoted(monthTable(3))))
            .toLongLong();
    limitGrowth(*db);
    fillUntilFull(*db, monthTable(3));
    const QString before = ledgerFingerprint(ledger);
    // Shown returns an empty value when no entry has that rowid; that case and any outcome other
    // than Deleted are both turned into an error so the checks below treat them as a failure.
    CaseOutcome out{endingOf([&] {
                        const auto shown = p.posting.Shown(rowid);
                        if (!shown ||
                            p.posting.Delete(*shown, MonthIndex(3)) != DeleteOutcome::Deleted)
                            throw EngineError(EngineError::Other, 0, u"the entry was not found"_s);
                    }),
                    {}};
    // Either ending is accepted: a delete may fit in the room already there. A failed delete must
    // leave the ledger as before; a successful one must have removed the entry and kept the totals
    // right.
    if (failed(out.ending)) {
        expectUnchanged(out, ledger, before);
    } else {
        out.ending = u"deleted: taking an entry out needs no new room"_s;
        if (countOf(ledger, u"To be deleted"_s) != 0)
            out.problems << u"the entry is still there"_s;
        auto check = Database::open(ledger);
        out.problems << AuditLedgerTotals(*check);
    }
    allowGrowth(*db);
    usableAfterwards(out, [&] { p.post(u"Sold afterwards"_s); });
    return out;
}

CaseOutcome savingNamesWhenFull()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    DataConnection accounts(ledger, u"Chart Of Accounts"_s);
    ChartModel chart(accounts);
    AccountsSpread grid;
    grid.showChart(&chart);
    chart.reload(u"Mar Total"_s);
    // Column 1 of the grid holds the account number for account rows; rows whose text does not
    // parse as a number (headings, totals) are skipped, and each account row gets a longer name in
    // column 2.
    for (int row = 1; row <= 111; ++row) {
        bool isAccount = false;
        grid.text(1, row).toInt(&isAccount);
        if (isAccount)
            grid.setText(2, row, u"A name long enough to need more room, row %1"_s.arg(row));
    }
    auto db = DBEngine::OpenDatabase(ledger);
    // No filler is needed here: the cap is set at the present size and longer names need more
    // pages than the file has.
    limitGrowth(*db);
    const QString before = ledgerFingerprint(ledger);
    CaseOutcome out{endingOf([&] { ChartProcedures::SaveAccounts(accounts, grid); }), {}};
    if (!failed(out.ending))
        out.problems << u"saving did not fail"_s;
    expectUnchanged(out, ledger, before);
    allowGrowth(*db);
    usableAfterwards(out, [&] { ChartProcedures::SaveAccounts(accounts, grid); });
    // After room returns, every renamed row must be saved; the check expects 85 account rows in
    // the chart the fixture makes.
    if (queryValue(ledger, u"SELECT count(*) FROM \"Chart Of Accounts\" WHERE \"Account Name\" "
                           "LIKE 'A name long enough%'"_s)
            .toInt() != 85)
        out.problems << u"the names were not all saved afterwards"_s;
    return out;
}

CaseOutcome stagingWhenFull()
{
    TestFolder folder;
    AppContext context;
    context.folder = folder.path();
    context.LedgerFileName = folder.makeLedger(u"Acme"_s, u"2004"_s);
    const QString ledger = context.ledgerPath();
    // Adds 400 zero-amount income rows spread over days 1 to 28 (i % 28 + 1), enough rows that
    // staging the report needs room in Reports.mdb while the ledger's totals stay as they were.
    execSql(ledger,
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            "400) INSERT INTO %1 (\"Day\", \"Description\", \"Account Number\", "
            "\"Income Amount\") SELECT i % 28 + 1, printf('sale %d', i), 70, 0 FROM n"_s.arg(
                Database::quoted(monthTable(3))));
    const QString reports = context.pathOf(StoredFileName::Reports());
    // Captures the "Report Info" rows before staging so a row written for a report whose staging
    // then failed shows up as a difference.
    const auto infoBefore = queryRows(reports, u"SELECT * FROM \"Report Info\""_s);
    const QString before = ledgerFingerprint(ledger);
    auto db = DBEngine::OpenDatabase(reports);
    // Only Reports.mdb is capped; the ledger can still grow, so a failure here comes from the
    // report file, and the ledger is checked anyway to be sure staging left it alone.
    limitGrowth(*db);
    ReportState state;
    PeriodReportGenerator generator(context, state);
    generator.Load();
    CaseOutcome out{endingOf([&] { generator.Stage(u"Income Summary"_s, u"March"_s, QString()); }),
                    {}};
    if (!failed(out.ending))
        out.problems << u"staging did not fail"_s;
    if (queryRows(reports, u"SELECT * FROM \"Report Info\""_s) != infoBefore)
        out.problems << u"a \"Report Info\" row was written for a report not staged"_s;
    if (integrityOf(reports) != u"ok"_s)
        out.problems << u"Reports.mdb is damaged"_s;
    expectUnchanged(out, ledger, before);
    allowGrowth(*db);
    usableAfterwards(out, [&] { generator.Stage(u"Income Summary"_s, u"March"_s, QString()); });
    // The count must equal the 400 rows inserted above, showing the retry staged all of them
    // rather than a part left over from the failed try.
    if (queryValue(reports, u"SELECT count(*) FROM \"Income Summary\""_s).toInt() != 400)
        out.problems << u"staging afterwards did not stage the 400 entries"_s;
    return out;
}

CaseOutcome backupTo(const QString& whereKind)
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    QTemporaryDir elsewhere;
    // The "missing" destination is a folder name inside the temporary folder that is never
    // created.
    QString destinationFolder = QDir(elsewhere.path()).filePath(u"missing"_s);
    // For "file", a regular file takes the place of the destination folder, so the copy's parent
    // exists but is not a folder.
    if (whereKind == u"file"_s) {
        destinationFolder = QDir(elsewhere.path()).filePath(u"a file"_s);
        QFile f(destinationFolder);
        f.open(QIODevice::WriteOnly);
        f.write("not a folder");
    }
    const QString before = ledgerFingerprint(ledger);
    const QString copy = QDir(destinationFolder).filePath(u"Acme 2004 Ledger.mdb"_s);
    // Starts as Other and is only changed by Classify when CopyLedgerFile throws an EngineError;
    // the rethrow lets endingOf still record the failure.
    LedgerBackup::Failure kind = LedgerBackup::Failure::Other;
    CaseOutcome out{endingOf([&] {
                        try {
                            LedgerBackup::CopyLedgerFile(ledger, copy);
                        } catch (const EngineError& e) {
                            kind = LedgerBackup::Classify(e);
                            throw;
                        }
                    }),
                    {}};
    if (!failed(out.ending))
        out.problems << u"the backup did not fail"_s;
    else if (kind != LedgerBackup::Failure::Folder)
        out.problems << u"the destination folder was not named as the cause"_s;
    // The temporary folder's path is replaced by a fixed word so the ending reads the same on
    // every run, and the classification is appended as the text a user would be shown.
    if (failed(out.ending))
        out.ending =
            out.ending.replace(QDir::toNativeSeparators(elsewhere.path()),
                               u"<temporary folder>"_s) +
            (kind == LedgerBackup::Failure::DiskFull ? u" (shown as a full disk)"_s
             : kind == LedgerBackup::Failure::InUse  ? u" (shown as files in use by another user)"_s
             : kind == LedgerBackup::Failure::Folder
                 ? u" (shown as a folder that is missing or cannot be written)"_s
                 : u" (shown as another failure)"_s);
    if (QFileInfo::exists(copy))
        out.problems << u"a copy was left"_s;
    if (QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size() >
        (whereKind == u"file"_s ? 1 : 0))
        out.problems << u"a temporary file was left"_s;
    expectUnchanged(out, ledger, before);
    usableAfterwards(
        out,
        [&] {
            // The retry writes into the temporary folder itself, which exists and can be written.
            LedgerBackup::CopyLedgerFile(ledger, QDir(elsewhere.path()).filePath(u"good.mdb"_s));
        },
        u"into a folder that can be written"_s);
    return out;
}

// Empties `disk`, and fills what `prepare` leaves free with a file of its own.
QString fillDisk(const QString& disk)
{
    // Writes 4,096-byte blocks until a write comes up short or a flush fails, which on the small
    // disk means no room is left. The filler's path is returned so the caller can delete it to
    // give room back.
    const QString filler = QDir(disk).filePath(u"filler.bin"_s);
    QFile f(filler);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'x');
    // The flush after each block makes a full disk show up at that block rather than later when
    // buffered data is written out.
    while (f.write(block) == block.size() && f.flush())
        ;
    f.close();
    return filler;
}

void emptyDisk(const QString& disk)
{
    QDir dir(disk);
    // Removes files only, hidden and system ones included; subfolders are left where they are.
    for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(e);
}

// A copy of a ready application folder, with a ledger, on the small disk.
void copyFolder(const QString& from, const QString& to)
{
    // Copies plain files only; QFile::copy does not overwrite, so the destination is expected to
    // be empty first, which is why the callers call emptyDisk beforehand.
    for (const QString& e : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(e), QDir(to).filePath(e));
}

QHash<QString, QByteArray> hashesOf(const QString& folder)
{
    // Maps each file name, hidden and system files included, to the SHA-256 of its content;
    // comparing two such maps shows a file added, removed or changed.
    QHash<QString, QByteArray> result;
    for (const QString& e : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(QDir(folder).filePath(e));
        f.open(QIODevice::ReadOnly);
        result[e] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return result;
}

CaseOutcome creatingOnAFullDisk(const QString& disk)
{
    emptyDisk(disk);
    TestFolder source;
    source.makeLedger(u"Acme"_s, u"2004"_s);
    copyFolder(source.path(), disk);
    const QString filler = fillDisk(disk);
    // The hashes include the filler, so even a partial write that was later deleted again is
    // caught if it changed the filler or left any file behind.
    const auto before = hashesOf(disk);
    AppContext context;
    context.folder = disk;
    RecordingBoxes boxes;
    CaseOutcome out{endingOf([&] { CreateLedgerFile(context, boxes, u"Fullco"_s, u"2004"_s); }),
                    {}};
    if (!failed(out.ending))
        out.problems << u"creating did not fail"_s;
    if (hashesOf(disk) != before)
        out.problems << u"a file was written, changed or left"_s;
    // Deleting the filler gives back the room it took, which is what lets the retry below create
    // the ledger.
    QFile::remove(filler);
    usableAfterwards(out, [&] {
        if (CreateLedgerFile(context, boxes, u"Fullco"_s, u"2004"_s).outcome !=
            CreateOutcome::Created)
            throw EngineError(EngineError::Other, 0, u"not created"_s);
    });
    // The engine's workspace is closed before the disk is emptied, so the next case starts from an
    // empty disk.
    DBEngine::CloseWorkspace();
    emptyDisk(disk);
    return out;
}

CaseOutcome compactingOnAFullDisk(const QString& disk)
{
    emptyDisk(disk);
    TestFolder source;
    const QString stored = source.makeLedger(u"Acme"_s, u"2004"_s);
    copyFolder(source.path(), disk);
    const QString ledger = StoredFileName(stored).pathIn(disk);
    // The fingerprint is taken before the disk is filled; the filler is a separate file, so the
    // ledger's content is the same either way.
    const QString before = ledgerFingerprint(ledger);
    const QString filler = fillDisk(disk);
    RecordingBoxes boxes;
    // Starts at Compacted, so only a compaction that returned without throwing and reported
    // success counts against the case; an exception leaves the ending as an error instead.
    CompactResult result = CompactResult::Compacted;
    CaseOutcome out{endingOf([&] {
                        DataFileUtilities utilities(disk, boxes);
                        result = utilities.CompactDatabase();
                    }),
                    {}};
    // Messages shown to the user replace the ending, since a compaction that stops with a message
    // is the outcome being described.
    if (!boxes.texts.isEmpty())
        out.ending = u"told the user: "_s + boxes.texts.join(u" / "_s);
    if (result == CompactResult::Compacted && !failed(out.ending))
        out.problems << u"compacting reported success"_s;
    // Each of the five files must still pass SQLite's integrity check, whether or not the
    // compaction got as far as touching it.
    for (const QString& name : {u"Ledger.mdb"_s, u"LedgerStartup.mdb"_s, u"Reports.mdb"_s,
                                u"Accts Report.mdb"_s, u"Acme 2004 Ledger.mdb"_s})
        if (integrityOf(QDir(disk).filePath(name)) != u"ok"_s)
            out.problems << name + u" is damaged"_s;
    expectUnchanged(out, ledger, before);
    QFile::remove(filler);
    usableAfterwards(out, [&] {
        RecordingBoxes quiet;
        // The retry uses its own quiet message recorder; any message it shows becomes the error
        // text of a failed retry.
        if (DataFileUtilities(disk, quiet).CompactDatabase() != CompactResult::Compacted)
            throw EngineError(EngineError::Other, 0, quiet.texts.join(u" / "_s));
    });
    DBEngine::CloseWorkspace();
    emptyDisk(disk);
    return out;
}

CaseOutcome backingUpOntoAFullDisk(const QString& disk)
{
    emptyDisk(disk);
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    const QString before = ledgerFingerprint(ledger);
    const QString filler = fillDisk(disk);
    // The copy goes onto the filled disk while the ledger itself stays in the test folder, so only
    // the destination lacks room.
    const QString copy = QDir(disk).filePath(u"Acme 2004 Ledger.mdb"_s);
    LedgerBackup::Failure kind = LedgerBackup::Failure::Other;
    CaseOutcome out{endingOf([&] {
                        try {
                            LedgerBackup::CopyLedgerFile(ledger, copy);
                        } catch (const EngineError& e) {
                            kind = LedgerBackup::Classify(e);
                            throw;
                        }
                    }),
                    {}};
    // Failure alone is not enough: the error must also be classified as a full disk, which is the
    // message the user gets.
    if (!failed(out.ending))
        out.problems << u"the backup did not fail"_s;
    else if (kind != LedgerBackup::Failure::DiskFull)
        out.problems << u"not shown as a full disk"_s;
    else
        out.ending += u" (shown as a full disk)"_s;
    // With the filler the only file allowed on the disk, any second file is a partial copy or a
    // temporary file left behind.
    if (QDir(disk).entryList(QDir::Files | QDir::Hidden).size() != 1)
        out.problems << u"a partial copy was left"_s;
    expectUnchanged(out, ledger, before);
    QFile::remove(filler);
    // The retry writes to the same path that failed, so nothing left over by the failed copy may
    // block it.
    usableAfterwards(out, [&] { LedgerBackup::CopyLedgerFile(ledger, copy); });
    emptyDisk(disk);
    return out;
}

// Opening a damaged or foreign file as the ledger: refused by name, nothing written anywhere.
CaseOutcome openingABadLedger(const QString& kind)
{
    TestFolder folder;
    AppContext context;
    context.folder = folder.path();
    context.LedgerFileName = folder.makeLedger(u"Acme"_s, u"2004"_s);
    const QString odd = QDir(folder.path()).filePath(u"Odd 2004 Ledger.mdb"_s);
    // The blank default ledger in the test folder is the raw material for every damaged variant
    // below.
    const QString blank = folder.file(StoredFileName::DefaultLedger());
    // "empty" keeps no bytes, "truncated" keeps the first third, and "random bytes" keeps the
    // length but overwrites every byte from a generator seeded with 10, so the same bytes are
    // produced on every run.
    if (kind == u"empty"_s || kind == u"truncated"_s || kind == u"random bytes"_s) {
        QFile in(blank);
        in.open(QIODevice::ReadOnly);
        QByteArray bytes = in.readAll();
        if (kind == u"empty"_s)
            bytes.clear();
        else if (kind == u"truncated"_s)
            bytes.truncate(bytes.size() / 3);
        else {
            std::mt19937 rng(10);
            for (char& b : bytes)
                b = char(rng());
        }
        QFile out(odd);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    } else if (kind == u"another program's database"_s) {
        Database::create(odd)->execute(u"CREATE TABLE \"Notes\" (\"Text\" TEXT)"_s);
    } else {
        // The remaining kinds start from a complete ledger stamped as "Odd" for 2004, then lose
        // either month 6's expense table or its "Payee" column.
        QFile::copy(blank, odd);
        execSql(odd, u"UPDATE \"Company Setup\" SET \"Company Name\" = 'Odd', \"Tax Year\" = "
                     "'2004'"_s);
        if (kind == u"missing a table"_s)
            execSql(odd, u"DROP TABLE %1"_s.arg(Database::quoted(monthTable(6, false))));
        else
            execSql(odd, u"ALTER TABLE %1 RENAME COLUMN \"Payee\" TO \"Payer\""_s.arg(
                             Database::quoted(monthTable(6, false))));
    }
    // Hashes are taken after the odd file exists, so the open must leave even the bad file itself
    // untouched.
    const auto before = hashesOf(folder.path());
    const QString current = context.LedgerFileName;
    RecordingBoxes boxes;
    // Starts at Opened, so an open that throws instead of returning Refused also counts as "not
    // refused".
    OpenOutcome outcome = OpenOutcome::Opened;
    CaseOutcome out{
        endingOf([&] { outcome = OpenLedgerFile(context, u"Odd 2004 Ledger.mdb"_s, boxes); }), {}};
    DBEngine::CloseWorkspace();
    if (!boxes.texts.isEmpty())
        out.ending = u"told the user: "_s + boxes.texts.join(u" / "_s);
    if (outcome != OpenOutcome::Refused)
        out.problems << u"the file was not refused"_s;
    // Exactly one message is expected, and it must name the file so the user knows which one was
    // refused.
    if (boxes.texts.size() != 1 || !boxes.texts.first().contains(u"Odd 2004 Ledger.mdb"_s))
        out.problems << u"no single message naming the file"_s;
    if (context.LedgerFileName != current)
        out.problems << u"the current ledger changed"_s;
    if (hashesOf(folder.path()) != before)
        out.problems << u"a file of the folder changed"_s;
    return out;
}

CaseOutcome companyNameLeavingTheFolder(const QString& company)
{
    QTemporaryDir outer;
    // The application folder sits one level down inside another temporary folder, so a file
    // written above the application folder lands somewhere the check can see.
    const QString inner = QDir(outer.path()).filePath(u"app"_s);
    QDir().mkpath(inner);
    TestFolder folder;
    copyFolder(folder.path(), inner);
    AppContext context;
    context.folder = inner;
    RecordingBoxes boxes;
    const auto before = hashesOf(inner);
    const CreateResult result = CreateLedgerFile(context, boxes, company, u"2004"_s);
    // The ending is always the messages shown, since a refusal is the expected result.
    CaseOutcome out{u"told the user: "_s + boxes.texts.join(u" / "_s), {}};
    if (result.outcome != CreateOutcome::Refused)
        out.problems << u"the name was accepted"_s;
    // The outer folder must hold no files: its only entry should be the "app" folder.
    if (hashesOf(inner) != before || QDir(outer.path()).entryList(QDir::Files).size() != 0)
        out.problems << u"a file was written"_s;
    return out;
}

// The start-up settings name a ledger file beside the application folder: repairing, compacting
// and backing up refuse it by the setting's name and touch no file in or beside the folder.
CaseOutcome hostileLedgerName()
{
    QTemporaryDir outer;
    const QString inner = QDir(outer.path()).filePath(u"app"_s);
    const QString beside = QDir(outer.path()).filePath(u"outside"_s);
    QDir().mkpath(inner);
    QDir().mkpath(beside);
    TestFolder folder;
    copyFolder(folder.path(), inner);
    // A real ledger is placed where the hostile name points, so a program that followed the path
    // would find a file to work on.
    QFile::copy(folder.file(StoredFileName::DefaultLedger()), beside + u"/Evil Ledger.mdb"_s);
    // Backslashes and ".." lead from the application folder to the "outside" folder beside it.
    const QString hostile = u"\\..\\outside\\Evil Ledger.mdb"_s;
    execSql(QDir(inner).filePath(u"LedgerStartup.mdb"_s),
            u"UPDATE \"Startup\" SET \"Ledger Data Base Name\" = ?1"_s, {hostile});
    const auto beforeInner = hashesOf(inner);
    const auto beforeBeside = hashesOf(beside);
    RecordingBoxes boxes;
    CaseOutcome out;
    {
        DataFileUtilities utilities(inner, boxes);
        if (utilities.CompactDatabase() != CompactResult::Stopped)
            out.problems << u"compacting went on"_s;
        if (utilities.RepairDataFiles(hostile) != RepairResult::Stopped)
            out.problems << u"repairing went on"_s;
    }
    AppContext context;
    context.folder = inner;
    context.LedgerFileName = hostile;
    const QString backup = endingOf([&] {
        LedgerBackup::CopyLedgerFile(context.ledgerPath(),
                                     LedgerBackup::DestinationPath(outer.path(), hostile));
    });
    DBEngine::CloseWorkspace();
    // The backup's ending is added as the third message, so compacting, repairing and the backup
    // must each leave one text naming the setting or the hostile value.
    boxes.texts << backup;
    for (const QString& text : std::as_const(boxes.texts))
        if (!text.contains(u"\"Ledger Data Base Name\""_s) && !text.contains(hostile))
            out.problems << u"a message does not name the setting: "_s + text;
    if (boxes.texts.size() != 3)
        out.problems << u"%1 messages for three refusals"_s.arg(boxes.texts.size());
    // The lock file is left out of the application folder's comparison, since compacting and
    // repairing may create or change it; every other file there and every file beside it must be
    // as before.
    auto withoutLock = [](QHash<QString, QByteArray> files) {
        files.remove(u".tavrel.lock"_s);
        return files;
    };
    if (withoutLock(hashesOf(inner)) != withoutLock(beforeInner) ||
        hashesOf(beside) != beforeBeside)
        out.problems << u"a file changed"_s;
    // boxes.texts always holds at least the backup's ending here, so first() has an entry to
    // return.
    out.ending = u"refused by the setting's name by compacting, repairing and the backup: "_s +
                 boxes.texts.first();
    return out;
}

// A stored verifier far costlier than the program writes is never hashed: checking it would
// hold the window for minutes.
CaseOutcome costlyVerifier()
{
    CaseOutcome out;
    const QString made = MakePasswordVerifier(u"right"_s);
    // Each parameter is raised on its own, in a fresh copy of a verifier the program made, so each
    // pair tests one cost alone.
    for (const auto& [parameter, costly] :
         {std::pair{u"m=\\d+"_s, u"m=4194304"_s}, std::pair{u"t=\\d+"_s, u"t=1000"_s},
          std::pair{u"p=\\d+"_s, u"p=64"_s}}) {
        QString verifier = made;
        verifier.replace(QRegularExpression(parameter), costly);
        // A costly verifier must fail both the cost check and CheckPassword with the right
        // password; passing either one counts as a problem.
        if (IsVerifierCostAcceptable(verifier) || CheckPassword(u"right"_s, verifier))
            out.problems << costly + u" was checked"_s;
    }
    // The verifier made by the program itself must pass both, so the cost limit does not refuse
    // the program's own output.
    if (!IsVerifierCostAcceptable(made) || !CheckPassword(u"right"_s, made))
        out.problems << u"the program's own verifier is refused"_s;
    out.ending = u"refused without hashing (64 times the memory, 500 times the passes, 64 lanes); "
                 "start-up says so and ends"_s;
    return out;
}

CaseOutcome amountsAtTheLimit()
{
    AmountField field;
    CaseOutcome out;
    const QStringList accepted{u"9000000000.00"_s, u"-9000000000"_s, u"0.01"_s};
    const QStringList refused{u"9000000000.01"_s, u"-9000000000.01"_s, u"99999999999"_s, u"1.001"_s,
                              u"1e5"_s};
    // The text is taken by value because validate may change the string and position it is given.
    for (QString text : accepted) {
        int pos = 0;
        if (field.validator()->validate(text, pos) != QValidator::Acceptable)
            out.problems << text + u" is not accepted"_s;
    }
    for (QString text : refused) {
        int pos = 0;
        if (field.validator()->validate(text, pos) == QValidator::Acceptable)
            out.problems << text + u" is accepted"_s;
    }
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    Posting p(ledger);
    // Three of the largest amounts go to the same account, so the year-to-date total must hold
    // three times the largest value.
    for (int i = 0; i < 3; ++i)
        p.post(u"Largest sale"_s, AmountField::highest());
    const qint64 ytd = queryValue(ledger, u"SELECT \"Year-To-Date Total\" FROM \"Chart Of "
                                          "Accounts\" WHERE \"Account Number\" = 70"_s)
                           .toLongLong();
    // The total is compared with three times the stored value of the highest amount, so any
    // rounding or overflow in the sum shows as a difference.
    if (ytd != 3 * AmountField::highest().stored())
        out.problems << u"the total of three largest amounts is %1"_s.arg(ytd);
    auto db = Database::open(ledger);
    out.problems << AuditLedgerTotals(*db);
    out.ending = u"typed amounts up to 9,000,000,000.00 taken, beyond refused as typed; three of "
                 "the largest posted to one account add up exactly"_s;
    return out;
}

CaseOutcome longAndForeignTexts()
{
    TestFolder folder;
    AppContext context;
    context.folder = folder.path();
    RecordingBoxes boxes;
    const QString company = u"Müller & Søn 東京 Ωmega"_s;
    CaseOutcome out;
    // The messages are included in the problem so the reason the creation failed is kept.
    if (CreateLedgerFile(context, boxes, company, u"2004"_s).outcome != CreateOutcome::Created)
        out.problems << u"the ledger was not created: "_s + boxes.texts.join(u" / "_s);
    const QString ledger = context.ledgerPath();
    DBEngine::CloseWorkspace();
    // The created file's name must carry the company name as given, followed by " 2004
    // Ledger.mdb".
    if (!QFileInfo::exists(QDir(folder.path()).filePath(company + u" 2004 Ledger.mdb"_s)))
        out.problems << u"the file name does not carry the name"_s;
    if (queryValue(ledger, u"SELECT \"Company Name\" FROM \"Company Setup\""_s).toString() !=
        company)
        out.problems << u"the stamped company name differs"_s;
    // The company name must come back unchanged both from the new ledger's "Company Setup" and
    // from the "Startup" row.
    if (queryValue(folder.file(StoredFileName::Startup()),
                   u"SELECT \"Company Name\" FROM \"Startup\""_s)
            .toString() != company)
        out.problems << u"the \"Startup\" row's company name differs"_s;
    const QString description = u"Café ✓ naïve — 日本語 🚀"_s;
    const QString longText = QString(100000, u'é');
    {
        Posting p(ledger);
        p.post(description);
        p.post(longText);
    }
    DBEngine::CloseWorkspace();
    if (countOf(ledger, description) != 1)
        out.problems << u"the description did not round-trip"_s;
    // A 100,000-character description is posted through the journal path and must come back
    // exactly once.
    if (countOf(ledger, longText) != 1)
        out.problems << u"a 100,000-character description did not round-trip"_s;
    auto db = Database::open(ledger);
    out.problems << AuditLedgerTotals(*db);
    out.ending = u"created, stamped, registered and read back unchanged; texts kept whole by the "
                 "data files (the entry fields limit what can be typed)"_s;
    return out;
}

// A ".tavrel.lock" that is a symbolic link to a file elsewhere: refused by name, the file it
// points to neither made nor changed, nothing compacted.
CaseOutcome lockFileSymlink()
{
    TestFolder folder;
    folder.makeLedger(u"Acme"_s, u"2004"_s);
    QTemporaryDir elsewhere;
    const QString pointed = QDir(elsewhere.path()).filePath(u"not the lock"_s);
    // The link points at a path that does not exist, so if the link were followed a new file would
    // appear there.
    QFile::link(pointed, QDir(folder.path()).filePath(u".tavrel.lock"_s));
    const auto before = hashesOf(folder.path());
    RecordingBoxes boxes;
    // The workspace is closed after compacting so no file stays open while the folder is hashed.
    const CompactResult result = DataFileUtilities(folder.path(), boxes).CompactDatabase();
    DBEngine::CloseWorkspace();
    CaseOutcome out{u"told the user: "_s + boxes.texts.join(u" / "_s), {}};
    if (result != CompactResult::Stopped)
        out.problems << u"the compaction went on"_s;
    if (boxes.texts.size() != 1 || !boxes.texts.first().contains(u"symbolic link"_s))
        out.problems << u"no message saying the lock file is a symbolic link"_s;
    if (QFileInfo::exists(pointed))
        out.problems << u"the link was followed"_s;
    if (hashesOf(folder.path()) != before)
        out.problems << u"a file of the folder changed"_s;
    return out;
}

// A file size limit (ulimit -f) smaller than the ledger, under a backup in a child process.
CaseOutcome backupUnderAFileSizeLimit()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    QTemporaryDir usb;
    const QString copy = QDir(usb.path()).filePath(u"Acme 2004 Ledger.mdb"_s);
    // The limit is half the ledger's size, so a full copy cannot be written within it.
    const qint64 limit = QFileInfo(ledger).size() / 2;
    // The backup runs in a child process because the limit is applied there; the ending comes back
    // either as the child's returned text or as the signal that ended it.
    const ChildEnding ending = runWithFileSizeLimit(limit, [&]() -> QString {
        // Called first in the child, before any write, so exceeding the limit is meant to reach
        // the backup as an error and not as a signal.
        IgnoreFileSizeLimitSignal();
        try {
            LedgerBackup::CopyLedgerFile(ledger, copy);
        } catch (const EngineError& e) {
            // The classified error decides the text; a full-disk classification is the outcome the
            // case expects.
            return LedgerBackup::Classify(e) == LedgerBackup::Failure::DiskFull
                       ? u"shown as a full disk: "_s + e.description()
                       : u"shown as another failure: "_s + e.description();
        }
        return u"went through"_s;
    });
    // A child ended by a signal gives an ending naming that signal, which cannot start with "shown
    // as a full disk" and so counts as a problem.
    CaseOutcome out{ending.signal ? u"killed by signal %1"_s.arg(ending.signal) : ending.text, {}};
    if (!out.ending.startsWith(u"shown as a full disk"_s))
        out.problems << u"not ended in the disk-full message"_s;
    if (!QDir(usb.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        out.problems << u"a partial copy was left"_s;
    return out;
}

// A statement read and planned into `ledger`, every line that can be given an account given 70
// (money in) or 9 (money out).
struct StatementRun
{
    // db is declared before ledger, so it is opened first and the ImportLedger is built on a
    // connection that already exists.
    explicit StatementRun(const QString& ledgerPath)
        : db(DBEngine::OpenDatabase(ledgerPath)), ledger(db)
    {
    }
    QList<PlannedLine> plan(const QString& folder, const QByteArray& bytes, const QString& name)
    {
        // The bytes are written as a file of the given name and opened as a statement, then
        // planned against the ledger's 2004 view.
        const StatementFile f = StatementFile::open(samples::writeFile(folder, name, bytes));
        const LedgerView view = ledger.view(2004);
        QList<PlannedLine> planned = ImportPlan::make(f.content.lines, view);
        // Lines without an account get 70 when they are income and 9 otherwise, so every line the
        // view accepts can be posted.
        for (PlannedLine& p : planned)
            if (p.state == LineState::NoAccount)
                ImportPlan::choose(p, p.income() ? 70 : 9, view);
        return planned;
    }
    int post(const QList<PlannedLine>& plan)
    {
        // Posts the plan into 2004, dated 31 December, and returns only how many lines were
        // posted.
        return ledger.post(plan, 2004, u"statement"_s, QDate(2004, 12, 31)).posted;
    }
    std::shared_ptr<Database> db;
    ImportLedger ledger;
};

qint64 rowsOf(const QString& ledger, const QString& table)
{
    // The table name is put between double quotes directly, so it must not contain a quote itself.
    return queryValue(ledger, u"SELECT count(*) FROM \"%1\""_s.arg(table)).toLongLong();
}

// An OFX file nested 30,000 elements deep (90 KB of tags) is refused before libofx reads it,
// whose time grows with the square of the depth (ten seconds for this file).
CaseOutcome deepOfx()
{
    TestFolder folder;
    QByteArray deep = samples::ofx;
    // 30,000 "<X>" tags are inserted before the transaction list, nesting it that much deeper than
    // in the sample.
    deep.replace("<BANKTRANLIST>",
                 QByteArray(QByteArray("<X>").repeated(30000) + "<BANKTRANLIST>"));
    const QString path = samples::writeFile(folder.path(), u"deep.ofx"_s, deep);
    const auto before = hashesOf(folder.path());
    const StatementFile f = StatementFile::open(path);
    // The error text becomes the ending; the check expects the depth it names to count the
    // sample's own levels on top of the 30,000 added.
    CaseOutcome out{u"refused before it is parsed: "_s + f.content.error, {}};
    if (!f.content.error.contains(u"nest 30006 deep"_s) || !f.content.lines.isEmpty())
        out.problems << u"not refused for its depth"_s;
    if (hashesOf(folder.path()) != before)
        out.problems << u"a file changed"_s;
    return out;
}

// Two transactions of one OFX under the same FITID: two lines, both posted; read again, both known.
CaseOutcome duplicateFitid()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    QByteArray twice = samples::ofx;
    // Replacing one identifier with another makes two transactions of the same OFX share it.
    twice.replace("T2004030302", "T2004030201");
    CaseOutcome out;
    try {
        StatementRun run(ledger);
        const int posted = run.post(run.plan(folder.path(), twice, u"twice.ofx"_s));
        const int again = run.post(run.plan(folder.path(), twice, u"twice.ofx"_s));
        out.ending = u"%1 lines posted; read again, %2 posted"_s.arg(posted).arg(again);
        // The first run must post 3 lines with 2 of them in "Mar Expense", and reading the same
        // file again must post none.
        if (posted != 3 || again != 0 || rowsOf(ledger, u"Mar Expense"_s) != 2)
            out.problems << u"not each line once"_s;
        out.problems << AuditLedgerTotals(*run.db);
    } catch (const EngineError& e) {
        out.ending = u"error: "_s + e.description();
        out.problems << out.ending;
    }
    DBEngine::CloseWorkspace();
    return out;
}

// Two equal lines of one day, one in each of two statements: the second is shown as known but
// can be ticked and posted; a third statement holding both knows both.
CaseOutcome splitEqualLines()
{
    TestFolder folder;
    const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
    // One statement line; the same bytes are used as two different files, a.csv and b.csv.
    const QByteArray one = "Date,Text,Amount\n2004-03-05,Terugstorting,-334.35\n";
    CaseOutcome out;
    try {
        StatementRun run(ledger);
        run.post(run.plan(folder.path(), one, u"a.csv"_s));
        QList<PlannedLine> second = run.plan(folder.path(), one, u"b.csv"_s);
        // value(0) returns a default line when the plan is empty, and a default line does not pass
        // this check either.
        if (second.value(0).state != LineState::AlreadyImported || second.value(0).included)
            out.problems << u"the second statement's line is not shown as known"_s;
        // Ticking the line and marking it as "again" is what the user does to post a line shown as
        // known.
        second[0].included = second[0].again = true;
        const int posted = run.post(second);
        // The third statement holds the line twice, and both copies must be recognised as already
        // imported.
        const QList<PlannedLine> both =
            run.plan(folder.path(), one + "2004-03-05,Terugstorting,-334.35\n", u"c.csv"_s);
        int known = 0;
        for (const PlannedLine& p : both)
            known += p.state == LineState::AlreadyImported ? 1 : 0;
        out.ending =
            u"the second statement's line ticked and posted (%1); both known after"_s.arg(posted);
        if (posted != 1 || known != 2 || rowsOf(ledger, u"Mar Expense"_s) != 2)
            out.problems << u"an equal line was lost or posted twice"_s;
        out.problems << AuditLedgerTotals(*run.db);
    } catch (const EngineError& e) {
        out.ending = u"error: "_s + e.description();
        out.problems << out.ending;
    }
    DBEngine::CloseWorkspace();
    return out;
}

// Import, delete an entry in the journal, Undo Import, undo the deletion, import again: the
// entry is back and known, nothing posted twice. And the other order, with the entry put back
// under another rowid: Undo Import takes every entry.
CaseOutcome undoSequence()
{
    CaseOutcome out;
    QStringList endings;
    // Run twice, each time in a fresh folder: the first pass undoes the import before the
    // deletion, the second undoes the deletion before the import.
    for (const bool importFirst : {true, false}) {
        TestFolder folder;
        const QString ledger = folder.file(folder.makeLedger(u"Acme"_s, u"2004"_s));
        try {
            StatementRun run(ledger);
            run.post(run.plan(folder.path(), samples::debitCredit, u"a.csv"_s));
            // The entry with the smallest rowid in "Mar Expense" is read and then removed through
            // EntryChanges, the way the journal deletes.
            const qint64 row =
                queryValue(ledger, u"SELECT min(rowid) FROM \"Mar Expense\""_s).toLongLong();
            const auto entry =
                EntryChanges::Read(*run.db, JournalKind::Expense, MonthIndex(3), row);
            if (!entry || !EntryChanges::Remove(*run.db, *entry)) {
                out.problems << u"the entry could not be deleted"_s;
                continue;
            }
            if (importFirst) {
                // Undoes the last import, then restores the deleted entry; importing the same
                // statement again must post 2 lines and leave 2 rows.
                const auto undone = run.ledger.undoLast();
                EntryChanges::Restore(*run.db, *entry);
                const int again =
                    run.post(run.plan(folder.path(), samples::debitCredit, u"b.csv"_s));
                // When undoLast returns nothing, -1 is written in place of its counts.
                endings << u"undo import (%1 taken, %2 deleted already), undo the deletion, import "
                           "again: %3 posted"_s.arg(undone ? undone->taken : -1)
                               .arg(undone ? undone->goneAlready : -1)
                               .arg(again);
                if (again != 2 || rowsOf(ledger, u"Mar Expense"_s) != 2)
                    out.problems << u"a line was posted twice or lost"_s;
            } else {
                // A placeholder row takes the deleted entry's rowid, so Restore has to put the
                // entry back under another one; the placeholder is then removed.
                execSql(ledger,
                        u"INSERT INTO \"Mar Expense\" (rowid, \"Day\", \"Payee\", \"Account "
                        "Number\", \"Amount\") VALUES (%1, 1, 'OTHER', 9, 0)"_s.arg(row));
                EntryChanges::Restore(*run.db, *entry);
                execSql(ledger, u"DELETE FROM \"Mar Expense\" WHERE \"Payee\" = 'OTHER'"_s);
                const auto undone = run.ledger.undoLast();
                endings << u"undo the deletion (under another rowid), undo import: %1 taken"_s.arg(
                    undone ? undone->taken : -1);
                // Undo Import must still take 3 entries, the restored one included, and leave "Mar
                // Expense" empty.
                if (!undone || undone->taken != 3 || rowsOf(ledger, u"Mar Expense"_s) != 0)
                    out.problems << u"an imported entry was left behind"_s;
            }
            out.problems << AuditLedgerTotals(*run.db);
        } catch (const EngineError& e) {
            out.problems << u"error: "_s + e.description();
        }
        DBEngine::CloseWorkspace();
    }
    out.ending = endings.join(u"; "_s);
    return out;
}

} // namespace

// The first six cases need nothing outside the test folders; the full-disk cases run only when a
// small disk path is given.
QList<FaultCase> writeFailureCases(const QString& smallDisk)
{
    QList<FaultCase> cases{
        {u"posting when the ledger cannot grow"_s, postingWhenFull},
        {u"deleting when the ledger cannot grow"_s, deletingWhenFull},
        {u"saving account names when the ledger cannot grow"_s, savingNamesWhenFull},
        {u"staging a report when Reports.mdb cannot grow"_s, stagingWhenFull},
        {u"backup into a folder that does not exist"_s, [] { return backupTo(u"missing"_s); }},
        {u"backup into a \"folder\" that is a file"_s, [] { return backupTo(u"file"_s); }},
    };
    // Each lambda holds its own copy of the path, so the cases stay valid after this function
    // returns.
    if (!smallDisk.isEmpty()) {
        cases << FaultCase{u"creating a ledger file on a full disk"_s,
                           [smallDisk] { return creatingOnAFullDisk(smallDisk); }};
        cases << FaultCase{u"compacting on a full disk"_s,
                           [smallDisk] { return compactingOnAFullDisk(smallDisk); }};
        cases << FaultCase{u"backup onto a full disk"_s,
                           [smallDisk] { return backingUpOntoAFullDisk(smallDisk); }};
    }
    return cases;
}

// Each bad-ledger kind and each hostile company name becomes its own case, followed by the single
// cases, in the order they are listed here.
QList<FaultCase> badInputCases()
{
    QList<FaultCase> cases;
    for (const QString& kind :
         {u"empty"_s, u"truncated"_s, u"random bytes"_s, u"another program's database"_s,
          u"missing a table"_s, u"missing a field"_s})
        cases << FaultCase{u"ledger file: "_s + kind, [kind] { return openingABadLedger(kind); }};
    for (const QString& company : {u"../Outside"_s, u"a/b"_s, u".."_s, u"..\\..\\x"_s})
        cases << FaultCase{u"company name \"%1\""_s.arg(company),
                           [company] { return companyNameLeavingTheFolder(company); }};
    cases << FaultCase{u"lock file that is a symbolic link"_s, lockFileSymlink};
    cases << FaultCase{u"file size limit (ulimit -f) under a backup"_s, backupUnderAFileSizeLimit};
    cases << FaultCase{u"bank statement: OFX nested 30,000 deep"_s, deepOfx};
    cases << FaultCase{u"bank statement: one FITID twice in one OFX"_s, duplicateFitid};
    cases << FaultCase{u"bank statement: equal lines split over two statements"_s, splitEqualLines};
    cases << FaultCase{u"bank statement: Undo Import and the journal's undo in either order"_s,
                       undoSequence};
    cases << FaultCase{u"\"Ledger Data Base Name\" leading out of the folder"_s, hostileLedgerName};
    cases << FaultCase{u"start-up password verifier with a huge cost"_s, costlyVerifier};
    cases << FaultCase{u"amounts at and beyond the field's limits"_s, amountsAtTheLimit};
    cases << FaultCase{u"non-ASCII company name and descriptions, a 100,000-character text"_s,
                       longAndForeignTexts};
    return cases;
}

} // namespace tavrel::test
