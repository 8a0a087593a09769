/*
 * Repairs and compacts the data files of one application folder: the current ledger, the start-up
 * settings file, the two report files and the blank ledger. Each public operation first takes an
 * exclusive AppFolderLock on the folder, then asks dataFiles for every file's stored name, work
 * names and layout. The DBEngine workspace is closed around each engine call, so no file stays
 * open while it is copied, renamed or rebuilt. Repairs pass SalvageHints built from the file name
 * and the settings, and turn the SalvageResult into a message box and, for a ledger, a text report
 * written beside it. An engine error stops the whole run and is shown in one box.
 */
#include "dbrepair/DataFileUtilities.h"

#include "controls/MessageBoxes.h"
#include "data/AppFolderLock.h"
#include "data/Currency.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/LedgerPlace.h"
#include "data/MonthTableSet.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <future>

namespace tavrel {

// folder is the path every stored name is resolved in; boxes is held by reference, so it must
// outlive this object.
DataFileUtilities::DataFileUtilities(QString folder, MessageBoxes& boxes)
    : m_folder(std::move(folder)), m_boxes(boxes)
{
}

// Appended to a compaction error only when the engine reports the file as damaged.
QString DataFileUtilities::RepairAdvice()
{
    return QStringLiteral(" Repair the data files with \"Repair Database\" before compacting "
                          "them.");
}

// A stored name such as "\\Ledger.mdb" becomes a path inside m_folder.
QString DataFileUtilities::pathOf(const QString& stored) const
{
    return StoredFileName(stored).pathIn(m_folder);
}

// Reads the start-up settings file on each call. It can return StoredFileName::NewMarker() when no
// ledger is chosen yet, which both callers check.
QString DataFileUtilities::ReadCurrentLedgerName()
{
    return StartupSettings(pathOf(StoredFileName::Startup())).ledgerName();
}

// Each entry pairs a stored name with the name its previous copy is kept under ("...Old.mdb"), the
// name of its compacted work copy ("...New.mdb") and the layout a repair checks it against.
QList<DataFile> DataFileUtilities::dataFiles(const QString& ledgerName) const
{
    // The name comes from a file: it must not lead the renames out of the application folder.
    const QString fileName =
        StoredFileName::fromSetting(Schema::Startup::LedgerDataBaseName, ledgerName).fileName();
    // The order is fixed: ledger, start-up settings, reports, accounts report. RepairDataFiles
    // takes at(1) as the start-up file.
    QList<DataFile> files{
        {StoredFileName::fromFileName(fileName).stored(), QStringLiteral("\\LedgerOld.mdb"),
         QStringLiteral("\\LedgerNew.mdb"), &Layouts::ledger()},
        {StoredFileName::Startup(), QStringLiteral("\\LedgerStartupOld.mdb"),
         QStringLiteral("\\LedgerStartupNew.mdb"), &Layouts::startup()},
        {StoredFileName::Reports(), QStringLiteral("\\ReportsOld.mdb"),
         QStringLiteral("\\ReportsNew.mdb"), &Layouts::reports()},
        {StoredFileName::AcctsReport(), QStringLiteral("\\Accts ReportOld.mdb"),
         QStringLiteral("\\Accts ReportNew.mdb"), &Layouts::acctsReport()},
    };
    // A compaction deletes its work files first, so a work name must never be one of the data
    // files (a ledger opened as "LedgerOld.mdb"): such a name gets its suffix once more.
    const auto isDataFile = [&](const QString& stored) {
        // Compared without case, so "\\ledgerold.mdb" also clashes; only the four stored names
        // count, not other work names.
        return std::any_of(files.begin(), files.end(), [&](const DataFile& f) {
            return f.stored.compare(stored, Qt::CaseInsensitive) == 0;
        });
    };
    // Each work name gets its suffix inserted before the four-character ".mdb" until it clashes
    // with no stored name. For a ledger stored as "\\LedgerOld.mdb", the previous copy becomes
    // "\\LedgerOldOld.mdb", while the compacted name "\\LedgerNew.mdb" is left as it is.
    for (DataFile& file : files)
        for (auto [name, suffix] : {std::pair{&file.previous, QStringLiteral("Old")},
                                    std::pair{&file.compacted, QStringLiteral("New")}})
            while (isDataFile(*name))
                name->insert(name->size() - 4, suffix);
    return files;
}

// Mode::Exclusive keeps other Tavrel windows and users out while files are renamed. Failing to get
// it becomes an InUse error, so callers report it like any engine error.
void DataFileUtilities::lockFolder(AppFolderLock& lock) const
{
    if (!lock.tryLock(AppFolderLock::Mode::Exclusive))
        throw EngineError(EngineError::InUse,
                          QStringLiteral("The data files are in use by Tavrel or by another user. "
                                         "Close every Tavrel window that uses this folder and "
                                         "try again."));
}

// Compacts every local data file of the current ledger into its "New" work file and puts it in
// place, keeping the old file under its "Old" name. Returns NothingToDo when no ledger is chosen,
// without locking the folder.
CompactResult DataFileUtilities::CompactDatabase()
{
    const QString name = ReadCurrentLedgerName();
    if (name == StoredFileName::NewMarker())
        return CompactResult::NothingToDo;
    // The lock lives until the function returns, so it is still held while the catch block closes
    // the workspace.
    AppFolderLock lock(m_folder);
    try {
        lockFolder(lock);
        // Work files of creations, compactions and backups cut short (killed, a power failure):
        // with the folder locked exclusively, no program is writing any of them.
        RemoveLeftoverWorkFiles(m_folder);
        // The first error thrown in this loop ends it; files already compacted stay compacted.
        for (const DataFile& file : dataFiles(name)) {
            if (LedgerPlace::onServer(pathOf(file.stored))) {
                // The server keeps its own files; its VACUUM gives back the room.
                LedgerPlace::compactOnServer(pathOf(file.stored));
                continue;
            }
            // previous is where the current file will be kept and compacted is where the engine
            // writes its copy; both must be free before replaceKeepingPrevious.
            const QString previous = pathOf(file.previous);
            const QString compacted = pathOf(file.compacted);
            // Removing the previous version of a large file frees many blocks, which takes a
            // while; it is done beside the copy, and finished before its name is taken again.
            auto removal = std::async(std::launch::async, [previous] { QFile::remove(previous); });
            // A compacted file left from an earlier run would stand in the engine's way.
            QFile::remove(compacted);
            // Closing the workspace before and after the compaction leaves no handle on the file
            // that is read and then replaced.
            DBEngine::CloseWorkspace();
            const QString path = pathOf(file.stored);
            DBEngine::CompactDatabase(path, compacted);
            DBEngine::CloseWorkspace();
            // Waits for the background removal. If anything above throws first, the future
            // returned by std::async still blocks in its destructor until the removal ends.
            removal.get();
            // Needs the previous name free, which get() has just made sure of.
            DBEngine::replaceKeepingPrevious(path, compacted, previous);
        }
    } catch (const EngineError& e) {
        // Closed again because the error may have come between an open and its close.
        DBEngine::CloseWorkspace();
        QString text = e.description();
        if (e.kind() == EngineError::Damaged)
            text += RepairAdvice();
        m_boxes.show(text, MsgButtons::Ok, MsgIcon::None);
        return CompactResult::Stopped;
    }
    return CompactResult::Compacted;
}

// With an empty ledgerName the start-up settings file is repaired first, since the ledger name is
// read from it; the ledger repaired afterwards is whichever one that file then names. Returns
// Repaired early when it names no ledger.
RepairResult DataFileUtilities::RepairDataFiles(const QString& ledgerName)
{
    AppFolderLock lock(m_folder);
    try {
        lockFolder(lock);
        QString name = ledgerName;
        bool startupDone = false;
        if (name.isEmpty()) {
            // at(1) is the start-up entry; "\\Ledger.mdb" only fills in the list, since its ledger
            // entry is not used here. startupHints({}) guesses the ledger from the folder's files.
            repairFile(dataFiles(QStringLiteral("\\Ledger.mdb")).at(1), startupHints({}));
            startupDone = true;
            name = ReadCurrentLedgerName();
            if (name == StoredFileName::NewMarker())
                return RepairResult::Repaired;
        }
        // dataFiles(name) holds the start-up file again; it is skipped only when it was repaired
        // above.
        for (const DataFile& file : dataFiles(name)) {
            if (file.layout == &Layouts::startup() && startupDone)
                continue;
            // A server file is only reported, not repaired, and the loop goes on with the next
            // file.
            if (LedgerPlace::onServer(pathOf(file.stored))) {
                m_boxes.show(QStringLiteral("The ledger \"%1\" is kept on the office server, "
                                            "which looks after its own files; only the files "
                                            "of this folder are repaired here.")
                                 .arg(LedgerPlace::ledgerName(pathOf(file.stored))),
                             MsgButtons::Ok, MsgIcon::Information);
                continue;
            }
            // Ledger and start-up files get hints of company, tax year and ledger name; the two
            // report files get empty hints.
            repairFile(file, file.layout == &Layouts::ledger()    ? ledgerHints(name)
                             : file.layout == &Layouts::startup() ? startupHints(name)
                                                                  : SalvageHints{});
        }
        // The current ledger may be the blank ledger itself, which is then repaired as a ledger.
        if (StoredFileName(name).fileName().compare(
                StoredFileName(StoredFileName::DefaultLedger()).fileName(), Qt::CaseInsensitive))
            repairTemplate();
    } catch (const EngineError& e) {
        DBEngine::CloseWorkspace();
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::None);
        return RepairResult::Stopped;
    }
    return RepairResult::Repaired;
}

// Gives the user the chance to remove foreign triggers and views, then hands the file to the
// engine's repair. When no repair result comes back, no box is shown.
void DataFileUtilities::repairFile(const DataFile& file, const SalvageHints& hints)
{
    DBEngine::CloseWorkspace();
    const QString path = pathOf(file.stored);
    // Runs before RepairDatabase, so the user decides about foreign code while the file is still
    // as it was.
    offerToRemoveCode(path);
    DBEngine::CloseWorkspace();
    const auto salvage = DBEngine::RepairDatabase(path, *file.layout, hints);
    DBEngine::CloseWorkspace();
    if (!salvage)
        return;
    QString report;
    // Only a ledger gets a written report. writeReport can throw, which stops the whole repair run
    // before this message is shown.
    if (file.layout == &Layouts::ledger())
        report = writeReport(path, *salvage);
    m_boxes.show(salvageMessage(QFileInfo(path).fileName(), *salvage, report), MsgButtons::Ok,
                 MsgIcon::Exclamation);
}

// Repairs the blank ledger, the file new ledgers are made from, through DatabaseSalvage rather
// than the layout-driven DBEngine repair, and tells what became of its start-up password.
void DataFileUtilities::repairTemplate()
{
    const QString path = pathOf(StoredFileName::DefaultLedger());
    // A missing blank ledger is copied anew from the program's blank files at the next start.
    if (!QFileInfo::exists(path))
        return;
    DBEngine::CloseWorkspace();
    offerToRemoveCode(path);
    DBEngine::CloseWorkspace();
    const std::optional<TemplateRemade> remade = DatabaseSalvage::repairTemplate(path);
    // An empty optional means the file was not remade, so nothing is shown.
    if (!remade)
        return;
    // value(0) gives an empty string when no problem was recorded, so the parentheses then stand
    // empty.
    QString text = QStringLiteral("The blank ledger file \"%1\", from which every new ledger file "
                                  "is made and which keeps the start-up password, was damaged "
                                  "(%2). It has been made anew as the blank ledger Tavrel ships; "
                                  "the damaged file is kept as \"%3\".")
                       .arg(QFileInfo(path).fileName(), remade->problems.value(0),
                            QFileInfo(remade->keptAs).fileName());
    switch (remade->password) {
    case TemplateRemade::Password::Kept:
        text += QStringLiteral(" The start-up password was kept.");
        break;
    case TemplateRemade::Password::None:
        text += QStringLiteral(" No start-up password was set, and none is set now.");
        break;
    case TemplateRemade::Password::Lost:
        text += QStringLiteral(" Whether a start-up password was set could not be read: none is "
                               "set now. Set it again in Setup if one was.");
        break;
    }
    m_boxes.show(text, MsgButtons::Ok, MsgIcon::Exclamation);
}

// Opens the file, lists the triggers and views found in it and, if the user answers Yes, drops
// them all. Errors other than Damaged are thrown on to the caller.
void DataFileUtilities::offerToRemoveCode(const QString& path)
{
    std::shared_ptr<Database> db;
    try {
        db = DBEngine::OpenDatabase(path);
    } catch (const EngineError& e) {
        // A file SQLite cannot open is rebuilt from its rows, without any code.
        if (e.kind() == EngineError::Damaged)
            return;
        throw;
    }
    const QList<SchemaCode> code = db->triggersAndViews();
    // No code means no question is asked.
    if (code.isEmpty())
        return;
    QStringList named;
    for (const SchemaCode& c : code)
        named << Layouts::describe(c);
    const MsgAnswer answer = m_boxes.show(
        QStringLiteral("The file \"%1\" holds %2, which Tavrel does not make: another program "
                       "has added its own code to it, and Tavrel does not use the file while it "
                       "is there.\n\nRemove it? No entry or total is changed by removing it.")
            .arg(db->displayName(), named.join(QStringLiteral(", "))),
        MsgButtons::YesNo, MsgIcon::Question);
    if (answer != MsgAnswer::Yes)
        return;
    db->transaction([&] {
        // Any type other than "trigger" is dropped as a view; IF EXISTS lets a drop pass when the
        // object is already gone.
        for (const SchemaCode& c : code)
            db->execute((c.type == u"trigger" ? QStringLiteral("DROP TRIGGER IF EXISTS ")
                                              : QStringLiteral("DROP VIEW IF EXISTS ")) +
                        Database::quoted(c.name));
    });
    db->forgetSchema();
}

namespace {

// "Acme 2004 Ledger.mdb", as a ledger file is named, gives its company and tax year.
std::pair<QString, QString> companyAndYearOf(const QString& fileName)
{
    // The greedy first group takes everything before the last " dddd Ledger.mdb", so "A 1999 B
    // 2004 Ledger.mdb" gives "A 1999 B" and "2004". Being static, the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^(.*) (\\d{4}) Ledger\\.mdb$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(fileName);
    // A name that does not fit, such as "Ledger.mdb", gives two empty strings.
    if (!match.hasMatch())
        return {};
    return {match.captured(1), match.captured(2)};
}

// Month numbers become their long names, joined with commas in the order given.
QString months(const QList<int>& list)
{
    QStringList names;
    for (int m : list)
        names << MonthTableSet::of(MonthIndex(m)).longName;
    return names.join(QStringLiteral(", "));
}

// "1 to 42, 50, 70 to 72"
QString accounts(const QList<int>& list)
{
    QStringList parts;
    // Runs of numbers that each exceed the one before by one are merged, so {1, 2, 3, 5} gives "1
    // to 3, 5". The list is taken as given: unsorted or repeated numbers are not merged, and {4,
    // 4} gives "4, 4".
    for (qsizetype i = 0; i < list.size();) {
        qsizetype j = i;
        while (j + 1 < list.size() && list.at(j + 1) == list.at(j) + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1 to %2").arg(list.at(i)).arg(list.at(j))
                        : QString::number(list.at(i)));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Sums the rejected rows' amounts; an amount that is not set counts as zero, since
// QVariant::toLongLong returns 0 for it.
qint64 rejectedMoney(const SalvageResult& result)
{
    qint64 sum = 0;
    for (const RejectedRow& row : result.rejected)
        sum += row.amount.toLongLong();
    return sum;
}

// A total as the chart held it: an amount, or what stood there instead.
QString totalText(const QVariant& v)
{
    // Only a 64-bit integer is taken as a stored amount. Any other valid value is shown as quoted
    // text, so a text total abc shows as ("abc").
    if (v.typeId() == QMetaType::LongLong)
        return Currency::fromStored(v.toLongLong()).toString();
    if (!v.isValid())
        return QStringLiteral("(no value)");
    return QStringLiteral("(\"%1\")").arg(v.toString());
}

QString entriesText(const SalvageResult& result)
{
    // entriesLost sets known to false when the count cannot be told, and the count is then not
    // used.
    bool known = true;
    const qint64 count = result.entriesLost(&known);
    if (!known)
        return QStringLiteral("an unknown number of entries");
    if (count == 0)
        return QStringLiteral("none");
    return QStringLiteral("up to %1 %2")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
}

} // namespace

// Company and tax year come first from the ledger's file name. They are replaced by the start-up
// settings when those name this same ledger, compared exactly, case included.
SalvageHints DataFileUtilities::ledgerHints(const QString& ledgerName)
{
    SalvageHints hints;
    std::tie(hints.companyName, hints.taxYear) =
        companyAndYearOf(StoredFileName(ledgerName).fileName());
    try {
        const StartupRow startup = StartupSettings(pathOf(StoredFileName::Startup())).read();
        if (startup.ledgerName == ledgerName) {
            hints.companyName = startup.companyName;
            hints.taxYear = startup.taxYear;
        }
    } catch (const EngineError&) {
        // The name of the file is all there is to go by.
    }
    // Reading the settings may have opened files, so the workspace is closed before the repair
    // opens the ledger.
    DBEngine::CloseWorkspace();
    return hints;
}

// An empty ledgerName means the start-up file is being rebuilt without knowing its ledger, so the
// folder is searched for one. The name found goes into hints.ledgerName; NewMarker returns hints
// with no company or year.
SalvageHints DataFileUtilities::startupHints(const QString& ledgerName)
{
    QString name = ledgerName;
    if (name.isEmpty()) {
        // The one ledger file of the folder, if there is exactly one.
        const QStringList others{StoredFileName(StoredFileName::DefaultLedger()).fileName(),
                                 StoredFileName(StoredFileName::Startup()).fileName(),
                                 StoredFileName(StoredFileName::Reports()).fileName(),
                                 StoredFileName(StoredFileName::AcctsReport()).fileName()};
        QStringList ledgers;
        for (const QString& file :
             QDir(m_folder).entryList({QStringLiteral("*.mdb")}, QDir::Files)) {
            // A file is skipped when it is one of the four fixed data files or an Old or New work
            // name of them, compared without case. A folder holding only those files,
            // "ReportsOld.mdb" and "Acme 2004 Ledger.mdb", leaves the last as the one ledger.
            bool work = others.contains(file, Qt::CaseInsensitive);
            for (const DataFile& f : dataFiles(QStringLiteral("\\Ledger.mdb")))
                work =
                    work ||
                    StoredFileName(f.previous).fileName().compare(file, Qt::CaseInsensitive) == 0 ||
                    StoredFileName(f.compacted).fileName().compare(file, Qt::CaseInsensitive) == 0;
            if (!work)
                ledgers << file;
        }
        // Zero or several candidates give NewMarker, so no ledger is guessed.
        name = ledgers.size() == 1 ? StoredFileName::fromFileName(ledgers.first()).stored()
                                   : StoredFileName::NewMarker();
    }
    SalvageHints hints;
    hints.ledgerName = name;
    if (name == StoredFileName::NewMarker())
        return hints;
    std::tie(hints.companyName, hints.taxYear) = companyAndYearOf(StoredFileName(name).fileName());
    try {
        auto db = DBEngine::OpenDatabase(pathOf(name));
        Recordset setup = db->OpenRecordset(Schema::CompanySetup::Table);
        // The file's own company setup wins over its file name, but only when its company name is
        // filled in; the tax year is then taken with it, even if empty.
        if (!setup.Text(Schema::CompanySetup::CompanyName).isEmpty()) {
            hints.companyName = setup.Text(Schema::CompanySetup::CompanyName);
            hints.taxYear = setup.Text(Schema::CompanySetup::TaxYear);
        }
    } catch (const EngineError&) {
        // The name of the file is all there is to go by.
    }
    // Closes the ledger opened above before the caller repairs files.
    DBEngine::CloseWorkspace();
    return hints;
}

// Writes the report beside the ledger as "<name> repair report.txt". When that name is taken it
// adds " 2", " 3" and so on before ".txt", so an earlier report is not overwritten. Returns only
// the file name, for the message.
QString DataFileUtilities::writeReport(const QString& ledgerPath, const SalvageResult& result) const
{
    const QFileInfo ledger(ledgerPath);
    const QString base =
        ledger.absolutePath() + u'/' + ledger.completeBaseName() + QStringLiteral(" repair report");
    QString path = base + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral(" %1.txt").arg(n);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves no half-written report.
    QSaveFile file(path);
    // If any of the three steps fails, IoError is thrown with the file's error text, after the
    // ledger itself was already rebuilt.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(repairReport(ledger.fileName(), result).toUtf8()) < 0 || !file.commit())
        throw EngineError(EngineError::IoError,
                          QStringLiteral("The ledger file was repaired, but its repair report "
                                         "\"%1\" could not be written: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    return QFileInfo(path).fileName();
}

// A non-empty reportName marks a ledger. Its text covers entries, amounts and rows made anew and
// returns early. The other files get a text about settings made anew and rows that could not be
// read.
QString DataFileUtilities::salvageMessage(const QString& fileName, const SalvageResult& result,
                                          const QString& reportName)
{
    // incomplete lists what a sound but partial file lacked, and the text joins those items with
    // semicolons.
    QString text =
        result.incomplete.isEmpty()
            ? QStringLiteral("The file \"%1\" was damaged. It has been rebuilt from everything "
                             "that could still be read; the damaged file is kept as \"%2\".")
                  .arg(fileName, QFileInfo(result.keptAs).fileName())
            : QStringLiteral("The file \"%1\" was not whole: %3. It has been rebuilt from "
                             "everything it held; the file as it was is kept as \"%2\".")
                  .arg(fileName, QFileInfo(result.keptAs).fileName(),
                       result.incomplete.join(QStringLiteral("; ")));
    if (!reportName.isEmpty()) {
        bool known = true;
        const qint64 entries = result.entriesLost(&known);
        // Three cases: no entry lost although the totals held money that no readable entry
        // explains; something lost or its count unknown; nothing lost. With entriesLost 0, known,
        // no unplaced rows and one LostAmount, the first sentence is chosen.
        if (entries == 0 && known && result.unplaced.isEmpty() && !result.lostAmounts.isEmpty()) {
            text += QStringLiteral(" No entry is missing, but the totals held %1 that no entry "
                                   "that could be read is behind. The account totals now match "
                                   "the entries that remain. The amounts listed in \"%2\" beside "
                                   "the ledger must be entered again.")
                        .arg(Currency::fromStored(result.moneyLost()).toString(), reportName);
        } else if (!result.lostAmounts.isEmpty() || entries > 0 || !known ||
                   !result.unplaced.isEmpty()) {
            text += QStringLiteral(" Lost: %1, amounting to %2. The account totals now match "
                                   "the entries that remain. The amounts listed in \"%3\" "
                                   "beside the ledger must be entered again.")
                        .arg(entriesText(result),
                             Currency::fromStored(result.moneyLost()).toString(), reportName);
        } else {
            text += QStringLiteral(" No entry was lost. The repair is described in \"%1\" "
                                   "beside the ledger.")
                        .arg(reportName);
        }
        // After the first arg fills %1, the call with seven strings fills the lowest remaining
        // placeholders, %2 to %8, in order; each word follows the count for singular or plural.
        if (!result.rejected.isEmpty())
            text += QStringLiteral(" %1 %2 that %3 the ledger's rules, amounting to %4, %5 not "
                                   "taken as %6; %7 listed in \"%8\".")
                        .arg(result.rejected.size())
                        .arg(result.rejected.size() == 1 ? QStringLiteral("row")
                                                         : QStringLiteral("rows"),
                             result.rejected.size() == 1 ? QStringLiteral("breaks")
                                                         : QStringLiteral("break"),
                             Currency::fromStored(rejectedMoney(result)).toString(),
                             result.rejected.size() == 1 ? QStringLiteral("was")
                                                         : QStringLiteral("were"),
                             result.rejected.size() == 1 ? QStringLiteral("an entry")
                                                         : QStringLiteral("entries"),
                             result.rejected.size() == 1 ? QStringLiteral("it is")
                                                         : QStringLiteral("they are"),
                             reportName);
        QStringList made;
        // Only the parts that were rebuilt are named, each with what the user must enter again.
        if (!result.accountsRebuilt.isEmpty())
            made << QStringLiteral("accounts %1 (enter their names again)")
                        .arg(accounts(result.accountsRebuilt));
        if (result.companySetupRebuilt)
            made << QStringLiteral("the company setup (enter it again in Setup)");
        if (!result.memosRebuilt.isEmpty())
            made << QStringLiteral("the memo of %1").arg(months(result.memosRebuilt));
        if (!made.isEmpty())
            text += QStringLiteral(" Made anew: ") + made.join(QStringLiteral("; ")) + u'.';
        return text;
    }
    // Empty means the settings were not made anew; NewMarker means they were made anew without a
    // ledger.
    if (!result.startupRebuiltWith.isEmpty())
        text += result.startupRebuiltWith == StoredFileName::NewMarker()
                    ? QStringLiteral(" Its settings were made anew; Tavrel will ask for a ledger "
                                     "file when it starts.")
                    : QStringLiteral(" Its settings were made anew for the ledger file \"%1\".")
                          .arg(StoredFileName(result.startupRebuiltWith).fileName());
    QStringList parts;
    // A known count of 1 for table T gives "up to 1 row of "T""; an unknown count gives no number.
    for (const UnreadableRows& lost : result.unreadable)
        parts << (lost.countKnown
                      ? QStringLiteral("up to %1 %2 of \"%3\"")
                            .arg(lost.count)
                            .arg(lost.count == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                                 lost.table)
                      : QStringLiteral("an unknown number of rows of \"%1\"").arg(lost.table));
    text += parts.isEmpty() ? QStringLiteral(" No row was lost.")
                            : QStringLiteral(" Rows that could not be read: ") +
                                  parts.join(QStringLiteral("; ")) + u'.';
    return text;
}

// Builds the plain-text report for a ledger as sections in a fixed order. List sections are
// written only when they have items; the lost-amounts and changed-totals sections say so when they
// are empty.
QString DataFileUtilities::repairReport(const QString& fileName, const SalvageResult& result)
{
    QString r;
    QTextStream out(&r);
    out << "Tavrel repair report\n\n";
    out << "Ledger file: " << fileName << '\n';
    out << "Repaired: " << QDateTime::currentDateTime().toString(Qt::ISODate) << '\n';
    out << "Damaged file kept as: " << QFileInfo(result.keptAs).fileName() << '\n';
    out << "Rows recovered: " << result.rowsRecovered << '\n';
    out << "Entries lost: " << entriesText(result) << '\n';
    out << "Amount lost: " << Currency::fromStored(result.moneyLost()).toString() << "\n\n";
    out << "Every month total and year-to-date total was recomputed from the entries that "
           "remain.\n";
    if (!result.incomplete.isEmpty())
        out << "\nThe file was sound but not whole: "
            << result.incomplete.join(QStringLiteral("; ")) << ".\n\n";
    if (result.lostAmounts.isEmpty()) {
        out << "No total lost an amount.\n";
    } else {
        out << "These amounts were in the totals but no entry is behind them any more; enter "
               "them again:\n\n";
        // Negative field widths left-align a column and positive ones right-align it, so headers
        // and rows line up: Account 7 wide on the left, Month 9 on the left, Amount 14 on the
        // right.
        out << QStringLiteral("%1  %2  %3\n")
                   .arg(QStringLiteral("Account"), -7)
                   .arg(QStringLiteral("Month"), -9)
                   .arg(QStringLiteral("Amount"), 14);
        for (const LostAmount& lost : result.lostAmounts)
            out << QStringLiteral("%1  %2  %3\n")
                       .arg(lost.account, 7)
                       .arg(MonthTableSet::of(MonthIndex(lost.month)).longName, -9)
                       .arg(Currency::fromStored(lost.amount).toString(), 14);
    }
    if (result.changedTotals.isEmpty()) {
        out << "\nNo total was changed by the repair.\n";
    } else {
        out << "\nEvery total the repair changed:\n\n";
        out << QStringLiteral("%1  %2  %3  %4\n")
                   .arg(QStringLiteral("Account"), -7)
                   .arg(QStringLiteral("Total"), -18)
                   .arg(QStringLiteral("Before"), 16)
                   .arg(QStringLiteral("After"), 16);
        // A month of 0 marks the year-to-date total, shown by its chart field name; any other
        // month is shown by its month total field.
        for (const ChangedTotal& t : result.changedTotals)
            out << QStringLiteral("%1  %2  %3  %4\n")
                       .arg(t.account, 7)
                       .arg(t.month ? MonthTableSet::of(MonthIndex(t.month)).totalField
                                    : QString(Schema::Chart::YearToDateTotal),
                            -18)
                       .arg(totalText(t.before), 16)
                       .arg(Currency::fromStored(t.after).toString(), 16);
    }
    // An amount that is not set shows as "unknown" here, and rejectedMoney counts it as zero.
    if (!result.rejected.isEmpty()) {
        out << "\nRows that break the ledger's rules, not taken into the ledger (amounting to "
            << Currency::fromStored(rejectedMoney(result)).toString()
            << "); if one of them is a real entry, post it again:\n\n";
        for (const RejectedRow& row : result.rejected) {
            QStringList values;
            for (const QVariant& v : row.values)
                values << v.toString();
            out << '"' << row.table << "\" row " << row.rowid << ": " << row.reason << "; amount "
                << (row.amount.isValid() ? Currency::fromStored(row.amount.toLongLong()).toString()
                                         : QStringLiteral("unknown"))
                << "; " << values.join(QStringLiteral(" | ")) << '\n';
        }
    }
    // Each table gets its own line, and one newline closes the section after the last.
    for (const UnreadableRows& lost : result.unreadable)
        out << "\nRows of \"" << lost.table << "\" that could not be read: "
            << (lost.countKnown ? QStringLiteral("up to %1").arg(lost.count)
                                : QStringLiteral("unknown number"));
    if (!result.unreadable.isEmpty())
        out << '\n';
    if (!result.accountsRebuilt.isEmpty())
        out << "\nAccounts made anew with their numbers and groups (their names and totals "
               "could not be read): "
            << accounts(result.accountsRebuilt) << '\n';
    if (result.companySetupRebuilt)
        out << "\nThe company setup was made anew; enter its particulars (and a start-up "
               "password, if this is Ledger.mdb) again in Setup.\n";
    if (!result.memosRebuilt.isEmpty())
        out << "\nMemos made anew (empty): " << months(result.memosRebuilt) << '\n';
    // Rows whose month could not be told are printed with their shape and raw values, since they
    // are not in the ledger.
    if (!result.unplaced.isEmpty()) {
        out << "\nRows found whose month could not be told (they are not in the ledger):\n";
        for (const UnplacedRow& row : result.unplaced) {
            QStringList values;
            for (const QVariant& v : row.values)
                values << v.toString();
            out << row.shape << ": " << values.join(QStringLiteral(" | ")) << '\n';
        }
    }
    return r;
}

} // namespace tavrel
