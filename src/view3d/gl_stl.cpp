// Loading an STL mesh into a drawable.
#include "view3d/gl_stl.h"

#include "view3d/stl_mesh.h"

#include "foundation/box3f.h"
#include "foundation/outside_path.h"

// Reads an STL mesh and splits its facets into the two triangle sets, packing each set without
// gaps. Every facet gets three vertices of its own, so indices simply count upwards, while one box
// grows over both sets.
zlGlStl::zlGlStl() : zlGlGeoM(3)
{
}

bool zlGlStl::load(const zlInputTarget& file)
{
    zlStlMesh mesh;
    const int32_t code =
        file.path().contains(QLatin1String("_text.")) ? mesh.readText(file) : mesh.readBinary(file);
    why = mesh.why;
    if (code != zlStlOk)
        return false;
    const int32_t d = mesh.facetCount;
    zlBox3f box;
    minCorner = box.minimum;
    maxCorner = box.maximum;
    // Three vertices per facet must fit an int32_t, which allows at most 715827882 facets.
    if (static_cast<int64_t>(d) * 3 > 0x7fffffff)
        return false;
    // The split is not known yet, so the first set is sized for all facets.
    if (!allocate(zlGlGeoSize(3 * d, d, 3 * d)))
        return false;
    busy = 1;
    int32_t e = 0;
    for (const zlStlFacet& f : mesh.facets) {
        if (f.attribute == 1)
            continue;
        for (int k = 0; k < 3; ++k) {
            // e counts kept facets only. The second one, e = 1, takes vertices 3 to 5 and edges
            // 3-4, 4-5, 5-3.
            vertices[3 * e + k] = zlModelToDisplay(f.corners[k]);
            normals[3 * e + k] = zlModelToDisplay(f.vertexNormals[k]);
            triangles[3 * e + k] = 3 * e + k;
            edges[6 * e + 2 * k] = 3 * e + k;
            edges[6 * e + 2 * k + 1] = 3 * e + (k + 1) % 3;
            box.extend(vertices[3 * e + k]);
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
            box.extend(secondaryVertices[3 * g + k]);
        }
        ++g;
    }
    minCorner = box.minimum;
    maxCorner = box.maximum;
    busy = 0;
    return true;
}
