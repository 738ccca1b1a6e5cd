// The gradient-projection method: the four forms on generated problems, extra rows bounding
// constraints from the other side, the log lines and failures that end with a status.
#include "contact_generator.h"
#include "log_capture.h"
#include "test_files.h"

#include "foundation/log.h"
#include "solvers/block_cholesky.h"
#include "solvers/gradient_projection.h"
#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace
{

// Runs the method on t with the problem's own pairs and gaps and no extra rows.
void solveGpm(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual)
{
    zlQuadraticProblem::solveGpm(t, primal, dual, t.pairs, primal.pairs, t.gaps, primal.gaps, 0);
}

double maxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    EXPECT_EQ(a.size(), b.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// A primal problem of two parts of m unknowns each, constraint i joining unknown i of the first
// part to unknown m + perm(i) of the second; swapped lists the second part's unknown first.
std::unique_ptr<zlQuadraticProblem> twoBlockProblem(uint64_t seed, int m, bool swapped)
{
    zlTestRandom random(seed);
    auto p = std::make_unique<zlQuadraticProblem>();
    for (int b = 0; b < 2; ++b)
        p->blocks.push_back(zlMatrixFrom(m, m, zlRandomSpd(random, m, 0.5)));
    p->blockSizes = {m, m};
    p->blockCount = 2;
    p->size = 2 * m;
    std::vector<int> perm(m);
    for (int i = 0; i < m; ++i)
        perm[i] = (2 * i + 1) % m;
    for (int i = 0; i < m; ++i) {
        p->pairs.push_back(swapped ? zlIndexPair(m + perm[i], i) : zlIndexPair(i, m + perm[i]));
        p->gaps.push_back(random.uniform(-1.0, 1.0));
    }
    p->cnum = m;
    for (int k = 0; k < 2 * m; ++k)
        p->linearTerm.push_back(random.uniform(-2.0, 2.0));
    if (swapped) // the same program: x_a - x_b >= g becomes (-x_b) - (-x_a) >= g
        for (double& f : p->linearTerm)
            f = -f;
    return p;
}

// The active-set method on t: the reference of the comparisons.
void solveAsm(zlQuadraticProblem& t, zlQuadraticProblem& primal, const zlQuadraticProblem& dual)
{
    ASSERT_EQ(zlFactorBlocks(t), 0);
    zlQuadraticProblem::solveAsm(t, primal, dual, false);
    ASSERT_EQ(t.status, 0);
}

} // namespace

TEST(GradientProjection, DualRelativeAndGeneralFormsAgreeWithTheActiveSetMethod)
{
    const zlLogCapture programLog;
    const std::vector<zlContactSpec> specs{
        {1, {4, 3}, 3, 1, 1.0, 1.0, 1.0},
        {2, {6, 5, 4}, 5, 3, 0.5, 1.0, 2.0},
        {3, {12, 10}, 8, 4, 0.3, 0.5, 1.0},
        {4, {20, 15, 9}, 14, 6, 1.0, 1.0, 1.0},
    };
    for (const zlContactSpec& setup : specs) {
        zlContactSet set = zlMakeContactSet(setup, true, true);
        zlQuadraticProblem& primal = *set.primal;
        solveAsm(primal, primal, *set.dual);
        const std::vector<double> expected = primal.solution;
        const std::vector<double> expectedForces = primal.forces;

        for (zlQuadraticProblem* t : {set.primal.get(), set.dual.get(), set.relative.get()}) {
            primal.solution.assign(primal.size, 0.0);
            solveGpm(*t, primal, *set.dual);
            EXPECT_EQ(t->status, 0) << setup.seed;
            EXPECT_LT(maxDifference(primal.solution, expected), 1e-6) << setup.seed << " " << t->isDual;
            EXPECT_LT(maxDifference(t->forces, expectedForces), 1e-6) << setup.seed << " " << t->isDual;
        }
    }
}

TEST(GradientProjection, TwoBlockFormWithEitherEndFirstAgreesWithTheActiveSetMethod)
{
    const zlLogCapture programLog;
    for (const uint64_t seed : {5u, 6u, 7u}) {
        auto straight = twoBlockProblem(seed, 9, false);
        auto swapped = twoBlockProblem(seed, 9, true);
        ASSERT_EQ(zlChooseGpmForm(*straight, straight->pairs), zlGpmForm::TwoBlock);
        ASSERT_EQ(zlChooseGpmForm(*swapped, swapped->pairs), zlGpmForm::TwoBlock);
        auto reference = twoBlockProblem(seed, 9, false);
        solveAsm(*reference, *reference, *reference);
        solveGpm(*straight, *straight, *straight);
        solveGpm(*swapped, *swapped, *swapped);
        EXPECT_EQ(straight->status, 0);
        EXPECT_EQ(swapped->status, 0);
        EXPECT_LT(maxDifference(straight->solution, reference->solution), 1e-6) << seed;
        EXPECT_LT(maxDifference(straight->forces, reference->forces), 1e-6) << seed;
        std::vector<double> negated = swapped->solution;
        for (double& x : negated)
            x = -x;
        EXPECT_LT(maxDifference(straight->solution, negated), 1e-7) << seed;
        EXPECT_LT(maxDifference(straight->forces, swapped->forces), 1e-6) << seed;
    }
}

TEST(GradientProjection, ExtraRowsBoundConstraintsFromTheOtherSide)
{
    const zlLogCapture programLog;
    // Primal, identity matrix, f = (-5, 1): x0 >= 0 and -x1 >= 0, reversed by x0 <= 3 and
    // x1 >= -2. The minimiser (3, -1) has only the reversed row of x0 active, with force 5 - 3.
    zlQuadraticProblem p;
    p.blocks.push_back(zlMatrixFrom(2, 2, {1.0, 0.0, 0.0, 1.0}));
    p.blockSizes = {2};
    p.blockCount = 1;
    p.size = 2;
    p.cnum = 2;
    p.linearTerm = {-5.0, 1.0};
    const std::vector<zlIndexPair> pairs{{0, -1}, {-1, 1}, {-1, 0}, {1, -1}};
    const std::vector<double> gaps{0.0, 0.0, -3.0, -2.0};
    zlQuadraticProblem::solveGpm(p, p, p, pairs, pairs, gaps, gaps, 2);
    EXPECT_EQ(p.status, 0);
    EXPECT_NEAR(p.solution[0], 3.0, 1e-9);
    EXPECT_NEAR(p.solution[1], -1.0, 1e-9);
    EXPECT_EQ(p.activeSet, std::vector<int>{2});
    ASSERT_EQ(p.forces.size(), 4u);
    EXPECT_NEAR(p.forces[2], 2.0, 1e-9);
    EXPECT_EQ(p.forces[0], 0.0);

    // The same bounds seen from the dual: one unknown with K = 1, f = -5, x >= 1 and x <= 3. The
    // dual variable (D = 1, q = 1 - 5) has the soft lower bound 0 with weight -(-3 + 1) = 2 and
    // settles at -2: the force 2 moves to the reversed row and x = 3.
    zlQuadraticProblem primal;
    primal.blocks.push_back(zlMatrixFrom(1, 1, {1.0}));
    primal.blockSizes = {1};
    primal.blockCount = 1;
    primal.size = 1;
    primal.cnum = 1;
    primal.linearTerm = {-5.0};
    primal.pairs = {{0, -1}, {-1, 0}};
    primal.gaps = {1.0, -3.0};
    zlQuadraticProblem dual;
    dual.isDual = 1;
    dual.blocks.push_back(zlMatrixFrom(1, 1, {1.0}));
    dual.blockSizes = {1};
    dual.blockCount = 1;
    dual.size = 1;
    dual.cnum = 1;
    dual.dofCount = 1;
    dual.linearTerm = {-4.0};
    dual.flexBlocks.emplace_back(zlMatrixFrom(1, 1, {1.0}).release());
    dual.flexBlockSizes = {1};
    const std::vector<zlIndexPair> dualPairs{{-1, 0}, {0, -1}};
    const std::vector<double> dualGaps{0.0, 0.0};
    zlQuadraticProblem::solveGpm(dual, primal, dual, dualPairs, primal.pairs, dualGaps, primal.gaps, 1);
    EXPECT_EQ(dual.status, 0);
    EXPECT_NEAR(dual.solution[0], -2.0, 1e-9);
    ASSERT_EQ(dual.forces.size(), 2u);
    EXPECT_EQ(dual.forces[0], 0.0);
    EXPECT_NEAR(dual.forces[1], 2.0, 1e-9);
    EXPECT_NEAR(primal.solution[0], 3.0, 1e-9);
}

TEST(GradientProjection, LogLineNamesTheFormAnd3DOnlyFor3DProblems)
{
    for (const bool is3D : {false, true}) {
        QTemporaryDir dir;
        zlProgramLog().startFile(dir.path());
        zlContactSet set = zlMakeContactSet({8, {4, 3}, 3, 1, 1.0, 1.0, 1.0}, true, false);
        set.dual->is3D = is3D;
        solveGpm(*set.dual, *set.primal, *set.dual);
        const QString text = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
        const QRegularExpression line(
            QString("\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n\n GPM type: D%1 \\| "
                    "size:     4 \\| cnum:     4 \\| nact:     %2 \\| time: \\d+\\.\\d{6} s, "
                    "delta: \\d\\.\\d{6}e[-+]\\d\\d\r\n$")
                .arg(is3D ? " 3D" : "")
                .arg(set.dual->activeSet.size()));
        EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
        zlProgramLog().reset();
    }
}

TEST(GradientProjection, FailuresEndWithAStatusAndALogLine)
{
    const zlLogCapture programLog;
    // A NaN in the dual matrix is refused before the solve.
    zlContactSet set = zlMakeContactSet({9, {4, 3}, 3, 1, 1.0, 1.0, 1.0}, true, false);
    set.dual->blocks[0]->values[1] = std::numeric_limits<double>::quiet_NaN();
    solveGpm(*set.dual, *set.primal, *set.dual);
    EXPECT_EQ(set.dual->status, zlStatusInputError);
    QString text = programLog.text();
    EXPECT_TRUE(text.endsWith("\n GPM type:D | input error: block 0: entry 1 is not finite\r\n"))
        << text.toStdString();

    // Constraints (0, 1) and (1, 0) make a singular transformation: its conjugate gradients stop.
    zlQuadraticProblem p;
    p.blocks.push_back(zlMatrixFrom(2, 2, {2.0, 0.0, 0.0, 2.0}));
    p.blockSizes = {2};
    p.blockCount = 1;
    p.size = 2;
    p.cnum = 2;
    p.linearTerm = {1.0, -1.0};
    p.pairs = {{0, 1}, {1, 0}};
    p.gaps = {0.0, 0.0};
    solveGpm(p, p, p);
    EXPECT_EQ(p.status, 4);
    text = programLog.text();
    EXPECT_TRUE(text.contains("transformation did not converge"));
}
