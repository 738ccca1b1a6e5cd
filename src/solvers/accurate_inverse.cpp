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

// Eight doubles for the products: the compiler maps them onto the vector unit of each clone.
// All arithmetic on them is element-wise, so every lane gets the bits of the scalar expression.
typedef double V8 __attribute__((vector_size(64)));

constexpr int kProductLanes = 8;
// Rows of one product tile, and column panels of one product task.
constexpr int kTileRows = 4;
constexpr int kTaskPanels = 16;

inline void load8(V8& v, const double* p)
{
    __builtin_memcpy(&v, p, sizeof v);
}

inline void store8(double* p, const V8& v)
{
    __builtin_memcpy(p, &v, sizeof v);
}

// Q in column panels of eight: panel t, row l, lane c holds Q(l, 8t + c), zero past the last
// column, so that a tile walks its summation index through contiguous memory.
std::vector<double> columnPanels(int n, const double* a)
{
    const int panels = (n + kProductLanes - 1) / kProductLanes;
    std::vector<double> out(std::size_t(panels) * n * kProductLanes, 0.0);
#pragma omp parallel for schedule(static) if (n >= kParallelOrder)
    for (int t = 0; t < panels; ++t)
        for (int l = 0; l < n; ++l)
            for (int c = 0; c < kProductLanes && t * kProductLanes + c < n; ++c)
                out[(std::size_t(t) * n + l) * kProductLanes + c] =
                    a[std::size_t(l) * n + t * kProductLanes + c];
    return out;
}

struct TileInput {
    int n;
    bool twoParts;
    const std::vector<const double*>* P;
    const std::vector<std::vector<double>>* qPanels;
};

// Rows[0 .. 3] against column panel t. Each element receives its parts in the order of its part
// list (summation index, then matrix of P, then matrix of Q, product before error): with two
// parts a running TwoSum sweep keeps the leading part and sums the errors in order; with one part
// the parts are summed plainly. The error of a product is its fused remainder a b - p, which is
// exact (the same value as Dekker's splitting). acc receives lead and tail of each row in turn.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
productTile(const TileInput& in, const int* rows, int t, double* acc)
{
    const int n = in.n;
    V8 lead[kTileRows] = {}, tail[kTileRows] = {};
    for (int l = 0; l < n; ++l) {
        for (std::size_t m = 0; m < in.P->size(); ++m) {
            const double* pm = (*in.P)[m];
            double a[kTileRows];
            for (int r = 0; r < kTileRows; ++r)
                a[r] = pm[std::size_t(rows[r]) * n + l];
            for (const std::vector<double>& q : *in.qPanels) {
                V8 b;
                load8(b, &q[(std::size_t(t) * n + l) * kProductLanes]);
#pragma GCC unroll 4
                for (int r = 0; r < kTileRows; ++r) {
                    const V8 p = a[r] * b;
                    V8 e;
                    for (int c = 0; c < kProductLanes; ++c)
                        e[c] = __builtin_fma(a[r], b[c], -p[c]);
                    if (!in.twoParts) {
                        lead[r] = (lead[r] + p) + e;
                        continue;
                    }
                    V8 s = p + lead[r], z = s - p;
                    tail[r] = tail[r] + ((p - (s - z)) + (lead[r] - z));
                    lead[r] = e + s;
                    z = lead[r] - e;
                    tail[r] = tail[r] + ((e - (lead[r] - z)) + (s - z));
                }
            }
        }
    }
    for (int r = 0; r < kTileRows; ++r) {
        store8(acc + 2 * r * kProductLanes, lead[r]);
        store8(acc + (2 * r + 1) * kProductLanes, tail[r]);
    }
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
    std::vector<std::vector<double>> qPanels;
    for (const double* qo : Q)
        qPanels.push_back(columnPanels(n, qo));
    in.qPanels = &qPanels;

    // Tasks of four rows against a group of panels, the groups outermost, so that the threads
    // working at the same time share the group's panels in the cache; no task waits on another.
    const int panels = (n + kProductLanes - 1) / kProductLanes;
    const int groups = (panels + kTaskPanels - 1) / kTaskPanels;
    const int rowTiles = (n + kTileRows - 1) / kTileRows;
    const int tasks = groups * rowTiles;
#pragma omp parallel if (n >= kParallelOrder)
    {
        alignas(64) double acc[2 * kTileRows * kProductLanes];
#pragma omp for schedule(dynamic, 4)
        for (int task = 0; task < tasks; ++task) {
            const int g = task / rowTiles;
            const int i0 = (task % rowTiles) * kTileRows;
            // Rows past the last repeat it: their sums are never stored.
            int rows[kTileRows];
            for (int r = 0; r < kTileRows; ++r)
                rows[r] = std::min(n - 1, i0 + r);
            const int tEnd = std::min(panels, (g + 1) * kTaskPanels);
            for (int t = g * kTaskPanels; t < tEnd; ++t) {
                productTile(in, rows, t, acc);
                for (int r = 0; r < kTileRows && i0 + r < n; ++r)
                    for (int c = 0; c < kProductLanes && t * kProductLanes + c < n; ++c)
                        store(i0 + r, t * kProductLanes + c, acc[2 * r * kProductLanes + c],
                              acc[(2 * r + 1) * kProductLanes + c]);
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
constexpr int kSolveColumns = kSolveVectors * kProductLanes;

// Columns c0 .. c0+63 of the inverse from the unit lower and upper factors held in M: forward
// solve of the unit vectors (the entries above each unit are zero, and the forward sums start at
// row c0 since the terms above add nothing: they are exact zeros), then the backward solve. x
// holds n rows of 64 lanes. Every lane gets the bits of its own column's scalar substitution.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void solveColumns(int n, const double* M,
                                                                                      int c0, double* x)
{
    constexpr int G = kSolveVectors;
    for (int j = 0; j < c0; ++j)
        for (int g = 0; g < G; ++g)
            store8(x + std::size_t(j) * kSolveColumns + g * kProductLanes, V8{});
    for (int j = c0; j < n; ++j) {
        const double* rowJ = M + std::size_t(j) * n;
        V8 t[G] = {};
        if (j < c0 + kSolveColumns)
            t[(j - c0) / kProductLanes][(j - c0) % kProductLanes] = 1.0;
        for (int k = c0; k < j; ++k) {
            const double m = rowJ[k];
            const double* xk = x + std::size_t(k) * kSolveColumns;
            for (int g = 0; g < G; ++g) {
                V8 v;
                load8(v, xk + g * kProductLanes);
                t[g] = t[g] - m * v;
            }
        }
        for (int g = 0; g < G; ++g)
            store8(x + std::size_t(j) * kSolveColumns + g * kProductLanes, t[g]);
    }
    for (int j = n - 1; j >= 0; --j) {
        const double* rowJ = M + std::size_t(j) * n;
        V8 t[G];
        for (int g = 0; g < G; ++g)
            load8(t[g], x + std::size_t(j) * kSolveColumns + g * kProductLanes);
        for (int l = j + 1; l < n; ++l) {
            const double m = rowJ[l];
            const double* xl = x + std::size_t(l) * kSolveColumns;
            for (int g = 0; g < G; ++g) {
                V8 v;
                load8(v, xl + g * kProductLanes);
                t[g] = t[g] - m * v;
            }
        }
        for (int g = 0; g < G; ++g)
            store8(x + std::size_t(j) * kSolveColumns + g * kProductLanes, t[g] / rowJ[j]);
    }
}

// Columns of one panel of the LU elimination, and of one piece of its rows of U.
constexpr int kLuPanel = 64;
constexpr int kLuColumns = 256;

// row[0 .. count-1] -= l u[0 .. count-1], element by element.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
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
        // The panel's own rows: pivots and multipliers within the panel's columns, then their
        // rows of U to the last column, shared out by columns.
        for (int f = f0; f < f1; ++f) {
            const double* rowF = m + std::size_t(f) * n;
            const double pivot = rowF[f];
            if (!(std::fabs(pivot) >= kPivotThreshold))
                return zlCalcErrorInverse;
            for (int i = f + 1; i < f1; ++i) {
                double* rowI = m + std::size_t(i) * n;
                const double l = rowI[f] / pivot;
                rowI[f] = l;
                for (int j = f + 1; j < f1; ++j)
                    rowI[j] -= l * rowF[j];
            }
        }
        const int pieces = (n - f1 + kLuColumns - 1) / kLuColumns;
#pragma omp parallel for schedule(dynamic, 1) if (n - f1 >= kParallelOrder)
        for (int piece = 0; piece < pieces; ++piece) {
            const int j0 = f1 + piece * kLuColumns;
            const int width = std::min(kLuColumns, n - j0);
            for (int f = f0; f < f1; ++f)
                for (int i = f + 1; i < f1; ++i)
                    subtractRow(m + std::size_t(i) * n + j0, m + std::size_t(f) * n + j0, width,
                                m[std::size_t(i) * n + f]);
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
