// Records the scene draw computes before it draws them: fixture glyphs, recoloured hole glyphs
// and result arrows, and the colour-scale picture laid over the view.
#pragma once

#include "foundation/v3d.h"

#include <QImage>
#include <QRgb>
#include <QStringList>

#include <cstdint>

class QFont;

// One fixture glyph as the draw places it: glyph kind, end points (model coordinates), colour.
struct zlFixtureGlyph {
    int32_t term = -1; // position in the drawn term list
    int32_t kind = -1;
    zlV3d start;
    zlV3d end;
    QRgb colour = 0;
    bool highlight = false;
    bool box = false;
};

// One hole glyph recoloured by the hole colouring: the hole, the glyph's position in the hole's
// parts, its new translation (display coordinates) and its colour (alpha 120).
struct zlHoleColourGlyph {
    int32_t hole = -1;
    int32_t glyph = -1;
    zlV3d translation;
    QRgb colour = 0;
};

// One result arrow: the node position and the tip 40 model units along the vector (model
// coordinates), the magnitude and its colour.
struct zlResultArrow {
    int32_t node = -1; // scene index of the computation node
    zlV3d base;
    zlV3d tip;
    zlV3d vector;
    float magnitude = 0.0f;
    QRgb colour = 0;
};

// Length of a result arrow in model units, whatever the magnitude.
constexpr float zlResultArrowLength = 40.0f;

// The six numbers of a colour scale from the top (maximum) down to the minimum, k-th
// max - k (max - min) / 5, in fixed notation with the given decimals.
QStringList zlColourScaleNumbers(float minimum, float maximum, int decimals);
// The built-in colour-scale picture with those numbers painted in the font, number k at the
// baseline start (32, 19 + 63 k); a null image when the picture cannot be read.
QImage zlColourScalePicture(float minimum, float maximum, int decimals, const QFont& font);
