// The operations that every method of the contact problem shares.
#include "quadratic_problem.h"

#include "active_set.h"
#include "block_cholesky.h"
#include "exact_arithmetic.h"
#include "range_space_solve.h"

#include <algorithm>
#include <cmath>

namespace
{

// out[c + i] for i < size from the lower triangle of the block m, as row by row: row i's sum
// -m(i, l) t(c + l) scale over l < i, its diagonal term, then its terms -m(i, j) t(c + i) scale taken
// off the earlier rows j in turn. The rows are taken in groups of eight, each group's entries
// made whole by one thread (their own sums side by side, then the later rows' terms in order):
// every entry gets the same operations in the same order whatever the thread count.
void blockDisplacements(const zlDenseMatrix& m, int c, int size, const double* t, double scale, double* out)
{
    constexpr int group = 8;
    const int groups = (size + group - 1) / group;
    const std::size_t ld = static_cast<std::size_t>(m.cols);
    const double* x = t + c;
#pragma omp parallel for schedule(dynamic, 4) if (double(size) * size >= 1 << 20)
    for (int g = 0; g < groups; ++g) {
        const int j0 = g * group;
        const int w = std::min(group, size - j0);
        double own[group] = {};
        const double* row[group];
        for (int i = 0; i < w; ++i)
            row[i] = m.values.data() + static_cast<std::size_t>(j0 + i) * ld;
        if (w == group) {
            for (int l = 0; l < j0; ++l) {
                const double xl = x[l];
#pragma GCC unroll 8
                for (int i = 0; i < group; ++i)
                    own[i] -= row[i][l] * xl * scale;
            }
        } else {
            for (int i = 0; i < w; ++i)
                for (int l = 0; l < j0; ++l)
                    own[i] -= row[i][l] * x[l] * scale;
        }
        for (int i = 0; i < w; ++i) {
            for (int l = j0; l < j0 + i; ++l)
                own[i] -= row[i][l] * x[l] * scale;
            own[i] -= row[i][j0 + i] * x[j0 + i] * scale;
        }
        for (int k = j0 + 1; k < j0 + w; ++k)
            for (int j = j0; j < k; ++j)
                own[j - j0] -= row[k - j0][j] * x[k] * scale;
        if (w == group) {
            for (int k = j0 + group; k < size; ++k) {
                const double* rk = m.values.data() + static_cast<std::size_t>(k) * ld + j0;
                const double xk = x[k];
#pragma GCC unroll 8
                for (int i = 0; i < group; ++i)
                    own[i] -= rk[i] * xk * scale;
            }
        }
        for (int i = 0; i < w; ++i)
            out[c + j0 + i] = own[i];
    }
}

} // namespace

int zlQuadraticProblem::constraintIndexOf(int a, int b) const
{
    const int count = std::min(cnum, static_cast<int>(pairs.size()));
    for (int i = 0; i < count; ++i)
        if (pairs[i].first == a && pairs[i].second == b)
            return i;
    return -1;
}

void zlQuadraticProblem::scatterForces(std::vector<double>& out, int extra) const
{
    const std::size_t count = static_cast<std::size_t>(std::max(0, cnum + extra));
    if (out.size() < count)
        out.resize(count);
    std::fill(out.begin(), out.begin() + count, 0.0);
    const std::size_t active = std::min(activeSet.size(), activeForces.size());
    for (std::size_t k = 0; k < active; ++k)
        if (activeSet[k] >= 0 && static_cast<std::size_t>(activeSet[k]) < count)
            out[activeSet[k]] = activeForces[k];
}

void zlQuadraticProblem::recoverDisplacements(const std::vector<zlIndexPair>& primalPairs,
                                              const std::vector<double>& forces,
                                              const std::vector<double>& loads, double scale,
                                              std::vector<double>& out, int extra) const
{
    const int n = dofCount;
    if (n <= 0)
        return;
    if (static_cast<int>(out.size()) < n)
        out.resize(n);
    std::vector<double> t(n, 0.0);
    for (int k = 0; k < n && k < static_cast<int>(loads.size()); ++k)
        t[k] = loads[k] / scale;
    const int count =
        std::min({size + extra, static_cast<int>(primalPairs.size()), static_cast<int>(forces.size())});
    for (int i = 0; i < count; ++i) {
        const int a = primalPairs[i].first;
        const int b = primalPairs[i].second;
        if (a >= 0 && a < n)
            t[a] -= forces[i];
        if (b >= 0 && b < n)
            t[b] += forces[i];
    }
    // out = -scale C t, block by block from the lower triangle of each flexibility block; rows
    // outside the held blocks are zero.
    const int blocksHeld =
        std::min(static_cast<int>(flexBlockSizes.size()), static_cast<int>(flexBlocks.size()));
    std::fill(out.begin(), out.begin() + n, 0.0);
    int c = 0;
    for (int d = 0; d < blocksHeld && c < n; ++d) {
        const int size = std::max(0, flexBlockSizes[d]);
        if (flexBlocks[d] && size > 0)
            blockDisplacements(*flexBlocks[d], c, std::min(size, n - c), t.data(), scale, out.data());
        c += size;
    }
}

double zlQuadraticProblem::residual(const std::vector<zlIndexPair>& pairs, const std::vector<double>& gaps,
                                    const std::vector<double>& displacements,
                                    const std::vector<double>* forces, int extra) const
{
    const int count = std::max(0, cnum + extra);
    std::vector<double> scattered;
    if (!forces) {
        scatterForces(scattered, extra);
        forces = &scattered;
    }
    const std::vector<double>& lambda = *forces;
    std::vector<double> f(linearTerm.begin(),
                          linearTerm.begin() + std::min<std::size_t>(size, linearTerm.size()));
    f.resize(std::max(0, size), 0.0);
    for (int i = 0; i < count; ++i) {
        const int a = pairs[i].first;
        const int b = pairs[i].second;
        if (a >= 0)
            f[a] -= lambda[i];
        if (b >= 0)
            f[b] += lambda[i];
    }
    double worst = 0.0;
    int o = 0;
    const int nb = std::min(blockCount, static_cast<int>(std::min(blockSizes.size(), blocks.size())));
    std::vector<double> rowResidual;
    for (int j = 0; j < nb; ++j) {
        const zlDenseMatrix& k = *blocks[j];
        const int m = blockSizes[j];
        // The rows' sums side by side on large blocks (each row's sum as one thread forms it),
        // the largest taken in row order.
        rowResidual.resize(std::max(0, m));
#pragma omp parallel for schedule(static) if (double(m) * m >= 1 << 18)
        for (int r = 0; r < m; ++r) {
            double sum = 0.0;
            for (int l = 0; l < m; ++l)
                sum += k.at(r, l) * displacements[o + l];
            rowResidual[r] = -sum - f[o + r];
        }
        for (int r = 0; r < m; ++r)
            worst = std::max(worst, std::fabs(rowResidual[r]));
        o += m;
    }
    double minValue = 0.0;
    for (int i = 0; i < count; ++i) {
        const int a = pairs[i].first;
        const int b = pairs[i].second;
        const double value = (a >= 0 ? displacements[a] : 0.0) - (b >= 0 ? displacements[b] : 0.0) - gaps[i];
        worst = std::max(worst, std::fabs(value * lambda[i]));
        minValue = std::min(minValue, value);
    }
    return std::max(worst, -minValue);
}

void zlQuadraticProblem::prepareLinearTerms(const std::vector<double>& loads,
                                            const std::vector<double>& primalGaps)
{
    if (!isDual && relativeKind == 0)
        return;
    // w = C f over the flexibility blocks.
    const int n = dofCount;
    std::vector<double> w(std::max(0, n), 0.0);
    {
        int o = 0;
        const int nb = static_cast<int>(std::min(flexBlockSizes.size(), flexBlocks.size()));
        for (int i = 0; i < nb; ++i) {
            const zlDenseMatrix& c = *flexBlocks[i];
            const int m = flexBlockSizes[i];
            for (int j = 0; j < m && o + j < n; ++j) {
                double sum = 0.0;
                for (int k = 0; k < m && o + k < n; ++k)
                    sum += c.at(j, k) * loads[o + k];
                w[o + j] = sum;
            }
            o += m;
        }
    }
    auto wAt = [&](int index) { return (index >= 0 && index < n) ? w[index] : 0.0; };
    const int count = std::min(cnum, static_cast<int>(primalPairs.size()));
    linearTerm.resize(std::max<std::size_t>(linearTerm.size(), cnum));
    if (isDual) {
        for (int i = 0; i < count; ++i) {
            const int a = primalPairs[i].first;
            const int b = primalPairs[i].second;
            double value = primalGaps[i];
            if (b >= 0 && b < n)
                value -= w[b];
            if (a >= 0 && a < n)
                value += w[a];
            linearTerm[i] = value;
        }
        return;
    }
    // Relative: f = R B C f_primal, each row summed twice as accurately over both parts of R.
    std::vector<double> v(cnum, 0.0);
    for (int i = 0; i < count; ++i)
        v[i] = wAt(primalPairs[i].first) - wAt(primalPairs[i].second);
    gaps.assign(primalGaps.begin(), primalGaps.begin() + std::min<std::size_t>(cnum, primalGaps.size()));
    gaps.resize(cnum, 0.0);
    const int parts = static_cast<int>(blocks.size());
#pragma omp parallel if (cnum >= 64)
    {
        std::vector<double> terms(static_cast<std::size_t>(2) * cnum * parts);
#pragma omp for schedule(static)
        for (int i = 0; i < cnum; ++i) {
            std::size_t e = 0;
            for (int p = 0; p < parts; ++p) {
                const double* row = blocks[p]->values.data() + static_cast<std::size_t>(i) * blocks[p]->cols;
                for (int k = 0; k < cnum; ++k) {
                    zlTwoProduct(row[k], v[k], terms[e], terms[e + 1]);
                    e += 2;
                }
            }
            linearTerm[i] = zlSumKInPlace(2, terms.data(), static_cast<int>(e));
        }
    }
}

zlQuadraticProblem::zlQuadraticProblem() = default;

zlQuadraticProblem::~zlQuadraticProblem()
{
    waitForFactorFiles();
}

std::function<void()> zlQuadraticProblem::beforeFactorFiles;

void zlQuadraticProblem::startFactorFiles(std::function<std::optional<QString>(zlFactorWrite&)> write,
                                          bool giveBack)
{
    factors.computed(
        [write = std::move(write), hook = beforeFactorFiles](zlFactorWrite& files) {
            if (hook)
                hook();
            return write(files);
        },
        giveBack);
}

void zlQuadraticProblem::settleFactors()
{
    waitForFactorFiles();
    std::unique_ptr<zlAsmFinish> finish = std::move(m_pendingFactors);
    if (!finish)
        return;
    const int n = finish->size();
    const zlDenseMatrix* r = factors.packed();
    const zlDenseMatrix* j = factors.inverse();
    // Matrices that no longer have the solve's size were replaced without giving the finish up.
    if (!r || !j || r->values.size() < zlPackedSize(n) || j->values.size() < static_cast<std::size_t>(n) * n)
        return;
    zlFactorRotation rotation = factors.rotate();
    const std::size_t prefix = finish->packedWrites();
    finish->settle(rotation.packed()->values.data(), rotation.inverse()->values.data());
    rotation.close(prefix);
}

void zlQuadraticProblem::dropPendingFactors()
{
    waitForFactorFiles();
    m_pendingFactors.reset();
}

bool zlQuadraticProblem::loadWorkMatrices()
{
    writeKeptCurrent();
    dropPendingFactors();
    // The factors in memory are the files' own: reading them again would give the same bits.
    if (factors.place() == zlFactorPlace::Written)
        return true;
    // Init factors of this process that solves have worked on are formed again in memory.
    if (zlRestoreInitFactors(*this))
        return true;
    return factors.readBack(size);
}

bool zlQuadraticProblem::loadOrMakeWorkMatrices()
{
    // Init files that do not load (removed as not holding what was written, or gone) are made
    // again from the blocks they factorise, when the problem holds them.
    return loadWorkMatrices() || factorsFromBlocks();
}

bool zlQuadraticProblem::factorsFromBlocks()
{
    if (factors.files().chol().isEmpty() || blockSizes.empty() || blocks.size() < blockSizes.size())
        return false;
    int64_t total = 0;
    for (std::size_t k = 0; k < blockSizes.size(); ++k) {
        const zlDenseMatrix* b = blocks[k].get();
        if (!b || b->isPacked() || b->rows < blockSizes[k] || b->cols < blockSizes[k])
            return false;
        total += blockSizes[k];
    }
    return total == size && zlFactorBlocks(*this, zlFactorFiles::WrittenBeside) == zlStatusOk;
}

bool zlQuadraticProblem::setWorkMatrixFiles(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    waitForFactorFiles();
    // Factors that are not the files' are not counted on; the store disowns the files' own when
    // other files are named.
    if (!factors.filesOwn())
        factors.disown();
    factors.nameInit(chol, invChol);
    return loadWorkMatrices();
}

bool zlQuadraticProblem::useFactorFiles(const zlCacheFile& chol, const zlCacheFile& invChol)
{
    freeFactors();
    factors.nameInit(chol, invChol);
    const bool fit = zlDenseMatrix::fileFits(chol.target(), size, -1) &&
                     zlDenseMatrix::fileFits(invChol.target(), size, size);
    factors.namedInFiles(fit);
    return fit;
}

void zlQuadraticProblem::takeBackFactors()
{
    if (!factors.inFiles())
        return;
    if (!loadWorkMatrices())
        factors.clear();
}

void zlQuadraticProblem::dropFactorsHeldInFiles()
{
    // A write still under way that gives storage back is not waited for: it lets the inverse
    // factor go itself once its file is written.
    if (factors.giveBackWhenWritten())
        return;
    waitForFactorFiles();
    if (factors.files().currentKept() || factorsPending())
        return;
    factors.giveBack();
}

void zlQuadraticProblem::freeFactors()
{
    writeKeptCurrent();
    dropPendingFactors();
    factors.clear();
}

void zlQuadraticProblem::freeMatrices()
{
    freeFactors();
    blocks.clear();
}
