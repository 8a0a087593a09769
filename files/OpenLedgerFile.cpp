/*
 * Makes a ledger file of the data folder the current one. The name is checked first. The file is
 * then opened and brought up to date so that its company and year can be read. After that,
 * beforeSwitch runs, the Startup row is written and the context is updated, in that order.
 * LedgerFileCandidates fills the open window's list, either from the server's names or from the
 * folder's files.
 */
#include "files/OpenLedgerFile.h"

#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/LedgerPlace.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

namespace {

// The company and tax year read from the file's Company Setup row, carried from the check to the
// Startup row and the context.
struct LedgerIdentity
{
    QString companyName;
    QString taxYear;
};

// Reads the company and year a ledger file carries, refusing anything that is not a ledger file.
// A file this call opened is closed again when it is refused, so no connection to it lingers.
LedgerIdentity ReadLedgerIdentity(const QString& path)
{
    // Recorded before opening, so that a refused file is closed only if this call opened it; a
    // connection that already existed stays open.
    const bool wasOpen = DBEngine::isOpen(path);
    std::shared_ptr<Database> db;
    try {
        db = DBEngine::OpenDatabase(path);
        // A failure here throws EngineError and refuses the file like any other failure in this
        // block.
        Layouts::bringUpToDate(*db, Layouts::ledger());
        Recordset setup = db->OpenRecordset(Schema::CompanySetup::Table);
        // An empty Company Setup table is thrown as an EngineError so that the same handler closes
        // the file.
        if (setup.Eof())
            throw EngineError(
                EngineError::NoCurrentRecord,
                QStringLiteral("The file \"%1\" has no company setup row.").arg(db->displayName()));
        LedgerIdentity identity{setup.Text(Schema::CompanySetup::CompanyName),
                                setup.Text(Schema::CompanySetup::TaxYear)};
        setup.Close();
        return identity;
    } catch (const EngineError&) {
        if (db && !wasOpen)
            db->close();
        // Rethrown so that OpenLedgerFile can show the error's description with the file name.
        throw;
    }
}

void WriteStartupRow(const AppContext& context, const QString& storedName,
                     const LedgerIdentity& identity)
{
    StartupSettings(context.pathOf(StoredFileName::Startup()))
        .makeCurrent(storedName, identity.companyName, identity.taxYear);
}

// The blank template "Ledger.mdb" (any mix of capitals): entries posted into it would be copied
// into every new ledger file.
bool isBlankTemplate(const QString& fileName)
{
    return fileName.compare(StoredFileName(StoredFileName::DefaultLedger()).fileName(),
                            Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList LedgerFileCandidates(const QString& folder)
{
    // A server folder's names are returned as given, without the name filter or the template
    // removal below.
    if (LedgerPlace::folderOnServer(folder))
        return LedgerPlace::serverLedgerFileNames();
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*Ledger.mdb")});
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList names = dir.entryList();
    // "*Ledger.mdb" also matches the template "Ledger.mdb" itself, so the template is removed
    // after listing.
    names.removeIf([](const QString& name) { return isBlankTemplate(name); });
    return names;
}

OpenOutcome OpenLedgerFile(AppContext& context, const QString& fileName, MessageBoxes& boxes,
                           const std::function<void()>& beforeSwitch)
{
    // An empty name is what the open window passes when no file is selected.
    if (fileName.isEmpty()) {
        boxes.show(QStringLiteral("Choose a ledger file in the list first."), MsgButtons::Ok,
                   MsgIcon::Information);
        return OpenOutcome::NothingSelected;
    }
    if (isBlankTemplate(fileName)) {
        boxes.show(QStringLiteral("\"%1\" is the blank ledger file that every new ledger file "
                                  "starts from; it cannot be opened for entries.")
                       .arg(fileName),
                   MsgButtons::Ok, MsgIcon::Exclamation);
        return OpenOutcome::Refused;
    }
    // The stored form of the name is used both for the path that is read and for the value kept in
    // the context.
    const QString storedName = StoredFileName::fromFileName(fileName).stored();
    LedgerIdentity identity;
    try {
        identity = ReadLedgerIdentity(context.pathOf(storedName));
    } catch (const EngineError& e) {
        boxes.show(QStringLiteral("\"%1\" cannot be opened as a Tavrel ledger file.\n\n%2")
                       .arg(fileName, e.description()),
                   MsgButtons::Ok, MsgIcon::Exclamation);
        return OpenOutcome::Refused;
    }
    // Runs only for a file that passed every check, so a refused file never closes the setup
    // window.
    if (beforeSwitch)
        beforeSwitch();
    // If this write fails, beforeSwitch has already run, but the context below still names the
    // previous file.
    try {
        WriteStartupRow(context, storedName, identity);
    } catch (const EngineError& e) {
        boxes.show(QStringLiteral("\"%1\" could not be made the current ledger file.\n\n%2")
                       .arg(fileName, e.description()),
                   MsgButtons::Ok, MsgIcon::Exclamation);
        return OpenOutcome::Refused;
    }
    // The context changes only after the row has been written, so the two name the same file.
    context.LedgerFileName = storedName;
    context.CurrentTaxYear = identity.taxYear;
    return OpenOutcome::Opened;
}

} // namespace tavrel
