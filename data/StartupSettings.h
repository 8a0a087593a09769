#pragma once

#include <QString>

#include <optional>

namespace tavrel {

// What the one "Startup" row says: the current ledger file and where the user left off.
struct StartupRow
{
    QString ledgerName; // "\Acme 2004 Ledger.mdb", or "NEW" before any ledger file was made
    QString companyName;
    QString taxYear;
    int lastMonth = 0; // 0 is January
    int lastTab = 0;
    QString lastMonthTotalField; // "Mar Total"
};

// Where the main window was left, written when it closes.
struct LeftOff
{
    QString ledgerName;
    int tab = 0;
    int month = 0;
    QString monthTotalField;
    QString incomeAccount;
    QString expenseAccount;
};

// The start-up settings file ("LedgerStartup.mdb") and its one "Startup" row, read and written
// only here. Each call uses the process's connection to the file (DBEngine::OpenDatabase) and
// throws EngineError: NoCurrentRecord when the row is missing.
class StartupSettings
{
public:
    explicit StartupSettings(QString path);

    const QString& path() const { return m_path; }
    StartupRow read() const;
    QString ledgerName() const;
    // Makes a ledger file current, shown from January on the first tab.
    void makeCurrent(const QString& ledgerName, const QString& companyName,
                     const QString& taxYear) const;
    void setLastMonth(int month) const;
    // The company particulars the setup window edits; a field given no value is left as stored.
    void setCompanyParticulars(const std::optional<QString>& companyName,
                               const std::optional<QString>& taxYear) const;
    void saveLeftOff(const LeftOff& place) const;

private:
    QString m_path;
};

} // namespace tavrel
