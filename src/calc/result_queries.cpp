// Result queries over the scene: ranges of a result quantity over the counted nets, the value
// at a point of a part interpolated in the net cell under it, and the first flagged net.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/cell_coords.h"
#include "calc/net_quad.h"
#include "scene/net_scene.h"

#include <cmath>

namespace
{

// nodeValue results at or below this bound count as no value. The minimum skips them and
// gapAtPoint puts 0 in the place of lower ones. The maximum needs no such test, because its start
// of -100 already beats them.
const float kNoValueBound = -3.4e37f;

// The counted nets: the flagged further nets in their order, then the base net when flagged.
template <class Visit> void forCountedNets(const zlNetScene& scene, Visit visit)
{
    const zlCalcNetSet* set = scene.netSet.get();
    if (!set)
        return;
    for (int i = 0; i < set->order.size(); ++i) {
        const zlCalcNet* net = set->netInOrder(i);
        if (net && net->active)
            visit(net);
    }
    if (set->baseNet && set->baseNet->active)
        visit(set->baseNet.get());
}

// A further net counts a complex node only when its first node lies in a quadrangle of that net
// with more than one cell.
bool countsComplexNode(const zlNetScene& scene, const zlCalcNet* net, const zlComplexNode& c)
{
    // The base net has index 0 and counts every complex node, without a look at the quadrangles.
    if (net->index == 0)
        return true;
    if (c.nodeIndices.isEmpty())
        return false;
    // Columns and rows count grid nodes, not cells: 2 x 2 = 4 is a single cell, 3 x 2 = 6 is two.
    // The product is taken in long long so that large grids cannot overflow an int.
    for (const zlNetQuad* quad : scene.node(c.nodeIndices.first()).quads)
        if (quad->net == net && static_cast<long long>(quad->columns) * quad->rows > 4)
            return true;
    return false;
}

// A complex node listed by two counted nets is visited twice. Minimum and maximum do not mind
// that, but a sum or a count built on this walk would.
template <class Visit> void forCountedComplexNodes(const zlNetScene& scene, Visit visit)
{
    forCountedNets(scene, [&](const zlCalcNet* net) {
        for (int k : net->complexNodeIndices()) {
            if (k < 0 || k >= scene.complexNodes.size())
                continue;
            const zlComplexNode& c = scene.complexNodes.at(k);
            if (countsComplexNode(scene, net, c))
                visit(c);
        }
    });
}

int partSlotCount(const zlNetScene& scene)
{
    // A negative part count gives no slots, and one above maxParts stops there, so slot loops stay
    // within that limit.
    return qBound(0, scene.project.partCount, zlNetScene::maxParts);
}

QVector<int> partnersOf(const zlNetScene& scene, int slot)
{
    const std::vector<int32_t>& keys = scene.partItems[slot].keys;
    return QVector<int>(keys.begin(), keys.end());
}

// The part slots whose ranges make up the shown range: slots with partners, and visible slots.
QVector<int> shownSlots(const zlNetScene& scene)
{
    QVector<int> shown;
    for (int i = 0; i < partSlotCount(scene); ++i) {
        // Both tests append, so a visible slot with partners stands in the list twice. The callers
        // only take extremes over it, which a repeat does not change.
        if (!scene.partItems[i].keys.empty())
            shown.append(i);
        if (scene.partVisible[i])
            shown.append(i);
    }
    return shown;
}

} // namespace

float zlNetScene::minQuantity(int kind) const
{
    // The start value doubles as the answer for "nothing counted": without a counted complex node
    // the caller gets 1e9 here, and -100 from maxQuantity.
    float result = 1e9f;
    forCountedComplexNodes(*this, [&](const zlComplexNode& c) {
        const float v = c.minValue(kind, nodes.values());
        if (v < result)
            result = v;
    });
    return result;
}

float zlNetScene::maxQuantity(int kind) const
{
    float result = -100.0f;
    forCountedComplexNodes(*this, [&](const zlComplexNode& c) {
        const float v = c.maxValue(kind, nodes.values());
        if (v > result)
            result = v;
    });
    return result;
}

float zlNetScene::minQuantityOfPart(int kind, int part, const QVector<int>& partners) const
{
    float result = 1e9f;
    forCountedComplexNodes(*this, [&](const zlComplexNode& c) {
        const float v = c.nodeValue(part, partners, kind, nodes.values());
        // Without the second test a single complex node with no value for this part would become
        // the minimum.
        if (v < result && v > kNoValueBound)
            result = v;
    });
    return result;
}

float zlNetScene::maxQuantityOfPart(int kind, int part, const QVector<int>& partners) const
{
    float result = -100.0f;
    forCountedComplexNodes(*this, [&](const zlComplexNode& c) {
        const float v = c.nodeValue(part, partners, kind, nodes.values());
        if (v > result)
            result = v;
    });
    return result;
}

// Each shown slot is evaluated with its own partner list, and the smallest of the slot minima is
// taken.
float zlNetScene::minShownValue() const
{
    float a = 1e9f;
    for (int i : shownSlots(*this)) {
        const float e = minQuantityOfPart(resultKind, i, partnersOf(*this, i));
        if (e < a)
            a = e;
    }
    // Values nearer to zero than 1e-4 are shown as plain 0, so -0.00004 gives neither a minus sign
    // nor a tiny bound.
    return std::fabs(a) < 1e-4f ? 0.0f : a;
}

float zlNetScene::maxShownValue() const
{
    float a = -100.0f;
    for (int i : shownSlots(*this)) {
        const float e = maxQuantityOfPart(resultKind, i, partnersOf(*this, i));
        if (e > a)
            a = e;
    }
    return std::fabs(a) < 1e-4f ? 0.0f : a;
}

// Global takes the extremes of all counted complex nodes, local those of the shown slots. In the
// remaining modes the user's bounds for the current result kind apply; a kind outside the slots
// leaves 0 to 0.
void zlNetScene::shownRange(int mode, float& minimum, float& maximum) const
{
    const int k = resultKind;
    minimum = 0.0f;
    maximum = 0.0f;
    if (mode == zlRANGE_GLOBAL) {
        minimum = minQuantity(k);
        maximum = maxQuantity(k);
    } else if (mode == zlRANGE_LOCAL) {
        minimum = minShownValue();
        maximum = maxShownValue();
    } else if (k >= 0 && k < resultKindSlots) {
        minimum = userRangeMin[k];
        maximum = userRangeMax[k];
    }
}

// Tries the nets one after another and returns the value from the first that has a quadrangle, a
// cell and four corner complex nodes for p. A net that fails at one of these steps passes the
// search on to the next. When false is returned, value is -1e10.
bool zlNetScene::gapAtPoint(int part, const QVector<int>& partners, const zlV3d& p, int kind, float& value,
                            int vertex) const
{
    value = -1e10f;
    const zlCalcNetSet* set = netSet.get();
    if (!set)
        return false;
    // b runs from the last net in the order down to the base net: with three further nets, order
    // positions 2, 1, 0 and then the base. The active flag is asked of further nets only, so the
    // base net serves as the last resort even when it is not flagged.
    for (int b = static_cast<int>(set->nets.size()); b >= 0; --b) {
        const zlCalcNet* q = b == 0 ? set->baseNet.get() : set->netInOrder(b - 1);
        if (!q)
            break;
        if (b > 0 && !q->active)
            continue;

        const zlNetQuad* quad = nullptr;
        int t = -1;
        // The vertex map gives the quadrangle directly; a part or vertex it does not cover
        // searches by position.
        const bool mapped = vertex >= 0 && part >= 0 && part < static_cast<int>(q->partVertexQuads.size()) &&
                            vertex < static_cast<int>(q->partVertexQuads[part].size());
        // The part number indexes the maps directly. mapPartVertices appends one map per call, so
        // it has to be called for parts 0, 1, 2 and so on in that order. An entry of -1 falls
        // through to the search by position.
        if (mapped)
            t = q->partVertexQuads[part][vertex];
        if (mapped && t >= 0) {
            if (t >= static_cast<int>(q->quads.size()))
                continue;
            // The map was made with an empty partner list, so the partners must be tested here;
            // findQuadNearNode does that itself.
            quad = q->quads[t].get();
            if (!q->quadChainTouches(quad, partners))
                continue;
        } else if (findQuadNearNode(part, partners, q->index, p, &quad) < 0) {
            continue;
        }

        int corners[4];
        zlV3d positions[4];
        if (!findQuadCell(p, quad, corners, positions))
            continue;
        float v[4];
        bool complete = true;
        for (int k = 0; k < 4 && complete; ++k) {
            // A corner without a complex node in this net leaves the interpolation without one of
            // its four values, so the whole net is given up.
            const int c = complexNodeOfNode(corners[k], q->index);
            if (c < 0) {
                complete = false;
                break;
            }
            v[k] = complexNodes.at(c).nodeValue(part, partners, kind, nodes.values());
            // A corner with no value enters as 0; its huge negative number would otherwise swamp
            // the other three.
            if (v[k] < kNoValueBound)
                v[k] = 0.0f;
        }
        if (!complete)
            continue;
        float s = 0.0f, tt = 0.0f;
        zlCellCoordsByDistances(positions, p, s, tt);
        // Bilinear blend in cell corner order: s runs from corner 0 to 1 and from 3 to 2, tt from
        // the first of these edges to the second. Corner values 1, 3, 7, 5 with s = 0.5 and tt =
        // 0.25 give a = 2, e = 6 and the value 3.
        const float a = v[0] + (v[1] - v[0]) * s;
        const float e = v[3] + (v[2] - v[3]) * s;
        value = a + (e - a) * tt;
        return true;
    }
    return false;
}

int zlNetScene::activeNetNumber() const
{
    // The number is the place in the net order counted from 1, not the net's index. 0 means that
    // no further net is flagged; the base net is not asked.
    if (!netSet)
        return 0;
    for (int p = 0; p < netSet->order.size(); ++p) {
        const zlCalcNet* net = netSet->netInOrder(p);
        if (net && net->active)
            return p + 1;
    }
    return 0;
}
