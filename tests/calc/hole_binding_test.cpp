// Holes on the nets: binding to the complex node under each hole per net (one hole per node),
// the indexed binding against the literal scan, the smallest hole distance and the free hole
// with the largest gap.
#include "net_test_scene.h"

#include "calc/fixture_terms.h"
#include "net_text_builder.h"

#include <gtest/gtest.h>

namespace
{

zlHoleTerm* addHole(zlNetScene& scene, const zlV3d& start, const QVector<int>& parts, int subArea = -1)
{
    auto* hole = new zlHoleTerm;
    hole->startPositions = {start};
    hole->pivotPosition = start;
    hole->partIndices = parts;
    hole->subAreaIndex = subArea;
    scene.holes.append(hole);
    return hole;
}

// A complex node of the net over the scene nodes.
int addContactPoint(zlNetScene& scene, zlCalcNet* net, const QVector<int>& nodes)
{
    zlComplexNode c;
    c.ownIndex = scene.complexNodes.size();
    c.subAreaId = scene.node(nodes.first()).subAreaId;
    c.nodeIndices = nodes;
    for (int n : nodes)
        c.partIds.append(scene.node(n).partIndex);
    c.net = net;
    const int i = scene.complexNodes.append(c);
    net->complexNodeIndices().append(i);
    for (int n : nodes)
        scene.addComplexNodeToNode(n, i);
    return i;
}

// Parts 0 and 1 with nodes of ids 1..4 at x = 0, 1, 2, 3 (sub-area 0, the last in sub-area 2),
// paired by id in net 0; a further net with the same nodes paired only for ids 3 and 4.
struct LineNets : zlNetTestScene {
    zlCalcNet* base = nullptr;
    zlCalcNet* further = nullptr;
    int pairs[2][4];

    LineNets()
    {
        scene.project.absoluteDisplacements = true;
        QVector<zlTestNetNode> nodes;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 4; ++k) {
                zlTestNetNode n;
                n.id = k + 1;
                n.part = p;
                n.position = zlV3d(float(k), 0, 0.5f * p);
                n.subArea = k == 3 ? 2 : 0;
                nodes.append(n);
            }
        base = addNet();
        further = addNet();
        const QString file = write("s.txt", zlStructureText(nodes, {}));
        EXPECT_EQ(base->readStructureFile(file, 2), 0);
        EXPECT_EQ(further->readStructureFile(file, 2), 0);
        for (int k = 0; k < 4; ++k) {
            pairs[0][k] = addContactPoint(scene, base, {k, 4 + k});
            pairs[1][k] = k >= 2 ? addContactPoint(scene, further, {k, 4 + k}) : -1;
        }
    }
};

TEST(HoleBinding, EachNodeServesOneHolePerNet)
{
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        LineNets t;
        zlHoleTerm* h0 = addHole(t.scene, zlV3d(0.1f, 0, 0), {0, 1});
        zlHoleTerm* h1 = addHole(t.scene, zlV3d(0.2f, 0, 0), {0, 1});    // node 1 taken: next nearest
        zlHoleTerm* h2 = addHole(t.scene, zlV3d(2.9f, 0, 0), {0, 1}, 0); // node 4 is in sub-area 2
        zlHoleTerm* h3 = addHole(t.scene, zlV3d(2.9f, 0, 0), {0, 1, 2}); // three parts: never bound
        zlHoleTerm* h4 = addHole(t.scene, zlV3d(3.0f, 0, 0), {0, 1}, 2); // node 4 was taken by h3
        zlHoleTerm* h5 = addHole(t.scene, zlV3d(0, 0, 0), {}, -1);       // no part: left alone
        t.scene.bindHolesToNets(form);
        // In the further net h0 and h1 take the nodes of ids 1 and 2, which have no contact point
        // there; h2 binds to id 3 in both nets.
        EXPECT_EQ(h0->netComplexNodes, QVector<int>({t.pairs[0][0]})) << form;
        EXPECT_EQ(h1->netComplexNodes, QVector<int>({t.pairs[0][1]})) << form;
        EXPECT_EQ(h2->netComplexNodes, QVector<int>({t.pairs[0][2], t.pairs[1][2]})) << form;
        EXPECT_TRUE(h3->netComplexNodes.isEmpty()) << form;
        EXPECT_TRUE(h4->netComplexNodes.isEmpty()) << form;
        EXPECT_TRUE(h5->netComplexNodes.isEmpty()) << form;
    }
}

TEST(HoleBinding, FirstBoundInAFurtherNet)
{
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        LineNets t;
        // In the base net the hole's nearest node (id 3) has no complex node of two parts.
        zlComplexNode c = t.scene.complexNodes.at(t.pairs[0][2]);
        c.partIds.append(5);
        t.scene.setSubAreaRecord(t.pairs[0][2], c);
        zlHoleTerm* h = addHole(t.scene, zlV3d(1.9f, 0, 0), {0, 1});
        t.scene.bindHolesToNets(form);
        EXPECT_EQ(h->netComplexNodes, QVector<int>({-1, t.pairs[1][2]})) << form;
        // Binding again overwrites the entries in place.
        t.scene.bindHolesToNets(form);
        EXPECT_EQ(h->netComplexNodes, QVector<int>({-1, t.pairs[1][2]})) << form;
    }
}

// Two nets over plates of two parts with contact points for most nodes, and holes at random
// points, at nodes and halfway between nodes (equal distances), read into a scene and bound.
QVector<QVector<int>> bindGenerated(zlSearchForm form, bool relative)
{
    zlNetTestScene t;
    t.scene.project.absoluteDisplacements = !relative;
    QVector<zlTestNetNode> nodes;
    QVector<zlTestNetQuad> quads;
    zlMakePlate(0, 0, 12, 10, 2, 1.0f, zlV3d(0, 0, 0), 1, 1, 0, nodes, quads);
    zlMakePlate(1, 0, 12, 10, 2, 1.0f, zlV3d(0, 0, 0.25f), 1, 1000, 0, nodes, quads);
    for (zlTestNetNode& n : nodes)
        n.subArea = (n.id / 7) % 3;
    QVector<zlTestNetNode> repeated = nodes;
    repeated.append(nodes.mid(40, 30)); // rows listed twice: twice a candidate
    zlCalcNet* base = t.addNet();
    zlCalcNet* further = t.addNet();
    EXPECT_EQ(base->readStructureFile(t.write("a.txt", zlStructureText(repeated, quads)), 2), 0);
    EXPECT_EQ(further->readStructureFile(t.write("b.txt", zlStructureText(nodes.mid(100), {})), 2), 0);
    const int perPart = nodes.size() / 2;
    for (int k = 0; k < perPart; ++k) {
        if (k % 5 != 4)
            addContactPoint(t.scene, base, {k, perPart + k});
        if (k % 3 != 0 && k >= 100)
            addContactPoint(t.scene, further, {k, perPart + k});
    }
    unsigned state = 17;
    auto next = [&state]() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7fff) / 32767.0f;
    };
    for (int k = 0; k < 400; ++k) {
        zlV3d p(-1.0f + 26.0f * next(), -1.0f + 22.0f * next(), 0.0f);
        if (k % 4 == 1)
            p = t.scene.node(int(next() * perPart) % perPart).position;
        if (k % 4 == 2)
            p = zlV3d(float(int(p.x)) + 0.5f, float(int(p.y)), 0.0f);
        const int sub = k % 3 == 0 ? -1 : int(next() * 3.0f);
        const QVector<int> parts = k % 11 == 0 ? QVector<int>{0, 1, 2} : QVector<int>{k % 7 == 0 ? 1 : 0, 1};
        addHole(t.scene, p, parts, sub);
    }
    t.scene.bindHolesToNets(form);
    QVector<QVector<int>> result;
    for (const zlHoleTerm* h : t.scene.holes)
        result.append(h->netComplexNodes);
    return result;
}

TEST(HoleBinding, IndexedAgreesWithTheScan)
{
    for (bool relative : {false, true}) {
        const QVector<QVector<int>> indexed = bindGenerated(zlSEARCH_INDEXED, relative);
        const QVector<QVector<int>> literal = bindGenerated(zlSEARCH_LITERAL, relative);
        EXPECT_EQ(indexed, literal) << relative;
        const int bound = static_cast<int>(std::count_if(
            indexed.begin(), indexed.end(), [](const QVector<int>& v) { return v.size() == 2; }));
        EXPECT_GT(bound, 50) << relative;
    }
}

TEST(HoleDistance, SmallestPivotDistance)
{
    zlNetTestScene t;
    EXPECT_EQ(t.scene.minHoleDistance(), 3.4e38f);
    addHole(t.scene, zlV3d(0, 0, 0), {0});
    EXPECT_EQ(t.scene.minHoleDistance(), 3.4e38f);
    addHole(t.scene, zlV3d(3, 4, 0), {0});
    addHole(t.scene, zlV3d(10, 0, 0), {0});
    addHole(t.scene, zlV3d(10, 2, 2), {0});
    EXPECT_FLOAT_EQ(t.scene.minHoleDistance(), std::sqrt(8.0f));
}

TEST(HoleDistance, BestFreeHole)
{
    zlNetTestScene t;
    const float gaps[5] = {0.3f, 0.7f, -12.0f, 0.7f, -10.0f};
    for (float g : gaps)
        addHole(t.scene, zlV3d(), {0})->gap = g;
    struct Case {
        QVector<int> candidates;
        QVector<int> states;
        int result;
        float best;
    };
    const Case cases[] = {
        {{0, 1, 3}, {-1, -1, -1}, 1, 0.7f}, // equal gaps: the first wins
        {{3, 1, 0}, {-1, -1, -1}, 0, 0.7f}, {{0, 1, 3}, {-1, 2, -1}, 2, 0.7f},
        {{0, 1, 3}, {4, 2, 0}, -1, -10.0f}, // every candidate holds a fixture
        {{2, 4}, {-1, -1}, -1, -10.0f},     // gaps of -10 and below never count
        {{2, 0}, {-1, -1}, 1, 0.3f},        {{}, {}, -1, -10.0f},
    };
    for (const Case& c : cases) {
        float best = 99.0f;
        EXPECT_EQ(t.scene.bestFreeHole(c.candidates, c.states, best), c.result);
        EXPECT_EQ(best, c.best);
    }
}

} // namespace
