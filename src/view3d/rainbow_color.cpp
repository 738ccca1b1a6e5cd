// The result colour scale.
#include "view3d/rainbow_color.h"

QRgb zlRainbowColor(float t)
{
    static const float stops[5][3] = {{0.0f, 0.0f, 255.0f},
                                      {0.0f, 255.0f, 255.0f},
                                      {0.0f, 255.0f, 0.0f},
                                      {255.0f, 255.0f, 0.0f},
                                      {255.0f, 0.0f, 0.0f}};
    int band;
    float f;
    // Each band covers a quarter of the range, and f runs from 0 to 1 inside it; neighbouring
    // bands share a stop, so the colour does not jump between them.
    if (t < 0.25f) {
        band = 0;
        f = t * 4.0f;
    } else if (t < 0.5f) {
        band = 1;
        f = (t - 0.25f) * 4.0f;
    } else if (t < 0.75f) {
        band = 2;
        f = (t - 0.5f) * 4.0f;
    } else {
        band = 3;
        f = (t - 0.75f) * 4.0f;
    }
    int channel[3];
    // The cast cuts fractions off: t 0.375 lies halfway from cyan to green and gives 0, 255, 127.
    for (int c = 0; c < 3; ++c)
        channel[c] = static_cast<int>(stops[band][c] * (1.0f - f) + stops[band + 1][c] * f);
    return qRgba(channel[0], channel[1], channel[2], 255);
}
