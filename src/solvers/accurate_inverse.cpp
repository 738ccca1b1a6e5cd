// The accurate inverse: LU inversion, K-fold products and the two-step refinement.
#include "solvers/accurate_inverse.h"

#include "foundation/host.h"
#include "solvers/exact_arithmetic.h"

#include <cmath>
#include <cstddef>

namespace
{

// The pivot threshold is a single-precision constant widened to double.
const double kPivotThreshold = double(1e-25f);

// The Dekker halves of every value of an n x n matrix.
void splitMatrix(int n, const double* a, std::vector<double>& hi, std::vector<double>& lo)
{
    const std::size_t count = std::size_t(n) * n;
    hi.resize(count);
    lo.resize(count);
#pragma omp parallel for schedule(static)
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::size_t at = std::size_t(r) * n + c;
            zlSplit(a[at], hi[at], lo[at]);
        }
}

struct SplitFactors {
    std::vector<std::vector<double>> hi, lo;
};

SplitFactors splitAll(int n, const std::vector<const double*>& Q)
{
    SplitFactors s;
    s.hi.resize(Q.size());
    s.lo.resize(Q.size());
    for (std::size_t o = 0; o < Q.size(); ++o)
        splitMatrix(n, Q[o], s.hi[o], s.lo[o]);
    return s;
}

// Row i of (sum P)(sum Q) as one or two parts per element. The parts of all n elements of the
// row are summed side by side, each element in exactly the order of its part list: a running
// TwoSum sweep leaves the leading part in `lead` and the errors, summed in order, in `tail`.
// K = 1 is the plain sum of the parts, which ends up in `lead`. The element-wise loops give the
// same bits with wide vectors, so a wider clone is picked where the processor has one.
__attribute__((target_clones("avx2", "default"))) void
productRowShort(int n, int K, int i, const std::vector<const double*>& P, const std::vector<const double*>& Q,
                const SplitFactors& q, double* lead, double* tail)
{
    for (int k = 0; k < n; ++k) {
        lead[k] = 0.0;
        tail[k] = 0.0;
    }
    for (int l = 0; l < n; ++l) {
        for (const double* pm : P) {
            const double a = pm[std::size_t(i) * n + l];
            double aHi, aLo;
            zlSplit(a, aHi, aLo);
            for (std::size_t o = 0; o < Q.size(); ++o) {
                const std::size_t row = std::size_t(l) * n;
                const double* b = Q[o] + row;
                const double* bHi = q.hi[o].data() + row;
                const double* bLo = q.lo[o].data() + row;
                if (K == 1) {
                    for (int k = 0; k < n; ++k) {
                        double p, e;
                        zlTwoProductSplit(a, aHi, aLo, b[k], bHi[k], bLo[k], p, e);
                        lead[k] += p;
                        lead[k] += e;
                    }
                } else {
                    for (int k = 0; k < n; ++k) {
                        double p, e, s, err;
                        zlTwoProductSplit(a, aHi, aLo, b[k], bHi[k], bLo[k], p, e);
                        zlTwoSum(p, lead[k], s, err);
                        tail[k] += err;
                        zlTwoSum(e, s, lead[k], err);
                        tail[k] += err;
                    }
                }
            }
        }
    }
}

// Element (i, k) by the general route: the full part list, then the K-fold sum.
void productElementParts(int n, int i, int k, const std::vector<const double*>& P,
                         const std::vector<const double*>& Q, std::vector<double>& parts)
{
    parts.clear();
    for (int l = 0; l < n; ++l)
        for (const double* pm : P)
            for (const double* qo : Q) {
                double p, e;
                zlTwoProduct(pm[std::size_t(i) * n + l], qo[std::size_t(l) * n + k], p, e);
                parts.push_back(p);
                parts.push_back(e);
            }
}

void progressValue(zlHost* host, int value)
{
    if (host)
        host->progress(zlPROGRESS_SET, value);
}

} // namespace

int zlInvertLuValues(int n, const double* A, double* X)
{
    // Right-looking elimination: every entry receives its updates in increasing k, which is the
    // order of the Doolittle sums, while the trailing rows are swept contiguously.
    std::vector<double> M(A, A + std::size_t(n) * n);
    for (int f = 0; f < n; ++f) {
        const double* rowF = M.data() + std::size_t(f) * n;
        const double pivot = rowF[f];
        if (!(std::fabs(pivot) >= kPivotThreshold))
            return zlINVERSE_ERROR;
#pragma omp parallel for schedule(static)
        for (int i = f + 1; i < n; ++i) {
            double* rowI = M.data() + std::size_t(i) * n;
            const double l = rowI[f] / pivot;
            rowI[f] = l;
            for (int j = f + 1; j < n; ++j)
                rowI[j] -= l * rowF[j];
        }
    }
#pragma omp parallel
    {
        std::vector<double> x(n);
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            // Column i of the inverse: unit lower solve of e_i (zero above row i), then upper solve.
            for (int j = 0; j < n; ++j)
                x[j] = 0.0;
            x[i] = 1.0;
            for (int j = i + 1; j < n; ++j) {
                const double* rowJ = M.data() + std::size_t(j) * n;
                double t = 0.0;
                for (int k = i; k < j; ++k)
                    t -= rowJ[k] * x[k];
                x[j] = t;
            }
            for (int j = n - 1; j >= 0; --j) {
                const double* rowJ = M.data() + std::size_t(j) * n;
                double t = x[j];
                for (int l = j + 1; l < n; ++l)
                    t -= rowJ[l] * x[l];
                x[j] = t / rowJ[j];
            }
            for (int j = 0; j < n; ++j)
                X[std::size_t(j) * n + i] = x[j];
        }
    }
    return 0;
}

void zlProductKValues(int n, int K, const std::vector<const double*>& P, const std::vector<const double*>& Q,
                      const std::vector<double*>& out)
{
    if (K < 1 || n <= 0)
        return;
    if (K <= 2) {
        const SplitFactors q = splitAll(n, Q);
#pragma omp parallel
        {
            std::vector<double> lead(n), tail(n);
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                productRowShort(n, K, i, P, Q, q, lead.data(), tail.data());
                for (int k = 0; k < n; ++k) {
                    out[0][std::size_t(i) * n + k] = lead[k];
                    if (K == 2)
                        out[1][std::size_t(i) * n + k] = tail[k];
                }
            }
        }
        return;
    }
#pragma omp parallel
    {
        std::vector<double> parts;
        std::vector<double> sums(K);
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                productElementParts(n, i, k, P, Q, parts);
                zlSumKvertInPlace(K, parts.data(), int(parts.size()), sums.data());
                for (int r = 0; r < K; ++r)
                    out[r][std::size_t(i) * n + k] = sums[r];
            }
    }
}

void zlProductKRoundValues(int n, int K, const std::vector<const double*>& P,
                           const std::vector<const double*>& Q, double* out)
{
    if (K < 1 || n <= 0)
        return;
    if (K <= 2) {
        // Sum2 rounded: the plain sum of the errors, then the leading part last.
        const SplitFactors q = splitAll(n, Q);
#pragma omp parallel
        {
            std::vector<double> lead(n), tail(n);
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                productRowShort(n, K, i, P, Q, q, lead.data(), tail.data());
                for (int k = 0; k < n; ++k)
                    out[std::size_t(i) * n + k] = K == 1 ? lead[k] : tail[k] + lead[k];
            }
        }
        return;
    }
#pragma omp parallel
    {
        std::vector<double> parts;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                productElementParts(n, i, k, P, Q, parts);
                out[std::size_t(i) * n + k] = zlSumKInPlace(K, parts.data(), int(parts.size()));
            }
    }
}

int zlInvertAccurateValues(int n, const double* A, double* R0, double* R1, zlHost* progress)
{
    if (n <= 0)
        return 0;
    const std::size_t count = std::size_t(n) * n;
    double squares = 0.0;
    for (std::size_t at = 0; at < count; ++at)
        squares += A[at] * A[at];
    const double a = std::sqrt(squares);

    std::vector<double> S(count), X(count, 0.0), R(count, 0.0), tmp0(count), tmp1(count);
    for (std::size_t at = 0; at < count; ++at)
        S[at] = A[at] / a;
    for (int i = 0; i < n; ++i)
        R[std::size_t(i) * n + i] = 1.0 / a;

    // First approximate inverse R = inv(A / a) / a.
    if (zlInvertLuValues(n, S.data(), X.data()) != 0)
        return zlINVERSE_ERROR;
    progressValue(progress, 46);
    zlProductKValues(n, 1, {X.data()}, {R.data()}, {tmp0.data()});
    R.swap(tmp0);
    progressValue(progress, 93);

    // One refinement: S = R A from twice-working-precision sums, R = inv(S) R as two parts.
    zlProductKRoundValues(n, 2, {R.data()}, {A}, S.data());
    progressValue(progress, 139);
    if (zlInvertLuValues(n, S.data(), X.data()) != 0)
        return zlINVERSE_ERROR;
    progressValue(progress, 186);
    zlProductKValues(n, 2, {X.data()}, {R.data()}, {tmp0.data(), tmp1.data()});
    progressValue(progress, 232);

    for (std::size_t at = 0; at < count; ++at)
        zlTwoSum(tmp0[at], tmp1[at], R0[at], R1[at]);
    return 0;
}
