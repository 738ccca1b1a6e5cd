// The plates of the free-part tests.
#include "free_part_plates.h"

#include <cmath>

// Builds a two-plate contact problem and the scene records that describe the same variables, so
// that both sides agree by construction. zlMakePlates fills the stiffness blocks, then the
// constraints in cornerOrder, then the scene, whose lookups search these lists from the front.
// Grid nodes, problem variables and scene indices are three separate numberings, the last running
// ten above the variables. An index outside the list yields the first record here.
const zlNetNode& zlPlateScene::node(int sceneIndex) const
{
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(nodes.size()))
        return nodes.front();
    return nodes[sceneIndex];
}

// The first point wins that has a member agreeing in part number, part index and id; a default
// zlComplexNode stands for none. With n = 5, (7, 2, 1028) is scene index 38, the free member of
// point 0.
zlComplexNode zlPlateScene::complexNodeFor(int partNumber, int partIndex, int id) const
{
    for (const zlComplexNode& p : points)
        for (int s : p.nodeIndices) {
            const zlNetNode& r = node(s);
            if (r.subAreaId == partNumber && r.partIndex == partIndex && r.id == id)
                return p;
        }
    return zlComplexNode();
}

int zlPlateScene::subAreaMemberCount(int partNumber) const
{
    for (std::size_t i = 0; i < subAreaNumbers.size(); ++i)
        if (subAreaNumbers[i] == partNumber)
            return subAreaCounts[i];
    return -1;
}

// Inverse of gridNode: with n = 5 and cornersFirst, grid node 4 is constraint 1 and grid node 1 is
// constraint 4.
int zlPlates::constraintAt(int gridNodeIndex) const
{
    for (std::size_t c = 0; c < cornerOrder.size(); ++c)
        if (cornerOrder[c] == gridNodeIndex)
            return static_cast<int>(c);
    return -1;
}

namespace
{

// Grid Laplacian plus the identity, times s.
std::vector<double> gridMatrix(int n, double s)
{
    const int m = n * n;
    std::vector<double> a(static_cast<std::size_t>(m) * m, 0.0);
    for (int k = 0; k < m; ++k) {
        // The identity's share; each neighbour adds s more, so on a 5 x 5 grid a corner gets 3s,
        // an edge node 4s and an inner node 5s. Each row sums to s, which keeps the matrix
        // positive definite.
        a[k * m + k] += s;
        const int x = k % n, y = k / n;
        const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& q : nb) {
            if (q[0] < 0 || q[0] >= n || q[1] < 0 || q[1] >= n)
                continue;
            const int l = q[1] * n + q[0];
            a[k * m + k] += s;
            a[k * m + l] -= s;
        }
    }
    return a;
}

// (I - P) S (I - P) with P the orthogonal projector onto span{1, x, y} over the grid.
std::vector<double> floatingMatrix(int n, double s)
{
    const int m = n * n;
    std::vector<std::vector<double>> basis;
    for (int mode = 0; mode < 3; ++mode) {
        std::vector<double> v(m);
        for (int k = 0; k < m; ++k)
            v[k] = mode == 0 ? 1.0 : mode == 1 ? k % n : k / n;
        // Gram-Schmidt: 1, x and y are not orthogonal on the grid, and the products summed below
        // form a projector only for an orthonormal basis. n must be at least 2, or x is zero
        // throughout and has no length to divide by.
        for (const auto& b : basis) {
            double d = 0.0;
            for (int k = 0; k < m; ++k)
                d += v[k] * b[k];
            for (int k = 0; k < m; ++k)
                v[k] -= d * b[k];
        }
        double len = 0.0;
        for (double e : v)
            len += e * e;
        len = std::sqrt(len);
        for (double& e : v)
            e /= len;
        basis.push_back(v);
    }
    std::vector<double> q(static_cast<std::size_t>(m) * m, 0.0); // I - P
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            double p = 0.0;
            for (const auto& b : basis)
                p += b[i] * b[j];
            q[i * m + j] = (i == j ? 1.0 : 0.0) - p;
        }
    const std::vector<double> a = gridMatrix(n, s);
    std::vector<double> t(static_cast<std::size_t>(m) * m, 0.0), out(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < m; ++j)
                t[i * m + j] += a[i * m + k] * q[k * m + j];
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < m; ++j)
                out[i * m + j] += q[i * m + k] * t[k * m + j];
    // Rounding in the two products can leave mirrored entries slightly apart, so the lower
    // triangle is copied over the upper.
    for (int i = 0; i < m; ++i) // exactly symmetric
        for (int j = 0; j < i; ++j)
            out[j * m + i] = out[i * m + j];
    return out;
}

} // namespace

zlPlates zlMakePlates(const zlPlateSpec& setup)
{
    zlPlates p;
    p.n = setup.n;
    const int n = setup.n;
    const int m = n * n;
    p.problem = std::make_unique<zlQuadraticProblemFreePart>();
    zlQuadraticProblemFreePart& q = *p.problem;

    p.blocks.push_back({4.0, 1.0, 0.0, 1.0, 3.0, 1.0, 0.0, 1.0, 2.0});
    p.blocks.push_back(gridMatrix(n, setup.stiffness));
    p.blocks.push_back(floatingMatrix(n, setup.stiffness));
    q.blockSizes = {p.extra, m, m};
    q.blockCount = 3;
    for (int b = 0; b < 3; ++b) {
        const int s = q.blockSizes[b];
        auto mat = std::make_unique<zlDenseMatrix>(s, s);
        mat->values = p.blocks[b];
        q.blocks.push_back(std::move(mat));
    }
    q.size = p.extra + 2 * m;
    q.linearTerm.assign(q.size, 0.0);
    q.rigidBlock = 1;
    q.freeBlock = 2;

    if (setup.cornersFirst)
        p.cornerOrder = {0, n - 1, n * (n - 1), m - 1};
    for (int k = 0; k < m; ++k)
        if (!setup.cornersFirst || (k != 0 && k != n - 1 && k != n * (n - 1) && k != m - 1))
            p.cornerOrder.push_back(k);
    for (int c = 0; c < m; ++c)
        q.pairs.emplace_back(p.rigidVar(p.cornerOrder[c]), p.freeVar(p.cornerOrder[c]));
    q.cnum = m;
    q.gaps.assign(m, 0.0);

    // Scene indices are the problem's shifted by 10; the first ten records belong to no part.
    const int shift = 10;
    p.scene.nodes.resize(shift + q.size);
    std::vector<int> indices(q.size);
    for (int v = 0; v < q.size; ++v) {
        indices[v] = v + shift;
        zlNetNode& r = p.scene.nodes[v + shift];
        r.id = 1000 + v;
        r.subAreaId = v < p.extra ? 3 : 7;
        r.partIndex = v < p.extra ? 0 : v < p.extra + m ? 1 : 2;
        // Negative for the extra part: with n = 5, variables 0 to 2 give k = -3 to -1, hence x =
        // -3 to -1 and y = 0, beside the plates.
        const int k = (v - p.extra) % m;
        r.position =
            zlV3d(static_cast<float>(k % n), static_cast<float>(k / n), v < p.extra + m ? 0.0f : 1.0f);
        r.normal = zlV3d(0.0f, 0.0f, 1.0f);
    }
    q.setIndexList(indices);
    for (int k = 0; k < m; ++k) {
        zlComplexNode point;
        // Numbered by grid node, not by constraint, so cornersFirst does not reorder the points.
        point.ownIndex = k;
        point.subAreaId = 7;
        point.nodeIndices = {p.rigidVar(k) + shift, p.freeVar(k) + shift};
        p.scene.points.push_back(point);
    }
    p.scene.subAreaNumbers = {7};
    // Only number 7 has a record, so subAreaMemberCount gives -1 for the extra part's 3 and for
    // the rigid group's 9.
    p.scene.subAreaCounts = {2};

    zlMotionGroup rigid;
    rigid.name = "plates";
    rigid.mode = "Rigid";
    rigid.partIndices = {7, 9};
    zlMotionGroup free;
    free.name = "upper";
    free.mode = "Free";
    free.partIndices = {7};
    p.scene.groups = {rigid, free};
    q.initBlockMaps();
    return p;
}
