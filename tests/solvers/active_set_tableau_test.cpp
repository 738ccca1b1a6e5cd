// The active set's pivoting tableau: the blocked product bit for bit against the fused sum
// written out, on every vector unit of the machine, and the swept tableau against the inverse of
// the free block computed independently.
#include "contact_generator.h"

#include "solvers/active_set_tableau.h"
#include "solvers/thread_count_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

std::vector<int> availableUnits()
{
    std::vector<int> units{2};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        units.push_back(1);
    if (__builtin_cpu_supports("avx512f"))
        units.push_back(0);
    return units;
}

struct ProductCase {
    int rows;
    int cols;
    int depth;
    int zeroBelow; // 0, 1 (a lower triangular in (k, i)), 2 (a = b, one lower triangular matrix)
    bool upperOnly;
    bool overwrite = false; // c = a b: the computed elements' sums start at zero, not at c
};

} // namespace

// Edge tiles (sizes off the 14 x 16 tile), several passes over the depth, the skipped products of
// triangular operands (also across passes, where the pass covers only the rows and columns not yet
// all zero), several row and column blocks and the upper tiles alone, on one thread and on four:
// every element is the fused sum in increasing k. Overwriting, the sums start at zero whatever c
// held (a tile first computed in a later pass too) and the tiles left out keep c's values.
TEST(ActiveSetTableau, ProductIsTheFusedSumOnEveryVectorUnit)
{
    const ProductCase cases[] = {
        {8, 16, 5, 0, false},           {13, 21, 7, 0, false},          {70, 45, 300, 0, false},
        {37, 37, 37, 1, false},         {150, 150, 150, 2, true},       {29, 61, 140, 0, true},
        {300, 300, 300, 2, true},       {270, 40, 270, 1, false},       {12, 16, 1, 0, false},
        {110, 600, 260, 0, false},      {121, 121, 600, 2, false},      {70, 45, 300, 0, false, true},
        {300, 300, 300, 2, true, true}, {270, 40, 270, 1, false, true}, {121, 121, 600, 2, false, true},
        {29, 61, 140, 0, true, true},   {14, 16, 3, 0, false},          {15, 17, 9, 0, false},
    };
    zlTestRandom random(17);
    for (const ProductCase& pc : cases) {
        const int as = pc.zeroBelow == 2 ? pc.cols : pc.rows;
        const int bs = pc.cols;
        std::vector<double> a(static_cast<std::size_t>(pc.depth) * as),
            b(static_cast<std::size_t>(pc.depth) * bs);
        for (double& v : a)
            v = random.uniform(-1.0, 1.0);
        for (double& v : b)
            v = random.uniform(-1.0, 1.0);
        if (pc.zeroBelow >= 1)
            for (int k = 0; k < pc.depth; ++k)
                for (int i = k + 1; i < as; ++i)
                    a[static_cast<std::size_t>(k) * as + i] = 0.0;
        if (pc.zeroBelow == 2)
            b = a;
        const int ldc = (pc.cols + 15) / 16 * 16;
        const int rowsRoom = (pc.rows + 7) / 8 * 8;
        std::vector<double> start(static_cast<std::size_t>(rowsRoom) * ldc);
        for (double& v : start)
            v = random.uniform(1.0, 2.0);
        for (int unit : availableUnits())
            for (int threads : {1, 4}) {
                SCOPED_TRACE("case " + std::to_string(pc.rows) + "x" + std::to_string(pc.cols) + "x" +
                             std::to_string(pc.depth) + " unit " + std::to_string(unit) + " threads " +
                             std::to_string(threads));
                zlThreadCountScope scope(threads);
                std::vector<double> c = start;
                zlAsmTileProduct(pc.rows, pc.cols, pc.depth, a.data(), as, pc.rows, b.data(), bs, pc.cols,
                                 c.data(), ldc, pc.zeroBelow, pc.upperOnly, unit, pc.overwrite);
                int wrong = 0;
                for (int i = 0; i < pc.rows; ++i)
                    for (int j = 0; j < pc.cols; ++j) {
                        double expected = start[static_cast<std::size_t>(i) * ldc + j];
                        const bool computed =
                            !pc.upperOnly || j / zlAsmTileCols * zlAsmTileCols + zlAsmTileCols >
                                                 i / zlAsmTileRows * zlAsmTileRows;
                        if (computed && pc.overwrite)
                            expected = 0.0;
                        if (computed)
                            for (int k = 0; k < pc.depth; ++k)
                                expected = std::fma(a[static_cast<std::size_t>(k) * as + i],
                                                    b[static_cast<std::size_t>(k) * bs + j], expected);
                        wrong += c[static_cast<std::size_t>(i) * ldc + j] != expected ? 1 : 0;
                    }
                EXPECT_EQ(wrong, 0);
            }
    }
}

// A = M M^T + alpha I of order 40, T started from a J with J^T J = A^-1 (the inverse of a
// Cholesky factor, formed here independently) and swept on 23 unknowns in two orders, so
// that the pending pivots are applied in several blocked updates: the free block of T is
// (A_FF)^-1, the active-free block -A_AF (A_FF)^-1, and the sum over the free rows is T x.
TEST(ActiveSetTableau, SweptTableauHoldsTheInverseOfTheFreeBlock)
{
    const int n = 40;
    zlTestRandom random(5);
    const std::vector<double> a = zlRandomSpd(random, n, 0.5);
    // Cholesky A = L L^T and J = L^-1 (lower triangular), in long double.
    std::vector<long double> l(static_cast<std::size_t>(n) * n, 0.0L);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            long double s = a[static_cast<std::size_t>(i) * n + j];
            for (int k = 0; k < j; ++k)
                s -= l[static_cast<std::size_t>(i) * n + k] * l[static_cast<std::size_t>(j) * n + k];
            l[static_cast<std::size_t>(i) * n + j] =
                i == j ? std::sqrt(s) : s / l[static_cast<std::size_t>(j) * n + j];
        }
    std::vector<double> jInv(static_cast<std::size_t>(n) * n, 0.0);
    for (int c = 0; c < n; ++c) {
        std::vector<long double> x(n, 0.0L);
        for (int i = c; i < n; ++i) {
            long double s = i == c ? 1.0L : 0.0L;
            for (int k = c; k < i; ++k)
                s -= l[static_cast<std::size_t>(i) * n + k] * x[k];
            x[i] = s / l[static_cast<std::size_t>(i) * n + i];
        }
        for (int i = 0; i < n; ++i)
            jInv[static_cast<std::size_t>(i) * n + c] = static_cast<double>(x[i]);
    }

    // Scrambled, and from the last unknown down, which leaves whole tiles of free unknowns.
    for (bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "from the last unknown");
        zlAsmTableau tableau;
        tableau.start(n, jInv.data());
        std::vector<char> active(n, 0);
        std::vector<double> column(n);
        for (int s = 0; s < 23; ++s) {
            const int k = scrambled ? (7 * s + 3) % n : n - 1 - s;
            tableau.column(k, column.data());
            ASSERT_GT(column[k], 0.0);
            tableau.pivot(k, column.data());
            active[k] = 1;
        }
        std::vector<int> freeList, activeList;
        for (int i = 0; i < n; ++i)
            (active[i] ? activeList : freeList).push_back(i);
        const int nf = static_cast<int>(freeList.size());
        std::vector<double> aff(static_cast<std::size_t>(nf) * nf);
        for (int i = 0; i < nf; ++i)
            for (int j = 0; j < nf; ++j)
                aff[static_cast<std::size_t>(i) * nf + j] =
                    a[static_cast<std::size_t>(freeList[i]) * n + freeList[j]];
        const std::vector<double> inverse = zlReferenceInverse(nf, aff);

        // Expected column of free unknown c: (A_FF)^-1 on the free rows, -A_AF (A_FF)^-1 on the
        // active ones.
        auto expectedColumn = [&](int fc) {
            std::vector<double> e(n, 0.0);
            for (int i = 0; i < nf; ++i)
                e[freeList[i]] = inverse[static_cast<std::size_t>(i) * nf + fc];
            for (int r : activeList) {
                long double s = 0.0L;
                for (int i = 0; i < nf; ++i)
                    s -= static_cast<long double>(a[static_cast<std::size_t>(r) * n + freeList[i]]) *
                         inverse[static_cast<std::size_t>(i) * nf + fc];
                e[r] = static_cast<double>(s);
            }
            return e;
        };
        double scale = 0.0, worst = 0.0;
        for (int fc = 0; fc < nf; ++fc) {
            tableau.column(freeList[fc], column.data());
            const std::vector<double> e = expectedColumn(fc);
            for (int i = 0; i < n; ++i) {
                scale = std::max(scale, std::fabs(e[i]));
                worst = std::max(worst, std::fabs(column[i] - e[i]));
            }
        }
        EXPECT_LE(worst, 1e-11 * scale);

        tableau.flush();
        // After the update the stored row of a free unknown is its column, the free block included.
        double rowWorst = 0.0;
        std::vector<double> stored(n);
        for (int fc = 0; fc < nf; ++fc) {
            const std::vector<double> e = expectedColumn(fc);
            tableau.storedRow(freeList[fc], stored.data());
            for (int i = 0; i < n; ++i)
                rowWorst = std::max(rowWorst, std::fabs(stored[i] - e[i]));
        }
        EXPECT_LE(rowWorst, 1e-11 * scale);
        std::vector<double> x(n, 0.0), y(n, 0.0), expectedY(n, 0.0);
        for (int fc = 0; fc < nf; ++fc) {
            x[freeList[fc]] = std::cos(1.0 + fc);
            const std::vector<double> e = expectedColumn(fc);
            for (int i = 0; i < n; ++i)
                expectedY[i] += e[i] * x[freeList[fc]];
        }
        tableau.accumulateFreeRows(x.data(), y.data());
        double yScale = 0.0, yWorst = 0.0;
        for (int i = 0; i < n; ++i) {
            yScale = std::max(yScale, std::fabs(expectedY[i]));
            yWorst = std::max(yWorst, std::fabs(y[i] - expectedY[i]));
        }
        EXPECT_LE(yWorst, 1e-11 * yScale);
    }
}

// Nine pending pivots on a tableau of order 600 (sweeps, unsweeps of swept unknowns, entries
// past the last whole block of 32): the columns, one by one and taken together, are the stored
// column with the pivots applied one after another as written out here, bit for bit, on one
// thread and on four. The update then sets the stored rows of the free unknowns: a pivoted free
// unknown's row is its column, the entries at the pivoted unknowns are their columns' entries
// (both copied exactly), the rest is the column to rounding; the same bits on one and four threads.
TEST(ActiveSetTableau, ColumnsTakenTogetherAndTheUpdatedRows)
{
    const int n = 613;
    zlTestRandom random(29);
    std::vector<double> j(static_cast<std::size_t>(n) * n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
            j[static_cast<std::size_t>(r) * n + c] =
                r == c ? random.uniform(1.0, 2.0) : random.uniform(-0.05, 0.05);
    // Sweeps of 3, 517, 40, 610, 250 and 8, unsweeps of 517 and 3, a sweep of 300.
    const int sequence[] = {3, 517, 40, 610, 250, 8, 517, 3, 300};
    std::vector<std::vector<double>> flushed;
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        zlThreadCountScope scope(threads);
        zlAsmTableau tableau;
        ASSERT_TRUE(tableau.start(n, j.data()));
        std::vector<double> started(static_cast<std::size_t>(n) * n);
        for (int c = 0; c < n; ++c)
            tableau.storedRow(c, started.data() + static_cast<std::size_t>(c) * n);
        std::vector<double> column(n);
        std::vector<std::vector<double>> pivotColumns;
        for (int k : sequence) {
            tableau.column(k, column.data());
            tableau.pivot(k, column.data());
            pivotColumns.push_back(column);
        }
        // Column c written out: the started column, then for each pivot (unknown k, pivot p,
        // scaled column w = column / p with w_k = 1) either the column becoming +-w (c = k) or
        // a = out_k, out -= w a when a != 0; then out_k = -1/p or +-a/p.
        auto written = [&](int c) {
            std::vector<double> out(started.begin() + static_cast<std::ptrdiff_t>(c) * n,
                                    started.begin() + static_cast<std::ptrdiff_t>(c + 1) * n);
            std::vector<char> swept(n, 0);
            for (std::size_t s = 0; s < pivotColumns.size(); ++s) {
                const int k = sequence[s];
                const double p = pivotColumns[s][k];
                std::vector<double> w(n);
                for (int i = 0; i < n; ++i)
                    w[i] = pivotColumns[s][i] / p;
                w[k] = 1.0;
                const bool sweep = !swept[k];
                swept[k] = sweep;
                if (c == k) {
                    for (int i = 0; i < n; ++i)
                        out[i] = (sweep ? 1.0 : -1.0) * w[i];
                    out[k] = -1.0 / p;
                } else {
                    const double a = out[k];
                    if (a != 0.0)
                        for (int i = 0; i < n; ++i)
                            out[i] -= w[i] * a;
                    out[k] = sweep ? a / p : -a / p;
                }
            }
            return out;
        };
        std::vector<int> all(n);
        for (int c = 0; c < n; ++c)
            all[c] = c;
        std::vector<double> together(static_cast<std::size_t>(n) * n);
        tableau.columns(all.data(), n, together.data());
        int differ = 0;
        for (int c = 0; c < n; ++c) {
            const std::vector<double> expected = written(c);
            tableau.column(c, column.data());
            for (int i = 0; i < n; ++i) {
                differ += together[static_cast<std::size_t>(c) * n + i] != expected[i] ? 1 : 0;
                differ += column[i] != expected[i] ? 1 : 0;
            }
        }
        EXPECT_EQ(differ, 0);

        tableau.flush();
        std::vector<char> pivoted(n, 0);
        for (int k : sequence)
            pivoted[k] = 1;
        double scale = 0.0, worst = 0.0;
        int copiedWrong = 0;
        std::vector<double> rows, storedRow(n);
        for (int r = 0; r < n; ++r) {
            if (tableau.swept(r))
                continue;
            tableau.storedRow(r, storedRow.data());
            const double* stored = storedRow.data();
            const double* own = together.data() + static_cast<std::size_t>(r) * n;
            for (int i = 0; i < n; ++i) {
                rows.push_back(stored[i]);
                // An entry between two pivoted unknowns with kept rows is stored once: from either column.
                if (pivoted[i] && pivoted[r])
                    copiedWrong +=
                        stored[i] != together[static_cast<std::size_t>(i) * n + r] && stored[i] != own[i] ? 1
                                                                                                          : 0;
                else if (pivoted[i])
                    copiedWrong += stored[i] != together[static_cast<std::size_t>(i) * n + r] ? 1 : 0;
                else if (pivoted[r])
                    copiedWrong += stored[i] != own[i] ? 1 : 0;
                scale = std::max(scale, std::fabs(own[i]));
                worst = std::max(worst, std::fabs(stored[i] - own[i]));
            }
        }
        EXPECT_EQ(copiedWrong, 0);
        EXPECT_LE(worst, 1e-13 * scale);
        flushed.push_back(rows);
    }
    EXPECT_TRUE(flushed[0] == flushed[1]);
}

// Starting again on storage that a run has left dirty (rows filled with NaN here), on the same
// tableau or on one that took its storage over, gives the same bits as the first start, and that
// start is J^T J (summed here in long double): for a lower triangular J of order 613 and a full
// one of order 300 (two passes over the depth).
TEST(ActiveSetTableau, StartOnKeptStorage)
{
    for (int n : {613, 300}) {
        SCOPED_TRACE("order " + std::to_string(n));
        const bool lower = n == 613;
        zlTestRandom random(31 + n);
        std::vector<double> j(static_cast<std::size_t>(n) * n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < (lower ? r + 1 : n); ++c)
                j[static_cast<std::size_t>(r) * n + c] =
                    r == c ? random.uniform(1.0, 2.0) : random.uniform(-0.1, 0.1);
        zlAsmTableau first;
        ASSERT_TRUE(first.start(n, j.data()));
        std::vector<double> started(static_cast<std::size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            first.storedRow(r, started.data() + static_cast<std::size_t>(r) * n);
        double worst = 0.0, scale = 0.0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                long double sum = 0.0L;
                for (int k = 0; k < n; ++k)
                    sum += static_cast<long double>(j[static_cast<std::size_t>(k) * n + r]) *
                           j[static_cast<std::size_t>(k) * n + c];
                scale = std::max(scale, std::fabs(static_cast<double>(sum)));
                worst = std::max(worst, std::fabs(started[static_cast<std::size_t>(r) * n + c] -
                                                  static_cast<double>(sum)));
            }
        EXPECT_LE(worst, 1e-14 * n * scale);
        auto dirty = [n](zlAsmTableau& t) {
            std::vector<double> column(n);
            for (int k : {5, n - 2, n / 2}) {
                t.column(k, column.data());
                t.pivot(k, column.data());
            }
            t.flush();
            const std::vector<double> nan(n, std::numeric_limits<double>::quiet_NaN());
            for (int r = 0; r < n; ++r)
                t.setStoredRow(r, nan.data());
        };
        auto differs = [&](const zlAsmTableau& t) {
            int count = 0;
            std::vector<double> stored(n);
            for (int r = 0; r < n; ++r) {
                t.storedRow(r, stored.data());
                for (int c = 0; c < n; ++c)
                    count += stored[c] != started[static_cast<std::size_t>(r) * n + c] ? 1 : 0;
            }
            return count;
        };
        dirty(first);
        ASSERT_TRUE(first.start(n, j.data()));
        EXPECT_EQ(differs(first), 0);
        dirty(first);
        zlAsmTableau second;
        second.takeStorage(first);
        EXPECT_FALSE(first.started());
        EXPECT_FALSE(second.started());
        ASSERT_TRUE(second.start(n, j.data()));
        EXPECT_EQ(differs(second), 0);
    }
}

// The sum over the free rows on an order large enough to be shared out (1500, the columns in
// pieces that depend on the thread count): the sum of the stored rows (summed here in long double)
// to rounding, and the same bits on one, three and eight threads.
TEST(ActiveSetTableau, SumOverTheFreeRows)
{
    const int n = 1500;
    zlTestRandom random(43);
    std::vector<double> j(static_cast<std::size_t>(n) * n, 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c <= r; ++c)
            j[static_cast<std::size_t>(r) * n + c] =
                r == c ? random.uniform(1.0, 2.0) : random.uniform(-0.02, 0.02);
    zlAsmTableau tableau;
    ASSERT_TRUE(tableau.start(n, j.data()));
    std::vector<double> column(n);
    for (int k : {7, 700, 1499, 350, 1024}) {
        tableau.column(k, column.data());
        tableau.pivot(k, column.data());
    }
    tableau.flush();
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = tableau.swept(i) || i % 5 == 3 ? 0.0 : random.uniform(-1.0, 1.0);
    std::vector<long double> expected(n, 0.0L);
    std::vector<double> stored(n);
    for (int r = 0; r < n; ++r)
        if (x[r] != 0.0) {
            tableau.storedRow(r, stored.data());
            for (int c = 0; c < n; ++c)
                expected[c] += static_cast<long double>(x[r]) * stored[c];
        }
    std::vector<double> first;
    for (int threads : {1, 3, 8}) {
        zlThreadCountScope scope(threads);
        std::vector<double> y(n, 7.0);
        tableau.accumulateFreeRows(x.data(), y.data());
        double worst = 0.0, scale = 0.0;
        for (int c = 0; c < n; ++c) {
            scale = std::max(scale, std::fabs(static_cast<double>(expected[c])));
            worst = std::max(worst, std::fabs(y[c] - static_cast<double>(expected[c])));
        }
        EXPECT_LE(worst, 1e-13 * scale) << threads << " threads";
        if (first.empty())
            first = y;
        EXPECT_TRUE(y == first) << threads << " threads";
    }
}

// Many updates in which unknowns are swept and some swept ones freed again, on orders across the
// tile edges (1040: the entries past the last whole block of 32 follow a whole piece of blocks):
// every column read between the pivots equals the tableau swept step by step on the whole
// matrix, written out here.
TEST(ActiveSetTableau, ManyUpdatesWithFreedUnknowns)
{
    for (int n : {300, 1040}) {
        SCOPED_TRACE("order " + std::to_string(n));
        zlTestRandom random(61 + n);
        std::vector<double> j(static_cast<std::size_t>(n) * n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c <= r; ++c)
                j[static_cast<std::size_t>(r) * n + c] =
                    r == c ? random.uniform(1.0, 2.0) : random.uniform(-0.3, 0.3) / std::sqrt(double(n));
        // The whole tableau, swept literally.
        std::vector<double> t(static_cast<std::size_t>(n) * n, 0.0);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                double s = 0.0;
                for (int k = std::max(r, c); k < n; ++k)
                    s += j[static_cast<std::size_t>(k) * n + r] * j[static_cast<std::size_t>(k) * n + c];
                t[static_cast<std::size_t>(r) * n + c] = s;
            }
        std::vector<char> swept(n, 0);
        auto sweepLiterally = [&](int k) {
            const double p = t[static_cast<std::size_t>(k) * n + k];
            const bool sweep = !swept[k];
            swept[k] = sweep;
            std::vector<double> col(n);
            for (int i = 0; i < n; ++i)
                col[i] = t[static_cast<std::size_t>(i) * n + k];
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    if (a != k && b != k)
                        t[static_cast<std::size_t>(a) * n + b] -= col[a] * col[b] / p;
            for (int i = 0; i < n; ++i)
                if (i != k) {
                    const double v = sweep ? col[i] / p : -col[i] / p;
                    t[static_cast<std::size_t>(i) * n + k] = v;
                    t[static_cast<std::size_t>(k) * n + i] = v;
                }
            t[static_cast<std::size_t>(k) * n + k] = -1.0 / p;
        };
        zlAsmTableau tableau;
        ASSERT_TRUE(tableau.start(n, j.data()));
        std::vector<double> column(n);
        double worst = 0.0, scale = 0.0;
        const int steps = 150;
        for (int s = 0; s < steps; ++s) {
            int k = static_cast<int>(random.uniform(0.0, n - 1e-9));
            if (swept[k] && s % 7 != 3) {
                // Mostly sweeps; every seventh step may free a swept unknown.
                while (swept[k])
                    k = (k + 1) % n;
            }
            if (!swept[k]) {
                tableau.column(k, column.data());
                for (int i = 0; i < n; ++i) {
                    scale = std::max(scale, std::fabs(t[static_cast<std::size_t>(i) * n + k]));
                    worst = std::max(worst, std::fabs(column[i] - t[static_cast<std::size_t>(i) * n + k]));
                }
            } else {
                // The column of a swept unknown, as the active-set method forms it: its free rows'
                // entries from the tableau, the swept ones from the literal tableau.
                tableau.flush();
                for (int i = 0; i < n; ++i)
                    column[i] = swept[i] ? t[static_cast<std::size_t>(i) * n + k] : tableau.entry(i, k);
            }
            tableau.pivot(k, column.data());
            sweepLiterally(k);
        }
        EXPECT_LE(worst, 1e-11 * scale);
    }
}
