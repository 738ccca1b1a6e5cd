// The active-set kernel against its first form (tests/support's reference kernel, a full pass
// over J per step): the same added and dropped constraints in the same order and the same
// solutions, on plate-bending problems and on the generated problems, in every form, cold and
// warm, and the same result on 1 and 4 threads.
#include "active_set_oracle.h"
#include "contact_generator.h"
#include "plate_problems.h"

#include "solvers/active_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// What one kernel run leaves: the steps, the end, the active set and forces, the point, and the
// problem's R (active columns) and J.
struct KernelRun {
    std::vector<int> trace;
    zlAsmEnd end = zlAsmEnd::Converged;
    std::vector<int> active;
    std::vector<double> forces;
    std::vector<double> x;
    std::vector<double> r;
    std::vector<double> j;
};

enum class Form { Primal, Dual, Relative };

zlQuadraticProblem& problemOf(zlContactSet& set, Form form)
{
    return form == Form::Primal ? *set.primal : form == Form::Dual ? *set.dual : *set.relative;
}

// Runs the kernel K on t from the given start (q active entries of start.active with their
// forces, and start's R and J when warm; fresh factors otherwise).
template <class K> KernelRun runKernel(zlQuadraticProblem& t, const KernelRun* start)
{
    const int n = t.size;
    KernelRun run;
    EXPECT_EQ(zlFactorBlocks(t), 0);
    std::vector<int> active(std::max(n, 1), 0);
    std::vector<double> forces(std::max(n, 1), 0.0);
    std::vector<double> x(n, 0.0);
    int q = 0;
    if (start) {
        q = static_cast<int>(start->active.size());
        std::copy(start->active.begin(), start->active.end(), active.begin());
        std::copy(start->forces.begin(), start->forces.end(), forces.begin());
        t.factors.packedToForm()->values = start->r;
        t.factors.inverseToForm()->values = start->j;
    }
    const zlFactorRotation rotation = t.factors.rotate();
    K kernel(n, t.cnum, t.pairs.data(), t.gaps.data(), t.linearTerm.data(), t.blocks, t.blockSizes,
             rotation.packed()->values.data(), rotation.inverse()->values.data(), x.data(), active.data(),
             forces.data());
    kernel.setTrace(&run.trace);
    run.end = kernel.run(q, start == nullptr);
    run.active.assign(active.begin(), active.begin() + q);
    run.forces.assign(forces.begin(), forces.begin() + q);
    run.x = x;
    run.r = t.factors.packed()->values;
    run.j = t.factors.inverse()->values;
    return run;
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

// Largest difference relative to the largest entry of the expected values.
double relativeDifference(const std::vector<double>& got, const std::vector<double>& expected)
{
    EXPECT_EQ(got.size(), expected.size());
    double d = 0.0;
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        d = std::max(d, std::fabs(got[i] - expected[i]));
    const double scale = maxAbs(expected);
    return scale > 0.0 ? d / scale : d;
}

// The factors are unique up to the signs of their rows and, in the rows from q on, up to an
// orthogonal change of basis: exact zeros where the reference holds rounding noise can skip or
// change a rotation. Compared: the active rows of J and R, each row taken with the sign that
// matches the reference, and the null-space projector J_q..^T J_q.. on a few fixed vectors.
void expectSameFactors(const KernelRun& got, const KernelRun& expected)
{
    const int q = static_cast<int>(expected.active.size());
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(expected.j.size()))));
    auto rValue = [](const std::vector<double>& r, int i, int j) {
        return r[static_cast<std::size_t>(j) * (j + 1) / 2 + i];
    };
    double rScale = 0.0, rDiff = 0.0, jScale = maxAbs(expected.j), jDiff = 0.0;
    for (int i = 0; i < q; ++i) {
        const double sign = (rValue(got.r, i, i) < 0.0) == (rValue(expected.r, i, i) < 0.0) ? 1.0 : -1.0;
        for (int j = i; j < q; ++j) {
            rScale = std::max(rScale, std::fabs(rValue(expected.r, i, j)));
            rDiff = std::max(rDiff, std::fabs(sign * rValue(got.r, i, j) - rValue(expected.r, i, j)));
        }
        for (int k = 0; k < n; ++k)
            jDiff = std::max(jDiff, std::fabs(sign * got.j[static_cast<std::size_t>(i) * n + k] -
                                              expected.j[static_cast<std::size_t>(i) * n + k]));
    }
    EXPECT_LE(rDiff, 1e-12 * rScale);
    EXPECT_LE(jDiff, 1e-12 * jScale);
    for (int v = 0; v < 3; ++v) {
        std::vector<double> w(n);
        for (int k = 0; k < n; ++k)
            w[k] = std::cos(0.7 * k + v);
        auto project = [&](const std::vector<double>& j) {
            std::vector<double> out(n, 0.0);
            for (int i = q; i < n; ++i) {
                const double* row = j.data() + static_cast<std::size_t>(i) * n;
                double dot = 0.0;
                for (int k = 0; k < n; ++k)
                    dot += row[k] * w[k];
                for (int k = 0; k < n; ++k)
                    out[k] += dot * row[k];
            }
            return out;
        };
        EXPECT_LE(relativeDifference(project(got.j), project(expected.j)), 1e-12);
    }
}

void expectSameRun(const KernelRun& got, const KernelRun& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(got.trace, expected.trace);
    EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(expected.end));
    ASSERT_EQ(got.active, expected.active);
    EXPECT_LE(relativeDifference(got.x, expected.x), 1e-12);
    EXPECT_LE(relativeDifference(got.forces, expected.forces), 1e-12);
    expectSameFactors(got, expected);
}

bool hasDrop(const std::vector<int>& trace)
{
    return std::any_of(trace.begin(), trace.end(), [](int c) { return c < 0; });
}

struct PlateCase {
    int nx;
    int ny;
    uint64_t seed;
    bool primal; // the primal form too (twice the unknowns)
};

} // namespace

// Plate problems of 60 to 500 pairs in the three forms, cold.
TEST(ActiveSetRestructure, PlateProblemsTakeTheReferenceSteps)
{
    const PlateCase cases[] = {{10, 6, 3, true}, {20, 15, 11, true}, {25, 20, 5, false}};
    for (const PlateCase& c : cases) {
        zlPlateSpec layout = zlPlateSpecOfSize(c.nx * c.ny, c.seed);
        zlContactSet set = zlMakePlateSet(layout, true, true);
        for (Form form : {Form::Primal, Form::Dual, Form::Relative}) {
            if (form == Form::Primal && !c.primal)
                continue;
            zlQuadraticProblem& t = problemOf(set, form);
            const KernelRun expected = runKernel<zlAsmOracleKernel>(t, nullptr);
            const KernelRun got = runKernel<zlAsmKernel>(t, nullptr);
            expectSameRun(got, expected,
                          "plate " + std::to_string(c.nx * c.ny) + " form " +
                              std::to_string(static_cast<int>(form)));
            EXPECT_FALSE(expected.active.empty());
        }
    }
}

// The generated problems of the solver tests (parts of random SPD blocks, pair and one-sided
// rows, gaps of both signs) in the three forms; some of them drop constraints on the way.
TEST(ActiveSetRestructure, GeneratedProblemsTakeTheReferenceSteps)
{
    bool dropped = false;
    bool droppedOneSided = false;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        zlContactSpec layout;
        layout.seed = seed;
        layout.partSizes = {30, 25, 20};
        layout.pairCount = 35;
        layout.oneSidedCount = 15;
        layout.alpha = 0.5;
        zlContactSet set = zlMakeContactSet(layout, true, true);
        for (Form form : {Form::Primal, Form::Dual, Form::Relative}) {
            zlQuadraticProblem& t = problemOf(set, form);
            const KernelRun expected = runKernel<zlAsmOracleKernel>(t, nullptr);
            const KernelRun got = runKernel<zlAsmKernel>(t, nullptr);
            expectSameRun(got, expected,
                          "seed " + std::to_string(seed) + " form " + std::to_string(static_cast<int>(form)));
            dropped = dropped || hasDrop(expected.trace);
            if (form != Form::Primal)
                droppedOneSided = droppedOneSided || hasDrop(expected.trace);
        }
    }
    EXPECT_TRUE(dropped);         // the cases cover the drops
    EXPECT_TRUE(droppedOneSided); // in the dual or relative form too
}

// One-sided rows only, on several blocks: the primal form too bounds one unknown per row, so the
// tableau steps run over block-diagonal matrices, and a dropped unknown's column is formed from
// its own block. Small alpha makes the blocks ill conditioned enough for drops.
TEST(ActiveSetRestructure, OneSidedRowsOverSeveralBlocksTakeTheReferenceSteps)
{
    bool dropped = false;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        zlContactSpec layout;
        layout.seed = seed;
        layout.partSizes = {40, 30, 25};
        layout.pairCount = 0;
        layout.oneSidedCount = 60;
        layout.alpha = 0.05;
        zlContactSet set = zlMakeContactSet(layout, false, false);
        zlQuadraticProblem& t = *set.primal;
        const KernelRun expected = runKernel<zlAsmOracleKernel>(t, nullptr);
        const KernelRun got = runKernel<zlAsmKernel>(t, nullptr);
        expectSameRun(got, expected, "seed " + std::to_string(seed));
        dropped = dropped || hasDrop(expected.trace);
    }
    EXPECT_TRUE(dropped);
}

// A warm start from a stored state (the reference's first solve with one constraint fewer) takes
// the same steps as the reference from the same state.
TEST(ActiveSetRestructure, WarmStartTakesTheReferenceSteps)
{
    zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(300, 21), true, true);
    for (Form form : {Form::Primal, Form::Dual, Form::Relative}) {
        zlQuadraticProblem& t = problemOf(set, form);
        KernelRun start = runKernel<zlAsmOracleKernel>(t, nullptr);
        ASSERT_GE(start.active.size(), 2u);
        // Shift the linear term so that the warm solve has work to do.
        for (double& f : t.linearTerm)
            f *= 1.1;
        const KernelRun expected = runKernel<zlAsmOracleKernel>(t, &start);
        const KernelRun got = runKernel<zlAsmKernel>(t, &start);
        expectSameRun(got, expected, "form " + std::to_string(static_cast<int>(form)));
    }
}

// Large enough for the parallel loops and for several blocked updates (the dual form takes some
// 800 steps): 1 and 4 threads give the same bits.
TEST(ActiveSetRestructure, ThreadCountDoesNotChangeTheResult)
{
    zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(1040, 9), true, true);
    for (Form form : {Form::Relative, Form::Dual}) {
        SCOPED_TRACE(form == Form::Dual ? "dual" : "relative");
        KernelRun one, four;
        {
            zlThreadCountScope threads(1);
            one = runKernel<zlAsmKernel>(problemOf(set, form), nullptr);
        }
        {
            zlThreadCountScope threads(4);
            four = runKernel<zlAsmKernel>(problemOf(set, form), nullptr);
        }
        EXPECT_GT(one.active.size(), form == Form::Dual ? 500u : 100u);
        EXPECT_EQ(one.trace, four.trace);
        EXPECT_EQ(one.x, four.x);
        EXPECT_EQ(one.forces, four.forces);
        EXPECT_EQ(one.j, four.j);
        EXPECT_EQ(one.r, four.r);
    }
}

// The solve entry point on the kernel gives the reference's forces, active set and primal
// displacements.
TEST(ActiveSetRestructure, SolveGivesTheReferenceResult)
{
    zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(200, 2), true, true);
    for (Form form : {Form::Dual, Form::Relative}) {
        zlQuadraticProblem& t = problemOf(set, form);
        ASSERT_EQ(zlFactorBlocks(t), 0);
        zlSolveAsmOracle(t, *set.primal, *set.dual);
        const std::vector<double> forces = t.forces;
        const std::vector<double> displacements = set.primal->solution;
        const std::vector<int> active = t.activeSet;
        ASSERT_EQ(zlFactorBlocks(t), 0);
        zlQuadraticProblem::solveAsm(t, *set.primal, *set.dual, false);
        EXPECT_EQ(t.status, zlStatusOk);
        EXPECT_EQ(t.activeSet, active);
        EXPECT_LE(relativeDifference(t.forces, forces), 1e-12);
        EXPECT_LE(relativeDifference(set.primal->solution, displacements), 1e-12);
    }
}

// The rotations of a normal into J against the literal sweep (each rotation over the two rows,
// column by column, one rotation after the other): the same bits on every thread count, for
// orders below and above the parallel threshold and slices that do not divide the columns.
TEST(ActiveSetRestructure, RotationSweepMatchesTheLiteralSweep)
{
    struct Case {
        int n;
        int q;
    };
    const Case cases[] = {{1, 0}, {2, 0}, {9, 3}, {300, 0}, {1100, 0}, {1100, 367}, {1500, 1}};
    for (const Case& c : cases) {
        const int n = c.n;
        uint64_t state = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(n);
        auto next = [&state]() {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        std::vector<double> j0(static_cast<std::size_t>(n) * n);
        for (double& v : j0)
            v = next();
        std::vector<double> d0(n);
        for (int i = 0; i < n; ++i)
            d0[i] = i % 7 == 3 ? 0.0 : next(); // some entries need no rotation
        // Literal sweep.
        std::vector<double> jRef = j0, dRef = d0;
        for (int index = n - 1; index > c.q; --index) {
            if (dRef[index] == 0.0)
                continue;
            const double a0 = dRef[index - 1], b0 = dRef[index];
            const double h = std::max(std::fabs(a0), std::fabs(b0));
            const double e = h * std::sqrt((b0 / h) * (b0 / h) + (a0 / h) * (a0 / h));
            const double cs = a0 / e, sn = b0 / e;
            dRef[index - 1] = e;
            dRef[index] = 0.0;
            double* lo = jRef.data() + static_cast<std::size_t>(index - 1) * n;
            double* hi = lo + n;
            for (int k = 0; k < n; ++k) {
                const double a = lo[k], b = hi[k];
                lo[k] = a * cs + b * sn;
                hi[k] = b * cs - a * sn;
            }
        }
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE("n " + std::to_string(n) + " q " + std::to_string(c.q) + " threads " +
                         std::to_string(threads));
            zlThreadCountScope scope(threads);
            std::vector<double> j = j0, d = d0, r(1), x(n), forces(1);
            std::vector<int> active(1);
            const std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
            zlAsmKernel kernel(n, 0, nullptr, nullptr, nullptr, blocks, {}, r.data(), j.data(), x.data(),
                               active.data(), forces.data());
            kernel.rotateNormal(c.q, d.data());
            EXPECT_EQ(d, dRef);
            EXPECT_TRUE(j == jRef);
        }
    }
}
