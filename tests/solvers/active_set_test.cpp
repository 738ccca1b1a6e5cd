// The active-set method: hand cases, the exact oracle on tiny problems, optimality on larger
// generated problems in every form, warm starts, reported failures and the log lines.
#include "contact_generator.h"
#include "contact_oracle.h"
#include "log_capture.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/active_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace
{

// A primal problem with the identity as matrix: minimise 1/2 |x|^2 + f^T x.
std::unique_ptr<zlQuadraticProblem> identityProblem(int n, std::vector<double> f,
                                                    std::vector<zlIndexPair> pairs, std::vector<double> gaps)
{
    // The pairs and gaps encode rows of the form x[first] - x[second] >= gap, where an index of -1
    // leaves that side out. With the identity matrix the unconstrained minimum is simply -f, so
    // expected results can be worked out by hand.
    auto p = std::make_unique<zlQuadraticProblem>();
    // The cast comes before the multiplication so that n * n is computed in std::size_t and not in
    // int.
    std::vector<double> eye(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        eye[i * n + i] = 1.0;
    p->blocks.push_back(zlMatrixFrom(n, n, eye));
    p->blockSizes = {n};
    p->blockCount = 1;
    p->size = n;
    p->linearTerm = std::move(f);
    p->pairs = std::move(pairs);
    p->gaps = std::move(gaps);
    // The count is read from the member because the parameter was moved from two lines above.
    p->cnum = static_cast<int>(p->pairs.size());
    p->solution.assign(n, 0.0);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a pointer.
    EXPECT_EQ(zlFactorBlocks(*p), 0);
    return p;
}

// Solves a primal problem on its own (no dual: the kernel's point stays the solution).
void solvePrimal(zlQuadraticProblem& p)
{
    // The same problem is passed as the first and second argument, and an empty one fills the
    // dual's place. The final false asks for a cold start.
    zlQuadraticProblem noDual;
    zlQuadraticProblem::solveAsm(p, p, noDual, false);
}

// Gives 0 for an empty vector, so tolerances of the form 1 + maxAbs(...) stay usable without
// constraints. A NaN entry leaves the maximum unchanged, since std::max keeps its first argument
// when the comparison is false.
double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

// The comparison is strict and the indices come out ascending, so two results can be compared with
// == and used with a sorted search.
std::vector<int> positiveForces(const std::vector<double>& forces, double tolerance)
{
    std::vector<int> set;
    for (std::size_t i = 0; i < forces.size(); ++i)
        if (forces[i] > tolerance)
            set.push_back(static_cast<int>(i));
    return set;
}

} // namespace

TEST(ActiveSet, SelectionHandCases)
{
    // The float literal is widened to double on purpose: it differs slightly from the double
    // 1e-10, and the exact threshold case needs this very value.
    const double threshold = static_cast<double>(1e-10f);
    struct Case {
        const char* name;
        std::vector<zlIndexPair> pairs;
        std::vector<double> gaps;
        std::vector<int> firstAdded; // empty: nothing is added
    };
    // The linear term is zero, so the start point is x = 0 and the violation of a row equals its
    // gap. A two-sided pair is scaled by sqrt(1/2): 1.2e-10 becomes about 0.85e-10, below the
    // threshold, and 1.0 becomes about 0.71, which loses to the one-sided 0.8. In the first case
    // "lower index" means the row index, as row 0 acts on unknown 1.
    const Case cases[] = {
        {"equal violations: the lower index first", {{1, -1}, {0, -1}}, {1.0, 1.0}, {0}},
        {"violation exactly at the threshold", {{0, -1}}, {threshold}, {}},
        {"violation just above the threshold", {{0, -1}}, {2e-10}, {0}},
        {"pair counts its violation times sqrt(1/2)", {{0, 1}}, {1.2e-10}, {}},
        {"one-sided counts its full violation", {{0, -1}}, {1.2e-10}, {0}},
        {"scaled pair loses to a smaller one-sided violation", {{0, 1}, {2, -1}}, {1.0, 0.8}, {1}},
        {"upper side alone", {{-1, 2}}, {0.5}, {0}},
    };
    for (const Case& c : cases) {
        auto p = identityProblem(3, {0, 0, 0}, c.pairs, c.gaps);
        // One selection only: the limit of the kernel is not reached, so look at the order.
        solvePrimal(*p);
        EXPECT_EQ(p->status, 0) << c.name;
        if (c.firstAdded.empty()) {
            EXPECT_TRUE(p->activeSet.empty()) << c.name;
            EXPECT_EQ(p->solution, std::vector<double>(3, 0.0)) << c.name;
        } else {
            ASSERT_FALSE(p->activeSet.empty()) << c.name;
            // The active set keeps the order of addition, so its first entry shows which row was
            // selected first. Later entries are not checked.
            EXPECT_EQ(p->activeSet[0], c.firstAdded[0]) << c.name;
        }
    }
}

TEST(ActiveSet, AnalyticSolutions)
{
    // min 1/2 |x|^2 s.t. x0 - x1 >= 1: x = (1/2, -1/2), force 1/2.
    auto p = identityProblem(2, {0, 0}, {{0, 1}}, {1.0});
    // With force t the point is x = (t, -t), and the active row gives 2t = 1, hence t = 1/2.
    solvePrimal(*p);
    EXPECT_NEAR(p->solution[0], 0.5, 1e-15);
    EXPECT_NEAR(p->solution[1], -0.5, 1e-15);
    EXPECT_NEAR(p->forces[0], 0.5, 1e-15);

    // Unconstrained minimum -f already feasible: nothing is added in either pass.
    auto free = identityProblem(2, {-1, 2}, {{0, -1}, {-1, 1}}, {0.5, 1.0});
    // The minimum is (1, -2). The first row holds since 1 >= 0.5, and the second since -(-2) = 2
    // >= 1.
    solvePrimal(*free);
    EXPECT_TRUE(free->activeSet.empty());
    EXPECT_EQ(free->solution, (std::vector<double>{1, -2}));
    EXPECT_EQ(free->forces, (std::vector<double>{0, 0}));

    // No constraints at all.
    auto none = identityProblem(2, {3, -4}, {}, {});
    solvePrimal(*none);
    EXPECT_EQ(none->solution, (std::vector<double>{-3, 4}));
    EXPECT_EQ(none->status, 0);
}

TEST(ActiveSet, AgreesWithTheOracleOnTinyProblems)
{
    zlThreadCountScope threads(2);
    int solved = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        // The shape draws use a different seed from the problem contents. Both follow from the
        // loop counter, so the seed printed on failure is enough to rebuild the problem.
        zlTestRandom shape(seed * 7919);
        zlContactSpec setup;
        setup.seed = seed;
        setup.partSizes.clear();
        int n = 0;
        // Parts are added until there are at least four unknowns, and the last one may overshoot:
        // sizes 3 and 2 give five.
        while (n < 4) {
            const int m = 1 + shape.below(3);
            setup.partSizes.push_back(m);
            n += m;
        }
        setup.pairCount = shape.below(4);
        setup.oneSidedCount = 1 + shape.below(3);
        setup.gapScale = 1.0 + shape.uniform(0.0, 2.0);
        zlContactSet set = zlMakeContactSet(setup, true, true);
        zlQuadraticProblem& primal = *set.primal;
        const zlOracleResult oracle = zlSolveByEnumeration(primal);
        ASSERT_TRUE(oracle.found) << "seed " << seed;
        // The tolerance grows with the size of the exact solution and has a floor of 1e-9. It also
        // decides below which forces count as positive.
        const double tol = 1e-9 * (1.0 + maxAbs(oracle.x) + maxAbs(oracle.forces));
        const std::vector<int> oracleSet = positiveForces(oracle.forces, tol);

        // Primal form.
        ASSERT_EQ(zlFactorBlocks(primal), 0);
        zlQuadraticProblem::solveAsm(primal, primal, *set.dual, false);
        EXPECT_EQ(primal.status, 0) << "seed " << seed;
        for (int i = 0; i < primal.size; ++i)
            EXPECT_NEAR(primal.solution[i], oracle.x[i], tol) << "primal, seed " << seed;
        for (int c = 0; c < primal.cnum; ++c)
            EXPECT_NEAR(primal.forces[c], oracle.forces[c], tol) << "primal, seed " << seed;
        // A sorted copy is needed because the active set is in order of addition, while
        // binary_search requires ascending values.
        std::vector<int> active = primal.activeSet;
        std::sort(active.begin(), active.end());
        EXPECT_EQ(positiveForces(primal.forces, tol), oracleSet) << "seed " << seed;
        // The check goes one way: a row with positive force must be active, but an active row may
        // carry zero force.
        for (int c : oracleSet)
            EXPECT_TRUE(std::binary_search(active.begin(), active.end(), c)) << "seed " << seed;

        // Dual and relative forms: the same forces and, through the flexibility, displacements.
        for (zlQuadraticProblem* t : {set.dual.get(), set.relative.get()}) {
            // This solve writes its displacements into the primal. Without the reset, the answer
            // left by the previous solve could satisfy the comparison below.
            primal.solution.assign(primal.size, 0.0);
            ASSERT_EQ(zlFactorBlocks(*t), 0);
            zlQuadraticProblem::solveAsm(*t, primal, *set.dual, false);
            EXPECT_EQ(t->status, 0);
            for (int c = 0; c < primal.cnum; ++c)
                EXPECT_NEAR(t->forces[c], oracle.forces[c], tol)
                    << (t->isDual ? "dual" : "relative") << ", seed " << seed;
            for (int i = 0; i < primal.size; ++i)
                EXPECT_NEAR(primal.solution[i], oracle.x[i], tol)
                    << (t->isDual ? "dual" : "relative") << ", seed " << seed;
        }
        // Counts the problems with at least one positive force, so that the final check can tell
        // whether the agreement was tested on real contact and not mostly on unconstrained minima.
        solved += oracleSet.empty() ? 0 : 1;
    }
    EXPECT_GT(solved, 30); // most draws have contact
}

TEST(ActiveSet, OptimalOnGeneratedProblemsOfSomeHundredUnknowns)
{
    zlThreadCountScope threads(2);
    zlContactSpec setup;
    setup.seed = 42;
    setup.partSizes = {90, 140, 70};
    setup.pairCount = 160;
    setup.oneSidedCount = 60;
    setup.gapScale = 0.5;
    zlContactSet set = zlMakeContactSet(setup, true, false);
    zlQuadraticProblem& primal = *set.primal;
    // Residuals are judged relative to the loads and gaps, with 1 added so the divisor cannot be
    // zero.
    const double scale = 1.0 + maxAbs(primal.linearTerm) + maxAbs(primal.gaps);

    ASSERT_EQ(zlFactorBlocks(primal), 0);
    zlQuadraticProblem::solveAsm(primal, primal, *set.dual, false);
    EXPECT_EQ(primal.status, 0);
    const std::vector<double> primalForces = primal.forces;
    // With 220 constraints requested there are far too many subsets to enumerate, so the
    // optimality conditions are checked directly instead of against an oracle.
    const double primalResidual =
        primal.residual(primal.pairs, primal.gaps, primal.solution, &primal.forces, 0);
    EXPECT_LE(primalResidual / (scale + maxAbs(primal.forces)), 1e-9);
    EXPECT_GT(primal.activeSet.size(), 10u);

    zlQuadraticProblem& dual = *set.dual;
    ASSERT_EQ(zlFactorBlocks(dual), 0);
    primal.solution.assign(primal.size, 0.0);
    zlQuadraticProblem::solveAsm(dual, primal, dual, false);
    EXPECT_EQ(dual.status, 0);
    const double dualResidual = primal.residual(primal.pairs, primal.gaps, primal.solution, &dual.forces, 0);
    EXPECT_LE(dualResidual / (scale + maxAbs(dual.forces)), 1e-9);
    // The bound is looser than for the residuals because the two forms reach the forces by
    // different arithmetic, each with its own rounding.
    for (int c = 0; c < primal.cnum; ++c)
        EXPECT_NEAR(dual.forces[c], primalForces[c], 1e-8 * (1.0 + maxAbs(primalForces)));
    // The dual's own optimality: D lambda - q >= 0, lambda >= 0, complementary.
    for (int i = 0; i < dual.size; ++i) {
        // g is row i of D lambda - q, built from the separately kept dense row-major matrix and
        // not from the blocks that were factored.
        double g = -dual.linearTerm[i];
        for (int k = 0; k < dual.size; ++k)
            g += set.dualMatrix[static_cast<std::size_t>(i) * dual.size + k] * dual.forces[k];
        EXPECT_GE(g, -1e-9 * scale);
        // No tolerance here: forces must be nonnegative exactly, while the gradient g may dip
        // below zero by rounding.
        EXPECT_GE(dual.forces[i], 0.0);
        EXPECT_LE(std::fabs(g * dual.forces[i]), 1e-9 * scale * (1.0 + maxAbs(dual.forces)));
    }
}

TEST(ActiveSet, WarmStartReproducesTheColdSolve)
{
    // Declared first and so destroyed last: the directory with the saved files outlives the
    // contact set.
    QTemporaryDir dir;
    zlContactSpec setup;
    setup.seed = 8;
    setup.partSizes = {20, 30};
    setup.pairCount = 25;
    setup.oneSidedCount = 10;
    zlContactSet set = zlMakeContactSet(setup, true, false);
    zlQuadraticProblem& dual = *set.dual;
    zlQuadraticProblem& primal = *set.primal;
    ASSERT_EQ(zlFactorBlocks(dual), 0);
    zlQuadraticProblem::solveAsm(dual, primal, dual, false);
    ASSERT_EQ(dual.status, 0);
    // Copies are taken because the warm solve below overwrites these vectors.
    const std::vector<double> forces = dual.forces;
    const std::vector<double> displacements = primal.solution;
    std::vector<int> active = dual.activeSet;
    std::sort(active.begin(), active.end());
    dual.saveMatrices(zlOutsidePath(dir.filePath("c")), zlOutsidePath(dir.filePath("i")),
                      zlOutsidePath(dir.filePath("s")), zlOutsidePath(dir.filePath("f")));

    // Restore the stored state after the matrices were put back to the initial factors.
    ASSERT_EQ(zlFactorBlocks(dual), 0);
    // Clearing the set and both solutions ensures that the comparisons below cannot pass on
    // leftovers of the cold solve.
    dual.activeSet.clear();
    dual.solution.assign(dual.size, 0.0);
    primal.solution.assign(primal.size, 0.0);
    ASSERT_TRUE(dual.loadMatrices({}, {}, {}, {}));
    // The final true requests the warm start, so the restored state must be loaded before this
    // call.
    zlQuadraticProblem::solveAsm(dual, primal, dual, true);
    EXPECT_EQ(dual.status, 0);
    std::vector<int> warmActive = dual.activeSet;
    std::sort(warmActive.begin(), warmActive.end());
    // Both sets are sorted first, so the test compares membership and not the order of addition.
    EXPECT_EQ(warmActive, active);
    for (int i = 0; i < dual.size; ++i)
        EXPECT_NEAR(dual.forces[i], forces[i], 1e-12 * (1.0 + maxAbs(forces)));
    for (int i = 0; i < primal.size; ++i)
        EXPECT_NEAR(primal.solution[i], displacements[i], 1e-12 * (1.0 + maxAbs(displacements)));
}

TEST(ActiveSet, SameResultWithOneAndTwoThreads)
{
    zlContactSpec setup;
    setup.seed = 77;
    setup.partSizes = {150, 130};
    setup.pairCount = 120;
    setup.oneSidedCount = 30;
    std::vector<double> forces[2];
    for (int threads : {1, 2}) {
        zlThreadCountScope scope(threads);
        // The set is rebuilt from the same seed in each round, so both solves start from the same
        // fresh problem and differ in thread count alone.
        zlContactSet set = zlMakeContactSet(setup, true, false);
        ASSERT_EQ(zlFactorBlocks(*set.primal), 0);
        zlQuadraticProblem::solveAsm(*set.primal, *set.primal, *set.dual, false);
        forces[threads - 1] = set.primal->forces;
    }
    // A small tolerance replaces exact equality, as splitting sums among threads can change the
    // rounding.
    for (std::size_t i = 0; i < forces[0].size(); ++i)
        EXPECT_NEAR(forces[0][i], forces[1][i], 1e-10 * (1.0 + maxAbs(forces[0])));
}

TEST(ActiveSet, InfeasibleConstraintsAreReported)
{
    // The capture has to exist before the solves, since it is read after them.
    const zlLogCapture programLog;
    // x0 - x1 >= 1 and x1 - x0 >= 1 cannot both hold.
    auto p = identityProblem(2, {0, 0}, {{0, 1}, {1, 0}}, {1.0, 1.0});
    solvePrimal(*p);
    EXPECT_EQ(p->status, zlStatusAsmInfeasible);
    // An exact duplicate of an active row (a zero diagonal) is a dependent row, not a division.
    auto d = identityProblem(2, {0, 0}, {{0, -1}, {0, -1}}, {1.0, 2.0});
    solvePrimal(*d);
    EXPECT_EQ(d->status, 0);
    // Both rows bound x0, by 1 and by 2, so the larger gap decides.
    EXPECT_NEAR(d->solution[0], 2.0, 1e-15);
    EXPECT_TRUE(std::isfinite(d->forces[0]) && std::isfinite(d->forces[1]));
    // The rows are identical, so only the sum of their forces is determined: x0 = 2 needs a total
    // of 2, however it is split.
    EXPECT_NEAR(d->forces[0] + d->forces[1], 2.0, 1e-15);

    const QString log = programLog.text();
    EXPECT_TRUE(log.contains("\nASM: infeasible constraints\r\n"));
}

TEST(ActiveSet, LogLines)
{
    QTemporaryDir dir;
    auto p = identityProblem(2, {0, 0}, {{0, 1}}, {1.0});
    // The log file must be started before the solve, which writes the lines under test.
    zlProgramLog().startFile(dir.path());
    solvePrimal(*p);
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    // The pattern is anchored at both ends, so the file must hold the header and one solver line
    // and nothing else. Numbers are padded to six characters, and nact is 1 because the single row
    // becomes active.
    EXPECT_TRUE(
        QRegularExpression("^\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n\n ASM type:P \\| size:     2 \\| "
                           "cnum:     1 \\| nact:     1 \\| time: \\d+\\.\\d{6} s\r\n$")
            .match(log)
            .hasMatch())
        << log.toStdString();
    // The program log is shared by the whole process, so it is reset before the temporary
    // directory goes away. The check above is an EXPECT, which lets the test continue to this line
    // after a mismatch.
    zlProgramLog().reset();
}
