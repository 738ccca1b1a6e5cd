// Result queries over the counted nets: ranges of the result kinds, the shown range, the value
// at a point interpolated in a net cell, and the number of the first flagged further net.
#include "net_test_scene.h"

#include "calc/net_quad.h"
#include "net_text_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Parts 0 and 1, each a 3 x 3 grid of spacing 1 (part 1 at z = 0.5) in one quadrangle of 2 x 2
// cells; the two quadrangles name each other by link 5. Contact point k pairs node k of part 0
// with node k of part 1 in the base net. Further nets read the structure file given.
struct PairedPlates : zlNetTestScene {
    zlCalcNet* base = nullptr;
    QVector<zlTestNetNode> nodes;

    PairedPlates()
    {
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 9; ++k) {
                zlTestNetNode n;
                n.id = k + 1;
                n.part = p;
                n.position = zlV3d(float(k % 3), float(k / 3), 0.5f * p);
                nodes.append(n);
            }
        base = addNet();
        EXPECT_EQ(base->readStructureFile(write("a.txt", zlStructureText(nodes, quads(2))), 3), 0);
        for (int k = 0; k < 9; ++k) {
            zlComplexNode c;
            c.ownIndex = scene.complexNodes.size();
            c.subAreaId = 0;
            c.nodeIndices = {k, 9 + k};
            c.partIds = {0, 1};
            zlComplexNodePair pair;
            pair.nodeA = k;
            pair.nodeB = 9 + k;
            pair.computedGap = 0.2f;
            pair.initialGap = 0.5f;
            c.pairs = {pair};
            c.net = base;
            const int i = scene.complexNodes.append(c);
            base->complexNodeIndices().append(i);
            scene.addComplexNodeToNode(k, i);
            scene.addComplexNodeToNode(9 + k, i);
        }
    }

    // One quadrangle per part with the given cells per side.
    static QVector<zlTestNetQuad> quads(int cells)
    {
        QVector<zlTestNetQuad> result;
        for (int p = 0; p < 2; ++p) {
            zlTestNetQuad q;
            q.id = p + 1;
            q.part = p;
            q.red = q.blue = cells;
            q.links[4] = 2 - p;
            const int step = 2 / cells;
            for (int r = 0; r <= cells; ++r)
                for (int c = 0; c <= cells; ++c)
                    q.ids.append(1 + 3 * r * step + c * step);
            result.append(q);
        }
        return result;
    }

    // A further net over the same nodes with quadrangles of the given cells; copies of the base
    // net's contact points.
    zlCalcNet* addFurther(int cells, bool active)
    {
        zlCalcNet* net = addNet();
        net->active = active;
        EXPECT_EQ(net->readStructureFile(write("b.txt", zlStructureText(nodes, quads(cells))), 3), 0);
        net->copyComplexNodes();
        return net;
    }

    void setGaps(const zlCalcNet* net, const std::function<float(int)>& gapOfNode)
    {
        for (int i : net->complexNodeIndices()) {
            zlComplexNode c = scene.complexNodes.at(i);
            c.pairs[0].computedGap = gapOfNode(c.nodeIndices.first());
            scene.setSubAreaRecord(i, c);
        }
    }
};

TEST(ResultQueries, NothingCounted)
{
    zlNetTestScene t;
    t.addNet();
    for (int kind = -1; kind <= 12; ++kind) {
        EXPECT_EQ(t.scene.minQuantity(kind), 1e9f) << kind;
        EXPECT_EQ(t.scene.maxQuantity(kind), -100.0f) << kind;
        EXPECT_EQ(t.scene.minQuantityOfPart(kind, 0, {1}), 1e9f) << kind;
        EXPECT_EQ(t.scene.maxQuantityOfPart(kind, 0, {1}), -100.0f) << kind;
    }
    zlNetTestScene none;
    EXPECT_EQ(none.scene.minQuantity(0), 1e9f);
    float value = 0;
    EXPECT_FALSE(none.scene.gapAtPoint(0, {1}, zlV3d(), 0, value, -1));
    EXPECT_EQ(value, -1e10f);
    EXPECT_EQ(none.scene.activeNetNumber(), 0);
}

TEST(ResultQueries, FurtherNetsCountOnlyContactPointsInRefinedQuadrangles)
{
    PairedPlates t;
    t.setGaps(t.base, [](int k) { return 0.1f * float(k); });
    zlCalcNet* coarse = t.addFurther(1, true); // single cells over the corner nodes
    t.setGaps(coarse, [](int) { return -0.5f; });
    EXPECT_FLOAT_EQ(t.scene.minQuantity(0), 0.0f); // the base net's 0 .. 0.8
    EXPECT_FLOAT_EQ(t.scene.maxQuantity(0), 0.8f);
    zlCalcNet* fine = t.addFurther(2, false); // refined, but not flagged
    t.setGaps(fine, [](int k) { return k == 4 ? -0.25f : 3.0f; });
    EXPECT_FLOAT_EQ(t.scene.minQuantity(0), 0.0f);
    fine->active = true;
    EXPECT_FLOAT_EQ(t.scene.minQuantity(0), -0.25f);
    EXPECT_FLOAT_EQ(t.scene.maxQuantity(0), 3.0f);
    EXPECT_FLOAT_EQ(t.scene.minQuantity(1), 0.5f);
    // seen from part 0 against part 1, and from part 2, which has no value anywhere
    EXPECT_FLOAT_EQ(t.scene.minQuantityOfPart(0, 0, {1}), -0.25f);
    EXPECT_FLOAT_EQ(t.scene.maxQuantityOfPart(0, 1, {0}), 3.0f);
    EXPECT_EQ(t.scene.minQuantityOfPart(0, 2, {1}), 1e9f);
    EXPECT_EQ(t.scene.maxQuantityOfPart(0, 2, {1}), -100.0f);
    EXPECT_EQ(t.scene.minQuantityOfPart(0, 0, {}), 1e9f);
}

TEST(ResultQueries, ShownRange)
{
    PairedPlates t;
    for (int k = 0; k < zlNetScene::maxParts; ++k)
        t.scene.partVisible[k] = false;
    EXPECT_EQ(t.scene.minShownValue(), 1e9f);
    EXPECT_EQ(t.scene.maxShownValue(), -100.0f);
    t.scene.partItems[0].keys = {1};
    EXPECT_FLOAT_EQ(t.scene.minShownValue(), 0.2f);
    EXPECT_FLOAT_EQ(t.scene.maxShownValue(), 0.2f);
    t.scene.resultKind = 1;
    EXPECT_FLOAT_EQ(t.scene.minShownValue(), 0.5f);
    t.scene.resultKind = 0;
    t.setGaps(t.base, [](int k) { return k == 3 ? 5e-5f : 0.2f; });
    EXPECT_EQ(t.scene.minShownValue(), 0.0f); // below 1e-4 in magnitude
    // a visible part without partners has no gap value: nothing changes
    t.scene.partItems[0].keys.clear();
    t.scene.partVisible[1] = true;
    EXPECT_EQ(t.scene.minShownValue(), 1e9f);
}

TEST(ResultQueries, ValueAtAPoint)
{
    PairedPlates t;
    float value = 0;
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.3f, 1.6f, 0), 0, value, -1));
    EXPECT_FLOAT_EQ(value, 0.2f);
    // beyond the tolerances (10, 10, 1)
    EXPECT_FALSE(t.scene.gapAtPoint(0, {1}, zlV3d(0.3f, 1.6f, 3), 0, value, -1));
    EXPECT_EQ(value, -1e10f);
    // without partners the quadrangle is found by its sub-area, but no corner has a gap value
    // for the part alone: every corner counts 0
    EXPECT_TRUE(t.scene.gapAtPoint(0, {}, zlV3d(0.3f, 1.6f, 0), 0, value, -1));
    EXPECT_EQ(value, 0.0f);

    // Gaps growing with the column: interpolation along the cell's s.
    t.setGaps(t.base, [](int k) { return float(k % 3); });
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.25f, 0.5f, 0), 0, value, -1));
    EXPECT_NEAR(value, 0.25f, 1e-6);
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.5f, 1.75f, 0), 0, value, -1));
    EXPECT_NEAR(value, 1.5f, 1e-6);
    // seen from part 1 against part 0: the same pairs
    EXPECT_TRUE(t.scene.gapAtPoint(1, {0}, zlV3d(1.5f, 1.75f, 0.5f), 0, value, -1));
    EXPECT_NEAR(value, 1.5f, 1e-6);

    // A corner whose contact point has no value for the part counts as 0: corner (1, 0) of cell
    // (0, 0) pairs part 0 with part 2 only.
    t.setGaps(t.base, [](int) { return 0.2f; });
    zlComplexNode c = t.scene.complexNodes.at(1);
    c.partIds = {0, 2};
    t.scene.setSubAreaRecord(1, c);
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.25f, 0, 0), 0, value, -1));
    EXPECT_NEAR(value, 0.15f, 1e-6); // 0.2 + (0 - 0.2) * 0.25

    // A corner without a contact point in the net: no value there.
    t.scene.nodes.update(0, [](zlNetNode& n) { n.complexNodes.clear(); });
    EXPECT_FALSE(t.scene.gapAtPoint(0, {1}, zlV3d(0.25f, 0.25f, 0), 0, value, -1));
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.5f, 1.5f, 0), 0, value, -1));
}

TEST(ResultQueries, ValueAtAVertexOfTheMap)
{
    PairedPlates t;
    t.base->partVertexQuads.push_back({0, -1, 7});
    float value = 0;
    // the map names quadrangle 0: accepted with partners, refused without
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.5f, 0.5f, 0), 0, value, 0));
    EXPECT_FLOAT_EQ(value, 0.2f);
    EXPECT_FALSE(t.scene.gapAtPoint(0, {}, zlV3d(0.5f, 0.5f, 0), 0, value, 0));
    // -1 in the map: search by position; a position past the quadrangles: no value there
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.5f, 0.5f, 0), 0, value, 1));
    EXPECT_FALSE(t.scene.gapAtPoint(0, {1}, zlV3d(0.5f, 0.5f, 0), 0, value, 2));
    // a vertex or a part the map does not cover: search by position
    EXPECT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(0.5f, 0.5f, 0), 0, value, 3));
    EXPECT_TRUE(t.scene.gapAtPoint(1, {0}, zlV3d(0.5f, 0.5f, 0.5f), 0, value, 0));
}

TEST(ResultQueries, LaterNetsInTheOrderComeFirst)
{
    PairedPlates t;
    zlCalcNet* first = t.addFurther(2, true);
    zlCalcNet* second = t.addFurther(2, true);
    t.setGaps(first, [](int) { return 0.7f; });
    t.setGaps(second, [](int) { return 0.9f; });
    float value = 0;
    ASSERT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.2f, 0.6f, 0), 0, value, -1));
    EXPECT_FLOAT_EQ(value, 0.9f); // the last position of the order
    t.scene.netSet->order = {1, 0};
    ASSERT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.2f, 0.6f, 0), 0, value, -1));
    EXPECT_FLOAT_EQ(value, 0.7f);
    first->active = false;
    ASSERT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.2f, 0.6f, 0), 0, value, -1));
    EXPECT_FLOAT_EQ(value, 0.9f);
    second->active = false;
    ASSERT_TRUE(t.scene.gapAtPoint(0, {1}, zlV3d(1.2f, 0.6f, 0), 0, value, -1));
    EXPECT_FLOAT_EQ(value, 0.2f); // the base net last
}

TEST(ResultQueries, ActiveNetNumber)
{
    zlNetTestScene t;
    t.addNet();
    EXPECT_EQ(t.scene.activeNetNumber(), 0);
    zlCalcNet* nets[3] = {t.addNet(), t.addNet(), t.addNet()};
    EXPECT_EQ(t.scene.activeNetNumber(), 0); // the base net never counts
    t.scene.netSet->order = {2, 0, 1};
    nets[0]->active = true;
    EXPECT_EQ(t.scene.activeNetNumber(), 2);
    nets[2]->active = true;
    EXPECT_EQ(t.scene.activeNetNumber(), 1);
}

} // namespace
