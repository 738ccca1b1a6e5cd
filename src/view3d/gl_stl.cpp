// Loading an STL mesh into a drawable.
#include "view3d/gl_stl.h"

#include "view3d/stl_mesh.h"

namespace {

void widen(zlV3d& lo, zlV3d& hi, const zlV3d& p)
{
    if (p.x < lo.x)
        lo.x = p.x;
    if (p.y < lo.y)
        lo.y = p.y;
    if (p.z < lo.z)
        lo.z = p.z;
    if (p.x > hi.x)
        hi.x = p.x;
    if (p.y > hi.y)
        hi.y = p.y;
    if (p.z > hi.z)
        hi.z = p.z;
}

} // namespace

zlGlStl::zlGlStl() : zlGlGeoM(3) {}

bool zlGlStl::load(const QString& fileName)
{
    zlStlMesh mesh;
    const int32_t code =
        fileName.contains(QLatin1String("_text.")) ? mesh.readText(fileName) : mesh.readBinary(fileName);
    if (code != zlStlOk)
        return false;
    const int32_t d = mesh.facetCount;
    minCorner = zlV3d(3.4e38f, 3.4e38f, 3.4e38f);
    maxCorner = zlV3d(-3.4e38f, -3.4e38f, -3.4e38f);
    if (static_cast<int64_t>(d) * 3 > 0x7fffffff)
        return false;
    zlGlGeoSize size;
    size.vertexCount = 3 * d;
    size.triangleCount = d;
    size.edgeCount = 3 * d;
    if (!allocate(size))
        return false;
    busy = 1;
    int32_t e = 0;
    for (const zlStlFacet& f : mesh.facets) {
        if (f.attribute == 1)
            continue;
        for (int k = 0; k < 3; ++k) {
            vertices[3 * e + k] = zlModelToDisplay(f.corners[k]);
            normals[3 * e + k] = zlModelToDisplay(f.vertexNormals[k]);
            triangles[3 * e + k] = 3 * e + k;
            edges[6 * e + 2 * k] = 3 * e + k;
            edges[6 * e + 2 * k + 1] = 3 * e + (k + 1) % 3;
            widen(minCorner, maxCorner, vertices[3 * e + k]);
        }
        ++e;
    }
    triangleCount = e;
    const int32_t rest = d - e;
    if (!allocateSecondary(3 * rest, rest)) {
        busy = 0;
        return false;
    }
    int32_t g = 0;
    for (const zlStlFacet& f : mesh.facets) {
        if (f.attribute != 1)
            continue;
        for (int k = 0; k < 3; ++k) {
            secondaryVertices[3 * g + k] = zlModelToDisplay(f.corners[k]);
            secondaryNormals[3 * g + k] = zlModelToDisplay(f.vertexNormals[k]);
            secondaryTriangles[3 * g + k] = 3 * g + k;
            widen(minCorner, maxCorner, secondaryVertices[3 * g + k]);
        }
        ++g;
    }
    busy = 0;
    return true;
}
