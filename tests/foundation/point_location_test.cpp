// Point location: distances to lines, projections, points in triangles and quadrangles.
#include "foundation/matrix4f.h"
#include "foundation/point_location.h"

#include <gtest/gtest.h>

TEST(PointLocation, DistanceFromLine2D)
{
    struct Case {
        zlV3d p, a, b;
        float distance;
    };
    const Case cases[] = {
        {zlV3d(0, 5, 7), zlV3d(0, 0, 0), zlV3d(3, 4, -2), 3.0f}, // |3*5 - 4*0| / 5, z ignored
        {zlV3d(3, 4, 0), zlV3d(0, 0, 9), zlV3d(0, 0, 1), 5.0f},  // a = b in x-y: distance from a
        {zlV3d(2, 2, 0), zlV3d(0, 0, 0), zlV3d(1, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(zlDistancePointLine2D(c.p, c.a, c.b), c.distance, 1e-6f);
}

TEST(PointLocation, ProjectionOnPlane)
{
    const zlV3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    zlV3d foot;
    float distance = 0;
    EXPECT_TRUE(zlProjectPointOnPlane(zlV3d(2, 3, 5), a, b, c, foot, distance));
    EXPECT_EQ(foot, zlV3d(2, 3, 0));
    EXPECT_EQ(distance, 5.0f);
    EXPECT_FALSE(zlProjectPointOnPlane(zlV3d(2, 3, -5), a, b, c, foot, distance));
    EXPECT_EQ(distance, -5.0f);
    EXPECT_TRUE(zlProjectPointOnPlane(zlV3d(2, 3, -5), a, c, b, foot, distance)); // flipped side
    EXPECT_EQ(distance, 5.0f);
    EXPECT_EQ(foot, zlV3d(2, 3, 0));
}

TEST(PointLocation, PointInTriangle)
{
    const zlV3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        zlV3d p;
        bool inside;
    };
    const Case cases[] = {
        {zlV3d(0.2f, 0.2f, 3), true},                            // above the inside
        {zlV3d(0.5f, 0.5f, 0), true},                            // on the hypotenuse
        {zlV3d(0.8f, 0.8f, 0), false},                           // beyond it
        {zlV3d(-0.1f, 0.5f, -1), false}, {zlV3d(0, 0, 0), true}, // a corner
    };
    for (const Case& t : cases) {
        EXPECT_EQ(zlPointInTriangle3D(t.p, a, b, c, 0.001), t.inside) << t.p.x << "," << t.p.y;
        EXPECT_EQ(zlPointInTriangle3D(t.p, a, c, b, 0.001), t.inside) << "reversed";
    }
}

// A 10 x 10 square in z = 0: the edge value of an edge is -10 times the distance inside it.
TEST(PointLocation, InsideQuadIsLenientByOneUnitOfEdgeValue)
{
    const zlV3d q0(0, 0, 0), q1(10, 0, 0), q2(10, 10, 0), q3(0, 10, 0);
    struct Case {
        zlV3d p;
        bool inside;
    };
    const Case cases[] = {
        {zlV3d(5, 5, 0), true},      {zlV3d(5, 0.05f, 0), true}, // inside, edge value -0.5 on the first edge
        {zlV3d(5, -0.05f, 0), true},                             // outside by +0.5: within one unit
        {zlV3d(5, -0.2f, 0), false},                             // outside by +2
        {zlV3d(15, 5, 0), false},    {zlV3d(5, 5, 40), true},    // height above the plane does not matter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zlPointInsideQuad(c.p, q0, q1, q2, q3), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(zlPointInsideQuad(c.p, q0, q3, q2, q1), c.inside) << "other order";
    }
    // A first edge shorter than sqrt(1e-5) makes no quadrangle.
    EXPECT_FALSE(zlPointInsideQuad(zlV3d(0, 0.5f, 0), q0, zlV3d(0.003f, 0, 0), q2, q3));
}

// A triangle given as a quadrangle whose first three corners lie on one line: the normal comes from
// the fourth corner, so points beside the triangle are outside; corners all on one line hold none.
TEST(PointLocation, InsideQuadWithCollinearFirstCorners)
{
    const zlV3d q0(0, 0, 0), q1(5, 0, 0), q2(10, 0, 0), q3(0, 10, 0);
    EXPECT_TRUE(zlPointInsideQuad(zlV3d(2, 2, 0), q0, q1, q2, q3));
    EXPECT_FALSE(zlPointInsideQuad(zlV3d(8, 8, 0), q0, q1, q2, q3));
    EXPECT_FALSE(zlPointInsideQuad(zlV3d(5, -5, 0), q0, q1, q2, q3));
    EXPECT_FALSE(zlPointInsideQuad(zlV3d(5, 0, 0), q0, q1, q2, zlV3d(20, 0, 0)));
}

TEST(PointLocation, PointInQuadNearEdges)
{
    const zlV3d q0(0, 0, 0), q1(10, 0, 0), q2(10, 10, 0), q3(0, 10, 0);
    // 0.3 outside the left edge: outside by 3 units of edge value, but within the edge tolerance.
    const zlV3d p(-0.3f, 5, 0);
    EXPECT_FALSE(zlPointInsideQuad(p, q0, q1, q2, q3));
    // |p - q3| + |p - q0| - 10 = 2 sqrt(25.09) - 10 = 0.01798...
    EXPECT_TRUE(zlPointInQuad(p, q0, q1, q2, q3, 0.02f));
    EXPECT_FALSE(zlPointInQuad(p, q0, q1, q2, q3, 0.017f));
    EXPECT_TRUE(zlPointInQuad(zlV3d(3, 3, 0), q0, q1, q2, q3, 0.0f));
}

TEST(PointLocation, PointInQuad2D)
{
    const zlV2f q0(0, 0), q1(1, 0), q2(1, 1), q3(0, 1);
    struct Case {
        zlV2f p;
        float tolerance;
        bool inside;
    };
    const Case cases[] = {
        {zlV2f(0.5f, 0.5f), 0, true},     {zlV2f(1.5f, 0.5f), 0, false},      {zlV2f(1, 0.5f), 0, true},
        {zlV2f(1.05f, 0.5f), 0.1f, true}, {zlV2f(1.05f, 0.5f), 0.01f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zlPointInQuad2D(c.p, q0, q1, q2, q3, c.tolerance), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(zlPointInQuad2D(c.p, q0, q3, q2, q1, c.tolerance), c.inside) << "clockwise";
    }
    // The automatic tolerance: min diagonal / |mean| * 1e-5 = sqrt(2) / sqrt(0.5) * 1e-5 = 2e-5.
    EXPECT_TRUE(zlPointInQuad2D(zlV2f(1.000015f, 0.5f), q0, q1, q2, q3, 0));
    EXPECT_FALSE(zlPointInQuad2D(zlV2f(1.00003f, 0.5f), q0, q1, q2, q3, 0));
    // A quadrangle centred on the origin has no relative tolerance; far points stay outside.
    EXPECT_FALSE(zlPointInQuad2D(zlV2f(5, 5), zlV2f(-1, -1), zlV2f(1, -1), zlV2f(1, 1), zlV2f(-1, 1), 0));
    EXPECT_TRUE(zlPointInQuad2D(zlV2f(0.5f, 0), zlV2f(-1, -1), zlV2f(1, -1), zlV2f(1, 1), zlV2f(-1, 1), 0));
}

TEST(PointLocation, PointInQuadProjected)
{
    // A square of side 2 centred at (5, 5, 5), tilted by 30 degrees about x.
    zlMatrix4f tilt;
    tilt.setRotation(3.14159265f / 6, 1, 0, 0);
    const zlV3d centre(5, 5, 5);
    auto corner = [&](float x, float y) { return centre + tilt.mapVector(zlV3d(x, y, 0)); };
    const zlV3d q0 = corner(-1, -1), q1 = corner(1, -1), q2 = corner(1, 1), q3 = corner(-1, 1);
    const zlV3d normal = tilt.mapVector(zlV3d(0, 0, 1));
    struct Case {
        zlV3d p;
        bool inside;
    };
    const Case cases[] = {
        {centre + normal * 3.0f, true},      {centre - normal * 0.5f, true},
        {corner(0.9f, 0.9f) + normal, true}, {corner(1.01f, 0) + normal, false}, // beyond the edge x = 1
        {corner(0, -1.02f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zlPointInQuadProjected(c.p, q0, q1, q2, q3), c.inside);
        EXPECT_EQ(zlPointInQuadProjected(c.p, q0, q3, q2, q1), c.inside) << "other order";
    }
    // Collinear first three corners give no plane.
    EXPECT_FALSE(zlPointInQuadProjected(zlV3d(0.5f, 0.5f, 0), zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(2, 0, 0),
                                        zlV3d(0, 1, 0)));
}

TEST(PointLocation, SegmentHitsRect)
{
    const zlV2f lo(0, 0), hi(1, 1);
    struct Case {
        zlV2f a, b;
        bool hits;
    };
    const Case cases[] = {
        {zlV2f(-2, 0.5f), zlV2f(-1, 0.7f), false},   // both left
        {zlV2f(0.5f, 0.5f), zlV2f(5, 5), true},      // one end inside
        {zlV2f(-1, 0.5f), zlV2f(2, 0.5f), true},     // straight through
        {zlV2f(0.5f, -1), zlV2f(0.5f, 3), true},     // vertical through
        {zlV2f(-1, 0.5f), zlV2f(0.5f, 2.2f), false}, // passes the upper left corner outside
        {zlV2f(-1, 0), zlV2f(1, 2), true},           // touches the corner (0, 1)
        {zlV2f(2, -1), zlV2f(-1, 2), true},          // diagonal across the lower right
        {zlV2f(-1, -1), zlV2f(2, -0.5f), false},     // below
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zlSegmentHitsRect(c.a, c.b, lo, hi), c.hits) << c.a.x << "," << c.a.y;
        EXPECT_EQ(zlSegmentHitsRect(c.b, c.a, lo, hi), c.hits) << "reversed";
    }
}

TEST(PointLocation, RayHitsTriangle)
{
    const zlV3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0); // faces +z
    struct Case {
        zlV3d origin, direction;
        bool cullBack;
        bool hits;
        float parameter;
    };
    const Case cases[] = {
        {zlV3d(0.2f, 0.2f, 1), zlV3d(0, 0, -1), true, true, 1.0f},
        {zlV3d(0.2f, 0.2f, 4), zlV3d(0, 0, -2), true, true, 2.0f},
        {zlV3d(0.2f, 0.2f, -1), zlV3d(0, 0, 1), true, false, 0}, // from behind, culled
        {zlV3d(0.2f, 0.2f, -1), zlV3d(0, 0, 1), false, true, 1.0f},
        {zlV3d(0.2f, 0.2f, 1), zlV3d(1, 0, 0), false, false, 0},   // parallel
        {zlV3d(0.2f, 0.2f, 0), zlV3d(0, 0, -1), false, false, 0},  // starts on the plane
        {zlV3d(0.2f, 0.2f, -1), zlV3d(0, 0, -1), false, false, 0}, // points away
        {zlV3d(0.8f, 0.8f, 1), zlV3d(0, 0, -1), false, false, 0},  // misses
    };
    for (const Case& t : cases) {
        zlV3d hit(-9, -9, -9);
        float parameter = -9;
        EXPECT_EQ(zlRayHitsTriangle(t.origin, t.direction, a, b, c, hit, parameter, t.cullBack), t.hits);
        if (t.hits) {
            EXPECT_FLOAT_EQ(parameter, t.parameter);
            EXPECT_EQ(hit, zlV3d(0.2f, 0.2f, 0));
        } else {
            EXPECT_EQ(parameter, -9.0f);
        }
    }
}
