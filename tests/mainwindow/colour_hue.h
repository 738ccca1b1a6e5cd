// The hue of a pixel, for the GL tests that tell the colours of the scale apart on the view.
#pragma once

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

// The hue in degrees of a colour that is clearly a colour (saturation above minSaturation, not
// dark); -1 for black, white and greys.
inline int zlHueOf(QRgb rgb, int minSaturation = 128)
{
    const QColor c(rgb);
    return c.saturation() > minSaturation && c.value() > 64 ? c.hue() : -1;
}

// The distance of two hues around the colour circle, in degrees.
inline int zlHueDistance(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}
