#pragma once

#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace tavrel {

// A laid-out report: pages of lines, each line a row of cells, in points (1/72 inch) from the
// top left corner of the page's printable area. The painter draws it on any device; tests read
// it to see what a printed page holds.
struct ReportCell
{
    QString text;
    double x = 0;
    double width = 0;
    bool alignRight = false;
    // The text broken onto rows where it is wider than the cell; empty when it fits on one.
    QStringList wrapped;
};

struct ReportLine
{
    enum class Kind
    {
        Title,
        Subtitle,
        PageHeader,
        ColumnHeader,
        GroupHeader,
        Detail,
        Empty,
        GroupFooter,
        ReportTotal,
        PageFooter,
    };

    Kind kind = Kind::Detail;
    double y = 0;
    double height = 0;
    double rowHeight = 0; // one row of text; a line of wrapped cells holds several
    double fontSize = 9;
    bool bold = false;
    QList<ReportCell> cells;
    QList<QLineF> rules; // underlines and overlines, in page coordinates

    // The cells' texts, those that are not empty, joined by one blank.
    QString text() const;
};

struct ReportPage
{
    QList<ReportLine> lines;

    QStringList texts() const;
    QList<const ReportLine*> linesOf(ReportLine::Kind kind) const;
};

// Lays out the pages of a report one at a time, when they are wanted. The pages are counted as
// they are needed: a page asked for is counted up to; the count of all of them, by counting the
// rest at once or a slice at a time.
class ReportPageSource
{
public:
    virtual ~ReportPageSource() = default;
    // Every page counted first.
    virtual int pageCount() = 0;
    virtual ReportPage page(int index) = 0;
    virtual bool counted() const = 0;
    // The pages known to exist so far; all of them once counted.
    virtual int pagesKnown() const = 0;
    // Counts on for about `milliseconds`; true once every page is counted.
    virtual bool countFor(int milliseconds) = 0;
};

// The pages are laid out when they are asked for (kept for the few asked for last), so that a
// report of any length takes little memory and its first page is shown before the last is
// counted.
struct ReportDocument
{
    QString title;
    QPageLayout pageLayout; // paper, orientation and margins it was laid out for
    QSizeF pageSize;        // the printable area, in points
    std::shared_ptr<ReportPageSource> source;

    // The number of pages, counting them all first if they are not yet.
    int pageCount() const { return source ? source->pageCount() : 0; }
    bool counted() const { return !source || source->counted(); }
    int pagesKnown() const { return source ? source->pagesKnown() : 0; }
    bool countFor(int milliseconds) const { return !source || source->countFor(milliseconds); }
    // Page `index`, 0-based; its "{pages}" is the count once every page is counted (printing and
    // PDF count them first), a mark before.
    ReportPage page(int index) const { return source->page(index); }
    // Every page at once: for short reports and tests.
    QList<ReportPage> pages() const;
};

} // namespace tavrel
