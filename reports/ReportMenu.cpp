/*
 * Serves the items of the Reports menu: the three period reports, the chart of accounts preview
 * and the charts window. A period report needs the staging file's lock, taken back from the open
 * report window when it still holds one or else made anew; the staging tables are then brought up
 * to date and emptied, and only after that does a new RptForm replace the old window and take over
 * the lock. The chart of accounts unloads the report window, runs the before-staging step, stages
 * the chart under its own lock and previews it through m_report. m_form and m_charts are
 * QPointers, so they read null once their windows are deleted elsewhere.
 */
#include "reports/ReportMenu.h"

#include "controls/MessageBoxes.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "data/Schema.h"
#include "data/StoredFileName.h"
#include "reports/ChartsWindow.h"
#include "reports/ReportError.h"
#include "reports/RptForm.h"
#include "reports/StagingLock.h"
#include "reports/StagingTables.h"

#include <QWidget>

namespace tavrel {

ReportMenu::ReportMenu(AppContext& context, MessageBoxes& messages, QWidget* parent)
    : QObject(parent), m_context(context), m_messages(messages), m_parent(parent),
      m_report(context, messages, parent)
{
    m_report.setWindowPlacement(QRect(7, 110, 778, 449));
}

ReportMenu::~ReportMenu()
{
    // Either window may already be gone: the QPointer then yields null, and deleting null does
    // nothing.
    delete m_form;
    delete m_charts;
}

RptForm* ReportMenu::reportWindow() const
{
    return m_form;
}

void ReportMenu::ExpenseReport()
{
    OpenPeriodReport(QStringLiteral("Expense Summary"));
}

void ReportMenu::IncomeReport()
{
    OpenPeriodReport(QStringLiteral("Income Summary"));
}

void ReportMenu::FinanceReport()
{
    OpenPeriodReport(QStringLiteral("Income Statement"));
}

void ReportMenu::UnloadReportWindow()
{
    // Deleted at once, not later: a window built next must not meet the old one.
    delete m_form;
}

void ReportMenu::OpenPeriodReport(const QString& name)
{
    const QString reports = m_context.pathOf(StoredFileName::Reports());
    // The staging file stays this program's from here until the window is unloaded: another
    // copy of Ledger on the folder must not empty or fill it meanwhile.
    std::unique_ptr<StagingLock> lock = m_form ? m_form->takeStagingLock() : nullptr;
    try {
        // A lock handed back by the open window and still held is reused; otherwise a new one is
        // tried, and if another program holds it the user is told and nothing else changes, not
        // even the open window.
        if (!lock || !lock->isLocked()) {
            lock = std::make_unique<StagingLock>(reports);
            if (!lock->tryLock()) {
                m_messages.show(StagingLock::inUseMessage(reports), MsgButtons::Ok,
                                MsgIcon::Exclamation);
                return;
            }
        }
        // The tables are brought up to date before they are emptied, so the clearing works on the
        // current table layout.
        StagingTables::BringReportsUpToDate(reports);
        StagingTables::ClearStagingTable(reports, name);
        StagingTables::ClearStagingTable(reports, Schema::ReportInfo::Table);
    } catch (const EngineError& e) {
        // On failure the lock goes back to the window that had it, so that window keeps the
        // staging file; with no window, `lock` is destroyed when this block returns.
        if (m_form)
            m_form->holdStagingLock(std::move(lock));
        m_messages.show(e.description(), MsgButtons::Ok, MsgIcon::None);
        return;
    }
    // The old window is deleted before the new one is built; its lock was already moved out above.
    UnloadReportWindow();
    // Set before the window is built, since the new window is given this same context.
    m_context.ReportName = name;
    m_form = new RptForm(m_context, m_messages, m_state, m_parent, m_parent);
    m_form->holdStagingLock(std::move(lock));
    m_form->setWindowTitle(name);
    m_form->show();
    m_form->activateWindow();
}

void ReportMenu::ChartOfAccounts()
{
    // The failure is kept and shown only after the block ends, so the wait cursor is gone before
    // the message box appears.
    QString failure;
    {
        WaitCursor wait;
        UnloadReportWindow();
        try {
            if (m_beforeStaging)
                m_beforeStaging();
            // Held from staging until the preview has begun reading (in a read transaction of
            // its own), so another program's chart cannot be staged in between.
            const QString accts = m_context.pathOf(StoredFileName::AcctsReport());
            // The lock lives until the try block ends, that is, until Run has returned.
            StagingLock lock(accts);
            if (!lock.tryLock())
                throw EngineError(EngineError::InUse, StagingLock::inUseMessage(accts));
            StagingTables::StageChartOfAccounts(m_context.ledgerPath(), accts);
            m_report.setReportFileName(
                m_context.shippedPath(QStringLiteral("\\chart of accounts.rpt")));
            m_report.setWindowTitle(QStringLiteral("Chart Of Accounts"));
            m_report.Run();
        } catch (const EngineError& e) {
            failure = e.description();
        } catch (const ReportError& e) {
            failure = e.description();
        }
    }
    if (!failure.isEmpty())
        m_messages.show(failure, MsgButtons::Ok, MsgIcon::None);
}

ChartsWindow* ReportMenu::chartsWindow() const
{
    return m_charts;
}

void ReportMenu::CloseCharts()
{
    if (m_charts)
        m_charts->close();
}

void ReportMenu::Charts()
{
    // Built once and then reused; a Reload that fails closes the window and nothing is shown.
    if (!m_charts)
        m_charts = new ChartsWindow(m_context, m_messages, m_parent);
    if (!m_charts->Reload()) {
        m_charts->close();
        return;
    }
    m_charts->show();
    m_charts->raise();
    m_charts->activateWindow();
}

} // namespace tavrel
