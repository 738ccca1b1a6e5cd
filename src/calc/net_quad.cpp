// Grid access and the interpolated normal of a net quadrangle.
#include "calc/net_quad.h"

#include "scene/net_scene.h"

// Treats the flat node list as a row-major grid, so the order of appending fixes each node's
// place. Corner lookups go through gridNode, and the positions and the normal are then read from
// the scene through those corners. A repeated scene index is dropped by a linear scan and takes up
// no place.
void zlNetQuad::appendNode(int sceneIndex)
{
    if (!nodes.contains(sceneIndex))
        nodes.append(sceneIndex);
}

int zlNetQuad::gridNode(int c, int r) const
{
    if (c < 0 || r < 0 || c >= columns || r >= rows)
        return -1;
    // The product is taken in 64 bits so a large grid cannot overflow; with 4 columns, c = 1 and r
    // = 2 give 9.
    const long long k = static_cast<long long>(r) * columns + c;
    return k < nodes.size() ? nodes.at(static_cast<int>(k)) : -1;
}

int zlNetQuad::cornerNode(int k) const
{
    switch (k) {
    case 0:
        return gridNode(0, 0);
    case 1:
        return gridNode(columns - 1, 0);
    case 2:
        return gridNode(columns - 1, rows - 1);
    case 3:
        return gridNode(0, rows - 1);
    default:
        return -1;
    }
}

void zlNetQuad::cornerPositions(const zlNetScene& scene, zlV3d corners[4]) const
{
    for (int k = 0; k < 4; ++k)
        corners[k] = scene.node(cornerNode(k)).position;
}

zlV3d zlNetQuad::normalAt(const zlNetQuad* quad, float u, float v, const zlNetScene& scene)
{
    // Past this test all four corners exist, so no lookup below passes -1 to the scene.
    if (!quad || quad->columns < 1 || quad->rows < 1 ||
        static_cast<long long>(quad->columns) * quad->rows > quad->nodes.size())
        return zlV3d();
    zlV3d n[4];
    for (int k = 0; k < 4; ++k)
        n[k] = scene.node(quad->cornerNode(k)).normal;
    // The weights add up to 1: u = 0.25 and v = 0.5 give 0.375, 0.125, 0.125 and 0.375 for corners
    // 0 to 3.
    zlV3d result = n[0] * ((1 - u) * (1 - v)) + n[1] * (u * (1 - v)) + n[2] * (u * v) + n[3] * ((1 - u) * v);
    result.normalize();
    return result;
}
