// The shared operations of the contact problem: lookup, scatter, displacement recovery, the
// residual, the linear terms of the derived forms and the solver log lines.
#include "contact_generator.h"
#include "log_capture.h"
#include "relative_linear_term_reference.h"

#include "foundation/log.h"
#include "solvers/quadratic_problem.h"
#include "solvers/solver_log.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

TEST(QuadraticProblem, LookupAndScatter)
{
    zlQuadraticProblem p;
    EXPECT_EQ(p.constraintIndexOf(0, 1), -1);
    p.pairs = {{0, 1}, {2, -1}, {0, 1}, {-1, 3}};
    p.cnum = 3;
    EXPECT_EQ(p.constraintIndexOf(0, 1), 0);
    EXPECT_EQ(p.constraintIndexOf(2, -1), 1);
    EXPECT_EQ(p.constraintIndexOf(-1, 3), -1); // beyond cnum
    EXPECT_EQ(p.constraintIndexOf(1, 0), -1);

    std::vector<double> out(5, 7.0);
    p.scatterForces(out, 2);
    EXPECT_EQ(out, std::vector<double>(5, 0.0));
    p.activeSet = {2, 4};
    p.activeForces = {1.5, 2.5};
    p.scatterForces(out, 2);
    EXPECT_EQ(out, (std::vector<double>{0, 0, 1.5, 0, 2.5}));
}

TEST(QuadraticProblem, RecoveredDisplacementsFollowTheDenseFormula)
{
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        zlContactSpec setup;
        setup.seed = seed;
        setup.partSizes = {5, 1, 7, 4};
        setup.pairCount = 6;
        setup.oneSidedCount = 3;
        zlContactSet set = zlMakeContactSet(setup, true, false);
        const zlQuadraticProblem& primal = *set.primal;
        zlTestRandom random(seed + 100);
        std::vector<double> lambda(primal.cnum);
        for (double& l : lambda)
            l = random.uniform(0.0, 2.0);

        // u = C (B^T lambda - f), C block diagonal.
        const int n = primal.size;
        std::vector<long double> rhs(n);
        for (int k = 0; k < n; ++k)
            rhs[k] = -primal.linearTerm[k];
        for (int i = 0; i < primal.cnum; ++i) {
            if (primal.pairs[i].first >= 0)
                rhs[primal.pairs[i].first] += lambda[i];
            if (primal.pairs[i].second >= 0)
                rhs[primal.pairs[i].second] -= lambda[i];
        }
        std::vector<double> out;
        set.dual->recoverDisplacements(primal.pairs, lambda, primal.linearTerm, 1.0, out, 0);
        ASSERT_EQ(static_cast<int>(out.size()), n);
        int o = 0;
        for (std::size_t b = 0; b < setup.partSizes.size(); ++b) {
            const int m = setup.partSizes[b];
            for (int i = 0; i < m; ++i) {
                long double u = 0.0L;
                for (int j = 0; j < m; ++j)
                    u += static_cast<long double>(set.flexibility[b][i * m + j]) * rhs[o + j];
                EXPECT_NEAR(out[o + i], static_cast<double>(u),
                            1e-12 * (1.0 + std::fabs(static_cast<double>(u))))
                    << "seed " << seed << " variable " << o + i;
            }
            o += m;
        }
    }
}

namespace
{

// The displacements written out row by row over each block's lower triangle: t = loads / scale
// with each force taken off its pair's first unknown and added to its second, then for each row
// k of a block its sum over the earlier columns, its diagonal term, and its terms taken off the
// earlier rows, all times -scale.
std::vector<double> rowByRowDisplacements(const zlQuadraticProblem& dual,
                                          const std::vector<zlIndexPair>& pairs,
                                          const std::vector<double>& forces, const std::vector<double>& loads,
                                          double scale)
{
    const int n = dual.dofCount;
    std::vector<double> t(n);
    for (int k = 0; k < n; ++k)
        t[k] = loads[k] / scale;
    for (std::size_t i = 0; i < forces.size(); ++i) {
        if (pairs[i].first >= 0)
            t[pairs[i].first] -= forces[i];
        if (pairs[i].second >= 0)
            t[pairs[i].second] += forces[i];
    }
    std::vector<double> expected(n, 0.0);
    int o = 0;
    for (std::size_t b = 0; b < dual.flexBlocks.size(); ++b) {
        const zlDenseMatrix& m = *dual.flexBlocks[b];
        const int size = dual.flexBlockSizes[b];
        for (int r = 0; r < size; ++r) {
            const int k = o + r;
            for (int j = 0; j < r; ++j)
                expected[k] -= m.at(r, j) * t[o + j] * scale;
            expected[k] -= m.at(r, r) * t[k] * scale;
            for (int j = 0; j < r; ++j)
                expected[o + j] -= m.at(r, j) * t[k] * scale;
        }
        o += size;
    }
    EXPECT_EQ(o, n);
    return expected;
}

} // namespace

// The displacements are the products taken row by row over each block's lower triangle as
// written out here (row k's sum over the earlier columns, its diagonal term, then its terms taken
// off the earlier rows), bit for bit, with a scale and blocks of even and odd sizes and of one.
TEST(QuadraticProblem, RecoveredDisplacementsRowByRow)
{
    for (uint64_t seed : {5u, 6u}) {
        zlContactSpec setup;
        setup.seed = seed;
        setup.partSizes = {6, 1, 19, 4, 3};
        setup.pairCount = 8;
        setup.oneSidedCount = 4;
        zlContactSet set = zlMakeContactSet(setup, true, false);
        const zlQuadraticProblem& primal = *set.primal;
        const zlQuadraticProblem& dual = *set.dual;
        zlTestRandom random(seed + 200);
        std::vector<double> lambda(primal.cnum);
        for (double& l : lambda)
            l = random.uniform(0.0, 2.0);
        const double scale = 0.75;
        std::vector<double> out;
        dual.recoverDisplacements(primal.pairs, lambda, primal.linearTerm, scale, out, 0);

        const int n = dual.dofCount;
        const std::vector<double> expected =
            rowByRowDisplacements(dual, primal.pairs, lambda, primal.linearTerm, scale);
        ASSERT_EQ(static_cast<int>(out.size()), n);
        int differ = 0;
        for (int k = 0; k < n; ++k)
            differ += out[k] != expected[k] ? 1 : 0;
        EXPECT_EQ(differ, 0) << "seed " << seed;
    }
}

// The same row-by-row form on a block large enough to be shared out between threads (order 1030
// beside one of order 5), bit for bit on one, three and eight threads.
TEST(QuadraticProblem, RecoveredDisplacementsOfALargeBlockOnSeveralThreads)
{
    zlTestRandom random(77);
    zlQuadraticProblem dual;
    dual.flexBlockSizes = {5, 1030};
    dual.dofCount = 1035;
    for (int size : dual.flexBlockSizes) {
        std::vector<double> values(static_cast<std::size_t>(size) * size);
        for (double& v : values)
            v = random.uniform(-1.0, 1.0);
        dual.flexBlocks.push_back(std::shared_ptr<zlDenseMatrix>(zlMatrixFrom(size, size, values).release()));
    }
    const int n = dual.dofCount;
    const std::vector<zlIndexPair> pairs = {{2, 700}, {1000, -1}, {-1, 40}};
    dual.size = static_cast<int>(pairs.size());
    const std::vector<double> forces = {0.5, 1.25, 0.75};
    std::vector<double> loads(n);
    for (double& v : loads)
        v = random.uniform(-1.0, 1.0);
    const double scale = 1.5;

    const std::vector<double> expected = rowByRowDisplacements(dual, pairs, forces, loads, scale);
    for (int threads : {1, 3, 8}) {
        zlThreadCountScope scope(threads);
        std::vector<double> out;
        dual.recoverDisplacements(pairs, forces, loads, scale, out, 0);
        ASSERT_EQ(static_cast<int>(out.size()), n);
        int differ = 0;
        for (int k = 0; k < n; ++k)
            differ += out[k] != expected[k] ? 1 : 0;
        EXPECT_EQ(differ, 0) << threads << " threads";
    }
}

TEST(QuadraticProblem, ResidualCases)
{
    // One variable, K = 2, f = -4: unconstrained minimum x = 2.
    struct Case {
        const char* name;
        zlIndexPair pair;
        double gap;
        double x;
        double force;
        double expected;
    };
    const Case cases[] = {
        {"lower bound active: x = 3, force 2", {0, -1}, 3.0, 3.0, 2.0, 0.0},
        {"upper bound form -x >= -1: x = 1, force 2", {-1, 0}, -1.0, 1.0, 2.0, 0.0},
        {"inactive bound at the free minimum", {0, -1}, 1.0, 2.0, 0.0, 0.0},
        {"active with zero force", {0, -1}, 2.0, 2.0, 0.0, 0.0},
        {"penetration 0.5 without force", {0, -1}, 2.5, 2.0, 0.0, 0.5},
        {"equilibrium error 1", {0, -1}, 1.0, 2.5, 0.0, 1.0},
        {"complementarity 0.5 * 1", {0, -1}, 1.5, 2.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        zlQuadraticProblem p;
        p.blocks.push_back(zlMatrixFrom(1, 1, {2.0}));
        p.blockSizes = {1};
        p.blockCount = 1;
        p.size = 1;
        p.cnum = 1;
        p.linearTerm = {-4.0};
        p.pairs = {c.pair};
        p.gaps = {c.gap};
        p.solution = {c.x};
        const std::vector<double> forces{c.force};
        // "complementarity" also has an equilibrium error of 1 (4 - 4 - 1).
        EXPECT_DOUBLE_EQ(p.residual(p.pairs, p.gaps, p.solution, &forces, 0), c.expected) << c.name;
        p.activeSet = {0};
        p.activeForces = {c.force};
        EXPECT_DOUBLE_EQ(p.residual(p.pairs, p.gaps, p.solution, nullptr, 0), c.expected) << c.name;
    }
    // No constraints: the largest equilibrium error.
    zlQuadraticProblem p;
    p.blocks.push_back(zlMatrixFrom(2, 2, {2, 1, 1, 2}));
    p.blockSizes = {2};
    p.blockCount = 1;
    p.size = 2;
    p.linearTerm = {1, -1};
    p.solution = {1, 1};
    EXPECT_EQ(p.residual(p.pairs, p.gaps, p.solution, nullptr, 0), 4.0);
}

// Blocks large enough for their rows to be shared between threads, and a small one after them:
// small integers keep every sum exact, so the largest equilibrium error is known exactly from
// integer arithmetic, and the worst row is placed in each block in turn.
TEST(QuadraticProblem, ResidualOfLargeBlocksOnAnyThreadCount)
{
    const std::vector<int> sizes = {600, 5, 530};
    const int n = 600 + 5 + 530;
    for (int worstBlock = 0; worstBlock < 3; ++worstBlock) {
        zlQuadraticProblem p;
        std::vector<long long> u(n), f(n);
        for (int i = 0; i < n; ++i) {
            u[i] = i % 5 - 2;
            f[i] = i % 7 - 3;
        }
        long long expected = 0;
        int o = 0;
        for (int b = 0; b < 3; ++b) {
            const int m = sizes[b];
            std::vector<double> k(static_cast<std::size_t>(m) * m);
            for (int r = 0; r < m; ++r)
                for (int l = 0; l < m; ++l)
                    k[static_cast<std::size_t>(r) * m + l] = (r * 7 + l * 3 + b) % 11 - 5;
            // One row of the chosen block carries a load far above every other error.
            if (b == worstBlock)
                f[o + m / 2 + 1] = 1000000 + b;
            for (int r = 0; r < m; ++r) {
                long long sum = 0;
                for (int l = 0; l < m; ++l)
                    sum += static_cast<long long>(k[static_cast<std::size_t>(r) * m + l]) * u[o + l];
                expected = std::max(expected, std::llabs(-sum - f[o + r]));
            }
            p.blocks.push_back(zlMatrixFrom(m, m, k));
            o += m;
        }
        p.blockSizes = sizes;
        p.blockCount = 3;
        p.size = n;
        p.linearTerm.assign(f.begin(), f.end());
        p.solution.assign(u.begin(), u.end());
        for (int threads : {1, 3, 8}) {
            zlThreadCountScope scope(threads);
            EXPECT_EQ(p.residual(p.pairs, p.gaps, p.solution, nullptr, 0), static_cast<double>(expected))
                << worstBlock << " " << threads;
        }
    }
}

TEST(QuadraticProblem, DualLinearTermIsGapPlusBCf)
{
    zlContactSpec setup;
    setup.seed = 9;
    setup.partSizes = {6, 3, 5};
    setup.pairCount = 5;
    setup.oneSidedCount = 4;
    zlContactSet set = zlMakeContactSet(setup, true, false);
    const std::vector<double> expected = set.dual->linearTerm;
    set.dual->linearTerm.assign(set.dual->cnum, 0.0);
    set.dual->prepareLinearTerms(set.primal->linearTerm, set.primal->gaps);
    for (int i = 0; i < set.dual->cnum; ++i)
        EXPECT_NEAR(set.dual->linearTerm[i], expected[i], 1e-12 * (1.0 + std::fabs(expected[i])));

    // A primal pair pointing outside the variables is ignored on that side.
    zlQuadraticProblem d;
    d.isDual = 1;
    d.cnum = d.size = 1;
    d.dofCount = 1;
    d.flexBlocks.emplace_back(zlMatrixFrom(1, 1, {2.0}).release());
    d.flexBlockSizes = {1};
    d.primalPairs = {{0, 5}};
    d.prepareLinearTerms({3.0}, {0.5});
    EXPECT_EQ(d.linearTerm, std::vector<double>{6.5});

    // A primal problem is left alone.
    zlQuadraticProblem primal;
    primal.linearTerm = {1.0};
    primal.prepareLinearTerms({2.0}, {3.0});
    EXPECT_EQ(primal.linearTerm, std::vector<double>{1.0});
}

TEST(QuadraticProblem, RelativeLinearTermIsSummedExactly)
{
    zlQuadraticProblem r;
    r.relativeKind = 1;
    r.cnum = r.size = 3;
    r.dofCount = 3;
    r.flexBlocks.emplace_back(zlMatrixFrom(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}).release());
    r.flexBlockSizes = {3};
    r.primalPairs = {{0, -1}, {1, -1}, {2, -1}};
    std::vector<double> r0, r1;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            r0.push_back(kRelR0[i][k]);
            r1.push_back(kRelR1[i][k]);
        }
    r.blocks.push_back(zlMatrixFrom(3, 3, r0));
    r.blocks.push_back(zlMatrixFrom(3, 3, r1));
    const std::vector<double> gaps{0.25, -0.5, 1.0};
    r.prepareLinearTerms({kRelLoads[0], kRelLoads[1], kRelLoads[2]}, gaps);
    EXPECT_EQ(r.gaps, gaps);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.linearTerm[i], kRelExact[i]) << "row " << i;
    // The data do defeat plain summation.
    EXPECT_NE(kRelPlain[0], kRelExact[0]);
    EXPECT_NE(kRelPlain[1], kRelExact[1]);
}

TEST(QuadraticProblem, SolverLogLines)
{
    zlQuadraticProblem p;
    p.size = 12;
    p.cnum = 345;
    EXPECT_EQ(zlMethodLine("\n ASM type:", p, 7, 0.25),
              "\n ASM type:P | size:    12 | cnum:   345 | nact:     7 | time: 0.250000 s");
    p.relativeKind = 1;
    EXPECT_EQ(zlProblemTypeLetter(p), "R");
    p.isDual = 1;
    EXPECT_EQ(zlMethodLine("\n LM type:", p, 123456, 1.5),
              "\n LM type:D | size:    12 | cnum:   345 | nact: 123456 | time: 1.500000 s");

    const zlLogCapture programLog;
    zlWriteThreadLine();
    zlWriteFactorThreadLine();
    const QString text = programLog.text();
    EXPECT_TRUE(QRegularExpression("^\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n--PARALLEL--\\d+  "
                                   "\\d\\d:\\d\\d:\\d\\d\r\n\r\n$")
                    .match(text)
                    .hasMatch());
}
