// Stg point sets: their operations, the scene's look-ups, slave values and the gap look-up.
#include "initgap/stg_spline.h"
#include "initgap/trig_polynom.h"
#include "initgap_test_scene.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// The amounts in x, y and z by which gapAt() widens the box around the quadrangles. With 1 in z, a
// point 0.5 above the square is still inside the box and one 2 above it is not.
const float kTolerance[3] = {10.0f, 10.0f, 1.0f};

// Unit-less square 0..2 x 0..2 at z = 0 with values 1, 2, 4, 3 at its corners, all masters.
void makeSquare(zlStgPointSet& set)
{
    // Points are stored by index from 0 but named by number from 1, so masters and corners 1 to 4
    // below are the indices 0 to 3. The corners run counter-clockwise seen from +z, which settles
    // the side the square faces.
    set.allocatePoints(4);
    set.setPoint(0, zlMakeStgPoint(0, 0, 0, 1));
    set.setPoint(1, zlMakeStgPoint(2, 0, 0, 2));
    set.setPoint(2, zlMakeStgPoint(2, 2, 0, 4));
    set.setPoint(3, zlMakeStgPoint(0, 2, 0, 3));
    for (int n = 1; n <= 4; ++n)
        set.appendMaster(n);
    // Made after the masters are appended, because the quadrangle records which of its corners are
    // masters of the set.
    set.appendQuadrangle(zlMakeStgQuad(set, 1, 2, 3, 4));
}

} // namespace

// setPoint() reports an index outside the array by returning false, and allocatePoints() must come
// first. A point that was allocated but not set has node -1, value -100 and lies at the origin.
TEST(StgPointSet, PointsAreStoredOnlyInsideTheArray)
{
    zlStgPointSet set;
    EXPECT_FALSE(set.setPoint(0, zlMakeStgPoint(1, 2, 3))) << "a new set has no points";
    set.allocatePoints(2);
    EXPECT_FALSE(set.setPoint(2, zlMakeStgPoint(1, 2, 3)));
    EXPECT_FALSE(set.setPoint(-1, zlMakeStgPoint(1, 2, 3)));
    EXPECT_TRUE(set.setPoint(1, zlMakeStgPoint(1, 2, 3, 0.5f, QStringLiteral("A1"))));
    const zlStgPoint p = set.point(1);
    EXPECT_EQ(p.name, QStringLiteral("A1"));
    EXPECT_EQ(p.value, 0.5f);
    const zlStgPoint untouched = set.point(0);
    EXPECT_EQ(untouched.node, -1);
    EXPECT_EQ(untouched.value, -100.0f);
    EXPECT_EQ(untouched.position(), zlV3d(0, 0, 0));

    // Number 2 is the point at index 1, the "A1" set above, and number 1 is the one at index 0.
    set.appendMaster(2);
    set.appendSlave(1);
    EXPECT_TRUE(set.isMaster(2));
    EXPECT_FALSE(set.isMaster(1));
    EXPECT_EQ(set.masterPoint(0).name, QStringLiteral("A1"));
    // The index counts in the slave list, whose entry 0 is point number 1, so the write lands in
    // points[0].
    set.setSlavePoint(0, zlMakeStgPoint(7, 8, 9, 0.25f, QStringLiteral("B1")));
    EXPECT_EQ(set.point(0).name, QStringLiteral("B1"));
    EXPECT_EQ(set.slavePoint(0).value, 0.25f);
}

// Points, lists, quadrangles and interpolation data go, while the two part indices stay, so the
// set can be filled again for the same pair.
TEST(StgPointSet, ClearKeepsOnlyThePartPair)
{
    zlStgPointSet set;
    set.partA = 1;
    set.partB = 3;
    makeSquare(set);
    set.appendSlave(1);
    set.trigA = std::make_unique<zlTrigPolynom>();
    set.trigB = std::make_unique<zlTrigPolynom>();
    set.clear();
    EXPECT_EQ(set.partA, 1);
    EXPECT_EQ(set.partB, 3);
    EXPECT_EQ(set.numPoints, 0);
    EXPECT_TRUE(set.points.empty());
    EXPECT_TRUE(set.masters.isEmpty());
    EXPECT_TRUE(set.slaves.isEmpty());
    EXPECT_TRUE(set.quadrangles.isEmpty());
    EXPECT_FALSE(set.trigA || set.trigB || set.splines);
}

TEST(StgPointSet, SceneFindsSetsByPairInEitherOrder)
{
    zlInitGapTestScene t;
    EXPECT_EQ(t.scene.stgPointSetIndex(1, 3), -1);
    // Gives set 0 the pair (0, 2), and sets 1 and 2 the same pair (1, 3), so a look-up of the
    // latter has two candidates.
    for (int pair : {0, 1, 1}) {
        auto* set = new zlStgPointSet;
        set->partA = pair == 0 ? 0 : 1;
        set->partB = pair == 0 ? 2 : 3;
        t.scene.appendStencilRecord(set);
        t.scene.appendStencilFlag();
    }
    EXPECT_EQ(t.scene.stgPointSetIndex(3, 1), 1) << "the first of two sets of the pair";
    EXPECT_EQ(t.scene.stgPointSetIndex(0, 2), 0);
    // A flag appended for a set starts at 0.
    EXPECT_EQ(t.scene.stgPointSetVisible, std::vector<uint8_t>({0, 0, 0}));
}

// Nodes 0, 2 and 3 lie on part 0 and node 1 on part 1. A strictly smaller distance is needed to
// replace a node already found, which is why the first of equals stays.
TEST(StgPointSet, NearestNodeOnPartTakesTheLowerIndexOnTies)
{
    zlInitGapTestScene t;
    t.addNode(0, zlV3d(0, 0, 0));
    t.addNode(1, zlV3d(5, 0, 0));
    t.addNode(0, zlV3d(2, 0, 0));
    t.addNode(0, zlV3d(0, 2, 0));
    EXPECT_EQ(t.scene.nearestNodeOnPart(zlV3d(1.5f, 0.5f, 0), 0), 2);
    EXPECT_EQ(t.scene.nearestNodeOnPart(zlV3d(1.9f, 0.1f, 0), 0), 2);
    EXPECT_EQ(t.scene.nearestNodeOnPart(zlV3d(0, 1, 0), 0), 0) << "nodes 0 and 3 are equally near";
    // Node 0 lies exactly on the query point but on another part, so the far node 1 is the answer.
    EXPECT_EQ(t.scene.nearestNodeOnPart(zlV3d(0, 0, 0), 1), 1);
    // No node lies on part 2, which gives -1.
    EXPECT_EQ(t.scene.nearestNodeOnPart(zlV3d(0, 0, 0), 2), -1);
}

// Distances are measured in the plane of the masters, so the height of 5 of the slave does not
// count and it is treated as lying at (2, 2, 0).
TEST(SlaveValues, ThreeMastersGiveThePlanarInverseDistanceMean)
{
    zlStgPointSet set;
    set.allocatePoints(4);
    set.setPoint(0, zlMakeStgPoint(0, 0, 0, 1));
    set.setPoint(1, zlMakeStgPoint(2, 0, 0, 2));
    set.setPoint(2, zlMakeStgPoint(2, 2, 5));
    set.setPoint(3, zlMakeStgPoint(0, 2, 0, 3));
    for (int n : {1, 2, 4})
        set.appendMaster(n);
    set.appendSlave(3);
    set.appendQuadrangle(zlMakeStgQuad(set, 1, 2, 3, 4));
    set.recoverSlavePoints();
    // Distances 2.828, 2, 2 from (2, 2, 0): (1/2.828 + 2/2 + 3/2) / (1/2.828 + 1/2 + 1/2).
    const double r = 1.0 / std::sqrt(8.0);
    EXPECT_NEAR(set.point(2).value, (r + 2.5) / (r + 1.0), 1e-5);
    // The same result as a plain number, which guards against a slip in the formula above.
    EXPECT_NEAR(set.point(2).value, 2.108, 1e-3);
    EXPECT_EQ(set.quadrangles.at(0).masters, QVector<int>({1, 2, 4}))
        << "the set's quadrangle is not changed";

    // A slave right above a master takes that master's value.
    set.setPoint(2, zlMakeStgPoint(2, 0, 3));
    set.recoverSlavePoints();
    EXPECT_EQ(set.point(2).value, 2.0f);
}

// The number of masters in a quadrangle picks the rule: one is copied, two give a straight line,
// three an inverse distance mean. Quadrangles with fewer masters go first, and a slave once set
// serves as a master for those that follow.
TEST(SlaveValues, TwoMastersExtrapolateAlongTheirLineAndOneMasterIsCopied)
{
    zlStgPointSet set;
    set.allocatePoints(6);
    set.setPoint(0, zlMakeStgPoint(0, 0, 0, 1));
    set.setPoint(1, zlMakeStgPoint(1, 0, 0, 2));
    set.setPoint(2, zlMakeStgPoint(2, 1, 0));
    set.setPoint(3, zlMakeStgPoint(0.5f, 1, 0));
    set.setPoint(4, zlMakeStgPoint(9, 9, 0, 7));
    set.setPoint(5, zlMakeStgPoint(8, 9, 0));
    for (int n : {1, 2, 5})
        set.appendMaster(n);
    set.appendQuadrangle(zlMakeStgQuad(set, 1, 2, 3, 4, 0));
    // The second quadrangle has only master 5 and slaves 3 and 6: it is sorted first.
    set.appendQuadrangle(zlMakeStgQuad(set, 5, 3, 6, 6, 1));
    set.recoverSlavePoints();
    EXPECT_FLOAT_EQ(set.point(5).value, 7.0f);
    EXPECT_FLOAT_EQ(set.point(2).value, 7.0f) << "point 3 is set by the quadrangle processed first";
    // ... and is a third master of the first quadrangle: point 4 at (0.5, 1) is then an inverse
    // distance mean of 1, 2 and 7 at distances sqrt(1.25), sqrt(1.25) and 1.5.
    const double d = std::sqrt(1.25);
    EXPECT_NEAR(set.point(3).value, (1.0 / d + 2.0 / d + 7.0 / 1.5) / (2.0 / d + 1.0 / 1.5), 1e-5);

    // Without the second quadrangle point 3 is extrapolated to 3.
    set.quadrangles.removeLast();
    // With two masters a slave is projected onto their line, where the value rises by 1 per unit
    // of x. Point 3 at x = 2 gets 3 and point 4 at x = 0.5 gets 1.5. The 7 that point 3 held from
    // the earlier run has no influence.
    set.recoverSlavePoints();
    EXPECT_FLOAT_EQ(set.point(2).value, 3.0f);
    EXPECT_FLOAT_EQ(set.point(3).value, 1.5f);
}

TEST(SlaveValues, AQuadrangleWithoutMastersIsLoggedAndWaitsForItsNeighbours)
{
    zlInitGapTestScene t;
    zlStgPointSet set;
    // Two rows of four points, numbered 1 to 4 at y = 0 and 5 to 8 at y = 1. Made without a value
    // they hold -100, which later marks the ones that were never reached.
    set.allocatePoints(8);
    for (int i = 0; i < 8; ++i)
        set.setPoint(i, zlMakeStgPoint(static_cast<float>(i % 4), static_cast<float>(i / 4), 0));
    set.points[0].value = 1.0f;
    set.points[1].value = 2.0f;
    set.appendMaster(1);
    set.appendMaster(2);
    // Quadrangle 1 (number 4) has no master but shares corner 3 with quadrangle 2.
    set.appendQuadrangle(zlMakeStgQuad(set, 3, 4, 8, 7, 4));
    set.appendQuadrangle(zlMakeStgQuad(set, 1, 2, 6, 5, 5));
    set.appendQuadrangle(zlMakeStgQuad(set, 2, 3, 7, 6, 6));
    set.recoverSlavePoints();
    // The log counts quadrangles from 1, so the one numbered 4 appears as 5.
    EXPECT_EQ(t.logText(),
              QStringLiteral("The values in slave stg points cannot be recovered for quadrangle5. "
                             "There should be at least one master stg point in each quadrangle.\r\n"
                             "\r\n"));
    // The third quadrangle (one master) is sorted before the second (two): it copies master 2.
    EXPECT_FLOAT_EQ(set.point(2).value, 2.0f);
    EXPECT_FLOAT_EQ(set.point(6).value, 2.0f);
    EXPECT_EQ(set.point(3).value, -100.0f) << "corner 4 only belongs to the master-less quadrangle";
}

// The indexed order of quadrangles against the literal repeated sort, on stencils with many ties:
// a 15 x 15 grid of points with few masters, its cells in a shuffled order, and quadrangles of
// repeated, far and unknown corners. Values and log lines agree to the bit.
TEST(SlaveValues, IndexedOrderAgreesWithTheRepeatedSort)
{
    // Each seed builds the same stencil twice and recovers it once by each search form. The order
    // of the quadrangles decides which slave becomes a master first, so a single tie resolved
    // differently can change values far away.
    zlInitGapTestScene t;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        QString logs[2];
        std::vector<float> values[2];
        const zlSearchForm forms[2] = {zlSEARCH_INDEXED, zlSEARCH_LITERAL};
        for (int f = 0; f < 2; ++f) {
            // Seeded anew for each form; carrying the generator over would give the second form
            // another stencil.
            std::mt19937 random(seed);
            const int side = 15;
            zlStgPointSet set;
            set.allocatePoints(side * side);
            for (int i = 0; i < side * side; ++i)
                set.setPoint(i, zlMakeStgPoint(float(i % side), float(i / side), 0.1f * float(random() % 5)));
            // A point becomes a master with a chance of 1 in 4 + seed, so from 1 in 5 down to 1 in
            // 8.
            for (int i = 0; i < side * side; ++i)
                if (random() % (4 + seed) == 0) {
                    set.points[i].value = float(random() % 1000) / 100.0f;
                    set.appendMaster(i + 1);
                }
            std::vector<std::array<int, 4>> corners;
            for (int r = 0; r + 1 < side; ++r)
                for (int c = 0; c + 1 < side; ++c) {
                    const int n = r * side + c + 1;
                    corners.push_back({n, n + 1, n + side + 1, n + side});
                }
            // The 14 x 14 = 196 cells are shuffled so that their order in the list does not follow
            // their place in the grid.
            std::shuffle(corners.begin(), corners.end(), random);
            for (int k = 0; k < 20; ++k) {
                const int a = 1 + int(random() % (side * side));
                const int b = 1 + int(random() % (side * side));
                // The third corner repeats the first in about a third of the cases. The fourth is
                // 0 or 230, and neither names one of the 225 points, so unknown corners have to be
                // passed over.
                corners.push_back({a, b, int(random() % 3) == 0 ? a : 1 + int(random() % (side * side)),
                                   int(random() % 4) == 0 ? 0 : side * side + 5});
            }
            for (size_t k = 0; k < corners.size(); ++k)
                set.appendQuadrangle(zlMakeStgQuad(set, corners[k][0], corners[k][1], corners[k][2],
                                                   corners[k][3], static_cast<int>(k)));
            // Started after the stencil is built, so the text holds just the messages of the
            // recovery.
            const zlLogCapture capture;
            set.recoverSlavePoints(forms[f]);
            logs[f] = capture.text();
            for (const zlStgPoint& p : set.points)
                values[f].push_back(p.value);
        }
        ASSERT_EQ(values[0].size(), values[1].size());
        // Bytes are compared because == would let 0 and -0 pass as equal.
        for (size_t i = 0; i < values[0].size(); ++i)
            EXPECT_EQ(std::memcmp(&values[0][i], &values[1][i], sizeof(float)), 0)
                << seed << " point " << i + 1;
        EXPECT_EQ(logs[0], logs[1]) << seed;
        const int set = static_cast<int>(
            std::count_if(values[0].begin(), values[0].end(), [](float v) { return v != -100.0f; }));
        // Ensures that the comparison is about recovered values: more than 150 of the 225 points
        // must have left the initial -100.
        EXPECT_GT(set, 150) << seed;
    }
}

TEST(GapLookUp, BilinearInsideTheQuadrangleAndUndefinedOutside)
{
    zlStgPointSet set;
    makeSquare(set);
    // The centre weighs the four corners alike: (1 + 2 + 4 + 3) / 4 = 2.5.
    EXPECT_NEAR(set.gapAt(zlV3d(1, 1, 0), 0, kTolerance), 2.5f, 1e-5f);
    // s = 0.25, t = 0.75.
    EXPECT_NEAR(set.gapAt(zlV3d(0.5f, 1.5f, 0), 0, kTolerance),
                0.1875f * 1 + 0.0625f * 2 + 0.1875f * 4 + 0.5625f * 3, 1e-5f);
    // Still tested by the local coordinates 0.5 above the flat quadrangle.
    EXPECT_NEAR(set.gapAt(zlV3d(1, 1, 0.5f), 0, kTolerance), 2.5f, 1e-5f);
    // Kind 2 without splines answers from the quadrangles.
    EXPECT_NEAR(set.gapAt(zlV3d(1, 1, 0), 2, kTolerance), 2.5f, 1e-5f);
    // Beside the square: inside the widened box, outside every outline.
    EXPECT_EQ(set.gapAt(zlV3d(3, 1, 0), 0, kTolerance), -5000.0f);
    zlStgPointSet empty;
    // -5000 is the answer for "no gap here", so callers must test for it before using the value.
    EXPECT_EQ(empty.gapAt(zlV3d(1, 1, 0), 0, kTolerance), -5000.0f);
}

// A point outside the box gets a second chance by projection, but just on the side the quadrangle
// faces. For the corner order of makeSquare() that is +z, so 2 above gives a value and 2 below
// gives none.
TEST(GapLookUp, FallbackProjectsOntoTheNearestFacingQuadrangle)
{
    zlStgPointSet set;
    makeSquare(set);
    // 2 above the square: outside the box (z tolerance 1), over its outline, on the positive side
    // of both triangle planes: the foot (1, 1, 0) gives the value.
    EXPECT_NEAR(set.gapAt(zlV3d(1, 1, 2), 0, kTolerance), 2.5f, 1e-5f);
    // Below it, on the negative side of every plane: none.
    EXPECT_EQ(set.gapAt(zlV3d(1, 1, -2), 0, kTolerance), -5000.0f);
}

TEST(GapLookUp, TrigonometricKindBlendsTheSidePolynomials)
{
    zlStgPointSet set;
    makeSquare(set);
    // A polynomial with a single coefficient has the same value everywhere, so the result depends
    // on the blend across the square alone.
    auto constant = [](float c) {
        auto p = std::make_unique<zlTrigPolynom>();
        p->coefficients = {c};
        p->abscissae = {0.0f, 2.0f};
        return p;
    };
    // trigA belongs to the side at y = 0 and trigB to the one at y = 2. The values at the corners
    // do not enter while both exist.
    set.trigA = constant(10.0f);
    set.trigB = constant(20.0f);
    // t = 0.25 across the square: 20 * 0.25 + 10 * 0.75.
    EXPECT_NEAR(set.gapAt(zlV3d(1, 0.5f, 0), 1, kTolerance), 12.5f, 1e-4f);
    // The blend needs both sides, so taking one away sends the look-up back to the corner values.
    set.trigB.reset();
    EXPECT_NEAR(set.gapAt(zlV3d(1, 1, 0), 1, kTolerance), 2.5f, 1e-5f) << "one polynomial missing: bilinear";
}

// The letters in a master's name choose its side: A and C the first, B and D the second. "AB" has
// letters of both and goes to the second, while the lower-case "a1" joins neither.
TEST(GapLookUp, SplineSidesByMasterNames)
{
    zlStgPointSet set;
    set.allocatePoints(6);
    const char* names[6] = {"A1", "B1", "C2", "D2", "AB", "a1"};
    const zlV3d pos[6] = {zlV3d(0, 0, 0), zlV3d(0, 2, 0), zlV3d(4, 0, 0),
                          zlV3d(4, 2, 0), zlV3d(8, 2, 0), zlV3d(8, 0, 0)};
    for (int i = 0; i < 6; ++i) {
        set.setPoint(i, zlMakeStgPoint(pos[i].x, pos[i].y, pos[i].z, static_cast<float>(i), names[i]));
        set.appendMaster(i + 1);
    }
    zlStgInterpolationSettings settings;
    settings.splineGridFactor = 4;
    ASSERT_TRUE(set.buildSplines(settings));
    // First side A1, C2 (two points, 9 samples); second B1, D2, AB (three points, 9 samples).
    ASSERT_EQ(set.splines->first->points.size(), 9u);
    // The last sample falls on the last master of the side, here C2. That "a1" at (8, 0, 0) is not
    // the end shows it was left out.
    EXPECT_EQ(set.splines->first->points.back(), pos[2]);
    EXPECT_EQ(set.splines->second->points.back(), pos[4]);
    // Midway between A1 with value 0 at y = 0 and B1 with value 1 at y = 2.
    EXPECT_EQ(set.gapAt(zlV3d(0, 1, 0), 2, kTolerance), 0.5f);

    zlStgPointSet oneSided;
    oneSided.allocatePoints(2);
    oneSided.setPoint(0, zlMakeStgPoint(0, 0, 0, 1, QStringLiteral("A1")));
    oneSided.setPoint(1, zlMakeStgPoint(1, 0, 0, 1, QStringLiteral("C1")));
    oneSided.appendMaster(1);
    oneSided.appendMaster(2);
    // A1 and C1 are both of the first side. Without a second side the build fails and leaves no
    // half-made splines behind.
    EXPECT_FALSE(oneSided.buildSplines(settings));
    EXPECT_FALSE(oneSided.splines);
}

TEST(GapLookUp, DegenerateQuadrangles)
{
    zlStgPointSet set;
    makeSquare(set);
    EXPECT_EQ(set.findDegenerateQuadrangle(), -1);
    // Corner number 2 is used twice, so this quadrangle has a side of no length. The result is its
    // index in the list, not a point number.
    set.appendQuadrangle(zlMakeStgQuad(set, 1, 2, 2, 4));
    EXPECT_EQ(set.findDegenerateQuadrangle(), 1);
    // Moves point 4 to within 5e-7 of point 1. Corners are compared by position with a small
    // tolerance, so different numbers do not help. Both quadrangles are degenerate now and the
    // lower index is returned.
    set.points[3] = zlMakeStgPoint(0, 0, 5e-7f);
    EXPECT_EQ(set.findDegenerateQuadrangle(), 0);
}

// Three masters on each side, named A0 to A2 and B0 to B2, give both kinds of curve enough to be
// built from.
TEST(InterpolationSetUp, KindOfTheShownSceneAndNoneWhileOpening)
{
    zlInitGapTestScene t;
    auto* set = new zlStgPointSet;
    set->allocatePoints(6);
    for (int i = 0; i < 3; ++i) {
        set->setPoint(i, zlMakeStgPoint(static_cast<float>(i), 0, 0, 1, QStringLiteral("A%1").arg(i)));
        set->setPoint(i + 3, zlMakeStgPoint(static_cast<float>(i), 2, 0, 2, QStringLiteral("B%1").arg(i)));
    }
    for (int n = 1; n <= 6; ++n)
        set->appendMaster(n);
    t.scene.appendStencilRecord(set);
    t.scene.appendStencilFlag();

    t.scene.interpolationKind = 1;
    t.scene.trigDegree = 1;
    // The scene's kind and degree are already set, so the flag alone keeps the polynomials from
    // being built.
    t.scene.projectOpening = true;
    t.scene.updateStgInterpolation(*set);
    EXPECT_FALSE(set->trigA) << "no scene is shown while the project opens";
    t.scene.projectOpening = false;
    t.scene.updateStgInterpolation(*set);
    EXPECT_TRUE(set->trigA && set->trigB);

    t.scene.interpolationKind = 2;
    t.scene.splineGridFactor = 3;
    t.scene.updateStgInterpolation(*set);
    ASSERT_TRUE(set->splines);
    // Three masters on a side and a factor of 3 give (3 - 1) * 3 + 1 = 7 samples.
    EXPECT_EQ(set->splines->first->points.size(), 7u);
}
