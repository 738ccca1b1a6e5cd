// Rigid reset of a pivot part by three stencil points on a stack of three parts.
#include "initgap_test_scene.h"

#include <gtest/gtest.h>

namespace
{

// A stack: part 1 between parts 0 and 2; at each pivot position a complex node of a bottom, a pivot and
// a top node with gaps 0.5 (bottom-pivot) and 0.25 (pivot-top); normals along +z. Pivot node of
// position k has index 3k + 1. A last complex node joins only two parts.
struct StackScene : zlInitGapTestScene {
    // The first three positions carry the stencil points of measure(). The fourth is never
    // measured, so its gaps show that a reset also reaches complex nodes away from the
    // measurements.
    const zlV3d pivots[4] = {zlV3d(0, 0, 0), zlV3d(10, 0, 0), zlV3d(0, 10, 0), zlV3d(10, 10, 0)};

    StackScene()
    {
        // Each pass adds its nodes in the order bottom, pivot, top, which gives them indices 3k,
        // 3k + 1 and 3k + 2. The node numbers in measure() and in the expected log rest on this
        // order.
        for (const zlV3d& p : pivots) {
            const int b = addNode(0, p - zlV3d(0, 0, 0.5f));
            const int v = addNode(1, p);
            const int top = addNode(2, p + zlV3d(0, 0, 0.25f));
            addComplex({b, v, top}, {0, 1, 2}, {0.5f, 0.25f});
        }
        // These are nodes 12 and 13 and complex node 4. Node 13 is of the pivot part but has no
        // top partner, so a reset must pass it over.
        const int a = addNode(0, zlV3d(20, 0, 0));
        const int c = addNode(1, zlV3d(20, 0, 0.5f));
        addComplex({a, c}, {0, 1}, {0.5f});
    }

    // Joins neighbours in the list pair by pair, so nodeList must hold one node more than there
    // are gaps. With {b, v, top} and {0.5, 0.25}, pair 0 is bottom-pivot and pair 1 is pivot-top.
    void addComplex(const QVector<int>& nodeList, const QVector<int>& parts, const QVector<float>& gaps)
    {
        zlComplexNode cn;
        cn.nodeIndices = nodeList;
        cn.partIds = parts;
        for (int i = 0; i < gaps.size(); ++i) {
            zlComplexNodePair pair;
            pair.nodeA = nodeList[i];
            pair.nodeB = nodeList[i + 1];
            pair.initialGap = gaps[i];
            // A marker value: a reset turns it into -1, so a pair still at 0.1 was not touched.
            pair.computedGap = 0.1f;
            cn.pairs.append(pair);
        }
        // The link goes both ways. Each node also records the complex node's index, so that its
        // partners can be found when starting from a node.
        const int index = scene.complexNodes.append(cn);
        for (int n : nodeList)
            scene.addComplexNodeToNode(n, index);
    }

    // Stencil points on pivot positions 0, 1, 2 with slot parts 0, 0, 2, measured at the gap
    // points shifted by the offset.
    void measure(const zlV3d& offset)
    {
        // Both slot parts must occur, because a reset with one common slot part is refused.
        const int slotOf[3] = {0, 0, 2};
        scene.stencilPoints.clear();
        for (int k = 0; k < 3; ++k) {
            zlStencilPoint sp;
            sp.node = 3 * k + 1;
            sp.pivotPart = 1;
            sp.slotPart = slotOf[k];
            // The gap point lies on the far side of the pivot from its slot part. At position 0
            // the bottom node is at z = -0.5 and the target at +0.5; at position 2 the top node is
            // at +0.25 and the target at -0.25.
            const zlV3d target = pivots[k] + zlV3d(0, 0, slotOf[k] == 0 ? 0.5f : -0.25f) + offset;
            sp.x = target.x;
            sp.y = target.y;
            sp.z = target.z;
            sp.nz = 1.0f;
            scene.stencilPoints.append(sp);
        }
    }

    float gap(int complexNode, int pair) const
    {
        return scene.complexNodes.at(complexNode).pairs[pair].initialGap;
    }
    float computed(int complexNode, int pair) const
    {
        return scene.complexNodes.at(complexNode).pairs[pair].computedGap;
    }
};

} // namespace

// The distance is the gap towards the named slot part, 0.5 to part 0 and 0.25 to part 2, and the
// last argument gives the direction along the normal. A node of another part, or one without three
// parts, gives a default vector.
TEST(RigidReset, NodeGapPointLooksBesideTheNode)
{
    StackScene t;
    EXPECT_EQ(t.scene.nodeGapPoint(4, 1, 0, 1.0f), zlV3d(10, 0, 0.5f));
    EXPECT_EQ(t.scene.nodeGapPoint(4, 1, 2, -1.0f), zlV3d(10, 0, -0.25f));
    EXPECT_EQ(t.scene.nodeGapPoint(3, 1, 0, 1.0f), zlV3d()) << "node 3 is of part 0";
    EXPECT_EQ(t.scene.nodeGapPoint(13, 1, 0, 1.0f), zlV3d()) << "a two-part complex node";
}

// With measurements exactly on the gap points there is neither offset nor rotation, so the
// rewritten gaps equal the old ones. Only the computed gaps, now -1, show that the pairs were
// written.
TEST(RigidReset, MeasurementsOnTheGapPointsKeepEveryGapAndLogTheExactLines)
{
    StackScene t;
    t.measure(zlV3d());
    t.scene.resetGapByThreePoints(1, 3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(t.gap(c, 0), 0.5f) << c;
        EXPECT_FLOAT_EQ(t.gap(c, 1), 0.25f) << c;
        EXPECT_EQ(t.computed(c, 0), -1.0f) << c;
        EXPECT_EQ(t.computed(c, 1), -1.0f) << c;
    }
    EXPECT_EQ(t.gap(4, 0), 0.5f);
    EXPECT_EQ(t.computed(4, 0), 0.1f) << "a complex node of two parts is never rewritten";

    // The whole text is compared, so the order of the blocks counts: the three stencil points, the
    // motion, one block per rewritten node, then the total. The IDs are scene indices, not the
    // node ids, which start at 100.
    QString expected = QStringLiteral("Reset gap by 3 points\r\n");
    const char* positions[3] = {"0, 0, 0", "10, 0, 0", "0, 10, 0"};
    for (int k = 0; k < 3; ++k)
        expected += QStringLiteral("gapPrev = 0.5, gapNext = 0.25, gapFull = 0.75, ID = %1\r\npos = [%2]\r\n")
                        .arg(3 * k + 1)
                        .arg(QLatin1String(positions[k]));
    // The centre is the first gap point, pivot position 0 raised by its gap of 0.5.
    expected += QStringLiteral("Pivot part = 1, slotPartsInd: 0 .. 2\r\n"
                               "Center = [0, 0, 0.5]\r\n"
                               "Gap offset = [0, 0, 0]\r\n"
                               "Rotation axis 1 = [0, 0, 0]\r\n"
                               "Rotation axis 2 = [1, 0, 0]\r\n");
    const char* nodePositions[4] = {"0, 0, 0", "10, 0, 0", "0, 10, 0", "10, 10, 0"};
    for (int c = 0; c < 4; ++c)
        expected += QStringLiteral("\r\nID = %1\r\nid1 = %2, g1 = 0.5\r\nid2 = %3, g2 = 0.25\r\n"
                                   "gapFull = 0.75, gapDiff = 0\r\npos = [%4]\r\n")
                        .arg(3 * c + 1)
                        .arg(3 * c)
                        .arg(3 * c + 2)
                        .arg(QLatin1String(nodePositions[c]));
    // Two pairs in each of the four three-part complex nodes make 8; the two-part node adds
    // nothing.
    expected += QStringLiteral("Number of Replace Nodes = 8\r\n");
    EXPECT_EQ(t.logText(), expected);
    EXPECT_EQ(t.host.calculateStates, QList<int>({1, 1}));
    EXPECT_TRUE(t.scene.calculationNeeded);
}

TEST(RigidReset, APureOffsetMovesThePivotBack)
{
    StackScene t;
    const zlV3d offset(0.3f, -0.2f, 0.05f);
    t.measure(offset);
    t.scene.resetGapByThreePoints(2, 3);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(t.gap(c, 0), 0.5f + 0.05f, 1e-6f) << c;
        EXPECT_NEAR(t.gap(c, 1), 0.25f - 0.05f, 1e-6f) << c;
    }
    EXPECT_TRUE(t.logText().contains(QStringLiteral("Gap offset = [-0.3, 0.2, -0.05]\r\n")));
}

TEST(RigidReset, ATiltKeepsTheSumAtEveryNode)
{
    StackScene t;
    t.measure(zlV3d());
    // Lift the second and third measurements: the pivot turns about the first.
    t.scene.stencilPoints[1].z += 0.1f;
    // Lifts of 0.1 and 0.05 over a distance of 10 are slopes of 0.01 and 0.005, small enough for
    // the gaps to follow the lift almost linearly.
    t.scene.stencilPoints[2].z += 0.05f;
    t.scene.resetGapByThreePoints(1, 3);
    // The sums are 0.75 before the reset too, so a reset that did nothing would pass the loop;
    // this flag rules that out.
    bool changed = false;
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(t.gap(c, 0) + t.gap(c, 1), 0.75f, 1e-5f) << c;
        changed = changed || std::fabs(t.gap(c, 0) - 0.5f) > 1e-3f;
    }
    EXPECT_TRUE(changed);
    // The first gap point is the centre of both rotations: its node, 0.5 below it, moves only
    // to second order in the small angles (about 0.01 rad).
    EXPECT_NEAR(t.gap(0, 0), 0.5f, 1e-4f);
    EXPECT_NEAR(t.gap(1, 0), 0.6f, 2e-3f) << "the second point is lifted by 0.1";
}

// The points are shifted by 0.05, so a reset that went ahead would change both gap and computed
// gap. The empty log shows that a refusal comes before even the heading line.
TEST(RigidReset, PreconditionsLeaveTheGapsAlone)
{
    struct Case {
        const char* what;
        int method;
        int points;
        int stencilPoints;
        bool oneSlot;
    } cases[] = {
        {"method 0", 0, 3, 3, false},
        {"point count 2", 1, 2, 3, false},
        {"two stencil points", 1, 3, 2, false},
        {"four stencil points", 1, 3, 4, false},
        {"one common slot part", 1, 3, 3, true},
    };
    for (const Case& c : cases) {
        StackScene t;
        t.measure(zlV3d(0, 0, 0.05f));
        if (c.oneSlot)
            for (zlStencilPoint& sp : t.scene.stencilPoints)
                sp.slotPart = 0;
        // Trims or pads to the wanted count; the padding repeats the first point, so only the
        // number of points is at fault in that case.
        while (t.scene.stencilPoints.size() > c.stencilPoints)
            t.scene.stencilPoints.removeLast();
        while (t.scene.stencilPoints.size() < c.stencilPoints)
            t.scene.stencilPoints.append(t.scene.stencilPoints.first());
        t.scene.resetGapByThreePoints(c.method, c.points);
        EXPECT_EQ(t.gap(0, 0), 0.5f) << c.what;
        EXPECT_EQ(t.computed(0, 0), 0.1f) << c.what;
        EXPECT_TRUE(t.logText().isEmpty()) << c.what;
    }
}
