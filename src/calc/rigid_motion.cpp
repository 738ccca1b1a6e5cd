// Removal of the rigid motion (mean shift and rotation) from the hole nodes of a part after a
// computation, and the restoring of the values stored after the last 3D computation.
#include "calc/calc_net.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"
#include "scene/net_scene.h"
#include "solvers/dense_matrix.h"
#include "solvers/quadratic_problem.h"

#include <QSet>

#include <cmath>

namespace
{

// Takes the mean displacement and the mean rotation out of the nodes where one part's holes meet a
// net, then turns that motion into extra reaction forces. applyRigidMotion gathers the nodes,
// fixes a rotation centre, rewrites the displacements through scene copies and only afterwards
// multiplies the tangential motion by the part's rigidity block. The estimated rotations go to
// text files through rotationLine. restoreRigidMotion goes the other way and overwrites the part's
// displacements and forces from the buttstrap records bearing its name.
QString rotationLine(const zlV3d& v)
{
    return QString::number(static_cast<double>(v.x), 'g', 6) + "  " +
           QString::number(static_cast<double>(v.y), 'g', 6) + "  " +
           QString::number(static_cast<double>(v.z), 'g', 6) + "\r\n";
}

} // namespace

// Returns one vector: the mean displacement of the selected nodes, or zero when the net is missing
// or no node qualifies. Later early returns still hand back the mean.
QVector<zlV3d> zlCalculation::applyRigidMotion(int partIndex, int netIndex)
{
    QVector<zlV3d> result(1, zlV3d());
    zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return result;
    const QVector<int> computation = net->computationNodeIndices(false);
    const QSet<int> inNet(computation.begin(), computation.end());
    const int k = buttstrapRecordIndex(scene->partName(partIndex));
    const int centreNumber = k >= 0 ? buttstrapRecords[static_cast<size_t>(k)]->centreHole : -1;

    // The part's hole nodes on the net.
    int centreNode = -1;
    zlV3d centre;
    QVector<int> selected;
    zlV3d sum;
    for (const zlHoleTerm* hole : scene->holes) {
        if (!hole)
            continue;
        // The part's position in the hole's list is also the position of its node in the complex
        // node, so p serves both lookups.
        const int p = hole->partIndices.indexOf(partIndex);
        if (p < 0 || netIndex < 0 || netIndex >= hole->netComplexNodes.size())
            continue;
        const int c = hole->netComplexNodes.at(netIndex);
        if (c < 0 || c >= scene->complexNodes.size())
            continue;
        const int g = scene->complexNodes.at(c).nodeAt(p);
        if (g < 0 || !inNet.contains(g))
            continue;
        const zlNetNode node = scene->node(g);
        if (!node.is3D)
            continue;
        // Only a manual centre sets centreNode. In automatic mode it stays -1, so the later loops
        // treat no node as the centre. If several holes carry the number, the last one wins.
        if (!autoRotationCentre && hole->numberFromName() == centreNumber) {
            centreNode = g;
            centre = node.position;
        }
        selected.append(g);
        sum += node.displacement;
    }
    // The centre node gives no rotation estimate, so a selection holding it alone counts as empty.
    const int others = selected.size() - (selected.contains(centreNode) ? 1 : 0);
    if (selected.isEmpty() || others == 0) {
        zlProgramLog().writeLine(QStringLiteral("Rigid motion: no hole node of the part to move"));
        return result;
    }
    const zlV3d C = sum / static_cast<float>(selected.size());
    result[0] = C;

    // The automatic centre is found before anything is changed, so that a failure leaves the
    // part as it was.
    QVector<zlV3d> displacements;
    // Works on copies, with the mean taken off only if the shift is to be removed, so the search
    // sees the displacements the nodes will have later.
    for (int g : selected)
        displacements.append(scene->node(g).displacement - (removeShift ? C : zlV3d()));
    if (autoRotationCentre) {
        int o = -1;
        int r = -1;
        float smallest = 0.0f;
        float largest = 0.0f;
        QVector<zlV3d> tangential;
        for (int i = 0; i < selected.size(); ++i) {
            const zlV3d n = scene->node(selected[i]).normal;
            // Drops the part along the normal and leaves the in-surface displacement. The list
            // stays parallel to selected, so o and r index both.
            const zlV3d t = displacements[i] - n * displacements[i].dot(n);
            tangential.append(t);
            const float len = t.length();
            // o becomes the node that moves least in its surface and r the one that moves most,
            // zero lengths excluded for r. A length of 1000 or more cannot become o.
            if (len < 1000.0f && (o < 0 || len < smallest)) {
                o = i;
                smallest = len;
            }
            if (len > 0.0f && (r < 0 || len > largest)) {
                r = i;
                largest = len;
            }
        }
        bool found = o >= 0 && r >= 0;
        if (found) {
            const zlV3d p0 = scene->node(selected[o]).position;
            const zlV3d p1 = scene->node(selected[r]).position;
            const zlV3d t0 = tangential[o];
            const zlV3d t1 = tangential[r];
            // Both slopes divide by the y component, so a zero there ends the search.
            found = t0.y != 0.0f && t1.y != 0.0f;
            if (found) {
                const float s0 = t0.x / t0.y;
                const float s1 = t1.x / t1.y;
                // Equal slopes mean parallel lines without a crossing. This also covers o and r
                // being the same node.
                found = s1 - s0 != 0.0f;
                if (found) {
                    // In a rotation each node moves at right angles to its radius, so the centre
                    // is where the xy lines through p0 and p1, perpendicular to t0 and t1, cross.
                    // With p0 = (1, 1), t0 = (-1, 1), p1 = (2, 0) and t1 = (0, 2), s0 is -1 and s1
                    // is 0, which gives X = 0 and Y = 0.
                    const float X = (p1.y - p0.y - s0 * p0.x + s1 * p1.x) / (s1 - s0);
                    const float Y = p0.y - s0 * (X - p0.x);
                    centre = zlV3d(X, Y, (p0.z + p1.z) * 0.5f);
                    found = std::isfinite(X) && std::isfinite(Y);
                }
            }
        }
        if (!found) {
            zlProgramLog().writeLine(QStringLiteral("Rigid motion: the rotation centre cannot be found"));
            return result;
        }
    }

    // Shift, then the displacements relative to the centre node.
    if (removeShift)
        for (int g : selected) {
            zlNetNode node = scene->node(g);
            node.displacement -= C;
            scene->setNode(g, node);
        }
    zlV3d r0;
    // Read after the shift, so it holds what is left at the centre node. It stays zero in
    // automatic mode or when no centre hole was found.
    if (!autoRotationCentre && centreNode >= 0)
        r0 = scene->node(centreNode).displacement;
    for (int g : selected) {
        zlNetNode node = scene->node(g);
        node.displacement -= r0;
        scene->setNode(g, node);
    }

    // Rotation estimate.
    zlV3d omegaSum;
    int count = 0;
    for (int g : selected) {
        // The centre node lies at zero distance from the centre, and its estimate would divide by
        // zero.
        if (g == centreNode)
            continue;
        const zlNetNode& node = scene->node(g);
        const zlV3d r = node.position - centre;
        // The rotation vector that explains the node's displacement about the centre. For r = (10,
        // 0, 0) and a displacement of (0, 0.1, 0) the cross product is (0, 0, 1), divided by 100
        // gives 0.01 about z, and omega cross r returns the 0.1 in y.
        const zlV3d w = r.cross(node.displacement) / r.dot(r);
        zlWriteTextFile(rotationLine(w), zlOwnPath(QStringLiteral("rotAxis.txt")), false);
        omegaSum.z += w.z;
        // With removeRotationZ the x and y sums stay zero, so the mean rotation turns about z
        // alone.
        if (!removeRotationZ) {
            omegaSum.x += w.x;
            omegaSum.y += w.y;
        }
        ++count;
    }
    const zlV3d omega = omegaSum / static_cast<float>(count);
    zlWriteTextFile(rotationLine(omega), zlOwnPath(QStringLiteral("finRotAxis.txt")), false);

    // Removal; w is the rigid motion attributed to each node.
    QVector<zlV3d> motion;
    for (int g : selected) {
        zlNetNode node = scene->node(g);
        const zlV3d rot = omega.cross(node.position - centre);
        zlV3d w = C;
        if (removeRotation) {
            node.displacement -= rot;
            w = rot + C;
        }
        scene->setNode(g, node);
        motion.append(w);
    }
    // Gives back the centre node's displacement subtracted before the estimate, so that only the
    // shift and the rotation are lost.
    for (int g : selected) {
        zlNetNode node = scene->node(g);
        node.displacement += r0;
        scene->setNode(g, node);
    }

    // Forces of the removed tangential motion through the part's rigidity block, of order the
    // part's degrees of freedom in the order of its node list. The 3D relative problem answers
    // for it (from the primal it was made from); a net without one (a free-part project) uses
    // the 3D primal problem's block, and says so. The block is the one whose unknowns are the
    // part's, found by their position in the net's numbering.
    const QVector<int> entries = net->nodeIndicesOfPart(partIndex, true);
    const int n = entries.size();
    const QVector<int> numbering = net->computationNodeIndices(true);
    const int first = n > 0 ? numbering.indexOf(entries[0]) : -1;
    // The whole run must match, not just its start. With numbering {4, 4, 4, 7, 7, 7, 9} and
    // entries {7, 7, 7}, first is 3 and the three values from there agree.
    const bool contiguous = first >= 0 && numbering.mid(first, n) == entries;
    const zlQuadraticProblem* relative = relativeOf(netIndex, true);
    const zlQuadraticProblem* source = relative;
    if (!relative) {
        source = primalOf(netIndex, true);
        zlProgramLog().writeLine(QStringLiteral("Rigid motion: net %1 has no 3D relative problem; the part's "
                                                "block of the 3D primal problem is used")
                                     .arg(netIndex));
    }
    const zlDenseMatrix* block = source && contiguous ? source->partRigidityBlock(first, n) : nullptr;
    // The displacements are already rewritten here, so this return skips the forces alone.
    if (!block) {
        zlProgramLog().writeLine(
            QStringLiteral("Rigid motion: no rigidity block covers the unknowns of part %1 "
                           "in net %2, reaction forces unchanged")
                .arg(partIndex)
                .arg(netIndex));
        return result;
    }
    std::vector<double> g(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < selected.size(); ++i) {
        const int a = entries.indexOf(selected[i]);
        if (a < 0 || a + 2 >= n)
            continue;
        const zlNetNode& node = scene->node(selected[i]);
        // Slot a, the normal direction, stays zero: only motion along the two tangents produces
        // force. The second tangent is normal cross tangent, and the force loop below must use the
        // same order.
        g[static_cast<size_t>(a + 1)] = node.tangent.dot(motion[i]);
        g[static_cast<size_t>(a + 2)] = node.normal.cross(node.tangent).dot(motion[i]);
    }
    std::vector<double> f(static_cast<size_t>(n), 0.0);
    for (int row = 0; row < n; ++row) {
        double s = 0.0;
        for (int col = 0; col < n; ++col)
            s += block->at(row, col) * g[static_cast<size_t>(col)];
        f[static_cast<size_t>(row)] = s;
    }
    // The step depends on the node: a 3D node takes three entries (normal, tangent, second
    // tangent), another node one. Two 3D nodes and a flat one give n = 7 and e = 0, 3, 6.
    for (int e = 0; e < n;) {
        zlNetNode node = scene->node(entries[e]);
        const auto fe = [&f](int i) { return static_cast<float>(f[static_cast<size_t>(i)]); };
        if (node.is3D && e + 2 < n) {
            // Adds to the force already stored, so a second call would add its share on top.
            node.reactionForce +=
                node.normal * fe(e) + node.tangent * fe(e + 1) + node.normal.cross(node.tangent) * fe(e + 2);
            scene->setNode(entries[e], node);
            e += 3;
        } else {
            node.reactionForce += node.normal * fe(e);
            scene->setNode(entries[e], node);
            e += 1;
        }
    }
    return result;
}

void zlCalculation::restoreRigidMotion(int partIndex, int netIndex)
{
    const zlCalcNet* net = scene ? scene->netByIndex(netIndex) : nullptr;
    if (!net)
        return;
    const QString name = scene->partName(partIndex);
    const QVector<int> computation = net->computationNodeIndices(false);
    // Records are matched by part name. If several match, each is applied in turn and the later
    // values stand.
    for (const auto& record : buttstrapRecords) {
        if (!record || record->partName != name)
            continue;
        int d = 0;
        int f = 0;
        for (int s : computation) {
            zlNetNode node = scene->node(s);
            if (node.partIndex != partIndex)
                continue;
            // Stored vectors shorter than the node list leave the rest unchanged.
            if (node.is3D && d < record->displacements.size())
                node.displacement = record->displacements[d++];
            if (f < record->forces.size())
                node.reactionForce = record->forces[f++];
            scene->setNode(s, node);
        }
    }
}
