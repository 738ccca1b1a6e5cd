// Fixture loads on a net: each fixture of the stage is located on the net's quadrangles as
// weighted nodes, and its load is added to those nodes (and, for fasteners and rivets, taken
// from the node of the other part at the same contact point).
#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/log.h"
#include "foundation/point_location.h"
#include "foundation/quad_coords.h"
#include "scene/net_scene.h"

#include <algorithm>
#include <cmath>

namespace
{

// What a fixture puts on a part: load vector, direction, other part and sub-area filter.
struct FixtureLoad {
    zlV3d force;
    // Used where no other part is paired: the force is then scaled by how far the node's normal
    // opposes this direction.
    zlV3d direction;
    // With -1 there is no counterpart, and the load acts on the located nodes alone.
    int otherPart = -1;
    int subArea = -1;
};

// Picks the part that takes the opposite load. For parts 3, 5, 8: a negative s gives 3, a positive
// s gives 8 when the stiffness is 0 and 5 otherwise.
int otherPartOf(const zlThroughConnectionTerm& term, float s, float stiffness)
{
    const QVector<int32_t>& parts = term.partIndices;
    if (parts.isEmpty())
        return -1;
    if (s <= 0.0f)
        return parts.first();
    if (stiffness == 0.0f)
        return parts.last();
    // A one-part fixture has no second-to-last part.
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : -1;
}

zlV3d directionOf(const zlThroughConnectionTerm& term)
{
    if (term.startPositions.isEmpty())
        return zlV3d();
    // Points from the last start position to the first: with the first at z = 0 and the last at z
    // = 5 the result is (0, 0, -1).
    zlV3d d = term.startPositions.first() - term.startPositions.last();
    d.normalize();
    return d;
}

// Collects what the weighting needs from the kind of fixture. The sign s affects only the choice
// of the other part; the force itself is scaled by s later, when it is applied.
FixtureLoad deriveLoad(const zlCalcNet& net, const zlThroughConnectionTerm& term, int part, const zlV3d& p,
                       float s)
{
    FixtureLoad load;
    const float stiffness = net.scene->stiffness;
    const int position = term.partIndices.indexOf(part);
    switch (term.type) {
    case zlTermRivet:
    case zlTermFastener: {
        // The type code is copied between kinds, so the class is checked before it is read.
        if (const auto* f = dynamic_cast<const zlFixtureTerm*>(&term))
            load.force = zlV3d(f->forceX, f->forceY, f->forceZ);
        load.otherPart = otherPartOf(term, s, stiffness);
        load.subArea = term.subAreaIndex;
        break;
    }
    case zlTermClamp: {
        const auto* clamp = dynamic_cast<const zlClampTerm*>(&term);
        load.force = clamp && position >= 0 ? clamp->forceAt(position) : zlV3d();
        load.direction = directionOf(term);
        // A clamp takes its sub-area from the node nearest to p, so the filter accepts the surface
        // it stands on; the other kinds carry their own sub-area.
        const int v = net.nearestNode(p, part);
        load.subArea = v >= 0 ? net.scene->node(v).subAreaId : -1;
        break;
    }
    case zlTermDrill: {
        const auto* drill = dynamic_cast<const zlDrillTerm*>(&term);
        // A part the drill does not list, or a term of another class, gives a zero force instead
        // of an invalid index.
        load.force = drill && position >= 0 ? term.normal * drill->normalForceAt(position) : zlV3d();
        load.direction = directionOf(term);
        load.subArea = term.subAreaIndex;
        break;
    }
    default:
        load.otherPart = otherPartOf(term, s, stiffness);
        load.subArea = term.subAreaIndex;
        break;
    }
    return load;
}

float forceNOf(const zlThroughConnectionTerm& term)
{
    const auto* f = dynamic_cast<const zlFixtureTerm*>(&term);
    return f ? f->forceN : 0.0f;
}

// Row and column of the node in the quadrangle's grid; (-1, -1) when it is not there.
void gridPlace(const zlNetQuad& quad, int node, int& row, int& column)
{
    const int i = quad.nodes.indexOf(node);
    if (i < 0 || quad.columns < 1) {
        row = -1;
        column = -1;
        return;
    }
    // Nodes are stored row by row: with 4 columns, index 6 is row 1, column 2.
    row = i / quad.columns;
    column = i % quad.columns;
}

bool insideGrid(const zlNetQuad& quad, int row, int column)
{
    return row >= 0 && row < quad.rows && column >= 0 && column < quad.columns;
}

} // namespace

// Takes the given amount from the node of the other part at the same contact point. No other part
// counts as success; a missing complex node, part or node record counts as failure, which makes
// the callers give up that placement.
bool zlNetScene::loadPairedNode(int node, int netIndex, int part, float amount)
{
    if (part == -1)
        return true;
    const int c = complexNodeOfNode(node, netIndex);
    if (c < 0)
        return false;
    const zlComplexNode& record = complexNodes.at(c);
    const int k = record.partIds.indexOf(part);
    if (k < 0)
        return false;
    // The position in the part list also selects the node within the same record.
    const int m = record.nodeAt(k);
    if (m < 0 || m >= nodes.size())
        return false;
    zlNetNode copy = nodes.at(m);
    copy.fixtureForce -= copy.normal * amount;
    setNode(m, copy);
    return true;
}

void zlCalcNet::clearFixtureForces()
{
    for (int s : m_nodeIndices)
        scene->nodes.update(s, [](zlNetNode& n) { n.fixtureForce = zlV3d(); });
}

void zlCalcNet::clearReactionForces()
{
    for (int s : m_nodeIndices)
        scene->nodes.update(s, [](zlNetNode& n) { n.reactionForce = zlV3d(); });
}

namespace
{

// Adds the weighted load to node k; false when the paired node's load failed.
bool applyWeightedLoad(zlCalcNet& net, int k, double w, const zlV3d& force, float s, int otherPart,
                       const zlV3d& direction)
{
    zlNetScene& scene = *net.scene;
    zlNetNode node = scene.node(k);
    const float wf = static_cast<float>(w);
    // With a counterpart the length of the force acts along the node's own normal, and the same
    // amount is taken from the partner. A length of 100 with weight 0.25 and s = -1 gives -25 on
    // this node's normal.
    if (otherPart >= 0) {
        const float amount = force.length() * wf * s;
        node.fixtureForce += node.normal * amount;
        scene.setNode(k, node);
        return scene.loadPairedNode(k, net.index, otherPart, amount);
    }
    node.fixtureForce += force * (wf * s * -node.normal.dot(direction));
    scene.setNode(k, node);
    return true;
}

} // namespace

// Splits the load between two nodes by the lever rule. With an edge of length 4 and p at distance
// 1 from a, node a gets 0.75 and b gets 0.25.
zlNodeWeights zlCalcNet::edgeWeights(int a, int b, const zlV3d& force, const zlV3d& p, float s, int otherPart,
                                     const zlV3d& direction, bool split)
{
    const zlV3d pa = scene->node(a).position;
    const zlV3d pb = scene->node(b).position;
    const float w = (pb - pa).length();
    float ha = (p - pa).length();
    float hb = (p - pb).length();
    // For a point off the edge the distances are rescaled to add up to the edge length: 3 and 5 on
    // an edge of 4 become 1.5 and 2.5, so the test below accepts them. Without split, a point off
    // the segment is rejected there.
    if (split) {
        ha = ha / (ha + hb) * w;
        hb = w - ha;
    }
    // A segment of zero length holds no point to weigh.
    if (!(w > 0.0f) || std::fabs(w - ha - hb) >= 1e-5f)
        return zlNodeWeights();
    const double la = static_cast<double>(hb / w);
    const double lb = static_cast<double>(ha / w);
    if (!applyWeightedLoad(*this, a, la, force, s, otherPart, direction))
        return zlNodeWeights();
    if (!applyWeightedLoad(*this, b, lb, force, s, otherPart, direction))
        return zlNodeWeights();
    zlNodeWeights result;
    result.add(a, la);
    result.add(b, lb);
    return result;
}

// Places the load on the corners that belong to the sub-area. Edges between two such corners are
// tried first; the interior weighting follows when no edge takes the point.
zlNodeWeights zlCalcNet::cellWeights(const zlV3d& p, const zlV3d& force, const int corners[4], float s,
                                     int otherPart, int subArea, const zlV3d& direction)
{
    bool selected[4];
    int count = 0;
    zlV3d positions[4];
    for (int j = 0; j < 4; ++j) {
        selected[j] = corners[j] >= 0 && scene->node(corners[j]).subAreaId == subArea;
        count += selected[j] ? 1 : 0;
        positions[j] = scene->node(corners[j]).position;
    }
    // Exactly two usable corners that share an edge receive the whole load, even when p lies
    // inside the cell. Two diagonal corners form no edge and go on to the interior weighting.
    const bool split = count == 2;
    for (int j = 0; j < 4; ++j) {
        const int k = (j + 1) % 4;
        if (!selected[j] || !selected[k])
            continue;
        const zlNodeWeights edge =
            edgeWeights(corners[j], corners[k], force, p, s, otherPart, direction, split);
        if (!edge.isEmpty())
            return edge;
    }
    float u = 0.0f;
    float v = 0.0f;
    if (!zlPointInQuadProjected(p, positions[0], positions[1], positions[2], positions[3]) ||
        !zlQuadLocalCoords(positions[0], positions[1], positions[2], positions[3], p, u, v))
        return zlNodeWeights();
    // In corner order: corner 0 has full weight at u = v = 0, corner 1 at u = 1, corner 2 at u = v
    // = 1, corner 3 at v = 1.
    const float bilinear[4] = {(1 - u) * (1 - v), u * (1 - v), u * v, (1 - u) * v};
    // Keeps the division by count below from dividing by zero.
    if (count == 0)
        return zlNodeWeights();
    double spare = 0.0;
    for (int j = 0; j < 4; ++j)
        if (!selected[j])
            spare += bilinear[j];
    // The share of the excluded corners is spread evenly so that the weights still add up to 1: at
    // the cell's centre with three usable corners each gets 0.25 + 0.25 / 3, about 0.333.
    spare /= count;
    zlNodeWeights result;
    for (int j = 0; j < 4; ++j) {
        if (!selected[j])
            continue;
        const double lambda = bilinear[j] + spare;
        if (!applyWeightedLoad(*this, corners[j], lambda, force, s, otherPart, direction))
            return result;
        result.add(corners[j], s * lambda);
    }
    return result;
}

// Tries the up to four grid cells that touch node a and returns the first that takes the load. A
// node at row 0, column 0 has just one such cell, the third in the table.
zlNodeWeights zlCalcNet::cellWeightsAroundNode(const zlNetQuad& quad, int a, const zlV3d& p,
                                               const zlV3d& force, float s, int otherPart, int subArea,
                                               const zlV3d& direction)
{
    int r = -1;
    int c = -1;
    gridPlace(quad, a, r, c);
    if (r < 0)
        return zlNodeWeights();
    const int columns = quad.columns;
    const int rows = quad.rows;
    // Each cell by its top-left grid position; its corners in cell order.
    const struct {
        bool ok;
        int r0, c0;
    } cells[4] = {{c >= 1 && r >= 1, r - 1, c - 1},
                  {c < columns - 1 && r > 0, r - 1, c},
                  {c < columns - 1 && r < rows - 1, r, c},
                  {c >= 1 && r < rows - 1, r, c - 1}};
    for (const auto& cell : cells) {
        if (!cell.ok)
            continue;
        // gridNode takes the column before the row; the corners run around the cell, so that
        // consecutive ones share an edge.
        const int corners[4] = {quad.gridNode(cell.c0, cell.r0), quad.gridNode(cell.c0 + 1, cell.r0),
                                quad.gridNode(cell.c0 + 1, cell.r0 + 1), quad.gridNode(cell.c0, cell.r0 + 1)};
        const zlNodeWeights result = cellWeights(p, force, corners, s, otherPart, subArea, direction);
        if (!result.isEmpty())
            return result;
    }
    return zlNodeWeights();
}

// Puts the whole load on the nearest node with weight 1, without looking at the sub-area. This is
// the fallback when no edge or cell accepts the point.
zlNodeWeights zlCalcNet::fixtureWeightsNearest(const zlThroughConnectionTerm& term, int part, const zlV3d& p,
                                               float s)
{
    const FixtureLoad load = deriveLoad(*this, term, part, p, s);
    const int v = nearestNode(p, part);
    if (v < 0)
        return zlNodeWeights();
    zlNetNode node = scene->node(v);
    const float forceN = forceNOf(term);
    // Clamps and drills use their derived vector and direction and ignore s, while the other kinds
    // press along the node's normal with the signed forceN.
    if (term.type == zlTermClamp || term.type == zlTermDrill)
        node.fixtureForce += load.force * -node.normal.dot(load.direction);
    else
        node.fixtureForce += node.normal * (forceN * s);
    scene->setNode(v, node);
    if (!scene->loadPairedNode(v, index, load.otherPart, s * forceN))
        return zlNodeWeights();
    zlNodeWeights result;
    result.add(v, 1.0);
    return result;
}

// Locates p in steps from the most exact case outwards: on the nearest node, on a quadrangle side,
// in a cell around that node, in a cell around a diagonal neighbour, and last by a scan of the
// part. The first step that yields weights has applied the load already, so the others must not
// run after it.
zlNodeWeights zlCalcNet::fixtureWeights(const zlThroughConnectionTerm& term, int part, const zlV3d& p,
                                        float s)
{
    const FixtureLoad load = deriveLoad(*this, term, part, p, s);
    const int v = nearestNode(p, part);
    if (v < 0)
        return zlNodeWeights();
    const zlNetNode& vn = scene->node(v);
    const zlV3d pv = vn.position;
    // The distance is judged relative to the size of the coordinates, but never to less than 1:
    // for points about 2000 from the origin, 0.02 still counts as the same place.
    const float r = (pv - p).length() / std::max(1.0f, std::max(pv.length(), p.length()));
    if (r < 1e-5f && vn.subAreaId == load.subArea)
        return fixtureWeightsNearest(term, part, p, s);

    // A separate list object, so that storing loads on nodes does not disturb the iteration.
    const QVector<zlNetQuad*> nodeQuads = vn.quads;
    for (const zlNetQuad* quad : nodeQuads) {
        if (!quad || quad->net != this)
            continue;
        int corner[4];
        for (int k = 0; k < 4; ++k)
            corner[k] = quad->cornerNode(k);
        for (int j = 0; j < 4; ++j) {
            const zlV3d start = scene->node(corner[j]).position;
            const zlV3d end = scene->node(corner[(j + 1) % 4]).position;
            if (!(zlDistancePointLine2D(p, start, end) < 1e-5f))
                continue;
            int row = -1;
            int column = -1;
            gridPlace(*quad, v, row, column);
            // Sides 0 and 2 run along the columns, sides 1 and 3 along the rows, so one of the two
            // steps is always 0.
            const int dr = j % 2 == 1 ? 1 : 0;
            const int dc = j % 2 == 0 ? 1 : 0;
            for (int sign : {1, -1}) {
                const int nr = row + sign * dr;
                const int nc = column + sign * dc;
                if (!insideGrid(*quad, nr, nc))
                    continue;
                const int neighbour = quad->gridNode(nc, nr);
                if (neighbour < 0 || scene->node(v).subAreaId != load.subArea ||
                    scene->node(neighbour).subAreaId != load.subArea)
                    continue;
                // Without split the point must lie between the two nodes, so the neighbour on the
                // wrong side gives empty weights and the other sign is tried.
                const zlNodeWeights result =
                    edgeWeights(v, neighbour, load.force, p, s, load.otherPart, load.direction, false);
                if (!result.isEmpty())
                    return result;
            }
        }
    }

    for (const zlNetQuad* quad : nodeQuads) {
        if (!quad || quad->net != this)
            continue;
        zlV3d cp[4];
        quad->cornerPositions(*scene, cp);
        if (!zlPointInsideQuad(p, cp[0], cp[1], cp[2], cp[3]))
            continue;
        zlNodeWeights result =
            cellWeightsAroundNode(*quad, v, p, load.force, s, load.otherPart, load.subArea, load.direction);
        if (!result.isEmpty())
            return result;
        int row = -1;
        int column = -1;
        gridPlace(*quad, v, row, column);
        if (row < 0)
            continue;
        // The nearest node need not be a corner of the cell that holds p, for example in a
        // strongly stretched grid, so the cells around its diagonal neighbours are searched too.
        const int diagonal[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& d : diagonal) {
            const int nr = row + d[0];
            const int nc = column + d[1];
            if (!insideGrid(*quad, nr, nc))
                continue;
            const int neighbour = quad->gridNode(nc, nr);
            if (neighbour < 0)
                continue;
            result = cellWeightsAroundNode(*quad, neighbour, p, load.force, s, load.otherPart, load.subArea,
                                           load.direction);
            if (!result.isEmpty())
                return result;
        }
    }

    const zlNetQuad* found = nullptr;
    // Reached when the quadrangles of the nearest node took no load; the scan looks for a
    // quadrangle of the part that holds p, and its closest corner then starts the cell search.
    scene->findQuadByScan(part, QVector<int>(), index, p, &found);
    if (found) {
        int best = -1;
        float bestDistance = 3.4e38f;
        for (int k = 0; k < 4; ++k) {
            const int node = found->cornerNode(k);
            const float d = (scene->node(node).position - p).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = node;
            }
        }
        const zlNodeWeights result = cellWeightsAroundNode(*found, best, p, load.force, s, load.otherPart,
                                                           load.subArea, load.direction);
        if (!result.isEmpty())
            return result;
    }
    return zlNodeWeights();
}

// Rebuilds the fixture loads of the whole stage. False means that a fixture other than a drill
// could not be placed; the loop stops there and the fixtures after it are not applied.
bool zlCalcNet::buildFixtureWeights(const zlStage* stage)
{
    if (!stage || !scene)
        return false;
    // Loads are added to what the nodes hold, so without this reset a second call would double
    // them.
    clearFixtureForces();
    const int count = stage->termCount();
    for (int i = 0; i < count; ++i) {
        const zlThroughConnectionTerm* term = stage->termAt(i);
        if (!term || term->type == zlTermProbe || term->type == zlTermBlackFix)
            continue;
        // A drill loads each of its parts by itself, at that part's own position, and a drill that
        // cannot be placed does not stop the build.
        if (term->type == zlTermDrill) {
            for (int k = 0; k < term->partIndices.size(); ++k) {
                const int part = term->partIndices.at(k);
                const zlV3d p = term->startPositions.value(k);
                if (fixtureWeights(*term, part, p, 1.0f).isEmpty())
                    fixtureWeightsNearest(*term, part, p, 1.0f);
            }
            continue;
        }
        int k = 0;
        // Takes the first part that is in the stage: parts 3, 5, 8 in a stage with 5 and 8 give k
        // = 1.
        while (k < term->partIndices.size() && !stage->partIndices.contains(term->partIndices.at(k)))
            ++k;
        if (k == term->partIndices.size()) {
            zlProgramLog().writeLine(
                QStringLiteral("Fixture %1 has no part in the stage; its load is left out").arg(term->name));
            continue;
        }
        const int part = term->partIndices.at(k);
        const zlV3d p = term->startPositions.value(k);
        // The order matters, as the first attempt with weights ends the chain. Weighted placement
        // is preferred to the nearest node, and s = -1 both reverses the load and pairs it with
        // the fixture's first part.
        if (!fixtureWeights(*term, part, p, 1.0f).isEmpty() ||
            !fixtureWeights(*term, part, p, -1.0f).isEmpty() ||
            !fixtureWeightsNearest(*term, part, p, 1.0f).isEmpty() ||
            !fixtureWeightsNearest(*term, part, p, -1.0f).isEmpty())
            continue;
        return false;
    }
    return true;
}
