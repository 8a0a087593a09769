#pragma once

#include "data/AppContext.h"
#include "data/Currency.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace tavrel::test {

// A fresh application folder for one test: a temporary directory holding copies of the shipped
// data files (built into build/app). Removed with the object.
//
// In a run on the office server (ctest's NAME_on_server: TAVREL_TEST_SERVER names the test
// cluster) the folder's ledgers live on the server (LedgerPlace): the test program has a database
// of its own there, made afresh by its first folder, and each new folder starts with no ledgers.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();

    // True in a run whose ledgers live on the office server.
    static bool onServer();

    QString path() const { return m_dir.path(); }
    // The path of a stored name ("\Ledger.mdb") in this folder.
    QString file(const QString& storedName) const;
    // Copies the blank ledger to `fileName` and stamps company and year into it and into the
    // "Startup" row, as creating a ledger file does. Returns the stored name ("\Acme 2004 ...").
    QString makeLedger(const QString& company, const QString& year);
    // Makes the ledger at `path` in this folder with `make`, which writes a ledger file at the path
    // it is given: `path` itself, or in a run on the server a work file then copied to the server.
    void makeLedgerWith(const QString& path, const std::function<void(const QString&)>& make) const;
    // The application context a window of a test takes: this folder, and the tests' clock
    // (testClock) fixed at `today`.
    AppContext context(QDate today = testToday()) const;

    // The day tests take as today unless they need another: in the tax year of LedgerFolder.
    static QDate testToday() { return QDate(2004, 3, 9); }

private:
    QTemporaryDir m_dir;
};

// The one clock of the tests: a FixedClock at `today`; a test moves it with set().
inline std::shared_ptr<FixedClock> testClock(QDate today = TestFolder::testToday())
{
    return std::make_shared<FixedClock>(today);
}

// The ledger folder of most tests: a fresh application folder with one ledger file, "Acme" 2004
// ("\Acme 2004 Ledger.mdb"), made current in the "Startup" row.
class LedgerFolder : public TestFolder
{
public:
    LedgerFolder()
        : storedName(makeLedger(QStringLiteral("Acme"), QStringLiteral("2004"))),
          ledger(file(storedName))
    {
    }

    // The context of a window bound to the ledger: this folder, the ledger and its tax year, and
    // the tests' clock at `today`.
    AppContext ledgerContext(QDate today = testToday()) const
    {
        AppContext ctx = context(today);
        ctx.LedgerFileName = storedName;
        ctx.CurrentTaxYear = QStringLiteral("2004");
        return ctx;
    }

    const QString storedName; // "\Acme 2004 Ledger.mdb"
    const QString ledger;     // the ledger file's path
};

// Turns a ledger file of the current layout back into layout 1 as earlier versions made it: the
// memo fields declared MEMO (numeric affinity), no statement import tables, PRAGMA user_version 1.
// Rows are kept.
void makeLedgerLayoutOne(const QString& path);

// Reads straight from a file through a connection of its own, as an outside SQLite client would.
QVariant queryValue(const QString& path, const QString& sql,
                    std::initializer_list<QVariant> params = {});
QList<QVariantList> queryRows(const QString& path, const QString& sql,
                              std::initializer_list<QVariant> params = {});
void execSql(const QString& path, const QString& sql, std::initializer_list<QVariant> params = {});

// The fields of a ledger table, quoted and in their order, for a query that reads whole rows: "*"
// would also give a ledger on the office server's row identity.
QString fieldsOf(const QString& table);

// An amount written in a test: money("12.34").
inline Currency money(const char* text)
{
    return Currency::parse(QString::fromLatin1(text)).value();
}

// Skips the test in a run on the office server, for what only a ledger file has.
#define TAVREL_FILES_ONLY(why)                                                                     \
    do {                                                                                           \
        if (::tavrel::test::TestFolder::onServer())                                                \
            QSKIP("Only ledger files: " why);                                                      \
    } while (false)

// Where the build put the programs, report templates and help (build/app).
QString shippedFolder();
// The blank data files the build makes afresh each time (build/app/blank): what tests start
// from, never the data files of build/app itself, which a program run from there writes into.
QString blankFolder();

} // namespace tavrel::test
