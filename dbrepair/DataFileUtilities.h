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
    // damaged file could not save. Any failure is shown and stops it there.
    RepairResult RepairDataFiles(const QString& ledgerName);

    // The four data files in their order, for the ledger file `ledgerName`. Throws EngineError
    // when the name does not name a file of the application folder.
    QList<DataFile> dataFiles(const QString& ledgerName) const;
    QString pathOf(const QString& stored) const;

    static QString salvageMessage(const QString& fileName, const SalvageResult& result);

private:
    void lockFolder(class AppFolderLock& lock) const;

    QString m_folder;
    MessageBoxes& m_boxes;
};

} // namespace tavrel
