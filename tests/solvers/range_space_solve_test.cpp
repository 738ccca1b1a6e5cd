// The active-set method in range-space form against the rotated form on the same problems: the
// same additions and drops in the same order, the same ends, forces and solutions to rounding.
#include "contact_generator.h"
#include "log_capture.h"
#include "plate_problems.h"

#include "solvers/active_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/range_space_solve.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// A primal problem min 1/2 x^T diag(k) x + f^T x with its dual holding the flexibility diag(1/k).
zlContactSet diagonalSet(std::vector<double> k, std::vector<double> f, std::vector<zlIndexPair> pairs,
                         std::vector<double> gaps)
{
    const int n = static_cast<int>(k.size());
    // Row-major storage, so entry (i, i) sits at i * n + i. Each stiffness in k must be nonzero
    // because c takes its reciprocal: k = {2, 4} gives the flexibility diagonal {0.5, 0.25}.
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), c(a.size(), 0.0);
    for (int i = 0; i < n; ++i) {
        a[i * n + i] = k[i];
        c[i * n + i] = 1.0 / k[i];
    }
    zlContactSet set;
    set.primal = std::make_unique<zlQuadraticProblem>();
    zlQuadraticProblem& p = *set.primal;
    p.blocks.push_back(zlMatrixFrom(n, n, a));
    p.blockSizes = {n};
    p.blockCount = 1;
    p.size = n;
    p.linearTerm = std::move(f);
    p.pairs = std::move(pairs);
    p.gaps = std::move(gaps);
    // Counted from the member, since the pairs argument has already been moved from.
    p.cnum = static_cast<int>(p.pairs.size());
    p.solution.assign(n, 0.0);
    set.dual = p.makeDual({std::shared_ptr<zlDenseMatrix>(zlMatrixFrom(n, n, c))}, false);
    return set;
}

// What one kernel run leaves behind. active and forces run in parallel, one entry per active row
// in the kernel's order, while x has one entry per variable.
struct SolveRun {
    zlAsmEnd end = zlAsmEnd::Converged;
    std::vector<int> trace;
    std::vector<int> active;
    std::vector<double> forces;
    std::vector<double> x;
};

// Factors the blocks of p, rotates the factors and runs the kernel on the packed rotated values
// and their inverse, starting from an empty active set. It works on the factors kept in p, so
// callers build a separate set for the other form.
SolveRun rotatedRun(zlQuadraticProblem& p)
{
    EXPECT_EQ(zlFactorBlocks(p), 0);
    const int n = p.size;
    SolveRun run;
    run.x.assign(n, 0.0);
    // The kernel writes through raw pointers, so the buffers get room for n active rows beforehand
    // and are cut to the real count afterwards.
    run.active.assign(n, 0);
    run.forces.assign(n, 0.0);
    // Held in a local until the run is over, because the kernel is given bare pointers to its
    // values.
    const zlFactorRotation rotation = p.factors.rotate();
    zlAsmKernel kernel(n, p.cnum, p.pairs.data(), p.gaps.data(), p.linearTerm.data(), p.blocks, p.blockSizes,
                       rotation.packed()->values.data(), rotation.inverse()->values.data(), run.x.data(),
                       run.active.data(), run.forces.data());
    kernel.setTrace(&run.trace);
    // Goes in as zero, meaning no row is active yet, and comes back as the number of active rows.
    int q = 0;
    run.end = kernel.run(q, true);
    run.active.resize(q);
    run.forces.resize(q);
    return run;
}

// Needs no factorization: the flexibility blocks come from the dual, and the kernel starts from
// the free solution computed with them. The result is laid out as in rotatedRun, so the two can be
// compared entry by entry.
SolveRun rangeRun(zlQuadraticProblem& p, const zlQuadraticProblem& dual)
{
    const int n = p.size;
    // The state, the dual and x0 must all outlive the kernel, which works from raw pointers to the
    // flexibility and to x0.
    zlRangeSpaceState state;
    const std::vector<const double*> flex = state.blocks(p, dual);
    EXPECT_FALSE(flex.empty());
    // The minimum without constraints, -C f. For k = {2, 4} and f = {1, -1} it is {-0.5, 0.25}.
    const std::vector<double> x0 = state.freeSolution(flex, p.blockSizes, p.linearTerm);
    SolveRun run;
    run.x.assign(n, 0.0);
    run.active.assign(n, 0);
    run.forces.assign(n, 0.0);
    zlAsmRangeKernel kernel(n, p.cnum, p.pairs.data(), p.gaps.data(), p.linearTerm.data(), p.blocks,
                            p.blockSizes, flex, x0.data(), run.x.data(), run.active.data(),
                            run.forces.data());
    kernel.setTrace(&run.trace);
    int q = 0;
    run.end = kernel.run(q, true);
    run.active.resize(q);
    run.forces.resize(q);
    return run;
}

// Largest magnitude in v, used to scale tolerances; an empty vector gives 0.
double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

// Ends, traces and active rows must match exactly and in order; forces and displacements may
// differ by 1e-9 of the largest rotated value.
void expectSameRun(const SolveRun& rotated, const SolveRun& range, const std::string& name)
{
    EXPECT_EQ(static_cast<int>(rotated.end), static_cast<int>(range.end)) << name;
    EXPECT_EQ(rotated.trace, range.trace) << name;
    // Stops here on a mismatch: the force loop indexes both lists by the rotated length, which is
    // only valid when the two active lists are equally long.
    ASSERT_EQ(rotated.active, range.active) << name;
    const double forceScale = 1e-9 * std::max(1e-300, maxAbs(rotated.forces));
    for (std::size_t k = 0; k < rotated.forces.size(); ++k)
        EXPECT_NEAR(rotated.forces[k], range.forces[k], forceScale) << name << " force " << k;
    const double xScale = 1e-9 * std::max(1e-300, maxAbs(rotated.x));
    for (std::size_t k = 0; k < rotated.x.size(); ++k)
        EXPECT_NEAR(rotated.x[k], range.x[k], xScale) << name << " x " << k;
}

} // namespace

TEST(RangeSpaceSolve, SameStepsAsTheRotatedFormOnHandCases)
{
    struct Case {
        const char* name;
        std::vector<double> k;
        std::vector<double> f;
        std::vector<zlIndexPair> pairs;
        std::vector<double> gaps;
        zlAsmEnd end;
    };
    // Rounded to float before widening, so this differs slightly from the double 1e-10. With zero
    // loads the free solution is 0, which makes the violation equal to this gap exactly.
    const double threshold = static_cast<double>(1e-10f);
    // A pair {i, j} with gap g reads x[i] - x[j] >= g, and -1 drops that side. In the joined pair
    // the free solution {-0.5, 0.25} misses the gap by 1.75, so the force is 1.75 / (0.5 + 0.25) =
    // 2.333 and x ends at {0.667, -0.333}. The infeasible rows add up to 0 >= 2. In the first case
    // row 0 acts on variable 1, which tells row order from variable order.
    const Case cases[] = {
        {"equal violations: the lower index first",
         {1, 1, 1},
         {0, 0, 0},
         {{1, -1}, {0, -1}},
         {1, 1},
         zlAsmEnd::Converged},
        {"violation exactly at the threshold", {1, 1}, {0, 0}, {{0, -1}}, {threshold}, zlAsmEnd::Converged},
        {"pair joining two variables", {2, 4}, {1, -1}, {{0, 1}}, {1}, zlAsmEnd::Converged},
        {"infeasible pair of rows", {1, 1}, {0, 0}, {{0, 1}, {1, 0}}, {1, 1}, zlAsmEnd::Infeasible},
        {"exact duplicate of an active row", {1, 1}, {0, 0}, {{0, -1}, {0, -1}}, {1, 2}, zlAsmEnd::Converged},
        {"more rows than variables",
         {1, 3},
         {0.5, 0},
         {{0, -1}, {-1, 1}, {0, 1}},
         {1, 1, 2.5},
         zlAsmEnd::Converged},
        {"a drop while adding",
         {1, 1, 1},
         {0, 0, 0},
         {{0, -1}, {0, 1}, {-1, 1}},
         {1, 3, 1},
         zlAsmEnd::Converged},
    };
    for (const Case& c : cases) {
        zlContactSet rotated = diagonalSet(c.k, c.f, c.pairs, c.gaps);
        zlContactSet range = diagonalSet(c.k, c.f, c.pairs, c.gaps);
        const SolveRun a = rotatedRun(*rotated.primal);
        const SolveRun b = rangeRun(*range.primal, *range.dual);
        // Checked against the listed end as well, since two runs that fail alike would still agree
        // with each other.
        EXPECT_EQ(static_cast<int>(a.end), static_cast<int>(c.end)) << c.name;
        expectSameRun(a, b, c.name);
    }
}

TEST(RangeSpaceSolve, SameStepsAsTheRotatedFormOnSeededProblems)
{
    // Stays in force for the whole test, plates included, so both forms run under the same thread
    // setting.
    zlThreadCountScope threads(2);
    struct Case {
        uint64_t seed;
        std::vector<int> parts;
        int pairs;
        int oneSided;
        double gapScale;
    };
    // The mix includes a problem without one-sided rows (seed 5) and a single part with one-sided
    // rows only (seed 11).
    const Case cases[] = {
        {1, {4, 3}, 3, 1, 1.0},    {7, {20, 30}, 25, 10, 1.0}, {42, {90, 140, 70}, 160, 60, 0.5},
        {5, {60, 60}, 60, 0, 0.2}, {11, {40}, 0, 35, 1.0},     {13, {50, 50}, 45, 4, 3.0},
    };
    for (const Case& c : cases) {
        zlContactSpec setup;
        setup.seed = c.seed;
        setup.partSizes = c.parts;
        setup.pairCount = c.pairs;
        setup.oneSidedCount = c.oneSided;
        setup.gapScale = c.gapScale;
        zlContactSet set = zlMakeContactSet(setup, true, false);
        zlContactSet again = zlMakeContactSet(setup, true, false);
        const SolveRun a = rotatedRun(*set.primal);
        const SolveRun b = rangeRun(*again.primal, *again.dual);
        // Without active rows the comparison of traces and forces would pass on empty lists.
        EXPECT_GT(a.active.size(), 0u) << c.seed;
        expectSameRun(a, b, "seed " + std::to_string(c.seed));
    }
    // Plates in contact over a grid of pairs, the steps with many drops.
    for (uint64_t seed : {1u, 2u, 3u}) {
        zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(150, seed), true, false);
        zlContactSet again = zlMakePlateSet(zlPlateSpecOfSize(150, seed), true, false);
        const SolveRun a = rotatedRun(*set.primal);
        const SolveRun b = rangeRun(*again.primal, *again.dual);
        EXPECT_GT(a.active.size(), 10u) << seed;
        expectSameRun(a, b, "plates " + std::to_string(seed));
    }
}

TEST(RangeSpaceSolve, EntryPointAgreesWithTheRotatedSolve)
{
    zlContactSpec setup;
    setup.seed = 3;
    setup.partSizes = {30, 25};
    setup.pairCount = 30;
    setup.oneSidedCount = 6;
    zlContactSet set = zlMakeContactSet(setup, true, false);
    zlContactSet again = zlMakeContactSet(setup, true, false);
    zlQuadraticProblem& p = *set.primal;
    zlQuadraticProblem& r = *again.primal;
    ASSERT_TRUE(zlRangeSpaceUsable(r, *again.dual));
    EXPECT_FALSE(zlRangeSpaceUsable(*again.dual, *again.dual));
    // Only p is factored; r is solved from the flexibility of its dual.
    ASSERT_EQ(zlFactorBlocks(p), 0);

    const zlLogCapture log;
    zlQuadraticProblem::solveAsm(p, p, *set.dual, false);
    zlSolveAsmRangeSpace(r, r, *again.dual, false);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(p.activeSet, r.activeSet);
    // Here forces is indexed by constraint, unlike activeForces, which follows the active list.
    for (int c = 0; c < p.cnum; ++c)
        EXPECT_NEAR(p.forces[c], r.forces[c], 1e-9 * maxAbs(p.forces));
    for (int k = 0; k < p.size; ++k)
        EXPECT_NEAR(p.solution[k], r.solution[k], 1e-9 * maxAbs(p.solution));
    // Both solves write the same two lines, apart from the time.
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression time("time: \\d+\\.\\d{6} s");
    // The QString copies are needed because replace edits in place and the list is const.
    EXPECT_EQ(QString(lines[1]).replace(time, "T"), QString(lines[3]).replace(time, "T"));
    EXPECT_TRUE(lines[0].contains("--PARALLEL--")) << lines[0].toStdString();

    // A warm start from its own result adds nothing and keeps the forces.
    EXPECT_TRUE(r.rangeSpace->listsCurrent(r));
    // Copied first, because the warm solve works on r itself.
    const std::vector<int> active = r.activeSet;
    const std::vector<double> forces = r.forces;
    zlSolveAsmRangeSpace(r, r, *again.dual, true);
    EXPECT_EQ(r.activeSet, active);
    for (int c = 0; c < r.cnum; ++c)
        EXPECT_NEAR(r.forces[c], forces[c], 1e-12 * maxAbs(forces));
    // Only a value changes, while the active rows and the list length stay the same, so the check
    // has to notice the force itself.
    r.activeForces[0] += 1.0;
    EXPECT_FALSE(r.rangeSpace->listsCurrent(r));
}

TEST(RangeSpaceSolve, FreeSolutionFollowsChangedLoads)
{
    zlContactSpec setup;
    setup.seed = 9;
    setup.partSizes = {6, 5};
    zlContactSet set = zlMakeContactSet(setup, true, false);
    zlQuadraticProblem& p = *set.primal;
    // One state serves all rounds, so a result kept from earlier loads would show up as a
    // mismatch.
    zlRangeSpaceState state;
    const std::vector<const double*> flex = state.blocks(p, *set.dual);
    ASSERT_EQ(flex.size(), 2u);
    // x0 = -C f with the dense flexibility copies of the set, for the loads and after a change.
    auto expected = [&](const std::vector<double>& f) {
        std::vector<double> x(f.size(), 0.0);
        int o = 0;
        for (std::size_t b = 0; b < set.flexibility.size(); ++b) {
            const int m = p.blockSizes[b];
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    x[o + i] -= set.flexibility[b][static_cast<std::size_t>(i) * m + j] * f[o + j];
            o += m;
        }
        return x;
    };
    for (int round = 0; round < 3; ++round) {
        // Round 1 changes entry 4, in the first block of 6, and round 2 entry 8, in the second
        // block; the changes accumulate.
        if (round > 0)
            p.linearTerm[static_cast<std::size_t>(round * 4)] += 2.5;
        const std::vector<double> x0 = state.freeSolution(flex, p.blockSizes, p.linearTerm);
        const std::vector<double> want = expected(p.linearTerm);
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(x0[k], want[k], 1e-12 * (1.0 + maxAbs(want))) << round << " " << k;
    }
}
