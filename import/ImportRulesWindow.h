#pragma once

#include "import/ImportPlan.h"

#include <QDialog>
#include <QMap>

class QTableWidget;

namespace tavrel {

class ImportLedger;
class MessageBoxes;

// "Import Rules": the ledger's rules "text contains ... gives account N", one a row, to add to,
// change and delete. Saved together by "&Save", which checks every rule first.
class ImportRulesWindow : public QDialog
{
    Q_OBJECT

public:
    ImportRulesWindow(ImportLedger& ledger, QMap<int, QString> accounts, MessageBoxes& boxes,
                      QWidget* parent = nullptr);

    void AddRule();
    void DeleteRule();
    // Checks the rules, saves them and closes; a rule that is not sound is reported and gets
    // the focus.
    void SaveRules();

private:
    void addRow(const AccountRule& rule);

    ImportLedger& m_ledger;
    QMap<int, QString> m_accounts;
    MessageBoxes& m_boxes;
    QTableWidget* m_table;
};

} // namespace tavrel
