/*
 * A Find dialog that searches every month of the ledger file for entries meeting typed criteria
 * and lists them in a six-column table. Find first reads and checks the criteria in readCriteria,
 * stopping at the first wrong field with a message and that field selected; then FindEntries runs
 * on the ledger connection, refreshed if it was closed, and the results replace the model's rows
 * wholesale. Double-clicking a row, or pressing Enter in the list, emits showEntry with the
 * entry's journal, month number and rowid.
 */
#include "journal/FindForm.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/DataConnection.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "journal/AmountField.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrel {

// The results list: one row a found entry.
class FoundEntriesModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A model reset replaces every row at once, as each search rebuilds the whole list.
    void setEntries(QList<FoundEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    const QList<FoundEntry>& entries() const { return m_entries; }

    // A flat table: only the invisible root has rows, and no cell has children.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 6;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const FoundEntry& e = m_entries[index.row()];
        // Month, text and journal keep the default alignment; day, account number and amount are
        // right-aligned so their digits line up.
        if (role == Qt::TextAlignmentRole)
            return index.column() == 0 || index.column() == 2 || index.column() == 5
                       ? QVariant()
                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return MonthTableSet::of(e.month).longName;
        case 1:
            return QString::number(e.day);
        case 2:
            return e.text;
        case 3:
            return QString::number(e.account);
        case 4:
            return e.amount.shown();
        default:
            // Which journal the entry is in: a text alone does not tell a payee from a
            // description.
            return e.kind == JournalKind::Income ? QStringLiteral("Income")
                                                 : QStringLiteral("Expense");
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QStringList headings{QStringLiteral("Month"),  QStringLiteral("Day"),
                                          QStringLiteral("Text"),   QStringLiteral("Account #"),
                                          QStringLiteral("Amount"), QStringLiteral("Journal")};
        // value() gives an empty text for a section past the six headings.
        return headings.value(section);
    }

private:
    QList<FoundEntry> m_entries;
};

FindForm::FindForm(DataConnection& ledger, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), m_ledger(ledger), m_boxes(boxes)
{
    setObjectName(QStringLiteral("FindForm"));
    setWindowTitle(QStringLiteral("Find"));
    setHelpTopic(this, HelpTopic::Find);
    auto* criteria = new QGridLayout;
    // Each criterion is a plain line edit with a length cap: two characters for the account and
    // days, enough for 89 and 31.
    const auto field = [this](const QString& name, int maxLength) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setMaxLength(maxLength);
        return f;
    };
    // The buddy lets the label's & letter move focus to its field.
    const auto label = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    m_text = field(QStringLiteral("FindText"), 255);
    m_amountFrom = field(QStringLiteral("FindAmountFrom"), 40);
    m_amountTo = field(QStringLiteral("FindAmountTo"), 40);
    m_account = field(QStringLiteral("FindAccount"), 2);
    m_dayFrom = field(QStringLiteral("FindDayFrom"), 2);
    m_dayTo = field(QStringLiteral("FindDayTo"), 2);
    m_text->setToolTip(QStringLiteral("Part of a description, payee or reference number"));
    m_amountFrom->setToolTip(QStringLiteral("An amount; with a second amount, the lowest"));
    m_amountTo->setToolTip(QStringLiteral("The highest amount; empty for an exact amount"));
    criteria->addWidget(label(QStringLiteral("&Text:"), m_text), 0, 0);
    criteria->addWidget(m_text, 0, 1, 1, 3);
    criteria->addWidget(label(QStringLiteral("A&mount:"), m_amountFrom), 1, 0);
    criteria->addWidget(m_amountFrom, 1, 1);
    criteria->addWidget(label(QStringLiteral("t&o"), m_amountTo), 1, 2);
    criteria->addWidget(m_amountTo, 1, 3);
    criteria->addWidget(label(QStringLiteral("Acco&unt #:"), m_account), 2, 0);
    criteria->addWidget(m_account, 2, 1);
    criteria->addWidget(label(QStringLiteral("&Days:"), m_dayFrom), 3, 0);
    criteria->addWidget(m_dayFrom, 3, 1);
    criteria->addWidget(label(QStringLiteral("to"), m_dayTo), 3, 2);
    criteria->addWidget(m_dayTo, 3, 3);

    m_find = new QPushButton(QStringLiteral("&Find"), this);
    m_find->setObjectName(QStringLiteral("FindButton"));
    // As the default button, Find runs when Enter is pressed in any criterion field.
    m_find->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setObjectName(QStringLiteral("CloseFind"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_find);
    buttons->addWidget(close);

    m_model = new FoundEntriesModel(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("FindResults"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Tab leaves the list instead of stepping through its cells.
    m_list->setTabKeyNavigation(false);
    // The dialog watches the list's keys; see eventFilter.
    m_list->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("FindCount"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    resize(640, 480);

    m_text->setFocus(Qt::OtherFocusReason);
    connect(m_find, &QPushButton::clicked, this, &FindForm::Find);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &FindForm::showCurrent);
}

FindForm::~FindForm() = default;

const QList<FoundEntry>& FindForm::results() const
{
    return m_model->entries();
}

void FindForm::ClearResults()
{
    m_model->setEntries({});
    m_count->clear();
}

std::optional<FindCriteria> FindForm::readCriteria()
{
    FindCriteria c;
    // Reports the problem, then focuses and selects the field at fault so typing replaces it;
    // gives nullopt so a check can return it directly.
    const auto refuse = [this](const QString& message, QLineEdit* field) {
        m_boxes.show(message, MsgButtons::Ok, MsgIcon::Information);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        return std::nullopt;
    };
    c.text = m_text->text().trimmed();
    for (auto [field, target] :
         {std::pair{m_amountFrom, &c.amountFrom}, std::pair{m_amountTo, &c.amountTo}}) {
        // A blank amount field is no criterion; text that is not blank but is no amount is refused
        // with the reading's own problem text.
        if (field->text().trimmed().isEmpty())
            continue;
        const AmountReading reading = AmountField::read(field->text());
        if (!reading.amount)
            return refuse(reading.problem, field);
        *target = reading.amount;
    }
    // Only a first amount means that exact amount: "250" alone searches from 250.00 to 250.00.
    if (c.amountFrom && !c.amountTo)
        c.amountTo = c.amountFrom;
    if (!c.amountFrom && c.amountTo)
        return refuse(QStringLiteral("Type the lowest amount first, or only an amount to find "
                                     "it exactly."),
                      m_amountFrom);
    // Both amounts are set by now; a range from 10.00 to 5.00 is refused.
    if (c.amountFrom && *c.amountFrom > *c.amountTo)
        return refuse(QStringLiteral("The second amount must not be below the first."), m_amountTo);
    if (!m_account->text().trimmed().isEmpty()) {
        bool ok = false;
        const int number = m_account->text().trimmed().toInt(&ok);
        // Accepts any whole number from 1 to 89; toInt fails on text such as "4a".
        if (!ok || number < 1 || number > 89)
            return refuse(QStringLiteral("Account numbers are from 1 - 65 and 70 - 89"), m_account);
        c.account = number;
    }
    // Either day may stand alone: only a first day finds that day and every later one, only a last
    // day every earlier one.
    for (auto [field, target] : {std::pair{m_dayFrom, &c.dayFrom}, std::pair{m_dayTo, &c.dayTo}}) {
        if (field->text().trimmed().isEmpty())
            continue;
        bool ok = false;
        const int day = field->text().trimmed().toInt(&ok);
        if (!ok || day < 1 || day > 31)
            return refuse(QStringLiteral("Day must be between 1 and 31"), field);
        *target = day;
    }
    // Compared only when both are given; days 20 to 5 are refused.
    if (c.dayFrom && c.dayTo && *c.dayFrom > *c.dayTo)
        return refuse(QStringLiteral("The last day must not be before the first."), m_dayTo);
    return c;
}

void FindForm::Find()
{
    const std::optional<FindCriteria> criteria = readCriteria();
    // Wrong criteria leave the earlier results shown.
    if (!criteria)
        return;
    QList<FoundEntry> found;
    try {
        // The wait cursor lasts only while the search runs, ending before any message box.
        WaitCursor wait;
        if (!m_ledger.isOpen())
            m_ledger.Refresh();
        found = FindEntries(*m_ledger.database(), *criteria);
    } catch (const EngineError& e) {
        // A failed search shows the engine's description and keeps the earlier results.
        m_boxes.show(e.description(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    m_model->setEntries(std::move(found));
    // Example: three entries found shows "3 entries found."; none empties the list and says so.
    const qsizetype n = results().size();
    m_count->setText(n == 0   ? QStringLiteral("No entries found.")
                     : n == 1 ? QStringLiteral("1 entry found.")
                              : QStringLiteral("%1 entries found.").arg(n));
    // With results, the first row becomes current and the list takes focus, so Enter at once shows
    // that entry.
    if (n > 0) {
        m_list->setCurrentIndex(m_model->index(0, 0));
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void FindForm::showCurrent()
{
    // currentIndex() is invalid, row -1, when nothing is current; such a row shows nothing.
    const int row = m_list->currentIndex().row();
    if (row < 0 || row >= results().size())
        return;
    const FoundEntry& e = results()[row];
    emit showEntry(e.kind, e.month.value(), e.rowid);
}

bool FindForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter shows the entry; it does not search again through the default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            showCurrent();
            // Returning true consumes the key, so the dialog's default Find button never sees it.
            return true;
        }
    }
    // Every other event and watched object goes to QDialog as usual.
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrel
