// Active-set enumeration with long double Gaussian elimination.
#include "contact_oracle.h"

#include <cmath>

namespace
{

// Solves the square system in place (partial pivoting); false when singular.
bool solveDense(int n, std::vector<long double>& a, std::vector<long double>& rhs)
{
    // The largest entry sets the measure for a vanishing pivot, so scaling the whole matrix does
    // not change the verdict. An all-zero matrix fails at the first pivot, as 0 <= 0.
    long double scale = 0.0L;
    for (long double v : a)
        scale = std::max(scale, std::fabs(v));
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c]))
                p = r;
        if (std::fabs(a[p * n + c]) <= 1e-13L * scale)
            return false;
        if (p != c) {
            for (int k = 0; k < n; ++k)
                std::swap(a[c * n + k], a[p * n + k]);
            std::swap(rhs[c], rhs[p]);
        }
        for (int r = c + 1; r < n; ++r) {
            const long double f = a[r * n + c] / a[c * n + c];
            // Starting at column c is enough, since the entries to its left are already
            // eliminated.
            for (int k = c; k < n; ++k)
                a[r * n + k] -= f * a[c * n + k];
            rhs[r] -= f * rhs[c];
        }
    }
    // Back substitution writes the solution over rhs; the entries after r are already solved when
    // row r needs them.
    for (int r = n - 1; r >= 0; --r) {
        long double sum = rhs[r];
        for (int k = r + 1; k < n; ++k)
            sum -= a[r * n + k] * rhs[k];
        rhs[r] = sum / a[r * n + r];
    }
    return true;
}

} // namespace

// Each subset of constraints is taken in turn as holding with equality. A candidate counts only if
// its multipliers are not negative and its point meets all the constraints, and the lowest
// objective wins. When no subset passes, found stays false and the vectors stay empty.
zlOracleResult zlSolveByEnumeration(const zlQuadraticProblem& problem)
{
    const int n = problem.size;
    const int m = problem.cnum;
    std::vector<long double> a(static_cast<std::size_t>(n) * n, 0.0L);
    int o = 0;
    for (int b = 0; b < problem.blockCount; ++b) {
        const zlDenseMatrix& k = *problem.blocks[b];
        const int s = problem.blockSizes[b];
        // Only the lower triangle of a block is read and mirrored, so whatever its upper triangle
        // holds has no effect.
        for (int i = 0; i < s; ++i)
            for (int j = 0; j <= i; ++j) {
                a[(o + i) * n + o + j] = k.at(i, j);
                a[(o + j) * n + o + i] = k.at(i, j);
            }
        o += s;
    }
    // The entry of constraint c's normal at variable i: +1 for first, -1 for second. A side of -1
    // matches no variable and drops out.
    auto normal = [&](int c, int i) -> long double {
        long double v = 0.0L;
        if (problem.pairs[c].first == i)
            v += 1.0L;
        if (problem.pairs[c].second == i)
            v -= 1.0L;
        return v;
    };
    // The tolerance grows with the largest load or gap but does not fall below 1e-12.
    long double scale = 1.0L;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::fabs(static_cast<long double>(problem.linearTerm[i])));
    for (int c = 0; c < m; ++c)
        scale = std::max(scale, std::fabs(static_cast<long double>(problem.gaps[c])));
    const long double tolerance = 1e-12L * scale;

    zlOracleResult best;
    // Bit c of the mask puts constraint c in the set, so mask 5 means constraints 0 and 2. Mask 0
    // is the unconstrained minimum. The shift needs m below the width of unsigned.
    for (unsigned mask = 0; mask < (1u << m); ++mask) {
        std::vector<int> set;
        for (int c = 0; c < m; ++c)
            if (mask & (1u << c))
                set.push_back(c);
        const int s = static_cast<int>(set.size());
        // More equalities than variables cannot be independent, so the system would be singular.
        if (s > n)
            continue;
        const int w = n + s;
        std::vector<long double> k(static_cast<std::size_t>(w) * w, 0.0L), rhs(w, 0.0L);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                k[i * w + j] = a[i * n + j];
            for (int t = 0; t < s; ++t) {
                // The upper rows state A x - N p = -f and the lower ones N^T x = g. With this sign
                // a contact that pushes has a positive multiplier p.
                k[i * w + n + t] = -normal(set[t], i);
                k[(n + t) * w + i] = normal(set[t], i);
            }
            rhs[i] = -static_cast<long double>(problem.linearTerm[i]);
        }
        for (int t = 0; t < s; ++t)
            rhs[n + t] = problem.gaps[set[t]];
        // Sets with dependent constraints end here as singular.
        if (!solveDense(w, k, rhs))
            continue;
        bool feasible = true;
        for (int t = 0; t < s && feasible; ++t)
            feasible = rhs[n + t] >= -tolerance;
        for (int c = 0; c < m && feasible; ++c) {
            long double v = -static_cast<long double>(problem.gaps[c]);
            for (int i = 0; i < n; ++i)
                v += normal(c, i) * rhs[i];
            feasible = v >= -tolerance;
        }
        if (!feasible)
            continue;
        long double objective = 0.0L;
        for (int i = 0; i < n; ++i) {
            long double ax = 0.0L;
            for (int j = 0; j < n; ++j)
                ax += a[i * n + j] * rhs[j];
            objective += rhs[i] * (0.5L * ax + problem.linearTerm[i]);
        }
        // The comparison is strict, so on a tie the lower mask stays. A constraint that is just
        // touched with zero force is thus left out if the smaller set gives the same value.
        if (best.found && static_cast<double>(objective) >= best.objective)
            continue;
        best.found = true;
        best.objective = static_cast<double>(objective);
        best.x.assign(n, 0.0);
        for (int i = 0; i < n; ++i)
            best.x[i] = static_cast<double>(rhs[i]);
        // Constraints outside the chosen set keep a force of zero.
        best.forces.assign(m, 0.0);
        for (int t = 0; t < s; ++t)
            best.forces[set[t]] = static_cast<double>(rhs[n + t]);
        best.activeSet = set;
    }
    return best;
}
