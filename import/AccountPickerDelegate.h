#pragma once

#include <QStyledItemDelegate>

namespace tavrel {

class ImportPreviewModel;

// The account cell of the preview edited with the strips' two-column picker, listing the
// accounts that can take the line (income accounts for money in, expense accounts for money
// out). Choosing a row, by click, Enter or type-ahead, commits it.
class AccountPickerDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AccountPickerDelegate(ImportPreviewModel& model, QObject* parent = nullptr);

    // Text typed on the line before the picker opened: the picker starts its type-ahead with it.
    void setPendingText(const QString& text) { m_pending = text; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    ImportPreviewModel& m_model;
    mutable QString m_pending;
};

} // namespace tavrel
