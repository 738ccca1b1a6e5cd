// Hole glyphs (one flat cone per part of a hole), the load of the fixture glyph models and the
// fastening library after a project was opened, and the reset of the hole normals from the
// net nodes.
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "foundation/reading/input_files.h"
#include "scene/net_scene.h"

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace
{

zlV3d display(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

// The hole normal reset takes a node closer than this to the hole's pivot.
const float kNormalReach = 0.001f;

// Gives the hole the normal of the node (display order) and one orientation per part.
void takeNodeNormal(zlHoleTerm* h, const zlV3d& nodeNormal)
{
    h->normal = display(nodeNormal);
    h->orientations.clear();
    for (int k = 0; k < h->partIndices.size(); ++k) {
        zlMatrix4f orientation;
        const zlV3d start = k < h->startPositions.size() ? h->startPositions.at(k) : zlV3d();
        orientation.setRotationBetween(display(start), h->normal);
        h->orientations.append(orientation);
    }
}

bool withinReach(const zlV3d& a, const zlV3d& b)
{
    return (a - b).length() < kNormalReach;
}

// Net nodes bucketed in cubes of the reach, each bucket listing the walk ranks (complex node,
// then node in its list) of its nodes in walk order.
class NodeReachGrid
{
  public:
    struct Visit {
        int rank;
        int node;
    };

    explicit NodeReachGrid(const zlNetScene& scene)
    {
        int rank = 0;
        for (const zlComplexNode& c : scene.complexNodes)
            for (int n : c.nodeIndices) {
                if (n >= 0 && n < scene.nodes.size()) {
                    const zlV3d& p = scene.nodes.at(n).position;
                    int64_t cell[3];
                    if (cellOf(p, cell))
                        m_cells[key(cell[0], cell[1], cell[2])].push_back({rank, n});
                    else
                        m_outside.push_back({rank, n});
                }
                ++rank;
            }
    }

    // The node of the smallest walk rank within reach of p; -1 when none.
    int first(const zlNetScene& scene, const zlV3d& p) const
    {
        Visit best{-1, -1};
        auto consider = [&](const Visit& v) {
            if ((best.rank < 0 || v.rank < best.rank) && withinReach(scene.nodes.at(v.node).position, p))
                best = v;
        };
        int64_t cell[3];
        if (cellOf(p, cell)) {
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        const auto it = m_cells.find(key(cell[0] + dx, cell[1] + dy, cell[2] + dz));
                        if (it == m_cells.end())
                            continue;
                        for (const Visit& v : it->second) {
                            if (best.rank >= 0 && v.rank > best.rank)
                                break;
                            consider(v);
                        }
                    }
        }
        for (const Visit& v : m_outside)
            consider(v);
        return best.node;
    }

  private:
    using Cell = std::array<int64_t, 3>;
    struct CellHash {
        size_t operator()(const Cell& c) const
        {
            uint64_t h = 1469598103934665603ull;
            for (int64_t v : c)
                h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
            return static_cast<size_t>(h);
        }
    };

    // Cells twice the reach wide: every point within reach lies in one of the 27 cells around
    // a point's own, whatever the rounding. Points too far out (or not finite) have no cell.
    static bool cellOf(const zlV3d& p, int64_t cell[3])
    {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            const double v =
                std::floor(static_cast<double>(c[k]) / (2.0 * static_cast<double>(kNormalReach)));
            if (!(std::fabs(v) < 1e15))
                return false;
            cell[k] = static_cast<int64_t>(v);
        }
        return true;
    }
    static Cell key(int64_t x, int64_t y, int64_t z) { return Cell{x, y, z}; }

    std::unordered_map<Cell, std::vector<Visit>, CellHash> m_cells;
    std::vector<Visit> m_outside;
};

} // namespace

float zlNetScene::modelDiagonal() const
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (!(modelBoxMin[k] <= modelBoxMax[k]))
            return 0.0f;
        const double d = static_cast<double>(modelBoxMax[k]) - static_cast<double>(modelBoxMin[k]);
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

bool zlNetScene::loadLibrary(const QString& projectPath)
{
    glyphsLoaded = true;
    // The fixture glyphs follow the fastener scale, the hole cones the hole scale: a hole scale
    // raised to show the holes leaves the fixtures as they were.
    if (!setFastenerScale(fastenerScale))
        return false;
    buildHoleGlyphs(holeScale);
    return loadFastenerLibrary(projectPath);
}

bool zlNetScene::loadFastenerLibrary(const QString& projectPath)
{
    const QString local =
        projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("fixlib.dat");
    // The open read the library with the project's other files, as one state: a save since may
    // have replaced the file, and the project is the one the open read.
    const bool opened = local == openedLibrary.file;
    QByteArray text = opened ? openedLibrary.text : QByteArray();
    const bool read = opened ? openedLibrary.read : zlReadTextInput(targetOf(local), &text, nullptr);
    if (read && fastenerLibrary.loadText(text, local))
        return true;
    return fastenerLibrary.loadBuiltIn();
}

bool zlNetScene::setFastenerScale(float scale)
{
    fastenerScale = scale;
    if (!glyphsLoaded)
        return true;
    return fixtureModels.load(modelDiagonal() * 0.01f * scale);
}

void zlNetScene::buildHoleGlyphs(float scale)
{
    if (!holeGlyph)
        holeGlyph = new zlGlSphere;
    if (!ballGlyph)
        ballGlyph = new zlGlSphere;
    holeScale = scale;
    const float diagonal = modelDiagonal();
    for (zlHoleTerm* h : qAsConst(holes)) {
        const float r = diagonal * 0.001f * scale * h->size;
        for (int k = 0; k < h->partIndices.size(); ++k) {
            zlGlCone* cone = nullptr;
            const bool isNew = k >= h->markers.size();
            if (isNew)
                cone = new zlGlCone;
            else
                cone = qobject_cast<zlGlCone*>(h->markers.at(k));
            if (!cone)
                continue;
            cone->build(zlV3d(0.0f, 0.0f, 0.0f), zlV3d(0.0f, 0.15f * r, 0.0f), r);
            cone->buildPickData();
            if (isNew)
                h->markers.append(cone);
        }
    }
    for (zlGlSphere* sphere : {holeGlyph, ballGlyph}) {
        sphere->build(diagonal * 0.01f * scale, 16);
        sphere->buildPickData();
    }
}

void zlNetScene::resetHoleNormals(zlSearchForm form)
{
    clearIndicatorLines();
    if (form == zlSEARCH_LITERAL) {
        for (zlHoleTerm* h : qAsConst(holes)) {
            bool found = false;
            for (int c = 0; c < complexNodes.size() && !found; ++c)
                for (int n : complexNodes.at(c).nodeIndices) {
                    if (n < 0 || n >= nodes.size() || !withinReach(nodes.at(n).position, h->pivotPosition))
                        continue;
                    takeNodeNormal(h, nodes.at(n).normal);
                    found = true;
                    break;
                }
        }
        return;
    }
    const NodeReachGrid grid(*this);
    for (zlHoleTerm* h : qAsConst(holes)) {
        const int n = grid.first(*this, h->pivotPosition);
        if (n >= 0)
            takeNodeNormal(h, nodes.at(n).normal);
    }
}
