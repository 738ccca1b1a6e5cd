// Results back to the nodes: computed gaps, displacements and reaction forces of the 1D and 3D
// forms, the thresholds of the dual form, the tangential directions of the twins, and the
// indexed lookups against the literal ones.
#include "calc/result_store.h"

#include "calc/contact_constraints.h"
#include "contact_scene.h"
#include "expect_xyz.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#define EXPECT_XYZ(v, X, Y, Z) zlExpectNearXyz((v), zlV3d((X), (Y), (Z)))

namespace
{

// Chain n0-n1-n2 (parts 0, 1, 2; gaps 0.5 and 4e-6) and the pair n3-n4 (-4e-6).
struct ChainScene : zlContactScene {
    ChainScene()
    {
        for (int k = 0; k < 5; ++k)
            n[k] = addNode(k < 3 ? k : k - 3, 10 + k);
        addComplexNode({n[0], n[1], n[2]}, {0.5f, 4e-6f});
        addComplexNode({n[3], n[4]}, {-4e-6f});
        single = addComplexNode({n[0]}, {});
        zlFillConstraints(scene, *net, primal);
        primal.size = 5;
        primal.solution.assign(5, 0.0);
        // Every node starts with a stale reaction force that the store must clear.
        for (int k = 0; k < 5; ++k)
            scene.nodes.update(n[k], [](zlNetNode& node) { node.reactionForce = zlV3d(9, 9, 9); });
    }
    float gap(int complexNode, int pair) const
    {
        return scene.complexNodes.at(complexNode).pairs.at(pair).computedGap;
    }
    const zlNetNode& node(int k) const { return scene.node(n[k]); }
    int n[5];
    int single = -1;
    zlQuadraticProblem primal;
};

TEST(StoreResults, ZeroSolution)
{
    ChainScene s;
    zlStoreResults(s.scene, *s.net, s.primal, nullptr, nullptr);
    EXPECT_EQ(s.gap(0, 0), 0.5f);
    EXPECT_EQ(s.gap(0, 1), 0.0f); // 4e-6
    EXPECT_EQ(s.gap(1, 0), 0.0f); // -4e-6
    for (int k = 0; k < 5; ++k) {
        EXPECT_XYZ(s.node(k).displacement, 0, 0, 0);
        EXPECT_XYZ(s.node(k).reactionForce, 0, 0, 0);
    }
    EXPECT_TRUE(s.scene.complexNodes.at(s.single).pairs.isEmpty());
}

TEST(StoreResults, AbsoluteAndFixedNodes)
{
    ChainScene s;
    s.primal.solution = {0.25, 0.125, 1.0, 0.5, 0.75};
    zlStoreResults(s.scene, *s.net, s.primal, nullptr, nullptr);
    EXPECT_FLOAT_EQ(s.gap(0, 0), 0.5f + 0.25f - 0.125f);
    EXPECT_FLOAT_EQ(s.gap(0, 1), 4e-6f + 0.125f - 1.0f);
    EXPECT_FLOAT_EQ(s.gap(1, 0), -4e-6f + 0.5f - 0.75f);
    EXPECT_XYZ(s.node(1).displacement, 0, 0, 0.125f); // written twice, the same both times
    EXPECT_XYZ(s.node(4).displacement, 0, 0, 0.75f);

    // Part 2 fixed: n2 is out of the list and moves nothing.
    ChainScene f;
    f.scene.fixedParts = {2};
    f.primal.solution = {0.25, 0.125, 0.5, 0.75, 0.0};
    zlStoreResults(f.scene, *f.net, f.primal, nullptr, nullptr);
    EXPECT_FLOAT_EQ(f.gap(0, 1), 4e-6f + 0.125f);
    EXPECT_XYZ(f.node(2).displacement, 0, 0, 0);
    EXPECT_XYZ(f.node(3).displacement, 0, 0, 0.5f);
}

TEST(StoreResults, RelativeMode)
{
    ChainScene s;
    s.scene.project.absoluteDisplacements = false;
    s.primal.size = 2; // the list holds n0 and n3
    s.primal.solution = {0.25, 0.5};
    zlStoreResults(s.scene, *s.net, s.primal, nullptr, nullptr);
    EXPECT_EQ(s.gap(0, 0), static_cast<float>(0.5 - 0.25));
    // Neither n1 nor n2 is in the list: the initial gap itself, snapped.
    EXPECT_EQ(s.gap(0, 1), 0.0f);
    EXPECT_EQ(s.gap(1, 0), static_cast<float>(static_cast<double>(-4e-6f) - 0.5));
}

TEST(StoreResults, ForcesFromActiveSetAndDual)
{
    // Primal: the active constraint 0 with multiplier 5e-6 counts (no threshold).
    ChainScene p;
    p.primal.activeSet = {0};
    p.primal.forces = {5e-6, 0, 0};
    zlStoreResults(p.scene, *p.net, p.primal, nullptr, nullptr);
    EXPECT_XYZ(p.node(0).reactionForce, 0, 0, -5e-6f);
    EXPECT_XYZ(p.node(1).reactionForce, 0, 0, 5e-6f);
    EXPECT_XYZ(p.node(2).reactionForce, 0, 0, 0);

    // Dual: 5e-6 adds nothing, 2 on constraint 1 (n1-n2) does.
    ChainScene d;
    d.scene.problemType = 1;
    zlQuadraticProblem dual;
    dual.size = 3;
    dual.solution = {5e-6, 2.0, 0.0};
    zlStoreResults(d.scene, *d.net, d.primal, &dual, nullptr);
    EXPECT_XYZ(d.node(0).reactionForce, 0, 0, 0);
    EXPECT_XYZ(d.node(1).reactionForce, 0, 0, -2);
    EXPECT_XYZ(d.node(2).reactionForce, 0, 0, 2);

    // The interior-point method reads the dual problem too.
    ChainScene i;
    i.scene.solverMethod = 1;
    zlStoreResults(i.scene, *i.net, i.primal, &dual, nullptr);
    EXPECT_XYZ(i.node(2).reactionForce, 0, 0, 2);

    // Relative: its active set and multipliers, the primal's pairs.
    ChainScene r;
    r.scene.relativeProblem = true;
    zlQuadraticProblem relative;
    relative.activeSet = {2};
    relative.forces = {0, 0, 3};
    zlStoreResults(r.scene, *r.net, r.primal, nullptr, &relative);
    EXPECT_XYZ(r.node(3).reactionForce, 0, 0, -3);
    EXPECT_XYZ(r.node(4).reactionForce, 0, 0, 3);
}

// Two 3D nodes of parts 0 and 1 at a hole: degrees of freedom n0 0..2, n1 3..5; constraints:
// contact (0, 3), forward (1, 4) and (2, 5), twins (4, 1) and (5, 2).
struct HoleScene : zlContactScene {
    HoleScene()
    {
        a = addNode(0, 1, true);
        b = addNode(1, 2, true);
        addHole({0, 1}, addComplexNode({a, b}, {0.5f}));
        EXPECT_TRUE(zlFillTangentialConstraints(scene, *net, primal));
        primal.size = 6;
        primal.solution = {0.1, 0.2, 0.3, 0.0, 0.0, 0.0};
        primal.forces = {1, 2, 0, 0, 3};
    }
    int a = -1, b = -1;
    zlQuadraticProblem primal;
};

TEST(StoreResults3D, DisplacementsAndTwins)
{
    HoleScene s;
    ASSERT_EQ(s.primal.cnum, 3);
    s.primal.activeSet = {0, 1, 4};
    zlStoreResults3D(s.scene, *s.net, s.primal, nullptr, nullptr);
    EXPECT_FLOAT_EQ(s.scene.complexNodes.at(0).pairs.at(0).computedGap, 0.5f + 0.1f);
    // 0.1 n + 0.2 t + 0.3 (n x t) with n = z, t = x, n x t = y.
    EXPECT_XYZ(s.scene.node(s.a).displacement, 0.2f, 0.3f, 0.1f);
    // Contact 1: -n at a, +n at b. Forward tangent (k = 1, even): (a - b) . t = 0.2 > 0, so +2t
    // at a and -2t at b. Twin k = 4 counts from the constraint count: 4 - 3 = 1, odd, n x t;
    // its first node is b: (b - a) . y = -0.3, so -3y at b and +3y at a.
    EXPECT_XYZ(s.scene.node(s.a).reactionForce, 2, 3, -1);
    EXPECT_XYZ(s.scene.node(s.b).reactionForce, -2, -3, 1);
}

TEST(StoreResults3D, ConstraintWithoutDegreeOfFreedom)
{
    HoleScene s;
    s.primal.pairs[1] = zlIndexPair(1, -1);
    s.primal.activeSet = {1};
    zlStoreResults3D(s.scene, *s.net, s.primal, nullptr, nullptr);
    EXPECT_XYZ(s.scene.node(s.a).reactionForce, 0, 0, 0);
    EXPECT_XYZ(s.scene.node(s.b).reactionForce, 0, 0, 0);
}

TEST(StoreResults3D, DualThreshold)
{
    HoleScene s;
    s.scene.problemType = 1;
    zlQuadraticProblem dual;
    dual.cnum = 3;
    dual.forces = {0, 5e-6, 0, 0, 3};
    zlStoreResults3D(s.scene, *s.net, s.primal, &dual, nullptr);
    EXPECT_XYZ(s.scene.node(s.a).reactionForce, 0, 3, 0);
    EXPECT_XYZ(s.scene.node(s.b).reactionForce, 0, -3, 0);
}

// Everything the stores write.
struct Stored {
    std::vector<float> gaps;
    std::vector<float> values;
    bool operator==(const Stored& o) const { return gaps == o.gaps && values == o.values; }
};

Stored store(zlContactScene& s, const zlQuadraticProblem& primal, const zlQuadraticProblem& p3,
             zlSearchForm form, int threads)
{
    zlThreadCountScope scope(threads);
    Stored r;
    zlStoreResults(s.scene, *s.net, primal, nullptr, nullptr, form);
    for (int pass = 0; pass < 2; ++pass) {
        for (const zlComplexNode& c : s.scene.complexNodes)
            for (const zlComplexNodePair& p : c.pairs)
                r.gaps.push_back(p.computedGap);
        for (const zlNetNode& n : s.scene.nodes)
            for (const zlV3d& v : {n.displacement, n.reactionForce}) {
                r.values.push_back(v.x);
                r.values.push_back(v.y);
                r.values.push_back(v.z);
            }
        if (pass == 0)
            zlStoreResults3D(s.scene, *s.net, p3, nullptr, nullptr, form);
    }
    return r;
}

TEST(StoreResults, GeneratedNetsAgreeAcrossForms)
{
    for (unsigned seed : {3u, 11u}) {
        zlContactScene s;
        s.generate(300, seed, true);
        s.scene.fixedParts = {2};
        zlQuadraticProblem p1, p3;
        zlFillConstraints(s.scene, *s.net, p1);
        zlFillTangentialConstraints(s.scene, *s.net, p3);
        p1.size = s.net->computationSize(false);
        p3.size = s.net->computationSize(true);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (zlQuadraticProblem* p : {&p1, &p3}) {
            for (int k = 0; k < p->size; ++k)
                p->solution.push_back(value(rng));
            p->forces.resize(p->pairs.size());
            for (size_t k = 0; k < p->pairs.size(); ++k) {
                p->forces[k] = value(rng);
                if (k % 3 == 0)
                    p->activeSet.push_back(static_cast<int>(k));
            }
        }
        const Stored literal = store(s, p1, p3, zlSEARCH_LITERAL, 1);
        EXPECT_TRUE(store(s, p1, p3, zlSEARCH_INDEXED, 1) == literal);
        EXPECT_TRUE(store(s, p1, p3, zlSEARCH_INDEXED, 4) == literal);
    }
}

} // namespace
