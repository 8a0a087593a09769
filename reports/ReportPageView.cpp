/*
 * Pages are stacked one under another with `gap` pixels around them, so page p (0-based) starts at
 * gap + p * pitch() in scroll coordinates. The zoom is either set directly or, in Fit::Width and
 * Fit::Page, worked out again by refit() on every resize. Every change to the zoom, the document
 * or the size first notes the current page and then scrolls back to it, because pitch() changes
 * with the zoom. m_turning tells apart a scroll this class asked for from one made by the user.
 * Example: a 612 x 792 point page at 96 dpi and zoom 1 is 816 x 1056 pixels, giving a pitch of
 * 1068.
 */
#include "reports/ReportPageView.h"

#include "reports/ReportDocument.h"
#include "reports/ReportError.h"
#include "reports/ReportPainter.h"

#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace tavrel {

namespace {

constexpr int gap = 12; // around and between the pages, in pixels

} // namespace

ReportPageView::ReportPageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPageView::setDocument(const ReportDocument* doc)
{
    // The page in view is kept when one document replaces another; the first document starts on
    // page 1.
    const int page = m_doc ? currentPage() : 1;
    m_doc = doc;
    refit();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::pagesCounted()
{
    updateScrollBars();
    viewport()->update();
}

QSizeF ReportPageView::pagePixels() const
{
    if (!m_doc)
        return {};
    const QSizeF points = m_doc->pageLayout.fullRectPoints().size();
    // Points are 1/72 inch, so points * dpi / 72 gives pixels at zoom 1: 612 pt at 96 dpi is 816
    // px. X and Y each use their own dpi.
    const double scale = logicalDpiX() / 72.0 * m_zoom;
    return {points.width() * scale, points.height() * logicalDpiY() / 72.0 * m_zoom};
}

double ReportPageView::pitch() const
{
    return pagePixels().height() + gap;
}

void ReportPageView::updateScrollBars()
{
    const int pages = m_doc ? m_doc->pagesKnown() : 0;
    const QSizeF page = pagePixels();
    // The gap appears once more below the last page: 3 pages of 1056 px give 3 * 1068 + 12 = 3216.
    const double height = pages * pitch() + gap;
    const double width = page.width() + 2 * gap;
    // The range is the content size less the viewport, never below 0, so a document that fits has
    // nothing to scroll.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // An arrow click moves a twentieth of a page.
    verticalScrollBar()->setSingleStep(std::max(1, int(page.height() / 20)));
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportPageView::refit()
{
    if (m_doc) {
        const QSizeF points = m_doc->pageLayout.fullRectPoints().size();
        const double w = points.width() * logicalDpiX() / 72.0;
        const double h = points.height() * logicalDpiY() / 72.0;
        // The zoom at which the page's width fills the viewport less the gaps: an 840 px wide
        // viewport and an 816 px page give (840 - 24) / 816 = 1.0. The 0.05 floor keeps the zoom
        // positive in a tiny viewport; Fit::None leaves m_zoom as it was set.
        const double byWidth = (viewport()->width() - 2.0 * gap) / w;
        const double byHeight = (viewport()->height() - 2.0 * gap) / h;
        if (m_fit == Fit::Width)
            m_zoom = std::max(0.05, byWidth);
        else if (m_fit == Fit::Page)
            m_zoom = std::max(0.05, std::min(byWidth, byHeight));
    }
    updateScrollBars();
}

int ReportPageView::currentPage() const
{
    if (!m_doc || m_doc->pagesKnown() == 0)
        return 0;
    // m_current may lie past the pages of a shorter document that replaced a longer one, so it is
    // clamped.
    return std::clamp(m_current, 1, m_doc->pagesKnown());
}

int ReportPageView::pageInView() const
{
    // The page that holds the line a third down the view.
    const double y = verticalScrollBar()->value() + viewport()->height() / 3.0 - gap;
    // Example: scroll value 2000 and a 600 px viewport give y = 2000 + 200 - 12 = 2188; 2188 /
    // 1068 = 2.05, so page 3.
    return int(y / pitch()) + 1;
}

void ReportPageView::setCurrentPage(int page)
{
    if (!m_doc || m_doc->pagesKnown() == 0)
        return;
    m_current = std::clamp(page, 1, m_doc->pagesKnown());
    // Without the flag, scrollContentsBy would reset m_current from pageInView() in the middle of
    // the jump.
    m_turning = true;
    // Scroll value (p - 1) * pitch puts the gap above page p at the top of the view.
    verticalScrollBar()->setValue(int((m_current - 1) * pitch()));
    m_turning = false;
    emit currentPageChanged();
}

void ReportPageView::setZoomFactor(double factor)
{
    // Noted before the zoom changes, because the scroll position of every page moves with the new
    // pitch.
    const int page = currentPage();
    m_fit = Fit::None;
    m_zoom = factor;
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::fitToWidth()
{
    const int page = currentPage();
    m_fit = Fit::Width;
    refit();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::fitInView()
{
    const int page = currentPage();
    m_fit = Fit::Page;
    refit();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = currentPage();
    refit();
    setCurrentPage(page);
}

void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (m_turning)
        return;
    m_current = pageInView(); // the user scrolled
    emit currentPageChanged();
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    if (!m_doc || m_doc->pagesKnown() == 0)
        return;
    QPainter painter(viewport());
    const QSizeF page = pagePixels();
    // A page narrower than the viewport is centred; a wider one starts one gap in and moves with
    // the horizontal scroll bar.
    const double x0 = std::max(double(gap), (viewport()->width() - page.width()) / 2) -
                      horizontalScrollBar()->value();
    const double top = verticalScrollBar()->value();
    // The first page whose sheet can reach into view; the loop stops at the first page below the
    // view, so only visible pages are laid out and painted.
    const int first = std::max(0, int((top - gap) / pitch()));
    const QRectF paintRect = m_doc->pageLayout.paintRectPoints();
    const QSizeF full = m_doc->pageLayout.fullRectPoints().size();
    for (int p = first; p < m_doc->pagesKnown(); ++p) {
        const double y = gap + p * pitch() - top;
        if (y > viewport()->height())
            break;
        const QRectF sheet(x0, y, page.width(), page.height());
        // A translucent shadow 3 px down and right of the sheet.
        painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 60));
        painter.fillRect(sheet, Qt::white);
        painter.save();
        painter.setClipRect(sheet);
        painter.translate(sheet.topLeft());
        // The painter is scaled from the page at zoom 1 down or up to the sheet, then its origin
        // is moved to the printable area, the origin ReportPainter draws from.
        painter.scale(page.width() / (full.width() * logicalDpiX() / 72.0),
                      page.height() / (full.height() * logicalDpiY() / 72.0));
        painter.translate(paintRect.left() * logicalDpiX() / 72.0,
                          paintRect.top() * logicalDpiY() / 72.0);
        try {
            // page(p) lays the page out when it is first asked for and may throw there.
            ReportPainter::paintPage(painter, m_doc->page(p));
        } catch (const ReportError&) {
            // Reported where the pages are counted (the preview); nothing to paint here.
            painter.restore();
            return;
        }
        painter.restore();
    }
}

} // namespace tavrel
