#pragma once

#include "data/AccountGroup.h"
#include "data/Currency.h"
#include "data/MonthIndex.h"
#include "reports/NetTotals.h"

#include <QList>
#include <QString>

#include <array>

namespace tavrel {

// The figures the charts draw, read from the month totals that posting keeps in a ledger's chart
// of accounts: one read of the chart, whatever the number of entries. The accounts are those the
// income statement takes (a year-to-date total that is not zero), so every figure here equals
// the statement's for the same months.
class ChartFigures
{
public:
    struct Account
    {
        int number = 0;
        QString name;
        AccountGroup group = AccountGroup::DeductibleExpense;
        std::array<Currency, 12> months; // January first
    };
    struct Slice
    {
        QString label;
        Currency amount;
    };

    // Reads the chart of the ledger file at `ledgerPath`, with its company and tax year. Throws
    // EngineError when the file cannot be read.
    static ChartFigures read(const QString& ledgerPath);

    const QString& company() const { return m_company; }
    const QString& taxYear() const { return m_taxYear; }
    const QList<Account>& accounts() const { return m_accounts; }

    // An account's total over `months`, as the statement's "Period Total". The sums below throw
    // std::overflow_error when a total would leave the range of amounts.
    static Currency periodTotal(const Account& account, const QList<MonthIndex>& months);
    // The total of the accounts of `group` over `months`.
    Currency groupTotal(AccountGroup group, const QList<MonthIndex>& months) const;
    // All income and all expenses of one month.
    Currency income(MonthIndex month) const;
    Currency expenses(MonthIndex month) const;
    // Net income and net taxable income over `months`, added up as the statement adds them.
    NetTotals net(const QList<MonthIndex>& months) const;
    // The expense accounts over `months`, largest first: the `top` largest by number and name,
    // then the others together as "Other". Accounts with nothing in the months are left out.
    QList<Slice> largestExpenses(const QList<MonthIndex>& months, int top = 10) const;

private:
    QString m_company;
    QString m_taxYear;
    QList<Account> m_accounts;
};

} // namespace tavrel
