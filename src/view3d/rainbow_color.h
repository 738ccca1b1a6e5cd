// The result colour scale: blue, cyan, green, yellow, red over fractions 0 to 1.
#pragma once

#include <QRgb>

// Colour of a fraction of the shown range, alpha 255. Fractions outside 0..1 extrapolate the
// end bands; callers keep them inside.
QRgb zlRainbowColor(float t);
