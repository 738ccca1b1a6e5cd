// The mesh that points are located on: node positions by internal id (position + 1), elements by
// their corner nodes, and the GRID card id of every internal id. It is filled from a loaded
// bulk-data model's nodes, elements and GRID id table.
#pragma once

#include "foundation/v3d.h"

#include <cstdint>
#include <vector>

class zlFemElement;
struct zlBdfNode;

class zlProjectionMesh
{
  public:
    // The next internal id.
    void addNode(const zlV3d& position);
    void addNode(const zlBdfNode& node);
    // An element by the internal ids of its corner nodes, in card order.
    void addElement(const std::vector<int32_t>& corners);
    void addElement(const zlFemElement& element);
    // The GRID card ids, ascending, entry k for internal id k + 1 (the reader's id table).
    void setGridIds(std::vector<int32_t> ids);

    int nodeCount() const { return static_cast<int>(m_nodes.size()); }
    int elementCount() const { return static_cast<int>(m_starts.size()) - 1; }
    int cornerCount(int element) const { return m_starts[element + 1] - m_starts[element]; }
    // Internal id of corner k of an element.
    int32_t corner(int element, int k) const { return m_corners[m_starts[element] + k]; }
    // Position of a node by internal id; the id must be valid.
    const zlV3d& position(int32_t internalId) const { return m_nodes[internalId - 1]; }
    // True when every corner of the element names a node of the mesh.
    bool hasValidCorners(int element) const;
    // The GRID card id of an internal id: -1 when out of the table, -2 when there is no table.
    int32_t gridId(int32_t internalId) const;

  private:
    std::vector<zlV3d> m_nodes;
    std::vector<int32_t> m_corners;
    std::vector<int> m_starts{0};
    std::vector<int32_t> m_gridIds;
    bool m_hasGridIds = false;
};
