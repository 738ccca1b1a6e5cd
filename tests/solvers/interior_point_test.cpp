// The interior-point method on the dual, relative and single-block primal forms, compared with
// the active-set solution; its failure statuses and log lines.
#include "active_set_oracle.h"
#include "contact_generator.h"
#include "log_capture.h"
#include "plate_problems.h"
#include "test_files.h"

#include "solvers/block_cholesky.h"
#include "solvers/interior_point.h"
#include "solvers/packed_kernels.h"
#include "solvers/solve_method.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace
{

// The forces and displacements of the active-set method on the primal problem; dual carries
// the flexibility blocks. The primal's solution and forces are cleared afterwards.
struct Reference {
    std::vector<double> forces;
    std::vector<double> displacements;
    int activeCount = 0;
};

Reference activeSetSolution(zlQuadraticProblem& primal, const zlQuadraticProblem& dual)
{
    Reference ref;
    EXPECT_EQ(zlFactorBlocks(primal), 0);
    zlQuadraticProblem::solveAsm(primal, primal, dual, false);
    EXPECT_EQ(primal.status, 0) << "active-set reference";
    ref.forces = primal.forces;
    ref.displacements = primal.solution;
    ref.activeCount = static_cast<int>(primal.activeSet.size());
    std::fill(primal.solution.begin(), primal.solution.end(), 0.0);
    std::fill(primal.forces.begin(), primal.forces.end(), 0.0);
    return ref;
}

// The packed Cholesky factor of the problem's leading blocks, saved as its init factor file.
void writeFactorFile(zlQuadraticProblem& problem, const QString& name)
{
    std::vector<const zlDenseMatrix*> blocks;
    for (std::size_t b = 0; b < problem.blockSizes.size(); ++b)
        blocks.push_back(problem.blocks[b].get());
    zlDenseMatrix l = zlDenseMatrix::packed(problem.size);
    ASSERT_EQ(zlBlockCholesky(problem.blockSizes, blocks, l), 0);
    ASSERT_TRUE(l.savePacked(zlOutsidePath(name)));
    problem.factors.nameInit(zlOutsidePath(name), problem.factors.files().invChol());
}

// A problem that only carries the flexibility blocks of a single-block primal, as the net's
// dual problem does for the recovery of displacements.
std::unique_ptr<zlQuadraticProblem> flexibilityCarrier(const zlQuadraticProblem& primal)
{
    auto carrier = std::make_unique<zlQuadraticProblem>();
    carrier->isDual = 1;
    carrier->size = primal.cnum;
    carrier->cnum = primal.cnum;
    carrier->dofCount = primal.size;
    carrier->flexBlockSizes = primal.blockSizes;
    for (std::size_t b = 0; b < primal.blockSizes.size(); ++b)
        carrier->flexBlocks.emplace_back(
            zlMatrixFrom(primal.blockSizes[b], primal.blockSizes[b],
                         zlReferenceInverse(primal.blockSizes[b], primal.blocks[b]->values))
                .release());
    return carrier;
}

// max |got - want| <= tolerance (1 + max |want|).
void expectClose(const std::vector<double>& got, const std::vector<double>& want, double tolerance,
                 const std::string& what)
{
    ASSERT_GE(got.size(), want.size()) << what;
    double worst = 0.0, scale = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (!(std::fabs(got[i] - want[i]) <= worst)) {
            worst = std::fabs(got[i] - want[i]);
            at = i;
        }
        scale = std::max(scale, std::fabs(want[i]));
    }
    EXPECT_LE(worst, tolerance * (1.0 + scale))
        << what << ": entry " << at << " is " << got[at] << ", not " << want[at];
}

class InteriorPoint : public ::testing::Test
{
  protected:
    QString logText() const { return programLog.text(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    zlLogCapture programLog; // last: started once the rest is built
};

} // namespace

TEST_F(InteriorPoint, DualAndRelativeFormsMatchTheActiveSetSolution)
{
    struct Case {
        uint64_t seed;
        std::vector<int> parts;
        int pairs;
        int oneSided;
    };
    // Seed 8 put the relative form 1.8e-4 off while it stopped at mu <= 1e-7.
    const Case cases[] = {
        {3, {6, 5, 7, 4}, 9, 4},
        {9, {30, 25, 35}, 36, 10},
        {8, {30, 25, 35}, 36, 10},
        {21, {1, 2}, 1, 1},
    };
    for (const Case& c : cases) {
        zlContactSpec setup;
        setup.seed = c.seed;
        setup.partSizes = c.parts;
        setup.pairCount = c.pairs;
        setup.oneSidedCount = c.oneSided;
        setup.gapScale = 0.5;
        zlContactSet set = zlMakeContactSet(setup, true, true);
        const Reference ref = activeSetSolution(*set.primal, *set.dual);
        const std::string label = "seed " + std::to_string(c.seed);
        if (set.primal->cnum > 2) { // both active and inactive constraints
            ASSERT_TRUE(ref.activeCount > 0 && ref.activeCount < set.primal->cnum) << label;
        }

        writeFactorFile(*set.dual, path("dual_chol"));
        set.dual->solveIpm(*set.primal, *set.dual);
        EXPECT_EQ(set.dual->status, 0) << label;
        expectClose(set.dual->forces, ref.forces, 1e-6, "dual forces " + label);
        EXPECT_EQ(set.dual->forces, set.dual->solution) << label;
        expectClose(set.primal->solution, ref.displacements, 1e-6, "dual displacements " + label);

        std::fill(set.primal->solution.begin(), set.primal->solution.end(), 0.0);
        writeFactorFile(*set.relative, path("relative_chol"));
        set.relative->solveIpm(*set.primal, *set.dual);
        EXPECT_EQ(set.relative->status, 0) << label;
        expectClose(set.relative->forces, ref.forces, 1e-6, "relative forces " + label);
        expectClose(set.primal->solution, ref.displacements, 1e-6, "relative displacements " + label);
        std::vector<double> w(set.primal->cnum); // the relative unknowns are B u
        for (int k = 0; k < set.primal->cnum; ++k) {
            const zlIndexPair& p = set.primal->pairs[k];
            w[k] = (p.first >= 0 ? ref.displacements[p.first] : 0.0) -
                   (p.second >= 0 ? ref.displacements[p.second] : 0.0);
        }
        expectClose(set.relative->solution, w, 1e-6, "relative unknowns " + label);
    }
}

TEST_F(InteriorPoint, SingleBlockPrimalMatchesTheActiveSetSolution)
{
    // The generated single-part problems join every pair row to one shared unknown (the other
    // sides are all in the same part), the hard case for the preconditioner; the last two
    // cases have unknowns in several rows, where keeping only the last row's Newton terms puts
    // the result off by 1e9 and more.
    struct Case {
        const char* what;
        uint64_t seed;
        int n;
        int pairCount;
        std::vector<zlIndexPair> pairs; // empty: generated
    };
    const Case cases[] = {
        {"generated", 1, 24, 8, {}},
        {"generated, other data", 6, 24, 8, {}},
        {"generated, larger", 2, 60, 20, {}},
        {"shared unknowns", 12, 9, 8, {{0, 1}, {1, 2}, {3, 1}, {4, -1}, {6, 4}, {5, 6}, {-1, 7}}},
        {"shared unknowns, other data", 13, 9, 8, {{0, 1}, {1, 2}, {3, 1}, {4, -1}, {5, 4}, {-1, 8}}},
    };
    for (const Case& c : cases) {
        zlContactSpec setup;
        setup.seed = c.seed;
        setup.partSizes = {c.n};
        setup.pairCount = c.pairCount;
        setup.oneSidedCount = 4;
        setup.gapScale = 0.5;
        zlContactSet set = zlMakeContactSet(setup, false, false);
        zlQuadraticProblem& primal = *set.primal;
        if (!c.pairs.empty()) {
            zlTestRandom random(c.seed + 1);
            primal.pairs = c.pairs;
            primal.cnum = static_cast<int>(c.pairs.size());
            primal.gaps.resize(primal.cnum);
            for (double& g : primal.gaps)
                g = random.uniform(-0.5, 0.5);
        }
        auto carrier = flexibilityCarrier(primal);
        const Reference ref = activeSetSolution(primal, *carrier);
        ASSERT_GT(ref.activeCount, 0) << c.what;
        writeFactorFile(primal, path("primal_chol"));
        primal.solveIpm(primal, *carrier);
        EXPECT_EQ(primal.status, 0) << c.what;
        expectClose(primal.forces, ref.forces, 1e-6, c.what);
        expectClose(primal.solution, ref.displacements, 1e-6, c.what);
    }
}

TEST_F(InteriorPoint, LogLinesAndTheIterationLimit)
{
    zlContactSpec setup;
    setup.seed = 4;
    setup.partSizes = {5, 6};
    setup.pairCount = 4;
    setup.oneSidedCount = 2;
    zlContactSet set = zlMakeContactSet(setup, true, true);
    writeFactorFile(*set.dual, path("dual_chol"));
    writeFactorFile(*set.relative, path("relative_chol"));
    const QString thread = "\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n";
    auto resultLine = [](const char* type, const char* start) {
        return QString("\n IPM type:%1 \\| size:     6 \\| cnum:     6 \\| nact:     0 \\| time: "
                       "\\d+\\.\\d{6} s  \\| "
                       "err: \\d\\.\\d{6}e[-+]\\d\\d\nIPM case -- gap:%2\r\n")
            .arg(type, start);
    };

    // Iteration limit 2: three iterations, status 3, and the line that says so. A later solve
    // that converges, with the status not reset, keeps 3 and its line.
    const int previous = zlSetIpmIterationLimit(2);
    set.dual->solveIpm(*set.primal, *set.dual);
    EXPECT_EQ(set.dual->status, 3);
    zlSetIpmIterationLimit(previous);
    set.dual->solveIpm(*set.primal, *set.dual);
    EXPECT_EQ(set.dual->status, 3);
    set.dual->status = 0;
    set.dual->solveIpm(*set.primal, *set.dual);
    EXPECT_EQ(set.dual->status, 0);
    zlSetIpmIterationLimit(0);
    set.relative->solveIpm(*set.primal, *set.dual);
    zlSetIpmIterationLimit(previous);
    EXPECT_EQ(set.relative->status, 3);

    const QString expected = "^" + thread + resultLine("D", "ALL_GAPS") + "\nDid not converge\r\n" + thread +
                             resultLine("D", "ALL_GAPS") + "\nDid not converge\r\n" + thread +
                             resultLine("D", "ALL_GAPS") + thread + resultLine("R", "INFEASIBLE2") +
                             "\nDid not converge\r\n$";
    const QString text = logText();
    EXPECT_TRUE(QRegularExpression(expected).match(text).hasMatch()) << text.toStdString();
}

TEST_F(InteriorPoint, RefusedAndUnsolvedProblems)
{
    zlContactSpec setup;
    setup.seed = 9;
    setup.partSizes = {4, 3};
    zlContactSet set = zlMakeContactSet(setup, true, false);

    // A primal problem of two blocks: status 1, zero forces, solution untouched, no line.
    zlQuadraticProblem& primal = *set.primal;
    primal.solution.assign(primal.size, 2.5);
    primal.forces.assign(1, 9.0);
    primal.solveIpm(primal, *set.dual);
    EXPECT_EQ(primal.status, 1);
    EXPECT_EQ(primal.forces, std::vector<double>(primal.cnum, 0.0));
    EXPECT_EQ(primal.solution, std::vector<double>(primal.size, 2.5));
    EXPECT_TRUE(logText().isEmpty());

    // A dual problem whose factor file is missing, of another order or cut short: status 5,
    // nothing solved, and a line that names the file.
    zlQuadraticProblem& dual = *set.dual;
    writeFactorFile(dual, path("good"));
    const QByteArray good = zlReadFileBytes(path("good"));
    zlDenseMatrix other = zlDenseMatrix::packed(dual.size + 1);
    ASSERT_TRUE(other.savePacked(zlOutsidePath(path("order"))));
    zlWriteFileBytes(path("short"), good.left(good.size() - 8));
    for (const char* name : {"none", "order", "short"}) {
        dual.factors.nameInit(zlOutsidePath(path(name)), dual.factors.files().invChol());
        dual.status = 0;
        dual.solution.assign(dual.size, 1.5);
        dual.solveIpm(primal, dual);
        EXPECT_EQ(dual.status, zlStatusIpmNotDone) << name;
        EXPECT_EQ(dual.forces, std::vector<double>(dual.cnum, 0.0)) << name;
        EXPECT_EQ(dual.solution, std::vector<double>(dual.size, 1.5)) << name;
        EXPECT_TRUE(logText().endsWith("\n IPM type:D | not solved: the factor file \"" + path(name) +
                                       "\" is missing or does not fit the problem\r\n"))
            << name;
    }
    EXPECT_FALSE(logText().contains("PARALLEL"));
}

TEST_F(InteriorPoint, MethodCodeOneRunsTheInteriorPointMethod)
{
    zlContactSpec setup;
    setup.seed = 3;
    setup.partSizes = {6, 5, 7, 4};
    setup.pairCount = 9;
    setup.oneSidedCount = 4;
    setup.gapScale = 0.5;
    zlContactSet set = zlMakeContactSet(setup, true, true);
    const Reference ref = activeSetSolution(*set.primal, *set.dual);
    writeFactorFile(*set.dual, path("dual_chol"));
    ASSERT_TRUE(zlSolveWithMethod(zlIPM, *set.dual, *set.primal, *set.dual, false));
    EXPECT_EQ(set.dual->status, 0);
    expectClose(set.dual->forces, ref.forces, 1e-6, "dispatched dual forces");
}

namespace
{

// Pairs whose force is above 1e-12 of the largest (the active-set method leaves rounding
// noise of that order on open pairs under loads of 1e6 N).
std::vector<int> contactSet(const std::vector<double>& forces)
{
    double largest = 0.0;
    for (double f : forces)
        largest = std::max(largest, f);
    std::vector<int> set;
    for (int i = 0; i < static_cast<int>(forces.size()); ++i)
        if (forces[i] > 1e-12 * largest)
            set.push_back(i);
    return set;
}

} // namespace

// On plate-bending problems (condition numbers near 1e5) the interior point ends on the exact
// solution of the dual and relative forms: the active-set method's contact set, its forces.
TEST_F(InteriorPoint, PlateProblemsEndWithTheActiveSetMethodsContactSet)
{
    for (int pairs : {300, 500}) {
        zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(pairs, 40 + pairs), true, true);
        for (zlQuadraticProblem* t : {set.dual.get(), set.relative.get()}) {
            SCOPED_TRACE(std::to_string(pairs) + (t->isDual ? " dual" : " relative"));
            ASSERT_EQ(zlFactorBlocks(*t), 0);
            zlSolveAsmOracle(*t, *set.primal, *set.dual);
            const std::vector<double> expected = t->forces;
            t->factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
            ASSERT_EQ(zlFactorBlocks(*t), 0);
            t->status = 0;
            t->solveIpm(*set.primal, *set.dual);
            EXPECT_EQ(t->status, 0);
            EXPECT_EQ(contactSet(t->forces), contactSet(expected));
            double largest = 0.0, difference = 0.0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                largest = std::max(largest, std::fabs(expected[i]));
                difference = std::max(difference, std::fabs(t->forces[i] - expected[i]));
            }
            EXPECT_LE(difference, 1e-10 * largest);
        }
    }
}

// Two plates as one primal block under fastener loads of up to 1e6 N: the run converges (the
// absolute tests on the complementarity used to be out of reach at this size of loads, and the
// solve ended at the iteration limit) and ends with the active-set method's contact set.
TEST_F(InteriorPoint, PrimalPlatesUnderLargeFastenerLoadsConverge)
{
    for (double load : {60.0, 2e4, 1e6}) {
        SCOPED_TRACE(load);
        zlPlateSpec layout = zlPlateSpecOfSize(160, 77);
        layout.fastenerLoad = load;
        layout.fastenerCount = 3;
        zlContactSet set = zlMakePlateSet(layout, true, false);
        zlQuadraticProblem& primal = *set.primal;
        zlQuadraticProblem& dual = *set.dual;
        ASSERT_EQ(zlFactorBlocks(dual), 0);
        zlSolveAsmOracle(dual, primal, dual);
        const std::vector<double> expected = dual.forces;

        // One block [K_upper 0; 0 K_lower].
        const int n = primal.size;
        auto merged = std::make_unique<zlDenseMatrix>(n, n);
        for (int b = 0, o = 0; b < 2; o += primal.blockSizes[b], ++b)
            for (int i = 0; i < primal.blockSizes[b]; ++i)
                for (int j = 0; j < primal.blockSizes[b]; ++j)
                    merged->at(o + i, o + j) = primal.blocks[b]->at(i, j);
        primal.blocks.clear();
        primal.blocks.push_back(std::move(merged));
        primal.blockSizes = {n};
        primal.blockCount = 1;
        primal.factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
        ASSERT_EQ(zlFactorBlocks(primal), 0);
        primal.status = 0;
        primal.solveIpm(primal, dual);
        EXPECT_EQ(primal.status, 0);
        EXPECT_EQ(contactSet(primal.forces), contactSet(expected));
        double largest = 0.0, difference = 0.0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            largest = std::max(largest, std::fabs(expected[i]));
            difference = std::max(difference, std::fabs(primal.forces[i] - expected[i]));
        }
        EXPECT_LE(difference, 1e-10 * largest);
    }
}

// Above the order from which the symmetric product and the preconditioner's sweeps are shared
// out between threads, the run gives the same bits on one and on two threads.
TEST_F(InteriorPoint, LargeDualRunIsTheSameOnOneAndTwoThreads)
{
    zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(1100, 77), true, false);
    zlQuadraticProblem& dual = *set.dual;
    ASSERT_GE(dual.size, 1024);
    dual.factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
    ASSERT_EQ(zlFactorBlocks(dual), 0);
    std::vector<std::vector<double>> forces;
    for (int threads : {1, 2}) {
        zlThreadCountScope scope(threads);
        dual.status = 0;
        std::fill(dual.solution.begin(), dual.solution.end(), 0.0);
        dual.solveIpm(*set.primal, dual);
        EXPECT_EQ(dual.status, 0) << threads;
        forces.push_back(dual.forces);
    }
    EXPECT_TRUE(forces[0] == forces[1]);
}

// The factor the problem still holds after writing the factor file stands in for the file's:
// the run gives the same bits as one that reads the file (held factor dropped, or held but one
// step off in a value, which the set-up must pass over).
TEST_F(InteriorPoint, HeldFactorAndFactorFileGiveTheSameBits)
{
    zlContactSet set = zlMakePlateSet(zlPlateSpecOfSize(300, 61), true, true);
    for (zlQuadraticProblem* t : {set.dual.get(), set.relative.get()}) {
        SCOPED_TRACE(t->isDual ? "dual" : "relative");
        t->factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
        ASSERT_EQ(zlFactorBlocks(*t), 0);
        ASSERT_TRUE(t->factors.packed());
        std::vector<std::vector<double>> forces, solutions;
        for (int way = 0; way < 3; ++way) {
            if (way == 1) {
                zlDenseMatrix& held = *t->factors.packedToForm();
                held.values[7] = std::nextafter(held.values[7], 1e300);
            } else if (way == 2) {
                t->factors.clear();
            }
            t->status = 0;
            std::fill(t->solution.begin(), t->solution.end(), 0.0);
            t->solveIpm(*set.primal, *set.dual);
            EXPECT_EQ(t->status, 0) << way;
            forces.push_back(t->forces);
            solutions.push_back(set.primal->solution);
        }
        EXPECT_TRUE(forces[0] == forces[1]);
        EXPECT_TRUE(forces[0] == forces[2]);
        EXPECT_TRUE(solutions[0] == solutions[1]);
        EXPECT_TRUE(solutions[0] == solutions[2]);
    }
}

// The start for bounds on every unknown sweeps the rows, raising s_r until (H s)_r > 0, a row
// at a time with the s of the earlier rows already raised. The engine gathers the later terms
// of a block of rows together; the literal sweep below (each row's dot, then its later terms in
// order) must give the same bits, with rows raised anywhere in a block.
TEST_F(InteriorPoint, AllGapsStartEqualsTheRowByRowSweep)
{
    struct Case {
        int n;
        int seed;
        double alpha; // added to the diagonal: large keeps every row positive from the start
    };
    const Case cases[] = {{1, 3, 0.5}, {5, 4, 0.5}, {8, 5, 0.5}, {13, 6, 0.2}, {37, 7, 0.1}, {37, 8, 100.0}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const int n = c.n;
        zlTestRandom random(c.seed);
        const std::vector<double> h = zlRandomSpd(random, n, c.alpha);
        std::vector<std::unique_ptr<zlDenseMatrix>> blocks;
        blocks.push_back(zlMatrixFrom(n, n, h));
        zlDenseMatrix l = zlDenseMatrix::packed(n);
        ASSERT_EQ(zlBlockCholesky({n}, {blocks[0].get()}, l), 0);
        const QString name = dir.filePath(QString("chol%1_%2").arg(n).arg(c.seed));
        ASSERT_TRUE(l.savePacked(zlOutsidePath(name)));
        std::vector<zlIndexPair> pairs;
        std::vector<double> gaps(n), load(n);
        for (int k = 0; k < n; ++k) {
            pairs.emplace_back(-1, k);
            gaps[k] = random.uniform(-1.0, 1.0);
            load[k] = random.uniform(-0.1, 0.1);
        }
        zlIpmEngine engine(n, n, pairs, gaps, load, blocks, {n}, zlOutsidePath(name), 0, 1);
        ASSERT_TRUE(engine.ready());
        engine.startStrategy = zlIpmAllGaps;
        std::vector<double> x(n), lambda(n);
        const double mu = engine.initialPoint(x.data(), lambda.data());

        // The literal sweeps on the packed lower rows of H, then the scaling until every
        // multiplier H x - g is positive.
        std::vector<double> hp;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                hp.push_back(h[static_cast<std::size_t>(i) * n + j]);
        std::vector<double> sl(n, 1.0), xl(n), ll(n), hs(n);
        int raised = 0;
        for (int sweep = 0; sweep <= 10000; ++sweep) {
            bool flagged = false;
            for (int r = 0; r < n; ++r) {
                double t = zlDotProduct(&hp[zlDenseMatrix::packedIndex(r, 0)], sl.data(), r + 1);
                for (int k = r + 1; k < n; ++k)
                    t += hp[zlDenseMatrix::packedIndex(k, r)] * sl[k];
                if (t <= 0.0) {
                    sl[r] += (std::fabs(t) + 0.01) / hp[zlDenseMatrix::packedIndex(r, r)];
                    flagged = true;
                    ++raised;
                }
            }
            if (!flagged)
                break;
        }
        double factor = 1.0, sum = 0.0;
        for (int round = 0; round <= 10000; ++round) {
            for (int r = 0; r < n; ++r) {
                sl[r] *= factor;
                xl[r] = sl[r];
            }
            zlPackedSymmetricProduct(n, hp.data(), xl.data(), hs.data());
            sum = 0.0;
            bool early = false;
            for (int r = 0; r < n && !early; ++r) {
                ll[r] = hs[r] - load[r];
                early = ll[r] < static_cast<double>(1e-10f);
                sum += early ? 0.0 : ll[r] * sl[r];
            }
            if (!early)
                break;
            factor = 1.5;
        }
        if (c.alpha < 1.0 && n > 8) {
            EXPECT_GT(raised, 0) << "the case should raise rows";
        }
        EXPECT_TRUE(x == xl);
        EXPECT_TRUE(lambda == ll);
        EXPECT_EQ(mu, sum / n);
    }
}
