// Quadrangle search on the nets, cells of a quadrangle's grid, and the map from the surface
// vertices of a part to the quadrangles under them.
#include "calc/quad_search.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/cell_coords.h"
#include "calc/net_quad.h"
#include "foundation/quad_coords.h"
#include "scene/net_scene.h"
#include "view3d/gl_geo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

float clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

struct ScanBest {
    int best = -1;
    float bestDistance = 1e9f;
};

// One candidate of the scans: true when p lies over the quadrangle; otherwise the candidate is
// kept when its clamped bilinear point is at least as near as the best so far (later wins).
bool scanStep(const zlV3d corners[4], const zlV3d& p, int candidate, ScanBest& scan)
{
    float u = 0.0f, v = 0.0f;
    zlQuadLocalCoords(corners[0], corners[1], corners[2], corners[3], p, u, v);
    if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)
        return true;
    const float d = (zlBilinearPoint(corners, clamp01(u), clamp01(v)) - p).length();
    if (d <= scan.bestDistance) {
        scan.best = candidate;
        scan.bestDistance = d;
    }
    return false;
}

void sceneTolerance(const zlNetScene& scene, float tolerance[3])
{
    tolerance[0] = scene.quadTolerance[0];
    tolerance[1] = scene.quadTolerance[1];
    tolerance[2] = scene.quadTolerance[2];
}

// The scan of the quad searches over count candidates, candidate(i) the one at position i: those
// of the part within the scene's tolerance box around p that pass accepts. The position of the
// first one p lies over, else of the nearest one kept, with its quad where asked; -1 for none.
template <class Candidate, class Accepts>
int scanQuads(const zlNetScene& scene, int count, int part, const zlV3d& p, Candidate candidate,
              Accepts accepts, const zlNetQuad** quad)
{
    float tolerance[3];
    sceneTolerance(scene, tolerance);
    ScanBest scan;
    for (int i = 0; i < count; ++i) {
        const zlNetQuad* c = candidate(i);
        if (c->partIndex != part)
            continue;
        zlV3d corners[4];
        c->cornerPositions(scene, corners);
        if (!zlPassesQuadBox(corners, p, tolerance) || !accepts(c))
            continue;
        if (scanStep(corners, p, i, scan)) {
            if (quad)
                *quad = c;
            return i;
        }
    }
    if (scan.best >= 0 && quad)
        *quad = candidate(scan.best);
    return scan.best;
}

} // namespace

zlV3d zlBilinearPoint(const zlV3d corners[4], float u, float v)
{
    return corners[0] * ((1 - u) * (1 - v)) + corners[1] * (u * (1 - v)) + corners[2] * (u * v) +
           corners[3] * ((1 - u) * v);
}

bool zlPassesQuadBox(const zlV3d corners[4], const zlV3d& p, const float tolerance[3])
{
    const float pv[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
        float lo = 0.0f, hi = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float c = a == 0 ? corners[k].x : (a == 1 ? corners[k].y : corners[k].z);
            lo = k == 0 ? c : std::min(lo, c);
            hi = k == 0 ? c : std::max(hi, c);
        }
        if (!(lo - tolerance[a] <= pv[a] && pv[a] <= hi + tolerance[a]))
            return false;
    }
    return true;
}

zlCalcNet* zlNetScene::netByIndex(int netIndex) const
{
    if (!netSet || netIndex < 0)
        return nullptr;
    if (netIndex == 0)
        return netSet->baseNet.get();
    return netIndex <= static_cast<int>(netSet->nets.size()) ? netSet->nets[netIndex - 1].get() : nullptr;
}

int zlNetScene::netCount() const
{
    if (!netSet)
        return 0;
    return (netSet->baseNet ? 1 : 0) + static_cast<int>(netSet->nets.size());
}

int zlNetScene::findQuadByScan(int part, const QVector<int>& partners, int netIndex, const zlV3d& p,
                               const zlNetQuad** quad) const
{
    if (quad)
        *quad = nullptr;
    const zlCalcNet* q = netByIndex(netIndex);
    if (!q)
        return -1;
    return scanQuads(
        *this, static_cast<int>(q->quads.size()), part, p, [&](int t) { return q->quads[t].get(); },
        [&](const zlNetQuad* candidate) {
            return partners.isEmpty() || q->quadChainTouches(candidate, partners);
        },
        quad);
}

zlQuadPartIndex::zlQuadPartIndex(const zlNetScene& scene, const zlCalcNet& net, int part)
    : m_scene(scene), m_net(net)
{
    sceneTolerance(scene, m_tolerance);
    std::vector<zlV3d> lower, upper;
    const int quadCount = static_cast<int>(net.quads.size());
    for (int t = 0; t < quadCount; ++t) {
        const zlNetQuad* quad = net.quads[t].get();
        if (quad->partIndex != part)
            continue;
        zlV3d c[4];
        quad->cornerPositions(scene, c);
        m_positions.push_back(t);
        m_corners.insert(m_corners.end(), c, c + 4);
        // The same float values as the box test: corner extremes minus or plus the tolerance.
        zlV3d lo = c[0], hi = c[0];
        for (int k = 1; k < 4; ++k) {
            lo = zlV3d(std::min(lo.x, c[k].x), std::min(lo.y, c[k].y), std::min(lo.z, c[k].z));
            hi = zlV3d(std::max(hi.x, c[k].x), std::max(hi.y, c[k].y), std::max(hi.z, c[k].z));
        }
        lower.push_back(zlV3d(lo.x - m_tolerance[0], lo.y - m_tolerance[1], lo.z - m_tolerance[2]));
        upper.push_back(zlV3d(hi.x + m_tolerance[0], hi.y + m_tolerance[1], hi.z + m_tolerance[2]));
    }
    m_grid.build(lower, upper);
}

int zlQuadPartIndex::find(const zlV3d& p) const
{
    ScanBest scan;
    for (int k : m_grid.candidates(p)) {
        const zlV3d* corners = &m_corners[4 * static_cast<size_t>(k)];
        if (!zlPassesQuadBox(corners, p, m_tolerance))
            continue;
        if (scanStep(corners, p, m_positions[k], scan))
            return m_positions[k];
    }
    return scan.best;
}

int zlNetScene::findQuadNearNode(int part, const QVector<int>& partners, int netIndex, const zlV3d& p,
                                 const zlNetQuad** quad) const
{
    if (quad)
        *quad = nullptr;
    const zlCalcNet* q = netByIndex(netIndex);
    if (!q)
        return -1;
    const int v = q->nearestNode(p, part);
    if (v < 0)
        return -1;
    const zlNetNode& near = node(v);
    return scanQuads(
        *this, near.quads.size(), part, p, [&](int i) { return near.quads.at(i); },
        [&](const zlNetQuad* candidate) {
            if (candidate->net != q)
                return false;
            if (!partners.isEmpty())
                return q->quadChainTouches(candidate, partners);
            bool sameSubArea = true;
            for (int k = 0; k < 4 && sameSubArea; ++k)
                sameSubArea = node(candidate->cornerNode(k)).subAreaId == near.subAreaId;
            return sameSubArea;
        },
        quad);
}

namespace
{

// Grids of this many cells or fewer are scanned whole.
const int kIndexedCellMinimum = 16;

// A cell's corner nodes in cell corner order and their positions.
void quadCellCorners(const zlNetScene& scene, const zlNetQuad& quad, int c, int r, int nodes[4],
                     zlV3d positions[4])
{
    nodes[0] = quad.gridNode(c, r);
    nodes[1] = quad.gridNode(c + 1, r);
    nodes[2] = quad.gridNode(c + 1, r + 1);
    nodes[3] = quad.gridNode(c, r + 1);
    for (int k = 0; k < 4; ++k)
        positions[k] = scene.node(nodes[k]).position;
}

int quadCellCount(const zlNetQuad& quad)
{
    return quad.columns > 1 && quad.rows > 1 ? (quad.columns - 1) * (quad.rows - 1) : 0;
}

} // namespace

zlQuadCellIndex::zlQuadCellIndex(const zlNetScene& scene, const zlNetQuad& quad, const float tolerance[3])
    : m_columns(quad.columns), m_rows(quad.rows), m_nodeCount(quad.nodes.size()),
      m_sceneNodeCount(scene.nodes.size())
{
    float widen[3];
    for (int a = 0; a < 3; ++a) {
        m_tolerance[a] = tolerance[a];
        // A corner within 1e-5 of the point (float length) differs from it by less than 2e-5 on
        // every axis; a NaN or smaller tolerance widens by that alone.
        widen[a] = tolerance[a] >= 2e-5f ? tolerance[a] : 2e-5f;
    }
    const int cells = quadCellCount(quad);
    std::vector<zlV3d> lower(static_cast<size_t>(cells)), upper(static_cast<size_t>(cells));
    for (int k = 0; k < cells; ++k) {
        int nodes[4];
        zlV3d p[4];
        quadCellCorners(scene, quad, k / (m_rows - 1), k % (m_rows - 1), nodes, p);
        // Extremes over the corners that are numbers: the literal box test drops a NaN corner
        // unless it is the first, and then nothing passes, so this box holds every point it
        // passes. A cell of NaN corners only gets a NaN box, which the grid leaves out.
        float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
        bool seen[3] = {false, false, false};
        for (int j = 0; j < 4; ++j) {
            const float v[3] = {p[j].x, p[j].y, p[j].z};
            for (int a = 0; a < 3; ++a) {
                if (std::isnan(v[a]))
                    continue;
                lo[a] = seen[a] ? std::min(lo[a], v[a]) : v[a];
                hi[a] = seen[a] ? std::max(hi[a], v[a]) : v[a];
                seen[a] = true;
            }
        }
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int a = 0; a < 3; ++a)
            if (!seen[a])
                lo[a] = hi[a] = nan;
        lower[k] = zlV3d(lo[0] - widen[0], lo[1] - widen[1], lo[2] - widen[2]);
        upper[k] = zlV3d(hi[0] + widen[0], hi[1] + widen[1], hi[2] + widen[2]);
    }
    m_grid.build(lower, upper);
}

bool zlQuadCellIndex::fits(const zlNetScene& scene, const zlNetQuad& quad, const float tolerance[3]) const
{
    if (m_columns != quad.columns || m_rows != quad.rows || m_nodeCount != quad.nodes.size() ||
        m_sceneNodeCount != scene.nodes.size())
        return false;
    for (int a = 0; a < 3; ++a)
        if (std::memcmp(&m_tolerance[a], &tolerance[a], sizeof(float)) != 0)
            return false;
    return true;
}

bool zlNetScene::findQuadCell(const zlV3d& p, const zlNetQuad* quad, int cornerNodes[4],
                              zlV3d cornerPositions[4], zlSearchForm form) const
{
    if (!quad)
        return false;
    const int rows = quad->rows;
    const int cells = quadCellCount(*quad);
    float tolerance[3];
    sceneTolerance(*this, tolerance);
    // The cells to scan, in the literal order: all of them, or the index's candidates.
    const std::vector<int>* listed = nullptr;
    if (form == zlSEARCH_INDEXED && cells > kIndexedCellMinimum) {
        if (!quad->cellIndex || !quad->cellIndex->fits(*this, *quad, tolerance))
            quad->cellIndex = std::make_shared<const zlQuadCellIndex>(*this, *quad, tolerance);
        listed = &quad->cellIndex->candidates(p);
    }
    const int count = listed ? static_cast<int>(listed->size()) : cells;
    auto give = [&](const int cellNodes[4], const zlV3d positions[4]) {
        for (int k = 0; k < 4; ++k) {
            cornerNodes[k] = cellNodes[k];
            cornerPositions[k] = positions[k];
        }
        return true;
    };
    // A cell with a corner at the point is taken at once, before any other test.
    std::vector<int> candidates;
    for (int i = 0; i < count; ++i) {
        const int k = listed ? (*listed)[i] : i;
        int cellNodes[4];
        zlV3d positions[4];
        quadCellCorners(*this, *quad, k / (rows - 1), k % (rows - 1), cellNodes, positions);
        for (int j = 0; j < 4; ++j)
            if ((positions[j] - p).length() < 1e-5f)
                return give(cellNodes, positions);
        if (zlPassesQuadBox(positions, p, tolerance))
            candidates.push_back(k);
    }
    ScanBest scan;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        int cellNodes[4];
        zlV3d positions[4];
        quadCellCorners(*this, *quad, candidates[i] / (rows - 1), candidates[i] % (rows - 1), cellNodes,
                        positions);
        if (quad->columns == 2 && rows == 2)
            return give(cellNodes, positions);
        if (scanStep(positions, p, i, scan))
            return give(cellNodes, positions);
    }
    if (scan.best < 0)
        return false;
    int cellNodes[4];
    zlV3d positions[4];
    quadCellCorners(*this, *quad, candidates[scan.best] / (rows - 1), candidates[scan.best] % (rows - 1),
                    cellNodes, positions);
    return give(cellNodes, positions);
}

void zlCalcNet::mapPartVertices(const zlGlGeo& geo, int part, zlSearchForm form)
{
    const int count = 3 * qMax(0, geo.secondaryTriangleCount);
    std::vector<int32_t> map(static_cast<size_t>(count), -1);
    const int available = qMin(count, static_cast<int>(geo.secondaryVertices.size()));
    if (form == zlSEARCH_INDEXED) {
        const zlQuadPartIndex partQuads(*scene, *this, part);
        for (int k = 0; k < available; ++k)
            map[k] = partQuads.find(geo.secondaryVertices[k]);
    } else {
        for (int k = 0; k < available; ++k)
            map[k] = scene->findQuadByScan(part, QVector<int>(), index, geo.secondaryVertices[k], nullptr);
    }
    partVertexQuads.push_back(std::move(map));
}
