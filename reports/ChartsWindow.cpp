/*
 * A modeless window that shows three charts of one ledger, one per tab, for a period picked in two
 * month lists, optionally beside the previous year. `Reload` reads this year's `ChartFigures` and,
 * when a previous ledger is found, last year's. `redraw` rebuilds all three `ChartData` values
 * from the combos and the check box and marks every tab undrawn. `drawShown` then builds a
 * `QChart` only for the visible tab, and the others are built when their tab is shown. Saving and
 * printing go through `currentView`, which draws the shown tab first, then paint it as a PNG, onto
 * a PDF page or onto a printer page.
 */
#include "reports/ChartsWindow.h"

#include "controls/CloseOnEscape.h"
#include "controls/HelpTopic.h"
#include "controls/MessageBoxes.h"
#include "controls/PrinterSetup.h"
#include "controls/WaitCursor.h"
#include "data/AppContext.h"
#include "data/EngineError.h"
#include "data/MonthTableSet.h"
#include "reports/MonthWalk.h"
#include "reports/PreviousYear.h"
#include "reports/ReportError.h"
#include "reports/SaveFolder.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace tavrel {

namespace {

// Builds the text carried by `ReportError`, with the path in the platform's native separators.
QString failure(const QString& path, const QString& why)
{
    return QStringLiteral("The chart could not be saved as \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// Draws the chart of `view` to fill the printable area of `device`, keeping its proportions.
void renderOnto(QChartView* view, QPainter& painter, const QRectF& area)
{
    const QSizeF size = view->size();
    // For example, a 900x600 view and a 1000x500 area scale to 750x500, centred with a 125-pixel
    // margin left and right.
    QRectF target(QPointF(), size.scaled(area.size(), Qt::KeepAspectRatio));
    target.moveCenter(area.center());
    // The view's viewport is painted as it currently is on screen, at its current size.
    view->render(&painter, target, view->viewport()->rect());
}

// The page chosen in the shared page setup; before any was chosen, the default page turned
// landscape, which suits a chart wider than high.
QPageLayout chartPage()
{
    const PrinterSetup& setup = PrinterSetup::shared();
    if (setup.isChosen())
        return setup.pageLayout();
    QPageLayout page = PrinterSetup::defaultPageLayout();
    page.setOrientation(QPageLayout::Landscape);
    return page;
}

} // namespace

ChartsWindow::ChartsWindow(const AppContext& context, MessageBoxes& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_messages(messages)
{
    setWindowTitle(QStringLiteral("Charts"));
    setHelpTopic(this, HelpTopic::Charts);
    // Closing the window destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    resize(900, 620);
    CloseOnEscape(this);
}

void ChartsWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    auto* fromLabel = new QLabel(tr("&From"), this);
    m_start = new QComboBox(this);
    m_start->setObjectName(QStringLiteral("StartMonthCombo"));
    auto* toLabel = new QLabel(tr("&To"), this);
    m_end = new QComboBox(this);
    m_end->setObjectName(QStringLiteral("EndMonthCombo"));
    // Both combos list the twelve months January first, so index i is month i+1; the period itself
    // is later worked out from the combo texts.
    for (int m = 1; m <= 12; ++m) {
        m_start->addItem(MonthTableSet::of(MonthIndex(m)).longName);
        m_end->addItem(MonthTableSet::of(MonthIndex(m)).longName);
    }
    // Index 11 is December, so the window opens on the whole year.
    m_end->setCurrentIndex(11);
    fromLabel->setBuddy(m_start);
    toLabel->setBuddy(m_end);
    m_lastYearCheck = new QCheckBox(tr("Beside &last year"), this);
    m_lastYearCheck->setObjectName(QStringLiteral("LastYearCheck"));
    period->addWidget(fromLabel);
    period->addWidget(m_start);
    period->addWidget(toLabel);
    period->addWidget(m_end);
    period->addSpacing(20);
    period->addWidget(m_lastYearCheck);
    period->addStretch();
    layout->addLayout(period);

    m_tabs = new QTabWidget(this);
    const QString names[] = {tr("&Month by Month"), tr("Expenses by &Account"), tr("By &Kind")};
    for (int i = 0; i < 3; ++i) {
        // Each view starts with an empty chart, which `drawShown` replaces.
        m_views[i] = new QChartView(new QChart, m_tabs);
        m_views[i]->setRenderHint(QPainter::Antialiasing);
        m_tabs->addTab(m_views[i], names[i]);
    }
    layout->addWidget(m_tabs, 1);
    // Switching tabs draws the newly shown chart if it is out of date.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { drawShown(); });

    auto* buttons = new QDialogButtonBox(this);
    // Adds an action-role button to the box and connects its click to `slot`.
    auto button = [&](const QString& text, auto slot) {
        QPushButton* b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    button(tr("&Print..."), [this] { PrintChart(); });
    button(tr("Save as P&NG..."), [this] { SavePng(); });
    button(tr("Save as P&DF..."), [this] { SavePdf(); });
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(buttons);

    // The period can only run forward: an ending month before the start is moved up to it.
    connect(m_start, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Moving the other combo fires that combo's own handler, which also calls `redraw`.
        if (m_end->currentIndex() < i)
            m_end->setCurrentIndex(i);
        redraw();
    });
    connect(m_end, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_start->currentIndex() > i)
            m_start->setCurrentIndex(i);
        redraw();
    });
    // Toggling the box rebuilds the data, so the last-year series are added or removed.
    connect(m_lastYearCheck, &QCheckBox::toggled, this, &ChartsWindow::redraw);
}

bool ChartsWindow::Reload()
{
    WaitCursor wait;
    try {
        m_year = ChartFigures::read(m_context.ledgerPath());
        // Last year's figures are dropped first, so a folder without the previous ledger keeps
        // none from an earlier load.
        m_lastYear.reset();
        const QString last = PreviousYear::ledgerOf(m_context);
        if (!last.isEmpty())
            m_lastYear = ChartFigures::read(last);
    } catch (const EngineError& e) {
        // Clearing `m_year` makes later redraws from the combos or the check box do nothing until
        // a `Reload` succeeds.
        m_year.reset();
        m_messages.show(e.description(), MsgButtons::Ok, MsgIcon::None);
        return false;
    }
    const bool hasLastYear = m_lastYear.has_value();
    m_lastYearCheck->setEnabled(hasLastYear);
    // Unchecking emits `toggled`, which redraws, if the box was checked.
    if (!hasLastYear)
        m_lastYearCheck->setChecked(false);
    bool isYear = false;
    // The tax year is text; "2023" gives the label "Beside last year (2022)", and a non-numeric
    // year leaves the plain label.
    const int year = m_year->taxYear().toInt(&isYear);
    m_lastYearCheck->setText(isYear ? tr("Beside &last year (%1)").arg(year - 1)
                                    : tr("Beside &last year"));
    m_lastYearCheck->setToolTip(
        hasLastYear ? QString()
                    : tr("There is no ledger of %1 for the year before in this folder.")
                          .arg(m_year->company()));
    redraw();
    return true;
}

void ChartsWindow::redraw()
{
    if (!m_year)
        return;
    const QList<MonthIndex> months =
        MonthWalk::months(m_start->currentText(), m_end->currentText());
    // Last year's figures are passed only when the box is checked and they were read.
    const ChartFigures* last = m_lastYearCheck->isChecked() && m_lastYear ? &*m_lastYear : nullptr;
    try {
        m_data[0] = ChartData::monthly(*m_year, last, months);
        m_data[1] = ChartData::expensesByAccount(*m_year, months, last);
        m_data[2] = ChartData::groups(*m_year, months, last);
    } catch (const std::overflow_error&) {
        // The charts on screen are left as they were last drawn.
        m_messages.show(tr("The charts cannot be drawn: a total is beyond the largest amount "
                           "that can be kept."),
                        MsgButtons::Ok, MsgIcon::None);
        return;
    }
    const QString range =
        MonthWalk::DateRange(m_start->currentText(), m_end->currentText(), m_year->taxYear());
    // A whole year keeps the title from `ChartData::monthly`; a shorter period replaces it, for
    // example with "Income and Expenses, March - May, 2023".
    if (months.size() < 12)
        m_data[0].title = QStringLiteral("Income and Expenses, ") + range;
    m_data[1].title += QStringLiteral(", ") + range;
    m_data[2].title += QStringLiteral(", ") + range;
    // Only the chart in view is drawn now; the others when their tab is first shown.
    for (bool& d : m_drawn)
        d = false;
    drawShown();
}

void ChartsWindow::drawShown()
{
    // `currentIndex` gives -1 when a tab widget has no current page, so the index is held at 0 or
    // above.
    const int i = std::max(0, m_tabs->currentIndex());
    if (m_drawn[i])
        return;
    // `setChart` gives ownership of the previous chart back to the caller, so the old chart is
    // deleted here after the swap.
    QChart* old = m_views[i]->chart();
    m_views[i]->setChart(m_data[i].draw());
    delete old;
    m_drawn[i] = true;
}

QChartView* ChartsWindow::currentView() const
{
    // Draws the shown tab from a const accessor, so saving or printing a tab that has not been
    // drawn yet still gets its chart.
    const_cast<ChartsWindow*>(this)->drawShown();
    return m_views[std::max(0, m_tabs->currentIndex())];
}

const ChartData& ChartsWindow::currentData() const
{
    return m_data[std::max(0, m_tabs->currentIndex())];
}

void ChartsWindow::savePngTo(const QString& path) const
{
    // `grab` renders the widget at its on-screen size, and a failed save becomes a `ReportError`.
    if (!currentView()->grab().save(path, "PNG"))
        throw ReportError(failure(path, tr("the file could not be written.")));
}

void ChartsWindow::savePdfTo(const QString& path) const
{
    QPdfWriter pdf(path);
    pdf.setPageLayout(chartPage());
    pdf.setTitle(currentData().title);
    pdf.setCreator(QStringLiteral("Tavrel"));
    QPainter painter;
    if (!painter.begin(&pdf))
        throw ReportError(failure(path, tr("the file could not be written.")));
    // The target area is the page's paint rectangle at the writer's resolution, taken by size and
    // placed at the origin.
    renderOnto(currentView(), painter,
               QRectF(QPointF(), pdf.pageLayout().paintRectPixels(pdf.resolution()).size()));
    painter.end();
}

QFileDialog* ChartsWindow::saveDialog(const QString& title, const QString& suffix,
                                      const QString& filter,
                                      void (ChartsWindow::*write)(const QString&) const)
{
    // The suggested file name comes from the title: commas are removed and characters not allowed
    // in file names become '-'; "Income and Expenses, March - May, 2023" gives "Income and
    // Expenses March - May 2023.pdf".
    QString name = currentData().title;
    name.remove(u',');
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, u'-');
    // The path chosen in the dialog is passed to `write`, a pointer to `savePngTo` or `savePdfTo`.
    return SaveFolder::openDialog(this, m_messages, title, name + u'.' + suffix, suffix, filter,
                                  [this, write](const QString& path) { (this->*write)(path); });
}

QFileDialog* ChartsWindow::SavePng()
{
    return saveDialog(tr("Save Chart as PNG"), QStringLiteral("png"), tr("PNG images (*.png)"),
                      &ChartsWindow::savePngTo);
}

QFileDialog* ChartsWindow::SavePdf()
{
    return saveDialog(tr("Save Chart as PDF"), QStringLiteral("pdf"), tr("PDF files (*.pdf)"),
                      &ChartsWindow::savePdfTo);
}

QPrintDialog* ChartsWindow::PrintChart()
{
    // The printer is on the heap because the dialog outlives this call.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    PrinterSetup::shared().applyTo(*printer);
    printer->setPageLayout(chartPage());
    printer->setDocName(currentData().title);
    auto* dialog = new QPrintDialog(printer, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself when closed, and its `destroyed` signal then frees the printer.
    connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    // Painting happens only when the dialog is accepted, using the printer as it was left by the
    // dialog.
    connect(dialog, &QDialog::accepted, this, [this, printer] {
        QPainter painter;
        if (!painter.begin(printer)) {
            m_messages.show(tr("The chart could not be sent to the printer \"%1\".")
                                .arg(printer->printerName()));
            return;
        }
        // This path uses the full paint rectangle, offset included, whereas the PDF path places
        // the area at the origin.
        renderOnto(currentView(), painter,
                   printer->pageLayout().paintRectPixels(printer->resolution()));
        painter.end();
    });
    // `open` shows the dialog window-modal and returns at once, so the caller is not held.
    dialog->open();
    return dialog;
}

} // namespace tavrel
