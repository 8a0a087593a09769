/*
 * Draws laid-out pages, each made of lines holding text cells and rules, with positions in points
 * turned into device pixels by the device's logical dpi / 72. paintPage draws one page;
 * paintDocument and writePdf loop over pages and start a new page between two of them, never
 * before the first. writePdf paints into a QSaveFile, so the file on disk changes only when the
 * whole PDF is written and committed.
 */
#include "reports/ReportPainter.h"

#include "reports/ReportDocument.h"
#include "reports/ReportError.h"
#include "reports/ReportFont.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <map>

namespace tavrel::ReportPainter {

void paintPage(QPainter& painter, const ReportPage& page)
{
    QPaintDevice* device = painter.device();
    const double scale = device->logicalDpiX() / 72.0;
    const double scaleY = device->logicalDpiY() / 72.0;
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;
    };
    // Fonts and their metrics are cached per size and weight for this page only; the metrics are
    // taken on this device, so the measured widths match what is drawn.
    std::map<std::pair<double, bool>, Face> faces;
    painter.save();
    // Rules are 0.6 points wide, whatever the device.
    painter.setPen(QPen(Qt::black, 0.6 * scale));
    for (const ReportLine& line : page.lines) {
        auto it = faces.find({line.fontSize, line.bold});
        if (it == faces.end()) {
            const QFont f = ReportFont::font(line.fontSize, line.bold);
            it =
                faces.emplace(std::make_pair(line.fontSize, line.bold), Face{f, {f, device}}).first;
        }
        const Face& face = it->second;
        painter.setFont(face.font);
        // Wrapped rows step down by rowHeight when it is set, otherwise by the line's height.
        const double rowHeight = (line.rowHeight > 0 ? line.rowHeight : line.height) * scaleY;
        for (const ReportCell& cell : line.cells) {
            if (cell.text.isEmpty())
                continue;
            const double width = cell.width * scale;
            const QStringList rows = cell.wrapped.isEmpty() ? QStringList{cell.text} : cell.wrapped;
            for (int r = 0; r < rows.size(); ++r) {
                // Centres the text's ascent-to-descent band in its row: rowHeight 20, ascent 12
                // and descent 3 give a baseline 14.5 below the row's top.
                const double baseline =
                    line.y * scaleY + r * rowHeight +
                    (rowHeight + face.metrics.ascent() - face.metrics.descent()) / 2;
                const QString& text = rows[r];
                const double advance = face.metrics.horizontalAdvance(text);
                // Right-aligned text starts `width - advance` in, so that it ends at the cell's
                // right edge.
                const double x = cell.x * scale + (cell.alignRight ? width - advance : 0);
                // A 0.1% allowance lets rounding pass without any narrowing.
                if (advance <= width * 1.001) {
                    painter.drawText(QPointF(x, baseline), text);
                    continue;
                }
                // The layout measured the text to fit; should this device's face come out a
                // hair wider, the text is narrowed to the cell, never cut.
                painter.save();
                painter.translate(cell.x * scale, baseline);
                // Only the width is scaled; squeezed to the width of the cell, the text starts at
                // its left edge whichever way it is aligned.
                painter.scale(width / advance, 1.0);
                painter.drawText(QPointF(0, 0), text);
                painter.restore();
            }
        }
        for (const QLineF& rule : line.rules)
            painter.drawLine(QLineF(rule.x1() * scale, rule.y1() * scaleY, rule.x2() * scale,
                                    rule.y2() * scaleY));
    }
    painter.restore();
}

bool paintDocument(const ReportDocument& doc, QPagedPaintDevice& device, int from, int to)
{
    // 1-based print-dialog pages become 0-based; `to` past the end is cut to the last page.
    // Example: from 2, to 5 on 3 pages paints indexes 1 to 2.
    const int first = from > 0 ? from - 1 : 0;
    const int last = to > 0 ? std::min<int>(to, doc.pageCount()) - 1 : doc.pageCount() - 1;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int p = first; p <= last; ++p) {
        // begin() already opened the first page, so a new one is started only between pages.
        if (p > first)
            device.newPage();
        paintPage(painter, doc.page(p));
    }
    return painter.end();
}

bool writePdf(const ReportDocument& doc, const QString& path, const PageProgress& progress)
{
    // Written whole under a temporary name and only then put in place, so an existing file is
    // replaced by a complete PDF or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2.")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    bool painted = false;
    bool stopped = false;
    {
        // The writer and painter end with this block, before the file is either committed or
        // cancelled.
        QPdfWriter pdf(&file);
        pdf.setTitle(doc.title);
        pdf.setCreator(QStringLiteral("Tavrel"));
        // 600 dpi; paintPage scales everything by the device's dpi, so the layout does not change.
        pdf.setResolution(600);
        pdf.setPageLayout(doc.pageLayout);
        QPainter painter;
        painted = painter.begin(&pdf);
        // With no painter, no page is drawn and `painted` stays false, which leads to the throw
        // below.
        const int pages = painted ? int(doc.pageCount()) : 0;
        for (int p = 0; p < pages && !stopped; ++p) {
            if (p > 0)
                pdf.newPage();
            paintPage(painter, doc.page(p));
            // Asked after each page; a false answer ends the loop before the next page.
            stopped = progress && !progress(p + 1, pages);
        }
        if (painted)
            painted = painter.end();
    }
    if (stopped) {
        // The temporary file is discarded; any file already at `path` stays as it was.
        file.cancelWriting();
        return false;
    }
    if (!painted || !file.commit())
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2.")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    return true;
}

} // namespace tavrel::ReportPainter
