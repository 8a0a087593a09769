/*
 * Reads and writes the Startup row of the start-up settings file. Every method reopens the file
 * and the row through openRow, so no recordset lives past a call, and each write is an Edit,
 * SetValue calls and an Update on that row.
 */
#include "data/StartupSettings.h"

#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"

namespace tavrel {

namespace {

namespace S = Schema::Startup;

// The recordset opened on the Startup table is already on its row, so callers read or edit it
// straight away.
Recordset openRow(const QString& path)
{
    return DBEngine::OpenDatabase(path)->OpenRecordset(S::Table);
}

} // namespace

StartupSettings::StartupSettings(QString path) : m_path(std::move(path)) {}

StartupRow StartupSettings::read() const
{
    const Recordset row = openRow(m_path);
    // LastMonthUsed and LastTabSettingUsed come back as 64-bit integers and are narrowed to int
    // for StartupRow.
    return {row.Text(S::LedgerDataBaseName),
            row.Text(S::CompanyName),
            row.Text(S::TaxYear),
            int(row.Integer(S::LastMonthUsed)),
            int(row.Integer(S::LastTabSettingUsed)),
            row.Text(S::LastCurrentMonthTotalUsed)};
}

QString StartupSettings::ledgerName() const
{
    return openRow(m_path).Text(S::LedgerDataBaseName);
}

void StartupSettings::makeCurrent(const QString& ledgerName, const QString& companyName,
                                  const QString& taxYear) const
{
    Recordset row = openRow(m_path);
    row.Edit();
    row.SetValue(S::LedgerDataBaseName, ledgerName);
    row.SetValue(S::CompanyName, companyName);
    row.SetValue(S::TaxYear, taxYear);
    // Zero means January and the first tab. The month-total field and both accounts keep their
    // stored values.
    row.SetValue(S::LastMonthUsed, 0);
    row.SetValue(S::LastTabSettingUsed, 0);
    row.Update();
}

void StartupSettings::setCompanyParticulars(const std::optional<QString>& companyName,
                                            const std::optional<QString>& taxYear) const
{
    // With neither value given, the file is not opened and nothing is written.
    if (!companyName && !taxYear)
        return;
    Recordset row = openRow(m_path);
    row.Edit();
    if (companyName)
        row.SetValue(S::CompanyName, *companyName);
    if (taxYear)
        row.SetValue(S::TaxYear, *taxYear);
    row.Update();
}

void StartupSettings::setLastMonth(int month) const
{
    Recordset row = openRow(m_path);
    row.Edit();
    row.SetValue(S::LastMonthUsed, month);
    row.Update();
}

void StartupSettings::saveLeftOff(const LeftOff& place) const
{
    Recordset row = openRow(m_path);
    row.Edit();
    row.SetValue(S::LedgerDataBaseName, place.ledgerName);
    row.SetValue(S::LastTabSettingUsed, place.tab);
    row.SetValue(S::LastMonthUsed, place.month);
    row.SetValue(S::LastCurrentMonthTotalUsed, place.monthTotalField);
    // The income and expense accounts are written here, but read() does not return them.
    row.SetValue(S::LastIncomeAcctUsed, place.incomeAccount);
    row.SetValue(S::LastExpenseAcctUsed, place.expenseAccount);
    row.Update();
}

} // namespace tavrel
