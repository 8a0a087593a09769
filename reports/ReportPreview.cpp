/*
 * A window showing one report laid out from its template and data, with tools to print, set up the
 * page, export to PDF, CSV or an Excel workbook, turn pages and zoom. m_doc is laid out lazily:
 * the first page at once, the rest counted a slice at a time by a zero-interval timer, with the
 * view and page number refreshed after each slice. Anything needing all pages (the last page,
 * printing, PDF) makes pageCount() count the rest at once. A new page layout, from Page Setup or
 * the print dialog, lays m_doc out again and restarts the counting; m_printer's page layout is
 * kept equal to m_doc's.
 */
#include "reports/ReportPreview.h"

#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/PrinterSetup.h"
#include "controls/WaitCursor.h"
#include "reports/ReportError.h"
#include "reports/ReportExport.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPageView.h"
#include "reports/ReportPainter.h"
#include "reports/SaveFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavrel {

ReportPreview::ReportPreview(ReportTemplate tpl, ReportData data, QDate today,
                             MessageBoxes& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), m_tpl(std::move(tpl)), m_data(std::move(data)), m_today(today),
      m_messages(messages), m_printer(QPrinter::HighResolution)
{
    // The window deletes itself when closed, including when closed after a counting error.
    setAttribute(Qt::WA_DeleteOnClose);
    setHelpTopic(this, HelpTopic::ReportPreview);
    // The printer and page chosen in the setup window, if any, are where a report starts.
    const PrinterSetup& setup = PrinterSetup::shared();
    setup.applyTo(m_printer);
    // The lay() call does not lay out any page yet; a template error shows up in startCounting,
    // below.
    m_doc = ReportLayout::lay(
        m_tpl, m_data, setup.isChosen() ? setup.pageLayout() : ReportLayout::defaultPageLayout(),
        m_today);
    m_printer.setPageLayout(m_doc.pageLayout);
    m_printer.setDocName(m_doc.title);
    // Pages are laid out and painted only as they come into view.
    m_view = new ReportPageView(this);
    // The view keeps a pointer to m_doc; applyPageLayout assigns a new document into the same
    // member and then passes it again.
    m_view->setDocument(&m_doc);
    connect(m_view, &ReportPageView::currentPageChanged, this, &ReportPreview::showPageNumber);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(m_view);
    m_view->fitToWidth();
    startCounting();
}

void ReportPreview::startCounting()
{
    // The first page is laid out here, so that a report that cannot be laid out fails before
    // its window is shown; the other pages are counted a slice at a time while it is.
    m_doc.page(0);
    showPageNumber();
    // The timer is made once and reused when a new page layout restarts the counting.
    if (!m_counter) {
        m_counter = new QTimer(this);
        // With an interval of 0 each slice runs as soon as the event loop is free, so the window
        // stays responsive between slices.
        m_counter->setInterval(0);
        connect(m_counter, &QTimer::timeout, this, &ReportPreview::countSome);
    }
    if (m_doc.counted())
        m_counter->stop();
    else
        m_counter->start();
}

void ReportPreview::countSome()
{
    bool done = true;
    try {
        done = m_doc.countFor(25);
    } catch (const ReportError& e) {
        // A page that cannot be laid out ends the preview: the timer stops first, so no further
        // slice runs behind the message.
        m_counter->stop();
        m_messages.show(e.description());
        close();
        return;
    }
    if (done)
        m_counter->stop();
    // The view gets the new page total for its scroll range, and the page label its count.
    m_view->pagesCounted();
    showPageNumber();
}

int ReportPreview::pageCount() const
{
    // Counts every page not yet counted, in one go, under a wait cursor.
    WaitCursor wait;
    return m_doc.pageCount();
}

void ReportPreview::buildToolBar()
{
    auto* bar = new QToolBar(this);
    layout()->addWidget(bar);
    // Adds a tool bar action with its shortcut, and puts the shortcut's text in the tool tip:
    // "&Print... (Ctrl+P)".
    auto action = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text, this, slot);
        a->setShortcut(key);
        a->setToolTip(text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
        return a;
    };
    action(tr("&Print..."), QKeySequence::Print, &ReportPreview::PrintReport);
    action(tr("Page &Setup..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
           &ReportPreview::PageSetup);
    action(tr("&Export PDF..."), QKeySequence(Qt::CTRL | Qt::Key_E), &ReportPreview::ExportPdf)
        ->setIconText(tr("PDF"));
    action(tr("Save as &CSV..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
           &ReportPreview::ExportCsv)
        ->setIconText(tr("CSV"));
    action(tr("Save as E&xcel Workbook..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
           &ReportPreview::ExportWorkbook)
        ->setIconText(tr("Excel"));
    bar->addSeparator();
    // Short button texts keep the whole bar in view; tool tips give the full names.
    action(tr("First Page"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] {
        setCurrentPage(1);
    })->setIconText(tr("First"));
    action(tr("Previous Page"), QKeySequence(Qt::Key_PageUp), [this] {
        setCurrentPage(currentPage() - 1);
    })->setIconText(tr("Previous"));
    m_page = new QSpinBox(bar);
    m_page->setAccessibleName(tr("Page"));
    bar->addWidget(m_page);
    m_pages = new QLabel(bar);
    bar->addWidget(m_pages);
    connect(m_page, &QSpinBox::valueChanged, this, [this](int p) {
        // A value the view already shows is not scrolled to again.
        if (p != currentPage())
            setCurrentPage(p);
    });
    action(tr("Next Page"), QKeySequence(Qt::Key_PageDown), [this] {
        setCurrentPage(currentPage() + 1);
    })->setIconText(tr("Next"));
    action(tr("Last Page"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        setCurrentPage(pageCount());
    })->setIconText(tr("Last"));
    bar->addSeparator();
    action(tr("Zoom Out"), QKeySequence::ZoomOut, [this] {
        setZoomFactor(zoomFactor() / 1.25);
    })->setIconText(QStringLiteral("\u2212"));
    m_zoom = new QComboBox(bar);
    m_zoom->setAccessibleName(tr("Zoom"));
    m_zoom->addItems({tr("Fit Width"), tr("Whole Page"), QStringLiteral("50%"),
                      QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                      QStringLiteral("200%")});
    bar->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::activated, this, [this](int i) {
        if (i == 0)
            m_view->fitToWidth();
        else if (i == 1)
            m_view->fitInView();
        else
            m_view->setZoomFactor(m_zoom->itemText(i).chopped(1).toDouble() / 100);
    });
    action(tr("Zoom In"), QKeySequence::ZoomIn, [this] {
        setZoomFactor(zoomFactor() * 1.25);
    })->setIconText(QStringLiteral("+"));
    bar->addSeparator();
    action(tr("&Close"), QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void ReportPreview::showPageNumber()
{
    // The spin box is updated without emitting valueChanged, which would otherwise turn the page.
    const QSignalBlocker block(m_page);
    const int known = m_doc.pagesKnown();
    // The range is at least 1..1, even before any page is known.
    m_page->setRange(1, std::max(1, known));
    m_page->setValue(currentPage());
    m_pages->setText(m_doc.counted() ? tr(" of %1 ").arg(known)
                                     : tr(" of %1, counting... ").arg(known));
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::setCurrentPage(int page)
{
    if (page > m_doc.pagesKnown())
        pageCount(); // counts them all: the page asked for may be past those counted so far
    // Clamped to the pages known; with none known the view itself ignores the request.
    m_view->setCurrentPage(std::clamp(page, 1, std::max(1, m_doc.pagesKnown())));
    showPageNumber();
}

double ReportPreview::zoomFactor() const
{
    return m_view->zoomFactor();
}

void ReportPreview::setZoomFactor(double factor)
{
    // Keeps the zoom between 10% and 800%: zooming out from 0.1 gives 0.08, clamped back to 0.1.
    m_view->setZoomFactor(std::clamp(factor, 0.1, 8.0));
}

void ReportPreview::applyPageLayout(const QPageLayout& layout)
{
    // Laying out anew discards the counted pages; setDocument keeps the current page and
    // startCounting counts them again.
    m_doc = ReportLayout::lay(m_tpl, m_data, layout, m_today);
    m_printer.setPageLayout(layout);
    m_view->setDocument(&m_doc);
    startCounting();
}

void ReportPreview::exportPdfTo(const QString& path) const
{
    // A long report takes a while: its progress is shown, with Cancel, and the windows repaint
    // meanwhile (a window-modal progress dialog handles events as it is moved on).
    const int pages = int(m_doc.pageCount());
    QProgressDialog progress(tr("Exporting the report to PDF..."), tr("Cancel"), 0, pages,
                             const_cast<ReportPreview*>(this));
    progress.setWindowTitle(tr("Export PDF"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // Cancel makes the callback return false, which stops writePdf and leaves no file written.
    ReportPainter::writePdf(m_doc, path, [&](int done, int total) {
        progress.setLabelText(tr("Exporting page %1 of %2 to PDF...").arg(done).arg(total));
        progress.setValue(done);
        return !progress.wasCanceled();
    });
}

namespace {

// Qt's print dialog hands a CUPS printer the paper its driver defaults to (QPrintDialog::accept),
// whatever paper the printer held: the one chosen in Page Setup would be lost. A paper other than
// the driver's default was chosen in the dialog itself, and is kept.
void keepChosenPaper(QPrinter& printer, const QPageSize& chosen)
{
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    const QPageSize given = printer.pageLayout().pageSize();
    // Nothing is done when the printer already has the chosen paper, or when its paper differs
    // from the driver's default, which means it was picked in the dialog.
    if (given.isEquivalentTo(chosen) ||
        !given.isEquivalentTo(QPrinterInfo(printer).defaultPageSize()))
        return;
    printer.setPageSize(chosen);
}

} // namespace

QPrintDialog* ReportPreview::PrintReport()
{
    auto* dialog = new QPrintDialog(&m_printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Giving the dialog its maximum counts every page.
    dialog->setMinMax(1, pageCount());
    // Captured before the dialog can change the printer's paper, for keepChosenPaper.
    const QPageSize chosen = m_printer.pageLayout().pageSize();
    connect(dialog, &QDialog::accepted, this, [this, chosen] {
        keepChosenPaper(m_printer, chosen);
        printAsChosen();
    });
    dialog->open();
    return dialog;
}

void ReportPreview::printAsChosen()
{
    // Another paper or orientation chosen in the print dialog: the pages are laid out for it,
    // as the preview then shows them too.
    if (!m_printer.pageLayout().isEquivalentTo(m_doc.pageLayout))
        applyPageLayout(m_printer.pageLayout());
    // fromPage and toPage are 0 when all pages were chosen, as paintDocument expects.
    if (!ReportPainter::paintDocument(m_doc, m_printer, m_printer.fromPage(), m_printer.toPage()))
        m_messages.show(
            tr("The report could not be sent to the printer \"%1\".").arg(m_printer.printerName()));
}

QPageSetupDialog* ReportPreview::PageSetup()
{
    return PrinterSetup::runPageSetup(m_printer, this, [this] {
        // Run on acceptance: later previews start from this printer and page, and this report is
        // laid out again for it.
        PrinterSetup::shared().keepFrom(m_printer);
        applyPageLayout(m_printer.pageLayout());
    });
}

void ReportPreview::exportCsvTo(const QString& path) const
{
    ReportExport::writeCsv(m_tpl, m_data, m_today, path);
}

void ReportPreview::exportWorkbookTo(const QString& path) const
{
    ReportExport::writeXlsx(m_tpl, m_data, m_today, path);
}

QString ReportPreview::offeredPath(const QString& suffix) const
{
    // The suggested file name with its suffix, in the folder SaveFolder offers.
    return SaveFolder::offered(ReportExport::suggestedName(m_tpl, m_data, m_today) + u'.' + suffix);
}

QFileDialog* ReportPreview::saveDialog(const QString& title, const QString& suffix,
                                       const QString& filter,
                                       void (ReportPreview::*write)(const QString&) const)
{
    return SaveFolder::openDialog(
        this, m_messages, title,
        ReportExport::suggestedName(m_tpl, m_data, m_today) + u'.' + suffix, suffix, filter,
        [this, write](const QString& path) { (this->*write)(path); });
}

QFileDialog* ReportPreview::ExportPdf()
{
    return saveDialog(tr("Export PDF"), QStringLiteral("pdf"), tr("PDF files (*.pdf)"),
                      &ReportPreview::exportPdfTo);
}

QFileDialog* ReportPreview::ExportCsv()
{
    return saveDialog(tr("Save as CSV"), QStringLiteral("csv"), tr("CSV files (*.csv)"),
                      &ReportPreview::exportCsvTo);
}

QFileDialog* ReportPreview::ExportWorkbook()
{
    return saveDialog(tr("Save as Excel Workbook"), QStringLiteral("xlsx"),
                      tr("Excel workbooks (*.xlsx)"), &ReportPreview::exportWorkbookTo);
}

} // namespace tavrel
