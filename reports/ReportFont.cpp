#include "ReportFont.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace tavrel::ReportFont {

namespace {

// A device of 72 dots per inch: one pixel is one point.
QPaintDevice& pointDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dotsPerMetre = qRound(72 / 0.0254);
        i.setDotsPerMeterX(dotsPerMetre);
        i.setDotsPerMeterY(dotsPerMetre);
        return i;
    }();
    return image;
}

const QFontMetricsF& metrics(double pointSize, bool bold)
{
    static QHash<QPair<double, bool>, QFontMetricsF> cache;
    const QPair<double, bool> key(pointSize, bold);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontMetricsF(font(pointSize, bold), &pointDevice()));
    return *it;
}

} // namespace

QFont font(double pointSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

double width(const QString& text, double pointSize, bool bold)
{
    return metrics(pointSize, bold).horizontalAdvance(text);
}

QStringList wrap(const QString& text, double width, double pointSize, bool bold)
{
    const QFontMetricsF& m = metrics(pointSize, bold);
    if (m.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    QString current;
    const auto fits = [&](const QString& s) { return m.horizontalAdvance(s) <= width; };
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString joined = current.isEmpty() ? word : current + u' ' + word;
        if (fits(joined)) {
            current = joined;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current = word;
        // A word wider than the column is broken where it must be; at least one character a
        // line, so that a column narrower than one letter still prints everything.
        while (!fits(current)) {
            qsizetype n = current.size() - 1;
            while (n > 1 && !fits(current.left(n)))
                --n;
            lines << current.left(n);
            current = current.mid(n);
        }
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}

} // namespace tavrel::ReportFont
