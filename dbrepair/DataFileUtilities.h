#pragma once

#include <QList>
#include <QString>

namespace tavrel {

class MessageBoxes;
struct FileLayout;
struct SalvageResult;

// One of the four data files of the application folder, with the work names a compaction uses.
struct DataFile
{
    QString stored;    // "\LedgerStartup.mdb"
    QString previous;  // "\LedgerStartupOld.mdb": the version before the last compaction
    QString compacted; // "\LedgerStartupNew.mdb": the compacted copy while it is written
    const FileLayout* layout;
};

enum class CompactResult
{
    Compacted,
    NothingToDo,
    Stopped
};
enum class RepairResult
{
    Repaired,
    Stopped
};

// The compaction and repair of the data files of one application folder, always in the same
// order: the current ledger file, the start-up settings, the two report staging files. Both
// take the folder lock exclusively (see AppFolderLock), so they never run under a Ledger that
// has the folder open; a refusal changes no file. Failures are reported through the message
// boxes, as each procedure says.
class DataFileUtilities
{
public:
    DataFileUtilities(QString folder, MessageBoxes& boxes);

    // "Ledger Data Base Name" of the "Startup" row: "\Acme 2004 Ledger.mdb", or "NEW". Throws
    // EngineError when the start-up settings cannot be read.
    QString ReadCurrentLedgerName();
    // Compacts the four files, each keeping its previous version beside it. A refusal because
    // the files are in use ends it without a message; any other failure is shown. Throws only
    // when the start-up settings cannot be read.
    CompactResult CompactDatabase();
    // Repairs the four files in place (see DBEngine::RepairDatabase); says what a salvage of a
    // damaged file could not save, and writes a report of a salvaged ledger beside it. Then the
    // blank ledger "Ledger.mdb" (the template and the start-up password) is checked too, and
    // made anew when damaged (DatabaseSalvage::repairTemplate). Any failure is shown and stops
    // it there. An empty `ledgerName` (the start-up settings could
    // not be read) repairs the start-up settings first and takes the name from them.
    RepairResult RepairDataFiles(const QString& ledgerName);

    // The four data files in their order, for the ledger file `ledgerName`. Throws EngineError
    // when the name does not name a file of the application folder.
    QList<DataFile> dataFiles(const QString& ledgerName) const;
    QString pathOf(const QString& stored) const;
    // Appended to the report of a damaged file that compaction refused.
    static QString RepairAdvice();

    // What the user is told about a salvaged file; `reportName` names the written report.
    static QString salvageMessage(const QString& fileName, const SalvageResult& result,
                                  const QString& reportName = {});
    // The text of the repair report of a salvaged ledger file.
    static QString repairReport(const QString& fileName, const SalvageResult& result);

private:
    void lockFolder(class AppFolderLock& lock) const;
    void repairFile(const DataFile& file, const struct SalvageHints& hints);
    void offerToRemoveCode(const QString& path);
    void repairTemplate();
    SalvageHints ledgerHints(const QString& ledgerName);
    SalvageHints startupHints(const QString& ledgerName);
    QString writeReport(const QString& ledgerPath, const SalvageResult& result) const;

    QString m_folder;
    MessageBoxes& m_boxes;
};

} // namespace tavrel
