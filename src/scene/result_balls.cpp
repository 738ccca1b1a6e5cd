// Results shown as coloured balls: per net node, per hole, per fastener force, per node force,
// and the geodesic distance of the quadrangles of a net.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/net_distance.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"
#include "view3d/rainbow_color.h"

#include <QColor>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace
{

// The keys that are among the parts, in key order.
QVector<int> keysAmong(const std::vector<int32_t>& keys, const QVector<int>& parts)
{
    // The order comes from the keys and not from the parts: keys 5, 2 among parts 2, 3, 5 give 5,
    // 2. An empty result tells the callers to draw no ball.
    QVector<int> out;
    for (int32_t k : keys)
        if (parts.contains(k))
            out.append(k);
    return out;
}

bool showsBalls(const zlGlWidget* view)
{
    // A missing view counts as the balls being turned off.
    return view && view->rainbowBalls;
}

} // namespace

// Without a glyph the radius is taken as 1, so a ballScale of 0.5 gives balls of radius 2. The
// geodesic plot works out its own, smaller radius.
float zlNetScene::resultBallRadius() const
{
    const float glyphRadius = ballGlyph ? ballGlyph->radius : 1.0f;
    return 4.0f * glyphRadius * ballScale;
}

namespace
{

// Returns a new ball that the caller must take over; the callers here append it to markers at
// once. The alpha of the colour is ignored, since the ball is made opaque.
zlGlSphere* makeBall(float radius, QRgb colour, const zlV3d& modelPoint)
{
    auto* ball = new zlGlSphere;
    ball->build(radius, 16);
    ball->buildPickData();
    ball->setColor(QColor(qRed(colour), qGreen(colour), qBlue(colour), 255));
    const zlV3d d = zlModelToDisplay(modelPoint);
    // Elements 12 to 14 are the translation of a column-major matrix, so the ball is moved there
    // without being rotated or scaled.
    ball->modelMatrix.m[12] = d.x;
    ball->modelMatrix.m[13] = d.y;
    ball->modelMatrix.m[14] = d.z;
    return ball;
}

} // namespace

void zlNetScene::showNodeBalls(bool show)
{
    // Clearing comes before the checks, so a call with show false, or with textures off, removes
    // the balls that were there.
    clearIndicators();
    if (!show || textureMode <= 0 || !netSet || !netSet->baseNet)
        return;
    const int k = resultKind;
    const zlCalcNet* active = netSet->activeNet();
    const zlCalcNet* base = netSet->baseNet.get();
    const QVector<zlNetNode>& nodeList = nodes.values();
    const float radius = resultBallRadius();

    // Hash sets in place of the list look-ups: the active net's nodes, the complex nodes of the
    // active and base nets, the nodes that got a ball.
    const QVector<int>& activeNodes = active->nodeIndices();
    const QSet<int> inActiveNet(activeNodes.begin(), activeNodes.end());
    QSet<int> relevantComplex(active->complexNodeIndices().begin(), active->complexNodeIndices().end());
    // A node of the active net also gets a ball when its complex node is listed by the base net
    // alone.
    for (int c : base->complexNodeIndices())
        relevantComplex.insert(c);

    // A node id gets one ball in the whole call, over every part slot.
    QSet<int> done;
    // These keep the last slot that has keys and the last key set looked up, even an empty one,
    // for updateFixtureValues after the loop.
    int lastPart = -1;
    QVector<int> lastKeys;
    for (int s = 0; s < project.partCount && s < maxParts; ++s) {
        if (partItems[s].keys.empty())
            continue;
        const int w = partItems[s].part;
        lastPart = w;
        float minimum = 0.0f;
        float maximum = 0.0f;
        shownRange(rangeMode, minimum, maximum);
        // The global range colours from its middle; the others from the user's bound.
        float bound = k >= 0 && k < resultKindSlots ? userRangeBound[k] : 0.0f;
        // The middle is taken before the range is widened: a global range of 2 to 6 puts the bound
        // at 4.
        if (rangeMode == zlRANGE_GLOBAL)
            bound = minimum + 0.5f * (maximum - minimum);
        // The rainbow colour divides by maximum - minimum, so the range must not be empty from
        // here on.
        zlWidenRange(minimum, maximum);
        for (int i = 0; i < nodeList.size(); ++i) {
            const zlNetNode& n = nodeList.at(i);
            // In a 3D problem the two tangential kinds are shown just for nodes marked is3D.
            if (problem3D && (k == zlRESULT_REL_TANG_DISPLACEMENT || k == zlRESULT_TANG_FORCE) && !n.is3D)
                continue;
            if (!inActiveNet.contains(i) || n.partIndex != w)
                continue;
            // The id is turned into a node index first, so list entries that share an id meet in
            // the same c, and the later ones are skipped once the first has its ball.
            const int c = nodeIndexById(n.id);
            if (done.contains(c))
                continue;
            const int K = complexNodeOfNode(c, active->index);
            if (K < 0 || !relevantComplex.contains(K))
                continue;
            const QVector<int> M = keysAmong(partItems[s].keys, complexNodes.at(K).partIds);
            lastKeys = M;
            if (M.isEmpty())
                continue;
            float value = complexNodes.at(K).nodeValue(w, M, k, nodeList);
            // Clamping keeps the rainbow position within 0 to 1: with a range of 0 to 10, a value
            // of 12 is coloured as 10.
            value = std::max(minimum, std::min(maximum, value));
            markers.append(
                makeBall(radius, zlTextureColor(textureMode, value, minimum, maximum, bound), n.position));
            done.insert(c);
        }
    }
    if (lastPart >= 0)
        updateFixtureValues(lastPart, lastKeys);
}

void zlNetScene::showHoleBalls(float& minimum, float& maximum, bool allHoles)
{
    // minimum and maximum are results for the caller: the range the balls were coloured with, or 0
    // and 0 when there is nothing to show.
    clearIndicators();
    if (textureMode == zlTEXTURE_NONE || !netSet || !netSet->baseNet) {
        minimum = 0.0f;
        maximum = 0.0f;
        return;
    }
    const int k = resultKind;
    const zlCalcNet* active = netSet->activeNet();
    const int a = active->index;
    const QSet<int> inActiveNet(active->complexNodeIndices().begin(), active->complexNodeIndices().end());
    const QVector<zlNetNode>& nodeList = nodes.values();
    // Values and positions grow in step, one pair for each ball. The balls are made in a second
    // pass because a local range is known only after the last value.
    QVector<float> values;
    QVector<zlV3d> positions;
    int lastPart = -1;
    QVector<int> lastKeys;
    for (int s = 0; s < project.partCount && s < maxParts; ++s) {
        if (partItems[s].keys.empty())
            continue;
        const int t = partItems[s].part;
        lastPart = t;
        for (const zlHoleTerm* h : qAsConst(holes)) {
            // A hole has one complex node for each net, looked up by the active net's index; -1
            // stands for none. Holes with a perforationStructure are left out unless allHoles is
            // set.
            const int H = h->netComplexNodes.value(a, -1);
            if (H < 0 || H >= complexNodes.size() || (!allHoles && h->perforationStructure) ||
                !inActiveNet.contains(H))
                continue;
            const QVector<int>& P = complexNodes.at(H).partIds;
            // The place of the part among the complex node's parts also picks the start position:
            // with parts 3, 7 and t = 7, j is 1 and the ball goes to the second position.
            const int j = P.indexOf(t);
            if (j < 0)
                continue;
            const QVector<int> M = keysAmong(partItems[s].keys, P);
            lastKeys = M;
            if (M.isEmpty())
                continue;
            values.append(complexNodes.at(H).nodeValue(t, M, k, nodeList));
            positions.append(h->startPositions.value(j));
        }
    }
    if (rangeMode == zlRANGE_LOCAL) {
        minimum = 3.4e38f;
        maximum = -3.4e38f;
        for (float v : qAsConst(values)) {
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    } else {
        shownRange(rangeMode, minimum, maximum);
    }
    const float bound = k >= 0 && k < resultKindSlots ? userRangeBound[k] : 0.0f;
    // The caller gets the widened range too: when each hole has the value 0.2, it receives 0.2 to
    // 0.2001.
    zlWidenRange(minimum, maximum);
    const float radius = resultBallRadius();
    for (int i = 0; i < values.size(); ++i)
        markers.append(makeBall(radius, zlTextureColor(textureMode, values.at(i), minimum, maximum, bound),
                                positions.at(i)));
    if (lastPart >= 0)
        updateFixtureValues(lastPart, lastKeys);
}

void zlNetScene::showFastenerForceBalls(const QVector<float>& forces)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Warning");
    // Forces match holes by index, so both lists must have the same length. The checks come before
    // clearIndicators, so a refused call leaves the present balls in place.
    if (forces.isEmpty()) {
        host->message(zlMESSAGE_WARNING, title, QStringLiteral("The forces are not calculated"));
        return;
    }
    if (!showsBalls(glWidget)) {
        host->message(zlMESSAGE_WARNING, title, QStringLiteral("Turn on the rainbow balls mode"));
        return;
    }
    if (holes.size() != forces.size()) {
        host->message(zlMESSAGE_WARNING, title,
                      QStringLiteral("Different number of holes and forces. Recalculate forces."));
        return;
    }
    clearIndicators();
    auto holdsFastener = [](const zlHoleTerm* h) {
        return h->perforationStructure && h->perforationStructure->type == zlTermFastener;
    };
    // Only holes with a fastener enter the range. If there are none, these starting values remain,
    // but the second loop then skips the same holes and never uses them.
    float minimum = 3.4e38f;
    float maximum = -3.4e38f;
    for (int i = 0; i < holes.size(); ++i) {
        if (!holdsFastener(holes.at(i)))
            continue;
        const float f = forces.at(i) < 1e-5f ? 0.0f : forces.at(i);
        minimum = std::min(minimum, f);
        maximum = std::max(maximum, f);
    }
    const float radius = resultBallRadius();
    for (int i = 0; i < holes.size(); ++i) {
        const zlHoleTerm* h = holes.at(i);
        if (!holdsFastener(h))
            continue;
        // A span under 1e-5 gives position 0 and avoids a division by zero. Otherwise forces of
        // 100, 200 and 300 become 0, 0.5 and 1.
        const float t =
            std::fabs(maximum - minimum) < 1e-5f ? 0.0f : (forces.at(i) - minimum) / (maximum - minimum);
        markers.append(makeBall(radius, zlRainbowColor(t), h->startPositions.value(0)));
    }
}

void zlNetScene::showNodeForceBalls(float& minimum, float& maximum)
{
    zlHost* host = zlCurrentHost();
    const QString title = QStringLiteral("Note");
    // A refused call keeps the present balls and leaves minimum and maximum as the caller passed
    // them.
    if (!showsBalls(glWidget)) {
        host->message(zlMESSAGE_INFO, title, QStringLiteral("Turn the rainbow balls mode on"));
        return;
    }
    const zlCalcNet* active = netSet && netSet->baseNet ? netSet->activeNet() : nullptr;
    if (!active || active->nodeForces.isEmpty()) {
        host->message(zlMESSAGE_INFO, title, QStringLiteral("Forces in nodes are not calculated"));
        return;
    }
    clearIndicators();
    const QVector<int> N = active->computationNodeIndices(false);
    const QVector<zlNetNode>& nodeList = nodes.values();
    // An index outside the node list yields part -1, which is counted with the other parts and
    // never selected for a ball.
    auto partOf = [&](int n) { return n >= 0 && n < nodeList.size() ? nodeList.at(n).partIndex : -1; };
    int onZero = 0;
    int onOthers = 0;
    for (int n : N)
        (partOf(n) == 0 ? onZero : onOthers)++;
    // Part 0 is shown as soon as one computation node lies on it: nodes on parts 0, 0, 1 give part
    // 0 with m = 2, and nodes on 1, 1, 1 give part 1 with m = 3.
    const bool partOne = onZero == 0 && onOthers == N.size();
    const int shownPart = partOne ? 1 : 0;
    const int m = partOne ? onOthers : onZero;
    // The nodal force list runs over the computation nodes in order: the positions on the shown
    // part, of which only those with a stored force get a value and a ball.
    QVector<int> selected;
    for (int j = 0; j < N.size(); ++j)
        if (partOf(N.at(j)) == shownPart)
            selected.append(j);
    const int count = std::min(selected.size(), active->nodeForces.size());
    // Entries without a stored force stay 0 and still count in the range below, though they get no
    // ball.
    QVector<float> values(m, 0.0f);
    for (int j = 0; j < count && j < m; ++j) {
        const float f = active->nodeForces.at(j);
        // The logarithm brings widely spread forces onto one scale: 0, 9 and 99 become 0, 1 and 2.
        // Negative forces count as 0, which keeps the argument at 1 or more. The returned range is
        // on this scale as well.
        values[j] = f < 0.0f ? 0.0f : static_cast<float>(std::log10(1.0 + double(f)));
    }
    minimum = 0.0f;
    maximum = 0.0f;
    // With no values there is no element to read, and the range stays 0 to 0.
    if (m > 0) {
        minimum = *std::min_element(values.begin(), values.end());
        maximum = *std::max_element(values.begin(), values.end());
    }
    // The user's bounds cut the logarithmic values, so an upper bound of 2 is reached by a force
    // of 99.
    if (rangeMode == zlRANGE_USER && resultKind >= 0 && resultKind < resultKindSlots) {
        minimum = userRangeMin[resultKind];
        maximum = userRangeMax[resultKind];
        for (float& v : values)
            v = std::max(minimum, std::min(maximum, v));
    }
    const float radius = resultBallRadius();
    for (int j = 0; j < count && j < m; ++j) {
        const QRgb colour = maximum == minimum
                                ? qRgb(0, 0, 255)
                                : zlRainbowColor((values.at(j) - minimum) / (maximum - minimum));
        // The j-th value belongs to the j-th selected position, which leads through N to the node
        // in the list.
        markers.append(makeBall(radius, colour, nodeList.at(N.at(selected.at(j))).position));
    }
}

void zlNetScene::plotGeodesicDistance(float& minimum, float& maximum)
{
    // The old balls go before the dialog opens, so cancelling leaves none on view. minimum and
    // maximum are written only once a field has been obtained.
    clearIndicators();
    if (!netSet || !netSet->baseNet)
        return;
    const zlCalcNet* active = netSet->activeNet();
    const QVector<zlNetNode>& nodeList = nodes.values();
    int part = 1;
    for (int n : active->computationNodeIndices(false))
        if (n >= 0 && n < nodeList.size() && nodeList.at(n).partIndex == 0) {
            part = 0;
            break;
        }
    // The count on the chosen part limits the start id: 12 quadrangles allow 0 to 11.
    int quadCount = 0;
    for (const auto& q : active->quads)
        if (q->partIndex == part)
            ++quadCount;
    zlHost* host = zlCurrentHost();
    if (quadCount == 0) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                      QStringLiteral("\r\nThe net has no quadrangles on the part "));
        return;
    }
    bool ok = false;
    int start = host->getInt(QStringLiteral("Geodesic distance calculation"),
                             QStringLiteral("Enter id of initial quad ... :"), 0, 0, quadCount - 1, &ok);
    if (!ok)
        return;
    start = std::max(0, std::min(start, quadCount - 1));
    std::vector<zlQuadDistance> field;
    // A geodesicDistanceField that is set takes the place of zlNetDistance; either way the field
    // holds a centre and a distance for each entry.
    if (geodesicDistanceField) {
        geodesicDistanceField(*active, start, part, field);
    } else {
        zlNetDistance tool(this);
        for (const zlNetDistanceFieldRecord& r : tool.distanceField(start, part))
            field.push_back({zlV3d(r.x, r.y, r.z), r.distance});
    }
    if (field.empty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                      QStringLiteral("\r\nThe plot does not work for fixed parts "));
        return;
    }
    float lo = 3.4e38f;
    float hi = -3.4e38f;
    if (rangeMode == zlRANGE_USER && resultKind >= 0 && resultKind < resultKindSlots) {
        lo = userRangeMin[resultKind];
        hi = userRangeMax[resultKind];
        // Clamping also brings unreached quadrangles down to the upper bound, so they share its
        // colour.
        for (zlQuadDistance& e : field)
            e.distance = std::max(lo, std::min(hi, e.distance));
    } else {
        for (const zlQuadDistance& e : field) {
            // Unreached quadrangles must not stretch the scale: distances of 0, 5 and 3.4e38 give
            // a range of 0 to 5.
            if (e.distance < 3.4e38f)
                hi = std::max(hi, e.distance);
            lo = std::min(lo, e.distance);
        }
        // If no quadrangle was reached, both ends fall back to 0 and the balls below are all blue.
        if (lo >= 3.4e38f)
            lo = 0.0f;
        if (hi <= -3.4e38f)
            hi = 0.0f;
    }
    minimum = lo;
    maximum = hi;
    // This is 0.4 of resultBallRadius(): 1.6 instead of 4 for a glyph radius and scale of 1.
    const float radius =
        static_cast<float>(0.4 * 4.0 * double(ballGlyph ? ballGlyph->radius : 1.0f) * double(ballScale));
    for (int i = 0; i < static_cast<int>(field.size()); ++i) {
        QRgb colour = qRgb(0, 0, 255);
        if (hi != lo) {
            // Unreached quadrangles lie beyond the scale: red, its end.
            const float t = std::min(1.0f, (field[i].distance - lo) / (hi - lo));
            // The start is found by its place in the field, so the entries must follow the
            // numbering of the id asked for. In a flat range it stays blue like the rest.
            colour = i == start ? qRgb(255, 255, 255) : zlRainbowColor(t);
        }
        markers.append(makeBall(radius, colour, field[i].centre));
    }
}

QHash<int, zlHoleTerm*> zlNetScene::holesByComplexNode() const
{
    // Covers the complex nodes of all nets. Where holes share a complex node, the first in the
    // list keeps it. The pointers are those of the scene's list, so the map must not outlive the
    // holes.
    QHash<int, zlHoleTerm*> map;
    for (zlHoleTerm* h : holes)
        for (int c : h->netComplexNodes)
            if (!map.contains(c))
                map.insert(c, h);
    return map;
}
