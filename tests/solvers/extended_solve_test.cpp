// The extended solve with tangential rows: the active-set kernel and the gradient-projection
// method against a hand case and the exact oracle, its log line and the methods it refuses.
#include "contact_generator.h"
#include "contact_oracle.h"
#include "log_capture.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace
{

// Identity matrix, f = (-5, 1): x0 >= 0 and -x1 >= 0, with the tangential rows x0 <= 3 and
// x1 >= -2. The minimiser (3, -1) has only the row x0 <= 3 active, with force 5 - 3.
std::unique_ptr<zlQuadraticProblem> handProblem()
{
    auto p = std::make_unique<zlQuadraticProblem>();
    p->blocks.push_back(zlMatrixFrom(2, 2, {1.0, 0.0, 0.0, 1.0}));
    p->blockSizes = {2};
    p->blockCount = 1;
    p->size = 2;
    // Counts the ordinary rows alone. The tangential rows follow them in pairs and gaps, which
    // therefore have 2 + 2 entries.
    p->cnum = 2;
    p->is3D = true;
    p->tangentialCount = 2;
    p->linearTerm = {-5.0, 1.0};
    // A pair (a, b) with gap g means x_a - x_b >= g, where -1 drops that side. Row 2, (-1, 0) with
    // -3, reads -x0 >= -3, the upper bound x0 <= 3.
    p->pairs = {{0, -1}, {-1, 1}, {-1, 0}, {1, -1}};
    p->gaps = {0.0, 0.0, -3.0, -2.0};
    p->solution = {0.0, 0.0};
    // The solves start from these factors. EXPECT is used because a googletest ASSERT cannot stand
    // in a function that returns a value.
    EXPECT_EQ(zlFactorBlocks(*p), 0);
    return p;
}

QString logText()
{
    return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
}

// Appends to the first `count` constraints of a primal and its relative problem the reversed
// rows that hold each constraint value within `width` above its gap.
void addWindows(zlQuadraticProblem& primal, zlQuadraticProblem& relative, int count, double width)
{
    const int m = primal.cnum;
    for (int j = 0; j < count; ++j) {
        // A row r >= g gets the partner r <= g + width, written as -r >= -(g + width). With g =
        // 0.2 and width = 0.05 the new gap is -0.25.
        const double gap = -(primal.gaps[j] + width);
        primal.pairs.emplace_back(primal.pairs[j].second, primal.pairs[j].first);
        primal.gaps.push_back(gap);
        // Unknown j of the relative problem is the value of constraint j, so the reversed row
        // needs that one index.
        relative.pairs.emplace_back(-1, j);
        relative.gaps.push_back(gap);
    }
    // cnum stays as it was; the added rows are known by this count and their place after the
    // ordinary ones.
    primal.tangentialCount = count;
    relative.tangentialCount = count;
    EXPECT_EQ(static_cast<int>(primal.pairs.size()), m + count);
}

} // namespace

TEST(ExtendedSolve, HandCaseByBothMethods)
{
    const zlLogCapture programLog;
    for (const int method : {zlASM, zlGPM}) {
        auto p = handProblem();
        // One problem stands in for all three arguments, so its own pairs and gaps are passed
        // twice.
        EXPECT_TRUE(zlQuadraticProblem::solveAsmExtended(*p, *p, *p, 2, p->pairs, p->pairs, p->gaps, p->gaps,
                                                         method, true));
        EXPECT_EQ(p->status, 0) << method;
        EXPECT_NEAR(p->solution[0], 3.0, 1e-9) << method;
        EXPECT_NEAR(p->solution[1], -1.0, 1e-9) << method;
        // Index 2 is the first tangential row, counted after the two ordinary ones.
        EXPECT_EQ(p->activeSet, std::vector<int>{2}) << method;
        ASSERT_EQ(p->forces.size(), 4u);
        EXPECT_NEAR(p->forces[2], 2.0, 1e-9) << method;
        EXPECT_EQ(p->forces[0], 0.0) << method;
    }
}

TEST(ExtendedSolve, PrimalAndRelativeFormsMatchTheOracle)
{
    const zlLogCapture programLog;
    for (const uint64_t seed : {31u, 32u, 33u}) {
        zlContactSet set = zlMakeContactSet({seed, {5, 4}, 4, 2, 1.0, 0.3, 2.0}, true, true);
        zlQuadraticProblem& primal = *set.primal;
        zlQuadraticProblem& relative = *set.relative;
        addWindows(primal, relative, 4, 0.05);
        const int extra = 4;

        // The reference: the same constraints as ordinary rows of one problem.
        zlQuadraticProblem whole;
        whole.blocks.push_back(zlMatrixFrom(5, 5, set.stiffness[0]));
        whole.blocks.push_back(zlMatrixFrom(4, 4, set.stiffness[1]));
        whole.blockSizes = primal.blockSizes;
        whole.blockCount = 2;
        whole.size = primal.size;
        whole.linearTerm = primal.linearTerm;
        whole.pairs = primal.pairs;
        whole.gaps = primal.gaps;
        // The oracle is given the windows as plain constraints, so its row numbers agree with
        // those of the extended solve and the forces can be compared index by index.
        whole.cnum = primal.cnum + extra;
        const zlOracleResult oracle = zlSolveByEnumeration(whole);
        ASSERT_TRUE(oracle.found);
        // Guards the test itself: with no window active, a solve that ignored the tangential rows
        // would pass too.
        ASSERT_TRUE(std::any_of(oracle.activeSet.begin(), oracle.activeSet.end(),
                                [&](int c) { return c >= primal.cnum; }))
            << "no tangential row active for seed " << seed;

        for (const int method : {zlASM, zlGPM}) {
            for (zlQuadraticProblem* t : {&primal, &relative}) {
                // Each solve gets freshly made factors, so nothing that the previous method did to
                // them carries over.
                ASSERT_EQ(zlFactorBlocks(*t), 0);
                // The solution lands in the primal problem for both forms. Without the reset, a
                // run would start from the answer of the one before.
                primal.solution.assign(primal.size, 0.0);
                zlQuadraticProblem::solveAsmExtended(*t, primal, *set.dual, extra, t->pairs, primal.pairs,
                                                     t->gaps, primal.gaps, method, true);
                EXPECT_EQ(t->status, 0) << seed << " " << method << " " << t->relativeKind;
                for (int k = 0; k < primal.size; ++k)
                    EXPECT_NEAR(primal.solution[k], oracle.x[k], 1e-6)
                        << seed << " " << method << " " << t->relativeKind;
                for (int c = 0; c < whole.cnum; ++c)
                    EXPECT_NEAR(t->forces[c], oracle.forces[c], 1e-6)
                        << seed << " " << method << " " << t->relativeKind;
            }
        }
    }
}

TEST(ExtendedSolve, OneLogLineWithTheResidualAndNoThreadLine)
{
    for (const bool label3D : {false, true}) {
        auto p = handProblem(); // before the log starts: the factorisation writes its own lines
        QTemporaryDir dir;
        zlProgramLog().startFile(dir.path());
        // With no extra rows the constraints are the problem's own: x = (5, -1), nothing active.
        zlQuadraticProblem::solveAsmExtended(*p, *p, *p, 0, p->pairs, p->pairs, p->gaps, p->gaps, zlASM,
                                             label3D);
        // The tangential row x0 <= 3 would forbid this value, so reaching 5 shows that the rows
        // are left out when the extra count is 0.
        EXPECT_NEAR(p->solution[0], 5.0, 1e-12);
        // Anchored at both ends, so the log must hold this line and nothing else. The 3D label
        // follows the last argument, as the problem itself is marked 3D in both rounds.
        const QRegularExpression line(
            QString("^\n ASM type: P%1 \\| size:     2 \\| cnum:     2 \\| nact:     0 \\| "
                    "time: \\d+\\.\\d{6} s, delta: 0\\.000000e\\+00\r\n$")
                .arg(label3D ? " 3D" : ""));
        EXPECT_TRUE(line.match(logText()).hasMatch()) << logText().toStdString();
        zlProgramLog().reset();
    }
}

TEST(ExtendedSolve, UnsupportedMethodsEndWithAStatus)
{
    const zlLogCapture programLog;
    for (const int method : {int(zlIPM), int(zlLM), 7}) {
        auto p = handProblem();
        EXPECT_FALSE(zlQuadraticProblem::solveAsmExtended(*p, *p, *p, 2, p->pairs, p->pairs, p->gaps, p->gaps,
                                                          method, true));
        EXPECT_EQ(p->status, zlStatusExtendedMethodUnsupported);
        // The forces are sized for all 2 + 2 rows even though nothing was solved, and the solution
        // keeps its starting zeros.
        EXPECT_EQ(p->forces.size(), 4u);
        EXPECT_EQ(p->solution, std::vector<double>(2, 0.0));
        // Only the end of the log is compared, because the factorisation in handProblem writes
        // lines before it.
        EXPECT_TRUE(
            logText().endsWith(QString("\n Extended solve: method %1 is not supported\r\n").arg(method)));
    }
}
