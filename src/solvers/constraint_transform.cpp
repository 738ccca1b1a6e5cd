// The change of variables of the general gradient-projection form.
#include "constraint_transform.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

// For a row (-1, 4) this gives 4, and for (-1, -1) it gives -1, which zlExtendPairs rejects.
int leader(const zlIndexPair& p)
{
    return p.first >= 0 ? p.first : p.second;
}

} // namespace

bool zlExtendPairs(const std::vector<zlIndexPair>& pairs, int m, int n, std::vector<zlIndexPair>& rows)
{
    // The constraints keep their positions, so coordinate j of y belongs to constraint j. The
    // caller must supply at least m pairs.
    rows.assign(pairs.begin(), pairs.begin() + m);
    std::vector<char> leads(std::max(0, n), 0);
    for (int j = 0; j < m; ++j) {
        const int u = leader(pairs[j]);
        // Two constraints with the same leader are refused, because marking one unknown twice
        // would leave more than n rows after the unit rows are added.
        if (u < 0 || u >= n || pairs[j].second >= n || leads[u])
            return false;
        leads[u] = 1;
    }
    // With n = 3 and the single constraint (0, 1), unknown 0 leads, so the rows become (0, 1), (1,
    // -1), (2, -1).
    for (int i = 0; i < n; ++i)
        if (!leads[i])
            rows.emplace_back(i, -1);
    return static_cast<int>(rows.size()) == n;
}

zlSparseRows zlGramMatrix(const std::vector<zlIndexPair>& rows)
{
    int unknowns = 0;
    for (const auto& p : rows)
        unknowns = std::max({unknowns, p.first + 1, p.second + 1});
    // The rows that touch each unknown, with their coefficient there.
    std::vector<std::vector<zlSparseEntry>> touching(unknowns);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (rows[i].first >= 0)
            touching[rows[i].first].push_back({i, 1.0});
        if (rows[i].second >= 0)
            touching[rows[i].second].push_back({i, -1.0});
    }
    zlSparseRows gram(rows.size());
    // Row i meets only the rows that share an unknown with it, so no pair of unrelated rows is
    // visited. Rows (0, 1) and (1, -1) give 2 and -1 in the first row, -1 and 1 in the second.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        std::map<int, double> sums;
        for (const auto& [unknown, sign] :
             {std::make_pair(rows[i].first, 1.0), std::make_pair(rows[i].second, -1.0)}) {
            if (unknown < 0)
                continue;
            for (const zlSparseEntry& e : touching[unknown])
                sums[e.index] += sign * e.value;
        }
        // The sums are of +1 and -1 terms, hence exact, and comparing with zero is reliable. The
        // map yields the entries in increasing index order.
        for (const auto& [k, v] : sums)
            if (v != 0.0)
                gram[i].push_back({k, v});
    }
    return gram;
}

bool zlSparseCg(const zlSparseRows& m, const std::vector<double>& r0, std::vector<double>& x)
{
    const int n = static_cast<int>(m.size());
    const int limit = 10 * n + 100;
    x.assign(n, 0.0);
    std::vector<double> r = r0, p = r0, q(n);
    double rr = 0.0;
    for (double v : r)
        rr += v * v;
    // The test is on the squared residual, so the residual norm ends at about 1e-6 or less. A zero
    // right-hand side skips the loop and returns x = 0.
    for (int iteration = 0; rr > 1e-12; ++iteration) {
        if (iteration >= limit || !std::isfinite(rr))
            return false;
        double pq = 0.0;
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (const zlSparseEntry& e : m[i])
                sum += e.value * p[e.index];
            q[i] = sum;
            pq += p[i] * sum;
        }
        const double alpha = rr / pq;
        double next = 0.0;
        for (int i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            // The residual is updated by recurrence rather than recomputed from x, which saves a
            // second matrix product per iteration.
            r[i] -= alpha * q[i];
            next += r[i] * r[i];
        }
        const double beta = next / rr;
        for (int i = 0; i < n; ++i)
            p[i] = r[i] + beta * p[i];
        rr = next;
    }
    // A NaN in rr makes the loop condition false and ends the loop like convergence; this check
    // tells the two apart.
    return std::isfinite(rr);
}

bool zlInverseTransform(const std::vector<zlIndexPair>& rows, zlSparseRows& t)
{
    const int n = static_cast<int>(rows.size());
    const zlSparseRows gram = zlGramMatrix(rows);
    t.assign(n, {});
    std::vector<double> unit(n, 0.0), z, column(n);
    // Each pass solves (A A^T) z = e_k and then forms A^T z, which is column k of T. For rows (0,
    // 1) and (1, -1), k = 1 gives z = (1, 2) and the column (1, 1). On failure t keeps the columns
    // finished so far.
    for (int k = 0; k < n; ++k) {
        unit[k] = 1.0;
        const bool ok = zlSparseCg(gram, unit, z);
        unit[k] = 0.0;
        if (!ok)
            return false;
        std::fill(column.begin(), column.end(), 0.0);
        for (int i = 0; i < n; ++i) {
            if (rows[i].first >= 0)
                column[rows[i].first] += z[i];
            if (rows[i].second >= 0)
                column[rows[i].second] -= z[i];
        }
        for (int u = 0; u < n; ++u)
            if (std::fabs(column[u]) >= 1e-15)
                t[k].push_back({u, column[u]});
    }
    return true;
}

void zlTransformedMatrix(const std::vector<int>& blockSizes,
                         const std::vector<std::unique_ptr<zlDenseMatrix>>& blocks, const zlSparseRows& t,
                         zlDenseMatrix& q)
{
    const int n = static_cast<int>(t.size());
    q = zlDenseMatrix(n, n);
    // Block and block start of each unknown.
    std::vector<int> blockOf(n, -1), start(n, 0);
    for (int b = 0, o = 0; b < static_cast<int>(blockSizes.size()); o += blockSizes[b], ++b)
        for (int k = 0; k < blockSizes[b] && o + k < n; ++k) {
            blockOf[o + k] = b;
            start[o + k] = o;
        }
    std::vector<double> p(n);
    // p becomes H times column i of T, block by block; its products with columns k <= i then fill
    // both triangles, which relies on the blocks being symmetric.
    for (int i = 0; i < n; ++i) {
        std::fill(p.begin(), p.end(), 0.0);
        for (const zlSparseEntry& e : t[i]) {
            const int b = blockOf[e.index];
            // An unknown that no block covers contributes nothing, as if its rows and columns in H
            // were zero.
            if (b < 0 || b >= static_cast<int>(blocks.size()))
                continue;
            const zlDenseMatrix& h = *blocks[b];
            const int o = start[e.index];
            const int col = e.index - o;
            for (int r = 0; r < blockSizes[b]; ++r)
                p[o + r] += h.at(r, col) * e.value;
        }
        for (int k = 0; k <= i; ++k) {
            double sum = 0.0;
            for (const zlSparseEntry& e : t[k])
                sum += e.value * p[e.index];
            q.at(i, k) = sum;
            q.at(k, i) = sum;
        }
    }
}
