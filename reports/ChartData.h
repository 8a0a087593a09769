#pragma once

#include "data/Currency.h"
#include "data/MonthIndex.h"

#include <QList>
#include <QString>
#include <QStringList>

class QChart;

namespace tavrel {

class ChartFigures;

// One chart before it is drawn: its categories and its series of exact amounts, one amount per
// category. Built from ChartFigures without a window, so that tests read what a chart shows.
struct ChartData
{
    enum class Shape
    {
        Bars,           // vertical bars, one group per category
        HorizontalBars, // one bar per category, the first at the top
    };
    struct Series
    {
        QString name;
        QList<Currency> values;
        bool line = false;     // drawn as a line over the bars
        bool lastYear = false; // the previous tax year's figures, drawn lighter
        // What the series counts, which gives its colour on every chart: income green,
        // expenses red; a series of both (the kinds of one year) neither.
        enum class Tone
        {
            Income,
            Expenses,
            Mixed
        };
        Tone tone = Tone::Mixed;
    };

    QString title;
    // The company the figures are of, drawn above the title (so a saved or printed chart says
    // whose it is).
    QString company;
    Shape shape = Shape::Bars;
    QStringList categories;
    QList<Series> series;

    const Series* find(const QString& name) const;

    // Income and expenses month by month as bars, with the net as a line: the months of
    // `months`, or the whole tax year when it is empty.
    static ChartData monthly(const ChartFigures& year, const ChartFigures* lastYear,
                             const QList<MonthIndex>& months = {});
    // The expense accounts over `months`, largest first: the ten largest and "Other".
    static ChartData expensesByAccount(const ChartFigures& year, const QList<MonthIndex>& months,
                                       const ChartFigures* lastYear);
    // Taxable and non-taxable income, deductible and non-deductible expenses, over `months`.
    static ChartData groups(const ChartFigures& year, const QList<MonthIndex>& months,
                            const ChartFigures* lastYear);

    // The chart as Qt Charts draws it: bars and lines over a category axis and an amount axis
    // whose labels are formatted as the grids show amounts. The caller owns the chart.
    QChart* draw() const;
    // A chart value for drawing: the double nearest to the amount (never used for a text).
    static double plotted(const Currency& amount);
};

} // namespace tavrel
