/*
 * Writes the four shipped data files and fills the blank ledger and the start-up file with their
 * first rows. Each maker passes build a fill function. build creates the database under a hidden
 * temporary name beside the target, applies the layout, runs the fill in one transaction, syncs
 * the file and renames it to the target name. makeAll makes only the files that are missing and
 * brings existing ones up to the current layout, so running it again keeps what they hold.
 */
#include "data/BlankFiles.h"

#include "data/AccountGroup.h"
#include "data/DBEngine.h"
#include "data/Database.h"
#include "data/Layouts.h"
#include "data/MonthTableSet.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/StoredFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <tuple>

namespace tavrel::BlankFiles {

namespace {

// A small business's usual accounts; the rest stay free for the user to name.
const QHash<int, QString>& starterNames()
{
    // Built once, on first use. Numbers absent here, such as 12 or 21 to 49, get the empty text
    // from starterAccountName.
    static const QHash<int, QString> names = {
        {1, QStringLiteral("Advertising")},
        {2, QStringLiteral("Bank Charges")},
        {3, QStringLiteral("Car and Truck Expenses")},
        {4, QStringLiteral("Commissions and Fees")},
        {5, QStringLiteral("Contract Labor")},
        {6, QStringLiteral("Insurance")},
        {7, QStringLiteral("Interest")},
        {8, QStringLiteral("Legal and Professional Services")},
        {9, QStringLiteral("Office Expense")},
        {10, QStringLiteral("Rent or Lease")},
        {11, QStringLiteral("Repairs and Maintenance")},
        {13, QStringLiteral("Supplies")},
        {14, QStringLiteral("Taxes and Licenses")},
        {15, QStringLiteral("Travel")},
        {16, QStringLiteral("Meals")},
        {17, QStringLiteral("Utilities")},
        {18, QStringLiteral("Wages")},
        {19, QStringLiteral("Telephone and Internet")},
        {20, QStringLiteral("Postage and Shipping")},
        {50, QStringLiteral("Owner's Draw")},
        {51, QStringLiteral("Loan Principal Payments")},
        {52, QStringLiteral("Fines and Penalties")},
        {70, QStringLiteral("Sales")},
        {71, QStringLiteral("Services")},
        {72, QStringLiteral("Consulting Fees")},
        {73, QStringLiteral("Rental Income")},
        {74, QStringLiteral("Commissions Received")},
        {75, QStringLiteral("Other Business Income")},
        {80, QStringLiteral("Owner's Contributions")},
        {81, QStringLiteral("Loans Received")},
        {82, QStringLiteral("Interest Earned")},
    };
    return names;
}

// The boundaries match firstAccount and lastAccount: 49|50 and 65|70 split the groups. Numbers 66
// to 69 would fall in taxable income, but makeLedger never passes them.
AccountGroup groupOf(int account)
{
    if (account <= 49)
        return AccountGroup::DeductibleExpense;
    if (account <= 65)
        return AccountGroup::NonDeductibleExpense;
    if (account <= 79)
        return AccountGroup::TaxableIncome;
    return AccountGroup::NonTaxableIncome;
}

// Writes through a temporary file in the same folder and renames it into place when complete.
void build(const QString& path, const FileLayout& layout,
           const std::function<void(Database&)>& fill)
{
    const QFileInfo target(path);
    // "folder/Ledger.mdb" is built as "folder/.Ledger.mdb.building". Using the same folder keeps
    // the rename on one file system.
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                         QStringLiteral(".building");
    // A file left over from an interrupted build is removed before the database is created.
    QFile::remove(temp);
    try {
        auto db = Database::create(temp);
        Layouts::create(*db, layout);
        // Layouts::create runs before the transaction begins; the fill's rows are then committed
        // together.
        db->begin();
        fill(*db);
        db->commit();
        db->close();
        // The file is synced before the rename, so the final name never points at a file whose
        // rows are not yet on disk.
        DBEngine::syncFile(temp);
        DBEngine::renameNoReplace(temp, target.absoluteFilePath());
    } catch (...) {
        // Any failure removes the half-built file and rethrows the original error.
        QFile::remove(temp);
        throw;
    }
}

} // namespace

namespace {

// The quoted names of `names`, joined by commas.
QString fieldList(std::initializer_list<Schema::Name> names)
{
    QStringList quoted;
    // {AccountNumber, AccountName} gives the two quoted names separated by ", ".
    for (const Schema::Name name : names)
        quoted << Database::quoted(name);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

QString starterAccountName(int accountNumber)
{
    return starterNames().value(accountNumber);
}

void makeLedger(const QString& path)
{
    build(path, Layouts::ledger(), [](Database& db) {
        // Starts as a one-element list holding the three joined names; joining the whole list
        // later gives the same separators.
        QStringList cols{fieldList({Schema::Chart::AccountNumber, Schema::Chart::AccountName,
                                    Schema::Chart::AccountType})};
        // Only the number, name and type are bound for each row. The twelve month totals and the
        // year-to-date total start as a literal 0.
        QStringList marks{QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3")};
        for (int m = 1; m <= 12; ++m) {
            cols << Database::quoted(MonthTableSet::of(MonthIndex(m)).totalField);
            marks << QStringLiteral("0");
        }
        cols << Database::quoted(Schema::Chart::YearToDateTotal);
        marks << QStringLiteral("0");
        Statement insert(db, QStringLiteral("INSERT INTO ") +
                                 Database::quoted(Schema::Chart::Table) + QStringLiteral(" (") +
                                 cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                 marks.join(QStringLiteral(", ")) + u')');
        // Rowid order is the table's own order: 1 to 65, then 70 to 89.
        for (int n = 1; n <= 89; ++n) {
            // Numbers 66 to 69 are skipped, so the table gets 85 rows: 65 plus 20.
            if (n > 65 && n < 70)
                continue;
            // The stored type is the group's number; for example, account 50 gets 2 and account 70
            // gets 3.
            insert.bind({n, starterAccountName(n), int(groupOf(n))});
            insert.run();
        }
        // Each month's memo table gets one row with an empty memo.
        for (int m = 1; m <= 12; ++m)
            db.execute(QStringLiteral("INSERT INTO ") +
                       Database::quoted(MonthTableSet::of(MonthIndex(m)).memoTable) +
                       QStringLiteral(" (") + fieldList({Schema::Memo::Memo}) +
                       QStringLiteral(") VALUES ('')"));
        namespace C = Schema::CompanySetup;
        // One company row: every text is empty and the password is NULL.
        db.execute(QStringLiteral("INSERT INTO ") + Database::quoted(C::Table) +
                   QStringLiteral(" (") +
                   fieldList({C::CompanyName, C::TaxYear, C::AddressLine1, C::AddressLine2, C::City,
                              C::State, C::Zip, C::Phone, C::FederalTaxId, C::StateTaxId,
                              C::BackupPath, C::Password}) +
                   QStringLiteral(") VALUES ('', '', '', '', '', '', '', '', '', '', '', NULL)"));
    });
}

void makeStartup(const QString& path)
{
    build(path, Layouts::startup(), [](Database& db) {
        namespace S = Schema::Startup;
        // ?1 is the new-ledger marker and ?2 is January's total field; the last month and tab
        // setting start at 0.
        db.execute(
            QStringLiteral("INSERT INTO ") + Database::quoted(S::Table) + QStringLiteral(" (") +
                fieldList({S::LedgerDataBaseName, S::CompanyName, S::TaxYear, S::LastMonthUsed,
                           S::LastTabSettingUsed, S::LastCurrentMonthTotalUsed,
                           S::LastIncomeAcctUsed, S::LastExpenseAcctUsed}) +
                QStringLiteral(") VALUES (?1, '', '', 0, 0, ?2, '', '')"),
            {StoredFileName::NewMarker(), MonthTableSet::of(MonthIndex(1)).totalField});
    });
}

void makeReports(const QString& path)
{
    build(path, Layouts::reports(), [](Database&) {});
}

void makeAcctsReport(const QString& path)
{
    build(path, Layouts::acctsReport(), [](Database&) {});
}

void makeAll(const QString& folder)
{
    // Each entry pairs a stored name with its maker and with the layout, which is used only when
    // the file already exists.
    const std::tuple<QString, void (*)(const QString&), const FileLayout&> files[] = {
        {StoredFileName::DefaultLedger(), &makeLedger, Layouts::ledger()},
        {StoredFileName::Startup(), &makeStartup, Layouts::startup()},
        {StoredFileName::Reports(), &makeReports, Layouts::reports()},
        {StoredFileName::AcctsReport(), &makeAcctsReport, Layouts::acctsReport()},
    };
    for (const auto& [name, make, layout] : files) {
        // Only the bare file name of the stored name is joined to `folder`.
        const QString path = QDir(folder).filePath(StoredFileName(name).fileName());
        if (!QFileInfo::exists(path)) {
            make(path);
            continue;
        }
        // Kept, and brought up to the current layout as the program would on opening it.
        auto db = Database::open(path);
        Layouts::bringUpToDate(*db, layout);
    }
}

} // namespace tavrel::BlankFiles
