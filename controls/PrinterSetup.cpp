#include "controls/PrinterSetup.h"

#include <QLocale>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include <memory>

namespace tavrel {

PrinterSetup& PrinterSetup::shared()
{
    static PrinterSetup setup;
    return setup;
}

void PrinterSetup::applyTo(QPrinter& printer) const
{
    if (!m_chosen)
        return;
    if (!m_printerName.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(m_printerName);
    printer.setPageLayout(m_pageLayout);
}

void PrinterSetup::keepFrom(const QPrinter& printer)
{
    m_printerName =
        printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    m_pageLayout = printer.pageLayout();
    m_chosen = true;
}

void PrinterSetup::reset()
{
    m_printerName.clear();
    m_pageLayout = QPageLayout();
    m_chosen = false;
}

QPageLayout PrinterSetup::defaultPageLayout()
{
    const QPageSize::PageSizeId paper =
        QLocale().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4 : QPageSize::Letter;
    return QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                       QPageLayout::Point);
}

QPageSetupDialog* PrinterSetup::runPageSetup(QPrinter& printer, QWidget* parent,
                                             std::function<void()> accepted)
{
    auto* dialog = new QPageSetupDialog(&printer, parent);
    // Qt puts the dialog's choices into the printer only when exec() returns Accepted (open()
    // and the accepted signal leave the printer as it was), so the dialog runs its own loop;
    // it starts from the event loop, so that the caller goes on at once.
    QTimer::singleShot(0, dialog, [dialog, accepted = std::move(accepted)] {
        const QPointer<QPageSetupDialog> guard(dialog);
        const int result = dialog->exec();
        if (!guard)
            return;
        dialog->deleteLater();
        if (result == QDialog::Accepted)
            accepted();
    });
    return dialog;
}

QPageSetupDialog* PrinterSetup::OpenPageSetup(QWidget* parent)
{
    // The dialog edits a printer of its own, kept alive by the callback for as long as the
    // dialog may use it. Nothing chosen yet: the dialog starts from the page reports start
    // from, not from the printer's least margins.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (m_chosen)
        applyTo(*printer);
    else
        printer->setPageLayout(defaultPageLayout());
    return runPageSetup(*printer, parent, [this, printer] { keepFrom(*printer); });
}

} // namespace tavrel
