// The cell grid of a projection mesh's nodes for the "on a node" rule.
#include "fem/mesh_node_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Cell numbers are kept well inside int64.
constexpr double kLargestCell = 1e15;
// Widens the searched box beyond tolerance x |p| so that rounding in the rule never drops a node.
constexpr double kMargin = 1.001;
} // namespace

std::size_t zlMeshNodeIndex::KeyHash::operator()(const Key& k) const
{
    std::size_t h = std::hash<int64_t>()(k.x);
    h = h * 1000003u ^ std::hash<int64_t>()(k.y);
    return h * 1000003u ^ std::hash<int64_t>()(k.z);
}

// The mesh is kept by reference and must outlive the index. Nodes added to it later are in no
// cell, so the mesh has to be filled first.
zlMeshNodeIndex::zlMeshNodeIndex(const zlProjectionMesh& mesh, double cell) : m_mesh(mesh)
{
    // An unusable size leaves 1.0.
    if (cell > 0.0 && std::isfinite(cell))
        m_cell = cell;
    for (int32_t id = 1; id <= mesh.nodeCount(); ++id) {
        const zlV3d& q = mesh.position(id);
        Key k{};
        if (cellOf(q.x, k.x) && cellOf(q.y, k.y) && cellOf(q.z, k.z))
            m_cells[k].push_back(id);
        else
            m_outside.push_back(id);
    }
}

bool zlMeshNodeIndex::cellOf(double v, int64_t& c) const
{
    // Rounding down, not towards zero, keeps the cells around the origin equal: with cell size 1,
    // -0.5 falls in cell -1.
    const double f = std::floor(v / m_cell);
    // Written negated so that a NaN is refused too.
    if (!(std::fabs(f) < kLargestCell))
        return false;
    c = static_cast<int64_t>(f);
    return true;
}

int32_t zlMeshNodeIndex::scan(const zlV3d& p, float reach, double tolerance) const
{
    // Ids ascend, so the first hit is the smallest.
    for (int32_t id = 1; id <= m_mesh.nodeCount(); ++id)
        if (zlOnMeshNode(m_mesh.position(id), p, reach, tolerance))
            return id;
    return 0;
}

int32_t zlMeshNodeIndex::nodeAt(const zlV3d& p, double tolerance) const
{
    const float reach = p.length();
    if (!(reach > 0.0f))
        return 0;
    // A matching node differs from p by less than this on each axis: tolerance 0.001 at distance
    // 100 gives about 0.1001.
    const double r = tolerance * double(reach) * kMargin + 1e-30;
    Key lo{}, hi{};
    if (!(r >= 0.0) || !cellOf(p.x - r, lo.x) || !cellOf(p.y - r, lo.y) || !cellOf(p.z - r, lo.z) ||
        !cellOf(p.x + r, hi.x) || !cellOf(p.y + r, hi.y) || !cellOf(p.z + r, hi.z))
        return scan(p, reach, tolerance);
    // Counted in double because the product could overflow int64. A box with more cells than are
    // occupied, or than there are nodes, costs more than the scan.
    const double cells = double(hi.x - lo.x + 1) * double(hi.y - lo.y + 1) * double(hi.z - lo.z + 1);
    if (cells > double(m_cells.size()) || cells > double(m_mesh.nodeCount()))
        return scan(p, reach, tolerance);
    int32_t best = std::numeric_limits<int32_t>::max();
    auto test = [&](int32_t id) {
        // Cells are not visited in id order, so the smallest id must be tracked.
        if (id < best && zlOnMeshNode(m_mesh.position(id), p, reach, tolerance))
            best = id;
    };
    for (int64_t x = lo.x; x <= hi.x; ++x)
        for (int64_t y = lo.y; y <= hi.y; ++y)
            for (int64_t z = lo.z; z <= hi.z; ++z) {
                const auto it = m_cells.find(Key{x, y, z});
                if (it != m_cells.end())
                    for (int32_t id : it->second)
                        test(id);
            }
    for (int32_t id : m_outside)
        test(id);
    return best == std::numeric_limits<int32_t>::max() ? 0 : best;
}
