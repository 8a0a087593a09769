#pragma once

#include "import/ImportPlan.h"

#include <QAbstractTableModel>

namespace tavrel {

// The lines of the preview: one row a statement line, with whether it is posted (a check box),
// where it comes from, what it holds, the account it goes to and its state. The account and the
// check box are the user's to change; the state follows.
class ImportPreviewModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        PostColumn,
        LineColumn,
        DateColumn,
        TextColumn,
        AmountColumn,
        KindColumn,
        AccountColumn,
        StateColumn,
        ColumnCount
    };

    explicit ImportPreviewModel(QObject* parent = nullptr);

    void setPlan(QList<PlannedLine> plan, LedgerView ledger);
    const QList<PlannedLine>& plan() const { return m_plan; }
    const LedgerView& ledger() const { return m_ledger; }
    // The user's choice of account for a row (see ImportPlan::choose); lines of the same text
    // without an account yet take it too.
    void chooseAccount(int row, int account);
    void toggleIncluded(int row);
    // Proposes accounts again by new rules, for the lines whose account the user did not choose.
    void applyRules(const QList<AccountRule>& rules);
    int includedCount() const;
    // "200 lines: 180 new, 10 already in the ledger, ..."
    QString summary() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void includedChanged();

private:
    void rowChanged(int row);

    QList<PlannedLine> m_plan;
    LedgerView m_ledger;
};

} // namespace tavrel
