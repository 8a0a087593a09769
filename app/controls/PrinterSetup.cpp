/*
 * Keeps one process-wide printer-and-page choice and hands it to each new QPrinter. keepFrom
 * records a printer's name and layout and marks the choice made. applyTo copies the choice in only
 * after that, and reset undoes it. OpenPageSetup joins them: the dialog's printer starts from
 * applyTo and, when accepted, goes back through keepFrom.
 */
#include "PrinterSetup.h"

#include <QPageSetupDialog>
#include <QPrinter>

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
    // The name is set only for native output, since a PDF printer has no printer name to take.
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

QPageSetupDialog* PrinterSetup::OpenPageSetup(QWidget* parent)
{
    // The dialog edits a printer of its own; the accepted connection owns it, so it lives
    // exactly as long as the dialog.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    applyTo(*printer);
    auto* dialog = new QPageSetupDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, printer] { keepFrom(*printer); });
    dialog->open();
    return dialog;
}

} // namespace tavrel
