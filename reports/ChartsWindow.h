#pragma once

#include "reports/ChartData.h"
#include "reports/ChartFigures.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QChartView;
class QComboBox;
class QFileDialog;
class QPrintDialog;
class QTabWidget;

namespace tavrel {

struct AppContext;
class MessageBoxes;

// The "Charts" window: income and expenses month by month, expenses by account and the four
// kinds of income and expense for a chosen period, each beside last year's when the same
// company's ledger of the year before is in the folder. Modeless beside the main window; each
// chart can be printed or saved as PNG or PDF.
class ChartsWindow : public QWidget
{
    Q_OBJECT
public:
    ChartsWindow(const AppContext& context, MessageBoxes& messages, QWidget* parent = nullptr);

    // Reads the ledger's figures again (and last year's, if there) and redraws. Returns false,
    // after showing why, when the ledger cannot be read.
    bool Reload();

    QComboBox* StartMonthCombo() const { return m_start; }
    QComboBox* EndMonthCombo() const { return m_end; }
    QCheckBox* LastYearCheck() const { return m_lastYearCheck; }
    QTabWidget* Tabs() const { return m_tabs; }
    // The chart on the tab shown, and what it was drawn from.
    QChartView* currentView() const;
    const ChartData& currentData() const;
    const ChartData& data(int tab) const { return m_data[tab]; }

    // Save or print the chart shown. Throws ReportError naming the file when it cannot be
    // written.
    void savePngTo(const QString& path) const;
    void savePdfTo(const QString& path) const;
    // The file dialogs and the print dialog, opened without holding the caller.
    QFileDialog* SavePng();
    QFileDialog* SavePdf();
    QPrintDialog* PrintChart();

private:
    void buildControls();
    void redraw();
    void drawShown();
    QFileDialog* saveDialog(const QString& title, const QString& suffix, const QString& filter,
                            void (ChartsWindow::*write)(const QString&) const);

    const AppContext& m_context;
    MessageBoxes& m_messages;
    std::optional<ChartFigures> m_year;
    std::optional<ChartFigures> m_lastYear;
    ChartData m_data[3];
    QComboBox* m_start = nullptr;
    QComboBox* m_end = nullptr;
    QCheckBox* m_lastYearCheck = nullptr;
    QTabWidget* m_tabs = nullptr;
    QChartView* m_views[3] = {};
    bool m_drawn[3] = {};
};

} // namespace tavrel
