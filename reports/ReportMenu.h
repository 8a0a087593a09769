#pragma once

#include "reports/ReportControl.h"
#include "reports/ReportState.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tavrel {

struct AppContext;
class MessageBoxes;
class RptForm;
class ChartsWindow;

// The "&Reports" menu of the main window, one call per item. The three period reports empty
// their staging tables and "Report Info" and open a fresh report window (replacing one left open
// or hidden by an earlier report); the chart of accounts report stages the current ledger's chart
// and previews it through the main window's own report control. Built once by the main window,
// which only connects its menu items here; it lives, with the report state, for the whole run.
class ReportMenu : public QObject
{
    Q_OBJECT
public:
    // `parent` is the main window: the report window and the previews are placed beside it.
    ReportMenu(AppContext& context, MessageBoxes& messages, QWidget* parent);
    ~ReportMenu() override;

    void ExpenseReport();
    void IncomeReport();
    void FinanceReport();
    void ChartOfAccounts();
    // Opens the "Charts" window (or brings it forward), drawn from the ledger's figures now.
    void Charts();
    // The charts window while it is open, else null.
    ChartsWindow* chartsWindow() const;
    // Closes the charts window if it is open (the main window does this on exit).
    void CloseCharts();
    // Run before the chart is staged (the main window saves names still being typed); an
    // EngineError it throws is shown and stops the report.
    void setBeforeStaging(std::function<void()> step) { m_beforeStaging = std::move(step); }

    // The period report window while it is loaded (shown or hidden), else null.
    RptForm* reportWindow() const;
    // Unloads the report window if it is loaded (the main window does this on exit).
    void UnloadReportWindow();
    // The main window's report control, through which the chart of accounts is printed.
    ReportControl& CrystalReport1() { return m_report; }
    const ReportState& state() const { return m_state; }

private:
    void OpenPeriodReport(const QString& name);

    AppContext& m_context;
    MessageBoxes& m_messages;
    QPointer<QWidget> m_parent;
    ReportState m_state;
    ReportControl m_report;
    QPointer<RptForm> m_form;
    QPointer<ChartsWindow> m_charts;
    std::function<void()> m_beforeStaging;
};

} // namespace tavrel
