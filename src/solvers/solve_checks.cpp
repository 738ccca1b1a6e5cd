// The data and result checks of the solve methods.
#include "solve_checks.h"

#include "dense_matrix.h"
#include "solver_log.h"
#include "solver_status.h"

#include "foundation/log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

// Gaps at or below this bound no row from that side (the tangential rows of 3D problems).
constexpr double kUnboundedGap = -1e299;
// Smallest divisor of the relative errors: with every length zero, a penetration of 1e-10 counts
// as 1e-10 / 1e-3 = 1e-7 instead of being divided by zero.
constexpr double kScaleFloor = 1e-3;

// A null matrix gives no fault here, so a caller that needs the block to be held has to test that
// itself.
QString matrixFault(const char* name, std::size_t index, const zlDenseMatrix* m)
{
    if (!m)
        return QString();
    // All stored values are scanned, including any beyond the size the problem uses, and the
    // reported entry number counts through the flat storage.
    const QString fault = zlNonFiniteEntry("entry", m->values.data(), m->values.size());
    return fault.isEmpty() ? fault : QString("%1 %2: %3").arg(name).arg(index).arg(fault);
}

// Zero for an empty range. A NaN is passed over, because std::max keeps its first argument when
// the comparison fails, so finiteness has to be tested separately.
double maxAbs(const double* v, std::size_t count)
{
    double m = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

constexpr std::size_t kFiniteChunk = 4096; // entries looked over before stopping at a fault
// Checks over fewer values than this stay on the calling thread.
constexpr double kParallelWork = 1 << 20;

// Whether any of the count values is infinite or not a number (all exponent bits set): the
// bits are tested without branches, on the vector unit.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool anyNonFinite(const double* values,
                                                                                      std::size_t count)
{
    // Infinity and NaN share this all-ones exponent; the mask drops the sign and the mantissa, so
    // one comparison catches both. For 1.0 the masked bits are 0x3ff0000000000000 and the test
    // fails.
    constexpr std::uint64_t exponent = 0x7ff0000000000000ull;
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t bits;
        // Copying the bytes reads the bit pattern without breaking the aliasing rules.
        std::memcpy(&bits, values + i, sizeof bits);
        // Results are gathered instead of returning at the first hit, since an early exit would
        // stand in the way of vectorising; callers limit the wasted work by passing short
        // stretches.
        found |= (bits & exponent) == exponent ? 1u : 0u;
    }
    return found != 0;
}

// Also the size of the row groups in zlRelativeOptimalityError. The unroll count in
// rowSumsAndNorms is a literal and has to follow a change of this value.
constexpr int kSideRows = 4; // rows of a block summed side by side

// sum[i] = sum over l < m of a[i ld + l] x[l] and norm[i] = sum of |a[i ld + l]| for i < count,
// each in increasing l (the rows' sums side by side, not waiting on each other's additions).
void rowSumsAndNorms(const double* a, std::size_t ld, int count, int m, const double* x, double* sum,
                     double* norm)
{
    // The last group of a block may be short: 10 rows come as 4, 4 and 2. The path below handles
    // exactly kSideRows rows, so count must not exceed that.
    if (count < kSideRows) {
        for (int i = 0; i < count; ++i) {
            const double* row = a + i * ld;
            double s = 0.0, n = 0.0;
            for (int l = 0; l < m; ++l) {
                s += row[l] * x[l];
                n += std::fabs(row[l]);
            }
            sum[i] = s;
            norm[i] = n;
        }
        return;
    }
    const double* row[kSideRows];
    double s[kSideRows] = {}, n[kSideRows] = {};
    for (int i = 0; i < kSideRows; ++i)
        row[i] = a + i * ld;
    // The columns form the outer loop, so each x[l] is loaded once and serves all the rows of the
    // group.
    for (int l = 0; l < m; ++l) {
        const double v = x[l];
#pragma GCC unroll 4
        for (int i = 0; i < kSideRows; ++i) {
            s[i] += row[i][l] * v;
            n[i] += std::fabs(row[i][l]);
        }
    }
    for (int i = 0; i < kSideRows; ++i) {
        sum[i] = s[i];
        norm[i] = n[i];
    }
}

} // namespace

// Returns the index of the first infinite or NaN value, or -1 when there is none, which includes
// an empty range.
long long zlFirstNonFinite(const double* values, std::size_t count)
{
    // Stretch by stretch on this thread: the values were just read, and a reader calls this for
    // each part of a file.
    for (std::size_t i0 = 0; i0 < count; i0 += kFiniteChunk) {
        const std::size_t end = std::min(count, i0 + kFiniteChunk);
        if (!anyNonFinite(values + i0, end - i0))
            continue;
        // The slow entry-by-entry search runs just in the stretch already known to hold a fault,
        // so it looks at no more than kFiniteChunk values.
        for (std::size_t i = i0; i < end; ++i)
            if (!std::isfinite(values[i]))
                return static_cast<long long>(i);
    }
    return -1;
}

QString zlNonFiniteEntry(const char* name, const double* values, std::size_t count)
{
    // The first stretch that holds a fault, the stretches shared out between the threads.
    const long stretches = static_cast<long>((count + kFiniteChunk - 1) / kFiniteChunk);
    // One past the last stretch means no fault found. The min reduction yields the lowest faulty
    // stretch whatever the number of threads, so the reported entry is the same from run to run.
    // With count zero the loop does not run and the result is empty.
    long first = stretches;
#pragma omp parallel for schedule(static) reduction(min : first) if (double(count) >= kParallelWork)
    for (long c = 0; c < stretches; ++c) {
        const std::size_t i0 = static_cast<std::size_t>(c) * kFiniteChunk;
        if (anyNonFinite(values + i0, std::min(count, i0 + kFiniteChunk) - i0))
            first = std::min(first, c);
    }
    if (first == stretches)
        return QString();
    const std::size_t i0 = static_cast<std::size_t>(first) * kFiniteChunk;
    // The index found is relative to the stretch, so i0 is added back: entry 5000 lies in stretch
    // 1, found at 904, and 4096 + 904 = 5000.
    const long long at = zlFirstNonFinite(values + i0, std::min(count, i0 + kFiniteChunk) - i0);
    return at < 0 ? QString() : QString("%1 %2 is not finite").arg(name).arg(static_cast<long long>(i0) + at);
}

// Returns an empty string when the data can be used, otherwise the first fault. Counts and index
// ranges are tested before values, because the value scans read n loads and rows gaps and rely on
// those lengths. With matrices false the block entries are not scanned, but the blocks' shapes
// still are tested.
QString zlSolveInputFault(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                          const zlQuadraticProblem& dual, const std::vector<zlIndexPair>& pairs,
                          const std::vector<double>& gaps, int rows, bool matrices)
{
    const int n = t.size;
    if (n < 0 || rows < 0)
        return QString("size %1 or constraint count %2 is negative").arg(n).arg(rows);
    // Longer lists are accepted here and below; just the leading entries belong to the solve.
    if (static_cast<int>(t.linearTerm.size()) < n)
        return QString("linear term of %1 entries for %2 unknowns").arg(t.linearTerm.size()).arg(n);
    if (static_cast<int>(pairs.size()) < rows || static_cast<int>(gaps.size()) < rows)
        return QString("%1 pairs and %2 gaps for %3 constraints")
            .arg(pairs.size())
            .arg(gaps.size())
            .arg(rows);
    for (int i = 0; i < rows; ++i) {
        const auto [a, b] = pairs[i];
        // An index of -1 stands for a side without an unknown, whose displacement counts as zero.
        // With 6 unknowns, -1 to 5 are accepted.
        if (a < -1 || a >= n || b < -1 || b >= n)
            return QString("pair %1 (%2, %3) is outside the %4 unknowns").arg(i).arg(a).arg(b).arg(n);
    }
    // Every listed block must be held and at least as large as its size says.
    int sum = 0;
    for (std::size_t k = 0; k < t.blockSizes.size() && static_cast<int>(k) < t.blockCount; ++k) {
        const int b = t.blockSizes[k];
        // A size listed without a matrix gives null here and is reported as a fault instead of
        // being read past the end of the list.
        const zlDenseMatrix* m = k < t.blocks.size() ? t.blocks[k].get() : nullptr;
        if (b < 0 || !m || m->rows < b || m->cols < b)
            return QString("block %1 does not hold the %2 unknowns of its size").arg(k).arg(b);
        sum += b;
    }
    // The blocks may cover fewer unknowns than the problem has, but not more: their offsets are
    // running sums of the sizes and would otherwise run past the vectors.
    if (sum > n)
        return QString("blocks of %1 unknowns for %2 unknowns").arg(sum).arg(n);
    QString fault = zlNonFiniteEntry("linear term", t.linearTerm.data(), n);
    if (fault.isEmpty())
        fault = zlNonFiniteEntry("gap", gaps.data(), rows);
    for (std::size_t k = 0; matrices && k < t.blocks.size() && fault.isEmpty(); ++k)
        fault = matrixFault("block", k, t.blocks[k].get());
    // When t is a relative problem, the primal has a load vector and gaps of its own that the
    // scans above did not reach.
    if (fault.isEmpty() && &primal != &t) {
        fault = zlNonFiniteEntry("primal load", primal.linearTerm.data(), primal.linearTerm.size());
        if (fault.isEmpty())
            fault = zlNonFiniteEntry("primal gap", primal.gaps.data(), primal.gaps.size());
    }
    for (std::size_t k = 0; matrices && k < dual.flexBlocks.size() && fault.isEmpty(); ++k)
        fault = matrixFault("flexibility block", k, dual.flexBlocks[k].get());
    return fault;
}

// Returns the largest of three relative errors: penetration against the length scale, gap times
// force against the product of both scales, and the equilibrium residual against the force scale.
// Lists of differing lengths are cut to the shortest, and with no unknowns the error is 0.
double zlRelativeOptimalityError(const zlQuadraticProblem& primal, const std::vector<zlIndexPair>& pairs,
                                 const std::vector<double>& gaps, const std::vector<double>& displacements,
                                 const std::vector<double>& forces, int extra)
{
    const int n = std::min(primal.size, static_cast<int>(displacements.size()));
    const int rows = std::min({primal.cnum + extra, static_cast<int>(pairs.size()),
                               static_cast<int>(gaps.size()), static_cast<int>(forces.size())});
    if (n <= 0)
        return 0.0;
    auto at = [&](int k) { return (k >= 0 && k < n) ? displacements[k] : 0.0; };

    // Equilibrium K u + f - B^T lambda, and the largest row sum of |K|.
    std::vector<double> r(n, 0.0);
    const int loads = std::min(n, static_cast<int>(primal.linearTerm.size()));
    for (int k = 0; k < loads; ++k)
        r[k] = primal.linearTerm[k];
    // Must be taken before the forces are added into r, so that it measures the loads alone.
    const double loadScale = maxAbs(r.data(), n);
    // A row's force enters its first unknown with minus and its second with plus. With no load, a
    // force of 5 on the pair (2, -1) leaves r[2] = -5, so row 2 of K u has to come to 5.
    for (int i = 0; i < rows; ++i) {
        const auto [a, b] = pairs[i];
        if (a >= 0 && a < n)
            r[a] -= forces[i];
        if (b >= 0 && b < n)
            r[b] += forces[i];
    }
    // The largest absolute row sum over the blocks, used below to turn a length into a force.
    double rigidity = 0.0;
    double equilibrium = 0.0;
    bool blocksHeld = false;
    const int nb = std::min(primal.blockCount,
                            static_cast<int>(std::min(primal.blockSizes.size(), primal.blocks.size())));
    int o = 0;
    for (int j = 0; j < nb && primal.blocks[j]; ++j) {
        const zlDenseMatrix& k = *primal.blocks[j];
        const int m = primal.blockSizes[j];
        // The walk ends at the first block that does not fit; what the earlier blocks gave still
        // counts.
        if (o + m > n || k.rows < m || k.cols < m)
            break;
        blocksHeld = true;
        // The rows shared out between the threads: the largest values do not depend on the order.
        const int groups = (m + kSideRows - 1) / kSideRows;
#pragma omp parallel if (double(m) * m >= kParallelWork)
        {
            // Each thread keeps its own maxima and enters the critical section once, instead of
            // contending for the shared ones in every row.
            double ownRigidity = 0.0, ownEquilibrium = 0.0;
#pragma omp for schedule(static)
            for (int g = 0; g < groups; ++g) {
                const int row = g * kSideRows;
                const int count = std::min(kSideRows, m - row);
                double sum[kSideRows], norm[kSideRows];
                // The row stride is the matrix's column count, not m, because a block may be
                // stored larger than the size in use.
                rowSumsAndNorms(k.values.data() + static_cast<std::size_t>(row) * k.cols,
                                static_cast<std::size_t>(k.cols), count, m, displacements.data() + o, sum,
                                norm);
                for (int i = 0; i < count; ++i) {
                    ownRigidity = std::max(ownRigidity, norm[i]);
                    ownEquilibrium = std::max(ownEquilibrium, std::fabs(sum[i] + r[o + row + i]));
                }
            }
#pragma omp critical(zlOptimalityMaxima)
            {
                rigidity = std::max(rigidity, ownRigidity);
                equilibrium = std::max(equilibrium, ownEquilibrium);
            }
        }
        o += m;
    }

    // Unbounded rows are left out, since a gap near -1e300 would swamp the length scale and shrink
    // the relative errors to nothing.
    double gapScale = 0.0;
    for (int i = 0; i < rows; ++i)
        if (gaps[i] > kUnboundedGap)
            gapScale = std::max(gapScale, std::fabs(gaps[i]));
    const double lengthScale = std::max(gapScale, maxAbs(displacements.data(), n));
    // A stiff problem with small loads is judged by the force its gaps can raise: loads up to 5, a
    // rigidity of 2000 and a gap of 0.01 give max(5, 20) = 20.
    double forceScale = std::max(loadScale, rigidity * gapScale);
    // Without blocks the rigidity is zero, so the contact forces themselves supply the scale.
    if (!blocksHeld)
        forceScale = std::max(forceScale, maxAbs(forces.data(), rows));

    double penetration = 0.0;
    double complementarity = 0.0;
    for (int i = 0; i < rows; ++i) {
        if (gaps[i] <= kUnboundedGap)
            continue;
        // Not negative when the constraint holds. Displacements 0.3 and 0.1 with a gap of 0.25
        // give d = -0.05, a penetration of 0.05.
        const double d = at(pairs[i].first) - at(pairs[i].second) - gaps[i];
        penetration = std::max(penetration, -d);
        // Zero when the row is open without force or closed with one; a force across an open gap
        // shows up here.
        complementarity = std::max(complementarity, std::fabs(d * forces[i]));
    }
    // Scales below the floor count as the floor: the methods' own thresholds are absolute
    // (1e-10 and the like), so values of that size are always within reach.
    auto relative = [](double value, double scale) { return value / std::max(scale, kScaleFloor); };
    // The product d times force is measured against force times length, and the floor applies to
    // that product, not to each factor.
    double error =
        std::max(relative(penetration, lengthScale), relative(complementarity, forceScale * lengthScale));
    if (blocksHeld)
        error = std::max(error, relative(equilibrium, forceScale));
    return error;
}

// Returns the status and puts the reason in why, which is left empty on success. Finiteness has to
// come first: a NaN drops out of the std::max calls in zlRelativeOptimalityError and would not
// raise its error.
int zlSolveResultFault(const zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                       const std::vector<zlIndexPair>& primalPairs, const std::vector<double>& primalGaps,
                       const std::vector<double>& forces, int extra, QString& why)
{
    const std::size_t n = std::min<std::size_t>(std::max(0, t.size), t.solution.size());
    why = zlNonFiniteEntry("solution", t.solution.data(), n);
    if (why.isEmpty())
        why = zlNonFiniteEntry("force", forces.data(), forces.size());
    if (why.isEmpty())
        why = zlNonFiniteEntry("displacement", primal.solution.data(), primal.solution.size());
    if (!why.isEmpty()) {
        why = "result: " + why;
        return zlStatusResultNotFinite;
    }
    // Optimality is judged on the primal's displacements, rows and gaps even when t is the
    // relative problem, so forces must follow the primal's rows.
    const double error =
        zlRelativeOptimalityError(primal, primalPairs, primalGaps, primal.solution, forces, extra);
    if (error > zlOptimalityLimit) {
        why = QString::asprintf("not optimal: relative error %e", error);
        return zlStatusNotOptimal;
    }
    return zlStatusOk;
}

QString zlSolveFaultLine(const char* method, const zlQuadraticProblem& t, const QString& text)
{
    // The texts go in with a single arg call, so a percent sign and digit inside one of them are
    // not taken for a place marker.
    return QString("\n%1 type:%2 | %3").arg(method, zlProblemTypeLetter(t), text);
}

// Tests lengths, not contents; the index ranges and values are left to zlSolveInputFault.
bool zlAsmListsHeld(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs,
                    const std::vector<double>& gaps, int rows)
{
    return static_cast<int>(pairs.size()) >= rows && static_cast<int>(gaps.size()) >= rows &&
           static_cast<int>(t.linearTerm.size()) >= t.size;
}

// For solves that work on the stored factors: both must be present, with room for the packed
// triangle and the full n by n inverse factor, besides the lists.
bool zlAsmWorkMatricesHeld(const zlQuadraticProblem& t, const std::vector<zlIndexPair>& pairs,
                           const std::vector<double>& gaps, int rows)
{
    const int n = t.size;
    const zlDenseMatrix* r = t.factors.packed();
    const zlDenseMatrix* j = t.factors.inverse();
    return r && j && r->values.size() >= zlPackedSize(n) && static_cast<int>(j->values.size()) >= n * n &&
           zlAsmListsHeld(t, pairs, gaps, rows);
}

// On a fault, sets t's status to the input error and writes the log line before returning false;
// on success t is left as it was.
bool zlAsmInputsUsable(zlQuadraticProblem& t, const zlQuadraticProblem& primal,
                       const zlQuadraticProblem& dual, const std::vector<zlIndexPair>& pairs,
                       const std::vector<double>& gaps, int rows, bool matrices, bool inverseFactor)
{
    QString fault = zlSolveInputFault(t, primal, dual, pairs, gaps, rows, matrices);
    // The inverse factor is read without a null test, so a caller passing inverseFactor must
    // already know it is held with size * size entries, as zlAsmWorkMatricesHeld checks. Testing
    // for an earlier fault first also keeps a negative size from reaching the cast.
    if (fault.isEmpty() && inverseFactor)
        fault = zlNonFiniteEntry("inverse factor entry", t.factors.inverse()->values.data(),
                                 static_cast<std::size_t>(t.size) * t.size);
    if (fault.isEmpty())
        return true;
    t.status = zlStatusInputError;
    zlProgramLog().writeLine(zlSolveFaultLine(" ASM", t, "input error: " + fault));
    return false;
}
