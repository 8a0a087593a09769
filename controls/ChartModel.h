#pragma once

#include "data/StoredAmount.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <optional>

namespace tavrel {

class DataConnection;

// The chart of accounts as every window shows it, read once: the first 85 rows of
// "Chart Of Accounts" in the table's own order (65 expense accounts, then 20 income accounts),
// each with its number, name, the total of the month shown and the year-to-date total. The
// accounts grid with its subtotals and both account pickers (each a range of rows) read this one
// model.
//
// reload() re-reads the whole chart (a month switch, a return from another window, which may have
// changed it, names saved); accountChanged() re-reads the one account a posting or deletion
// changed. Both tell the views only of rows whose values changed.
class ChartModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NumberColumn,
        NameColumn,
        // "75  Sales": what a closed picker shows.
        LabelColumn,
        MonthTotalColumn,
        YearTotalColumn,
        ColumnCount
    };
    // Chart rows 1 to 65 are the expense accounts, the next 20 the income accounts.
    static constexpr int ExpenseRows = 65;
    static constexpr int IncomeRows = 20;
    static constexpr int ShownRows = ExpenseRows + IncomeRows;

    // Reads through `accounts`, the main window's connection to "Chart Of Accounts".
    explicit ChartModel(DataConnection& accounts, QObject* parent = nullptr);

    // Re-reads every account in one walk of the chart, with the totals of `monthTotalField`
    // ("Mar Total"); the overload keeps the month field of the last reload. A field that cannot
    // be read leaves what the model held. Throws EngineError when the chart cannot be re-read.
    void reload(const QString& monthTotalField);
    void reload();
    // Re-reads the account with this number, after a posting or deletion changed its totals.
    // Throws EngineError when the chart cannot be read.
    void accountChanged(int number);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Qt::DisplayRole: the texts (amounts as a grid shows them); Qt::UserRole on the total
    // columns: the StoredAmount.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Why the last reload could not read the chart (a text for UnreadNotice); empty when it did.
    const QString& unreadReason() const { return m_unread; }

    QString number(int row) const { return m_rows.at(row).number; }
    QString name(int row) const { return m_rows.at(row).name; }
    const StoredAmount& monthTotal(int row) const { return m_rows.at(row).monthTotal; }
    const StoredAmount& yearTotal(int row) const { return m_rows.at(row).yearTotal; }

signals:
    void unreadChanged(const QString& reason);

private:
    void readAll();
    void setUnread(const QString& reason);

    struct Account
    {
        QString number;
        QString name;
        StoredAmount monthTotal;
        StoredAmount yearTotal;
        bool operator==(const Account& other) const;
    };
    // The account the connection's recordset stands on, over `kept` where a field cannot be read.
    Account readCurrent(const Account& kept) const;
    void put(int row, const Account& account);

    DataConnection& m_accounts;
    QString m_monthTotalField;
    QList<Account> m_rows;
    QString m_unread;
};

} // namespace tavrel
