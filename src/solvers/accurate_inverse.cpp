// The accurate inverse: LU inversion, K-fold products and the two-step refinement.
#include "solvers/accurate_inverse.h"

#include "foundation/host.h"
#include "solvers/dense_matrix.h"
#include "solvers/exact_arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// Below this order the kernels run on the calling thread: forking costs more than the work.
constexpr int kParallelOrder = 48;

// The pivot threshold is a single-precision constant widened to double.
const double kPivotThreshold = double(1e-25f);

// Four doubles that the compiler maps onto the widest vector unit it is allowed to use. All
// arithmetic on them is element-wise, so every lane gets the bits of the scalar expression.
typedef double V4 __attribute__((vector_size(32)));

constexpr int kLanes = 4;

// Helpers take vectors by reference: a vector passed by value would change the calling
// convention between the plain and the wide clones.
inline void load4(V4& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

inline void store4(double* p, const V4& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// The factors of a product, split once: P row-major with the Dekker halves beside it, and Q in
// column panels of four (panel t, row l, lane c holds Q(l, 4t + c), zero past the last column),
// so that a tile walks its summation index through contiguous memory.
struct SplitMatrix {
    std::vector<double> value, hi, lo;
};

SplitMatrix splitRows(int n, const double* a)
{
    SplitMatrix s;
    const std::size_t count = std::size_t(n) * n;
    s.hi.resize(count);
    s.lo.resize(count);
#pragma omp parallel for schedule(static) if (n >= kParallelOrder)
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const std::size_t at = std::size_t(r) * n + c;
            zlSplit(a[at], s.hi[at], s.lo[at]);
        }
    return s;
}

SplitMatrix splitPanels(int n, const double* a)
{
    SplitMatrix s;
    const int panels = (n + kLanes - 1) / kLanes;
    const std::size_t count = std::size_t(panels) * n * kLanes;
    s.value.assign(count, 0.0);
    s.hi.assign(count, 0.0);
    s.lo.assign(count, 0.0);
#pragma omp parallel for schedule(static) if (n >= kParallelOrder)
    for (int t = 0; t < panels; ++t)
        for (int l = 0; l < n; ++l)
            for (int c = 0; c < kLanes && t * kLanes + c < n; ++c) {
                const std::size_t at = (std::size_t(t) * n + l) * kLanes + c;
                s.value[at] = a[std::size_t(l) * n + t * kLanes + c];
                zlSplit(s.value[at], s.hi[at], s.lo[at]);
            }
    return s;
}

struct TileInput {
    int n;
    bool twoParts;
    const std::vector<const double*>* P;
    const std::vector<SplitMatrix>* pSplit;
    const std::vector<SplitMatrix>* qPanels;
};

// Rows i0 and i1 against column panel t. Each element receives its parts in the order of its part
// list (summation index, then matrix of P, then matrix of Q, product before error): with two
// parts a running TwoSum sweep keeps the leading part and sums the errors in order; with one
// part the parts are summed plainly. acc receives lead and tail of row i0, then of row i1.
__attribute__((target_clones("avx2", "default"))) void productTile(const TileInput& in, int i0, int i1, int t,
                                                                   double* acc)
{
    const int n = in.n;
    V4 lead0 = {}, tail0 = {}, lead1 = {}, tail1 = {};
    for (int l = 0; l < n; ++l) {
        for (std::size_t m = 0; m < in.P->size(); ++m) {
            const double* pm = (*in.P)[m];
            const SplitMatrix& ps = (*in.pSplit)[m];
            const std::size_t at0 = std::size_t(i0) * n + l, at1 = std::size_t(i1) * n + l;
            const double a0 = pm[at0], a0Hi = ps.hi[at0], a0Lo = ps.lo[at0];
            const double a1 = pm[at1], a1Hi = ps.hi[at1], a1Lo = ps.lo[at1];
            for (const SplitMatrix& q : *in.qPanels) {
                const std::size_t at = (std::size_t(t) * n + l) * kLanes;
                V4 b, bHi, bLo;
                load4(b, &q.value[at]);
                load4(bHi, &q.hi[at]);
                load4(bLo, &q.lo[at]);
                const V4 p0 = a0 * b, p1 = a1 * b;
                const V4 e0 = a0Lo * bLo - (((p0 - a0Hi * bHi) - a0Hi * bLo) - a0Lo * bHi);
                const V4 e1 = a1Lo * bLo - (((p1 - a1Hi * bHi) - a1Hi * bLo) - a1Lo * bHi);
                if (!in.twoParts) {
                    lead0 = (lead0 + p0) + e0;
                    lead1 = (lead1 + p1) + e1;
                    continue;
                }
                V4 s = p0 + lead0, z = s - p0;
                tail0 = tail0 + ((p0 - (s - z)) + (lead0 - z));
                lead0 = e0 + s;
                z = lead0 - e0;
                tail0 = tail0 + ((e0 - (lead0 - z)) + (s - z));
                s = p1 + lead1;
                z = s - p1;
                tail1 = tail1 + ((p1 - (s - z)) + (lead1 - z));
                lead1 = e1 + s;
                z = lead1 - e1;
                tail1 = tail1 + ((e1 - (lead1 - z)) + (s - z));
            }
        }
    }
    store4(acc, lead0);
    store4(acc + kLanes, tail0);
    store4(acc + 2 * kLanes, lead1);
    store4(acc + 3 * kLanes, tail1);
}

// One- or two-part product (sum P)(sum Q); store(i, k, lead, tail) receives every element.
template <class Store>
void productShort(int n, int K, const std::vector<const double*>& P, const std::vector<const double*>& Q,
                  Store store)
{
    TileInput in;
    in.n = n;
    in.twoParts = K == 2;
    in.P = &P;
    std::vector<SplitMatrix> pSplit, qPanels;
    for (const double* pm : P)
        pSplit.push_back(splitRows(n, pm));
    for (const double* qo : Q)
        qPanels.push_back(splitPanels(n, qo));
    in.pSplit = &pSplit;
    in.qPanels = &qPanels;

    // Panels are taken in groups, so that a pair of rows of P is reused from the cache across a
    // group while the group's panels are shared by all threads.
    const int panels = (n + kLanes - 1) / kLanes;
    const int group = 8;
    const int pairs = (n + 1) / 2;
#pragma omp parallel if (n >= kParallelOrder)
    {
        double acc[4 * kLanes];
        for (int t0 = 0; t0 < panels; t0 += group) {
#pragma omp for schedule(static)
            for (int pair = 0; pair < pairs; ++pair) {
                const int i0 = 2 * pair;
                const int i1 = i0 + 1 < n ? i0 + 1 : i0;
                for (int t = t0; t < t0 + group && t < panels; ++t) {
                    productTile(in, i0, i1, t, acc);
                    for (int c = 0; c < kLanes && t * kLanes + c < n; ++c) {
                        store(i0, t * kLanes + c, acc[c], acc[kLanes + c]);
                        if (i1 != i0)
                            store(i1, t * kLanes + c, acc[2 * kLanes + c], acc[3 * kLanes + c]);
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

// Columns of the inverse solved together: M is read once per group of this many columns.
constexpr int kSolveVectors = 8;
constexpr int kSolveColumns = kSolveVectors * kLanes;

// Columns c0 .. c0+31 of the inverse from the unit lower and upper factors held in M: forward
// solve of the unit vectors (the entries above each unit are zero, and the forward sums start at
// row c0 since the terms above add nothing: they are exact zeros), then the backward solve. x
// holds n rows of 32 lanes. Every lane gets the bits of its own column's scalar substitution.
__attribute__((target_clones("avx2", "default"))) void solveColumns(int n, const double* M, int c0, double* x)
{
    constexpr int G = kSolveVectors;
    for (int j = 0; j < c0; ++j)
        for (int g = 0; g < G; ++g)
            store4(x + std::size_t(j) * kSolveColumns + g * kLanes, V4{});
    for (int j = c0; j < n; ++j) {
        const double* rowJ = M + std::size_t(j) * n;
        V4 t[G] = {};
        if (j < c0 + kSolveColumns)
            t[(j - c0) / kLanes][(j - c0) % kLanes] = 1.0;
        for (int k = c0; k < j; ++k) {
            const double m = rowJ[k];
            const double* xk = x + std::size_t(k) * kSolveColumns;
            for (int g = 0; g < G; ++g) {
                V4 v;
                load4(v, xk + g * kLanes);
                t[g] = t[g] - m * v;
            }
        }
        for (int g = 0; g < G; ++g)
            store4(x + std::size_t(j) * kSolveColumns + g * kLanes, t[g]);
    }
    for (int j = n - 1; j >= 0; --j) {
        const double* rowJ = M + std::size_t(j) * n;
        V4 t[G];
        for (int g = 0; g < G; ++g)
            load4(t[g], x + std::size_t(j) * kSolveColumns + g * kLanes);
        for (int l = j + 1; l < n; ++l) {
            const double m = rowJ[l];
            const double* xl = x + std::size_t(l) * kSolveColumns;
            for (int g = 0; g < G; ++g) {
                V4 v;
                load4(v, xl + g * kLanes);
                t[g] = t[g] - m * v;
            }
        }
        for (int g = 0; g < G; ++g)
            store4(x + std::size_t(j) * kSolveColumns + g * kLanes, t[g] / rowJ[j]);
    }
}

// Columns of one panel of the LU elimination.
constexpr int kLuPanel = 64;

// row[0 .. count-1] -= l u[0 .. count-1], element by element.
__attribute__((target_clones("avx2", "default"))) void
subtractRow(double* __restrict row, const double* __restrict u, int count, double l)
{
    for (int j = 0; j < count; ++j)
        row[j] -= l * u[j];
}

void progressValue(zlHost* host, int value)
{
    if (host)
        host->progress(zlPROGRESS_SET, value);
}

} // namespace

int zlInvertLuValues(int n, const double* A, double* X)
{
    // Right-looking elimination without pivoting in panels of kLuPanel columns. Every entry takes
    // its updates one by one in increasing k, the order of the unblocked elimination (and of the
    // Doolittle sums), so the bits do not depend on the panel width or the thread count; the
    // panel keeps the rows of U it applies in the cache while each trailing row takes all of
    // them, instead of one sweep of the whole trailing matrix per column.
    std::vector<double> M(A, A + std::size_t(n) * n);
    double* m = M.data();
    for (int f0 = 0; f0 < n; f0 += kLuPanel) {
        const int f1 = std::min(n, f0 + kLuPanel);
        // The panel's own rows: pivots, their multipliers and their rows of U to the last column.
        for (int f = f0; f < f1; ++f) {
            const double* rowF = m + std::size_t(f) * n;
            const double pivot = rowF[f];
            if (!(std::fabs(pivot) >= kPivotThreshold))
                return zlCalcErrorInverse;
            for (int i = f + 1; i < f1; ++i) {
                double* rowI = m + std::size_t(i) * n;
                const double l = rowI[f] / pivot;
                rowI[f] = l;
                for (int j = f + 1; j < n; ++j)
                    rowI[j] -= l * rowF[j];
            }
        }
        // The rows below: their multipliers of the panel's columns, then all of the panel's
        // updates of the trailing columns.
#pragma omp parallel for schedule(dynamic, 8) if (n - f1 >= kParallelOrder)
        for (int i = f1; i < n; ++i) {
            double* rowI = m + std::size_t(i) * n;
            for (int f = f0; f < f1; ++f) {
                const double* rowF = m + std::size_t(f) * n;
                const double l = rowI[f] / rowF[f];
                rowI[f] = l;
                for (int j = f + 1; j < f1; ++j)
                    rowI[j] -= l * rowF[j];
            }
            for (int f = f0; f < f1; ++f)
                subtractRow(rowI + f1, m + std::size_t(f) * n + f1, n - f1, rowI[f]);
        }
    }
    const int groups = (n + kSolveColumns - 1) / kSolveColumns;
#pragma omp parallel if (n >= kParallelOrder)
    {
        std::vector<double> x(std::size_t(n) * kSolveColumns);
        // Groups differ in cost (the forward solve starts at the group's first column) and are
        // handed out one at a time.
#pragma omp for schedule(dynamic, 1)
        for (int g = 0; g < groups; ++g) {
            const int c0 = g * kSolveColumns;
            solveColumns(n, M.data(), c0, x.data());
            const int width = std::min(kSolveColumns, n - c0);
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < width; ++c)
                    X[std::size_t(j) * n + c0 + c] = x[std::size_t(j) * kSolveColumns + c];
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
        productShort(n, K, P, Q, [&](int i, int k, double lead, double tail) {
            out[0][std::size_t(i) * n + k] = lead;
            if (K == 2)
                out[1][std::size_t(i) * n + k] = tail;
        });
        return;
    }
#pragma omp parallel if (n >= kParallelOrder)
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
        productShort(n, K, P, Q, [&](int i, int k, double lead, double tail) {
            out[std::size_t(i) * n + k] = K == 1 ? lead : tail + lead;
        });
        return;
    }
#pragma omp parallel if (n >= kParallelOrder)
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
        return zlCalcErrorInverse;
    progressValue(progress, 46);
    // X R with R = I / a: a one-part product whose only non-zero term per element is
    // X(i, k) (1 / a); its sum (the rounded product plus its exact error) is the rounded product,
    // and an element of only zero terms is +0.
    const double inverse = 1.0 / a;
    for (std::size_t at = 0; at < count; ++at) {
        const double p = X[at] * inverse;
        tmp0[at] = p == 0.0 ? 0.0 : p;
    }
    R.swap(tmp0);
    progressValue(progress, 93);

    // One refinement: S = R A from twice-working-precision sums, R = inv(S) R as two parts.
    zlProductKRoundValues(n, 2, {R.data()}, {A}, S.data());
    progressValue(progress, 139);
    if (zlInvertLuValues(n, S.data(), X.data()) != 0)
        return zlCalcErrorInverse;
    progressValue(progress, 186);
    zlProductKValues(n, 2, {X.data()}, {R.data()}, {tmp0.data(), tmp1.data()});
    progressValue(progress, 232);

    for (std::size_t at = 0; at < count; ++at)
        zlTwoSum(tmp0[at], tmp1[at], R0[at], R1[at]);
    return 0;
}

int zlInvertAccurate(int n, const zlDenseMatrix& A, std::vector<std::unique_ptr<zlDenseMatrix>>& out,
                     zlHost* progress)
{
    auto fits = [n](const zlDenseMatrix& m) {
        return m.rows == n && m.cols == n && m.values.size() == std::size_t(n) * n;
    };
    if (n < 0 || !fits(A) || out.empty() || !out[0] || !fits(*out[0]))
        return zlCalcErrorInverse;
    std::unique_ptr<zlDenseMatrix> correction(new zlDenseMatrix(n, n));
    const int code = zlInvertAccurateValues(n, A.values.data(), out[0]->values.data(),
                                            correction->values.data(), progress);
    if (code != 0)
        return code;
    out.resize(1);
    out.push_back(std::move(correction));
    return 0;
}
