// Plate-bending contact problems: finite-difference stiffness, compliance, the three forms.
#include "plate_problems.h"

#include "solvers/block_cholesky.h"

#include <algorithm>
#include <cmath>

namespace
{

// Stiffness of a plate of flexural rigidity db on the grid: nodal force = K w, K = db / h^2 times
// the biharmonic stencil. A clamped edge mirrors the deflection (ghost w = w of the node inside),
// a simply supported one mirrors it with the opposite sign; the boundary line itself is at rest.
std::vector<double> plateStiffness(int nx, int ny, double h, double db, bool clampedY)
{
    const int n = nx * ny;
    std::vector<double> k(static_cast<std::size_t>(n) * n, 0.0);
    const double scale = db / (h * h);
    auto add = [&](int i, int x, int y, double w) {
        // A stencil point outside the grid: on the boundary line (rest) or a ghost node.
        const bool ghostX = x == -2 || x == nx + 1;
        const bool ghostY = y == -2 || y == ny + 1;
        if (x == -1 || x == nx || y == -1 || y == ny)
            return;
        if (ghostX) {
            x = x < 0 ? 0 : nx - 1; // mirror of -2 over -1 is 0; of nx+1 over nx is nx-1
        }
        if (ghostY) {
            y = y < 0 ? 0 : ny - 1;
            if (!clampedY)
                w = -w;
        }
        k[static_cast<std::size_t>(i) * n + y * nx + x] += scale * w;
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int i = y * nx + x;
            add(i, x, y, 20.0);
            add(i, x - 1, y, -8.0);
            add(i, x + 1, y, -8.0);
            add(i, x, y - 1, -8.0);
            add(i, x, y + 1, -8.0);
            add(i, x - 1, y - 1, 2.0);
            add(i, x + 1, y - 1, 2.0);
            add(i, x - 1, y + 1, 2.0);
            add(i, x + 1, y + 1, 2.0);
            add(i, x - 2, y, 1.0);
            add(i, x + 2, y, 1.0);
            add(i, x, y - 2, 1.0);
            add(i, x, y + 2, 1.0);
        }
    return k;
}

double flexuralRigidity(const zlPlateSpec& s, double t)
{
    return s.modulus * t * t * t / (12.0 * (1.0 - s.poisson * s.poisson));
}

std::unique_ptr<zlDenseMatrix> inverseOf(int n, const std::vector<double>& k)
{
    zlDenseMatrix a(n, n);
    a.values = k;
    auto c = std::make_unique<zlDenseMatrix>(n, n);
    zlInvertSpd(n, a, *c);
    return c;
}

} // namespace

zlPlateSpec zlPlateSpecOfSize(int n, uint64_t seed)
{
    zlPlateSpec s;
    s.seed = seed;
    int ny = static_cast<int>(std::sqrt(static_cast<double>(n)));
    while (ny > 1 && n % ny != 0)
        --ny;
    if (ny < static_cast<int>(std::sqrt(n / 4.0))) // a prime or nearly: a rounded near-square grid
        ny = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    s.ny = ny;
    s.nx = (n + ny - 1) / ny;
    s.fastenerCount = std::max(2, n / 250);
    // Plates 200 mm high at every size: finer grids, the same deflections.
    s.spacing = 200.0 / (s.ny + 1);
    return s;
}

zlContactSet zlMakePlateSet(const zlPlateSpec& layout, bool withDual, bool withRelative)
{
    zlTestRandom random(layout.seed);
    const int c = layout.nx * layout.ny;
    const int n = 2 * c;
    const double h = layout.spacing;
    std::vector<double> kUpper =
        plateStiffness(layout.nx, layout.ny, h, flexuralRigidity(layout, layout.upperThickness), true);
    std::vector<double> kLower =
        plateStiffness(layout.nx, layout.ny, h, flexuralRigidity(layout, layout.lowerThickness), false);

    zlContactSet set;
    auto primal = std::make_unique<zlQuadraticProblem>();
    primal->blockCount = 2;
    primal->blockSizes = {c, c};
    primal->size = n;
    primal->cnum = c;

    // Loads: pressure down on the upper plate; fasteners pull the plates together. f = -load.
    std::vector<double> load(n, 0.0);
    for (int i = 0; i < c; ++i)
        load[i] = -layout.pressure * h * h;
    for (int k = 0; k < layout.fastenerCount; ++k) {
        const int node = random.below(c);
        const double p = layout.fastenerLoad * random.uniform(0.5, 1.0);
        load[node] -= p;
        load[c + node] += p;
    }
    primal->linearTerm.resize(n);
    for (int i = 0; i < n; ++i)
        primal->linearTerm[i] = -load[i];

    const double width = std::max(1, layout.nx - 1) * h;
    const double height = std::max(1, layout.ny - 1) * h;
    // Waviness: three smooth modes of seeded wave numbers and phases (a node-by-node noise would
    // put the contact on the grid's roughness as the grid is refined).
    double waves[3][4];
    for (auto& w : waves) {
        w[0] = random.uniform(-layout.gapWaviness, layout.gapWaviness) / 3.0;
        w[1] = 3.14159265358979 * (1 + random.below(3)) / width;
        w[2] = 3.14159265358979 * (1 + random.below(3)) / height;
        w[3] = random.uniform(0.0, 6.28318530717959);
    }
    for (int y = 0; y < layout.ny; ++y)
        for (int x = 0; x < layout.nx; ++x) {
            double g =
                layout.gapBase + layout.gapTiltX * (x * h) / width + layout.gapTiltY * (y * h) / height;
            for (const auto& w : waves)
                g += w[0] * std::sin(w[1] * x * h + w[3]) * std::cos(w[2] * y * h);
            const int i = y * layout.nx + x;
            primal->pairs.emplace_back(i, c + i);
            primal->gaps.push_back(-g);
        }
    primal->solution.assign(n, 0.0);
    primal->forces.assign(c, 0.0);
    primal->activeForces.assign(c, 0.0);

    std::vector<std::shared_ptr<zlDenseMatrix>> flex;
    if (withDual || withRelative) {
        flex.emplace_back(inverseOf(c, kUpper).release());
        flex.emplace_back(inverseOf(c, kLower).release());
    }
    primal->blocks.push_back(zlMatrixFrom(c, c, kUpper));
    primal->blocks.push_back(zlMatrixFrom(c, c, kLower));
    kUpper.clear();
    kLower.clear();

    if (withDual || withRelative) {
        const std::vector<double>& cu = flex[0]->values;
        const std::vector<double>& cl = flex[1]->values;
        std::vector<double> d(static_cast<std::size_t>(c) * c);
        for (std::size_t k = 0; k < d.size(); ++k)
            d[k] = cu[k] + cl[k];
        // B C f: (C_upper f_upper)_i - (C_lower f_lower)_i.
        std::vector<double> bcf(c);
        for (int i = 0; i < c; ++i) {
            double sum = 0.0;
            const double* ru = cu.data() + static_cast<std::size_t>(i) * c;
            const double* rl = cl.data() + static_cast<std::size_t>(i) * c;
            for (int j = 0; j < c; ++j)
                sum += ru[j] * primal->linearTerm[j] - rl[j] * primal->linearTerm[c + j];
            bcf[i] = sum;
        }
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
            t->flexBlockSizes = {c, c};
            t->primalPairs = primal->pairs;
            for (int i = 0; i < c; ++i)
                t->pairs.push_back(dualForm ? zlIndexPair(-1, i) : zlIndexPair(i, -1));
            t->forces.assign(c, 0.0);
            t->solution.assign(c, 0.0);
            t->activeForces.assign(c, 0.0);
            return t;
        };
        if (withRelative) {
            auto t = derived(false);
            std::unique_ptr<zlDenseMatrix> r = inverseOf(c, d);
            t->gaps = primal->gaps;
            t->linearTerm.resize(c);
            for (int i = 0; i < c; ++i) {
                double sum = 0.0;
                const double* row = r->values.data() + static_cast<std::size_t>(i) * c;
                for (int j = 0; j < c; ++j)
                    sum += row[j] * bcf[j];
                t->linearTerm[i] = sum;
            }
            t->blocks.push_back(std::move(r));
            t->blocks.push_back(std::make_unique<zlDenseMatrix>(c, c));
            set.relative = std::move(t);
        }
        if (withDual) {
            auto t = derived(true);
            t->gaps.assign(c, 0.0);
            t->linearTerm.resize(c);
            for (int i = 0; i < c; ++i)
                t->linearTerm[i] = primal->gaps[i] + bcf[i];
            set.dualMatrix = d;
            t->blocks.push_back(zlMatrixFrom(c, c, d));
            set.dual = std::move(t);
        }
    }
    set.primal = std::move(primal);
    return set;
}
