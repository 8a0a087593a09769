#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>

class QPageSetupDialog;
class QPrinter;
class QWidget;

namespace tavrel {

// The printer and page chosen with "Printer Setup", kept as the platform's default printer would
// be: every later printout (the report preview, printing, export) starts from it, and once the
// program names a settings file of the user's (keepInSettings), the next start finds it again.
// One per process, since it stands for that process-wide default.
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
    // Forgets the choice for this run (tests start from the platform's default); a settings file
    // keeps what it holds.
    void reset();

    // Keeps every later choice in the settings file `path` (made with its folder when first
    // written), and takes the choice it holds now, if any. An empty path keeps choices for the
    // run only, as before any file was named.
    void keepInSettings(const QString& path);

    // Opens the platform's page setup over `parent` without holding the caller; accepting it
    // keeps the choice. The dialog is deleted once closed.
    QPageSetupDialog* OpenPageSetup(QWidget* parent);

    // The page printouts start from while nothing was chosen: the locale's paper size, portrait,
    // half-inch margins.
    static QPageLayout defaultPageLayout();

    // Shows the platform's page setup for `printer` over `parent` once control is back in the
    // event loop, and calls `accepted` after the choices were put into the printer. Returns the
    // dialog, which is deleted once closed.
    static QPageSetupDialog* runPageSetup(QPrinter& printer, QWidget* parent,
                                          std::function<void()> accepted);

private:
    PrinterSetup() = default;

    void save() const;

    QString m_printerName;
    QPageLayout m_pageLayout;
    bool m_chosen = false;
    QString m_settingsFile;
};

} // namespace tavrel
