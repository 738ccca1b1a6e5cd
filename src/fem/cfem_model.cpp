// Location of points on the mesh. Geometry is computed in single precision; a quadrangle
// G1 G2 G3 G4 is handed to the quadrangle routines as (G4, G1, G2, G3), so that G4 is at
// (0, 0), G1 at (1, 0), G2 at (1, 1) and G3 at (0, 1).
#include "fem/cfem_model.h"

#include "fem/bdf_model.h"
#include "fem/mesh_node_index.h"

#include "foundation/box3f.h"
#include "foundation/point_location.h"
#include "foundation/quad_coords.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace
{

// Twice the area of the triangle x, y, z.
float area(const zlV3d& x, const zlV3d& y, const zlV3d& z)
{
    return (y - x).cross(z - x).length();
}

bool inBox(const zlV3d& p, const zlBox3f& box)
{
    return p.x >= box.minimum.x && p.x <= box.maximum.x && p.y >= box.minimum.y && p.y <= box.maximum.y &&
           p.z >= box.minimum.z && p.z <= box.maximum.z;
}

// The corners of a triangle or quadrangle element, in card order.
struct Face {
    int count = 0;
    zlV3d g[4];
    int32_t ids[4];

    zlBox3f box() const
    {
        zlBox3f b;
        for (int k = 0; k < count; ++k)
            b.extend(g[k]);
        return b;
    }
};

// The corners of element e when it is a triangle or a quadrangle on valid nodes.
bool faceOf(const zlProjectionMesh& mesh, int e, Face& f)
{
    const int n = mesh.cornerCount(e);
    if ((n != 3 && n != 4) || !mesh.hasValidCorners(e))
        return false;
    f.count = n;
    for (int k = 0; k < n; ++k) {
        f.ids[k] = mesh.corner(e, k);
        f.g[k] = mesh.position(f.ids[k]);
    }
    return true;
}

// The point of parameters (u, v) of a quadrangle G1 G2 G3 G4 seen as (G4, G1, G2, G3).
zlV3d bilinearPoint(const Face& f, float u, float v)
{
    return f.g[0] * (u * (1.0f - v)) + f.g[3] * ((1.0f - u) * (1.0f - v)) + f.g[2] * ((1.0f - u) * v) +
           f.g[1] * (u * v);
}

// Barycentric weights of a point of a triangle's plane, by the areas it makes with the sides.
void addTriangleWeights(zlNodeWeights& r, const Face& f, const zlV3d& p, const int32_t grid[3])
{
    const float whole = area(f.g[0], f.g[1], f.g[2]);
    r.add(grid[0], area(p, f.g[1], f.g[2]) / whole);
    r.add(grid[1], area(f.g[0], p, f.g[2]) / whole);
    r.add(grid[2], area(f.g[0], f.g[1], p) / whole);
}

// The tolerance of the triangle test on products of areas, as the float 0.001 widened.
const double kTriangleTolerance = double(0.001f);

} // namespace

zlCfemModel::zlCfemModel() = default;
zlCfemModel::~zlCfemModel() = default;
zlCfemModel::zlCfemModel(zlCfemModel&&) noexcept = default;
zlCfemModel& zlCfemModel::operator=(zlCfemModel&&) noexcept = default;

void zlCfemModel::setModel(std::unique_ptr<zlBdfModel> model)
{
    m_model = std::move(model);
    zlProjectionMesh mesh;
    if (m_model) {
        for (const zlBdfNode& node : m_model->nodes)
            mesh.addNode(node);
        for (const std::unique_ptr<zlFemElement>& element : m_model->elements)
            mesh.addElement(*element);
        if (m_model->reader) {
            std::vector<int32_t> ids;
            for (const zlBdfIdPair& entry : m_model->reader->idTable(zlSPEC_GRID))
                ids.push_back(entry.id);
            mesh.setGridIds(std::move(ids));
        }
    }
    m_mesh = std::move(mesh);
}

int zlCfemModel::projectAll()
{
    int firstMissed = -1;
    for (int i = 0; i < static_cast<int>(inputPoints.size()); ++i) {
        const zlV3d& p = inputPoints[i];
        zlNodeWeights r = projectPoint(p, 1e-5);
        if (!r.isEmpty())
            locatedPositions.push_back(p);
        else
            r = projectPointNearest(p, 10.0);
        if (!r.isEmpty()) {
            r.owner = i;
            results.push_back(r);
        } else if (firstMissed < 0) {
            firstMissed = i;
        }
    }
    return firstMissed;
}

zlNodeWeights zlCfemModel::projectPoint(const zlV3d& p, double tolerance) const
{
    const zlProjectionMesh& mesh = m_mesh;
    zlNodeWeights r;

    // On a node, within the tolerance relative to the point's distance from the origin.
    const float reach = p.length();
    if (reach > 0.0f) {
        for (int32_t id = 1; id <= mesh.nodeCount(); ++id) {
            if (zlOnMeshNode(mesh.position(id), p, reach, tolerance)) {
                r.add(mesh.gridId(id), 1.0);
                return r;
            }
        }
    }

    // On an edge: near its line in x-y, and the two distances to its ends add up to its length.
    for (int e = 0; e < mesh.elementCount(); ++e) {
        if (!mesh.hasValidCorners(e))
            continue;
        const int n = mesh.cornerCount(e);
        for (int k = 0; k < n; ++k) {
            const int32_t ia = mesh.corner(e, k);
            const int32_t ib = mesh.corner(e, (k + 1) % n);
            const zlV3d& a = mesh.position(ia);
            const zlV3d& b = mesh.position(ib);
            const float length = (b - a).length();
            if (!(length > 0.0f)) // a collapsed edge has no position along it
                continue;
            if (!(zlDistancePointLine2D(p, a, b) < tolerance))
                continue;
            const float da = (p - a).length();
            const float db = (p - b).length();
            if (std::fabs(double(length - da - db)) < tolerance) {
                r.add(mesh.gridId(ia), db / length);
                r.add(mesh.gridId(ib), da / length);
                return r;
            }
        }
    }

    // Inside a face, and on it: the inside tests look at the point's foot on the face's plane
    // only, so a point off a tilted face but within its box would pass them. The distance from
    // the face is held to the tolerance relative to the point's distance from the origin, as
    // for the nodes, so that rounding of points taken on the mesh does not reject them.
    const double onFace = tolerance * std::max(double(reach), 1.0);
    for (int e = 0; e < mesh.elementCount(); ++e) {
        Face f;
        if (!faceOf(mesh, e, f))
            continue;
        const int n = f.count;
        if (!inBox(p, f.box()))
            continue;
        if (n == 3) {
            if (!(area(f.g[0], f.g[1], f.g[2]) > 0.0f) ||
                !zlPointInTriangle3D(p, f.g[0], f.g[1], f.g[2], kTriangleTolerance))
                continue;
            zlV3d foot;
            float distance = 0.0f;
            zlProjectPointOnPlane(p, f.g[0], f.g[1], f.g[2], foot, distance);
            if (!(std::fabs(double(distance)) <= onFace))
                continue;
            const int32_t grid[3] = {mesh.gridId(f.ids[0]), mesh.gridId(f.ids[1]), mesh.gridId(f.ids[2])};
            addTriangleWeights(r, f, p, grid);
            return r;
        }
        float u = 0.0f, v = 0.0f;
        if (!zlPointInsideQuad(p, f.g[3], f.g[0], f.g[1], f.g[2]) ||
            !zlQuadLocalCoords(f.g[3], f.g[0], f.g[1], f.g[2], p, u, v))
            continue;
        if (!(double((bilinearPoint(f, u, v) - p).length()) <= onFace))
            continue;
        r.add(mesh.gridId(f.ids[2]), (1.0f - u) * v);
        r.add(mesh.gridId(f.ids[3]), (1.0f - u) * (1.0f - v));
        r.add(mesh.gridId(f.ids[0]), u * (1.0f - v));
        r.add(mesh.gridId(f.ids[1]), u * v);
        return r;
    }
    return r;
}

zlNodeWeights zlCfemModel::projectPointNearest(const zlV3d& p, double tolerance)
{
    const zlProjectionMesh& mesh = m_mesh;
    const float widen = float(tolerance);

    float bestDistance = 3.4e38f;
    int bestElement = -1;
    Face best;
    zlV3d bestPosition;
    float bestU = 0.0f, bestV = 0.0f;

    for (int e = 0; e < mesh.elementCount(); ++e) {
        Face f;
        if (!faceOf(mesh, e, f))
            continue;
        const int n = f.count;
        // Only faces within the tolerance in every coordinate are candidates.
        zlBox3f box = f.box();
        box.minimum -= zlV3d(widen, widen, widen);
        box.maximum += zlV3d(widen, widen, widen);
        if (!inBox(p, box))
            continue;

        if (n == 4) {
            if (!zlPointInQuadProjected(p, f.g[3], f.g[0], f.g[1], f.g[2]))
                continue;
            float u = 0.0f, v = 0.0f;
            if (!zlQuadLocalCoords(f.g[3], f.g[0], f.g[1], f.g[2], p, u, v))
                continue;
            const zlV3d position = bilinearPoint(f, u, v);
            const float distance = (position - p).length();
            if (distance < bestDistance) {
                bestDistance = distance;
                bestElement = e;
                best = f;
                bestPosition = position;
                bestU = u;
                bestV = v;
            }
        } else {
            if (!(area(f.g[0], f.g[1], f.g[2]) > 0.0f) ||
                !zlPointInTriangle3D(p, f.g[0], f.g[1], f.g[2], kTriangleTolerance))
                continue;
            zlV3d foot;
            float distance = 0.0f;
            if (!zlProjectPointOnPlane(p, f.g[0], f.g[1], f.g[2], foot, distance))
                continue; // on the plane or behind the face
            if (distance < bestDistance) {
                bestDistance = distance;
                bestElement = e;
                best = f;
                bestPosition = foot;
            }
        }
    }

    zlNodeWeights r;
    if (bestElement < 0)
        return r;
    locatedPositions.push_back(bestPosition);
    if (best.count == 4) {
        const float u = bestU, v = bestV;
        r.add(mesh.gridId(best.ids[0]), u * (1.0f - v));
        r.add(mesh.gridId(best.ids[3]), (1.0f - u) * (1.0f - v));
        r.add(mesh.gridId(best.ids[2]), (1.0f - u) * v);
        r.add(mesh.gridId(best.ids[1]), u * v);
    } else {
        const int32_t grid[3] = {mesh.gridId(best.ids[0]), mesh.gridId(best.ids[1]),
                                 mesh.gridId(best.ids[2])};
        addTriangleWeights(r, best, bestPosition, grid);
    }
    return r;
}

void zlCfemModel::writeProjectedPoints(QIODevice& file) const
{
    QString text;
    for (size_t i = 0; i < results.size() && i < locatedPositions.size(); ++i) {
        const zlV3d& x = locatedPositions[i];
        text += pointName(results[i].owner) + QLatin1Char(' ') + QString::number(double(x.x), 'f', 3) +
                QLatin1Char(' ') + QString::number(double(x.y), 'f', 3) + QLatin1Char(' ') +
                QString::number(double(x.z), 'f', 3) + QStringLiteral("\r\n");
    }
    if (!text.isEmpty())
        file.write(text.toLatin1());
}
