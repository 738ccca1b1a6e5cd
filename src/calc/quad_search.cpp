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
    float tolerance[3];
    sceneTolerance(*this, tolerance);
    ScanBest scan;
    const int quadCount = static_cast<int>(q->quads.size());
    for (int t = 0; t < quadCount; ++t) {
        const zlNetQuad* candidate = q->quads[t].get();
        if (candidate->partIndex != part)
            continue;
        zlV3d corners[4];
        candidate->cornerPositions(*this, corners);
        if (!zlPassesQuadBox(corners, p, tolerance))
            continue;
        if (!partners.isEmpty() && !q->quadChainTouches(candidate, partners))
            continue;
        if (scanStep(corners, p, t, scan)) {
            if (quad)
                *quad = candidate;
            return t;
        }
    }
    if (scan.best >= 0 && quad)
        *quad = q->quads[scan.best].get();
    return scan.best;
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
    float tolerance[3];
    sceneTolerance(*this, tolerance);
    ScanBest scan;
    for (int i = 0; i < near.quads.size(); ++i) {
        const zlNetQuad* candidate = near.quads.at(i);
        if (candidate->partIndex != part)
            continue;
        zlV3d corners[4];
        candidate->cornerPositions(*this, corners);
        if (!zlPassesQuadBox(corners, p, tolerance))
            continue;
        if (candidate->net != q)
            continue;
        if (!partners.isEmpty()) {
            if (!q->quadChainTouches(candidate, partners))
                continue;
        } else {
            bool sameSubArea = true;
            for (int k = 0; k < 4 && sameSubArea; ++k)
                sameSubArea = node(candidate->cornerNode(k)).subAreaId == near.subAreaId;
            if (!sameSubArea)
                continue;
        }
        if (scanStep(corners, p, i, scan)) {
            if (quad)
                *quad = candidate;
            return i;
        }
    }
    if (scan.best >= 0 && quad)
        *quad = near.quads.at(scan.best);
    return scan.best;
}

bool zlNetScene::findQuadCell(const zlV3d& p, const zlNetQuad* quad, int cornerNodes[4],
                              zlV3d cornerPositions[4]) const
{
    if (!quad)
        return false;
    const int columns = quad->columns;
    const int rows = quad->rows;
    float tolerance[3];
    sceneTolerance(*this, tolerance);
    auto cellCorners = [&](int c, int r, int nodes[4], zlV3d positions[4]) {
        nodes[0] = quad->gridNode(c, r);
        nodes[1] = quad->gridNode(c + 1, r);
        nodes[2] = quad->gridNode(c + 1, r + 1);
        nodes[3] = quad->gridNode(c, r + 1);
        for (int k = 0; k < 4; ++k)
            positions[k] = node(nodes[k]).position;
    };
    auto give = [&](const int nodes[4], const zlV3d positions[4]) {
        for (int k = 0; k < 4; ++k) {
            cornerNodes[k] = nodes[k];
            cornerPositions[k] = positions[k];
        }
        return true;
    };
    QVector<QPair<int, int>> candidates;
    for (int c = 0; c + 1 < columns; ++c)
        for (int r = 0; r + 1 < rows; ++r) {
            int nodes[4];
            zlV3d positions[4];
            cellCorners(c, r, nodes, positions);
            for (int k = 0; k < 4; ++k)
                if ((positions[k] - p).length() < 1e-5f)
                    return give(nodes, positions);
            if (zlPassesQuadBox(positions, p, tolerance))
                candidates.append(qMakePair(c, r));
        }
    ScanBest scan;
    for (int i = 0; i < candidates.size(); ++i) {
        int nodes[4];
        zlV3d positions[4];
        cellCorners(candidates[i].first, candidates[i].second, nodes, positions);
        if (columns == 2 && rows == 2)
            return give(nodes, positions);
        if (scanStep(positions, p, i, scan))
            return give(nodes, positions);
    }
    if (scan.best < 0)
        return false;
    int nodes[4];
    zlV3d positions[4];
    cellCorners(candidates[scan.best].first, candidates[scan.best].second, nodes, positions);
    return give(nodes, positions);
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
