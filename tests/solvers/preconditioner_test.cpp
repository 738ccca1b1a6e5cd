// The cached-factor preconditioner (kinds, factor file checks, the folded constraint terms) and
// the preconditioned conjugate-gradient solve.
#include "contact_generator.h"
#include "test_files.h"

#include "solvers/block_cholesky.h"
#include "solvers/dense_matrix.h"
#include "solvers/packed_kernels.h"
#include "solvers/pcg_solver.h"
#include "solvers/preconditioner.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Packed lower rows of a dense symmetric row-major matrix.
std::vector<double> packedRows(int n, const std::vector<double>& a)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            out.push_back(a[static_cast<std::size_t>(i) * n + j]);
    return out;
}

// Writes the packed Cholesky factor of the SPD row-major h to the file; returns the factor.
zlDenseMatrix writeFactor(int n, const std::vector<double>& h, const QString& name)
{
    zlDenseMatrix l = zlDenseMatrix::packed(n);
    std::unique_ptr<zlDenseMatrix> block = zlMatrixFrom(n, n, h);
    EXPECT_EQ(zlBlockCholesky({n}, {block.get()}, l), 0);
    EXPECT_TRUE(l.savePacked(zlOutsidePath(name)));
    return l;
}

// F for pairs that each name their unknowns once: the packed factor l with sqrt(d) added at
// (second, second) and taken off at (first, second) for a pair of two unknowns, added at
// (first, first) for a bound (second < 0). Dense, row-major, lower triangular.
std::vector<double> factorWithPairs(int n, const zlDenseMatrix& l, const std::vector<zlIndexPair>& pairs,
                                    const std::vector<double>& d)
{
    std::vector<double> f(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            f[static_cast<std::size_t>(i) * n + j] = l.values[zlDenseMatrix::packedIndex(i, j)];
    for (std::size_t c = 0; c < pairs.size(); ++c) {
        const int first = pairs[c].first, second = pairs[c].second;
        const double root = std::sqrt(d[c]);
        if (second < 0) {
            f[static_cast<std::size_t>(first) * n + first] += root;
        } else {
            f[static_cast<std::size_t>(second) * n + second] += root;
            f[static_cast<std::size_t>(first) * n + second] -= root;
        }
    }
    return f;
}

// r - F F^T z for the dense lower triangular F (row-major), in long double.
double worstMismatch(int n, const std::vector<double>& f, const std::vector<double>& z,
                     const std::vector<double>& r)
{
    std::vector<long double> t(n, 0.0L);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
            t[k] += static_cast<long double>(f[i * n + k]) * z[i]; // t = F^T z
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        long double v = 0.0L;
        for (int k = 0; k < n; ++k)
            v += static_cast<long double>(f[i * n + k]) * t[k];
        worst = std::max(worst, std::fabs(static_cast<double>(v - r[i])));
    }
    return worst;
}

// z = r + (r shifted up - r shifted down) / 2, cyclically: not symmetric.
class SkewPreconditioner final : public zlAbstractPreconditioner
{
  public:
    explicit SkewPreconditioner(int n) : m_n(n) {}
    void setShift(double) override {}
    void apply(const double r[], double z[]) override
    {
        for (int i = 0; i < m_n; ++i)
            z[i] = r[i] + 0.5 * (r[(i + 1) % m_n] - r[(i + m_n - 1) % m_n]);
    }

  private:
    int m_n;
};

} // namespace

TEST(Preconditioner, KindNamesFollowTheFlags)
{
    struct Case {
        zlPreconditionerFlags flags; // off-diagonal, diagonal, diagonal only, ldl, ldlP, ichol
        const char* name;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 0, 0}, "LDL"},        {{1, 1, 0, 1, 1, 1}, "LDL"},
        {{0, 0, 0, 0, 1, 0}, "LDL_p"},      {{0, 0, 0, 0, 0, 1}, "ICHOL"},
        {{0, 0, 1, 0, 0, 0}, "IDENTITY"},   {{0, 1, 1, 0, 0, 0}, "DIAG"},
        {{0, 0, 0, 0, 0, 0}, "CHOL"},       {{0, 1, 0, 0, 0, 0}, "CHOL_DIAG"},
        {{1, 0, 0, 0, 0, 0}, "CHOL_NDIAG"}, {{1, 1, 0, 0, 0, 0}, "CHOL_FULL"},
        {{1, 0, 1, 0, 0, 0}, "UNKNOWN"},    {{1, 1, 1, 0, 0, 0}, "UNKNOWN"},
        {{2, 0, 0, 0, 0, 0}, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(zlPreconditionerKindName(c.flags), c.name)
            << c.flags.offDiagonalTerms << c.flags.diagonalTerms << c.flags.diagonalOnly;

    QTemporaryDir dir;
    const QString name = dir.filePath("chol");
    writeFactor(2, {4, 2, 2, 5}, name);
    const zlIndexPair pairs[] = {{0, -1}, {1, -1}};
    zlCholFullPreconditioner p(2, 2, pairs, zlOutsidePath(name));
    EXPECT_STREQ(p.kindName(), "IDENTITY");
    const double r[2] = {3.0, -7.0};
    double z[2] = {0, 0};
    p.apply(r, z);
    EXPECT_EQ(z[0], 3.0);
    EXPECT_EQ(z[1], -7.0);
    ASSERT_TRUE(p.setUp(zlPreconditionCholFull));
    EXPECT_STREQ(p.kindName(), "CHOL_FULL");
    EXPECT_FALSE(p.setUp(7));
}

TEST(Preconditioner, BoundPerUnknownAppliesLPlusRootDSquared)
{
    for (int n : {1, 5, 40}) {
        zlTestRandom random(70 + n);
        const std::vector<double> h = zlRandomSpd(random, n, 0.5);
        QTemporaryDir dir;
        const zlDenseMatrix l = writeFactor(n, h, dir.filePath("chol"));
        std::vector<zlIndexPair> pairs;
        for (int j = 0; j < n; ++j)
            pairs.emplace_back(j, -1);
        zlCholFullPreconditioner p(n, n, pairs.data(), zlOutsidePath(dir.filePath("chol")));
        ASSERT_TRUE(p.setUp(zlPreconditionCholFull));
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(p.permutation()[j], j);

        // D spanning many orders of magnitude, as near the end of an interior-point run.
        std::vector<double> d(n), r(n), z(n);
        for (int j = 0; j < n; ++j) {
            d[j] = std::pow(10.0, random.uniform(-8.0, 8.0));
            r[j] = random.uniform(-1.0, 1.0);
        }
        p.update(d.data());
        p.apply(r.data(), z.data());

        std::vector<double> f(static_cast<std::size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j <= i; ++j)
                f[i * n + j] = l.values[zlDenseMatrix::packedIndex(i, j)];
            f[i * n + i] += std::sqrt(d[i]);
        }
        EXPECT_LT(worstMismatch(n, f, z, r), 1e-9) << "n " << n;
    }
}

TEST(Preconditioner, ConstraintColumnsSitAtTheirOwnUnknowns)
{
    // H = I, so L = I and F - I = G, the factor of sum_c D_c a_c a_c^T with a_c +1 at the
    // constraint's lower unknown. A lone constraint adds sqrt(D) a_c to the column of its lower
    // unknown. For the shared lower unknown 0 of (0, 1), D = 9 and (2, 0), D = 4:
    //   sum = [[13, -9, -4], [-9, 9, 0], [-4, 0, 4]]
    //   G   = [[r, 0, 0], [-9/r, 6/r, 0], [-4/r, -6/r, 0]], r = sqrt(13),
    // and G G^T reproduces it entry by entry.
    const double r = std::sqrt(13.0);
    struct Case {
        const char* what;
        int n;
        std::vector<zlIndexPair> pairs;
        std::vector<double> d;
        std::vector<double> f; // expected F, row-major
    };
    const Case cases[] = {
        // Placed by its sorted position with the scales' signs this would give F[0][0] =
        // 1 - 1 = 0, a singular M.
        {"second unknown lower", 2, {{1, 0}}, {1.0}, {2, 0, -1, 1}},
        {"lower unknown shared",
         3,
         {{2, 0}, {0, 1}},
         {4.0, 9.0},
         {1 + r, 0, 0, -9 / r, 1 + 6 / r, 0, -4 / r, -6 / r, 1}},
        {"own columns, not sorted positions", 3, {{1, 2}, {2, -1}}, {4.0, 9.0}, {1, 0, 0, 0, 3, 0, 0, -2, 4}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        std::vector<double> identity(static_cast<std::size_t>(c.n) * c.n, 0.0);
        for (int i = 0; i < c.n; ++i)
            identity[static_cast<std::size_t>(i) * c.n + i] = 1.0;
        const QString name = dir.filePath(c.what);
        writeFactor(c.n, identity, name);
        zlCholFullPreconditioner p(c.n, static_cast<int>(c.pairs.size()), c.pairs.data(),
                                   zlOutsidePath(name));
        ASSERT_TRUE(p.setUp(zlPreconditionCholFull)) << c.what;
        p.update(c.d.data());
        std::vector<double> rhs(c.n), z(c.n);
        for (int i = 0; i < c.n; ++i)
            rhs[i] = 1.0 - 1.5 * i;
        p.apply(rhs.data(), z.data());
        EXPECT_LT(worstMismatch(c.n, c.f, z, rhs), 1e-14) << c.what;
    }

    // The constraints are sorted by first unknown; equal first unknowns keep their list order.
    const zlIndexPair ties[] = {{3, -1}, {1, -1}, {3, 4}, {0, -1}, {1, 2}};
    writeFactor(5, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                dir.filePath("chol5"));
    zlCholFullPreconditioner q(5, 5, ties, zlOutsidePath(dir.filePath("chol5")));
    ASSERT_TRUE(q.setUp(zlPreconditionCholFull));
    EXPECT_EQ(q.permutation(), (std::vector<int>{3, 1, 4, 0, 2}));
}

TEST(Preconditioner, FactorFileIsCheckedBeforeUse)
{
    QTemporaryDir dir;
    const int n = 3;
    const zlDenseMatrix l = writeFactor(n, {4, 1, 0, 1, 3, 1, 0, 1, 2}, dir.filePath("good"));
    const QByteArray good = zlReadFileBytes(dir.filePath("good"));
    ASSERT_EQ(good.size(), 8 + 9 * 8);

    auto header = [&](int32_t rows, int32_t cols) {
        QByteArray bytes = good;
        const int32_t h[2] = {rows, cols};
        memcpy(bytes.data(), h, 8);
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"order 4 in the header", header(4, -1)},
        {"a dense header", header(3, 3)},
        {"one double short", good.left(good.size() - 8)},
        {"a double too many", good + QByteArray(8, '\0')},
        {"header only", good.left(8)},
        {"empty", QByteArray()},
    };
    const zlIndexPair pairs[] = {{0, -1}, {1, -1}, {2, -1}};
    const double r[3] = {1.0, 2.0, 3.0};
    for (const Case& c : cases) {
        const QString name = dir.filePath("bad");
        zlWriteFileBytes(name, c.bytes);
        zlCholFullPreconditioner p(n, n, pairs, zlOutsidePath(name));
        EXPECT_FALSE(p.setUp(zlPreconditionCholFull)) << c.what;
        EXPECT_STREQ(p.kindName(), "IDENTITY") << c.what;
        double z[3];
        p.apply(r, z);
        EXPECT_EQ(z[2], 3.0) << c.what;
    }
    zlCholFullPreconditioner missing(n, n, pairs, zlOutsidePath(dir.filePath("none")));
    EXPECT_FALSE(missing.setUp(zlPreconditionCholFull));

    zlCholFullPreconditioner p(n, n, pairs, zlOutsidePath(dir.filePath("good")));
    EXPECT_TRUE(p.setUp(zlPreconditionCholFull));
}

TEST(Preconditioner, HeldFactorServesOnlyWhenItHoldsTheFilesBytes)
{
    // The file's factor read back and a held copy of the same bytes give the same bits; a held
    // factor differing anywhere (values, work entries, order, form) is passed over for the file.
    const int n = 40;
    zlTestRandom random(404);
    QTemporaryDir dir;
    const QString name = dir.filePath("chol");
    const zlDenseMatrix l = writeFactor(n, zlRandomSpd(random, n, 0.5), name);
    std::vector<zlIndexPair> pairs;
    for (int j = 0; j < n; ++j)
        pairs.emplace_back(j, j % 3 == 0 && j + 5 < n ? j + 5 : -1);
    const int m = static_cast<int>(pairs.size());
    std::vector<double> d(m), r(n);
    for (int j = 0; j < m; ++j)
        d[j] = std::pow(10.0, random.uniform(-6.0, 6.0));
    for (int i = 0; i < n; ++i)
        r[i] = random.uniform(-1.0, 1.0);
    auto applied = [&](const zlDenseMatrix* held, const QString& file, bool& usedHeld) {
        zlCholFullPreconditioner p(n, m, pairs.data(), zlOutsidePath(file), held);
        std::vector<double> z(n, 0.0);
        usedHeld = false;
        if (!p.setUp(zlPreconditionCholFull))
            return std::vector<double>();
        usedHeld = p.usesHeldFactor();
        p.update(d.data());
        p.apply(r.data(), z.data());
        return z;
    };
    bool usedHeld = true;
    const std::vector<double> fromFile = applied(nullptr, name, usedHeld);
    ASSERT_EQ(fromFile.size(), static_cast<std::size_t>(n));
    EXPECT_FALSE(usedHeld);

    auto changed = [&](std::size_t at) {
        zlDenseMatrix c = l;
        c.values[at] = std::nextafter(c.values[at], 10.0);
        return c;
    };
    zlDenseMatrix smaller = zlDenseMatrix::packed(n - 1);
    std::copy(l.values.begin(), l.values.begin() + smaller.values.size(), smaller.values.begin());
    zlDenseMatrix dense(n, n);
    struct Case {
        const char* what;
        zlDenseMatrix held;
        bool used;
    };
    const Case cases[] = {
        {"the same bytes", l, true},
        {"first value one step off", changed(0), false},
        {"last factor value one step off", changed(zlDenseMatrix::packedIndex(n - 1, n - 1)), false},
        {"last work entry one step off", changed(l.values.size() - 1), false},
        {"order one less", smaller, false},
        {"dense form", dense, false},
    };
    for (const Case& c : cases) {
        const std::vector<double> z = applied(&c.held, name, usedHeld);
        EXPECT_EQ(usedHeld, c.used) << c.what;
        ASSERT_EQ(z.size(), fromFile.size()) << c.what;
        EXPECT_EQ(std::memcmp(z.data(), fromFile.data(), n * sizeof(double)), 0) << c.what;
    }

    // A held factor does not stand in for a file that is missing or does not fit.
    QByteArray shortFile = zlReadFileBytes(name);
    shortFile.chop(8);
    zlWriteFileBytes(dir.filePath("short"), shortFile);
    for (const QString& file : {dir.filePath("short"), dir.filePath("none")}) {
        EXPECT_TRUE(applied(&l, file, usedHeld).empty()) << file.toStdString();
        EXPECT_FALSE(usedHeld);
    }
}

TEST(PcgSolver, SolvesAndStops)
{
    // [[4, 1], [1, 3]] x = (1, 2): x = (1/11, 7/11).
    const std::vector<double> a{4, 1, 3};
    const zlIndexPair pairs[] = {{0, -1}};
    zlCholFullPreconditioner identity(2, 1, pairs, zlOutsidePath(QString()));
    zlPcgSolver solver(2, 1e-30, 1e-30, &identity);
    const double b[2] = {1.0, 2.0};
    double x[2] = {0.0, 0.0};
    solver.solve(a.data(), b, x);
    EXPECT_NEAR(x[0], 1.0 / 11.0, 1e-15);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-15);

    // A right-hand side equal to A x: the first product vanishes and x stays.
    double y[2] = {1.0, -1.0};
    const double ay[2] = {3.0, -2.0};
    solver.solve(a.data(), ay, y);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[1], -1.0);
    EXPECT_EQ(solver.lastIterations(), 0);

    // With the curvature test off and a preconditioner I + S, S skew (r^T z stays |r|^2 while
    // the iteration loses its conjugacy), the solve runs into its limit of max(3n, 1000) + 1
    // iterations (n = 800 takes the path for orders whose kernels are shared out between
    // threads, with the preconditioner applied by one thread of the team).
    for (const auto& nc :
         {std::pair<int, int>{100, 1001}, std::pair<int, int>{400, 1201}, std::pair<int, int>{800, 2401}}) {
        const int n = nc.first;
        std::vector<double> diag(static_cast<std::size_t>(n) * (n + 1) / 2, 0.0);
        std::vector<double> rhs(n), u(n, 0.0);
        for (int i = 0; i < n; ++i) {
            diag[zlDenseMatrix::packedIndex(i, i)] = 1.0 + i % 7;
            rhs[i] = 1.0 + i % 3;
        }
        SkewPreconditioner skew(n);
        zlPcgSolver limited(n, 0.0, 0.0, &skew);
        limited.solve(diag.data(), rhs.data(), u.data());
        EXPECT_EQ(limited.lastIterations(), nc.second) << "n " << n;
    }
}

TEST(PackedKernels, SymmetricProductUsesTheLowerRowsBothWays)
{
    // A = [[2, -1, 0], [-1, 3, 4], [0, 4, 5]], x = (1, 2, -1): A x = (0, 1, 3).
    const std::vector<double> a = packedRows(3, {2, -1, 0, -1, 3, 4, 0, 4, 5});
    const double x[3] = {1.0, 2.0, -1.0};
    double y[3];
    zlPackedSymmetricProduct(3, a.data(), x, y);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 1.0);
    EXPECT_EQ(y[2], 3.0);
    const double v[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(zlDotProduct(v, v, 7), 140.0);
}

namespace
{

// A symmetric, strongly diagonally dominant (so positive definite) row-major matrix.
std::vector<double> dominantSpd(zlTestRandom& random, int n)
{
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j)
            a[static_cast<std::size_t>(i) * n + j] = a[static_cast<std::size_t>(j) * n + i] =
                random.uniform(-1.0, 1.0);
        a[static_cast<std::size_t>(i) * n + i] = n;
    }
    return a;
}

} // namespace

TEST(PackedKernels, SymmetricProductOfALargeMatrixOnAnyThreadCount)
{
    // Large enough to be shared out between threads; odd so the row pieces are uneven.
    const int n = 1101;
    zlTestRandom random(83);
    const std::vector<double> a = dominantSpd(random, n);
    const std::vector<double> packed = packedRows(n, a);
    std::vector<double> x(n);
    for (double& v : x)
        v = random.uniform(-1.0, 1.0);
    std::vector<std::vector<double>> results;
    for (int threads : {1, 4}) {
        zlThreadCountScope scope(threads);
        std::vector<double> y(n, -7.0);
        zlPackedSymmetricProduct(n, packed.data(), x.data(), y.data());
        results.push_back(y);
    }
    EXPECT_TRUE(results[0] == results[1]);

    // A diagonal given apart gives the bits of the matrix with that diagonal written in, shared
    // out or not.
    std::vector<double> diagonal(n), withDiagonal = packed;
    for (int i = 0; i < n; ++i) {
        diagonal[i] = random.uniform(1.0, 2.0) * n;
        withDiagonal[zlDenseMatrix::packedIndex(i, i)] = diagonal[i];
    }
    for (bool shareOut : {true, false}) {
        std::vector<double> apart(n, -7.0), written(n, -7.0);
        zlPackedSymmetricProduct(n, packed.data(), x.data(), apart.data(), shareOut, diagonal.data());
        zlPackedSymmetricProduct(n, withDiagonal.data(), x.data(), written.data(), shareOut);
        EXPECT_TRUE(apart == written) << shareOut;
    }

    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        long double sum = 0.0L;
        for (int j = 0; j < n; ++j)
            sum += static_cast<long double>(a[static_cast<std::size_t>(i) * n + j]) * x[j];
        worst = std::max(worst, std::fabs(static_cast<double>(sum - results[0][i])));
    }
    EXPECT_LT(worst, 1e-10);
}

TEST(PackedKernels, ShareOutChoiceFollowsTheFasterWay)
{
    // Synthetic times: sharing out takes 1, alone 2 for 1000 calls, then alone takes 0.5. The
    // slower way is tried again now and then (less often while the tries confirm the choice),
    // and the choice turns soon after the times do.
    zlShareOutChoice choice(64);
    auto run = [&choice](int calls, double shared, double alone, std::vector<int>& aloneCalls) {
        for (int call = 0; call < calls; ++call) {
            const bool out = choice.next();
            choice.record(out ? shared : alone);
            if (!out)
                aloneCalls.push_back(call);
        }
    };
    std::vector<int> alone;
    run(1000, 1.0, 2.0, alone);
    EXPECT_GE(alone.size(), 10u);
    EXPECT_LE(alone.size(), 25u);
    for (std::size_t i = 1; i < alone.size(); ++i)
        EXPECT_LE(alone[i] - alone[i - 1], 64);
    std::vector<int> after;
    run(200, 1.0, 0.5, after);
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.front(), 64);
    // Well after the turn, alone but for a few tries of sharing out.
    int shared = 0;
    for (int call = 100; call < 200; ++call)
        shared += std::find(after.begin(), after.end(), call) == after.end() ? 1 : 0;
    EXPECT_GE(shared, 1);
    EXPECT_LE(shared, 4);
}

TEST(PackedKernels, PiecewiseSumsEqualTheWholeOnes)
{
    // Row 201 of a packed matrix against x: the four partial sums gathered over column pieces
    // (lengths multiples of four) and finished over a tail of any length give zlDotProduct's
    // bits; rows taken four at a time off x give the bits of one row at a time.
    zlTestRandom random(97);
    const int n = 240;
    std::vector<double> a(static_cast<std::size_t>(n) * (n + 1) / 2), x(n);
    for (double& v : a)
        v = random.uniform(-1.0, 1.0) * std::pow(10.0, random.uniform(-8.0, 8.0));
    for (double& v : x)
        v = random.uniform(-1.0, 1.0);
    const double* row = a.data() + zlDenseMatrix::packedIndex(201, 0);
    struct Case {
        std::vector<int> cuts; // piece ends; the last piece ends at the tail's start
        int end;
    };
    for (const Case& c :
         std::vector<Case>{{{}, 0}, {{}, 7}, {{4}, 4}, {{64, 128}, 131}, {{8, 12, 200}, 201}}) {
        zlSumLanes lanes[3] = {};
        int from = 0;
        for (int cut : c.cuts) {
            zlLaneDots(a.data(), 200, 203, from, cut, x.data(), lanes);
            from = cut;
        }
        EXPECT_EQ(zlFinishLaneDot(lanes[1], row, x.data(), from, c.end), zlDotProduct(row, x.data(), c.end))
            << c.end;
    }
    for (int count : {1, 3, 4}) {
        std::vector<double> together = x, single = x;
        const double scales[4] = {0.5, -3.0, 1e-3, 7.0};
        zlSubtractScaledRows(a.data(), 230, count, scales, together.data(), 13, 170);
        for (int c = 0; c < count; ++c) {
            const double* r = a.data() + zlDenseMatrix::packedIndex(230 - c, 0);
            for (int j = 13; j < 170; ++j)
                single[j] -= r[j] * scales[c];
        }
        EXPECT_TRUE(together == single) << count;
        EXPECT_EQ(together[12], x[12]);
        EXPECT_EQ(together[170], x[170]);
    }
}

TEST(PcgSolver, LargeSolveIsTheSameOnAnyThreadCount)
{
    // An order whose products and sweeps are shared out: the whole solve runs in one parallel
    // region. Every thread count gives the same iterations and bits, and x solves A x = b (A =
    // H + diag(D), preconditioned by (L + diag(sqrt(D))) (L + diag(sqrt(D)))^T).
    const int n = 900;
    zlTestRandom random(101);
    const std::vector<double> h = dominantSpd(random, n);
    QTemporaryDir dir;
    writeFactor(n, h, dir.filePath("chol"));
    std::vector<zlIndexPair> pairs;
    for (int k = 0; k < n; ++k)
        pairs.emplace_back(k, -1);
    std::vector<double> d(n), b(n), a = packedRows(n, h);
    const std::vector<double> hOnly = a;
    std::vector<double> diagonal(n);
    for (int k = 0; k < n; ++k) {
        d[k] = std::pow(10.0, random.uniform(-3.0, 3.0));
        a[zlDenseMatrix::packedIndex(k, k)] += d[k];
        diagonal[k] = a[zlDenseMatrix::packedIndex(k, k)];
    }
    for (double& v : b)
        v = random.uniform(-1.0, 1.0);
    std::vector<double> first;
    int firstIterations = -1;
    for (int threads : {1, 2, 3, 8, 16}) {
        SCOPED_TRACE(threads);
        zlThreadCountScope scope(threads);
        zlCholFullPreconditioner p(n, n, pairs.data(), zlOutsidePath(dir.filePath("chol")));
        ASSERT_TRUE(p.setUp(zlPreconditionCholFull));
        p.update(d.data());
        zlPcgSolver solver(n, 1e-20, 1e-14, &p);
        // The second round gives A as H with the diagonal of A apart.
        for (int round = 0; round < 2; ++round) {
            std::vector<double> x(n, 0.0);
            if (round == 0)
                solver.solve(a.data(), b.data(), x.data());
            else
                solver.solve(hOnly.data(), diagonal.data(), b.data(), x.data());
            if (firstIterations < 0) {
                first = x;
                firstIterations = solver.lastIterations();
            }
            EXPECT_EQ(solver.lastIterations(), firstIterations);
            EXPECT_TRUE(x == first);
        }
    }
    EXPECT_GT(firstIterations, 1);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        long double sum = 0.0L;
        for (int j = 0; j < n; ++j)
            sum += static_cast<long double>(a[zlDenseMatrix::packedIndex(std::max(i, j), std::min(i, j))]) *
                   first[j];
        worst = std::max(worst, std::fabs(static_cast<double>(sum - b[i])));
    }
    // The solve ends when r^T z falls to 1e-15 of its first value: some 1e-8 of |b| = 1 with
    // entries of A up to 1e3; a wrong product or sweep leaves order one.
    EXPECT_LT(worst, 1e-6);
}

TEST(Preconditioner, LargeSweepsWithTermsReachingEarlierBlocks)
{
    // Rows joining unknown b + 600 to b put a term in row b + 600, column b, blocks before its
    // row; bounds on the last unknowns add to the diagonal. Each unknown is named once, so F is
    // L with sqrt(D) at (b, b) and -sqrt(D) at (b + 600, b) (the second unknown's own remainder
    // is zero), and L + sqrt(D) at a bound.
    const int n = 1100;
    zlTestRandom random(89);
    const std::vector<double> h = dominantSpd(random, n);
    QTemporaryDir dir;
    const zlDenseMatrix l = writeFactor(n, h, dir.filePath("chol"));
    std::vector<zlIndexPair> pairs;
    for (int b = 0; b < 400; ++b)
        pairs.emplace_back(b + 600, b);
    for (int j = 1000; j < n; ++j)
        pairs.emplace_back(j, -1);
    const int m = static_cast<int>(pairs.size());
    std::vector<double> d(m), r(n);
    for (double& v : d)
        v = std::pow(10.0, random.uniform(-4.0, 4.0));
    for (double& v : r)
        v = random.uniform(-1.0, 1.0);

    // Each thread count applies four times in a row (the sweeps are shared out or kept on the
    // calling thread by turns, and the hand-overs between threads start afresh each time), with
    // r and with r reversed; 16 threads run more threads than most machines have processors.
    std::vector<double> reversed(r.rbegin(), r.rend());
    std::vector<std::vector<double>> results;
    for (int threads : {1, 2, 3, 4, 8, 16}) {
        SCOPED_TRACE(threads);
        zlThreadCountScope scope(threads);
        zlCholFullPreconditioner p(n, m, pairs.data(), zlOutsidePath(dir.filePath("chol")));
        ASSERT_TRUE(p.setUp(zlPreconditionCholFull));
        p.update(d.data());
        for (int round = 0; round < 4; ++round) {
            std::vector<double> z(n, -7.0);
            p.apply(round % 2 == 0 ? r.data() : reversed.data(), z.data());
            if (results.size() < 2)
                results.push_back(z);
            else
                EXPECT_TRUE(z == results[round % 2]) << round;
        }
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0] == results[1]);

    const std::vector<double> f = factorWithPairs(n, l, pairs, d);
    // F F^T has entries up to about 1e4 here: the rounding of the sweeps leaves some 1e-8 in the
    // check, a missing or doubled term leaves order one.
    EXPECT_LT(worstMismatch(n, f, results[0], r), 1e-6);
}

TEST(Preconditioner, LargeSweepsWithTermsNearAndFarFromTheirRows)
{
    // Rows joining unknown b + offset to b, each unknown named once: the term at (b + offset, b)
    // lies in the row's own piece of the sweeps (small offsets), in the next piece or several
    // pieces back, and rows with terms sit between rows without. The order leaves a short last
    // piece. Every thread count gives the bits of one thread, and z solves F F^T z = r.
    const int n = 1030;
    zlTestRandom random(97);
    const std::vector<double> h = dominantSpd(random, n);
    QTemporaryDir dir;
    const zlDenseMatrix l = writeFactor(n, h, dir.filePath("chol"));
    std::vector<double> r(n);
    for (double& v : r)
        v = random.uniform(-1.0, 1.0);
    for (int offset : {2, 61, 64, 200}) {
        SCOPED_TRACE(offset);
        std::vector<zlIndexPair> pairs;
        for (int b = 0; b + offset < n; ++b)
            if ((b / offset) % 2 == 0)
                pairs.emplace_back(b + offset, b);
        const int m = static_cast<int>(pairs.size());
        std::vector<double> d(m);
        for (double& v : d)
            v = std::pow(10.0, random.uniform(-4.0, 4.0));
        std::vector<double> first;
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(threads);
            zlThreadCountScope scope(threads);
            zlCholFullPreconditioner p(n, m, pairs.data(), zlOutsidePath(dir.filePath("chol")));
            ASSERT_TRUE(p.setUp(zlPreconditionCholFull));
            p.update(d.data());
            // Shared out and on the calling thread by turns.
            for (int round = 0; round < 4; ++round) {
                std::vector<double> z(n, -7.0);
                p.apply(r.data(), z.data());
                if (first.empty())
                    first = z;
                else
                    EXPECT_TRUE(z == first) << round;
            }
        }
        EXPECT_LT(worstMismatch(n, factorWithPairs(n, l, pairs, d), first, r), 1e-6);
    }
}
