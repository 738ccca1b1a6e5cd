// The checks every solve method makes: data that are not finite, infeasible, singular and empty
// problems end with a status and a log line, never with 0 and a result that is not finite or
// not optimal.
#include "contact_generator.h"
#include "log_capture.h"

#include "solvers/block_cholesky.h"
#include "solvers/quadratic_problem.h"
#include "solvers/solve_checks.h"
#include "solvers/solve_method.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One small contact problem given by hand: a single rigidity block K (row-major), the loads,
// the constraint pairs and the gaps.
struct Hand {
    int n = 0;
    std::vector<double> k;
    std::vector<double> f;
    std::vector<zlIndexPair> pairs;
    std::vector<double> gaps;
};

// A sound problem: K positive definite, one pair row and two one-sided rows, two of them active.
Hand soundHand()
{
    Hand h;
    h.n = 3;
    h.k = {4.0, 1.0, 0.0, 1.0, 3.0, 1.0, 0.0, 1.0, 2.0};
    h.f = {1.0, -2.0, 0.5};
    h.pairs = {{0, 1}, {2, -1}, {-1, 1}};
    h.gaps = {0.5, 0.2, -3.0};
    return h;
}

// x0 - x1 >= 1 and x1 - x0 >= 1: no point satisfies both.
Hand infeasibleHand()
{
    Hand h;
    h.n = 2;
    h.k = {2.0, 0.3, 0.3, 1.0};
    h.f = {0.1, -0.2};
    h.pairs = {{0, 1}, {1, 0}};
    h.gaps = {1.0, 1.0};
    return h;
}

// K = M M^T of rank 2 in three unknowns: numerically singular, its rounding leaves the last
// Cholesky pivot positive but meaningless.
Hand singularHand()
{
    Hand h;
    h.n = 3;
    const double m[3][2] = {{0.1, 0.7}, {0.3, 0.2}, {0.6, 0.9}};
    h.k.assign(9, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h.k[i * 3 + j] = m[i][0] * m[j][0] + m[i][1] * m[j][1];
    h.f = {1.0, -1.0, 0.5};
    h.pairs = {{0, -1}, {-1, 2}};
    h.gaps = {0.3, 0.1};
    return h;
}

// The third row is the sum of the first two: the dual matrix is singular (its rounding leaves
// the last Cholesky pivot positive), the primal is sound.
Hand dependentRowHand()
{
    Hand h = soundHand();
    h.pairs = {{0, 1}, {1, 2}, {0, 2}};
    h.gaps = {0.1, 0.2, 0.25};
    return h;
}

struct Forms {
    std::unique_ptr<zlQuadraticProblem> primal;
    std::unique_ptr<zlQuadraticProblem> dual; // always carries the flexibility block
};

std::unique_ptr<zlQuadraticProblem> primalOf(const Hand& h)
{
    auto p = std::make_unique<zlQuadraticProblem>();
    p->size = h.n;
    if (h.n > 0) {
        p->blocks.push_back(zlMatrixFrom(h.n, h.n, h.k));
        p->blockSizes = {h.n};
        p->blockCount = 1;
    }
    p->linearTerm = h.f;
    p->pairs = h.pairs;
    p->gaps = h.gaps;
    p->cnum = static_cast<int>(h.pairs.size());
    p->solution.assign(h.n, 0.0);
    return p;
}

// The dual form by the dense formulas D = B C B^T and the linear term of prepareLinearTerms.
Forms formsOf(const Hand& h)
{
    Forms forms;
    forms.primal = primalOf(h);
    const int n = h.n;
    const int m = static_cast<int>(h.pairs.size());
    auto d = std::make_unique<zlQuadraticProblem>();
    d->isDual = 1;
    d->size = m;
    d->cnum = m;
    d->dofCount = n;
    std::vector<double> c = n > 0 ? zlReferenceInverse(n, h.k) : std::vector<double>();
    if (n > 0) {
        d->flexBlockSizes = {n};
        d->flexBlocks.emplace_back(zlMatrixFrom(n, n, c).release());
    }
    auto cAt = [&](int i, int j) { return (i < 0 || j < 0) ? 0.0 : c[static_cast<std::size_t>(i) * n + j]; };
    std::vector<double> dm(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const auto [a, b] = h.pairs[i];
            const auto [p, q] = h.pairs[j];
            dm[static_cast<std::size_t>(i) * m + j] = cAt(a, p) - cAt(a, q) - cAt(b, p) + cAt(b, q);
        }
    if (m > 0) {
        d->blocks.push_back(zlMatrixFrom(m, m, dm));
        d->blockSizes = {m};
        d->blockCount = 1;
    }
    d->primalPairs = h.pairs;
    for (int i = 0; i < m; ++i)
        d->pairs.push_back({-1, i});
    d->gaps.assign(m, 0.0);
    d->solution.assign(m, 0.0);
    d->prepareLinearTerms(h.f, h.gaps);
    forms.dual = std::move(d);
    return forms;
}

enum class Kind { Sound, NanGap, InfLoad, NanMatrix, Infeasible, Singular, Empty };

struct Case {
    Kind kind;
    int status;
    const char* line; // text the log must hold
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Sound:
        return "sound";
    case Kind::NanGap:
        return "NaN gap";
    case Kind::InfLoad:
        return "Inf load";
    case Kind::NanMatrix:
        return "NaN matrix";
    case Kind::Infeasible:
        return "infeasible";
    case Kind::Singular:
        return "singular";
    case Kind::Empty:
        return "empty";
    }
    return "";
}

Hand handOf(Kind kind, bool dualForm)
{
    switch (kind) {
    case Kind::Infeasible:
        return infeasibleHand();
    case Kind::Singular:
        return dualForm ? dependentRowHand() : singularHand();
    case Kind::Empty:
        return Hand();
    default:
        return soundHand();
    }
}

// The data faults go in after the forms (and their factors) are built, as a corrupted input
// would reach a solve.
void spoil(Kind kind, zlQuadraticProblem& solved, zlQuadraticProblem& primal)
{
    if (kind == Kind::NanGap) {
        primal.gaps[1] = kNaN;
        if (solved.isDual)
            solved.prepareLinearTerms(primal.linearTerm, primal.gaps);
    } else if (kind == Kind::InfLoad) {
        primal.linearTerm[2] = kInf;
        if (solved.isDual)
            solved.prepareLinearTerms(primal.linearTerm, primal.gaps);
    } else if (kind == Kind::NanMatrix) {
        solved.blocks[0]->values[1] = kNaN;
    }
}

bool allFinite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

class SolveChecks : public ::testing::Test
{
  protected:
    QString logText() const { return programLog.text(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Runs one method on the primal or dual form of the case's problem and checks the status,
    // the log line and that a status 0 comes with a finite, optimal result.
    void run(int method, bool dualForm, const Case& c)
    {
        const std::string what = std::string(dualForm ? "dual, " : "primal, ") + kindName(c.kind);
        Forms forms = formsOf(handOf(c.kind, dualForm));
        zlQuadraticProblem& primal = *forms.primal;
        zlQuadraticProblem& dual = *forms.dual;
        zlQuadraticProblem& solved = dualForm ? dual : primal;
        // The active set works on the factors, the interior point's preconditioner reads them.
        if (method == zlASM || method == zlIPM) {
            // The test's own folder, of no project: the factor files are outside paths.
            solved.factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
            ASSERT_EQ(zlFactorBlocks(solved), 0) << what;
        }
        spoil(c.kind, solved, primal);
        programLog.clear();

        zlSolveWithMethod(method, solved, primal, dual, false);
        const QString text = logText();
        EXPECT_EQ(solved.status, c.status) << what << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(c.line)) << what << ": no \"" << c.line << "\" in\n" << text.toStdString();
        if (solved.status == 0) {
            EXPECT_TRUE(allFinite(solved.solution)) << what;
            EXPECT_TRUE(allFinite(solved.forces)) << what;
            EXPECT_TRUE(allFinite(primal.solution)) << what;
            // The primal optimality conditions, with the displacements and the forces the
            // solve left (absolute: the problems are of unit scale).
            if (primal.size > 0) {
                EXPECT_LE(primal.residual(primal.pairs, primal.gaps, primal.solution, &solved.forces, 0),
                          1e-6)
                    << what;
            }
        }
    }

    QTemporaryDir m_dir;
    zlLogCapture programLog; // last: started once the rest is built
};

// The active set on the primal and dual forms (a singular dual matrix is refused by its
// factorisation before any solve).
TEST_F(SolveChecks, ActiveSet)
{
    const Case cases[] = {
        {Kind::Sound, 0, "ASM type:"},
        {Kind::NanGap, zlStatusInputError, "input error: "},
        {Kind::InfLoad, zlStatusInputError, "input error: "},
        {Kind::NanMatrix, zlStatusInputError, "input error: block 0: entry 1 is not finite"},
        {Kind::Infeasible, zlStatusAsmInfeasible, "ASM: infeasible constraints"},
        {Kind::Singular, zlStatusNotOptimal, "ASM type:P | not optimal: relative error "},
        {Kind::Empty, 0, "ASM type:P | size:     0 | cnum:     0 | nact:     0"},
    };
    for (const Case& c : cases)
        run(zlASM, false, c);
    const Case dualCases[] = {
        {Kind::Sound, 0, "ASM type:D"},
        {Kind::NanGap, zlStatusInputError, "input error: linear term 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "input error: "},
        {Kind::NanMatrix, zlStatusInputError, "input error: block 0: entry 1 is not finite"},
        {Kind::Empty, 0, "ASM type:D | size:     0 | cnum:     0 | nact:     0"},
    };
    for (const Case& c : dualCases)
        run(zlASM, true, c);
}

// The interior point on the single-block primal and the dual form (whose singular matrix the
// factorisation refuses, as for the active set).
TEST_F(SolveChecks, InteriorPoint)
{
    const Case cases[] = {
        {Kind::Sound, 0, "IPM type:P"},
        {Kind::NanGap, zlStatusInputError, "IPM type:P | input error: gap 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "IPM type:P | input error: linear term 2 is not finite"},
        {Kind::NanMatrix, zlStatusInputError, "IPM type:P | input error: block 0: entry 1 is not finite"},
        // The iteration runs scaled to the size of the loads and stays finite; the check of the
        // result finds it far from optimal.
        {Kind::Infeasible, zlStatusNotOptimal, "IPM type:P | not optimal: relative error "},
        {Kind::Singular, zlStatusIpmNotConverged, "\nDid not converge"},
        {Kind::Empty, 0, "IPM type:P"},
    };
    for (const Case& c : cases)
        run(zlIPM, false, c);
    const Case dualCases[] = {
        {Kind::Sound, 0, "IPM type:D"},
        {Kind::NanGap, zlStatusInputError, "IPM type:D | input error: linear term 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "IPM type:D | input error: "},
        {Kind::NanMatrix, zlStatusInputError, "IPM type:D | input error: block 0: entry 1 is not finite"},
        {Kind::Empty, 0, "IPM type:D"},
    };
    for (const Case& c : dualCases)
        run(zlIPM, true, c);
}

TEST_F(SolveChecks, Lemke)
{
    const Case cases[] = {
        {Kind::Sound, 0, "LM type:D"},
        {Kind::NanGap, zlStatusInputError, "LM type:D | input error: linear term 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "LM type:D | input error: "},
        {Kind::NanMatrix, zlStatusInputError, "LM type:D | input error: block 0: entry 1 is not finite"},
        {Kind::Infeasible, zlStatusNotOptimal, "LM type:D | not optimal: relative error "},
        {Kind::Singular, 0, "LM type:D"},
        {Kind::Empty, 0, "LM type:D | size:     0 | cnum:     0 | nact:     0"},
    };
    for (const Case& c : cases)
        run(zlLM, true, c);
}

TEST_F(SolveChecks, GradientProjection)
{
    const Case cases[] = {
        {Kind::Sound, 0, "GPM type: P"},
        {Kind::NanGap, zlStatusInputError, "GPM type:P | input error: gap 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "GPM type:P | input error: linear term 2 is not finite"},
        {Kind::NanMatrix, zlStatusInputError, "GPM type:P | input error: block 0: entry 1 is not finite"},
        {Kind::Infeasible, zlStatusGpmNotConverged, "transformation did not converge"},
        {Kind::Singular, zlStatusGpmNotConverged, "\n Did not converge"},
        {Kind::Empty, 0, "GPM type: P | size:     0 | cnum:     0 | nact:     0"},
    };
    for (const Case& c : cases)
        run(zlGPM, false, c);
    const Case dualCases[] = {
        {Kind::Sound, 0, "GPM type: D"},
        {Kind::NanGap, zlStatusInputError, "GPM type:D | input error: linear term 1 is not finite"},
        {Kind::InfLoad, zlStatusInputError, "GPM type:D | input error: "},
        {Kind::NanMatrix, zlStatusInputError, "GPM type:D | input error: block 0: entry 1 is not finite"},
        {Kind::Infeasible, zlStatusGpmNotConverged, "\n Did not converge"},
        {Kind::Singular, 0, "GPM type: D"},
        {Kind::Empty, 0, "GPM type: D | size:     0 | cnum:     0 | nact:     0"},
    };
    for (const Case& c : dualCases)
        run(zlGPM, true, c);
}

} // namespace

// Without its work matrices the active set solves nothing: a status of its own and a line, in
// the plain and the extended solve.
TEST_F(SolveChecks, ActiveSetWithoutWorkMatrices)
{
    Forms forms = formsOf(soundHand());
    zlQuadraticProblem& primal = *forms.primal;
    zlQuadraticProblem::solveAsm(primal, primal, *forms.dual, false);
    EXPECT_EQ(primal.status, zlStatusAsmNoWorkMatrices);
    EXPECT_TRUE(logText().endsWith("\n ASM type:P | no work matrices of the problem's size\r\n"))
        << logText().toStdString();

    primal.status = 0;
    EXPECT_FALSE(zlQuadraticProblem::solveAsmExtended(primal, primal, *forms.dual, 0, primal.pairs,
                                                      primal.pairs, primal.gaps, primal.gaps, zlASM, true));
    EXPECT_EQ(primal.status, zlStatusAsmNoWorkMatrices);
}

// A block smaller than its listed size is refused by every method before it is read.
TEST_F(SolveChecks, ShortBlocksAreRefused)
{
    for (int method : {zlASM, zlIPM, zlGPM, zlLM}) {
        Forms forms = formsOf(soundHand());
        zlQuadraticProblem& solved = method == zlLM ? *forms.dual : *forms.primal;
        if (method == zlASM) {
            solved.factors.nameInit(zlOutsidePath(path("chol")), zlOutsidePath(path("ichol")));
            ASSERT_EQ(zlFactorBlocks(solved), 0);
        }
        const int n = solved.size;
        solved.blocks[0] = zlMatrixFrom(n - 1, n - 1, std::vector<double>((n - 1) * (n - 1), 1.0));
        zlSolveWithMethod(method, solved, *forms.primal, *forms.dual, false);
        EXPECT_EQ(solved.status, zlStatusInputError) << method;
        EXPECT_TRUE(logText().endsWith(
            QString("| input error: block 0 does not hold the %1 unknowns of its size\r\n").arg(n)))
            << method << logText().toStdString();
    }
}

// The first entry that is infinite or not a number is the one named, wherever it lies (in the
// first, a middle or the last stretch of a long array, after others of the same stretch), and
// the largest, smallest, subnormal and negative-zero finite values pass.
TEST(NonFiniteEntry, NamesTheFirstEntryThatIsNotFinite)
{
    const double maxValue = std::numeric_limits<double>::max();
    const double subnormal = std::numeric_limits<double>::denorm_min();
    struct EntryCase {
        std::size_t count;
        std::vector<std::pair<std::size_t, double>> faults; // position, value
        long expected;                                      // -1 when all are finite
    };
    const EntryCase cases[] = {
        {0, {}, -1},
        {1, {{0, kNaN}}, 0},
        {5, {{4, -kInf}}, 4},
        {10000, {}, -1},
        {10000, {{0, kInf}}, 0},
        {10000, {{4095, kNaN}}, 4095},
        {10000, {{4096, -kNaN}}, 4096},
        {10000, {{9999, kInf}}, 9999},
        {10000, {{7000, kInf}, {5000, kNaN}, {9000, kNaN}}, 5000},
        {8192, {{8191, -kInf}, {8190, kInf}}, 8190},
    };
    for (const EntryCase& c : cases) {
        std::vector<double> values(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const double finite[] = {maxValue, -maxValue, subnormal, -0.0, 1.5, -subnormal};
            values[i] = finite[i % 6];
        }
        for (const auto& [at, value] : c.faults)
            values[at] = value;
        const QString fault = zlNonFiniteEntry("x", values.data(), values.size());
        const QString expected = c.expected < 0 ? QString() : QString("x %1 is not finite").arg(c.expected);
        EXPECT_EQ(fault.toStdString(), expected.toStdString()) << c.count;
    }
}

// Long arrays are looked over by several threads: the first fault is named on one thread and on
// four, also when a later stretch holds a fault too.
TEST(NonFiniteEntry, LongArraysOnSeveralThreads)
{
    const std::size_t count = (std::size_t(1) << 21) + 5;
    struct LongCase {
        std::vector<std::pair<std::size_t, double>> faults;
        long expected;
    };
    const LongCase cases[] = {
        {{}, -1},
        {{{count - 1, kNaN}}, static_cast<long>(count - 1)},
        {{{2000000, kInf}, {1500001, kNaN}, {1500003, -kInf}}, 1500001},
    };
    for (const LongCase& c : cases)
        for (int threads : {1, 4}) {
            zlThreadCountScope scope(threads);
            std::vector<double> values(count, -1.25);
            for (const auto& [at, value] : c.faults)
                values[at] = value;
            const QString expected =
                c.expected < 0 ? QString() : QString("x %1 is not finite").arg(c.expected);
            EXPECT_EQ(zlNonFiniteEntry("x", values.data(), count).toStdString(), expected.toStdString())
                << threads << " threads";
        }
}

// The relative optimality error of a primal point with one block large enough to be shared out
// between threads (order 1100), against the formula written out here, on one, three and eight
// threads: the largest equilibrium error over the rows relative to the force scale (the largest
// load, or the largest absolute row sum of K times the largest gap), the penetration relative to
// the length scale and the complementarity relative to both.
TEST(RelativeOptimalityError, LargeBlockOnSeveralThreads)
{
    const int n = 1100;
    zlTestRandom random(61);
    std::vector<double> k(static_cast<std::size_t>(n) * n);
    for (double& v : k)
        v = random.uniform(-1.0, 1.0);
    zlQuadraticProblem primal;
    primal.size = n;
    primal.blockCount = 1;
    primal.blockSizes = {n};
    primal.blocks.push_back(zlMatrixFrom(n, n, k));
    primal.linearTerm.resize(n);
    for (double& v : primal.linearTerm)
        v = random.uniform(-0.5, 0.5);
    const std::vector<zlIndexPair> pairs = {{3, 900}, {17, -1}, {-1, 1050}, {400, 401}};
    const std::vector<double> gaps = {0.2, -0.1, 0.05, 0.3};
    primal.cnum = static_cast<int>(pairs.size());
    std::vector<double> u(n), forces(pairs.size());
    for (double& v : u)
        v = random.uniform(-0.2, 0.2);
    for (double& v : forces)
        v = random.uniform(0.0, 1.0);

    std::vector<double> r = primal.linearTerm;
    double loadScale = 0.0;
    for (double v : r)
        loadScale = std::max(loadScale, std::fabs(v));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first >= 0)
            r[pairs[i].first] -= forces[i];
        if (pairs[i].second >= 0)
            r[pairs[i].second] += forces[i];
    }
    double equilibrium = 0.0, rigidity = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0, norm = 0.0;
        for (int l = 0; l < n; ++l) {
            sum += k[static_cast<std::size_t>(i) * n + l] * u[l];
            norm += std::fabs(k[static_cast<std::size_t>(i) * n + l]);
        }
        equilibrium = std::max(equilibrium, std::fabs(sum + r[i]));
        rigidity = std::max(rigidity, norm);
    }
    double gapScale = 0.0, uScale = 0.0, penetration = 0.0, complementarity = 0.0;
    for (double g : gaps)
        gapScale = std::max(gapScale, std::fabs(g));
    for (double v : u)
        uScale = std::max(uScale, std::fabs(v));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const double d = (pairs[i].first >= 0 ? u[pairs[i].first] : 0.0) -
                         (pairs[i].second >= 0 ? u[pairs[i].second] : 0.0) - gaps[i];
        penetration = std::max(penetration, -d);
        complementarity = std::max(complementarity, std::fabs(d * forces[i]));
    }
    const double lengthScale = std::max(gapScale, uScale);
    const double forceScale = std::max(loadScale, rigidity * gapScale);
    auto relative = [](double v, double s) { return v / std::max(s, 1e-3); };
    const double expected =
        std::max({relative(penetration, lengthScale), relative(complementarity, forceScale * lengthScale),
                  relative(equilibrium, forceScale)});
    for (int threads : {1, 3, 8}) {
        zlThreadCountScope scope(threads);
        EXPECT_EQ(zlRelativeOptimalityError(primal, pairs, gaps, u, forces, 0), expected)
            << threads << " threads";
    }
}
