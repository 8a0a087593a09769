#include "reports/ReportControl.h"

#include "data/AppContext.h"
#include "reports/ReportData.h"
#include "reports/ReportPreview.h"
#include "reports/ReportTemplate.h"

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

void ReportControl::Run()
{
    ReportTemplate tpl = ReportTemplate::load(m_reportFileName);
    ReportData data = ReportData::load(tpl, m_context.folder);
    data.pageFields = ReportData::companyOf(m_context.ledgerPath());
    auto* preview = new ReportPreview(std::move(tpl), std::move(data), m_context.clock->today(),
                                      m_messages, m_previewParent);
    preview->setWindowTitle(m_title);
    if (m_placement.isValid()) {
        preview->resize(m_placement.size());
        preview->move(m_placement.topLeft());
    }
    preview->show();
    preview->raise();
    preview->activateWindow();
    m_preview = preview;
}

} // namespace tavrel
