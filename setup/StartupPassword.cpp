/*
 * Reads and writes the start-up password held in the Company Setup row of the default ledger file
 * in a folder, and decides what value gets stored. Read and Write each open the row afresh through
 * OpenSetupRow and close it when done, so no connection is kept between calls. ValueToStore turns
 * what the setup window's field holds into a verifier or empty text.
 */
#include "setup/StartupPassword.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/PasswordVerifier.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/StoredFileName.h"

#include <QVariant>

namespace tavrel::StartupPassword {

namespace {

const QString& CompanySetupTable()
{
    static const QString name = Schema::CompanySetup::Table;
    return name;
}

const QString& PasswordField()
{
    static const QString name = Schema::CompanySetup::Password;
    return name;
}

Recordset OpenSetupRow(const QString& folder)
{
    auto db =
        DBEngine::OpenDatabase(StoredFileName(StoredFileName::DefaultLedger()).pathIn(folder));
    return db->OpenRecordset(CompanySetupTable());
}

} // namespace

const QString& Placeholder()
{
    static const QString text = QStringLiteral("********");
    return text;
}

QString Read(const QString& folder)
{
    Recordset row = OpenSetupRow(folder);
    const QString stored = row.Text(PasswordField());
    row.Close();
    return stored;
}

// With stored clear text "abc": an untouched field gives its verifier, an emptied field gives
// empty text, and typed "xyz" gives the verifier of "xyz".
QString ValueToStore(const QString& stored, bool edited, const QString& fieldText)
{
    if (!edited) {
        if (stored.isEmpty() || IsPasswordVerifier(stored))
            return stored;
        return MakePasswordVerifier(stored);
    }
    if (fieldText.isEmpty())
        return QString();
    return MakePasswordVerifier(fieldText);
}

void Write(const QString& folder, const QString& value)
{
    Recordset row = OpenSetupRow(folder);
    row.Edit();
    // Empty text is stored as a null value, which Read gives back as empty text.
    row.SetValue(PasswordField(), value.isEmpty() ? QVariant() : QVariant(value));
    row.Update();
    row.Close();
}

} // namespace tavrel::StartupPassword
