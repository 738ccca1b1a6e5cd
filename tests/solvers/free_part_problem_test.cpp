// Motion groups, constraint flags, support choice and the joined support system of the free-part
// problem, on a free 5 x 5 plate resting on a rigid one.
#include "free_part_plates.h"

#include "solvers/joined_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

zlMotionGroup group(const char* name, const char* mode, QVector<int> parts)
{
    zlMotionGroup g;
    g.name = name;
    g.mode = mode;
    g.partIndices = parts;
    return g;
}

// Groups, flags and supports as the solve sets them up.
void setUp(zlPlates& p, std::vector<int>& constraints, std::vector<int>& supportSlots)
{
    zlQuadraticProblemFreePart& q = *p.problem;
    q.buildMotionGroups(&p.scene);
    q.flagFreeRigidConstraints(&p.scene);
    ASSERT_TRUE(q.selectSupports(&p.scene, constraints, supportSlots));
}

} // namespace

TEST(FreePartProblem, MotionGroupsPairEachFreeGroupWithTheSharedPartsOfTheFirstRigidGroup)
{
    zlPlates p = zlMakePlates({});
    p.scene.groups = {group("shell", "Rigid", {4, 7, 9, 11}), group("misc", "Other", {7}),
                      group("upper", "Free", {11, 2, 7}), group("lower", "Free", {5})};
    zlQuadraticProblemFreePart& q = *p.problem;
    q.buildMotionGroups(&p.scene);
    ASSERT_EQ(q.freeGroups.size(), 2u);
    EXPECT_EQ(q.freeGroups[0].name, "upper");
    EXPECT_EQ(q.freeGroups[1].name, "lower");
    ASSERT_EQ(q.rigidGroups.size(), 2u);
    EXPECT_EQ(q.rigidGroups[0].name, "shell");
    EXPECT_EQ(q.rigidGroups[0].partIndices, (QVector<int>{7, 11}));
    EXPECT_TRUE(q.rigidGroups[1].partIndices.isEmpty());
    EXPECT_EQ(q.supportCount(), 6);

    q.buildMotionGroups(nullptr);
    EXPECT_TRUE(q.freeGroups.empty());
    EXPECT_TRUE(q.rigidGroups.empty());

    // Without a rigid group there is nothing to pair a free group with.
    p.scene.groups = {group("upper", "Free", {7})};
    q.buildMotionGroups(&p.scene);
    EXPECT_TRUE(q.rigidGroups.empty());
}

TEST(FreePartProblem, FlagsTellTheFreeSideWhicheverOrderTheNodesComeIn)
{
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    const int r = p.rigidVar(6), f = p.freeVar(6);
    q.pairs[0] = {f, r};
    q.pairs[1] = {r, f};
    q.pairs[2] = {f, -1}; // one-sided on the free plate: not between the two parts
    q.pairs[3] = {0, f};  // the extra part and the free plate
    q.pairs[4] = {-1, -1};
    q.buildMotionGroups(&p.scene);
    q.flagFreeRigidConstraints(&p.scene);
    ASSERT_EQ(q.freeNodeFirst.size(), 25u);
    const int expected[] = {1, 0, 0, 0, 0};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(q.freeNodeFirst[c], expected[c]) << c;
    for (int c : {0, 1}) {
        EXPECT_EQ(q.freeSideNode(c), f);
        EXPECT_EQ(q.rigidSideNode(c), r);
    }
    q.flagFreeRigidConstraints(nullptr);
    EXPECT_EQ(q.freeNodeFirst, std::vector<unsigned char>(25, 0));
}

TEST(FreePartProblem, SupportsAreSpreadAndNotOnOneLine)
{
    // Grid order: (0,0) first; (1,0) is within the spacing threshold 0.31 (32 - 1) + 1 of it;
    // (2,0) is far enough; (3,0) is too close to (2,0); (4,0) lies on the line of the first two;
    // (0,1) is too close to (0,0); (1,1) completes the triangle.
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    std::vector<int> constraints, supportSlots;
    setUp(p, constraints, supportSlots);
    EXPECT_EQ(constraints, (std::vector<int>{0, 2, 6}));
    EXPECT_EQ(supportSlots, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(q.supportPairs.size(), 3u);
    EXPECT_EQ(q.supportPairs[1], (std::array<int, 2>{p.rigidVar(2), p.freeVar(2)}));
    EXPECT_EQ(q.reducedSize, q.size - 3);

    double dmin = 0.0, dmax = 0.0;
    q.supportDistanceRange(p.scene, q.rigidGroups[0], dmin, dmax);
    EXPECT_EQ(dmin, 1.0);
    EXPECT_EQ(dmax, 32.0);
}

TEST(FreePartProblem, SpacingThresholdLiesJustBelowOnePercentOfTheRange)
{
    // Free-side points of constraints 0 .. 4: (0,0), (x,0), (10,0), (10,1), (0,10). dmin is 1
    // (between (10,0) and (10,1)), dmax 200, so the threshold is 1.99 + 1 - 1e-5: the second
    // support is (x,0) when x^2 reaches it, else (10,0).
    struct Case {
        double x2;
        bool accepted;
    };
    for (const Case& c : {Case{2.99, true}, Case{2.9899, false}, Case{1.0, false}}) {
        zlPlates p = zlMakePlates({});
        zlQuadraticProblemFreePart& q = *p.problem;
        q.cnum = 5;
        const float x = static_cast<float>(std::sqrt(c.x2));
        const zlV3d at[] = {{0, 0, 1}, {x, 0, 1}, {10, 0, 1}, {10, 1, 1}, {0, 10, 1}};
        for (int k = 0; k < 5; ++k)
            p.scene.nodes[10 + p.freeVar(k)].position = at[k];
        q.buildMotionGroups(&p.scene);
        q.flagFreeRigidConstraints(&p.scene);
        double dmin = 0.0, dmax = 0.0;
        q.supportDistanceRange(p.scene, q.rigidGroups[0], dmin, dmax);
        EXPECT_EQ(dmin, 1.0);
        EXPECT_EQ(dmax, 200.0);
        std::vector<int> constraints, supportSlots;
        q.selectSupports(&p.scene, constraints, supportSlots);
        ASSERT_GE(constraints.size(), 2u);
        EXPECT_EQ(constraints[1] == 1, c.accepted) << c.x2;
    }
}

TEST(FreePartProblem, LoadedPointsAreTriedFirst)
{
    // A load on the rigid node of grid point 12 = (2,2) (variable 15, below cnum) makes its
    // constraint the first support; the completion pass then takes (0,0), 8 away, skips (1,0),
    // 1 from (0,0), and takes (2,0), 4 from both and off the line through them.
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    q.linearTerm[p.rigidVar(12)] = -1.0;
    std::vector<int> constraints, supportSlots;
    setUp(p, constraints, supportSlots);
    EXPECT_EQ(constraints, (std::vector<int>{12, 0, 2}));
}

TEST(FreePartProblem, NoSceneOrTooFewCandidatesChooseNoFullSet)
{
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    std::vector<int> constraints{5}, supportSlots{5};
    q.buildMotionGroups(&p.scene);
    q.flagFreeRigidConstraints(&p.scene);
    EXPECT_FALSE(q.selectSupports(nullptr, constraints, supportSlots));
    EXPECT_TRUE(constraints.empty());
    // Only grid points on one line are in the group.
    for (int k = 5; k < 25; ++k)
        p.scene.nodes[10 + p.freeVar(k)].subAreaId = 8;
    q.supportPairs.clear();
    EXPECT_FALSE(q.selectSupports(&p.scene, constraints, supportSlots));
}

// ---------------------------------------------------------------- joined support system

namespace
{

// Plain Cholesky of a dense SPD matrix in long double.
std::vector<long double> denseCholesky(int n, const std::vector<long double>& a)
{
    std::vector<long double> l(static_cast<std::size_t>(n) * n, 0.0L);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            long double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= l[i * n + k] * l[j * n + k];
            l[i * n + j] = i == j ? std::sqrt(s) : s / l[j * n + j];
        }
    return l;
}

} // namespace

TEST(JoinedSupport, FactorIsTheCholeskyOfTheAssembledJoinedMatrix)
{
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    q.gaps.assign(q.cnum, 0.25);
    q.movedGaps = q.gaps;
    std::vector<int> constraints, supportSlots;
    setUp(p, constraints, supportSlots);
    std::vector<zlDenseMatrix> saved;
    for (const auto& b : q.blocks)
        saved.push_back(*b);
    // The maps keep their permutation between joins: join twice.
    q.joinSupportBlocks(saved, supportSlots);
    q.restoreBlocks(saved);
    q.joinSupportBlocks(saved, supportSlots);
    ASSERT_EQ(q.buildReducedSystem(supportSlots), 0);

    const int n = q.size - 3;
    ASSERT_EQ(q.reducedSize, n);
    // Reduced positions: a map onto 0 .. n-1 where exactly the support nodes coincide.
    std::vector<int> hits(n, 0);
    for (int v = 0; v < q.size; ++v) {
        const int r = q.reducedPosition(v);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, n);
        ++hits[r];
    }
    for (int k : {0, 2, 6}) {
        const int r = q.reducedPosition(p.rigidVar(k));
        EXPECT_EQ(r, q.reducedPosition(p.freeVar(k)));
        EXPECT_EQ(hits[r], 2);
        hits[r] = 1;
    }
    EXPECT_EQ(hits, std::vector<int>(n, 1));
    EXPECT_EQ(q.reducedPosition(-1), -1);
    EXPECT_EQ(q.reducedPosition(q.size), -1);

    // The joined matrix: every part's rigidity entry added at the joined positions.
    std::vector<long double> a(static_cast<std::size_t>(n) * n, 0.0L);
    int o = 0;
    for (int b = 0; b < 3; ++b) {
        const int m = q.blockSizes[b];
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                a[q.reducedPosition(o + i) * n + q.reducedPosition(o + j)] += p.blocks[b][i * m + j];
        o += m;
    }
    const std::vector<long double> l = denseCholesky(n, a);
    const zlDenseMatrix& packed = *q.factors.packed();
    const zlDenseMatrix& inv = *q.factors.inverse();
    double worst = 0.0, worstInverse = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            const double got = packed.values[zlDenseMatrix::packedIndex(i, j)];
            worst = std::max(worst, std::fabs(got - static_cast<double>(l[i * n + j])) /
                                        std::sqrt(static_cast<double>(a[i * n + i])));
            long double s = 0.0L;
            for (int k = j; k <= i; ++k)
                s += l[i * n + k] * inv.at(k, j);
            worstInverse = std::max(worstInverse, static_cast<double>(std::fabs(s - (i == j ? 1.0L : 0.0L))));
        }
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(worstInverse, 1e-12);

    // Reduced constraints: the supports leave, the others keep their gaps and joined nodes.
    ASSERT_EQ(q.reducedConstraintCount, q.cnum - 3);
    int r = 0;
    for (int c = 0; c < q.cnum; ++c) {
        if (c == 0 || c == 2 || c == 6)
            continue;
        EXPECT_EQ(q.reducedPairs[r].first, q.reducedPosition(p.rigidVar(c)));
        EXPECT_EQ(q.reducedPairs[r].second, q.reducedPosition(p.freeVar(c)));
        EXPECT_EQ(q.reducedGaps[r], 0.25);
        ++r;
    }
}

TEST(JoinedSupport, LoadsOfBothSupportNodesAddUpAndSwappedSupportsLeaveToo)
{
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    for (int v = 0; v < q.size; ++v)
        q.linearTerm[v] = v >= 25 ? 0.5 + v : 0.0; // none on the first cnum variables
    q.pairs[2] = {p.freeVar(2), p.rigidVar(2)};
    q.movedGaps.assign(q.cnum, 0.0);
    std::vector<int> constraints, supportSlots;
    setUp(p, constraints, supportSlots);
    EXPECT_EQ(constraints, (std::vector<int>{0, 2, 6}));
    std::vector<zlDenseMatrix> saved;
    for (const auto& b : q.blocks)
        saved.push_back(*b);
    q.joinSupportBlocks(saved, supportSlots);
    q.buildReducedSystem(supportSlots);
    EXPECT_EQ(q.reducedConstraintCount, 22);
    for (const zlIndexPair& pr : q.reducedPairs)
        EXPECT_NE(pr.first, pr.second);
    double total = 0.0, expected = 0.0;
    for (int v = 0; v < q.size; ++v)
        expected += q.linearTerm[v];
    for (double f : q.reducedLoads)
        total += f;
    EXPECT_EQ(total, expected);
    for (int k : {0, 2, 6})
        EXPECT_EQ(q.reducedLoads[q.reducedPosition(p.freeVar(k))],
                  q.linearTerm[p.rigidVar(k)] + q.linearTerm[p.freeVar(k)]);
}

TEST(JoinedSupport, SingularJoinedMatrixFails)
{
    // The free plate keeps its rigid modes when joined at no support, and its rotation about
    // the line y = 0 when joined at the collinear points (0,0), (1,0), (2,0) (its first rows).
    zlPlates p = zlMakePlates({});
    zlQuadraticProblemFreePart& q = *p.problem;
    std::vector<const zlDenseMatrix*> bare{q.blocks[0].get(), q.blocks[1].get(), q.blocks[2].get()};
    zlDenseMatrix l0 = zlDenseMatrix::packed(q.size);
    EXPECT_EQ(zlFactorJoinedBlocks(q.blockSizes, bare, l0, 0, 2), 108);
    zlDenseMatrix l = zlDenseMatrix::packed(q.size - 3);
    EXPECT_EQ(zlFactorJoinedBlocks(q.blockSizes, bare, l, 3, 2), 108);
    // A layout without a block ahead of the free one is refused.
    EXPECT_EQ(zlFactorJoinedBlocks(q.blockSizes, bare, l, 3, 0), 108);
}
