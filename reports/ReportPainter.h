#pragma once

#include <functional>

class QPainter;
class QPagedPaintDevice;
class QString;

namespace tavrel {

struct ReportDocument;
struct ReportPage;

// Draws the laid-out pages on any paged device: the preview, a printer, a PDF file. The origin of
// the painter is the top left corner of the page's printable area.
namespace ReportPainter {

void paintPage(QPainter& painter, const ReportPage& page);
// Every page, or pages `from` to `to` (1-based, as a print dialog gives them; 0 means all).
// False when the device cannot be painted on (a printer or file that cannot be opened).
bool paintDocument(const ReportDocument& doc, QPagedPaintDevice& device, int from = 0, int to = 0);
// Told after each page is drawn how many of how many are done; false stops the work.
using PageProgress = std::function<bool(int done, int pages)>;
// Writes the document as a PDF file, replacing a file of that name only once it is complete.
// False, with nothing written, when `progress` stopped it. Throws ReportError when the file
// cannot be written.
bool writePdf(const ReportDocument& doc, const QString& path, const PageProgress& progress = {});

} // namespace ReportPainter
} // namespace tavrel
