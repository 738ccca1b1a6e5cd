// Lemke's method: hand cases, its status codes and log lines, and agreement with the
// active-set method on generated dual problems.
#include "contact_generator.h"
#include "log_capture.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/solve_method.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace
{

// A dual problem with the given matrix (lower triangle read) and linear term, and no primal.
std::unique_ptr<zlQuadraticProblem> dualProblem(int n, const std::vector<double>& m,
                                                const std::vector<double>& q)
{
    auto t = std::make_unique<zlQuadraticProblem>();
    t->isDual = 1;
    t->size = t->cnum = n;
    // The matrix goes in row by row as one n by n block, so blockSizes holds the single entry n
    // and blockCount is 1.
    t->blocks.push_back(zlMatrixFrom(n, n, m));
    t->blockSizes = {n};
    t->blockCount = 1;
    t->linearTerm = q;
    for (int i = 0; i < n; ++i)
        t->pairs.emplace_back(-1, i);
    t->gaps.assign(n, 0.0);
    return t;
}

// Reads the file the program log is writing to at the moment, so a call belongs between startFile
// and reset. Latin-1 turns each byte into one character, which leaves the \r\n pairs in place for
// the pattern to check.
QString logText()
{
    return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
}

// QString::arg fills the lowest numbered marker first: the order goes into both %1 places, then
// the count into %2 and the escaped extra line into %3. The anchors make the whole log text match,
// so a second solve in the same file would fail.
const char* kLinePattern =
    "^\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n\n LM type:D \\| size:     %1 \\| cnum:     %1 "
    "\\| nact:     %2 \\| time: \\d+\\.\\d{6} s\n LM case -- gap:\r\n%3$";

} // namespace

TEST(Lemke, HandCasesAndTheirLogLines)
{
    struct Case {
        const char* name;
        int n;
        std::vector<double> m;
        // The sign convention is w = m z - q with w and z non-negative, so a positive q calls for
        // a force.
        std::vector<double> q;
        std::vector<double> forces;
        int status;
        // Expected nact in the log line. It can be lower than the number of non-zero forces: 1000
        // z = 0.5 gives z = 0.0005, which is returned but counted as 0.
        int counted;
        const char* extraLine;
    };
    // The 1e-10 in the second case must count as no force: solved exactly it would give z = 1e-10,
    // far outside the 1e-15 tolerance below. The 2 x 2 case stores 0 above the diagonal; using
    // that entry would give (1.5, 0.75) instead of (1, 1).
    const Case cases[] = {
        // z0 enters, then z_0 replaces it: 2 z - 4 = 0.
        {"1 x 1", 1, {2.0}, {4.0}, {2.0}, 0, 1, ""},
        {"no force needed", 2, {1, 0, 0, 1}, {-1.0, 1e-10}, {0.0, 0.0}, 0, 0, ""},
        {"small force kept but not counted", 1, {1000.0}, {0.5}, {0.0005}, 0, 0, ""},
        // [[2, 1], [1, 2]] z = (3, 3) gives z = (1, 1).
        {"2 x 2 both in contact", 2, {2, 0, 1, 2}, {3.0, 3.0}, {1.0, 1.0}, 0, 2, ""},
        // w = -z - 1 can never be non-negative: the entering column has no positive entry.
        {"ray", 1, {-1.0}, {1.0}, {0.0}, zlStatusLemkeRay, 0, "\nLemke: ended on a ray, no solution\r\n"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // A fresh directory for each case keeps earlier lines out of the text matched below.
        zlProgramLog().startFile(dir.path());
        auto t = dualProblem(c.n, c.m, c.q);
        zlQuadraticProblem primal;
        zlQuadraticProblem::solveLemke(*t, primal, *t);
        EXPECT_EQ(t->status, c.status) << c.name;
        // The sizes must agree before the loop indexes both. The ray case also expects one force,
        // equal to zero.
        ASSERT_EQ(t->forces.size(), c.forces.size()) << c.name;
        for (std::size_t i = 0; i < c.forces.size(); ++i) {
            EXPECT_NEAR(t->forces[i], c.forces[i], 1e-15) << c.name;
            EXPECT_EQ(t->solution[i], t->forces[i]) << c.name;
        }
        const QString pattern =
            QString(kLinePattern).arg(c.n).arg(c.counted).arg(QRegularExpression::escape(c.extraLine));
        EXPECT_TRUE(QRegularExpression(pattern).match(logText()).hasMatch()) << c.name << "\n"
                                                                             << logText().toStdString();
        // Done while dir still exists, since QTemporaryDir deletes its directory at the end of
        // each pass.
        zlProgramLog().reset();
    }
}

TEST(Lemke, OnlyDualProblems)
{
    const zlLogCapture programLog;
    for (int relative : {0, 1}) {
        auto t = dualProblem(1, {2.0}, {4.0});
        t->isDual = 0;
        t->relativeKind = relative;
        // Marker values that differ from the solution 4 / 2 = 2, so a refused solve that still
        // wrote its results would show.
        t->forces = {9.0};
        t->solution = {8.0};
        zlQuadraticProblem primal;
        zlQuadraticProblem::solveLemke(*t, primal, *t);
        EXPECT_EQ(t->status, zlStatusLemkeNotDual);
        EXPECT_EQ(t->forces, std::vector<double>{9.0});
        EXPECT_EQ(t->solution, std::vector<double>{8.0});
    }
    EXPECT_TRUE(programLog.text().isEmpty());
}

TEST(Lemke, AgreesWithTheActiveSetMethod)
{
    zlThreadCountScope threads(2);
    for (uint64_t seed : {3u, 4u, 5u}) {
        zlContactSpec setup;
        setup.seed = seed;
        setup.partSizes = {30, 25, 20};
        setup.pairCount = 40;
        setup.oneSidedCount = 15;
        zlContactSet set = zlMakeContactSet(setup, true, false);
        // Both references point into set, which has to outlive them.
        zlQuadraticProblem& dual = *set.dual;
        zlQuadraticProblem& primal = *set.primal;
        zlQuadraticProblem::solveLemke(dual, primal, dual);
        ASSERT_EQ(dual.status, 0);
        // Copies, because the active-set solve below writes its results into the same two vectors.
        const std::vector<double> lemkeForces = dual.forces;
        const std::vector<double> lemkeDisplacements = primal.solution;

        // Only the active-set method gets factored blocks; Lemke's method has already run on the
        // problem as generated.
        ASSERT_EQ(zlFactorBlocks(dual), 0);
        zlQuadraticProblem::solveAsm(dual, primal, dual, false);
        ASSERT_EQ(dual.status, 0);
        // Starting at 1 keeps the tolerance from dropping below 1e-9 when forces are small; a
        // largest force of 250 widens it to 2.5e-7, for the displacements too.
        double big = 1.0;
        for (double f : dual.forces)
            big = std::max(big, std::fabs(f));
        for (int i = 0; i < dual.size; ++i)
            EXPECT_NEAR(lemkeForces[i], dual.forces[i], 1e-9 * big) << "seed " << seed;
        for (int i = 0; i < primal.size; ++i)
            EXPECT_NEAR(lemkeDisplacements[i], primal.solution[i], 1e-9 * big) << "seed " << seed;
    }
}

TEST(SolveMethod, DispatchByCode)
{
    zlQuadraticProblem primal;
    auto t = dualProblem(1, {2.0}, {4.0});
    EXPECT_TRUE(zlSolveWithMethod(zlLM, *t, primal, *t, false));
    EXPECT_EQ(t->forces, std::vector<double>{2.0});
    auto a = dualProblem(1, {2.0}, {4.0});
    ASSERT_EQ(zlFactorBlocks(*a), 0);
    EXPECT_TRUE(zlSolveWithMethod(zlASM, *a, primal, *a, false));
    EXPECT_NEAR(a->forces[0], 2.0, 1e-15);
    // Replaces the solved 2.0, so the last check can tell untouched forces from a repeated solve
    // when the method code is unknown.
    a->forces = {5.0};
    EXPECT_FALSE(zlSolveWithMethod(7, *a, primal, *a, false));
    EXPECT_EQ(a->forces, std::vector<double>{5.0});
}
