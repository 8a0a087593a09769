#include "reports/ChartData.h"

#include "data/AccountGroup.h"
#include "data/MonthTableSet.h"
#include "reports/ChartFigures.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QLocale>
#include <QPen>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tavrel {

namespace {

QList<MonthIndex> wholeYear()
{
    QList<MonthIndex> months;
    for (int m = 1; m <= 12; ++m)
        months << MonthIndex(m);
    return months;
}

// "+1,234.50" or "-20.00": the change from last year, signed as people write a change.
QString changeText(const Currency& change)
{
    const QString text = change.toDisplayString();
    return change > Currency() ? u'+' + text : text;
}

// Names a series by its year when two years stand side by side.
QString seriesName(const QString& name, const ChartFigures& figures, bool twoYears)
{
    return twoYears ? name + u' ' + figures.taxYear() : name;
}

// Adds to each category, below its name, the change of `series` from `last` to `current`.
void addChanges(ChartData& chart, const QList<Currency>& current, const QList<Currency>& last)
{
    for (qsizetype i = 0; i < chart.categories.size(); ++i)
        chart.categories[i] += u'\n' + changeText(current.value(i) - last.value(i));
}

ChartFigures::Account const* accountNumbered(const ChartFigures& figures, int number)
{
    for (const ChartFigures::Account& a : figures.accounts())
        if (a.number == number)
            return &a;
    return nullptr;
}

} // namespace

const ChartData::Series* ChartData::find(const QString& name) const
{
    for (const Series& s : series)
        if (s.name == name)
            return &s;
    return nullptr;
}

double ChartData::plotted(const Currency& amount)
{
    return double(amount.stored()) / double(Currency::Scale);
}

ChartData ChartData::monthly(const ChartFigures& year, const ChartFigures* lastYear,
                             const QList<MonthIndex>& months)
{
    ChartData chart;
    chart.title = QStringLiteral("Income and Expenses %1").arg(year.taxYear());
    chart.company = year.company();
    const QList<MonthIndex> shown = months.isEmpty() ? wholeYear() : months;
    const bool two = lastYear != nullptr;
    auto add = [&](const ChartFigures& figures, bool last) {
        Series income{seriesName(QStringLiteral("Income"), figures, two),
                      {},
                      false,
                      last,
                      Series::Tone::Income};
        Series expenses{seriesName(QStringLiteral("Expenses"), figures, two),
                        {},
                        false,
                        last,
                        Series::Tone::Expenses};
        Series net{seriesName(QStringLiteral("Net"), figures, two), {}, true, last};
        for (MonthIndex m : shown) {
            income.values << figures.income(m);
            expenses.values << figures.expenses(m);
            net.values << figures.net({m}).income;
        }
        chart.series << income << expenses << net;
    };
    for (MonthIndex m : shown)
        chart.categories << MonthTableSet::of(m).longName.left(3);
    add(year, false);
    if (two) {
        add(*lastYear, true);
        addChanges(chart, chart.series[2].values, chart.series[5].values);
    }
    return chart;
}

ChartData ChartData::expensesByAccount(const ChartFigures& year, const QList<MonthIndex>& months,
                                       const ChartFigures* lastYear)
{
    ChartData chart;
    chart.title = QStringLiteral("Expenses by Account");
    chart.company = year.company();
    chart.shape = Shape::HorizontalBars;
    const bool two = lastYear != nullptr;
    Series current{seriesName(QStringLiteral("Expenses"), year, two),
                   {},
                   false,
                   false,
                   Series::Tone::Expenses};
    for (const ChartFigures::Slice& s : year.largestExpenses(months)) {
        chart.categories << s.label;
        current.values << s.amount;
    }
    chart.series << current;
    if (two) {
        // Last year's figure of each account shown; "Other" is the rest of last year's expenses.
        Series last{seriesName(QStringLiteral("Expenses"), *lastYear, true),
                    {},
                    false,
                    true,
                    Series::Tone::Expenses};
        Currency named;
        for (const QString& label : std::as_const(chart.categories)) {
            if (label == u"Other")
                continue;
            const ChartFigures::Account* a =
                accountNumbered(*lastYear, label.section(u' ', 0, 0).toInt());
            const Currency amount = a ? ChartFigures::periodTotal(*a, months) : Currency();
            named += amount;
            last.values << amount;
        }
        if (chart.categories.contains(QStringLiteral("Other")))
            last.values << lastYear->groupTotal(AccountGroup::DeductibleExpense, months) +
                               lastYear->groupTotal(AccountGroup::NonDeductibleExpense, months) -
                               named;
        chart.series << last;
        addChanges(chart, current.values, last.values);
    }
    return chart;
}

ChartData ChartData::groups(const ChartFigures& year, const QList<MonthIndex>& months,
                            const ChartFigures* lastYear)
{
    ChartData chart;
    chart.title = QStringLiteral("Income and Expenses by Kind");
    chart.company = year.company();
    static const AccountGroup order[] = {
        AccountGroup::TaxableIncome, AccountGroup::NonTaxableIncome,
        AccountGroup::DeductibleExpense, AccountGroup::NonDeductibleExpense};
    for (AccountGroup g : order)
        chart.categories << AccountGroups::statementCaption(g);
    auto add = [&](const ChartFigures& figures, bool last) {
        Series s{figures.taxYear(), {}, false, last};
        for (AccountGroup g : order)
            s.values << figures.groupTotal(g, months);
        chart.series << s;
    };
    add(year, false);
    if (lastYear) {
        add(*lastYear, true);
        std::swap(chart.series[0], chart.series[1]); // the earlier year first, as read
        addChanges(chart, chart.series[1].values, chart.series[0].values);
    }
    return chart;
}

namespace {

// A step of 1, 2 or 5 times a power of ten (in whole units of money) that cuts the range
// into at most `parts` parts (six unless the labels need more room); the range's ends rounded out
// to whole steps.
struct AmountScale
{
    qint64 low = 0;
    qint64 high = 0;
    qint64 step = 0;
};

AmountScale scaleFor(qint64 low, qint64 high, qint64 parts = 6)
{
    low = std::min<qint64>(low, 0);
    high = std::max<qint64>(high, 0);
    // Nothing but zeros (a new ledger, a quiet period): Qt Charts draws no amount axis, no bars
    // and no line on a range of no length, so the chart gets the scale of small figures, from
    // 0.00 to 100.00, with its figures on the zero line.
    if (low == 0 && high == 0)
        high = 100 * Currency::Scale;
    const qint64 span = std::max<qint64>(high / parts - low / parts, 1);
    qint64 step = Currency::Scale / 100; // a cent
    for (qint64 base = step; base <= std::numeric_limits<qint64>::max() / 50; base *= 10) {
        step = base * 5;
        if (base >= span) {
            step = base;
            break;
        }
        if (base * 2 >= span) {
            step = base * 2;
            break;
        }
        if (step >= span)
            break;
    }
    auto down = [&](qint64 v) {
        return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step;
    };
    auto up = [&](qint64 v) { return v <= 0 ? -(-v / step * step) : (v + step - 1) / step * step; };
    return {down(low), up(high), step};
}

// The room a chart gives the labels of one axis along it, in pixels, at the window's usual size and
// on paper; Qt Charts cuts a label longer than its share of it ("2,000,000,000....").
constexpr int labelRoom = 560;
// The room of the categories along the bottom (less the amounts' labels beside them).
constexpr int categoryRoom = 520;

// The widest line of `labels`.
int widestLabel(const QFont& font, const QStringList& labels)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& label : labels)
        for (const QString& line : label.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 12; // the space Qt Charts leaves around a label
}

// Qt Charts draws a label as rich text: a line break of a category ("Mar" over its change) is
// a <br>, and a "<" or "&" in an account's name is text.
QStringList richLabels(const QStringList& labels)
{
    QStringList out;
    for (const QString& label : labels)
        out << label.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    return out;
}

} // namespace

QChart* ChartData::draw() const
{
    auto* chart = new QChart;
    chart->setTitle(company.trimmed().isEmpty()
                        ? title.toHtmlEscaped()
                        : company.toHtmlEscaped() + QStringLiteral("<br>") + title.toHtmlEscaped());
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    std::int64_t low = 0, high = 0;
    for (const Series& s : series)
        for (const Currency& v : s.values) {
            low = std::min(low, v.stored());
            high = std::max(high, v.stored());
        }
    auto* amounts = new QCategoryAxis;
    const bool horizontal = shape == Shape::HorizontalBars;
    // Laid along the bottom, the amounts get fewer steps when their labels are long, so that
    // none is cut; up the side each has a line of its own.
    qint64 parts = 6;
    if (horizontal) {
        const QString longest =
            Currency::fromStored(std::max(high, -low)).toDisplayString() + QStringLiteral("-0");
        parts =
            std::clamp<qint64>(labelRoom / widestLabel(amounts->labelsFont(), {longest}) - 1, 2, 6);
    }
    const AmountScale scale = scaleFor(low, high, parts);
    amounts->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    amounts->setStartValue(plotted(Currency::fromStored(scale.low)));
    for (qint64 v = scale.low; v <= scale.high; v += scale.step)
        amounts->append(Currency::fromStored(v).toDisplayString(),
                        plotted(Currency::fromStored(v)));
    amounts->setRange(plotted(Currency::fromStored(scale.low)),
                      plotted(Currency::fromStored(scale.high)));
    auto* categoryAxis = new QBarCategoryAxis;
    QStringList shown = categories;
    if (shape == Shape::HorizontalBars)
        std::reverse(shown.begin(), shown.end()); // the first category at the top
    categoryAxis->append(richLabels(shown));
    // Twelve months with their changes beside last year do not fit side by side: set on end, as
    // a printed table sets long column heads, they are never cut. A few long ones
    // ("Non-Deductible Expenses") are set a little smaller instead.
    const int categoryWidth = widestLabel(categoryAxis->labelsFont(), shown) * int(shown.size());
    if (!horizontal && categoryWidth > categoryRoom) {
        if (shown.size() > 6) {
            categoryAxis->setLabelsAngle(-90);
        } else {
            QFont smaller = categoryAxis->labelsFont();
            smaller.setPointSizeF(
                std::max(6.0, smaller.pointSizeF() * categoryRoom / categoryWidth));
            categoryAxis->setLabelsFont(smaller);
        }
    }
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(amounts, horizontal ? Qt::AlignBottom : Qt::AlignLeft);

    QAbstractBarSeries* bars = horizontal
                                   ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                   : static_cast<QAbstractBarSeries*>(new QBarSeries);
    static const QColor colors[] = {QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28),
                                    QColor(0x15, 0x65, 0xc0)};
    // The kinds of a year hold income and expenses alike: drawn in a colour of neither.
    static const QColor mixed(0x6a, 0x4c, 0x93);
    for (const Series& s : series) {
        if (s.line)
            continue;
        auto* set = new QBarSet(s.name);
        QList<Currency> values = s.values;
        if (horizontal)
            std::reverse(values.begin(), values.end());
        for (const Currency& v : values)
            set->append(plotted(v));
        QColor color = s.tone == Series::Tone::Income     ? colors[0]
                       : s.tone == Series::Tone::Expenses ? colors[1]
                                                          : mixed;
        if (s.lastYear)
            color = color.lighter(160);
        set->setColor(color);
        set->setBorderColor(color.darker(120));
        bars->append(set);
    }
    chart->addSeries(bars);
    bars->attachAxis(categoryAxis);
    bars->attachAxis(amounts);
    for (const Series& s : series) {
        if (!s.line)
            continue;
        auto* line = new QLineSeries;
        line->setName(s.name);
        for (qsizetype i = 0; i < s.values.size(); ++i)
            line->append(double(i), plotted(s.values[i]));
        QPen pen(colors[2]);
        pen.setWidth(3);
        if (s.lastYear)
            pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setPointsVisible(true);
        chart->addSeries(line);
        // The line shares the bars' axes: category i stands at x = i.
        line->attachAxis(categoryAxis);
        line->attachAxis(amounts);
    }
    return chart;
}

} // namespace tavrel
