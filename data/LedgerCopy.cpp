/*
 * Makes a checked copy of a ledger file from elsewhere. The constructor copies the source into a
 * WorkFile and opens it. The copy is refused if SQLite's integrity check reports a problem, and is
 * otherwise brought up to the current ledger layout. The company name and tax year are then read
 * from the first "Company Setup" row. Any EngineError on the way closes the database and is
 * rethrown with the copy's file name replaced by the original's. The two place methods then hand
 * the finished copy to the WorkFile, which gives it the target's name.
 */
#include "data/LedgerCopy.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/DatabaseSalvage.h"
#include "data/EngineError.h"
#include "data/Layouts.h"
#include "data/Recordset.h"
#include "data/Schema.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavrel {

namespace {

// The copy's own (hidden) name means nothing to the user: messages name the original.
EngineError namingOriginal(const EngineError& e, const QString& work, const QString& source)
{
    // Every occurrence of the copy's file name is replaced; the error's kind and number are kept
    // unchanged.
    QString description = e.description();
    description.replace(QFileInfo(work).fileName(), QFileInfo(source).fileName());
    return EngineError(e.kind(), e.number(), description);
}

} // namespace

LedgerCopy::LedgerCopy(const QString& source, const QString& target)
    : m_work(target, QFileInfo::exists(target) ? target : QString())
{
    m_work.copyFrom(source);
    std::shared_ptr<Database> db;
    try {
        db = DBEngine::OpenDatabase(m_work.path());
        // Only the first integrity problem is quoted in the message.
        if (const QStringList problems = DatabaseSalvage::integrityProblems(*db);
            !problems.isEmpty())
            throw EngineError(EngineError::Damaged,
                              u"The file \"%1\" is damaged (%2)."_s.arg(
                                  QFileInfo(source).fileName(), problems.first()));
        // Runs only after the integrity check passes, so only a sound copy is rewritten to the
        // current layout.
        Layouts::bringUpToDate(*db, Layouts::ledger());
        Recordset setup = db->OpenRecordset(Schema::CompanySetup::Table);
        if (setup.Eof())
            throw EngineError(
                EngineError::NoCurrentRecord,
                u"The file \"%1\" has no company setup row."_s.arg(QFileInfo(source).fileName()));
        m_companyName = setup.Text(Schema::CompanySetup::CompanyName);
        m_taxYear = setup.Text(Schema::CompanySetup::TaxYear);
        setup.Close();
        db->close();
    } catch (const EngineError& e) {
        // db is still null when OpenDatabase itself threw, so only a database that was opened gets
        // closed.
        if (db)
            db->close();
        throw namingOriginal(e, m_work.path(), source);
    }
}

void LedgerCopy::placeNoReplace()
{
    m_work.placeNoReplace();
}

void LedgerCopy::placeKeepingPrevious(const QString& previous)
{
    m_work.placeKeepingPrevious(previous);
}

} // namespace tavrel
