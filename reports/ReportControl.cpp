#include "reports/ReportControl.h"

#include "data/AppContext.h"
#include "reports/ReportData.h"
#include "reports/ReportPreview.h"
#include "reports/ReportTemplate.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace tavrel {

ReportControl::ReportControl(const AppContext& context, MessageBoxes& messages,
                             QWidget* previewParent)
    : m_context(context), m_messages(messages), m_previewParent(previewParent)
{
}

ReportPreview* ReportControl::preview() const
{
    return m_preview;
}

// A page is read at most of the screen's size, never smaller than the placement asks, and the
// preview opens over the window it belongs to (the placement's corner would leave it small and
// far from the user's eyes on a large screen).
void ReportControl::placePreview(QWidget* preview) const
{
    const QWidget* owner = m_previewParent ? m_previewParent->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        if (m_placement.isValid())
            preview->setGeometry(m_placement);
        return;
    }
    const QRect area = screen->availableGeometry();
    // The frame, as far as it is known once the window is shown.
    const QSize frame = preview->frameGeometry().size() - preview->size();
    const QSize size =
        m_placement.size().expandedTo(area.size() * 0.85).boundedTo(area.size() - frame);
    QRect placed(QPoint(), size + frame);
    placed.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center()
                                                  : area.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    preview->resize(size);
    preview->move(placed.topLeft());
}

void ReportControl::Run()
{
    ReportTemplate tpl = ReportTemplate::load(m_reportFileName);
    ReportData data = ReportData::load(tpl, m_context.folder);
    data.pageFields = ReportData::companyOf(m_context.ledgerPath());
    auto* preview = new ReportPreview(std::move(tpl), std::move(data), m_context.clock->today(),
                                      m_messages, m_previewParent);
    preview->setWindowTitle(m_title);
    preview->show();
    placePreview(preview);
    preview->raise();
    preview->activateWindow();
    m_preview = preview;
}

} // namespace tavrel
