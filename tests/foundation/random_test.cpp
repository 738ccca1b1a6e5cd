// The program's random generator: its sequence, Gauss draws and seeds.
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cmath>

// The first values of the 214013 / 2531011 generator from state 1, bits 16 to 30.
static const int firstValues[12] = {41,    18467, 6334,  26500, 19169, 15724,
                                    11478, 29358, 26962, 24464, 5705,  28145};

TEST(Random, SequenceFromStateOne)
{
    zlSetRandomState(1);
    for (int expected : firstValues)
        EXPECT_EQ(zlRandom(), expected);
    // 1 * 214013 + 2531011 = 2745024; its bits 16..30 are 41.
    zlSetRandomState(1);
    zlRandom();
    EXPECT_EQ(zlRandomState(), 2745024u);
}

TEST(Random, GaussDrawsTwelveValues)
{
    zlSetRandomState(1);
    double sum = 0;
    // Each draw r counts as (r - 1) / 32767, so 41 adds 40 / 32767. Twelve such terms average
    // about 6, so 6 comes off before scaling by 0.5 and shifting by 2.
    for (int r : firstValues)
        sum += (r - 1) / 32767.0;
    const float g = zlRandomGauss(2.0f, 0.5f);
    EXPECT_NEAR(g, (sum - 6) * 0.5 + 2.0, 2e-6);
    // One Gauss draw must use up exactly twelve values, or this one would differ.
    EXPECT_EQ(zlRandom(), 23281); // the 13th value

    zlSetRandomState(99);
    for (int i = 0; i < 2000; ++i) {
        const float v = zlRandomGauss(0.0f, 1.0f);
        EXPECT_GE(v, -6.0f);
        EXPECT_LE(v, 6.0f);
    }
}

TEST(Random, SeedFromClockSetsTheState)
{
    const int seed = zlSeedRandom();
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 32767);
    EXPECT_EQ(zlRandomState(), static_cast<std::uint32_t>(seed));
    // The seed itself becomes the state, so the first draw is bits 16..30 after one step modulo
    // 2^32; seed 0 would give 2531011 >> 16 = 38.
    const std::uint32_t next = static_cast<std::uint32_t>(seed) * 214013u + 2531011u;
    EXPECT_EQ(zlRandom(), static_cast<int>((next >> 16) & 0x7fff));
}

TEST(Random, FixedSeedReplacesTheClockUntilReleased)
{
    zlFixRandomSeed(1234);
    zlSetRandomState(7);
    EXPECT_EQ(zlSeedRandom(), 1234);
    EXPECT_EQ(zlRandomState(), 1234u);
    // -1 ends the fixing; without it later zlSeedRandom calls in this process would keep returning
    // 1234.
    zlFixRandomSeed(-1);
    const int seed = zlSeedRandom();
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 32767);
}
