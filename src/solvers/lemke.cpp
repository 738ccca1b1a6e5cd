// Lemke's complementary pivoting on the dual contact problem, w = M z + b, w, z >= 0, w^T z = 0,
// with an explicit basis inverse.
#include "quadratic_problem.h"
#include "solve_checks.h"
#include "solver_log.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>

namespace
{

// Solves the contact problem by exchanging one basic variable per pivot until the artificial
// variable z0 leaves the basis. solveLemke expands the block matrices into one dense symmetric M,
// negates the linear term into b and hands both to lemke. There the basis list, the inverse binv
// and the right-hand side b change together, so that row i of each always describes the same basic
// variable. The basic z values come back as forces, from which solveLemke recovers the
// displacements, logs the run and checks a solved result.
enum class zlLemkeEnd { Solved, Ray, PivotLimit };

// Kinds of basic variables.
constexpr int kW = 1;
constexpr int kZ = 2;
constexpr int kZ0 = 3;

// index names the contact variable of a w or z; for kZ0 it is a placeholder that is never read.
struct zlLemkeVariable {
    int kind;
    int index;
};

// Runs the pivoting; forces receives z.
zlLemkeEnd lemke(int n, const std::vector<double>& m, std::vector<double>& b, long limit,
                 std::vector<double>& forces)
{
    std::fill(forces.begin(), forces.begin() + n, 0.0);
    if (n == 0)
        return zlLemkeEnd::Solved;
    int r = 0;
    for (int i = 1; i < n; ++i)
        if (b[i] < b[r])
            r = i;
    // When b has no entry below -1e-10, z = 0 with w = b already meets the conditions, so the
    // zeroed forces are the answer.
    if (-b[r] <= 1e-10)
        return zlLemkeEnd::Solved;

    std::vector<double> binv(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        binv[static_cast<std::size_t>(i) * n + i] = 1.0;
    // The copy is needed because the loop overwrites b[r] on its way. Bringing z0 in at the most
    // negative row makes every value nonnegative: b = (3, -5, -1) gives r = 1 and becomes (8, 5,
    // 4), with z0 = 5 in row 1.
    const double br = b[r];
    for (int i = 0; i < n; ++i) {
        b[i] -= br;
        binv[static_cast<std::size_t>(i) * n + r] = -1.0;
    }
    b[r] = -br;
    std::vector<zlLemkeVariable> basis(n);
    for (int i = 0; i < n; ++i)
        basis[i] = {kW, i};
    basis[r] = {kZ0, 0};
    // w_r has just made room for z0, so the first pass brings in its complement z_r.
    zlLemkeVariable leaving{kW, r};

    std::vector<double> d(n);
    zlLemkeEnd end = zlLemkeEnd::PivotLimit;
    for (long pivots = 0; pivots < limit; ++pivots) {
        zlLemkeVariable entering{};
        if (leaving.kind == kZ0) {
            end = zlLemkeEnd::Solved;
            break;
        }
        const int j = leaving.index;
        // The complement of the variable that left enters, which keeps w_j and z_j from being
        // basic together. The column of z_j is -M_j, hence the negated sum; that of w_j is a unit
        // vector, so its d is column j of binv. With M = 2 and b = -4, binv is -1, d is 2 and z
        // enters at 4 / 2 = 2.
        if (leaving.kind == kW) {
            entering = {kZ, j};
#pragma omp parallel for schedule(static) if (n >= 256)
            for (int i = 0; i < n; ++i) {
                const double* row = binv.data() + static_cast<std::size_t>(i) * n;
                double sum = 0.0;
                for (int k = 0; k < n; ++k)
                    sum += row[k] * m[static_cast<std::size_t>(k) * n + j];
                d[i] = -sum;
            }
        } else {
            entering = {kW, j};
            for (int i = 0; i < n; ++i)
                d[i] = binv[static_cast<std::size_t>(i) * n + j];
        }
        int row = -1;
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            // Rows with d <= 0 do not limit the entering variable, and the negated test also skips
            // NaN. If no row limits it, the basis ends on a ray.
            if (!(d[i] > 0.0))
                continue;
            const double ratio = b[i] / d[i];
            // The smallest ratio keeps the other values of b from turning negative; on a tie the
            // lowest row wins.
            if (row < 0 || ratio < best) {
                row = i;
                best = ratio;
            }
        }
        if (row < 0) {
            end = zlLemkeEnd::Ray;
            break;
        }
        double* pivotRow = binv.data() + static_cast<std::size_t>(row) * n;
        const double dr = d[row];
        for (int k = 0; k < n; ++k)
            pivotRow[k] /= dr;
        // The pivot row and its b must be scaled before the elimination, which reads both from
        // every other row.
        b[row] /= dr;
#pragma omp parallel for schedule(static) if (n >= 256)
        for (int i = 0; i < n; ++i) {
            if (i == row || d[i] == 0.0)
                continue;
            double* target = binv.data() + static_cast<std::size_t>(i) * n;
            const double di = d[i];
            for (int k = 0; k < n; ++k)
                target[k] -= di * pivotRow[k];
            b[i] -= di * b[row];
        }
        leaving = basis[row];
        basis[row] = entering;
    }
    // z0 leaving is noticed at the top of the next pass, so a pivot that removes it on the last
    // allowed pass is recognised here.
    if (end == zlLemkeEnd::PivotLimit && leaving.kind == kZ0)
        end = zlLemkeEnd::Solved;
    // The artificial variable's value is no force; after an end without a solution the
    // forces of the basis reached are all there is.
    for (int i = 0; i < n; ++i)
        if (basis[i].kind == kZ)
            forces[basis[i].index] = b[i];
    return end;
}

} // namespace

void zlQuadraticProblem::solveLemke(zlQuadraticProblem& t, zlQuadraticProblem& primal,
                                    const zlQuadraticProblem& dual)
{
    t.writeKeptCurrent();
    primal.writeKeptCurrent();
    zlStopwatch clock;
    if (!t.isDual) {
        t.status = zlStatusLemkeNotDual;
        return;
    }
    const int n = t.size;
    const QString fault = zlSolveInputFault(t, primal, dual, t.pairs, t.gaps, t.cnum);
    if (!fault.isEmpty()) {
        t.status = zlStatusInputError;
        zlProgramLog().writeLine(zlSolveFaultLine(" LM", t, "input error: " + fault));
        return;
    }
    std::vector<double> m(static_cast<std::size_t>(n) * n, 0.0);
    int o = 0;
    for (std::size_t k = 0; k < t.blockSizes.size() && k < t.blocks.size(); ++k) {
        const zlDenseMatrix& block = *t.blocks[k];
        // Clipped to the variables still left, so that a block cannot write past row n.
        const int size = std::min(t.blockSizes[k], n - o);
        for (int i = 0; i < size; ++i)
            for (int j = 0; j <= i; ++j) {
                // Only the lower triangle of a block is read and mirrored; entries between blocks
                // stay zero.
                const double v = block.at(i, j);
                m[static_cast<std::size_t>(o + i) * n + o + j] = v;
                m[static_cast<std::size_t>(o + j) * n + o + i] = v;
            }
        o += size;
    }
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i)
        b[i] = -t.linearTerm[i];
    t.forces.assign(std::max(t.cnum, n), 0.0);

    const long limit = std::max<long>(2000, static_cast<long>(t.cnum) + t.size);
    const zlLemkeEnd end = lemke(n, m, b, limit, t.forces);
    t.status = zlStatusOk;
    if (end == zlLemkeEnd::PivotLimit)
        t.status = zlStatusLemkeNotConverged;
    else if (end == zlLemkeEnd::Ray)
        t.status = zlStatusLemkeRay;

    const double counted = static_cast<double>(0.001f);
    int active = 0;
    for (double f : t.forces)
        if (std::fabs(f) > counted)
            ++active;
    // The vector grows if needed but never shrinks; entries beyond n keep their old values.
    t.solution.resize(std::max(static_cast<int>(t.solution.size()), n));
    for (int i = 0; i < n; ++i)
        t.solution[i] = t.forces[i];
    const double seconds = clock.seconds();
    // This also runs after a ray or the pivot limit, with the forces of the last basis.
    dual.recoverDisplacements(primal.pairs, t.forces, primal.linearTerm, 1.0, primal.solution, 0);

    zlWriteThreadLine();
    zlProgramLog().writeLine(zlMethodLine("\n LM type:", t, active, seconds) + "\n LM case -- gap:");
    if (t.status == zlStatusLemkeNotConverged)
        zlProgramLog().writeLine("\nDid not converge");
    else if (t.status == zlStatusLemkeRay)
        zlProgramLog().writeLine("\nLemke: ended on a ray, no solution");
    // The result check may replace an Ok status, but an earlier failure status is kept.
    if (t.status == zlStatusOk) {
        QString why;
        t.status = zlSolveResultFault(t, primal, primal.pairs, primal.gaps, t.forces, 0, why);
        if (t.status != zlStatusOk)
            zlProgramLog().writeLine(zlSolveFaultLine(" LM", t, why));
    }
}
