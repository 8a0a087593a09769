#pragma once

#include <QPageLayout>
#include <QString>

class QPageSetupDialog;
class QPrinter;
class QWidget;

namespace tavrel {

// The printer and page chosen with "Printer Setup", kept for the rest of the run as the
// platform's default printer would be: every later printout (the report preview, printing,
// export) starts from it. One per process, since it stands for that process-wide default.
class PrinterSetup
{
public:
    static PrinterSetup& shared();

    // Empty while the user has not chosen a printer: the platform's default is used.
    const QString& printerName() const { return m_printerName; }
    QPageLayout pageLayout() const { return m_pageLayout; }
    bool isChosen() const { return m_chosen; }

    // Gives `printer` the chosen printer and page; a printer left alone when nothing was chosen.
    void applyTo(QPrinter& printer) const;
    // Keeps the printer and page of `printer`, e.g. after a page setup made in the preview.
    void keepFrom(const QPrinter& printer);
    // Forgets the choice (tests start from the platform's default).
    void reset();

    // Opens the platform's page setup over `parent` without blocking; accepting it keeps the
    // choice. The dialog deletes itself when closed.
    QPageSetupDialog* OpenPageSetup(QWidget* parent);

private:
    PrinterSetup() = default;

    QString m_printerName;
    QPageLayout m_pageLayout;
    bool m_chosen = false;
};

} // namespace tavrel
