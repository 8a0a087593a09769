#pragma once

#include <QFont>
#include <QStringList>

namespace tavrel::ReportFont {

// The face every report line is drawn in. Unhinted, so that widths measured in points while the
// pages are laid out hold on every device the pages are painted on.
QFont font(double pointSize, bool bold);

// Width of `text` in points in that face.
double width(const QString& text, double pointSize, bool bold);

// `text` broken into lines no wider than `width` points: at blanks where it can, inside a word
// where a word alone is too wide. Nothing is left out; an empty text gives one empty line.
QStringList wrap(const QString& text, double width, double pointSize, bool bold);

} // namespace tavrel::ReportFont
