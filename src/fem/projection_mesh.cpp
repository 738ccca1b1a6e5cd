// The mesh that points are located on.
#include "fem/projection_mesh.h"

#include "fem/fem_element.h"

// Keeps a mesh in flat arrays. Nodes are numbered from 1 in the order they are added, and the
// corners of all elements lie end to end in m_corners. Corner ids are stored unchecked, so
// hasValidCorners must hold before they are passed to position.
void zlProjectionMesh::addNode(const zlV3d& position)
{
    m_nodes.push_back(position);
}

void zlProjectionMesh::addNode(const zlBdfNode& node)
{
    addNode(zlV3d(node.x, node.y, node.z));
}

void zlProjectionMesh::addElement(const std::vector<int32_t>& corners)
{
    m_corners.insert(m_corners.end(), corners.begin(), corners.end());
    // Marks the element's end and the next one's start: a triangle and then a quad give 0, 3, 7.
    m_starts.push_back(static_cast<int>(m_corners.size()));
}

void zlProjectionMesh::addElement(const zlFemElement& element)
{
    addElement(element.corners);
}

void zlProjectionMesh::setGridIds(std::vector<int32_t> ids)
{
    m_gridIds = std::move(ids);
    m_hasGridIds = true;
}

bool zlProjectionMesh::hasValidCorners(int element) const
{
    for (int k = 0; k < cornerCount(element); ++k) {
        const int32_t id = corner(element, k);
        if (id < 1 || id > nodeCount())
            return false;
    }
    return true;
}

int32_t zlProjectionMesh::gridId(int32_t internalId) const
{
    if (!m_hasGridIds)
        return -2;
    const int64_t index = int64_t(internalId) - 1;
    if (index < 0 || index >= int64_t(m_gridIds.size()))
        return -1;
    return m_gridIds[index];
}
