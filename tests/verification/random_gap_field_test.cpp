// The random gap field against the values random_gap_field_reference.py draws from the same
// generator states, and its analytic cases: constant, one-axis, zero amplitude.
#include "foundation/random.h"
#include "verification/random_gap_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Checks zlRandomGapField by setting the generator state, computing a field and comparing the
// values, and in some tests the state left behind. The state is global and decides the whole
// field, so a test that compares two fields sets it again before each call. These five points are
// shared by most tests, and the reference values are listed in their order.
const QVector<zlV3d> kPoints{zlV3d(0, 0, 0), zlV3d(10, 0, 0), zlV3d(0, 25, 0), zlV3d(-40.5f, 12.25f, 0),
                             zlV3d(310, -77.5f, 0)};

// The generator state after n draws from a state, by drawing.
std::uint32_t stateAfterDraws(std::uint32_t state, int n)
{
    // Replaces the current generator state, so a state still needed has to be read before this
    // helper is called.
    zlSetRandomState(state);
    for (int i = 0; i < n; ++i)
        zlRandom();
    return zlRandomState();
}

class RandomGapField : public ::testing::Test
{
  protected:
    // The state outlives a test, so it is put back to a fixed value for the next one.
    void TearDown() override { zlSetRandomState(1); }
};

TEST_F(RandomGapField, FromStateOneMatchesTheReferenceAndDraws5200Values)
{
    const float expected[] = {-1.11918247f, -1.14263821f, -1.2057991f, -1.07680058f, -1.77701712f};
    zlSetRandomState(1);
    // Starts with two stale values to show that the call replaces the contents and sizes the
    // result to the five points.
    QVector<float> out{9.0f, 9.0f};
    zlRandomGapField(kPoints, 0.0025f, 0.005f, 5.0f, out);
    // Kept now because stateAfterDraws below overwrites it.
    const std::uint32_t after = zlRandomState();
    ASSERT_EQ(out.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5 * std::fabs(expected[i])) << "point " << i;
    EXPECT_EQ(after, 3986091281u);
    EXPECT_EQ(after, stateAfterDraws(1, 5200));
}

// The number of draws does not depend on the number of points, so later draws stay the same
// whatever the point count.
TEST_F(RandomGapField, NoPointsGiveNoValuesAndStillDraw5200)
{
    zlSetRandomState(77);
    QVector<float> out{1.0f};
    zlRandomGapField({}, 0.0025f, 0.0025f, 5.0f, out);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(zlRandomState(), stateAfterDraws(77, 5200));
}

TEST_F(RandomGapField, ZeroRoughnessGivesTheConstantSumOfAmplitudes)
{
    zlSetRandomState(1);
    QVector<float> out;
    zlRandomGapField(kPoints, 0.0f, 0.0f, 5.0f, out);
    ASSERT_EQ(out.size(), kPoints.size());
    for (float v : out)
        EXPECT_NEAR(v, 0.130573288f, 1e-5 * 0.130573288f);
    // With both roughness values zero the position has no effect, so the points agree exactly, not
    // just within the tolerance above.
    for (float v : out)
        EXPECT_EQ(v, out[0]);
}

TEST_F(RandomGapField, ZeroAlphaVariesAlongTheSecondAxisOnly)
{
    // The first three points share second component 5 while the others differ; only the last one,
    // at 60, may get another value.
    const QVector<zlV3d> points{zlV3d(0, 5, 0), zlV3d(100, 5, 3), zlV3d(-250, 5, -9), zlV3d(0, 60, 0)};
    zlSetRandomState(1234);
    QVector<float> out;
    zlRandomGapField(points, 0.0f, 0.02f, 3.0f, out);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[2], out[0]);
    EXPECT_NE(out[3], out[0]);
}

TEST_F(RandomGapField, ZeroAmplitudeGivesZerosAndTheFieldScalesWithIt)
{
    zlSetRandomState(5);
    QVector<float> zero;
    zlRandomGapField(kPoints, 0.0025f, 0.005f, 0.0f, zero);
    for (float v : zero)
        EXPECT_EQ(v, 0.0f);

    // The same waves at amplitude 1 and 4: the scale 0.3882 * A / sqrt(200) is exact times 4 up
    // to the rounding of the scale.
    QVector<float> one, four;
    zlSetRandomState(5);
    zlRandomGapField(kPoints, 0.0025f, 0.005f, 1.0f, one);
    zlSetRandomState(5);
    zlRandomGapField(kPoints, 0.0025f, 0.005f, 4.0f, four);
    // For example, amplitude 1 gives a scale of about 0.02745 and amplitude 4 about 0.1098.
    for (int i = 0; i < kPoints.size(); ++i)
        EXPECT_NEAR(four[i], 4.0f * one[i], 1e-5f * std::fabs(four[i]));
}

TEST_F(RandomGapField, ASecondDrawOfZeroKeepsTheFieldFinite)
{
    // From this state the second value drawn is 0, the first wave's magnitude draw.
    zlSetRandomState(59255510);
    zlRandom();
    ASSERT_EQ(zlRandom(), 0);

    // The two draws above moved the state on, so it is set again for the field to meet the zero.
    zlSetRandomState(59255510);
    QVector<float> out;
    zlRandomGapField(kPoints, 0.0025f, 0.005f, 5.0f, out);
    ASSERT_EQ(out.size(), kPoints.size());
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v)) << v;
}

TEST_F(RandomGapField, OneStateTwiceGivesIdenticalBitsAndIgnoresTheThirdComponent)
{
    QVector<zlV3d> lifted = kPoints;
    for (zlV3d& p : lifted)
        p.z = 1000.0f;
    QVector<float> a, b;
    zlSetRandomState(31337);
    zlRandomGapField(kPoints, 0.01f, 0.003f, 2.5f, a);
    zlSetRandomState(31337);
    zlRandomGapField(lifted, 0.01f, 0.003f, 2.5f, b);
    ASSERT_EQ(a.size(), b.size());
    // Compares bits, since float equality would also accept 0.0 against -0.0; the size check above
    // keeps the read within both arrays.
    EXPECT_EQ(std::memcmp(a.constData(), b.constData(), sizeof(float) * a.size()), 0);
}

} // namespace
