// The result colour scale at its band ends and inside the bands.
#include "view3d/rainbow_color.h"

#include <gtest/gtest.h>

TEST(RainbowColor, ChannelsAtKnownFractions)
{
    struct Case {
        float t;
        int r, g, b;
    };
    // Band ends by definition; 0.125 is half way blue->cyan (127.5 truncated); 0.6 is 0.4 of
    // green->yellow (102).
    const Case cases[] = {{0.0f, 0, 0, 255},   {0.125f, 0, 127, 255}, {0.25f, 0, 255, 255}, {0.5f, 0, 255, 0},
                          {0.6f, 102, 255, 0}, {0.75f, 255, 255, 0},  {1.0f, 255, 0, 0}};
    for (const Case& c : cases) {
        const QRgb rgb = zlRainbowColor(c.t);
        EXPECT_EQ(qRed(rgb), c.r) << c.t;
        EXPECT_EQ(qGreen(rgb), c.g) << c.t;
        EXPECT_EQ(qBlue(rgb), c.b) << c.t;
        EXPECT_EQ(qAlpha(rgb), 255) << c.t;
    }
}
