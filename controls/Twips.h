#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavrel {

// Window places and sizes are given in twips (1/1440 inch); at the usual 96 dots per inch a
// pixel is 15 twips.
constexpr int TwipsPerPixel = 15;

constexpr int fromTwips(int twips)
{
    return twips / TwipsPerPixel;
}

inline QRect rectFromTwips(int left, int top, int width, int height)
{
    return QRect(fromTwips(left), fromTwips(top), fromTwips(width), fromTwips(height));
}

inline QSize sizeFromTwips(int width, int height)
{
    return QSize(fromTwips(width), fromTwips(height));
}

} // namespace tavrel
