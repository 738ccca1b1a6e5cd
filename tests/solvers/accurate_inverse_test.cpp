// Error-free transformations, K-fold sums and products, LU inversion and the accurate inverse.
#include "accurate_inverse_reference.h"
#include "scripted_host.h"
#include "solvers/accurate_inverse.h"
#include "solvers/exact_arithmetic.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

std::vector<double> hilbert(int n)
{
    std::vector<double> h(std::size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            h[std::size_t(i) * n + j] = 1.0 / (i + j + 1);
    return h;
}

// Largest element error over largest element of the exact inverse of the stored Hilbert matrix.
double hilbertError(const std::vector<double>& x)
{
    double err = 0.0, big = 0.0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            err = std::max(err, std::fabs(x[i * 8 + j] - kHilbert8Inverse[i][j]));
            big = std::max(big, std::fabs(kHilbert8Inverse[i][j]));
        }
    return err / big;
}

} // namespace

TEST(ExactArithmetic, TwoProductAndTwoSumGiveTheExactError)
{
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60: the last term is below half an ulp of 1.
    const double a = 1.0 + std::ldexp(1.0, -30);
    double p, e;
    zlTwoProduct(a, a, p, e);
    EXPECT_EQ(p, 1.0 + std::ldexp(1.0, -29));
    EXPECT_EQ(e, std::ldexp(1.0, -60));
    // 0.1 * 3 rounds up; the error is the exact remainder (checked in long double, which holds it).
    zlTwoProduct(0.1, 3.0, p, e);
    EXPECT_EQ((long double)p + e, (long double)0.1 * 3.0L);

    double s;
    zlTwoSum(1e16, 1.0, s, e);
    EXPECT_EQ(s, 1e16);
    EXPECT_EQ(e, 1.0);
    zlTwoSum(1.0, std::ldexp(1.0, -60), s, e);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(e, std::ldexp(1.0, -60));
}

TEST(ExactArithmetic, SumKAndSumKvertOfCancellingLists)
{
    const std::vector<double> v = {1e16, 1.0, -1e16};
    EXPECT_EQ(zlSumK(1, v), 0.0); // the plain sum loses the 1
    EXPECT_EQ(zlSumK(2, v), 1.0);
    EXPECT_EQ(zlSumK(3, v), 1.0);

    struct Case {
        int K;
        std::vector<double> v;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {2, v, {0.0, 1.0}},
        // Second sweep over the first two entries {1, 0} moves the 1 up; nothing remains.
        {3, v, {0.0, 1.0, 0.0}},
        {1, v, {0.0}},
        // Fewer values than leading parts: the missing parts are zero.
        {4, {2.0}, {2.0, 0.0, 0.0, 0.0}},
        {2, {}, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        std::vector<double> out(c.K, -7.0);
        zlSumKvert(c.K, c.v, out.data());
        EXPECT_EQ(out, c.expected) << "K = " << c.K << ", " << c.v.size() << " values";
    }
}

TEST(AccurateInverse, KFoldProductsSumPartsBySummationIndexThenMatrix)
{
    // (P1 + P2) J with J all ones: row 0 holds the parts 1e16, 1 (l = 0) and -1e16, 1 (l = 1),
    // whose exact sum is 2 while the plain sum in that order is 1. Row 1 is exact either way.
    const std::vector<double> P1 = {1e16, -1e16, 2.0, 0.5};
    const std::vector<double> P2 = {1.0, 1.0, 0.0, 0.25};
    const std::vector<double> J = {1.0, 1.0, 1.0, 1.0};
    const std::vector<const double*> P = {P1.data(), P2.data()}, Q = {J.data()};

    for (int K = 1; K <= 3; ++K) {
        std::vector<std::vector<double>> parts(K, std::vector<double>(4, -7.0));
        std::vector<double*> out;
        for (auto& m : parts)
            out.push_back(m.data());
        zlProductKValues(2, K, P, Q, out);
        std::vector<double> rounded(4, -7.0);
        zlProductKRoundValues(2, K, P, Q, rounded.data());
        for (int at = 0; at < 4; ++at) {
            double total = 0.0;
            for (int r = 0; r < K; ++r)
                total += parts[r][at];
            const double expected = at < 2 ? (K == 1 ? 1.0 : 2.0) : 2.75;
            EXPECT_EQ(total, expected) << "K = " << K << ", element " << at;
            EXPECT_EQ(rounded[at], expected) << "K = " << K << ", element " << at;
        }
    }
}

TEST(AccurateInverse, LuInverseOfASmallMatrixAndItsFailures)
{
    // Tridiagonal (2, 1): the inverse is [[3, -2, 1], [-2, 4, -2], [1, -2, 3]] / 4.
    const std::vector<double> A = {2, 1, 0, 1, 2, 1, 0, 1, 2};
    const double expected[9] = {0.75, -0.5, 0.25, -0.5, 1.0, -0.5, 0.25, -0.5, 0.75};
    std::vector<double> X(9, -7.0);
    ASSERT_EQ(zlInvertLuValues(3, A.data(), X.data()), 0);
    for (int at = 0; at < 9; ++at)
        EXPECT_NEAR(X[at], expected[at], 1e-15);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> A;
    };
    const Case failing[] = {
        {"zero leading pivot of an invertible matrix", {0, 1, 1, 0}},
        {"singular", {1, 2, 2, 4}},
        {"pivot below 1e-25", {1e-26, 0, 0, 1}},
        {"not a number", {nan, 1, 1, 1}},
    };
    for (const Case& c : failing) {
        std::vector<double> Y(4, -7.0);
        EXPECT_EQ(zlInvertLuValues(2, c.A.data(), Y.data()), 106) << c.what;
        EXPECT_EQ(Y, std::vector<double>(4, -7.0)) << c.what;
    }
    // A pivot of exactly the threshold passes.
    const std::vector<double> small = {double(1e-25f), 0, 0, 1};
    EXPECT_EQ(zlInvertLuValues(2, small.data(), X.data()), 0);
}

TEST(AccurateInverse, HilbertInverseIsAccurateWherePlainLuIsNot)
{
    const std::vector<double> H = hilbert(8);
    std::vector<double> plain(64), R0(64), R1(64);
    ASSERT_EQ(zlInvertLuValues(8, H.data(), plain.data()), 0);
    zlScriptedHost host;
    ASSERT_EQ(zlInvertAccurateValues(8, H.data(), R0.data(), R1.data(), &host), 0);

    EXPECT_LT(hilbertError(R0), 2.5e-16);
    EXPECT_GT(hilbertError(plain), 1e-10);
    // R1 is a correction below half an ulp of R0.
    for (int at = 0; at < 64; ++at)
        EXPECT_LE(std::fabs(R1[at]),
                  0.5 * std::ldexp(std::numeric_limits<double>::epsilon(), std::ilogb(R0[at])));

    const QList<QPair<int, int>> expected = {{2, 46}, {2, 93}, {2, 139}, {2, 186}, {2, 232}};
    EXPECT_EQ(host.progressCalls, expected);
}

TEST(AccurateInverse, FailedLuStopsWithoutWritingTheResult)
{
    const std::vector<double> A = {0, 1, 1, 0};
    std::vector<double> R0(4, -7.0), R1(4, -7.0);
    zlScriptedHost host;
    EXPECT_EQ(zlInvertAccurateValues(2, A.data(), R0.data(), R1.data(), &host), 106);
    EXPECT_EQ(R0, std::vector<double>(4, -7.0));
    EXPECT_EQ(R1, std::vector<double>(4, -7.0));
    EXPECT_TRUE(host.progressCalls.isEmpty());
}

TEST(AccurateInverse, OddSizeInverseIsTheSameOnAnyThreadCount)
{
    // An odd size exercises the partial row pairs and column panels of the kernels, and is
    // large enough for the kernels to run in parallel.
    const int n = 61;
    std::vector<double> A(std::size_t(n) * n);
    unsigned state = 1;
    for (double& v : A) {
        state = state * 214013u + 2531011u;
        v = double((state >> 16) & 0x7fff) / 32768.0 - 0.5;
    }
    for (int i = 0; i < n; ++i)
        A[std::size_t(i) * n + i] += 4.0;

    const int before = omp_get_max_threads();
    std::vector<std::vector<double>> results;
    for (int threads : {1, 3}) {
        omp_set_num_threads(threads);
        std::vector<double> R0(A.size()), R1(A.size());
        ASSERT_EQ(zlInvertAccurateValues(n, A.data(), R0.data(), R1.data(), nullptr), 0);
        R0.insert(R0.end(), R1.begin(), R1.end());
        results.push_back(R0);
    }
    omp_set_num_threads(before);
    EXPECT_EQ(results[0], results[1]);

    // R0 A = I up to the rounding of this check.
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            long double sum = 0.0L;
            for (int l = 0; l < n; ++l)
                sum += (long double)results[0][std::size_t(i) * n + l] * A[std::size_t(l) * n + k];
            worst = std::max(worst, double(std::fabs(sum - (i == k ? 1.0L : 0.0L))));
        }
    EXPECT_LT(worst, 1e-15);
}

namespace
{

// The LU inverse written out element by element: right-looking elimination without pivoting
// (each entry takes its updates in increasing k), then one column of the inverse at a time by
// forward and backward substitution.
std::vector<double> literalLuInverse(int n, const std::vector<double>& a)
{
    std::vector<double> m = a, x(a.size());
    for (int f = 0; f < n; ++f)
        for (int i = f + 1; i < n; ++i) {
            const double l = m[std::size_t(i) * n + f] / m[std::size_t(f) * n + f];
            m[std::size_t(i) * n + f] = l;
            for (int j = f + 1; j < n; ++j)
                m[std::size_t(i) * n + j] -= l * m[std::size_t(f) * n + j];
        }
    std::vector<double> column(n);
    for (int c = 0; c < n; ++c) {
        for (int j = 0; j < n; ++j) {
            double t = j == c ? 1.0 : 0.0;
            for (int k = 0; k < j; ++k)
                t -= m[std::size_t(j) * n + k] * column[k];
            column[j] = t;
        }
        for (int j = n - 1; j >= 0; --j) {
            double t = column[j];
            for (int l = j + 1; l < n; ++l)
                t -= m[std::size_t(j) * n + l] * column[l];
            column[j] = t / m[std::size_t(j) * n + j];
        }
        for (int j = 0; j < n; ++j)
            x[std::size_t(j) * n + c] = column[j];
    }
    return x;
}

} // namespace

// The LU inverse and the accurate inverse give the bits of their step-by-step forms: the LU
// inverse of the literal substitution, the accurate inverse of the refinement written with the
// general products (the first product with the diagonal I / a included), on any thread count.
TEST(AccurateInverse, InversesGiveTheBitsOfTheirLiteralForms)
{
    const int before = omp_get_max_threads();
    for (int n : {61, 97}) {
        std::vector<double> A(std::size_t(n) * n);
        unsigned state = 7u + n;
        for (double& v : A) {
            state = state * 214013u + 2531011u;
            v = double((state >> 16) & 0x7fff) / 32768.0 - 0.5;
        }
        for (int i = 0; i < n; ++i)
            A[std::size_t(i) * n + i] += 3.0;
        const std::size_t count = A.size();

        double squares = 0.0;
        for (double v : A)
            squares += v * v;
        const double a = std::sqrt(squares);
        std::vector<double> S(count), R(count, 0.0), tmp0(count), tmp1(count), R0(count), R1(count);
        for (std::size_t at = 0; at < count; ++at)
            S[at] = A[at] / a;
        for (int i = 0; i < n; ++i)
            R[std::size_t(i) * n + i] = 1.0 / a;
        std::vector<double> X = literalLuInverse(n, S);
        zlProductKValues(n, 1, {X.data()}, {R.data()}, {tmp0.data()});
        R = tmp0;
        zlProductKRoundValues(n, 2, {R.data()}, {A.data()}, S.data());
        X = literalLuInverse(n, S);
        zlProductKValues(n, 2, {X.data()}, {R.data()}, {tmp0.data(), tmp1.data()});
        for (std::size_t at = 0; at < count; ++at)
            zlTwoSum(tmp0[at], tmp1[at], R0[at], R1[at]);

        for (int threads : {1, 3}) {
            omp_set_num_threads(threads);
            std::vector<double> lu(count);
            ASSERT_EQ(zlInvertLuValues(n, A.data(), lu.data()), 0);
            EXPECT_EQ(lu, literalLuInverse(n, A)) << n << " " << threads;
            std::vector<double> got0(count), got1(count);
            ASSERT_EQ(zlInvertAccurateValues(n, A.data(), got0.data(), got1.data(), nullptr), 0);
            EXPECT_EQ(got0, R0) << n << " " << threads;
            EXPECT_EQ(got1, R1) << n << " " << threads;
        }
    }
    omp_set_num_threads(before);
}

// The one- and two-part products give, element by element, the K-fold sums of the literal part
// lists (every product split by Dekker's TwoProduct, parts ordered by summation index, then
// matrix of P, then matrix of Q, product before error), on sizes that leave partial row tiles
// and column panels, with two matrices on either side, and on any thread count.
TEST(AccurateInverse, ShortProductsGiveTheKFoldSumsOfTheirPartLists)
{
    const int before = omp_get_max_threads();
    for (int n : {1, 13, 70}) {
        unsigned state = 11u + n;
        auto matrix = [&](double scale) {
            std::vector<double> m(std::size_t(n) * n);
            for (double& v : m) {
                state = state * 214013u + 2531011u;
                v = scale * (double((state >> 16) & 0x7fff) / 32768.0 - 0.5);
            }
            return m;
        };
        // Widely different scales make the error parts matter.
        const std::vector<double> P1 = matrix(1.0), P2 = matrix(1e-9), Q1 = matrix(3.0), Q2 = matrix(1e-7);
        const std::vector<const double*> P = {P1.data(), P2.data()}, Q = {Q1.data(), Q2.data()};
        std::vector<double> expected1(P1.size()), expected2a(P1.size()), expected2b(P1.size()),
            expectedRound(P1.size());
        std::vector<double> parts;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                parts.clear();
                for (int l = 0; l < n; ++l)
                    for (const double* pm : P)
                        for (const double* qo : Q) {
                            double p, e;
                            zlTwoProduct(pm[std::size_t(i) * n + l], qo[std::size_t(l) * n + k], p, e);
                            parts.push_back(p);
                            parts.push_back(e);
                        }
                const std::size_t at = std::size_t(i) * n + k;
                std::vector<double> one(1), two(2);
                zlSumKvert(1, parts, one.data());
                zlSumKvert(2, parts, two.data());
                expected1[at] = one[0];
                expected2a[at] = two[0];
                expected2b[at] = two[1];
                expectedRound[at] = zlSumK(2, parts);
            }
        for (int threads : {1, 3}) {
            omp_set_num_threads(threads);
            std::vector<double> got1(P1.size()), got2a(P1.size()), got2b(P1.size()), round(P1.size());
            zlProductKValues(n, 1, P, Q, {got1.data()});
            zlProductKValues(n, 2, P, Q, {got2a.data(), got2b.data()});
            zlProductKRoundValues(n, 2, P, Q, round.data());
            EXPECT_EQ(got1, expected1) << n << " " << threads;
            EXPECT_EQ(got2a, expected2a) << n << " " << threads;
            EXPECT_EQ(got2b, expected2b) << n << " " << threads;
            EXPECT_EQ(round, expectedRound) << n << " " << threads;
        }
    }
    omp_set_num_threads(before);
}
