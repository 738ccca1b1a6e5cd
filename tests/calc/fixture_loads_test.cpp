// Fixture loads on a net: a fixture's point located as weighted nodes (coinciding node, edge,
// cell with all, three or two corners of its sub-area) with the loads added to the nodes and
// their paired nodes, clamps and drills along their direction, and the build over a stage.
#include "calc/calc_net.h"
#include "calc/stage.h"

#include "contact_scene.h"
#include "expect_xyz.h"

#include <gtest/gtest.h>

#include <cmath>

#define EXPECT_XYZ(v, X, Y, Z) zlExpectNearXyz((v), zlV3d((X), (Y), (Z)), 1e-4)

namespace
{

// Parts 0 and 1 as two 3 x 3 grids at x = column, y = row, z = 0; part 0 with normal +z, part 1
// with normal -z; node (r, c) of the two parts forms a complex node; one quadrangle per part.
// Every node has sub-area 0.
struct GridScene : zlContactScene {
    GridScene() : zlContactScene(2)
    {
        for (int part = 0; part < 2; ++part) {
            auto* quad = new zlNetQuad;
            quad->id = part + 1;
            quad->partIndex = part;
            quad->columns = 3;
            quad->rows = 3;
            quad->net = net;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    const int s = addNode(part, 10 * part + 3 * r + c, false, 0, zlV3d(float(c), float(r), 0),
                                          zlV3d(0, 0, part == 0 ? 1.0f : -1.0f));
                    grid[part][r][c] = s;
                    quad->appendNode(s);
                }
            net->appendQuad(quad);
            for (int s : quad->nodes)
                scene.nodes.update(s, [&](zlNetNode& n) { n.quads.append(quad); });
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                addComplexNode({grid[0][r][c], grid[1][r][c]}, {0.0f});
        stage.partIndices = {0, 1};
    }
    // A fastener through parts 0 and 1 at p, force (0, 0, 100), forceN 50, sub-area 0.
    zlFixtureTerm* fastener(const zlV3d& p, QVector<int> parts = {0, 1})
    {
        auto* f = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
        f->forceZ = 100.0f;
        f->forceN = 50.0f;
        f->subAreaIndex = 0;
        f->partIndices = parts;
        for (int k = 0; k < parts.size(); ++k) {
            f->startPositions.append(p);
            f->endPositions.append(p);
        }
        stage.addTerm(f);
        return f;
    }
    zlV3d force(int part, int r, int c) const { return scene.node(grid[part][r][c]).fixtureForce; }
    void setSubArea(int part, int r, int c, int id)
    {
        scene.nodes.update(grid[part][r][c], [&](zlNetNode& n) { n.subAreaId = id; });
    }
    // The sum of the loads on all nodes of the part.
    zlV3d total(int part) const
    {
        zlV3d t;
        for (const auto& row : grid[part])
            for (int s : row)
                t += scene.node(s).fixtureForce;
        return t;
    }
    int grid[2][3][3];
    zlStage stage;
};

void expectWeights(const zlNodeWeights& w, const QVector<int>& nodes, const QVector<double>& weights)
{
    ASSERT_EQ(w.nodeIds, nodes);
    ASSERT_EQ(w.weights.size(), weights.size());
    for (int k = 0; k < weights.size(); ++k)
        EXPECT_NEAR(w.weights.at(k), weights.at(k), 1e-5); // float coordinates
}

TEST(FixtureWeights, CoincidingNode)
{
    GridScene s;
    const zlFixtureTerm* f = s.fastener(zlV3d(1, 1, 0));
    expectWeights(s.net->fixtureWeights(*f, 0, zlV3d(1, 1, 0), 1.0f), {s.grid[0][1][1]}, {1.0});
    // forceN along the node's normal; the paired node of part 1 (the last part) the opposite
    // amount along its own normal -z: -50 x (-z) = +50 z.
    EXPECT_XYZ(s.force(0, 1, 1), 0, 0, 50);
    EXPECT_XYZ(s.force(1, 1, 1), 0, 0, 50);
    EXPECT_XYZ(s.total(0), 0, 0, 50);
}

TEST(FixtureWeights, EdgeOfTheQuadrangle)
{
    GridScene s;
    const zlV3d p(0.25f, 0, 0);
    const zlFixtureTerm* f = s.fastener(p);
    // On the boundary line y = 0 between nodes (0, 0) and (0, 1): weights 0.75 and 0.25; the
    // load |F| = 100 times the weight along each normal, and its opposite on the paired nodes.
    expectWeights(s.net->fixtureWeights(*f, 0, p, 1.0f), {s.grid[0][0][0], s.grid[0][0][1]}, {0.75, 0.25});
    EXPECT_XYZ(s.force(0, 0, 0), 0, 0, 75);
    EXPECT_XYZ(s.force(0, 0, 1), 0, 0, 25);
    EXPECT_XYZ(s.force(1, 0, 0), 0, 0, 75);
    EXPECT_XYZ(s.force(1, 0, 1), 0, 0, 25);
}

TEST(FixtureWeights, InsideACell)
{
    // p = (0.25, 0.4): u = 0.25, v = 0.4 in the cell (0, 0), (0, 1), (1, 1), (1, 0); bilinear
    // weights 0.45, 0.15, 0.1, 0.3.
    const zlV3d p(0.25f, 0.4f, 0);
    struct Case {
        const char* what;
        int other; // the corner (row, col) moved to sub-area 5, -1 none
        int other2;
        QVector<double> weights; // of the cell corners of sub-area 0, in cell order
        QVector<int> corners;    // cell slots that are selected
    };
    const double third = 0.1 / 3.0;
    const double ha = std::sqrt(0.25 * 0.25 + 0.4 * 0.4); // |p - (0, 0)|
    const double hb = std::sqrt(0.75 * 0.75 + 0.4 * 0.4); // |p - (1, 0)|
    const Case cases[] = {
        {"four corners", -1, -1, {0.45, 0.15, 0.1, 0.3}, {0, 1, 2, 3}},
        // Slot 2 (node (1, 1)) out: its 0.1 is shared by the other three.
        {"three corners", 4, -1, {0.45 + third, 0.15 + third, 0.3 + third}, {0, 1, 3}},
        // Only the edge (0, 0)-(0, 1) left: split by the distances from p; a's weight is the
        // share of b's distance.
        {"two corners", 4, 3, {hb / (ha + hb), ha / (ha + hb)}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridScene s;
        const int slotNode[4] = {s.grid[0][0][0], s.grid[0][0][1], s.grid[0][1][1], s.grid[0][1][0]};
        if (c.other >= 0)
            s.setSubArea(0, c.other / 3, c.other % 3, 5);
        if (c.other2 >= 0)
            s.setSubArea(0, c.other2 / 3, c.other2 % 3, 5);
        const zlFixtureTerm* f = s.fastener(p);
        QVector<int> nodes;
        for (int slot : c.corners)
            nodes.append(slotNode[slot]);
        expectWeights(s.net->fixtureWeights(*f, 0, p, 1.0f), nodes, c.weights);
        for (int k = 0; k < nodes.size(); ++k)
            EXPECT_NEAR(s.scene.node(nodes.at(k)).fixtureForce.z, 100.0 * c.weights.at(k), 1e-3);
        EXPECT_NEAR(s.total(0).z, 100.0, 1e-3);
        EXPECT_NEAR(s.total(1).z, 100.0, 1e-3);
    }
}

TEST(FixtureWeights, NegativeSign)
{
    GridScene s;
    const zlV3d p(0.25f, 0, 0);
    const zlFixtureTerm* f = s.fastener(p);
    // With s = -1 the other part is the first one (0), which the node itself belongs to, and
    // the weights are returned unsigned on an edge.
    expectWeights(s.net->fixtureWeights(*f, 1, p, -1.0f), {s.grid[1][0][0], s.grid[1][0][1]}, {0.75, 0.25});
    // Part 1 node: -75 along -z = +75 z; its pair of part 0: -(-75) along +z = +75 z.
    EXPECT_XYZ(s.force(1, 0, 0), 0, 0, 75);
    EXPECT_XYZ(s.force(0, 0, 0), 0, 0, 75);
}

TEST(FixtureWeights, ClampAndDrillAlongTheirDirection)
{
    GridScene s;
    auto* clamp = static_cast<zlClampTerm*>(zlCreateTerm(zlTermClamp));
    clamp->partIndices = {0, 1};
    clamp->startPositions = {zlV3d(1, 1, 2), zlV3d(1, 1, 0)}; // direction +z
    clamp->endPositions = clamp->startPositions;
    clamp->forces = {zlV3d(0, 0, -20), zlV3d(0, 0, 30)};
    s.stage.addTerm(clamp);
    // The node coincides: F x -(n . D) = (0, 0, -20) x -1 on that node only, no paired load.
    expectWeights(s.net->fixtureWeights(*clamp, 0, zlV3d(1, 1, 0), 1.0f), {s.grid[0][1][1]}, {1.0});
    EXPECT_XYZ(s.force(0, 1, 1), 0, 0, 20);
    EXPECT_XYZ(s.total(1), 0, 0, 0);
    // On an edge: the same vector scaled by the weights; the part-1 force and normal -z give
    // (0, 0, 30) x 0.75 x -(-1).
    s.net->fixtureWeights(*clamp, 1, zlV3d(0.25f, 0, 0), 1.0f);
    EXPECT_XYZ(s.force(1, 0, 0), 0, 0, 22.5f);
    EXPECT_XYZ(s.force(1, 0, 1), 0, 0, 7.5f);

    // A direction perpendicular to the normals loads nothing.
    GridScene t;
    auto* drill = static_cast<zlDrillTerm*>(zlCreateTerm(zlTermDrill));
    drill->partIndices = {0, 1};
    drill->startPositions = {zlV3d(2, 1, 0), zlV3d(0, 1, 0)}; // direction +x
    drill->endPositions = drill->startPositions;
    drill->normal = zlV3d(0, 0, 1);
    drill->normalForces = {40, 0};
    t.stage.addTerm(drill);
    EXPECT_TRUE(t.net->buildFixtureWeights(&t.stage));
    EXPECT_XYZ(t.total(0), 0, 0, 0);
    EXPECT_XYZ(t.total(1), 0, 0, 0);
}

TEST(FixtureWeights, OnePartFixtureWithStiffness)
{
    // s > 0 and a non-zero stiffness: a one-part fastener has no second-to-last part, so no
    // paired node is loaded and its load follows the (zero) direction: nothing at all.
    GridScene s;
    s.scene.stiffness = 1000.0f;
    const zlFixtureTerm* f = s.fastener(zlV3d(0.25f, 0, 0), {0});
    expectWeights(s.net->fixtureWeights(*f, 0, zlV3d(0.25f, 0, 0), 1.0f), {s.grid[0][0][0], s.grid[0][0][1]},
                  {0.75, 0.25});
    EXPECT_XYZ(s.total(0), 0, 0, 0);
    EXPECT_XYZ(s.total(1), 0, 0, 0);
    // With two parts the second-to-last (part 0, the node's own) receives the paired load.
    GridScene t;
    t.scene.stiffness = 1000.0f;
    const zlFixtureTerm* g = t.fastener(zlV3d(1, 1, 0));
    t.net->fixtureWeights(*g, 0, zlV3d(1, 1, 0), 1.0f);
    EXPECT_XYZ(t.force(0, 1, 1), 0, 0, 0); // +50 z, then -50 x (+z)
    EXPECT_XYZ(t.total(1), 0, 0, 0);
}

TEST(FixtureWeights, NoNodesOfThePart)
{
    GridScene s;
    const zlFixtureTerm* f = s.fastener(zlV3d(1, 1, 0), {2});
    EXPECT_TRUE(s.net->fixtureWeights(*f, 2, zlV3d(1, 1, 0), 1.0f).isEmpty());
    EXPECT_TRUE(s.net->fixtureWeightsNearest(*f, 2, zlV3d(1, 1, 0), 1.0f).isEmpty());
}

TEST(LoadPairedNode, Cases)
{
    GridScene s;
    const int n = s.grid[0][0][0];
    EXPECT_TRUE(s.scene.loadPairedNode(n, 0, -1, 5.0f));
    EXPECT_FALSE(s.scene.loadPairedNode(n, 0, 2, 5.0f)); // part 2 is not at the point
    EXPECT_FALSE(s.scene.loadPairedNode(n, 1, 1, 5.0f)); // no complex node in net 1
    EXPECT_XYZ(s.total(0), 0, 0, 0);
    EXPECT_XYZ(s.total(1), 0, 0, 0);
    EXPECT_TRUE(s.scene.loadPairedNode(n, 0, 1, 5.0f));
    EXPECT_XYZ(s.force(1, 0, 0), 0, 0, 5);
}

TEST(BuildFixtureWeights, Stage)
{
    // Only probes and black-fix fasteners: every load zero (old loads cleared), true.
    GridScene s;
    s.scene.nodes.update(s.grid[0][2][2], [](zlNetNode& n) { n.fixtureForce = zlV3d(1, 2, 3); });
    s.stage.addTerm(zlCreateTerm(zlTermProbe));
    s.stage.addTerm(zlCreateTerm(zlTermBlackFix));
    EXPECT_TRUE(s.net->buildFixtureWeights(&s.stage));
    EXPECT_XYZ(s.total(0), 0, 0, 0);
    EXPECT_FALSE(s.net->buildFixtureWeights(nullptr));

    // A fastener whose first part is outside the stage is placed on its next part.
    GridScene t;
    t.stage.partIndices = {1};
    t.fastener(zlV3d(1, 1, 0));
    EXPECT_TRUE(t.net->buildFixtureWeights(&t.stage));
    // +50 along -z on the part-1 node, and the paired load (the last part, 1) takes the same
    // amount from that node again.
    EXPECT_XYZ(t.force(1, 1, 1), 0, 0, 0);
    EXPECT_XYZ(t.force(0, 1, 1), 0, 0, 0);
    t.stage.partIndices = {0, 1};
    EXPECT_TRUE(t.net->buildFixtureWeights(&t.stage));
    EXPECT_XYZ(t.force(0, 1, 1), 0, 0, 50);

    // No part in the stage: skipped; no node of the part at all: false at once, loads so far
    // stay.
    GridScene u;
    u.stage.partIndices = {};
    u.fastener(zlV3d(1, 1, 0));
    EXPECT_TRUE(u.net->buildFixtureWeights(&u.stage));
    EXPECT_XYZ(u.total(0), 0, 0, 0);
    GridScene v;
    v.stage.partIndices = {0, 1, 2};
    v.fastener(zlV3d(1, 1, 0));
    v.fastener(zlV3d(1, 1, 0), {2});
    v.fastener(zlV3d(0, 0, 0));
    EXPECT_FALSE(v.net->buildFixtureWeights(&v.stage));
    EXPECT_XYZ(v.force(0, 1, 1), 0, 0, 50);
    EXPECT_XYZ(v.force(0, 0, 0), 0, 0, 0);
}

} // namespace
