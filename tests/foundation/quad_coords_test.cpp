// Quadrangle coordinates: the unit square, corners and edges, recovery and interpolation.
#include "foundation/matrix4f.h"
#include "foundation/quad_coords.h"
#include "foundation/random.h"

#include <gtest/gtest.h>

namespace
{

const zlV3d s0(0, 0, 0), s1(1, 0, 0), s2(1, 1, 0), s3(0, 1, 0); // unit square

zlV3d bilinear(const zlV3d& q0, const zlV3d& q1, const zlV3d& q2, const zlV3d& q3, float u, float v)
{
    return q0 * ((1 - u) * (1 - v)) + q1 * (u * (1 - v)) + q2 * (u * v) + q3 * ((1 - u) * v);
}

float uniform()
{
    return zlRandom() / 32768.0f;
}

} // namespace

TEST(QuadCoords, UnitSquareCases)
{
    struct Case {
        zlV3d p;
        bool result;
        float u, v;
    };
    const Case cases[] = {
        {zlV3d(0.25f, 0.5f, 0), true, 0.25f, 0.5f}, // general search
        {zlV3d(0.7f, 0.2f, 3), true, 0.7f, 0.2f},   // off the plane: the frame drops the height
        {zlV3d(1.005f, 0, 0), true, 1, 0},          // corner
        {zlV3d(0.001f, 0.995f, 0), true, 0, 1},     // corner
        {zlV3d(0.5f, -0.001f, 0), true, 0.5f, 0},   // edge Q0Q1
        {zlV3d(1.0015f, 0.3f, 0), true, 1, 0.3f},   // edge Q1Q2
        {zlV3d(0.4f, 1.001f, 0), true, 0.4f, 1},    // edge Q2Q3
        {zlV3d(-0.002f, 0.6f, 0), true, 0, 0.6f},   // edge Q3Q0
        {zlV3d(2, 0.5f, 0), false, 2, 0.5f},        // found by the search over v
    };
    for (const Case& c : cases) {
        float u = -9, v = -9;
        EXPECT_EQ(zlQuadLocalCoords(s0, s1, s2, s3, c.p, u, v), c.result) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(u, c.u, 1e-5f) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(v, c.v, 1e-5f) << c.p.x << "," << c.p.y;
    }
    // Outside in both parameters, where neither search finds a sign change, and on the line of
    // the edge Q0Q1 a whole side beyond the corner Q1: outside, whatever the estimates say.
    for (const zlV3d& p :
         {zlV3d(-0.5f, -0.5f, 0), zlV3d(2, 0, 0), zlV3d(1.5f, 1.5f, 0), zlV3d(-3, 0.5f, 0)}) {
        float u = -9, v = -9;
        EXPECT_FALSE(zlQuadLocalCoords(s0, s1, s2, s3, p, u, v)) << p.x << "," << p.y;
    }
}

TEST(QuadCoords, CornerAndEdgeCasesAlone)
{
    float u = -9, v = -9;
    EXPECT_FALSE(zlQuadCornerCoords(s0, s1, s2, s3, zlV3d(0.5f, 0.5f, 0), u, v));
    EXPECT_TRUE(zlQuadCornerCoords(s0, s1, s2, s3, zlV3d(1.007f, 1.007f, 5), u, v)); // 0.0099 away
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(zlQuadEdgeCoords(s0, s1, s2, s3, zlV3d(0.5f, 0.003f, 0), u, v));
    // An edge of zero x-y length: the edge case does not apply.
    EXPECT_FALSE(zlQuadEdgeCoords(s0, s1, zlV3d(1, 0, 1), s3, zlV3d(0.5f, 0, 0), u, v));
    // Position along a steep edge from the y coordinates, clamped.
    EXPECT_TRUE(zlQuadEdgeCoords(s0, s1, s2, s3, zlV3d(1, 1.0015f, 0), u, v));
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
}

// Seeded convex quadrangles in tilted planes: the parameters of a bilinear point come back.
TEST(QuadCoords, ParametersRecovered)
{
    zlSetRandomState(2024);
    for (int trial = 0; trial < 300; ++trial) {
        // A third of the quadrangles lie some 1000 units from the origin, where single precision
        // cannot bring the residual below 1e-5.
        const float far = trial % 3 == 0 ? 1000.0f : 0.0f;
        const float tolerance = trial % 3 == 0 ? 1e-3f : 1e-4f;
        zlMatrix4f tilt;
        tilt.setRotation(uniform() * 1.2f - 0.6f, uniform(), uniform(), 1);
        const zlV3d offset(far + uniform() * 10, far + uniform() * 10, uniform() * 10);
        auto corner = [&](float x, float y) {
            return offset +
                   tilt.mapVector(zlV3d(x + uniform() * 0.3f - 0.15f, y + uniform() * 0.3f - 0.15f, 0));
        };
        const zlV3d q0 = corner(0, 0), q1 = corner(2, 0), q2 = corner(2, 1.5f), q3 = corner(0, 1.5f);
        const float u0 = 0.05f + 0.9f * uniform();
        const float v0 = 0.05f + 0.9f * uniform();
        float u = -9, v = -9;
        EXPECT_TRUE(zlQuadLocalCoords(q0, q1, q2, q3, bilinear(q0, q1, q2, q3, u0, v0), u, v)) << trial;
        EXPECT_NEAR(u, u0, tolerance) << trial;
        EXPECT_NEAR(v, v0, tolerance) << trial;
        // Outside beyond Q1Q2: u above 1.
        EXPECT_FALSE(zlQuadLocalCoords(q0, q1, q2, q3, bilinear(q0, q1, q2, q3, 1.3f, v0), u, v)) << trial;
        EXPECT_FALSE(zlQuadLocalCoords(q0, q1, q2, q3, bilinear(q0, q1, q2, q3, u0, -0.4f), u, v)) << trial;
    }
}

TEST(QuadCoords, BilinearInterpolation)
{
    // A function of the form f0 + c1 x + c2 y + c3 x y is reproduced exactly at every point.
    auto g = [](float x, float y) { return 2.0f + 3.0f * (x - 1) - (y - 2) + 0.5f * (x - 1) * (y - 2); };
    const zlV3d q0(1, 2, 0), q1(3, 2.5f, 7), q2(3.5f, 4, 0), q3(0.5f, 3, -1);
    const zlV3d points[] = {zlV3d(2, 3, 0), zlV3d(1, 2, 0), zlV3d(3.5f, 4, 9), zlV3d(5, -1, 0)};
    for (const zlV3d& p : points) {
        float value = -99;
        ASSERT_TRUE(zlBilinearInterpolate(p, q0, q1, q2, q3, g(q0.x, q0.y), g(q1.x, q1.y), g(q2.x, q2.y),
                                          g(q3.x, q3.y), value));
        EXPECT_NEAR(value, g(p.x, p.y), 2e-5f) << p.x << "," << p.y;
    }
    // Unit square with values 0, 1, 3, 2 at its centre: the mean, 1.5.
    float value = -99;
    ASSERT_TRUE(zlBilinearInterpolate(zlV3d(0.5f, 0.5f, 0), s0, s1, s2, s3, 0, 1, 3, 2, value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    // Three corners on one line: no fit.
    value = -99;
    EXPECT_FALSE(zlBilinearInterpolate(zlV3d(0.5f, 0.5f, 0), s0, zlV3d(1, 1, 0), zlV3d(2, 2, 0),
                                       zlV3d(3, 3, 0), 0, 1, 2, 3, value));
    EXPECT_EQ(value, -99.0f);
}
