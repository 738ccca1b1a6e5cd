// The stiffness correction at fastened holes, the buttstrap node records, and the calculation
// object's steps on the problems found by their keys.
#include "calc/calculation.h"

#include "calc/contact_constraints.h"
#include "contact_scene.h"
#include "initgap/stg_point_set.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

namespace
{

// Holes H1, H3, H2 through parts 1 and 2 at (0, 0), (5, 5) and (10, 10), each bound to its own
// contact point (computed gap 0.3, initial gap 0.1) with a fastener of forceN 50; stiffness 1000.
struct StiffnessScene : zlContactScene {
    StiffnessScene()
    {
        scene.stiffness = 1000.0f;
        float at = 0.0f;
        for (const char* name : {"H1", "H3", "H2"}) {
            const zlV3d position(at, at, 0.0f);
            at += 5.0f;
            const int a = addNode(1, id++, false, 0, position);
            const int b = addNode(2, id++, false, 0, position);
            const int c = addComplexNode({a, b}, {0.1f});
            scene.complexNodes.update(c, [](zlComplexNode& r) { r.pairs[0].computedGap = 0.3f; });
            zlHoleTerm* hole = addHole({1, 2}, c);
            hole->name = QString::fromLatin1(name);
            auto* f = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
            f->forceX = 1.0f;
            f->forceZ = 50.0f;
            f->forceN = 50.0f;
            fasteners.emplace_back(f);
            hole->perforationStructure = f;
        }
    }
    // The stg point set of the parts with master points H1 (value 100) and H2 (99.9), and one
    // quadrangle over the holes: H1 at (0, 0) and Q1..Q3 (value 0.1) at (10, 0), (10, 10), (0, 10).
    zlStgPointSet* addSet(int a, int b)
    {
        auto* set = new zlStgPointSet;
        set->partA = a;
        set->partB = b;
        auto point = [](const char* name, float value, float x, float y) {
            zlStgPoint p;
            p.name = QString::fromLatin1(name);
            p.value = value;
            p.x = x;
            p.y = y;
            return p;
        };
        set->points = {point("H1", 100.0f, 0, 0), point("H2", 99.9f, 20, 20), point("Q1", 0.1f, 10, 0),
                       point("Q2", 0.1f, 10, 10), point("Q3", 0.1f, 0, 10)};
        set->numPoints = 5;
        set->masters = {1, 2, 3, 4, 5};
        zlStgQuadrangle quad;
        quad.corners = {{1, 3, 4, 5}};
        quad.masters = {1, 2, 3, 4};
        set->quadrangles = {quad};
        scene.appendStencilRecord(set);
        return set;
    }
    int id = 1;
    std::vector<std::unique_ptr<zlFixtureTerm>> fasteners;
};

TEST(StiffnessCorrection, CorrectsMatchingHoles)
{
    StiffnessScene s;
    s.addSet(0, 1); // another pair: not used
    zlStgPointSet* set = s.addSet(2, 1);
    s.scene.calculation->createProblem(0, false);
    zlQuadraticProblem* primal = s.scene.calculation->findProblem(0, 0, false, 0);
    primal->gaps.assign(3, 7.0);
    s.scene.calculation->correctGapsByStiffness();
    // 0.3 - 0.1 - 500 / 1000.
    EXPECT_NEAR(set->masterPoint(0).value, -0.3f, 1e-6f);
    const zlFixtureTerm& f1 = *s.fasteners[0];
    EXPECT_EQ(f1.forceAbs, 500.0f);
    EXPECT_EQ(f1.rigidity, 0.3f);
    EXPECT_EQ(f1.forceX, 0.0f);
    EXPECT_EQ(f1.forceZ, 0.0f);
    EXPECT_EQ(f1.forceN, 0.0f);
    // H3 matches no point, H2's value 99.9 is below 100: both left alone.
    for (int k : {1, 2}) {
        EXPECT_EQ(s.fasteners[k]->forceN, 50.0f);
        EXPECT_EQ(s.fasteners[k]->forceAbs, 0.0f);
    }
    EXPECT_EQ(set->masterPoint(1).value, 99.9f);
    // The initial gaps are interpolated anew from the corrected point: bilinear in the quadrangle,
    // -0.3 at H1's corner, 0.25 * -0.3 + 0.75 * 0.1 = 0 at the centre, 0.1 at the far corner; the
    // base net's primal problem takes them again; the InitGap tree is rebuilt.
    const float expected[3] = {-0.3f, 0.0f, 0.1f};
    ASSERT_EQ(primal->gaps.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        const zlComplexNodePair& pair = s.scene.complexNodes.at(c).pairs.at(0);
        EXPECT_NEAR(pair.initialGap, expected[c], 1e-6f) << c;
        EXPECT_EQ(pair.computedGap, -1.0f) << c;
        EXPECT_NEAR(primal->gaps[static_cast<size_t>(c)], -expected[c], 1e-6) << c;
    }
    EXPECT_EQ(s.host.treeRebuilds, QList<int>{zlTREE_INITGAP});
}

TEST(StiffnessCorrection, WithoutPointSetNothingChanges)
{
    StiffnessScene s;
    s.addSet(1, 3);
    s.scene.calculation->correctGapsByStiffness();
    EXPECT_EQ(s.fasteners[0]->forceN, 50.0f);
    EXPECT_EQ(s.fasteners[0]->forceAbs, 0.0f);
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
}

TEST(ButtstrapNodes, RecordsOfThePart)
{
    // 100 computation nodes; part 1 ("left buttstrap") has 12 of them, 4 in 3D, spread among
    // the 88 nodes of part 0.
    zlContactScene s(2);
    s.scene.project.partNames[0] = QStringLiteral("skin");
    s.scene.project.partNames[1] = QStringLiteral("left buttstrap");
    QVector<int> strap;
    for (int k = 0; k < 100; ++k) {
        const bool onStrap = k % 8 == 3 && strap.size() < 12;
        const int n = s.addNode(onStrap ? 1 : 0, k, onStrap && strap.size() % 3 == 0);
        s.scene.nodes.update(n, [k](zlNetNode& node) {
            node.displacement = zlV3d(float(k), 0, 0);
            node.reactionForce = zlV3d(0, float(k), 0);
        });
        if (onStrap)
            strap.append(n);
    }
    ASSERT_EQ(strap.size(), 12);
    zlCalculation& calc = *s.scene.calculation;
    calc.createProblem(0, true);
    ASSERT_EQ(calc.buttstrapRecords.size(), 1u);
    EXPECT_EQ(calc.buttstrapRecordIndex(QStringLiteral("left buttstrap")), 0);
    EXPECT_EQ(calc.buttstrapRecordIndex(QStringLiteral("skin")), -1);
    calc.storeButtstrapNodes(0);
    const zlButtstrapRecord& r = *calc.buttstrapRecords[0];
    ASSERT_EQ(r.forces.size(), 100);
    ASSERT_EQ(r.displacements.size(), 100);
    for (int k = 0; k < 100; ++k) {
        const float force = k < 12 ? float(s.scene.node(strap.at(k)).id) : 0.0f;
        EXPECT_EQ(r.forces.at(k), zlV3d(0, force, 0));
        const float moved = k < 4 ? float(s.scene.node(strap.at(3 * k)).id) : 0.0f;
        EXPECT_EQ(r.displacements.at(k), zlV3d(moved, 0, 0));
    }
}

TEST(CalculationSteps, FindTheProblemsByKey)
{
    zlContactScene s;
    const int a = s.addNode(0, 1, true), b = s.addNode(1, 2, true);
    s.addHole({0, 1}, s.addComplexNode({a, b}, {0.25f}));
    zlCalculation& calc = *s.scene.calculation;
    calc.buildConstraints(0); // no problem yet: nothing happens
    calc.createProblem(0, false);
    calc.createProblem(0, true);
    calc.buildConstraints(0);
    calc.buildTangentialConstraints(0);
    const zlQuadraticProblem* p1 = calc.findProblem(0, 0, false, 0);
    zlQuadraticProblem* p3 = calc.findProblem(0, 0, true, 0);
    EXPECT_EQ(p1->pairs, (std::vector<zlIndexPair>{{0, 1}}));
    EXPECT_EQ(p3->cnum, 3);
    EXPECT_EQ(p3->tangentialCount, 2);
    int32_t dest[8];
    EXPECT_TRUE(calc.holeTangentialPairs(0, 4, dest));
    EXPECT_EQ(dest[0], 1);
    EXPECT_EQ(dest[1], 4);
    EXPECT_TRUE(calc.loadInitialGaps(0));
    EXPECT_EQ(p1->gaps, std::vector<double>{-0.25});

    s.scene.problem3D = true;
    s.scene.nodes.update(a, [](zlNetNode& n) { n.fixtureForce = zlV3d(0, 0, 2); });
    p3->linearTerm.assign(6, 0.0);
    calc.buildLoads(0);
    EXPECT_EQ(p3->linearTerm, (std::vector<double>{20, 0, 0, 0, 0, 0}));

    p3->size = 6;
    p3->solution = {0.5, 0, 0, 0, 0, 0};
    calc.storeResults3D(0);
    EXPECT_EQ(s.scene.complexNodes.at(0).pairs.at(0).computedGap, 0.75f);
    calc.setTangentialBounds(0, 4, p3->gaps, 0.2f);
    EXPECT_EQ(p3->gaps[0], -0.25);
    EXPECT_FALSE(calc.updateSlidingStates(0)); // no stage
}

} // namespace
