#pragma once

#include <QCache>
#include <QFont>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace tavrel {

// Paints the cells of a read-only grid of plain text: the selection, the focus frame and the
// text in the model's alignment, elided when it does not fit. Texts are laid out once and kept
// (QStaticText): a grid's days, account numbers and many amounts and descriptions repeat, and a
// month shown again repeats all of them, so most cells are drawn without shaping their text
// again, which is most of the cost of painting a grid.
class TextCellDelegate final : public QStyledItemDelegate
{
public:
    explicit TextCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QStaticText& laidOut(const QString& text, const QFont& font) const;

    mutable QCache<QString, QStaticText> m_texts;
    mutable QFont m_font;
};

} // namespace tavrel
