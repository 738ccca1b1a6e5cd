// Bound-constrained quadratic solver: its building steps, the reduced factor updates and whole
// solves against an enumeration of all bound patterns and against the optimality conditions.
#include "contact_generator.h"
#include "log_capture.h"

#include "solvers/bound_qp.h"
#include "solvers/dense_matrix.h"
#include "solvers/subspace_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr double B = zlNoBound;

struct Box {
    std::vector<double> q; // row-major n x n
    std::vector<double> b, l, u;
    int n() const { return static_cast<int>(b.size()); }
};

// Solves a n x n system by Gauss-Jordan with partial pivoting in long double.
std::vector<double> solveDense(int n, std::vector<long double> a, std::vector<long double> r)
{
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(a[i * n + c]) > std::fabs(a[p * n + c]))
                p = i;
        for (int k = 0; k < n; ++k)
            std::swap(a[c * n + k], a[p * n + k]);
        std::swap(r[c], r[p]);
        for (int i = 0; i < n; ++i) {
            if (i == c)
                continue;
            const long double f = a[i * n + c] / a[c * n + c];
            for (int k = 0; k < n; ++k)
                a[i * n + k] -= f * a[c * n + k];
            r[i] -= f * r[c];
        }
    }
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<double>(r[i] / a[i * n + i]);
    return x;
}

// The minimiser found by trying every pattern of variables held at a bound (3^n patterns): for a
// strictly convex program the minimiser is the feasible pattern point of least objective.
std::vector<double> enumerate(const Box& p)
{
    const int n = p.n();
    std::vector<double> best;
    double bestValue = std::numeric_limits<double>::infinity();
    int patterns = 1;
    for (int i = 0; i < n; ++i)
        patterns *= 3;
    for (int code = 0; code < patterns; ++code) {
        std::vector<int> state(n); // 0 free, 1 lower, 2 upper
        bool usable = true;
        for (int i = 0, c = code; i < n; ++i, c /= 3) {
            state[i] = c % 3;
            if ((state[i] == 1 && p.l[i] == -B) || (state[i] == 2 && p.u[i] == B))
                usable = false;
        }
        if (!usable)
            continue;
        std::vector<double> x(n, 0.0);
        std::vector<int> freeVars;
        for (int i = 0; i < n; ++i) {
            if (state[i] == 1)
                x[i] = p.l[i];
            else if (state[i] == 2)
                x[i] = p.u[i];
            else
                freeVars.push_back(i);
        }
        const int f = static_cast<int>(freeVars.size());
        std::vector<long double> a(static_cast<std::size_t>(f) * f), r(f);
        for (int i = 0; i < f; ++i) {
            long double rhs = -p.b[freeVars[i]];
            for (int k = 0; k < n; ++k)
                if (state[k] != 0)
                    rhs -= static_cast<long double>(p.q[freeVars[i] * n + k]) * x[k];
            r[i] = rhs;
            for (int k = 0; k < f; ++k)
                a[i * f + k] = p.q[freeVars[i] * n + freeVars[k]];
        }
        const std::vector<double> xf = solveDense(f, a, r);
        for (int i = 0; i < f; ++i)
            x[freeVars[i]] = xf[i];
        bool feasible = true;
        for (int i = 0; i < n; ++i)
            if (x[i] < p.l[i] - 1e-12 || x[i] > p.u[i] + 1e-12)
                feasible = false;
        if (!feasible)
            continue;
        long double value = 0;
        for (int i = 0; i < n; ++i) {
            value += static_cast<long double>(p.b[i]) * x[i];
            for (int k = 0; k < n; ++k)
                value += 0.5L * x[i] * p.q[i * n + k] * x[k];
        }
        if (value < bestValue) {
            bestValue = static_cast<double>(value);
            best = x;
        }
    }
    return best;
}

// A random program with a mix of bound kinds chosen by the pattern letters:
// 'l' lower only, 'u' upper only, 'b' both, 'n' none, 'f' fixed.
Box randomBox(uint64_t seed, const std::string& kinds, double alpha = 0.3)
{
    zlTestRandom random(seed);
    const int n = static_cast<int>(kinds.size());
    Box p;
    p.q = zlRandomSpd(random, n, alpha);
    for (int i = 0; i < n; ++i) {
        p.b.push_back(random.uniform(-3.0, 3.0));
        const double lo = random.uniform(-1.0, 0.5);
        const double hi = lo + random.uniform(0.2, 1.5);
        switch (kinds[i]) {
        case 'l':
            p.l.push_back(lo);
            p.u.push_back(B);
            break;
        case 'u':
            p.l.push_back(-B);
            p.u.push_back(hi);
            break;
        case 'b':
            p.l.push_back(lo);
            p.u.push_back(hi);
            break;
        case 'f':
            p.l.push_back(lo);
            p.u.push_back(lo);
            break;
        default:
            p.l.push_back(-B);
            p.u.push_back(B);
        }
    }
    return p;
}

// Largest violation of the optimality conditions of x: feasibility, and a gradient that is zero
// inside, non-negative at a lower bound and non-positive at an upper bound.
double kktViolation(const Box& p, const std::vector<double>& x)
{
    const int n = p.n();
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        double g = p.b[i];
        for (int k = 0; k < n; ++k)
            g += p.q[i * n + k] * x[k];
        worst = std::max({worst, p.l[i] - x[i], x[i] - p.u[i]});
        const bool atLower = std::fabs(x[i] - p.l[i]) <= 1e-10;
        const bool atUpper = std::fabs(x[i] - p.u[i]) <= 1e-10;
        if (atLower && atUpper)
            continue;
        if (atLower)
            worst = std::max(worst, -g);
        else if (atUpper)
            worst = std::max(worst, g);
        else
            worst = std::max(worst, std::fabs(g));
    }
    return worst;
}

bool solve(const Box& p, std::vector<double>& x, std::vector<int>& active, double tolerance = 1e-10,
           const std::vector<double>* w = nullptr)
{
    const auto q = zlMatrixFrom(p.n(), p.n(), p.q);
    x.assign(p.n(), 0.0);
    return zlBoxQpSolve(tolerance, *q, p.b, p.l, p.u, x, active, w);
}

} // namespace

TEST(BoundQp, StartPoint)
{
    struct Case {
        std::vector<double> b, l, u, expected;
    };
    const std::vector<Case> cases{
        // zero is feasible and there is no load: stay at zero
        {{0.0, 1e-13}, {-1.0, -B}, {2.0, B}, {0.0, 0.0}},
        // a load: every variable goes to its candidate (upper, else lower, else 0)
        {{0.0, 0.5, 0.0}, {-1.0, -2.0, -B}, {2.0, B, B}, {2.0, -2.0, 0.0}},
        // zero is not feasible (lower bound above 0)
        {{0.0, 0.0}, {0.5, -B}, {B, -0.25}, {0.5, -0.25}},
    };
    for (const Case& c : cases) {
        std::vector<double> x(c.b.size(), 7.0), candidate;
        zlBoxQpStart(c.b, x, candidate, c.l, c.u);
        EXPECT_EQ(x, c.expected);
    }
}

TEST(BoundQp, ProjectionAndStepClamping)
{
    const std::vector<double> l{0.0, 0.0, 0.0, 0.0};
    const std::vector<double> u{1.0, 1.0, 1.0, 1.0};
    // Projection clamps hard bounds only.
    std::vector<double> x{-1.0, 2.0, -1.0, 2.0};
    const std::vector<double> w{-1.0, -1.0, 0.0, 2.0};
    zlBoxQpProject(l, u, x, &w);
    EXPECT_EQ(x, (std::vector<double>{0.0, 1.0, -1.0, 2.0}));
    x = {-1.0, 2.0, -1.0, 2.0};
    zlBoxQpProject(l, u, x, nullptr);
    EXPECT_EQ(x, (std::vector<double>{0.0, 1.0, 0.0, 1.0}));

    // Steps of 2 d from xOld: a free variable stops at the bound it reaches; a variable outside
    // the free set stops where it comes back into the box; weight 0 is never clamped.
    zlBitSet freeSet(4);
    freeSet.set(0);
    const std::vector<double> xOld{0.5, 1.5, -0.5, 0.5};
    const std::vector<double> d{-0.5, 0.5, -0.5, -1.0};
    std::vector<double> s(4), out(4);
    zlBoxQpStep(xOld, d, l, u, nullptr, freeSet, 2.0, out, s);
    EXPECT_EQ(out, (std::vector<double>{1.0, 1.0, 0.0, 2.5}));
    EXPECT_EQ(s, (std::vector<double>{-0.5, 0.5, -0.5, -2.0}));
    const std::vector<double> w0{0.0, 0.0, -1.0, -1.0};
    zlBoxQpStep(xOld, d, l, u, &w0, freeSet, 2.0, out, s);
    EXPECT_EQ(out, (std::vector<double>{1.5, 0.5, 0.0, 2.5}));
}

TEST(BoundQp, GradientSets)
{
    // One variable per case with bounds [0, 1] and gradient b + G = gradient.
    struct Case {
        double x, gradient, weight;
        bool useWeight;
        double g;
        bool binding, free;
    };
    const std::vector<Case> cases{
        {0.5, 3.0, 0.0, false, 3.0, false, true},   // inside
        {0.0, 2.0, 0.0, false, 0.0, true, false},   // lower bound, pushed outward
        {0.0, -2.0, 0.0, false, -2.0, false, true}, // lower bound, pulled inside
        {1.0, -2.0, 0.0, false, 0.0, true, false},  // upper bound, pushed outward
        {1.0, 2.0, 0.0, false, 2.0, false, true},   // upper bound, pulled inside
        {0.0, 2.0, 0.5, true, 1.5, false, false},   // soft lower bound, gradient beyond the weight
        {0.0, 2.0, 3.0, true, 0.0, true, false},    // soft lower bound that holds
        {-0.5, 2.0, 0.5, true, 1.5, false, false},  // below a soft lower bound
        {1.5, -2.0, 0.5, true, -1.5, false, false}, // above a soft upper bound
        {0.0, 2.0, -1.0, true, 0.0, true, false},   // negative weight: hard
    };
    for (const Case& c : cases) {
        zlBitSet binding(1), freeSet(1);
        std::vector<double> g(1);
        const std::vector<double> w{c.weight};
        zlBoxQpGradient({c.gradient}, {0.0}, {c.x}, {0.0}, {1.0}, g, binding, freeSet,
                        c.useWeight ? &w : nullptr);
        EXPECT_DOUBLE_EQ(g[0], c.g) << c.x << " " << c.gradient << " " << c.weight;
        EXPECT_EQ(binding.test(0), c.binding) << c.x << " " << c.gradient;
        EXPECT_EQ(freeSet.test(0), c.free) << c.x << " " << c.gradient;
    }
}

TEST(BoundQp, ZeroStartThatIsOptimalReturnsAtOnce)
{
    Box p = randomBox(3, "lbun");
    p.b.assign(4, 0.0);
    p.l[0] = 0.0;
    p.l[1] = -0.5;
    p.u[1] = 0.5;
    p.u[2] = 0.0;
    std::vector<double> x;
    std::vector<int> active;
    ASSERT_TRUE(solve(p, x, active));
    EXPECT_EQ(x, std::vector<double>(4, 0.0));
    EXPECT_EQ(active, (std::vector<int>{0, 4 + 2}));
}

TEST(BoundQp, SmallProgramsMatchEnumeration)
{
    struct Case {
        uint64_t seed;
        std::string kinds;
    };
    const std::vector<Case> cases{
        {1, "bbbb"},   {2, "lllll"}, {3, "uuuuu"}, {4, "lubnb"},  {5, "bbbbbbb"},
        {6, "lnlnll"}, {7, "bfbb"},  {8, "nnnn"},  {9, "ubulbl"}, {10, "bbbbbbbb"},
    };
    for (const Case& c : cases) {
        const Box p = randomBox(c.seed, c.kinds);
        const std::vector<double> expected = enumerate(p);
        ASSERT_FALSE(expected.empty());
        std::vector<double> x;
        std::vector<int> active;
        ASSERT_TRUE(solve(p, x, active)) << c.seed;
        const int n = p.n();
        std::vector<int> expectedActive;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], expected[i], 1e-8) << c.seed << " " << i;
            if (c.kinds[i] == 'f')
                continue;
            if (std::fabs(expected[i] - p.l[i]) <= 1e-10)
                expectedActive.push_back(i);
            if (std::fabs(expected[i] - p.u[i]) <= 1e-10)
                expectedActive.push_back(n + i);
        }
        if (c.kinds.find('f') == std::string::npos) {
            EXPECT_EQ(active, expectedActive) << c.seed;
        }
    }
}

TEST(BoundQp, FixedVariableIsListedByTheSignOfItsGradient)
{
    // Q = I: the gradient of a fixed variable at l = u = 1 is b + 1.
    for (const double b : {-3.0, -1.0, 2.0}) {
        Box p;
        p.q = {1.0};
        p.b = {b};
        p.l = {1.0};
        p.u = {1.0};
        std::vector<double> x;
        std::vector<int> active;
        ASSERT_TRUE(solve(p, x, active));
        EXPECT_EQ(x[0], 1.0);
        EXPECT_EQ(active, std::vector<int>{b + 1.0 >= 0.0 ? 0 : 1}) << b;
    }
}

TEST(BoundQp, SoftBoundsGiveWayToTheirWeight)
{
    // minimise x^2 / 2 + 2 x, 0 <= x <= 5, each unit below 0 costing w: the minimiser is -2 + w
    // while that is negative, else 0; weight 0 removes the bound, a negative weight makes it hard.
    struct Case {
        double weight, expected;
    };
    for (const Case& c : std::vector<Case>{{1.0, -1.0}, {0.5, -1.5}, {3.0, 0.0}, {0.0, -2.0}, {-1.0, 0.0}}) {
        Box p;
        p.q = {1.0};
        p.b = {2.0};
        p.l = {0.0};
        p.u = {5.0};
        const std::vector<double> w{c.weight};
        std::vector<double> x;
        std::vector<int> active;
        ASSERT_TRUE(solve(p, x, active, 1e-10, &w)) << c.weight;
        EXPECT_NEAR(x[0], c.expected, 1e-12) << c.weight;
    }
}

TEST(BoundQp, LargerProgramsMeetTheOptimalityConditions)
{
    // Sizes that run the conjugate-gradient mode, the switch to the factor, its updates and the
    // path search.
    for (const auto& [seed, n] : std::vector<std::pair<uint64_t, int>>{{21, 40}, {22, 90}, {23, 150}}) {
        std::string kinds;
        zlTestRandom pick(seed * 7);
        for (int i = 0; i < n; ++i)
            kinds.push_back("lbbun"[pick.below(5)]);
        const Box p = randomBox(seed, kinds, 0.05 * n);
        std::vector<double> x;
        std::vector<int> active;
        ASSERT_TRUE(solve(p, x, active, 1e-10)) << n;
        EXPECT_LT(kktViolation(p, x), 1e-8) << n;
    }
}

TEST(BoundQp, UpdatedFactorEqualsAFreshFactor)
{
    const int n = 14;
    zlTestRandom random(5);
    const auto q = zlMatrixFrom(n, n, zlRandomSpd(random, n, 0.5));
    std::vector<double> g(n);
    for (double& v : g)
        v = random.uniform(-1.0, 1.0);
    auto setOf = [&](const std::vector<int>& members) {
        zlBitSet s(n);
        for (int i : members)
            s.set(i);
        return s;
    };
    struct Case {
        std::vector<int> before, after;
    };
    const std::vector<Case> cases{
        {{}, {0}},                          // first row leaves
        {{}, {13}},                         // last row leaves
        {{3, 7}, {3, 5, 7, 9}},             // rows leave in the middle
        {{0, 5, 13}, {}},                   // rows come back at both ends
        {{1, 2, 3}, {0, 6, 11}},            // some leave, some come back
        {{4, 5, 6, 7, 8}, {4, 5, 6, 7, 8}}, // nothing changes
    };
    for (const Case& c : cases) {
        const zlBitSet before = setOf(c.before);
        const zlBitSet after = setOf(c.after);
        zlSubspaceSolver updated(n, *q);
        zlSubspaceSolver fresh(n, *q);
        std::vector<double> dUpdated(n), dFresh(n);
        ASSERT_EQ(updated.solve(g, before, nullptr, dUpdated, 0.0, false), 0);
        const zlBitSet changed = zlBitSet::difference(before, after);
        ASSERT_EQ(updated.solve(g, after, &changed, dUpdated, 0.0, false), 0);
        ASSERT_EQ(fresh.solve(g, after, nullptr, dFresh, 0.0, false), 0);
        ASSERT_EQ(updated.factorVariables(), fresh.factorVariables());
        EXPECT_EQ(updated.freshFactorCount(), 1);
        const int f = static_cast<int>(fresh.factorVariables().size());
        for (int r = 0; r < f; ++r)
            for (int k = 0; k <= r; ++k)
                EXPECT_NEAR(updated.factorAt(r, k), fresh.factorAt(r, k), 1e-12) << r << " " << k;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(dUpdated[i], dFresh[i], 1e-12);
    }
}

TEST(BoundQp, BadDataEndsWithFailureAndALogLine)
{
    const zlLogCapture programLog;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Box p;
        QString line;
    };
    Box withNanMatrix = randomBox(4, "bbb");
    withNanMatrix.q[4] = nan;
    Box withNanLoad = randomBox(4, "bbb");
    withNanLoad.b[1] = nan;
    // Indefinite: the reduced matrix of the free variables has a negative pivot.
    Box indefinite;
    indefinite.q = {1.0, 2.0, 2.0, 1.0};
    indefinite.b = {1.0, 1.0};
    indefinite.l = {-B, -B};
    indefinite.u = {B, B};
    const std::vector<Case> cases{{withNanMatrix, "the data are not finite"},
                                  {withNanLoad, "the data are not finite"},
                                  {indefinite, "not positive definite"}};
    for (const Case& c : cases) {
        std::vector<double> x;
        std::vector<int> active;
        EXPECT_FALSE(solve(c.p, x, active));
        const QString text = programLog.text();
        EXPECT_TRUE(text.contains(c.line)) << c.line.toStdString();
    }
}
