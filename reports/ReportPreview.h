#pragma once

#include "reports/ReportData.h"
#include "reports/ReportDocument.h"
#include "reports/ReportTemplate.h"

#include <QDate>
#include <QPrinter>
#include <QWidget>

class QComboBox;
class QFileDialog;
class QPageSetupDialog;
class QPrintDialog;
class QLabel;
class QSpinBox;
class QTimer;

namespace tavrel {

class MessageBoxes;
class ReportPageView;

// The report engine's preview window: shows the laid-out pages, turns and zooms them, prints
// through the platform's print dialog, changes the page setup (which lays the report out again)
// and exports a PDF file.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    // `today` is the date the pages say they were printed.
    ReportPreview(ReportTemplate tpl, ReportData data, QDate today, MessageBoxes& messages,
                  QWidget* parent = nullptr);

    const ReportDocument& document() const { return m_doc; }
    int currentPage() const;
    // Every page counted first (the preview shows the first while it counts the rest).
    int pageCount() const;
    void setCurrentPage(int page);
    double zoomFactor() const;
    void setZoomFactor(double factor);

    // Lays the report out again for another paper, orientation or margins.
    void applyPageLayout(const QPageLayout& layout);
    // Writes the pages to a PDF file, showing its progress in a dialog whose Cancel stops it
    // with nothing written. Throws ReportError.
    void exportPdfTo(const QString& path) const;
    // Writes the report as a table (CSV, or an .xlsx workbook). Throws ReportError.
    void exportCsvTo(const QString& path) const;
    void exportWorkbookTo(const QString& path) const;
    // The file name offered for a saved report, in the folder used last: "Income Statement
    // March - April 2004.xlsx".
    QString offeredPath(const QString& suffix) const;

    // The platform's dialogs, opened without holding the caller; accepting one prints (laid out
    // again for the paper and orientation chosen there), lays the report out for the page chosen
    // (kept for later reports too), or writes the PDF file.
    QPrintDialog* PrintReport();
    QPageSetupDialog* PageSetup();
    QFileDialog* ExportPdf();
    QFileDialog* ExportCsv();
    QFileDialog* ExportWorkbook();

private:
    void buildToolBar();
    QFileDialog* saveDialog(const QString& title, const QString& suffix, const QString& filter,
                            void (ReportPreview::*write)(const QString&) const);
    void printAsChosen();
    void showPageNumber();
    void startCounting();
    void countSome();

    ReportTemplate m_tpl;
    ReportData m_data;
    QDate m_today;
    MessageBoxes& m_messages;
    ReportDocument m_doc;
    QPrinter m_printer;
    ReportPageView* m_view = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pages = nullptr;
    QComboBox* m_zoom = nullptr;
    QTimer* m_counter = nullptr; // counts the pages a slice at a time while the window is shown
};

} // namespace tavrel
