// Vectors, boxes and 4 x 4 matrices of the geometry helpers.
#include "foundation/box3f.h"
#include "foundation/local_frame.h"
#include "foundation/matrix4f.h"
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Checks the vector, box, matrix and frame helpers against values worked out by hand and against
// properties that must hold for seeded random input. A default matrix is the identity, and the
// tests build on that by setting just the entries they need. Results of trigonometry and of random
// matrices are compared within a tolerance, entry by entry. Each random test sets the generator's
// state before its first draw, because uniform() continues one global sequence and would otherwise
// depend on what ran earlier.
const float pi = 3.14159265358979f;

// The tolerance holds for each component alone, so two accepted points may lie up to about 1.7 tol
// apart.
void expectNear(const zlV3d& a, const zlV3d& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void expectIdentity(const zlMatrix4f& m, float tol)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.at(r, c), r == c ? 1.0f : 0.0f, tol) << r << "," << c;
    }
}

// Values in [-1, 1) from the program's generator, so runs repeat exactly.
float uniform()
{
    // Dividing by a float keeps the fraction: 8192 gives 0.5 - 1 = -0.5. The range needs draws of
    // 0 to 32767; 32768 would already give 1.
    return zlRandom() / 16384.0f - 1.0f;
}

} // namespace

TEST(V3d, NormalizeAndAngle)
{
    // normalize() returns the length from before the call. A zero vector has no direction, so it
    // reports 0 and stays zero rather than becoming NaN.
    zlV3d zero;
    EXPECT_EQ(zero.normalize(), 0.0f);
    EXPECT_EQ(zero, zlV3d(0, 0, 0));
    zlV3d v(3, 4, 0);
    EXPECT_EQ(v.normalize(), 5.0f);
    EXPECT_EQ(v, zlV3d(0.6f, 0.8f, 0.0f));

    struct Case {
        zlV3d a, b;
        float angle;
    };
    // A zero vector on either side counts as perpendicular, pi / 2. Lengths play no part: (0, 5,
    // 0) gives the same angle as a unit vector would.
    const Case cases[] = {
        {zlV3d(0, 0, 0), zlV3d(1, 2, 3), pi / 2},
        {zlV3d(1, 0, 0), zlV3d(0, 0, 0), pi / 2},
        {zlV3d(1, 0, 0), zlV3d(0, 5, 0), pi / 2},
        {zlV3d(1, 0, 0), zlV3d(1, 1, 0), pi / 4},
        // The rounded cosine of these parallel vectors lies just above 1.
        {zlV3d(1, 1, 1), zlV3d(1, 1, 1), 0.0f},
        {zlV3d(1, 1, 1), zlV3d(-2, -2, -2), pi},
    };
    // Without limiting the cosine to 1 the arc cosine of the parallel pair would be NaN, which
    // EXPECT_NEAR reports as a failure.
    for (const Case& c : cases)
        EXPECT_NEAR(c.a.angleTo(c.b), c.angle, 1e-6f) << c.a.x << " " << c.b.x;
}

TEST(V3d, NanTest)
{
    EXPECT_TRUE(zlIsNan(std::nanf("")));
    // The minus flips the sign bit, so a check against a single NaN bit pattern would miss this
    // one.
    EXPECT_TRUE(zlIsNan(-std::nanf("")));
    EXPECT_FALSE(zlIsNan(INFINITY));
    EXPECT_FALSE(zlIsNan(-INFINITY));
    EXPECT_FALSE(zlIsNan(1.5f));
}

TEST(Box3f, StartsEmptyAndGrows)
{
    // An empty box is inside out, its minimum above its maximum, so the first point replaces both
    // corners without a special case.
    zlBox3f box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.minimum.x, 3.4e38f);
    EXPECT_EQ(box.maximum.z, -3.4e38f);
    box.extend(zlV3d(1, -2, 3));
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box.minimum, zlV3d(1, -2, 3));
    EXPECT_EQ(box.maximum, zlV3d(1, -2, 3));
    // Each axis grows by itself: x lowers the minimum to -1, y raises the maximum to 5, and z
    // stays at 3.
    box.extend(zlV3d(-1, 5, 3));
    EXPECT_EQ(box.minimum, zlV3d(-1, -2, 3));
    EXPECT_EQ(box.maximum, zlV3d(1, 5, 3));
}

TEST(Matrix4f, ProductDeterminantAndLayout)
{
    // A translation times a uniform scale sends p to 2 p + t.
    zlMatrix4f shift;
    shift.m[12] = 1;
    shift.m[13] = 2;
    shift.m[14] = 3;
    zlMatrix4f scale;
    scale.at(0, 0) = scale.at(1, 1) = scale.at(2, 2) = 2;
    zlMatrix4f r;
    // The right factor acts first: (1, 1, 1) is doubled to (2, 2, 2), then moved by (1, 2, 3) to
    // (3, 4, 5). mapVector leaves the translation out.
    zlMatrix4f::multiply(r, shift, scale);
    EXPECT_EQ(r.mapPoint(zlV3d(1, 1, 1)), zlV3d(3, 4, 5));
    EXPECT_EQ(r.mapVector(zlV3d(1, 1, 1)), zlV3d(2, 2, 2));
    zlMatrix4f inPlace = shift;
    // multiplyBy puts its argument on the right, so this is shift times scale, the same order as
    // r.
    inPlace.multiplyBy(scale);
    EXPECT_EQ(inPlace, r);
    zlMatrix4f::multiply(r, scale, shift); // scale after shift: 2 (p + t)
    EXPECT_EQ(r.mapPoint(zlV3d(1, 1, 1)), zlV3d(4, 6, 8));

    // Upper triangular: the determinant is the product of the diagonal.
    zlMatrix4f tri;
    // The entries above the diagonal are nonzero but must not count: 2 * 3 * 4 * 5 = 120.
    const float diag[4] = {2, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        tri.at(i, i) = diag[i];
        for (int j = i + 1; j < 4; ++j)
            tri.at(i, j) = static_cast<float>(i + 2 * j);
    }
    EXPECT_EQ(tri.determinant(), 120.0f);
    // Swapping two rows of it changes the sign.
    zlMatrix4f swapped = tri;
    for (int c = 0; c < 4; ++c)
        std::swap(swapped.at(0, c), swapped.at(2, c));
    EXPECT_EQ(swapped.determinant(), -120.0f);
}

TEST(Matrix4f, InverseOfRandomMatrices)
{
    zlSetRandomState(12345);
    for (int trial = 0; trial < 50; ++trial) {
        zlMatrix4f a;
        for (int i = 0; i < 16; ++i)
            a.m[i] = uniform();
        // Each diagonal entry ends up between 3 and 5, while the other three of its row add up to
        // at most 3 in size.
        for (int i = 0; i < 4; ++i)
            a.at(i, i) += 4.0f; // diagonally dominant: well conditioned
        zlMatrix4f inv;
        ASSERT_TRUE(zlMatrix4f::inverse(inv, a));
        zlMatrix4f product;
        // Both orders are checked, since the inverse must work from the left and from the right.
        zlMatrix4f::multiply(product, inv, a);
        expectIdentity(product, 1e-5f);
        zlMatrix4f::multiply(product, a, inv);
        expectIdentity(product, 1e-5f);
    }
}

TEST(Matrix4f, SingularInverseLeavesResult)
{
    zlMatrix4f a;
    for (int c = 0; c < 4; ++c)
        a.at(3, c) = a.at(1, c) * 2.0f; // row 3 = 2 * row 1 (both exact)
    // Rows 1 and 3 become (0, 3, 0, 0) and (0, 6, 0, 0), still in the ratio 1 to 2, so the
    // determinant stays exactly 0.
    a.at(1, 1) = 3.0f;
    a.at(3, 1) = 6.0f;
    zlMatrix4f r;
    // Marks the result so that it differs from a fresh identity; a failed inverse that reset or
    // partly filled it would show.
    r.m[5] = 7.0f;
    const zlMatrix4f before = r;
    EXPECT_EQ(a.determinant(), 0.0f);
    EXPECT_FALSE(zlMatrix4f::inverse(r, a));
    EXPECT_EQ(r, before);
}

TEST(Matrix4f, Rotations)
{
    zlMatrix4f quarter;
    // The angle is in radians, and a positive turn about z takes x to y.
    ASSERT_TRUE(quarter.setRotation(pi / 2, 0, 0, 1));
    expectNear(quarter.mapPoint(zlV3d(1, 0, 0)), zlV3d(0, 1, 0), 1e-6f);
    expectNear(quarter.mapPoint(zlV3d(0, 1, 0)), zlV3d(-1, 0, 0), 1e-6f);
    zlMatrix4f longAxis;
    // An axis of length 2 must give the very same matrix, so setRotation scales the axis to unit
    // length itself.
    ASSERT_TRUE(longAxis.setRotation(pi / 2, 0, 0, 2));
    EXPECT_EQ(longAxis, quarter);

    zlMatrix4f untouched;
    untouched.m[3] = 9.0f;
    const zlMatrix4f before = untouched;
    // An axis this short is refused, and the marked matrix must come through unchanged.
    EXPECT_FALSE(untouched.setRotation(1.0f, 5e-5f, 0, 0));
    EXPECT_EQ(untouched, before);

    // Seeded axes and angles: orthonormal, determinant 1, the axis is fixed, the inverse is the
    // transpose.
    zlSetRandomState(777);
    for (int trial = 0; trial < 50; ++trial) {
        const zlV3d axis(uniform(), uniform(), uniform() + 0.1f);
        const float angle = uniform() * pi;
        zlMatrix4f r;
        ASSERT_TRUE(r.setRotation(angle, axis.x, axis.y, axis.z));
        zlMatrix4f rt;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                rt.at(i, j) = r.at(j, i);
        }
        zlMatrix4f product;
        zlMatrix4f::multiply(product, r, rt);
        expectIdentity(product, 2e-6f);
        // A reflection would pass the orthonormal check too, but its determinant is -1.
        EXPECT_NEAR(r.determinant(), 1.0f, 2e-6f);
        // The axis is not of unit length here; a rotation is linear, so it fixes every multiple of
        // its axis.
        expectNear(r.mapVector(axis), axis, 2e-6f);
        zlMatrix4f inv;
        ASSERT_TRUE(zlMatrix4f::inverse(inv, r));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(inv.m[i], rt.m[i], 2e-6f);
    }
}

TEST(Matrix4f, LookAtSendsEyeToOriginAndTargetAlongMinusZ)
{
    zlSetRandomState(4242);
    for (int trial = 0; trial < 50; ++trial) {
        const zlV3d eye(uniform() * 10, uniform() * 10, uniform() * 10);
        const zlV3d target(uniform() * 10, uniform() * 10, uniform() * 10);
        zlMatrix4f view;
        view.setLookAt(eye, target, zlV3d(0, 1, 0));
        expectNear(view.mapPoint(eye), zlV3d(0, 0, 0), 1e-5f);
        // The view looks along minus z, so the target lands at minus its distance from the eye.
        // That distance can reach about 35, hence the wider tolerance.
        expectNear(view.mapPoint(target), zlV3d(0, 0, -(target - eye).length()), 1e-4f);
        // The up vector stays in the upper half of the y-z plane of the view.
        EXPECT_NEAR(view.mapVector(zlV3d(0, 1, 0)).x, 0.0f, 1e-6f);
        EXPECT_GE(view.mapVector(zlV3d(0, 1, 0)).y, 0.0f);
    }
}

TEST(Matrix4f, RotationBetweenPlacesLocalZAlongMinusDirection)
{
    struct Case {
        zlV3d position, direction;
    };
    const Case cases[] = {
        {zlV3d(1, 2, 3), zlV3d(0, 0, 2)},
        {zlV3d(-4, 0, 1), zlV3d(1, 1, 0)},
        {zlV3d(0, 5, 0), zlV3d(0, 3, 0)},  // along y: x becomes up
        {zlV3d(0, 0, 0), zlV3d(0, -1, 0)}, // against y
    };
    for (const Case& c : cases) {
        zlMatrix4f place;
        ASSERT_TRUE(place.setRotationBetween(c.position, c.direction));
        expectNear(place.mapPoint(zlV3d(0, 0, 0)), c.position, 1e-5f);
        // The direction's length drops out: (1, 1, 0) expects local z at about (-0.707, -0.707,
        // 0).
        expectNear(place.mapVector(zlV3d(0, 0, 1)), -c.direction.unit(), 1e-6f);
    }
    // Along y the local y axis (the up of the view) is the global x axis.
    zlMatrix4f place;
    ASSERT_TRUE(place.setRotationBetween(zlV3d(0, 5, 0), zlV3d(0, 3, 0)));
    expectNear(place.mapVector(zlV3d(0, 1, 0)), zlV3d(1, 0, 0), 1e-6f);
}

TEST(LocalFrame, FromPoints)
{
    zlLocalFrame3f frame;
    // The first two points give axis1. The normal points along (third - first) x axis1, here (0,
    // 1, 0) x (1, 0, 0) = (0, 0, -1), so axis1, axis2 and normal form a left-handed set.
    frame.fromPoints(zlV3d(1, 1, 1), zlV3d(3, 1, 1), zlV3d(1, 4, 1));
    EXPECT_EQ(frame.origin, zlV3d(1, 1, 1));
    EXPECT_EQ(frame.axis1, zlV3d(1, 0, 0));
    EXPECT_EQ(frame.normal, zlV3d(0, 0, -1));
    EXPECT_EQ(frame.axis2, zlV3d(0, 1, 0));
}

TEST(LocalFrame, PointFrameAndSphericalPoint)
{
    // Main axis d along z, normal n along y, side axis t along x: the identity, stored by rows.
    const zlV3d o(1, 2, 3);
    const zlPointFrame frame = zlFrameFromPoints(o, o + zlV3d(0, 0, 2), o + zlV3d(1, 0, 0));
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(frame.m[i], identity[i]) << i;

    // A frame turned about z: d = z, t and n in the x-y plane.
    const zlPointFrame turned = zlFrameFromPoints(o, o + zlV3d(0, 0, 1), o + zlV3d(1, 1, 0));
    // Column 0 is t, the unit vector of (1, 1, 0), and column 1 is n = d x t; swapping that
    // product would flip its sign.
    expectNear(turned.column(0), zlV3d(0.70710678f, 0.70710678f, 0), 1e-6f);
    expectNear(turned.column(1), zlV3d(-0.70710678f, 0.70710678f, 0), 1e-6f);

    struct Case {
        float rho, theta, phi;
        zlV3d offset;
    };
    const Case cases[] = {
        {2, 0, 0, zlV3d(0, 0, 2)},
        {2, 90, 0, zlV3d(2, 0, 0)},
        {2, 90, 90, zlV3d(0, 2, 0)},
        {4, 60, 180, zlV3d(-3.4641016f, 0, 2)},
    };
    // Angles are in degrees, theta from the main axis and phi about it from t towards n. For 4,
    // 60, 180: 4 sin 60 = 3.4641 along -t and 4 cos 60 = 2 along d.
    for (const Case& c : cases)
        expectNear(zlPointFromAngles(o, o + zlV3d(0, 0, 2), o + zlV3d(1, 0, 0), c.rho, c.theta, c.phi),
                   o + c.offset, 2e-6f);
}
