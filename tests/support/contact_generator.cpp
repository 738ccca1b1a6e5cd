// Seeded contact problems built by the dense textbook formulas.
#include "contact_generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// The state moves on by a fixed odd step and the result is mixed from a copy of it, so any seed
// works, zero included. The unsigned arithmetic wraps modulo 2^64 by definition, which keeps the
// sequence the same on every platform.
uint64_t zlTestRandom::next()
{
    uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double zlTestRandom::uniform(double lo, double hi)
{
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor is 2^-53,
    // so the fraction runs from 0 to 1 - 2^-53.
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0));
}

int zlTestRandom::below(int n)
{
    // n must be positive, since zero would divide by zero. below(1) still uses up one draw.
    return static_cast<int>(next() % static_cast<uint64_t>(n));
}

std::vector<double> zlRandomSpd(zlTestRandom& random, int n, double alpha)
{
    std::vector<double> m(static_cast<std::size_t>(n) * n);
    for (double& v : m)
        v = random.uniform(-1.0, 1.0);
    // Only the lower triangle is computed and then mirrored, so the matrix is symmetric to the
    // last bit. M M^T alone may be close to singular; a positive alpha on the diagonal keeps the
    // eigenvalues away from zero.
    std::vector<double> k(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            long double sum = 0;
            for (int l = 0; l < n; ++l)
                sum += static_cast<long double>(m[i * n + l]) * m[j * n + l];
            const double v = static_cast<double>(sum) + (i == j ? alpha : 0.0);
            k[static_cast<std::size_t>(i) * n + j] = v;
            k[static_cast<std::size_t>(j) * n + i] = v;
        }
    return k;
}

std::vector<double> zlReferenceInverse(int n, const std::vector<double>& a)
{
    // Each row holds A on the left and the identity on the right. For n = 2 the rows are 4 wide
    // and the inverse ends up in columns 2 and 3.
    const int w = 2 * n;
    std::vector<long double> m(static_cast<std::size_t>(n) * w, 0.0L);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m[static_cast<std::size_t>(i) * w + j] = a[static_cast<std::size_t>(i) * n + j];
        m[static_cast<std::size_t>(i) * w + n + i] = 1.0L;
    }
    for (int c = 0; c < n; ++c) {
        // The largest entry on or below the diagonal becomes the pivot. A singular matrix is not
        // detected and would lead to a division by zero below.
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(m[static_cast<std::size_t>(r) * w + c]) >
                std::fabs(m[static_cast<std::size_t>(p) * w + c]))
                p = r;
        if (p != c)
            for (int j = 0; j < w; ++j)
                std::swap(m[static_cast<std::size_t>(c) * w + j], m[static_cast<std::size_t>(p) * w + j]);
        long double* rowC = &m[static_cast<std::size_t>(c) * w];
        // The pivot is copied first because the loop turns rowC[c] itself into 1 part of the way
        // along the row.
        const long double pivot = rowC[c];
        for (int j = 0; j < w; ++j)
            rowC[j] /= pivot;
        // Rows above the pivot are cleared as well as those below, so no back substitution is
        // needed. The factor f is copied for the same reason as the pivot: the loop overwrites
        // row[c].
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            long double* row = &m[static_cast<std::size_t>(r) * w];
            const long double f = row[c];
            if (f == 0.0L)
                continue;
            for (int j = 0; j < w; ++j)
                row[j] -= f * rowC[j];
        }
    }
    std::vector<double> inv(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            inv[static_cast<std::size_t>(i) * n + j] =
                static_cast<double>(m[static_cast<std::size_t>(i) * w + n + j]);
    return inv;
}

// The values replace the matrix's whole storage without a size check, so the caller must pass rows
// * cols of them.
std::unique_ptr<zlDenseMatrix> zlMatrixFrom(int rows, int cols, const std::vector<double>& values)
{
    std::unique_ptr<zlDenseMatrix> m(new zlDenseMatrix(rows, cols));
    m->values = values;
    return m;
}

zlContactSpec zlBenchContactSpec(int cnum, uint64_t seed)
{
    zlContactSpec setup;
    setup.seed = seed;
    // For cnum = 1000 this asks for 1200 variables, which gives 6 parts, 700 pairs and 300
    // one-sided rows. The part count is rounded up, so there are enough variables for each row to
    // own one.
    const int variables = cnum + cnum / 5;
    setup.partSizes.assign((variables + 199) / 200, 200);
    setup.pairCount = cnum * 7 / 10;
    setup.oneSidedCount = cnum - setup.pairCount;
    return setup;
}

// Random numbers are drawn in a fixed order: rigidity blocks, the shuffle, partner and gap row by
// row, then the loads. The dual and relative forms draw nothing, so a seed gives the same primal
// problem whatever the flags. Moving a draw changes the problem behind every seed.
zlContactSet zlMakeContactSet(const zlContactSpec& setup, bool withDual, bool withRelative)
{
    zlTestRandom random(setup.seed);
    zlContactSet set;
    auto primal = std::make_unique<zlQuadraticProblem>();
    std::vector<int> offsets;
    int n = 0;
    // offsets[p] is the first global variable of part p: sizes 40, 30 and 25 give offsets 0, 40
    // and 70, and n = 95.
    for (int m : setup.partSizes) {
        offsets.push_back(n);
        n += m;
    }
    std::vector<int> partOf(n);
    for (std::size_t p = 0; p < setup.partSizes.size(); ++p)
        for (int k = 0; k < setup.partSizes[p]; ++k)
            partOf[offsets[p] + k] = static_cast<int>(p);

    for (int m : setup.partSizes) {
        std::vector<double> k = zlRandomSpd(random, m, setup.alpha);
        // The inverse and the primal block are made from k before it is moved into the stiffness
        // list.
        set.flexibility.push_back(zlReferenceInverse(m, k));
        primal->blocks.push_back(zlMatrixFrom(m, m, k));
        set.stiffness.push_back(std::move(k));
    }
    primal->blockSizes = setup.partSizes;
    primal->blockCount = static_cast<int>(setup.partSizes.size());
    primal->size = n;

    // Each row owns one variable that no other row uses; the other side of a pair is any
    // variable of another part.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A Fisher-Yates shuffle; the first entries of order then become the variables owned by the
    // rows.
    for (int i = n - 1; i > 0; --i)
        std::swap(order[i], order[random.below(i + 1)]);
    // There can be no more rows than variables to own. Pairs come first, so the cap drops
    // one-sided rows before it drops pairs.
    const int rows = std::min(n, setup.pairCount + setup.oneSidedCount);
    // All owned variables are marked before the first row is built, so a partner cannot be a
    // variable that a later row owns. Two rows may still share a free partner.
    std::vector<bool> owned(n, false);
    for (int i = 0; i < rows; ++i)
        owned[order[i]] = true;
    for (int i = 0; i < rows; ++i) {
        const int a = order[i];
        if (i < setup.pairCount) {
            int b = -1;
            // The number of tries is bounded because another part may have no free variable, as
            // with a single part.
            for (int tries = 0; tries < 64 && b < 0; ++tries) {
                const int c = random.below(n);
                if (partOf[c] != partOf[a] && !owned[c])
                    b = c;
            }
            // This takes order[rows], the first free variable, which may lie in the same part as
            // a. When every variable is owned, b stays -1 and the row becomes one-sided.
            for (int k = rows; k < n && b < 0; ++k) // no luck in another part: any free variable
                b = order[k];
            primal->pairs.emplace_back(a, b);
        } else {
            // The side follows the parity of the row index, not a count of one-sided rows: after 3
            // pairs the first one-sided row is i = 3, which gives (-1, a).
            primal->pairs.emplace_back((i % 2 == 0) ? zlIndexPair(a, -1) : zlIndexPair(-1, a));
        }
        primal->gaps.push_back(random.uniform(-setup.gapScale, setup.gapScale));
    }
    primal->cnum = rows;
    primal->linearTerm.resize(n);
    for (double& f : primal->linearTerm)
        f = random.uniform(-setup.loadScale, setup.loadScale);
    primal->solution.assign(n, 0.0);
    primal->forces.assign(rows, 0.0);
    primal->activeForces.assign(rows, 0.0);

    if (withDual || withRelative) {
        // C B^T column by column, then D = B C B^T and B C f.
        const int c = rows;
        // Flexibility between two parts is zero because the rigidity matrix is block diagonal.
        // With sizes 40 and 30, variables 45 and 50 lie in part 1 at local 5 and 10, so entry 5 *
        // 30 + 10 = 160 is read.
        auto flexAt = [&](int i, int j) -> long double {
            if (partOf[i] != partOf[j])
                return 0.0L;
            const int p = partOf[i];
            const int m = setup.partSizes[p];
            return set.flexibility[p][static_cast<std::size_t>(i - offsets[p]) * m + (j - offsets[p])];
        };
        // A row of B has +1 at first and -1 at second, and an index of -1 adds nothing. The
        // product is therefore a difference of two rows of C.
        auto rowValue = [&](const zlIndexPair& pr, int j) -> long double { // (B C)_(row, j)
            long double v = 0.0L;
            if (pr.first >= 0)
                v += flexAt(pr.first, j);
            if (pr.second >= 0)
                v -= flexAt(pr.second, j);
            return v;
        };
        std::vector<long double> bc(static_cast<std::size_t>(c) * n);
        for (int i = 0; i < c; ++i)
            for (int j = 0; j < n; ++j)
                bc[static_cast<std::size_t>(i) * n + j] = rowValue(primal->pairs[i], j);
        std::vector<double> d(static_cast<std::size_t>(c) * c);
        std::vector<long double> bcf(c, 0.0L);
        for (int i = 0; i < c; ++i) {
            // Multiplying by B^T picks two columns of B C in the same way. For a pair (a, b) in
            // different parts the diagonal entry comes out as C(a, a) + C(b, b).
            for (int j = 0; j < c; ++j) {
                const zlIndexPair& pr = primal->pairs[j];
                long double v = 0.0L;
                if (pr.first >= 0)
                    v += bc[static_cast<std::size_t>(i) * n + pr.first];
                if (pr.second >= 0)
                    v -= bc[static_cast<std::size_t>(i) * n + pr.second];
                d[static_cast<std::size_t>(i) * c + j] = static_cast<double>(v);
            }
            for (int j = 0; j < n; ++j)
                bcf[i] += bc[static_cast<std::size_t>(i) * n + j] * primal->linearTerm[j];
        }
        set.dualMatrix = d;
        // The dual and the relative problem hold the same flexibility matrices through shared
        // pointers, so a change made through one shows in the other.
        std::vector<std::shared_ptr<zlDenseMatrix>> flex;
        for (std::size_t p = 0; p < setup.partSizes.size(); ++p)
            flex.emplace_back(
                zlMatrixFrom(setup.partSizes[p], setup.partSizes[p], set.flexibility[p]).release());

        // Both derived forms have one variable per primal row. The dual pairs (-1, i) with zero
        // gaps demand -x_i >= 0, so its variables are the contact forces with the sign turned; the
        // relative pairs (i, -1) demand x_i >= g_i.
        auto derived = [&](bool dualForm) {
            auto t = std::make_unique<zlQuadraticProblem>();
            t->isDual = dualForm ? 1 : 0;
            t->relativeKind = dualForm ? 0 : 1;
            t->blockCount = 1;
            t->blockSizes = {c};
            t->size = c;
            t->cnum = c;
            t->dofCount = n;
            t->flexBlocks = flex;
            t->flexBlockSizes = setup.partSizes;
            t->primalPairs = primal->pairs;
            for (int i = 0; i < c; ++i)
                t->pairs.push_back(dualForm ? zlIndexPair(-1, i) : zlIndexPair(i, -1));
            t->forces.assign(c, 0.0);
            t->solution.assign(c, 0.0);
            t->activeForces.assign(c, 0.0);
            return t;
        };
        if (withDual) {
            auto t = derived(true);
            t->blocks.push_back(zlMatrixFrom(c, c, d));
            t->gaps.assign(c, 0.0);
            t->linearTerm.resize(c);
            for (int i = 0; i < c; ++i)
                t->linearTerm[i] = static_cast<double>(primal->gaps[i] + bcf[i]);
            set.dual = std::move(t);
        }
        if (withRelative) {
            auto t = derived(false);
            // D can be inverted because the rows are independent: each owns a variable that the
            // others do not touch.
            const std::vector<double> r = zlReferenceInverse(c, d);
            t->blocks.push_back(zlMatrixFrom(c, c, r));
            // A second, all-zero block is stored while blockCount stays 1, so a loop up to
            // blockCount does not reach it.
            t->blocks.push_back(
                zlMatrixFrom(c, c, std::vector<double>(static_cast<std::size_t>(c) * c, 0.0)));
            t->gaps = primal->gaps;
            t->linearTerm.resize(c);
            for (int i = 0; i < c; ++i) {
                long double sum = 0.0L;
                for (int j = 0; j < c; ++j)
                    sum += static_cast<long double>(r[static_cast<std::size_t>(i) * c + j]) * bcf[j];
                t->linearTerm[i] = static_cast<double>(sum);
            }
            set.relative = std::move(t);
        }
    }
    // The primal problem is handed over last because the derived forms read its pairs, gaps and
    // loads.
    set.primal = std::move(primal);
    return set;
}

// The spec gives 35 joining rows and 15 one-sided ones, 50 rows over 95 variables, which leaves 45
// variables free as partners. The relative form stays null.
zlContactSet zlThreePartContactSet()
{
    zlContactSpec layout;
    layout.seed = 4;
    layout.partSizes = {40, 30, 25};
    layout.pairCount = 35;
    layout.oneSidedCount = 15;
    return zlMakeContactSet(layout, true, false);
}
