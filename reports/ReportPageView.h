#pragma once

#include <QAbstractScrollArea>

namespace tavrel {

struct ReportDocument;

// Shows a report's pages one under the other, as on a desk, and paints only those in view: a
// report of thousands of pages costs no more to show than one of a few. It shows the pages
// counted so far; the preview tells it when more are.
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget* parent = nullptr);

    // The document shown; it must outlive the view or be replaced first.
    void setDocument(const ReportDocument* doc);
    int currentPage() const; // 1-based: the page at the top of the view
    void setCurrentPage(int page);
    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double factor);
    void fitToWidth();
    void fitInView();
    // More pages were counted (or all of them, which gives every page its page count).
    void pagesCounted();

signals:
    void currentPageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit
    {
        None,
        Width,
        Page
    };
    QSizeF pagePixels() const; // one page at the current zoom
    double pitch() const;      // from one page's top to the next
    void updateScrollBars();
    void refit();
    int pageInView() const;

    const ReportDocument* m_doc = nullptr;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    int m_current = 1;
    bool m_turning = false; // scrolling to a page asked for, not by the user
};

} // namespace tavrel
