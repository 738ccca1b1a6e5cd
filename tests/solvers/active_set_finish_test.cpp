// The active-set solve's deferred finish: R and J formed when first read (a warm re-solve, saving
// the matrices, loading over them) carry the same bits as the kernel's finish at the end of its
// run; a cold solve after a cold one starts from the untouched J; refactorising, reloading or
// freeing the matrices gives the pending finish up.
#include "contact_generator.h"

#include "solvers/active_set.h"
#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{

enum class Form { OneSidedPrimal, Dual, Relative };

const char* nameOf(Form form)
{
    return form == Form::OneSidedPrimal ? "one-sided primal" : form == Form::Dual ? "dual" : "relative";
}

// A problem whose constraints each bound one unknown of their own (the tableau's case), with
// fresh factors.
struct Fixture {
    zlContactSet set;
    zlQuadraticProblem* t = nullptr;
    // The primal form is solved on its own: its point stays the kernel's.
    zlQuadraticProblem noDual;
};

std::unique_ptr<Fixture> makeFixture(Form form)
{
    zlContactSpec setup;
    setup.seed = 31;
    if (form == Form::OneSidedPrimal) {
        setup.partSizes = {40, 50};
        setup.pairCount = 0;
        setup.oneSidedCount = 60;
    } else {
        setup.partSizes = {60, 80};
        setup.pairCount = 50;
        setup.oneSidedCount = 20;
    }
    auto f = std::make_unique<Fixture>();
    f->set = zlMakeContactSet(setup, true, form == Form::Relative);
    f->t = form == Form::OneSidedPrimal ? f->set.primal.get()
           : form == Form::Dual         ? f->set.dual.get()
                                        : f->set.relative.get();
    EXPECT_EQ(zlFactorBlocks(*f->t), 0);
    return f;
}

void solve(Fixture& f, bool warm)
{
    const bool primal = f.t == f.set.primal.get();
    zlQuadraticProblem::solveAsm(*f.t, *f.set.primal, primal ? f.noDual : *f.set.dual, warm);
}

// What one run of the kernel with its finish at the end leaves, from the given R and J and start.
struct EagerRun {
    std::vector<double> r;
    std::vector<double> j;
    std::vector<double> x;
    std::vector<int> active;
    std::vector<double> forces;
};

EagerRun eagerRun(const zlQuadraticProblem& t, std::vector<double> r, std::vector<double> j,
                  std::vector<double> x, std::vector<int> active, std::vector<double> forces)
{
    const int n = t.size;
    int q = static_cast<int>(active.size());
    const bool cold = q == 0;
    active.resize(n, 0);
    forces.resize(n, 0.0);
    x.resize(n, 0.0);
    zlAsmKernel kernel(n, t.cnum, t.pairs.data(), t.gaps.data(), t.linearTerm.data(), t.blocks, t.blockSizes,
                       r.data(), j.data(), x.data(), active.data(), forces.data());
    kernel.run(q, cold);
    EXPECT_FALSE(kernel.takeFinish());
    active.resize(q);
    forces.resize(q);
    return {r, j, x, active, forces};
}

// The point the solve reports: a dual problem's forces are its negated point, tiny entries zero.
std::vector<double> reported(const zlQuadraticProblem& t, std::vector<double> x)
{
    if (t.isDual)
        for (double& v : x)
            v = -(std::fabs(v) < static_cast<double>(1e-25f) ? 0.0 : v);
    return x;
}

std::vector<double> activeForcesOf(const zlQuadraticProblem& t)
{
    return std::vector<double>(t.activeForces.begin(), t.activeForces.begin() + t.activeSet.size());
}

// The factors as saveMatrices writes them, read back into records of the problem's size.
void expectSavedFactors(const QString& chol, const QString& invChol, int n, const std::vector<double>& r,
                        const std::vector<double>& j)
{
    zlDenseMatrix savedR = zlDenseMatrix::packed(n);
    zlDenseMatrix savedJ(n, n);
    ASSERT_TRUE(savedR.load(zlOutsidePath(chol)));
    ASSERT_TRUE(savedJ.load(zlOutsidePath(invChol)));
    EXPECT_TRUE(savedR.values == r);
    EXPECT_TRUE(savedJ.values == j);
}

enum class Reader { WarmSolve, SaveAndLoad };

} // namespace

// Over the forms whose constraints bound one unknown each, and over the ways R and J are read
// after a cold solve: the bits are those of the kernel's own finish at the end of the run.
TEST(ActiveSetFinish, FactorsFormedWhenReadMatchTheFinishAtTheEndOfTheRun)
{
    const zlThreadCountScope threads(2);
    for (Form form : {Form::OneSidedPrimal, Form::Dual, Form::Relative}) {
        for (Reader reader : {Reader::WarmSolve, Reader::SaveAndLoad}) {
            SCOPED_TRACE(std::string(nameOf(form)) +
                         (reader == Reader::WarmSolve ? ", warm solve" : ", save"));
            std::unique_ptr<Fixture> fixture = makeFixture(form);
            Fixture& f = *fixture;
            zlQuadraticProblem& t = *f.t;
            const int n = t.size;
            const std::vector<double> r0 = t.factors.packed()->values;
            const std::vector<double> j0 = t.factors.inverse()->values;
            t.solution.assign(n, 0.0);
            const EagerRun cold = eagerRun(t, r0, j0, {}, {}, {});
            ASSERT_GT(cold.active.size(), 3u);
            ASSERT_LT(static_cast<int>(cold.active.size()), n);

            solve(f, false);
            ASSERT_EQ(t.status, 0);
            EXPECT_EQ(t.activeSet, cold.active);
            EXPECT_TRUE(activeForcesOf(t) == cold.forces);
            EXPECT_TRUE(t.solution == reported(t, cold.x));
            // Nothing formed yet: J is the one the solve started from.
            EXPECT_TRUE(t.factorsPending());
            EXPECT_TRUE(t.factors.inverse()->values == j0);

            if (reader == Reader::WarmSolve) {
                const EagerRun warm = eagerRun(t, cold.r, cold.j, t.solution, cold.active, cold.forces);
                solve(f, true);
                ASSERT_EQ(t.status, 0);
                EXPECT_EQ(t.activeSet, warm.active);
                EXPECT_TRUE(activeForcesOf(t) == warm.forces);
                EXPECT_TRUE(t.solution == reported(t, warm.x));
                t.settleFactors();
                EXPECT_FALSE(t.factorsPending());
                EXPECT_TRUE(t.factors.packed()->values == warm.r);
                EXPECT_TRUE(t.factors.inverse()->values == warm.j);
            } else {
                QTemporaryDir dir;
                const QString chol = dir.filePath("c"), invChol = dir.filePath("i");
                t.saveMatrices(zlOutsidePath(chol), zlOutsidePath(invChol), zlOutsidePath(dir.filePath("s")),
                               zlOutsidePath(dir.filePath("f")));
                EXPECT_FALSE(t.factorsPending());
                expectSavedFactors(chol, invChol, n, cold.r, cold.j);
                // Back to the initial factors, then the stored state.
                ASSERT_EQ(zlFactorBlocks(t), 0);
                t.activeSet.clear();
                ASSERT_TRUE(t.loadMatrices({}, {}, {}, {}));
                EXPECT_TRUE(t.factors.packed()->values == cold.r);
                EXPECT_TRUE(t.factors.inverse()->values == cold.j);
                EXPECT_EQ(t.activeSet, cold.active);
            }
        }
    }
}

// The extended solve (no extra rows) leaves its finish pending the same way.
TEST(ActiveSetFinish, ExtendedSolveFormsTheSameFactorsWhenSaved)
{
    const zlThreadCountScope threads(2);
    for (Form form : {Form::OneSidedPrimal, Form::Relative}) {
        SCOPED_TRACE(nameOf(form));
        std::unique_ptr<Fixture> fixture = makeFixture(form);
        Fixture& f = *fixture;
        zlQuadraticProblem& t = *f.t;
        zlQuadraticProblem& primal = *f.set.primal;
        const int n = t.size;
        const std::vector<double> j0 = t.factors.inverse()->values;
        t.solution.assign(n, 0.0);
        const EagerRun cold = eagerRun(t, t.factors.packed()->values, j0, {}, {}, {});
        ASSERT_GT(cold.active.size(), 3u);

        const zlQuadraticProblem& dual = form == Form::OneSidedPrimal ? f.noDual : *f.set.dual;
        // Twice: the second run (on the storage of the first one's tableau) repeats it bit for bit.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            ASSERT_TRUE(zlQuadraticProblem::solveAsmExtended(t, primal, dual, 0, t.pairs, primal.pairs,
                                                             t.gaps, primal.gaps, zlASM, false));
            EXPECT_EQ(t.activeSet, cold.active);
            EXPECT_TRUE(t.solution == cold.x);
        }
        EXPECT_TRUE(t.factorsPending());
        EXPECT_TRUE(t.factors.inverse()->values == j0);
        QTemporaryDir dir;
        t.saveMatrices(zlOutsidePath(dir.filePath("c")), zlOutsidePath(dir.filePath("i")),
                       zlOutsidePath(dir.filePath("s")), zlOutsidePath(dir.filePath("f")));
        EXPECT_FALSE(t.factorsPending());
        expectSavedFactors(dir.filePath("c"), dir.filePath("i"), n, cold.r, cold.j);
    }
}

// Before, a second cold solve started from the J that the first one's finish formed; now from the
// J the first one started from. Both are factors of the same inverse: the same active set and,
// to rounding, the same result; and the second solve (on the storage of the first one's tableau)
// repeats the first one bit for bit.
TEST(ActiveSetFinish, ColdSolveAfterAColdSolve)
{
    const zlThreadCountScope threads(2);
    for (Form form : {Form::OneSidedPrimal, Form::Dual, Form::Relative}) {
        SCOPED_TRACE(nameOf(form));
        std::unique_ptr<Fixture> fixture = makeFixture(form);
        Fixture& f = *fixture;
        zlQuadraticProblem& t = *f.t;
        const int n = t.size;
        t.solution.assign(n, 0.0);
        const EagerRun first =
            eagerRun(t, t.factors.packed()->values, t.factors.inverse()->values, {}, {}, {});
        const EagerRun second = eagerRun(t, first.r, first.j, {}, {}, {});

        solve(f, false);
        const std::vector<double> solution = t.solution;
        const std::vector<double> forces = t.forces;
        const std::vector<int> active = t.activeSet;
        solve(f, false);
        ASSERT_EQ(t.status, 0);
        EXPECT_TRUE(t.solution == solution);
        EXPECT_TRUE(t.forces == forces);
        EXPECT_EQ(t.activeSet, active);

        EXPECT_EQ(t.activeSet, second.active);
        const std::vector<double> expected = reported(t, second.x);
        double scale = 0.0;
        for (double v : expected)
            scale = std::max(scale, std::fabs(v));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(t.solution[i], expected[i], 1e-12 * scale) << i;
    }
}

// Whatever replaces or refills the matrices gives the pending finish up, so that it never writes
// over them later; a load that would leave a factor as it was forms R and J first.
TEST(ActiveSetFinish, ReplacingTheMatricesGivesThePendingFinishUp)
{
    enum class Op { Refactor, Free, LoadWork, LoadMatrices, LoadMissing };
    const struct {
        Op op;
        const char* what;
    } cases[] = {{Op::Refactor, "refactorisation"},
                 {Op::Free, "free"},
                 {Op::LoadWork, "work matrices from the files"},
                 {Op::LoadMatrices, "current matrices from the files"},
                 {Op::LoadMissing, "current matrices, factor file missing"}};
    const zlThreadCountScope threads(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        std::unique_ptr<Fixture> fixture = makeFixture(Form::Dual);
        Fixture& f = *fixture;
        zlQuadraticProblem& t = *f.t;
        const int n = t.size;
        // Fresh factors in the work files and, with an active set, in the current-matrix files.
        t.factors.nameInit(zlOutsidePath(dir.filePath("wc")), zlOutsidePath(dir.filePath("wi")));
        ASSERT_EQ(zlFactorBlocks(t), 0);
        const std::vector<double> r0 = t.factors.packed()->values;
        const std::vector<double> j0 = t.factors.inverse()->values;
        t.saveMatrices(zlOutsidePath(dir.filePath("cc")), zlOutsidePath(dir.filePath("ci")),
                       zlOutsidePath(dir.filePath("s")), zlOutsidePath(dir.filePath("f")));
        t.solution.assign(n, 0.0);
        const EagerRun cold = eagerRun(t, r0, j0, {}, {}, {});

        solve(f, false);
        ASSERT_TRUE(t.factorsPending());
        switch (c.op) {
        case Op::Refactor:
            ASSERT_EQ(zlFactorBlocks(t), 0);
            break;
        case Op::Free:
            t.freeMatrices();
            EXPECT_FALSE(t.factors.packed() || t.factors.inverse());
            break;
        case Op::LoadWork:
            EXPECT_TRUE(t.loadWorkMatrices());
            break;
        case Op::LoadMatrices:
            t.activeSet.clear();
            EXPECT_TRUE(t.loadMatrices({}, {}, {}, {}));
            break;
        case Op::LoadMissing:
            EXPECT_FALSE(t.loadMatrices(zlOutsidePath(dir.filePath("none")), {}, {}, {}));
            break;
        }
        EXPECT_FALSE(t.factorsPending());
        if (c.op == Op::Free)
            continue;
        // The fresh factors, but with a missing factor file: J loads from its file and R is the one
        // the solve formed.
        const std::vector<double>& r = c.op == Op::LoadMissing ? cold.r : r0;
        EXPECT_TRUE(t.factors.packed()->values == r);
        EXPECT_TRUE(t.factors.inverse()->values == j0);
        // Nothing formed later writes over them.
        t.saveMatrices({}, {}, {}, {});
        expectSavedFactors(dir.filePath("cc"), dir.filePath("ci"), n, r, j0);
    }
}

// Factors just computed or read are the work files' own bits: the next cold solve takes them as
// they are, and after a solve (which writes R's array) they are read from the files again. The
// same holds for the current matrices taken from the init factors without a copy.
TEST(ActiveSetFinish, WorkMatricesInMemoryServeUntilASolveWritesThem)
{
    QTemporaryDir dir;
    std::unique_ptr<Fixture> fixture = makeFixture(Form::OneSidedPrimal);
    Fixture& f = *fixture;
    zlQuadraticProblem& t = *f.t;
    const int n = t.size;
    t.factors.nameInit(zlOutsidePath(dir.filePath("wc")), zlOutsidePath(dir.filePath("wi")));
    ASSERT_EQ(zlFactorBlocks(t), 0);
    zlDenseMatrix fileR = zlDenseMatrix::packed(n);
    zlDenseMatrix fileJ(n, n);
    ASSERT_TRUE(fileR.load(zlOutsidePath(dir.filePath("wc"))));
    ASSERT_TRUE(fileJ.load(zlOutsidePath(dir.filePath("wi"))));

    const double* kept = t.factors.inverse()->values.data();
    EXPECT_TRUE(t.loadWorkMatrices());
    EXPECT_EQ(t.factors.inverse()->values.data(), kept) << "read again";
    EXPECT_TRUE(t.factors.packed()->values == fileR.values);
    EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);

    solve(f, false);
    const std::vector<double> first = t.solution;
    t.settleFactors();
    ASSERT_FALSE(t.factors.packed()->values == fileR.values) << "the solve left R as it was";
    EXPECT_TRUE(t.loadWorkMatrices());
    EXPECT_TRUE(t.factors.packed()->values == fileR.values);
    EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);
    t.solution.assign(n, 0.0);
    solve(f, false);
    EXPECT_TRUE(t.solution == first);

    // The init factors as the current ones: only the active lists are written, and the current
    // matrices load from the init files until a save writes copies of its own.
    t.activeSet.clear();
    t.takeInitAsCurrent(zlOutsidePath(dir.filePath("cc")), zlOutsidePath(dir.filePath("ci")),
                        zlOutsidePath(dir.filePath("s")), zlOutsidePath(dir.filePath("f")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cc")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("ci")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("s")));
    EXPECT_TRUE(t.loadMatrices({}, {}, {}, {}));
    EXPECT_TRUE(t.factors.packed()->values == fileR.values);
    EXPECT_TRUE(t.factors.inverse()->values == fileJ.values);
    solve(f, false);
    t.saveMatrices({}, {}, {}, {});
    const std::vector<double> savedR = t.factors.packed()->values;
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("cc")));
    EXPECT_TRUE(t.loadWorkMatrices());
    EXPECT_TRUE(t.loadMatrices({}, {}, {}, {}));
    EXPECT_TRUE(t.factors.packed()->values == savedR);
    EXPECT_FALSE(savedR == fileR.values);
}
