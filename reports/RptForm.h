#pragma once

#include "reports/PeriodReportGenerator.h"
#include "reports/ReportControl.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tavrel {

struct AppContext;
class MessageBoxes;
struct ReportState;
class StagingLock;

// The report window: the user picks a starting and an ending month for the period report named
// by the context's ReportName (the window's caption) and presses "&Generate Report", which stages
// the months and previews the report. For the income statement, "Beside &last year" sets the
// previous tax year's figures beside this year's, when that year's ledger of the same company is
// found (PreviousYear). Modeless beside the main window. It is built anew for every report; what
// generation keeps across reports lives in the ReportState it is given.
class RptForm : public QWidget
{
    Q_OBJECT
public:
    RptForm(const AppContext& context, MessageBoxes& messages, ReportState& state,
            QWidget* previewParent, QWidget* parent = nullptr);
    ~RptForm() override;

    QComboBox* StartMonthCombo() const { return m_start; }
    QComboBox* EndMonthCombo() const { return m_end; }
    QPushButton* GenReportButton() const { return m_generate; }
    QPushButton* SSCommand1() const { return m_cancel; }
    // "Beside last year": shown for the income statement only, enabled when last year's ledger
    // was found as the window opened.
    QCheckBox* LastYearCheck() const { return m_lastYearCheck; }
    // Last year's ledger found as the window opened, or empty.
    const QString& lastYearLedger() const { return m_lastYearLedger; }
    ReportControl& CrystalReport1() { return m_report; }
    PeriodReportGenerator& generator() { return m_generator; }
    bool isBlinking() const { return m_blink.isActive(); }

    // Refill the lists as the user enters them (also called by the focus events).
    void StartMonthComboGotFocus();
    void EndMonthComboGotFocus();
    // Stages the chosen months and previews the report; a failure is shown with the engine's
    // description and unloads the window.
    void GenReportButtonClick();
    void SSCommand1Click();
    // Hands the staged data to the report control and hides the window, which stays loaded.
    void PrintStagedReport(const QString& templateName, const QString& title);
    // Closes the window for good; it is deleted once control returns to the event loop.
    void Unload();

    // The lock on the staging file that keeps other programs on the data folder from staging
    // into it while this window uses it: held while the window is loaded, and let go once the
    // window is hidden and its preview (which keeps the rows it read) is closed. The report
    // menu hands it over from one window to the next.
    void holdStagingLock(std::unique_ptr<StagingLock> lock);
    std::unique_ptr<StagingLock> takeStagingLock();
    bool holdsStagingLock() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void findLastYear();
    // Last year's figures when the box is checked; when they cannot be read, says so and gives
    // none, and the report is made without them.
    std::optional<ChartFigures> readLastYear();
    void showProcessing();
    // Takes the staging file's lock when the window holds none (a window not opened through the
    // report menu, or one whose preview was closed); false when another program holds it.
    bool lockStaging();

    const AppContext& m_context;
    MessageBoxes& m_messages;
    PeriodReportGenerator m_generator;
    ReportControl m_report;
    QComboBox* m_start = nullptr;
    QComboBox* m_end = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_cancel = nullptr;
    QCheckBox* m_lastYearCheck = nullptr;
    QString m_lastYearLedger;
    QTimer m_blink;
    std::unique_ptr<StagingLock> m_stagingLock;
};

} // namespace tavrel
