/*
 * Paints plain-text grid cells in three steps: the selection fill, the text, then the focus frame.
 * Texts that fit are laid out once as QStaticText and kept in a cache keyed by the text. The cache
 * holds one font's layouts only. Texts too wide for their cell skip the cache and are elided.
 */
#include "controls/TextCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace tavrel {

namespace {

// Texts kept: several months' screenfuls of cells.
constexpr int KeptTexts = 4000;

} // namespace

TextCellDelegate::TextCellDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
    // Each inserted entry costs 1, so this caps the count of texts; beyond it QCache drops the
    // least recently used.
    m_texts.setMaxCost(KeptTexts);
}

const QStaticText& TextCellDelegate::laidOut(const QString& text, const QFont& font) const
{
    // A layout is only valid for the font it was prepared with, so a font change empties the cache
    // rather than mixing fonts.
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    if (QStaticText* kept = m_texts.object(text))
        return *kept;
    auto* laid = new QStaticText(text);
    laid->setTextFormat(Qt::PlainText);
    laid->prepare(QTransform(), font);
    // The cache owns the text from here; the reference is used at once in paint, before a later
    // insert can evict it.
    m_texts.insert(text, laid);
    return *laid;
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // A disabled cell takes the disabled colours even when its window is active.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        const QStaticText& laid = laidOut(text, option.font);
        const QSizeF size = laid.size();
        if (size.width() <= area.width()) {
            // Right-aligned text ends at the area's edge: area 3 to 96 (right() is 96) and text 40
            // wide give x = 97 - 40 = 57.
            const qreal x = align & Qt::AlignRight ? area.right() + 1 - size.width() : area.left();
            const qreal y = area.top() + (area.height() - size.height()) / 2;
            painter->setClipRect(option.rect);
            painter->drawStaticText(QPointF(x, y), laid);
        } else {
            // The elided form depends on the cell's width, so it is drawn directly and not kept.
            painter->drawText(area, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                              option.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
        }
    }

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the rect, state and palette of the cell into the focus option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor =
            option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace tavrel
