#include "reports/ReportFont.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <array>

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

// A face's metrics, with the advance of each Latin-1 character: a report measures every cell of
// every row, and adding up advances is a hundred times quicker than shaping the text. (Kerning,
// left out, only brings letters closer in this face.)
struct Face
{
    QFontMetricsF metrics;
    std::array<double, 256> advances;
};

const Face& face(double pointSize, bool bold)
{
    static QHash<QPair<double, bool>, Face> cache;
    static QPair<double, bool> lastKey(-1, false);
    static const Face* last = nullptr;
    const QPair<double, bool> key(pointSize, bold);
    if (last && key == lastKey)
        return *last;
    auto it = cache.find(key);
    if (it == cache.end()) {
        Face f{QFontMetricsF(font(pointSize, bold), &pointDevice()), {}};
        for (int c = 0; c < 256; ++c)
            f.advances[size_t(c)] = f.metrics.horizontalAdvance(QChar(c));
        it = cache.insert(key, f);
    }
    lastKey = key;
    last = &*it;
    return *last;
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
    const Face& f = face(pointSize, bold);
    double sum = 0;
    for (const QChar c : text) {
        if (c.unicode() > 255)
            return f.metrics.horizontalAdvance(text);
        sum += f.advances[c.unicode()];
    }
    return sum;
}

QStringList wrap(const QString& text, double width, double pointSize, bool bold)
{
    const auto fits = [&](const QString& s) {
        return ReportFont::width(s, pointSize, bold) <= width;
    };
    if (fits(text))
        return {text};
    QStringList lines;
    QString current;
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
