#include "files/CreateLedgerFile.h"

#include "controls/MessageBoxes.h"
#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/LedgerPlace.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StartupSettings.h"
#include "data/StoredFileName.h"
#include "data/WorkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {

// Path separators (both the stored names' backslash and this platform's slash), control
// characters and the characters other file systems refuse, so that a ledger file can move. A
// leading dot makes a hidden file that the open window never lists. The name is followed by the
// tax year in the file's name, so it may end in a blank or a dot ("Acme Inc.") and may be only
// blanks.
bool fitsInFileName(const QString& company)
{
    if (company.startsWith(u'.'))
        return false;
    static const QString refused = u"\\/:*?\"<>|"_s;
    for (QChar c : company)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c))
            return false;
    return true;
}

[[noreturn]] void fileError(const QString& description)
{
    throw EngineError(EngineError::NotFound, description);
}

// The template copied into the work file of the new ledger file and stamped there.
void prepareCopy(const QString& source, WorkFile& work, const QString& company,
                 const QString& taxYear, const std::function<void(Database&)>& fill)
{
    work.copyFrom(source);
    auto db = Database::open(work.path());
    // A damaged template, or one holding another program's code, would be copied into every
    // new ledger file.
    QStringList problems = DatabaseSalvage::integrityProblems(*db);
    if (problems.isEmpty())
        problems = DatabaseSalvage::layoutProblems(*db, Layouts::ledger());
    for (const SchemaCode& code : db->triggersAndViews())
        problems << u"it holds "_s + Layouts::describe(code);
    if (!problems.isEmpty())
        throw EngineError(EngineError::Damaged,
                          u"The blank ledger file \"Ledger.mdb\" is damaged (%1), so no ledger "
                          "file is made from it. %2"_s.arg(
                              problems.first(), DatabaseSalvage::RepairTemplateAdvice()));
    if (fill)
        fill(*db);
    Recordset setup = db->OpenRecordset(Schema::CompanySetup::Table);
    setup.Edit();
    setup.SetValue(Schema::CompanySetup::CompanyName, company);
    setup.SetValue(Schema::CompanySetup::TaxYear, taxYear);
    setup.Update();
    setup.Close();
    db->close();
}

} // namespace

int TaxYearValue(const QString& taxYear)
{
    const QString text = taxYear.trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128 && value < 100000; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return int(negative ? -value : value);
}

QString LedgerStoredName(const QString& company, const QString& taxYear)
{
    return u"\\"_s + company + u' ' + taxYear + u" Ledger.mdb"_s;
}

CreateResult CreateLedgerFile(AppContext& ctx, MessageBoxes& boxes, const QString& company,
                              const QString& taxYear, const std::function<void()>& beforeSwitch,
                              const std::function<void(Database&)>& fill)
{
    if (company.isEmpty()) {
        boxes.show(u"Company Name Required."_s, MsgButtons::Ok, MsgIcon::Information);
        return {CreateOutcome::Refused, CreateFocus::CompanyName};
    }
    if (!fitsInFileName(company)) {
        boxes.show(u"A company name cannot begin with \".\" or contain control characters or "
                   "any of \\ / : * ? \" < > |, because it becomes part of the ledger file's "
                   "name."_s,
                   MsgButtons::Ok, MsgIcon::Information);
        return {CreateOutcome::Refused, CreateFocus::CompanyName};
    }
    if (taxYear.isEmpty()) {
        boxes.show(u"Tax Year Required."_s, MsgButtons::Ok, MsgIcon::Information);
        return {CreateOutcome::Refused, CreateFocus::CompanyName};
    }
    const int year = TaxYearValue(taxYear);
    if (year < 1900 || year > 2400) {
        boxes.show(u"Year can be from 1900 to 2400"_s, MsgButtons::Ok, MsgIcon::Information);
        return {CreateOutcome::Refused, CreateFocus::TaxYear};
    }
    const QString stored = LedgerStoredName(company, taxYear);
    const QString fileName = StoredFileName(stored).fileName();
    const QString shownName = company + u' ' + taxYear + u" Ledger"_s;
    const QString target = QDir(ctx.folder).filePath(fileName);
    if (LedgerPlace::existsInAnyCase(target)) {
        boxes.show(u"A ledger file named \"%1\" already exists. It is kept as it is; choose "
                   "another company name or tax year."_s.arg(shownName),
                   MsgButtons::Ok, MsgIcon::Information);
        return {CreateOutcome::Refused, CreateFocus::CompanyName};
    }
    if (boxes.show(u"New Ledger File Will Be Saved As...\r\n"_s + shownName, MsgButtons::OkCancel,
                   MsgIcon::None) != MsgAnswer::Ok)
        return {CreateOutcome::Declined, CreateFocus::CompanyName};

    if (beforeSwitch)
        beforeSwitch();
    DBEngine::CloseWorkspace();
    const QString source = ctx.pathOf(StoredFileName::DefaultLedger());
    if (!QFileInfo::exists(source))
        fileError(u"The blank ledger file \"Ledger.mdb\" is missing from %1."_s.arg(
            QDir::toNativeSeparators(ctx.folder)));
    // Creations, compactions and backups cut short leave their work files; none of them writes
    // here now but this one or another running copy, whose files are held and so kept.
    RemoveLeftoverWorkFiles(ctx.folder);
    {
        // The new file is as open to the folder's other users as the blank template.
        WorkFile work(target, source);
        prepareCopy(source, work, company, taxYear, fill);
        // With an office server the finished copy becomes the server's ledger and the work file
        // goes with the scope.
        if (LedgerPlace::onServer(target))
            LedgerPlace::placeOnServer(work.path(), target);
        else
            work.placeNoReplace();
    }

    ctx.LedgerFileName = stored;
    ctx.CurrentTaxYear = taxYear;

    StartupSettings(ctx.pathOf(StoredFileName::Startup())).makeCurrent(stored, company, taxYear);
    return {CreateOutcome::Created, CreateFocus::None};
}

} // namespace tavrel
