// The nodes of a projection mesh in a uniform grid of cells, so that the "on a node" rule of the
// exact location finds its node without a scan of every node.
#pragma once

#include "fem/projection_mesh.h"
#include "foundation/v3d.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Whether p lies on the node by the exact location's rule: the distance, relative to p's
// distance from the origin (reach, > 0), is below the tolerance.
inline bool zlOnMeshNode(const zlV3d& node, const zlV3d& p, float reach, double tolerance)
{
    return tolerance > (node - p).length() / reach;
}

class zlMeshNodeIndex
{
  public:
    // cell: the edge length of the cells; a query is quick while tolerance x |p| stays below it.
    zlMeshNodeIndex(const zlProjectionMesh& mesh, double cell);

    // The smallest internal id whose node p lies on (zlOnMeshNode), as a scan of the nodes in
    // id order finds it; 0 when none, or when p is the origin.
    int32_t nodeAt(const zlV3d& p, double tolerance) const;

  private:
    struct Key {
        int64_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    // False for a coordinate whose cell number would not fit.
    bool cellOf(double v, int64_t& c) const;
    int32_t scan(const zlV3d& p, float reach, double tolerance) const;

    const zlProjectionMesh& m_mesh;
    double m_cell = 1.0;
    std::unordered_map<Key, std::vector<int32_t>, KeyHash> m_cells;
    std::vector<int32_t> m_outside; // nodes too far out for a cell number: always tested
};
