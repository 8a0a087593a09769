#include "reports/ReportLayout.h"

#include "controls/PrinterSetup.h"
#include "reports/ReportBands.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"
#include "reports/ReportFont.h"
#include "reports/ReportTemplate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QRect>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tavrel::ReportLayout {

namespace {

using Kind = ReportLine::Kind;

constexpr double columnGap = 8;
constexpr double footerHeight = 18;
constexpr double minimumTextWidth = 36; // a text column keeps room for a few letters a row

struct LineStyle
{
    double fontSize;
    bool bold;
    double height;
};

LineStyle styleOf(Kind kind)
{
    switch (kind) {
    case Kind::Title:
        return {15, true, 22};
    case Kind::Subtitle:
        return {11, false, 16};
    case Kind::PageHeader:
        return {9, false, 13};
    case Kind::ColumnHeader:
        return {9, true, 16};
    case Kind::GroupHeader:
        return {10, true, 19};
    case Kind::Detail:
        return {9, false, 12.5};
    case Kind::Empty:
        return {9, false, 8};
    case Kind::GroupFooter:
        return {9, true, 18};
    case Kind::ReportTotal:
        return {10, true, 17};
    case Kind::PageFooter:
        return {8, false, 12};
    }
    return {9, false, 12};
}

class Layouter : public ReportPageSource
{
public:
    Layouter(const ReportTemplate& tpl, const ReportData& data, QSizeF printable, QDate today)
        : m_tpl(tpl), m_data(data), m_size(printable), m_today(today), m_bands(m_tpl, m_data, today)
    {
        for (const auto& c : tpl.columns)
            m_fieldIndex << data.indexOf(c.field);
        placeColumns();
        m_title = tpl.name;
        for (const auto& h : tpl.pageHeader)
            if (h.style == ReportTemplate::Style::Title) {
                m_title = resolve(h.text, nullptr);
                break;
            }
    }

    // The widest text the values of a column that is not wrapped may print, in points: every
    // figure whole, the totals (at most the sum of all magnitudes) in the totals' bold face.
    double neededWidth(int column) const
    {
        const auto& c = m_tpl.columns[column];
        const ReportData::ColumnFacts facts = m_data.factsOf(c.field);
        const LineStyle heading = styleOf(Kind::ColumnHeader);
        double need = ReportFont::width(c.caption, heading.fontSize, heading.bold);
        const LineStyle detail = styleOf(Kind::Detail);
        switch (c.format) {
        case ReportTemplate::Format::Text: {
            // Room for the longest word, so that rows break between words (a reference number
            // is one word), but no more than a third of the line: longer words are broken.
            const double word = std::min(
                ReportFont::width(facts.longest, detail.fontSize, detail.bold), m_size.width() / 3);
            return std::max({need, word, minimumTextWidth});
        }
        case ReportTemplate::Format::Amount: {
            Currency total = facts.total;
            bool negative = facts.negative;
            for (const auto& t : m_tpl.totals)
                for (const auto& amount : t.amounts)
                    if (!amount.info.isEmpty() && m_tpl.columnOf(amount.column) == column) {
                        const Currency a = amountOf(m_data.info.value(amount.info));
                        negative = negative || a < Currency();
                        total = std::max(total, magnitudeOf(a));
                    }
            const QString sign = negative ? QStringLiteral("-") : QString();
            const LineStyle totals = styleOf(Kind::ReportTotal);
            need = std::max(need, ReportFont::width(sign + formatAmount(facts.largest),
                                                    detail.fontSize, detail.bold));
            return std::max(
                need, ReportFont::width(sign + formatAmount(total), totals.fontSize, totals.bold));
        }
        case ReportTemplate::Format::Date:
            if (facts.longest.isEmpty())
                return need;
            return std::max(need, ReportFont::width(QDate(2000, 12, 28).toString(m_tpl.datePattern),
                                                    detail.fontSize, detail.bold));
        case ReportTemplate::Format::Integer:
            // Digits are all as wide: the longest number, as zeros.
            return std::max(need, ReportFont::width(QString(facts.longest.size(), u'0'),
                                                    detail.fontSize, detail.bold));
        }
        return need;
    }

    static Currency magnitudeOf(Currency a)
    {
        try {
            return a < Currency() ? -a : a;
        } catch (const std::overflow_error&) {
            return Currency::fromStored(std::numeric_limits<qint64>::max());
        }
    }

    static Currency amountOf(const QVariant& v) { return ReportBands::amountOf(v); }

    // Columns take their share of the line by the template's weights, but a column of figures
    // never less than its widest figure needs: the text columns give way, and wrap.
    void placeColumns()
    {
        const int n = int(m_tpl.columns.size());
        const double usable = std::max(0.0, m_size.width() - columnGap * double(n - 1));
        double weights = 0, textWeights = 0;
        QList<double> need, width;
        for (int c = 0; c < n; ++c) {
            const auto& col = m_tpl.columns[c];
            weights += col.width;
            if (col.format == ReportTemplate::Format::Text)
                textWeights += col.width;
            need << neededWidth(c);
        }
        auto textRoom = [&] {
            double fixed = 0;
            for (int c = 0; c < n; ++c)
                if (m_tpl.columns[c].format != ReportTemplate::Format::Text)
                    fixed += width[c];
            return usable - fixed;
        };
        auto textNeed = [&] {
            double sum = 0;
            for (int c = 0; c < n; ++c)
                if (m_tpl.columns[c].format == ReportTemplate::Format::Text)
                    sum += need[c];
            return sum;
        };
        for (int c = 0; c < n; ++c)
            width << std::max(need[c], usable * m_tpl.columns[c].width / weights);
        if (textRoom() < textNeed())
            for (int c = 0; c < n; ++c)
                if (m_tpl.columns[c].format != ReportTemplate::Format::Text)
                    width[c] = need[c];
        // Each text column its longest word, and what is left by the weights.
        const double spare = std::max(0.0, textRoom() - textNeed());
        for (int c = 0; c < n; ++c)
            if (m_tpl.columns[c].format == ReportTemplate::Format::Text)
                width[c] = need[c] + spare * m_tpl.columns[c].width / textWeights;
        // A page too narrow even for that: every column in proportion; the lines whose figures
        // then do not fit are printed in a smaller face.
        double total = 0;
        for (double w : std::as_const(width))
            total += w;
        const double squeeze = total > usable && total > 0 ? usable / total : 1.0;
        m_figuresFit = squeeze == 1.0;
        double x = 0;
        for (int c = 0; c < n; ++c) {
            m_columnX << x;
            m_columnWidth << width[c] * squeeze;
            x += width[c] * squeeze + columnGap;
        }
    }

    // Cells that are not wrapped must show their whole text: the line's face is made smaller
    // until each fits its cell. Then the wrapped cells are broken into rows in that face.
    void fit(ReportLine& l, const QList<bool>& wraps) const
    {
        double scale = 1.0;
        for (int i = 0; i < l.cells.size(); ++i) {
            const ReportCell& cell = l.cells[i];
            if (wraps.value(i) || cell.text.isEmpty())
                continue;
            const double w = ReportFont::width(cell.text, l.fontSize, l.bold);
            if (w > cell.width)
                scale = std::min(scale, cell.width / w * 0.98);
        }
        if (scale < 1.0)
            l.fontSize *= scale;
        int rows = 1;
        for (int i = 0; i < l.cells.size(); ++i) {
            ReportCell& cell = l.cells[i];
            if (!wraps.value(i) || cell.text.isEmpty())
                continue;
            const QStringList parts = ReportFont::wrap(cell.text, cell.width, l.fontSize, l.bold);
            if (parts.size() > 1) {
                cell.wrapped = parts;
                rows = std::max(rows, int(parts.size()));
            }
        }
        l.rowHeight = l.height;
        l.height = l.rowHeight * rows;
    }

    // Counting the pages: every row laid out once, keeping of the lines only where each page
    // starts, as the state before the row that began it (so a page is laid out again from just
    // before its first line). Goes on from where it stopped until `enough` says so after a row
    // (given the page counting has reached), or to the end; true once every page is counted.
    bool countOn(const std::function<bool(int)>& enough)
    {
        if (m_counted)
            return true;
        State kept = std::exchange(m_state, std::move(m_counting));
        m_target = -1;
        if (m_state.page < 0)
            startPage();
        bool stopped = false;
        try {
            m_data.readRows(m_state.row, [&](const QVariantList& row) {
                State before = m_state;
                addRow(row);
                ++m_state.row;
                if (m_state.page != before.page)
                    m_snapshots << std::move(before);
                stopped = enough(m_state.page);
                return !stopped;
            });
            if (!stopped) {
                closeGroups(0);
                addTotals();
                m_pageCount = m_state.page + 1;
                m_counted = true;
            }
        } catch (...) {
            m_counting = std::exchange(m_state, std::move(kept));
            throw;
        }
        m_counting = std::exchange(m_state, std::move(kept));
        return m_counted;
    }

    bool counted() const override { return m_counted; }
    int pagesKnown() const override { return m_counted ? m_pageCount : m_counting.page + 1; }

    bool countFor(int milliseconds) override
    {
        QElapsedTimer t;
        t.start();
        int rows = 0;
        return countOn([&](int) { return ++rows % 64 == 0 && t.elapsed() >= milliseconds; });
    }

    int pageCount() override
    {
        countOn([](int) { return false; });
        return m_pageCount;
    }

    ReportPage page(int index) override
    {
        // Counted at least to the page after it: it exists, and where it starts is known.
        countOn([&](int page) { return page > index; });
        for (const auto& [i, p] : std::as_const(m_cache))
            if (i == index)
                return finished(p, index);
        ReportPage p = pageAt(index);
        m_cache.prepend({index, p});
        if (m_cache.size() > 6) // the pages in view and their neighbours
            m_cache.removeLast();
        return finished(p, index);
    }

    // Page `index` (0-based) without its page numbers, laid out again from the last state kept
    // before it began.
    ReportPage pageAt(int index)
    {
        m_target = index;
        m_lines.clear();
        m_state = {};
        const State* from = nullptr;
        for (const State& s : std::as_const(m_snapshots)) {
            if (s.page >= index)
                break;
            from = &s;
        }
        if (from) {
            m_state = *from;
        } else {
            startPage();
        }
        bool past = false;
        m_data.readRows(m_state.row, [&](const QVariantList& row) {
            addRow(row);
            ++m_state.row;
            past = m_state.page > index;
            return !past;
        });
        if (!past) {
            closeGroups(0);
            addTotals();
        }
        ReportPage page{m_lines};
        m_lines.clear();
        m_target = -1;
        return page;
    }

    const QString& title() const { return m_title; }
    QSizeF printable() const { return m_size; }

private:
    QString resolve(const QString& text, const QVariantList* row) const
    {
        return m_bands.resolve(text, row);
    }

    QString cellText(int column, const QVariantList& row) const
    {
        const int i = m_fieldIndex[column];
        const QVariant& v = row.at(i);
        if (!v.isValid())
            return {};
        switch (m_tpl.columns[column].format) {
        case ReportTemplate::Format::Amount:
            return formatAmount(v.metaType() == QMetaType::fromType<Currency>()
                                    ? v.value<Currency>()
                                    : Currency::fromStored(v.toLongLong()));
        case ReportTemplate::Format::Date:
            return v.metaType() == QMetaType::fromType<QDate>()
                       ? v.toDate().toString(m_tpl.datePattern)
                       : v.toString();
        case ReportTemplate::Format::Integer:
            return QString::number(v.toLongLong());
        case ReportTemplate::Format::Text:
            return v.toString();
        }
        return {};
    }

    ReportLine line(Kind kind) const
    {
        const LineStyle s = styleOf(kind);
        ReportLine l;
        l.kind = kind;
        l.fontSize = s.fontSize;
        l.bold = s.bold;
        l.height = s.height;
        return l;
    }

    ReportCell wholeWidth(const QString& text) const
    {
        return {text, 0, m_size.width(), false, {}};
    }

    double bodyBottom() const { return m_size.height() - footerHeight; }

    void place(ReportLine l)
    {
        l.y = m_state.y;
        m_state.y += l.height;
        if (m_state.page != m_target)
            return;
        for (QLineF& r : l.rules)
            r.translate(0, l.y);
        m_lines << l;
    }

    void startPage()
    {
        ++m_state.page;
        m_state.y = 0;
        for (const auto& h : m_tpl.pageHeader) {
            const Kind kind = h.style == ReportTemplate::Style::Title      ? Kind::Title
                              : h.style == ReportTemplate::Style::Subtitle ? Kind::Subtitle
                                                                           : Kind::PageHeader;
            ReportLine l = line(kind);
            l.cells << wholeWidth(resolve(h.text, nullptr));
            fit(l, {true});
            place(l);
        }
        place(line(Kind::Empty));
        ReportLine headings = line(Kind::ColumnHeader);
        for (int c = 0; c < m_tpl.columns.size(); ++c)
            headings.cells << ReportCell{m_tpl.columns[c].caption,
                                         m_columnX[c],
                                         m_columnWidth[c],
                                         m_tpl.columns[c].alignRight,
                                         {}};
        QList<bool> wrapHeadings;
        for (const auto& c : m_tpl.columns)
            wrapHeadings << (c.format == ReportTemplate::Format::Text);
        fit(headings, wrapHeadings);
        headings.rules << QLineF(0, headings.height - 3, m_size.width(), headings.height - 3);
        place(headings);
        for (const ReportBands::Group& g : std::as_const(m_state.bands.open))
            place(groupHeader(g.header + QStringLiteral(" (continued)")));
    }

    // Starts a new page unless `height` more points fit on this one.
    void ensure(double height)
    {
        if (m_state.y + height > bodyBottom() + 0.01)
            startPage();
    }

    ReportLine groupHeader(const QString& text) const
    {
        ReportLine l = line(Kind::GroupHeader);
        l.cells << wholeWidth(text);
        fit(l, {true});
        return l;
    }

    void addRow(const QVariantList& row)
    {
        closeGroups(m_bands.keptBy(m_state.bands, row));
        const double detail = styleOf(Kind::Detail).height;
        for (int g = int(m_state.bands.open.size()); g < m_tpl.groups.size(); ++g) {
            ReportBands::Group open = m_bands.opened(g, row);
            ensure(styleOf(Kind::GroupHeader).height + detail);
            const QString header = open.header;
            m_state.bands.open << std::move(open);
            if (!header.isEmpty())
                place(groupHeader(header));
        }
        if (m_bands.isPlaceholder(row))
            return;
        m_bands.addDetail(m_state.bands, row);
        if (m_figuresFit && m_state.page != m_target) {
            // A row on a page not asked for: only its height counts, which only its wrapped
            // texts decide while every figure fits its column.
            const LineStyle s = styleOf(Kind::Detail);
            int rows = 1;
            for (int c = 0; c < m_tpl.columns.size(); ++c)
                if (m_tpl.columns[c].format == ReportTemplate::Format::Text) {
                    const QString text = cellText(c, row);
                    if (!text.isEmpty() &&
                        ReportFont::width(text, s.fontSize, s.bold) > m_columnWidth[c])
                        rows = std::max(
                            rows, int(ReportFont::wrap(text, m_columnWidth[c], s.fontSize, s.bold)
                                          .size()));
                }
            ensure(s.height * rows);
            if (m_state.page != m_target) {
                m_state.y += s.height * rows;
                return;
            }
        }
        ReportLine l = line(Kind::Detail);
        QList<bool> wraps;
        for (int c = 0; c < m_tpl.columns.size(); ++c) {
            l.cells << ReportCell{
                cellText(c, row), m_columnX[c], m_columnWidth[c], m_tpl.columns[c].alignRight, {}};
            wraps << (m_tpl.columns[c].format == ReportTemplate::Format::Text);
        }
        fit(l, wraps);
        ensure(l.height);
        place(l);
    }

    // An amount line: a label, then amounts under their columns with a rule above each.
    ReportLine amountLine(Kind kind, const QString& label, const QHash<int, Currency>& amounts,
                          bool doubleRule) const
    {
        ReportLine l = line(kind);
        // Left to right, as the line is read (and drawn into a PDF).
        QList<int> columns = amounts.keys();
        std::sort(columns.begin(), columns.end());
        double labelEnd = m_size.width();
        for (int c : std::as_const(columns))
            labelEnd = std::min(labelEnd, m_columnX[c] - columnGap);
        l.cells << ReportCell{label, 0, std::max(labelEnd, 0.0), false, {}};
        QList<bool> wraps{true};
        for (int c : std::as_const(columns)) {
            const double x = m_columnX[c], w = m_columnWidth[c];
            l.cells << ReportCell{formatAmount(amounts.value(c)), x, w, true, {}};
            wraps << false;
            l.rules << QLineF(x + w * 0.25, 1, x + w, 1);
            if (doubleRule)
                l.rules << QLineF(x + w * 0.25, 3, x + w, 3);
        }
        fit(l, wraps);
        return l;
    }

    void closeGroups(int downTo)
    {
        QList<ReportBands::Group>& open = m_state.bands.open;
        while (open.size() > downTo) {
            const bool showEmpty = open.last().details == 0 && !open.last().emptyText.isEmpty();
            const bool showFooter = !open.last().footer.isEmpty();
            ReportLine empty = line(Kind::Detail);
            if (showEmpty) {
                empty.cells << wholeWidth(open.last().emptyText);
                fit(empty, {true});
            }
            ReportLine footer;
            if (showFooter)
                footer = amountLine(Kind::GroupFooter, open.last().footer,
                                    m_bands.footerSums(m_state.bands), false);
            // While the group is still open, so that a new page repeats its heading.
            ensure((showEmpty ? empty.height : 0) + (showFooter ? footer.height : 0));
            open.removeLast();
            if (showEmpty)
                place(empty);
            if (showFooter)
                place(footer);
        }
    }

    void addTotals()
    {
        bool first = true;
        for (const ReportBands::TotalLine& t : m_bands.totals(m_state.bands)) {
            ReportLine l = amountLine(Kind::ReportTotal, t.label, t.amounts, first);
            ensure(l.height);
            place(l);
            first = false;
        }
    }

    // The page with its page numbers; while the pages are still being counted (only a preview
    // shows a page then) their number is not printed yet.
    ReportPage finished(ReportPage pg, int index) const
    {
        const QString pages = m_counted ? QString::number(m_pageCount) : QStringLiteral("…");
        const QString page = QString::number(index + 1);
        auto pageFields = [&](QString text) {
            return text.replace(QStringLiteral("{pages}"), pages)
                .replace(QStringLiteral("{page}"), page);
        };
        for (ReportLine& l : pg.lines)
            if (l.kind == Kind::Title || l.kind == Kind::Subtitle || l.kind == Kind::PageHeader)
                for (ReportCell& c : l.cells)
                    c.text = pageFields(c.text);
        ReportLine f = line(Kind::PageFooter);
        f.y = m_size.height() - f.height;
        f.cells << ReportCell{
            pageFields(resolve(m_tpl.footerLeft, nullptr)), 0, m_size.width() / 2, false, {}};
        f.cells << ReportCell{pageFields(resolve(m_tpl.footerRight, nullptr)),
                              m_size.width() / 2,
                              m_size.width() / 2,
                              true,
                              {}};
        f.rules << QLineF(0, f.y - 2, m_size.width(), f.y - 2);
        pg.lines << f;
        return pg;
    }

    // Where the layout stands: enough to go on from here as if all before had been laid out.
    struct State
    {
        qsizetype row = 0;
        int page = -1;
        double y = 0;
        ReportBands::State bands;
    };

    const ReportTemplate m_tpl;
    const ReportData m_data;
    QSizeF m_size;
    QDate m_today;
    QList<double> m_columnX, m_columnWidth;
    QList<int> m_fieldIndex;
    ReportBands m_bands;
    State m_state;    // where the layout being done stands
    State m_counting; // where counting the pages stopped
    bool m_counted = false;
    QList<State> m_snapshots;
    int m_target = -1; // the page whose lines are kept
    QList<ReportLine> m_lines;
    int m_pageCount = 0;
    QString m_title;
    QList<std::pair<int, ReportPage>> m_cache;
    bool m_figuresFit = false; // every figure fits its column: no line needs a smaller face
};

} // namespace

QString formatAmount(const Currency& amount)
{
    QString digits = amount.toString();
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    const qsizetype point = digits.indexOf(u'.');
    for (qsizetype i = (point < 0 ? digits.size() : point) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return negative ? u'-' + digits : digits;
}

ReportDocument lay(const ReportTemplate& tpl, const ReportData& data, const QPageLayout& page,
                   QDate today)
{
    auto layouter = std::make_shared<Layouter>(tpl, data, page.paintRectPoints().size(), today);
    ReportDocument doc;
    doc.title = layouter->title();
    doc.pageLayout = page;
    doc.pageSize = layouter->printable();
    doc.source = layouter;
    return doc;
}

QPageLayout defaultPageLayout()
{
    return PrinterSetup::defaultPageLayout();
}

} // namespace tavrel::ReportLayout
