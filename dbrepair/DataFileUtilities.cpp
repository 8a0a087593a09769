#include "DataFileUtilities.h"

#include "AppFolderLock.h"
#include "DBEngine.h"
#include "Database.h"
#include "DatabaseSalvage.h"
#include "EngineError.h"
#include "Layouts.h"
#include "MessageBoxes.h"
#include "Recordset.h"
#include "StoredFileName.h"
#include "WorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <future>

namespace tavrel {

DataFileUtilities::DataFileUtilities(QString folder, MessageBoxes& boxes)
    : m_folder(std::move(folder)), m_boxes(boxes)
{
}

QString DataFileUtilities::pathOf(const QString& stored) const
{
    return StoredFileName(stored).pathIn(m_folder);
}

QString DataFileUtilities::ReadCurrentLedgerName()
{
    auto db = DBEngine::OpenDatabase(pathOf(StoredFileName::Startup()));
    Recordset startup = db->OpenRecordset(QStringLiteral("Startup"));
    return startup.Text(QStringLiteral("Ledger Data Base Name"));
}

QList<DataFile> DataFileUtilities::dataFiles(const QString& ledgerName) const
{
    // The name comes from a file: it must not lead the renames out of the application folder.
    const QString fileName =
        StoredFileName::fromSetting(QStringLiteral("Ledger Data Base Name"), ledgerName).fileName();
    return {
        {StoredFileName::fromFileName(fileName).stored(), QStringLiteral("\\LedgerOld.mdb"),
         QStringLiteral("\\LedgerNew.mdb"), &Layouts::ledger()},
        {StoredFileName::Startup(), QStringLiteral("\\LedgerStartupOld.mdb"),
         QStringLiteral("\\LedgerStartupNew.mdb"), &Layouts::startup()},
        {StoredFileName::Reports(), QStringLiteral("\\ReportsOld.mdb"),
         QStringLiteral("\\ReportsNew.mdb"), &Layouts::reports()},
        {StoredFileName::AcctsReport(), QStringLiteral("\\Accts ReportOld.mdb"),
         QStringLiteral("\\Accts ReportNew.mdb"), &Layouts::acctsReport()},
    };
}

void DataFileUtilities::lockFolder(AppFolderLock& lock) const
{
    if (!lock.tryLock(AppFolderLock::Mode::Exclusive))
        throw EngineError(EngineError::ExclusivelyLocked,
                          QStringLiteral("The data files are in use by Tavrel or by another user. "
                                         "Close every Tavrel window that uses this folder and "
                                         "try again."));
}

CompactResult DataFileUtilities::CompactDatabase()
{
    const QString name = ReadCurrentLedgerName();
    if (name == StoredFileName::NewMarker())
        return CompactResult::NothingToDo;
    AppFolderLock lock(m_folder);
    try {
        lockFolder(lock);
        // Work files of creations, compactions and backups cut short (killed, a power failure):
        // with the folder locked exclusively, no program is writing any of them.
        RemoveLeftoverWorkFiles(m_folder);
        for (const DataFile& file : dataFiles(name)) {
            const QString previous = pathOf(file.previous);
            const QString compacted = pathOf(file.compacted);
            // Removing the previous version of a large file frees many blocks, which takes a
            // while; it is done beside the copy, and finished before its name is taken again.
            auto removal = std::async(std::launch::async, [previous] { QFile::remove(previous); });
            QFile::remove(compacted);
            DBEngine::CloseWorkspace();
            const QString path = pathOf(file.stored);
            DBEngine::CompactDatabase(path, compacted);
            DBEngine::CloseWorkspace();
            removal.get();
            DBEngine::replaceKeepingPrevious(path, compacted, previous);
        }
    } catch (const EngineError& e) {
        DBEngine::CloseWorkspace();
        if (e.number() != EngineError::ExclusivelyLocked)
            m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::None);
        return CompactResult::Stopped;
    }
    return CompactResult::Compacted;
}

RepairResult DataFileUtilities::RepairDataFiles(const QString& ledgerName)
{
    AppFolderLock lock(m_folder);
    try {
        lockFolder(lock);
        for (const DataFile& file : dataFiles(ledgerName)) {
            DBEngine::CloseWorkspace();
            const QString path = pathOf(file.stored);
            const auto salvage = DBEngine::RepairDatabase(path, *file.layout);
            DBEngine::CloseWorkspace();
            if (salvage)
                m_boxes.show(salvageMessage(QFileInfo(path).fileName(), *salvage), MsgButtons::Ok,
                             MsgIcon::Exclamation);
        }
    } catch (const EngineError& e) {
        DBEngine::CloseWorkspace();
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::None);
        return RepairResult::Stopped;
    }
    return RepairResult::Repaired;
}

QString DataFileUtilities::salvageMessage(const QString& fileName, const SalvageResult& result)
{
    QString text = QStringLiteral("The file \"%1\" was damaged. It has been rebuilt from every row "
                                  "that could still be read.")
                       .arg(fileName);
    if (result.unreadable.isEmpty()) {
        text += QStringLiteral(" No row was lost.");
    } else {
        QStringList parts;
        for (const UnreadableRows& lost : result.unreadable)
            parts << (lost.countKnown
                          ? QStringLiteral("up to %1 %2 of \"%3\"")
                                .arg(lost.count)
                                .arg(lost.count == 1 ? QStringLiteral("row")
                                                     : QStringLiteral("rows"),
                                     lost.table)
                          : QStringLiteral("an unknown number of rows of \"%1\"").arg(lost.table));
        text += QStringLiteral(" Rows that could not be read: ") +
                parts.join(QStringLiteral("; ")) + u'.';
    }
    text += QStringLiteral(" The damaged file is kept as \"%1\".")
                .arg(QFileInfo(result.keptAs).fileName());
    return text;
}

} // namespace tavrel
