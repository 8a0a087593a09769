#pragma once

#include "data/AppContext.h"
#include "data/DBEngine.h"
#include "data/MonthTableSet.h"
#include "data/StoredFileName.h"
#include "tests/support/TestFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace tavrel::test {

// An application folder with a ledger "Acme 2022", the report templates beside it, and posting
// straight into the ledger file (entry and both totals), as the journal would.
struct ReportFixture
{
    TestFolder folder;
    AppContext context;

    ReportFixture()
    {
        context = folder.context(QDate(2022, 7, 4));
        context.LedgerFileName = folder.makeLedger(QStringLiteral("Acme"), QStringLiteral("2022"));
        context.CurrentTaxYear = QStringLiteral("2022");
        for (const QString& name : QDir(shippedFolder()).entryList({QStringLiteral("*.rpt")}))
            QFile::copy(QDir(shippedFolder()).filePath(name), QDir(folder.path()).filePath(name));
    }
    ~ReportFixture() { DBEngine::CloseWorkspace(); }

    QString ledger() const { return context.ledgerPath(); }
    QString reports() const { return folder.file(StoredFileName::Reports()); }
    QString acctsReport() const { return folder.file(StoredFileName::AcctsReport()); }

    void post(int month, int day, const QString& text, int account, const char* amount, bool income)
    {
        const MonthNames& n = MonthTableSet::of(MonthIndex(month));
        const qint64 stored = qint64(money(amount).stored());
        if (income)
            execSql(
                ledger(),
                QStringLiteral("INSERT INTO \"%1\" (\"Day\", \"Description\", \"Account Number\", "
                               "\"Income Amount\", \"Post Date\") VALUES (?1, ?2, ?3, ?4, ?5)")
                    .arg(n.incomeTable),
                {day, text, account, stored,
                 QStringLiteral("2022-%1-01").arg(month, 2, 10, QChar(u'0'))});
        else
            execSql(ledger(),
                    QStringLiteral("INSERT INTO \"%1\" (\"Day\", \"Payee\", \"Reference Number\", "
                                   "\"Account Number\", \"Amount\", \"Post Date\") "
                                   "VALUES (?1, ?2, '', ?3, ?4, ?5)")
                        .arg(n.expenseTable),
                    {day, text, account, stored,
                     QStringLiteral("2022-%1-01").arg(month, 2, 10, QChar(u'0'))});
        addToTotals(month, account, amount);
    }
    void postIncome(int month, int day, const QString& text, int account, const char* amount)
    {
        post(month, day, text, account, amount, true);
    }
    void postExpense(int month, int day, const QString& text, int account, const char* amount)
    {
        post(month, day, text, account, amount, false);
    }
    // Month and year-to-date totals only, as posting and deleting leave them.
    void addToTotals(int month, int account, const char* amount)
    {
        execSql(ledger(),
                QStringLiteral("UPDATE \"Chart Of Accounts\" SET \"%1\" = \"%1\" + ?1, "
                               "\"Year-To-Date Total\" = \"Year-To-Date Total\" + ?1 "
                               "WHERE \"Account Number\" = ?2")
                    .arg(MonthTableSet::of(MonthIndex(month)).totalField),
                {qint64(money(amount).stored()), account});
    }
};

} // namespace tavrel::test
