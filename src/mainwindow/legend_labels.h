// The legend of the colour scale: the six value labels written on the scale picture, and the
// picture with them painted in.
#pragma once

#include "scene/result_kinds.h"

#include <QPixmap>
#include <QString>
#include <QVector>

class QFont;

// One value label: the start of its text baseline on the picture, in pixels, and its text.
struct zlLegendLabel {
    int x = 0;
    int y = 0;
    QString text;
};

// How the values of the legend are written.
struct zlLegendFormat {
    int decimals = 2;
    bool percent = false;          // value x 100 followed by "%"
    bool logarithmic = false;      // log10 (value + 1), for the gap only
    int resultKind = zlRESULT_GAP; // the forces (tangential to maximum) in scientific notation
    QString caption = {};          // the quantity and its unit, written along the right edge
};

// The labels from the top (max) to the bottom (min); a range narrower than 1e-4 is widened to
// min + 1e-4.
QVector<zlLegendLabel> zlLegendLabels(float min, float max, const zlLegendFormat& format);

// The picture ":/gapcolor_vert.png" with the labels painted on it in the font, and the caption
// (when given) written upwards along its right edge, centred on the bar.
QPixmap zlLegendPicture(const QVector<zlLegendLabel>& labels, const QFont& font,
                        const QString& caption = QString());
