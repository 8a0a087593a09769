/*
 * Lets the user edit the ledger's import rules in a two-column table: the text a line must contain
 * and the account it gets. The rows are read from ImportLedger when the window is built. SaveRules
 * checks every row in table order against the chart's named accounts passed in. Only when all rows
 * pass does it store them in one call and accept the dialog. Errors from the ledger are shown
 * through MessageBoxes.
 */
#include "import/ImportRulesWindow.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "data/EngineError.h"
#include "import/ImportLedger.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrel {

ImportRulesWindow::ImportRulesWindow(ImportLedger& ledger, QMap<int, QString> accounts,
                                     MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_ledger(ledger), m_accounts(std::move(accounts)), m_boxes(boxes)
{
    setObjectName(QStringLiteral("ImportRulesWindow"));
    setWindowTitle(QStringLiteral("Import Rules"));
    setHelpTopic(this, HelpTopic::ImportRules);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Rules: a line whose text contains the text gets the "
                                            "account (the longest text that matches wins)"),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("RulesTable"));
    label->setBuddy(m_table);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Text contains"), QStringLiteral("Account")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Tab moves from a rule's text to its account; Ctrl+Tab leaves the table.
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* add = buttons->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("AddRule"));
    auto* remove = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("DeleteRule"));
    auto* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveRules"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelRules"));
    // With auto-default off, focusing a button never makes it the dialog's default. Enter pressed
    // while editing a cell therefore triggers neither Save nor Cancel.
    for (QPushButton* b : {add, remove, save, cancel})
        b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &ImportRulesWindow::AddRule);
    connect(remove, &QPushButton::clicked, this, &ImportRulesWindow::DeleteRule);
    connect(save, &QPushButton::clicked, this, &ImportRulesWindow::SaveRules);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // If reading the rules fails, the error is shown and the window still opens, holding the rows
    // added before the failure.
    try {
        for (const AccountRule& r : m_ledger.rules())
            addRow(r);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
    }
    if (m_table->rowCount() > 0)
        m_table->setCurrentCell(0, 0);
    resize(560, 400);
}

void ImportRulesWindow::addRow(const AccountRule& rule)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(rule.textContains));
    // Account 0 is shown as an empty cell, so a row added by AddRule starts with both cells blank.
    m_table->setItem(
        row, 1, new QTableWidgetItem(rule.account ? QString::number(rule.account) : QString()));
}

void ImportRulesWindow::AddRule()
{
    // Appends an empty row and opens the editor on its text cell, so the user can type at once.
    addRow({});
    m_table->setFocus();
    m_table->setCurrentCell(m_table->rowCount() - 1, 0);
    m_table->editItem(m_table->currentItem());
}

void ImportRulesWindow::DeleteRule()
{
    const int row = m_table->currentRow();
    // With no current row, nothing is deleted.
    if (row < 0)
        return;
    m_table->removeRow(row);
    m_table->setFocus();
}

void ImportRulesWindow::SaveRules()
{
    QList<AccountRule> rules;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // A cell without an item counts as empty. simplified() trims the text and collapses inner
        // runs of whitespace, so "  bank   fee " is stored as "bank fee".
        const QString text =
            m_table->item(row, 0) ? m_table->item(row, 0)->text().simplified() : QString();
        const QString number =
            m_table->item(row, 1) ? m_table->item(row, 1)->text().trimmed() : QString();
        bool ok = false;
        const int account = number.toInt(&ok);
        QString problem;
        // The text is checked first, then the account. The number must parse and be a named
        // account in m_accounts: for example "12a" fails to parse, and "9999" fails when the chart
        // has no such account.
        if (text.isEmpty())
            problem = QStringLiteral("Rule %1 needs the text it looks for.").arg(row + 1);
        else if (!ok || !m_accounts.contains(account))
            problem = QStringLiteral("Rule %1: \"%2\" is not the number of an account with a name "
                                     "in the chart of accounts.")
                          .arg(row + 1)
                          .arg(number);
        // The first faulty row stops the save. Focus goes to its text cell when the text is
        // missing, otherwise to its account cell.
        if (!problem.isEmpty()) {
            m_boxes.show(problem, MsgButtons::Ok, MsgIcon::Information);
            m_table->setFocus();
            m_table->setCurrentCell(row, text.isEmpty() ? 0 : 1);
            return;
        }
        rules << AccountRule{text, account};
    }
    try {
        m_ledger.saveRules(rules);
    } catch (const EngineError& e) {
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Accepting only after a successful save means the accepted signal always follows stored
    // rules.
    accept();
}

} // namespace tavrel
