// Rigid reset of a pivot part by three stencil points: the part is moved so that it meets the
// three measurements, and the gaps on both sides of each pivot node are rewritten, their sum kept.
#include "foundation/best_fit_angle.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/matrix4f.h"
#include "scene/net_scene.h"

#include <QStringList>

namespace
{

// Six significant digits, so 1234.5678 is logged as 1234.57; the gaps themselves keep their full
// float precision.
QString num(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

QString vec(const zlV3d& v)
{
    return num(v.x) + QStringLiteral(", ") + num(v.y) + QStringLiteral(", ") + num(v.z);
}

// A rotation about an axis through a centre.
struct Rotation {
    zlMatrix4f m; // identity unless the axis is usable
    zlV3d centre;
    zlV3d apply(const zlV3d& y) const { return m.mapVector(y - centre) + centre; }
};

// The angle about the axis through c that brings t onto the plane through p with normal n,
// searched from the start angle theta; theta itself when no sign change brackets it.
Rotation fitRotation(const zlV3d& t, const zlV3d& p, const zlV3d& n, const zlV3d& axis, const zlV3d& c,
                     float theta)
{
    // Signed offset of t from the plane, measured along n, once t has been turned by phi about c;
    // it is zero when the turned point lies on the plane.
    auto residual = [&](float phi) {
        zlMatrix4f r;
        r.setRotation(phi, axis.x, axis.y, axis.z);
        return (r.mapVector(t - c) + c - p).dot(n);
    };
    const float r0 = residual(theta);
    float low = 1.0f;
    float high = 1.0f;
    float phi = theta;
    // The second search, with the last flag flipped, runs only if the first one fails. The
    // bisection works on the low and high of the search that succeeded, so it must not be called
    // without one.
    if (zlBestFitBracket(axis, c, n, t, p, low, high, theta, r0, true) ||
        zlBestFitBracket(axis, c, n, t, p, low, high, theta, r0, false))
        phi = zlBestFitBisect(axis, c, n, t, p, low, high, theta, r0);
    Rotation rot;
    rot.centre = c;
    rot.m.setRotation(phi, axis.x, axis.y, axis.z);
    return rot;
}

} // namespace

// The point on the partB side of a partA node, found by going from the node along its normal by
// the pair's initial gap times factor. With a gap of 0.5, factor 1 gives the point 0.5 along the
// normal and -1 the one 0.5 against it. A node out of range, on another part or without a partB
// neighbour gives the zero vector, which looks like a real point at the origin.
zlV3d zlNetScene::nodeGapPoint(int node, int partA, int partB, float factor) const
{
    if (node < 0 || node >= nodes.size())
        return zlV3d();
    const zlNetNode& n = nodes.at(node);
    if (n.partIndex != partA)
        return zlV3d();
    for (int ci : n.complexNodes) {
        if (ci < 0 || ci >= complexNodes.size())
            continue;
        const zlComplexNode& cn = complexNodes.at(ci);
        const int count = cn.nodeIndices.size();
        if (count < 3)
            continue;
        int j = -1;
        // The ends of the list are left out because both j - 1 and j + 1 are read below; the first
        // partA node decides.
        for (int k = 1; k <= count - 2; ++k)
            if (nodes.at(cn.nodeIndices.at(k)).partIndex == partA) {
                j = k;
                break;
            }
        if (j < 0)
            continue;
        // Pair k lies between the nodes k and k + 1, so a neighbour before j uses pair j - 1 and
        // one after it pair j.
        int pair = -1;
        if (nodes.at(cn.nodeIndices.at(j - 1)).partIndex == partB)
            pair = j - 1;
        else if (nodes.at(cn.nodeIndices.at(j + 1)).partIndex == partB)
            pair = j;
        if (pair < 0 || pair >= cn.pairs.size())
            continue;
        return n.position + n.normal * (cn.pairs.at(pair).initialGap * factor);
    }
    return zlV3d();
}

// Builds one rigid motion from the three stencil points, a shift and two turns, and rewrites the
// gaps as if the pivot part had made it. The node positions in the scene are not changed; the
// motion shows only in the gaps. Without exactly three points on at least two different slot parts
// nothing is done.
void zlNetScene::resetGapByThreePoints(int method, int pointCount)
{
    if (method <= 0 || stencilPoints.size() != 3 || pointCount != 3)
        return;
    const int s1 = stencilPoints.at(0).slotPart;
    // s2 is the first slot part that differs from that of point 0: slot parts 4, 4, 7 give s1 = 4,
    // s2 = 7 and the list 4, 7.
    int s2 = -1;
    QVector<int> slotList;
    for (const zlStencilPoint& sp : stencilPoints) {
        if (s2 < 0 && sp.slotPart != s1)
            s2 = sp.slotPart;
        if (!slotList.contains(sp.slotPart))
            slotList.append(sp.slotPart);
    }
    if (s2 < 0)
        return;
    const int pivot = stencilPoints.at(2).pivotPart;

    zlV3d A[3], B[3], P[3], X[3], N[3];
    for (int k = 0; k < 3; ++k) {
        const zlStencilPoint& sp = stencilPoints.at(k);
        A[k] = nodeGapPoint(sp.node, sp.pivotPart, s1, 1.0f);
        B[k] = nodeGapPoint(sp.node, sp.pivotPart, s2, -1.0f);
        // The target is taken on the side the point was measured from. Point 0 has slot part s1 by
        // definition, so P[0] is A[0].
        P[k] = sp.slotPart == s1 ? A[k] : B[k];
        X[k] = zlV3d(sp.x, sp.y, sp.z);
        N[k] = zlV3d(sp.nx, sp.ny, sp.nz);
    }
    // The shift puts the first measured point on A[0]. Both turns are centred there, so this match
    // survives them.
    const zlV3d D = A[0] - X[0];
    const zlV3d C = A[0];

    // The first turn happens in the plane through C, t1 and P[1], starting from the angle between
    // the two directions. Aligning them is not enough when the lengths differ: at distances 10 and
    // 12 from C the point would still be 2 short of P[1], hence the search against the plane of
    // P[1].
    const zlV3d t1 = X[1] + D;
    zlV3d axis1 = (t1 - C).cross(P[1] - C);
    axis1.normalize();
    const Rotation r1 = fitRotation(t1, P[1], N[1], axis1, C, (t1 - C).angleTo(P[1] - C));

    // The third point must have made the shift and the first turn before the second is fitted.
    // That one turns about the line from C to P[1], which leaves both of these points in place.
    const zlV3d t2 = r1.apply(X[2] + D);
    zlV3d axis2 = P[1] - C;
    axis2.normalize();
    // The cross products with the axis drop the parts along it, so the start angle is the one seen
    // looking down the axis.
    const Rotation r2 =
        fitRotation(t2, P[2], N[2], axis2, C, (P[2] - C).cross(axis2).angleTo((t2 - C).cross(axis2)));

    // The order is fixed: r2 was fitted to a point already shifted and turned by r1.
    auto motion = [&](const zlV3d& y) { return r2.apply(r1.apply(y + D)); };
    const QString eol = QStringLiteral("\r\n");

    bool first = true;
    for (int k = 0; k < 3; ++k) {
        const int node = stencilPoints.at(k).node;
        if (node < 0 || node >= nodes.size() || nodes.at(node).partIndex != pivot)
            continue;
        const zlNetNode& n = nodes.at(node);
        const zlV3d y = motion(n.position);
        const float gPrev = (A[k] - y).dot(n.normal);
        const float gNext = (y - B[k]).dot(n.normal);
        QStringList group;
        if (first)
            group << QStringLiteral("Reset gap by 3 points");
        first = false;
        group << QStringLiteral("gapPrev = ") + num(gPrev) + QStringLiteral(", gapNext = ") + num(gNext) +
                     QStringLiteral(", gapFull = ") + num(gPrev + gNext) + QStringLiteral(", ID = ") +
                     QString::number(node);
        group << QStringLiteral("pos = [") + vec(n.position) + QStringLiteral("]");
        zlProgramLog().writeLine(group.join(eol));
    }

    QStringList slotTexts;
    for (int s : slotList)
        slotTexts << QString::number(s);
    QStringList summary;
    summary << QStringLiteral("Pivot part = ") + QString::number(pivot) + QStringLiteral(", slotPartsInd: ") +
                   slotTexts.join(QStringLiteral(" .. "));
    summary << QStringLiteral("Center = [") + vec(C) + QStringLiteral("]");
    summary << QStringLiteral("Gap offset = [") + vec(D) + QStringLiteral("]");
    summary << QStringLiteral("Rotation axis 1 = [") + vec(axis1) + QStringLiteral("]");
    summary << QStringLiteral("Rotation axis 2 = [") + vec(axis2) + QStringLiteral("]");
    zlProgramLog().writeLine(summary.join(eol));

    // From here the gaps are rewritten for each complex node in which a pivot node stands between
    // two nodes of the slot parts.
    auto isSlot = [&](int node) { return slotList.contains(nodes.at(node).partIndex); };
    int replaced = 0;
    for (int ci = 0; ci < complexNodes.size(); ++ci) {
        const zlComplexNode& cn = complexNodes.at(ci);
        const int count = cn.nodeIndices.size();
        if (count < 3)
            continue;
        int i = -1;
        for (int k = 1; k <= count - 2; ++k)
            if (nodes.at(cn.nodeIndices.at(k)).partIndex == pivot && isSlot(cn.nodeIndices.at(k - 1)) &&
                isSlot(cn.nodeIndices.at(k + 1)))
                i = k;
        // Pairs i - 1 and i are both indexed below, so at least i + 1 of them must exist.
        if (i < 0 || cn.pairs.size() < i + 1)
            continue;
        const int v = cn.nodeIndices.at(i);
        const zlNetNode& n = nodes.at(v);
        const zlV3d y = motion(n.position);
        // What the moved node gains on one side it loses on the other. With a unit normal, gaps of
        // 0.3 to s1 and 0.5 to s2 and a move of 0.1 along the normal, g1 = 0.2 and g2 = 0.6, still
        // 0.8 together.
        const float g1 = (nodeGapPoint(v, pivot, s1, 1.0f) - y).dot(n.normal);
        const float g2 = (y - nodeGapPoint(v, pivot, s2, -1.0f)).dot(n.normal);
        // The slot parts may stand in either order. For i = 1, s1 at place 0 gives firstPair 0 and
        // secondPair 1; s1 at place 2 swaps them.
        const bool firstBefore = nodes.at(cn.nodeIndices.at(i - 1)).partIndex == s1;
        const int firstNeighbour = cn.nodeIndices.at(firstBefore ? i - 1 : i + 1);
        const int secondNeighbour = cn.nodeIndices.at(firstBefore ? i + 1 : i - 1);
        const int firstPair = firstBefore ? i - 1 : i;
        const int secondPair = firstBefore ? i : i - 1;
        // Read before the update overwrites both gaps, as the log compares the new sum with it.
        const float before = cn.pairs.at(firstPair).initialGap + cn.pairs.at(secondPair).initialGap;
        // computedGap is reset along with initialGap, so that no value computed from the old gap
        // stays beside the new one.
        complexNodes.update(ci, [&](zlComplexNode& r) {
            r.pairs[firstPair].initialGap = g1;
            r.pairs[firstPair].computedGap = -1.0f;
            r.pairs[secondPair].initialGap = g2;
            r.pairs[secondPair].computedGap = -1.0f;
        });
        // Counts gaps, two per complex node: 10 rewritten complex nodes are logged as 20.
        replaced += 2;
        QStringList group;
        group << QString();
        group << QStringLiteral("ID = ") + QString::number(v);
        group << QStringLiteral("id1 = ") + QString::number(firstNeighbour) + QStringLiteral(", g1 = ") +
                     num(g1);
        group << QStringLiteral("id2 = ") + QString::number(secondNeighbour) + QStringLiteral(", g2 = ") +
                     num(g2);
        group << QStringLiteral("gapFull = ") + num(before) + QStringLiteral(", gapDiff = ") +
                     num(g1 + g2 - before);
        group << QStringLiteral("pos = [") + vec(n.position) + QStringLiteral("]");
        zlProgramLog().writeLine(group.join(eol));
    }
    zlProgramLog().writeLine(QStringLiteral("Number of Replace Nodes = ") + QString::number(replaced));
    zlCurrentHost()->projectChanged();
    setCalculationNeeded(true, false);
}
