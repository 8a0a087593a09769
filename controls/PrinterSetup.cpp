#include "controls/PrinterSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QSettings>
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
    save();
}

namespace {

const QString group = QStringLiteral("Page Setup");

} // namespace

void PrinterSetup::save() const
{
    if (m_settingsFile.isEmpty())
        return;
    QDir().mkpath(QFileInfo(m_settingsFile).absolutePath());
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.beginGroup(group);
    const QPageSize size = m_pageLayout.pageSize();
    const QMarginsF margins = m_pageLayout.margins();
    settings.setValue(QStringLiteral("printer"), m_printerName);
    settings.setValue(QStringLiteral("pageSize"), int(size.id()));
    settings.setValue(QStringLiteral("sizeUnits"), int(size.definitionUnits()));
    settings.setValue(QStringLiteral("width"), size.definitionSize().width());
    settings.setValue(QStringLiteral("height"), size.definitionSize().height());
    settings.setValue(QStringLiteral("orientation"), int(m_pageLayout.orientation()));
    settings.setValue(QStringLiteral("marginUnits"), int(m_pageLayout.units()));
    settings.setValue(QStringLiteral("margins"), QVariantList{margins.left(), margins.top(),
                                                              margins.right(), margins.bottom()});
    settings.endGroup();
    settings.sync();
}

void PrinterSetup::keepInSettings(const QString& path)
{
    m_settingsFile = path;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(group);
    if (!settings.contains(QStringLiteral("pageSize")))
        return;
    const auto id = QPageSize::PageSizeId(settings.value(QStringLiteral("pageSize")).toInt());
    const QSizeF defined(settings.value(QStringLiteral("width")).toDouble(),
                         settings.value(QStringLiteral("height")).toDouble());
    const QPageSize size =
        id != QPageSize::Custom
            ? QPageSize(id)
            : QPageSize(defined,
                        QPageSize::Unit(settings.value(QStringLiteral("sizeUnits")).toInt()));
    const QVariantList m = settings.value(QStringLiteral("margins")).toList();
    const QPageLayout layout(
        size, QPageLayout::Orientation(settings.value(QStringLiteral("orientation")).toInt()),
        m.size() == 4
            ? QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble())
            : QMarginsF(),
        QPageLayout::Unit(settings.value(QStringLiteral("marginUnits")).toInt()));
    // A file another program (or a damaged disk) left unusable is passed over.
    if (!layout.isValid())
        return;
    m_printerName = settings.value(QStringLiteral("printer")).toString();
    m_pageLayout = layout;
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
