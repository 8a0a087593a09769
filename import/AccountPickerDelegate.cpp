/*
 * Edits the import preview's account column with a two-column picker that lists only the accounts
 * ImportPlan::fits allows for that line's income(). setEditorData shows the current account and
 * applies any pending typed text. setModelData writes the chosen number back. Enter commits
 * through the picker's own signal rather than through the base delegate's filter.
 */
#include "import/AccountPickerDelegate.h"

#include "controls/TwoColumnPicker.h"
#include "import/ImportPreviewModel.h"

#include <QKeyEvent>

namespace tavrel {

AccountPickerDelegate::AccountPickerDelegate(ImportPreviewModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* AccountPickerDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    auto* picker = new TwoColumnPicker(parent);
    picker->setObjectName(QStringLiteral("ImportAccountPicker"));
    picker->setColumnWidths(3, 30);
    // The model's row is used as an index into plan(), so the model's rows and the plan's lines
    // must correspond.
    const PlannedLine& line = m_model.plan().at(index.row());
    const LedgerView& ledger = m_model.ledger();
    // Each row shows the account number in column 0 and its name in column 1, in the order of the
    // accounts map.
    for (auto it = ledger.accounts.cbegin(); it != ledger.accounts.cend(); ++it)
        if (ImportPlan::fits(it.key(), line.income(), ledger))
            picker->addRow(QString::number(it.key()), it.value());
    // commitData makes the view call setModelData; closeEditor then removes the picker.
    auto commit = [this, picker] {
        auto* self = const_cast<AccountPickerDelegate*>(this);
        emit self->commitData(picker);
        emit self->closeEditor(picker, QAbstractItemDelegate::NoHint);
    };
    // Enter chooses; leaving the picker (Tab, a click elsewhere) commits too, as any editor.
    connect(picker, &TwoColumnPicker::enterPressed, picker, commit);
    return picker;
}

bool AccountPickerDelegate::eventFilter(QObject* editor, QEvent* event)
{
    // Enter is the picker's own: it chooses and commits (enterPressed), also in the open list,
    // where this filter does not see it. The base class would commit the closed editor again.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning false lets Enter reach the picker, which has already committed through
        // enterPressed; the base class would commit a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

void AccountPickerDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* picker = static_cast<TwoColumnPicker*>(editor);
    const QVariant account = index.data(Qt::EditRole);
    // Without an account yet, the picker's selection is left as it is.
    if (account.isValid())
        picker->setSelectedIndex(picker->findInColumn(0, QString::number(account.toInt())));
    if (!m_pending.isEmpty()) {
        // The pending text is taken and cleared, so it applies to one editor only; a negative row
        // means nothing matched.
        const int row = picker->typeAhead(std::exchange(m_pending, QString()));
        if (row >= 0)
            picker->setSelectedIndex(row);
    }
}

void AccountPickerDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    auto* picker = static_cast<TwoColumnPicker*>(editor);
    // With nothing chosen, the model keeps its value; the number comes from the text of column 0.
    if (picker->selectedIndex() >= 0)
        model->setData(index, picker->columnText(0).toInt(), Qt::EditRole);
}

} // namespace tavrel
