// Free-part iteration: the rigid-body move of the free part onto its supports, the joined solve,
// the test of the supports and their replacement, and the expansion of the joined solution.
#include "free_part_problem.h"

#include "active_set.h"
#include "block_cholesky.h"
#include "free_part_scene.h"
#include "joined_support.h"

#include "foundation/log.h"
#include "foundation/net_node.h"
#include "foundation/outside_path.h"
#include "foundation/text_files.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{

// A gap of this size or less counts as closed, so moveAsRigidBody makes no move for that support.
const double kMoveTolerance = static_cast<double>(1e-5f);
// Largest gap, of either sign, that checkSupports lets a support keep after the rigid-body move.
const double kSettledGap = static_cast<double>(0.004f);
// A support is replaced once the force summed at its node falls below this value, so a slight pull
// is tolerated.
const double kPullThreshold = static_cast<double>(-0.01f);
const float kCoincident = 1e-5f;
// Limit on |cos| of the angle at a candidate between the two supports that stay. At about 0.9 it
// admits angles from roughly 26 to 154 degrees. selectSupports applies the same value from its own
// constant, so change both together.
const double kMaxCollinearCos = 0.8999900000002526;
const char* const kDebugFile = "moveAsRigidBody.txt";

QString num(double v)
{
    return QString::number(v, 'g', 6);
}

QString num(int v)
{
    return QString::number(v);
}

// sqrt(1 - c^2) in double, 0 where rounding puts |c| above 1.
double sine(float c)
{
    const double cc = static_cast<double>(c);
    // std::max returns its first argument when the second is NaN, so a NaN cosine from a
    // zero-length vector also gives 0. The lever tests in moveAsRigidBody rely on this to skip a
    // degenerate rotation.
    return std::sqrt(std::max(0.0, 1.0 - cc * cc));
}

} // namespace

// Checks what the later steps index by without further tests: the rigid block directly before the
// free one, a square matrix for each block, sizes that add up to the variable count, a load entry
// per variable, and room for the supports in both blocks. Sizes {6, 9} with size 15 and freeBlock
// 1 pass when rigidBlock is 0 and there are three supports.
bool zlQuadraticProblemFreePart::layoutUsable() const
{
    const int count = static_cast<int>(blockSizes.size());
    if (freeBlock < 1 || freeBlock >= count || rigidBlock != freeBlock - 1 ||
        static_cast<int>(blocks.size()) < count)
        return false;
    int total = 0;
    for (int b = 0; b < count; ++b) {
        const int m = blockSizes[b];
        if (m < 0 || !blocks[b] || blocks[b]->rows != m || blocks[b]->cols != m)
            return false;
        total += m;
    }
    const int nsup = supportCount();
    return total == size && static_cast<int>(linearTerm.size()) >= size && blockSizes[rigidBlock] >= nsup &&
           blockSizes[freeBlock] >= nsup;
}

// Prepares groups, flags and supports once, then repeats move, join, solve and check until
// checkSupports accepts the supports or the loop gives up. Giving up still expands the last joined
// solution, with status telling why. The earlier failures go through fail instead and return
// without expanding anything. A null scene returns before status is touched.
void zlQuadraticProblemFreePart::solve(const zlFreePartScene* scene)
{
    if (!scene)
        return;
    status = zlStatusOk;
    const int count = constraintCount();
    initBlockMaps();
    supportPairs.clear();
    // Puts supportPairs, the block maps and reducedSize back to their unjoined state, because
    // selectSupports may have filled or lowered them before it failed.
    auto fail = [&](int code, const char* text) {
        status = code;
        zlProgramLog().writeLine(QString::fromLatin1(text));
        supportPairs.clear();
        initBlockMaps();
        movedGaps.clear();
    };

    // The order of these steps matters: flagFreeRigidConstraints tests against rigidGroups, and
    // selectSupports finds the free side of a constraint through the flags.
    buildMotionGroups(scene);
    if (rigidGroups.empty() || freeGroups.empty()) {
        fail(zlStatusFreePartNoGroups,
             "Free part: the project needs a \"Rigid\" and a \"Free\" motion group");
        return;
    }
    if (!layoutUsable()) {
        fail(zlStatusFreePartNoSupport,
             "Free part: the free part's block does not follow the block it rests on");
        return;
    }
    // Its length serves as the constraint count in moveAsRigidBody, checkSupports and
    // expandSolution, so it must be sized before the loop.
    movedGaps.assign(count, 0.0);
    flagFreeRigidConstraints(scene);
    std::vector<int> supportConstraints, supportSlots;
    if (!selectSupports(scene, supportConstraints, supportSlots)) {
        fail(zlStatusFreePartNoSupport, "Free part: a rigid group has fewer than three usable supports");
        return;
    }

    // Full copies of the unjoined matrices. They undo the join at every round and at the end, and
    // checkSupports needs them to get the force of one part alone.
    std::vector<zlDenseMatrix> saved;
    saved.reserve(blocks.size());
    for (const std::unique_ptr<zlDenseMatrix>& b : blocks)
        saved.push_back(*b);

    for (int round = 0;;) {
        moveAsRigidBody(*scene, supportConstraints);
        // The previous round may have joined at a support that has since been replaced, so the
        // join starts again from the unjoined matrices.
        restoreBlocks(saved);
        joinSupportBlocks(saved, supportSlots);
        const int code = buildReducedSystem(supportSlots);
        if (code != zlStatusOk) {
            restoreBlocks(saved);
            fail(code, "Free part: the joined matrix is not positive definite");
            return;
        }
        asmKernelJoined();
        const int check = checkSupports(*scene, saved, supportSlots, supportConstraints);
        // 1 means that all supports hold, 0 that one was replaced and another round is needed, and
        // -1 that no replacement was found.
        if (check > 0)
            break;
        if (check < 0) {
            status = zlStatusFreePartNoReplacement;
            zlProgramLog().writeLine("Free part: no replacement for an unsettled support");
            break;
        }
        if (++round == zlFreePartMaxRounds) {
            status = zlStatusFreePartRoundLimit;
            zlProgramLog().writeLine(
                QString("Free part: supports still unsettled after %1 rounds").arg(round));
            break;
        }
    }
    // Must run before movedGaps is cleared, since it reads the moved gaps to add the rigid move
    // back.
    expandSolution(*scene);
    restoreBlocks(saved);
    movedGaps.clear();
}

// Closes the gaps at the supports by moving each free group as a rigid body: a shift for its first
// support, a rotation for its second and another for its third. Each rotation axis passes through
// the supports already closed, so their gaps stay closed. The changes are linear in the gap, which
// suits small moves. Nodes themselves are not moved; the result is movedGaps, plus a debug text.
void zlQuadraticProblemFreePart::moveAsRigidBody(const zlFreePartScene& scene,
                                                 const std::vector<int>& supportConstraints)
{
    QString text = QStringLiteral("\t  moveInd : \t");
    for (int s : supportConstraints)
        text += " " + num(s) + " ; ";
    text += "\r\n";

    const int count = static_cast<int>(movedGaps.size());
    std::vector<zlV3d> p(count), n(count), q(count);
    for (int i = 0; i < count; ++i) {
        // Starts from the original gaps on every call, so the moves of earlier rounds do not add
        // up.
        movedGaps[i] = gaps[i];
        const int f = freeSideNode(i);
        if (f < 0)
            continue;
        const zlNetNode& rec = nodeRecord(scene, f);
        p[i] = rec.position;
        n[i] = rec.normal;
        // The point that lies the gap's length along the normal from the free node. It feeds the
        // debug text and plays no part in movedGaps.
        q[i] = p[i] + n[i] * static_cast<float>(gaps[i]);
        text += " i = " + num(i) + "  " + " baseNodeInd = " + num(f) + "\t; " + " gridID = " + num(rec.id) +
                ";" + "   gap=" + num(gaps[i]) + "  " + num(static_cast<double>(n[i].dot(q[i] - p[i]))) +
                "\r\n";
    }

    auto freePosition = [&](int k) {
        return nodeRecord(scene, freeSideNode(supportConstraints[k])).position;
    };
    const int supports = static_cast<int>(supportConstraints.size());
    for (int k = 0; k < supports; ++k) {
        // Supports are stored three per group, so k = 4 is the second support of group 1.
        const int t = k / 3;
        const int c = supportConstraints[k];
        // Read from movedGaps, so it includes the moves made for earlier supports. It has to be a
        // copy, because the loops below change this same entry while still using u.
        const double u = movedGaps[c];
        text += " ____MOVE___ ind = " + num(c) + "\t; " +
                "  gap = " + num(static_cast<double>(static_cast<float>(u))) + ";";
        // Written as a negation so that a NaN gap is skipped too.
        if (!(std::fabs(u) > kMoveTolerance))
            continue;
        std::vector<int> moved;
        if (t < static_cast<int>(freeGroups.size()))
            for (int j = 0; j < count; ++j) {
                const int f = freeSideNode(j);
                if (f >= 0 && blockOf(f) == freeBlock && inGroup(scene, f, freeGroups[t]))
                    moved.push_back(j);
            }
        switch (k % 3) {
        case 0: {
            const int f = freeSideNode(c);
            const zlNetNode& rec = nodeRecord(scene, f);
            const zlV3d normal = rec.normal;
            text += "  +++SHIFT___ cIdx = " + num(f) + "\t; " + " gridID = " + num(rec.id) + ";" + "\r\n";
            const zlV3d shift = normal * static_cast<float>(u);
            for (int j : moved) {
                // The gap shrinks by the part of the shift along the node's own normal. With u =
                // 0.3 and unit normals, a node with a parallel normal goes from 0.5 to 0.2, and
                // one tilted by 60 degrees loses 0.15. The support itself ends at 0.
                movedGaps[j] -= static_cast<float>(static_cast<double>(normal.dot(n[j])) * u);
                // The same new gap worked out from the points in single precision, for comparison
                // in the debug text.
                const float e = n[j].dot(q[j] - (p[j] + n[j] * shift.dot(n[j])));
                q[j] = p[j] + n[j] * e;
                const int fj = freeSideNode(j);
                text += "   j=" + num(j) + " nodeInd = " + num(fj) + "\t; " +
                        " gridID = " + num(nodeRecord(scene, fj).id) + ";  " +
                        "   gap=" + num(static_cast<double>(static_cast<float>(movedGaps[j]))) + "  " +
                        num(static_cast<double>(e)) + "\r\n";
            }
            break;
        }
        case 1: {
            // Rotation about the axis through the first support, across the line to the second.
            const zlV3d a = freePosition(3 * t);
            const zlV3d b = freePosition(3 * t + 1);
            const zlV3d normalA = nodeRecord(scene, freeSideNode(supportConstraints[3 * t])).normal;
            const zlV3d normalB = nodeRecord(scene, freeSideNode(c)).normal;
            const zlV3d d = a - b;
            // Perpendicular to the line between the supports and to the first support's normal, so
            // turning about it moves the second support along that normal.
            const zlV3d axis = d.cross(normalA);
            const float aa = axis.lengthSquared();
            const float cd = d.dot(axis) / std::sqrt(d.lengthSquared() * aa);
            // Distance of the second support from the axis. Dividing by it below scales the turn
            // so that this support's own gap u is cancelled.
            const double lever = sine(cd) * static_cast<double>(d.length());
            if (!(lever > 0.0) || !std::isfinite(lever))
                break; // the normal runs along the line of the supports: no axis
            for (int j : moved) {
                const zlV3d e = a - p[j];
                const float ee = e.lengthSquared();
                // Distance of the node from the axis. It stays 0 for a node at the first support,
                // where the cosine would divide by zero.
                double r = 0.0;
                if (ee > 0.0f)
                    r = static_cast<double>(std::sqrt(ee)) * sine(e.dot(axis) / std::sqrt(ee * aa));
                // Tells on which side of the axis the node lies. With lever 2 and u = 0.1, a node
                // at distance 1 on the second support's side loses 0.05, and one equally far on
                // the other side gains 0.05.
                const double side = normalB.dot(axis.cross(e)) > 0.0f ? 1.0 : -1.0;
                movedGaps[j] -= r * u / lever * side;
            }
            break;
        }
        default: {
            // Rotation about the line through the first two supports.
            const zlV3d a = freePosition(3 * t);
            const zlV3d b = freePosition(3 * t + 1);
            const zlV3d cp = freePosition(3 * t + 2);
            const zlV3d ab = a - b;
            const zlV3d cb = cp - b;
            const float abab = ab.lengthSquared();
            const float h = cb.dot(ab) / std::sqrt(cb.lengthSquared() * abab);
            // Distance of the third support from the line through the first two.
            const double lever = sine(h) * static_cast<double>(cb.length());
            if (!(lever > 0.0) || !std::isfinite(lever))
                break; // the three supports lie on one line
            const zlV3d sideC = ab.cross(cb);
            for (int j : moved) {
                const zlV3d dj = p[j] - b;
                const float l = dj.lengthSquared();
                // Nodes on the line get 0, which keeps the gaps of the first two supports closed.
                double r = 0.0;
                if (l > 0.0f)
                    r = static_cast<double>(std::sqrt(l)) *
                        sine(std::max(-1.0f, std::min(1.0f, dj.dot(ab) / std::sqrt(l * abab))));
                // Positive on the third support's side of the line. With lever 4 and u = 0.2, a
                // node at distance 2 across the line gains 0.1, while the third support loses its
                // full 0.2.
                const double side = ab.cross(dj).dot(sideC) < 0.0f ? -1.0 : 1.0;
                movedGaps[j] -= r * u / lever * side;
            }
            break;
        }
        }
    }
    zlWriteTextFile(text, zlOwnPath(QString::fromLatin1(kDebugFile)), false);
}

// Looks for the worst support in the joined solution and swaps it for another constraint of the
// same group. At most one support changes per call, and the caller must then move, join and solve
// again, because supportSlots and supportConstraints no longer match the solution.
int zlQuadraticProblemFreePart::checkSupports(const zlFreePartScene& scene,
                                              const std::vector<zlDenseMatrix>& saved,
                                              std::vector<int>& supportSlots,
                                              std::vector<int>& supportConstraints)
{
    // Displacements in the full numbering, taken from the joined solution. Variables without a
    // reduced position stay at 0.
    std::vector<double> u(std::max(size, 0), 0.0);
    for (int v = 0; v < size; ++v) {
        const int p = reducedPosition(v);
        if (p >= 0 && p < static_cast<int>(solution.size()))
            u[v] = solution[p];
    }
    // The force a part takes at a node: its own rigidity times its displacements, plus the load.
    auto force = [&](int node) {
        const int b = blockOf(node);
        const int o = blockOffset(b);
        const zlDenseMatrix& k = saved[b];
        double sum = 0.0;
        for (int c = 0; c < k.cols; ++c)
            sum += k.at(node - o, c) * u[o + c];
        return sum + linearTerm[node];
    };
    // Filled from the back so that the lowest problem index wins when a scene node occurs more
    // than once.
    std::unordered_map<int, int> problemIndexOf;
    for (int i = static_cast<int>(nodeIndices.size()) - 1; i >= 0; --i)
        problemIndexOf[nodeIndices[i]] = i;

    const int nsup = static_cast<int>(supportSlots.size());
    // The bar drops to the lowest sum found so far, so the strongest pull wins: settled supports
    // with sums -0.02, -0.05 and -0.03 leave g at the second. An open gap selects its support
    // whatever its force.
    double h = kPullThreshold;
    int g = -1;
    for (int k = 0; k < nsup; ++k) {
        const zlNetNode& rec = nodeRecord(scene, supportPairs[supportSlots[k]][0]);
        const zlComplexNode point = scene.complexNodeFor(rec.subAreaId, rec.partIndex, rec.id);
        int members = scene.subAreaMemberCount(rec.subAreaId);
        if (members < 0)
            members = point.nodeIndices.size();
        double sum = 0.0;
        // Adds up the forces of the parts that meet at this node, leaving out the free part.
        // Members that are not variables of this problem are skipped.
        for (int l = 0; l < members; ++l) {
            const auto it = problemIndexOf.find(point.nodeAt(l));
            if (point.nodeAt(l) < 0 || it == problemIndexOf.end() || it->second >= size)
                continue;
            if (blockOf(it->second) != freeBlock)
                sum += force(it->second);
        }
        if (std::fabs(movedGaps[supportConstraints[k]]) > kSettledGap || sum < h) {
            g = k;
            h = std::min(h, sum);
        }
    }
    if (g < 0)
        return 1;

    const int t = g / 3;
    if (t >= static_cast<int>(rigidGroups.size()))
        return -1;
    const zlMotionGroup& group = rigidGroups[t];
    // The two other supports of the same group: g = 3 gives 4 and 5, g = 4 gives 3 and 5, g = 5
    // gives 3 and 4.
    const int o1 = 3 * t + (g % 3 == 0 ? 1 : 0);
    const int o2 = 3 * t + (g % 3 == 2 ? 1 : 2);
    const zlV3d p1 = nodeRecord(scene, pairs[supportConstraints[o1]].first).position;
    const zlV3d p2 = nodeRecord(scene, pairs[supportConstraints[o2]].first).position;
    // The support being replaced is left out, so a candidate may share one of its nodes but none
    // of the nodes of the supports that stay.
    std::vector<int> others;
    for (int k = 0; k < nsup; ++k)
        if (k != g)
            others.push_back(supportSlots[k]);
    const int count = static_cast<int>(movedGaps.size());
    // The first constraint in index order that passes every test is taken; candidates are not
    // ranked.
    for (int l = 0; l < count; ++l) {
        if (std::find(supportConstraints.begin(), supportConstraints.end(), l) != supportConstraints.end() ||
            pairs[l].first < 0 || pairs[l].second < 0)
            continue;
        const int r = rigidSideNode(l);
        const int f = freeSideNode(l);
        if (blockOf(r) != rigidBlock || blockOf(f) != freeBlock || !inGroup(scene, r, group) ||
            !inGroup(scene, f, group))
            continue;
        const zlV3d at = nodeRecord(scene, r).position;
        const zlV3d e1 = p1 - at;
        const zlV3d e2 = p2 - at;
        const float d1 = e1.lengthSquared();
        const float d2 = e2.lengthSquared();
        // Compares squared distances, so the limit is a distance of about 0.003. It also keeps
        // zero out of the division below.
        if (d1 < kCoincident || d2 < kCoincident)
            continue;
        if (static_cast<double>(std::fabs(e1.dot(e2) / std::sqrt(d1 * d2))) > kMaxCollinearCos)
            continue;
        // supportPairs still holds the pairs replaced in earlier rounds, so a rejected pair cannot
        // come back and the rounds cannot alternate between the same two.
        const std::array<int, 2> pair{r, f};
        if (std::find(supportPairs.begin(), supportPairs.end(), pair) != supportPairs.end() ||
            usesSupportNode(l, &others))
            continue;
        // Appended rather than written over the old entry, which must remain for the test above;
        // the slot is redirected to the new one.
        supportPairs.push_back(pair);
        supportSlots[g] = static_cast<int>(supportPairs.size()) - 1;
        supportConstraints[g] = l;
        return 0;
    }
    return -1;
}

// Turns the joined solution back into one value per original variable and then drops the join.
// reducedPosition must still describe the join while the values are read, so the maps are reset
// last.
void zlQuadraticProblemFreePart::expandSolution(const zlFreePartScene& scene)
{
    std::vector<double> x(std::max(size, 0), 0.0);
    for (int v = 0; v < size; ++v) {
        const int p = reducedPosition(v);
        if (p >= 0 && p < static_cast<int>(solution.size()))
            x[v] = solution[p];
    }
    const int count = static_cast<int>(movedGaps.size());
    for (int j = 0; j < count; ++j) {
        const int f = freeSideNode(j);
        if (f < 0 || f >= size || blockOf(f) != freeBlock)
            continue;
        bool moved = false;
        for (const zlMotionGroup& group : freeGroups)
            moved = moved || inGroup(scene, f, group);
        const int p = reducedPosition(f);
        // Adds the rigid move back: a gap moved from 0.5 to 0.2 changes the displacement by -0.3.
        // Starting from solution[p] rather than x[f] keeps a node with several constraints from
        // getting the move more than once.
        if (moved && p >= 0 && p < static_cast<int>(solution.size()))
            x[f] = solution[p] + movedGaps[j] - gaps[j];
    }
    identityMaps();
    solution = std::move(x);
    supportPairs.clear();
}

// Runs the kernel on the block list in which one merged matrix stands for the rigid and the free
// block. Ownership of the other matrices passes to a local list for the run, so blocks has empty
// entries until the last loop returns them.
void zlQuadraticProblemFreePart::asmKernelJoined()
{
    const int n = std::max(reducedSize, 0);
    const int m = reducedConstraintCount;
    std::vector<const zlDenseMatrix*> current;
    for (const std::unique_ptr<zlDenseMatrix>& b : blocks)
        current.push_back(b.get());
    zlJoinedBlocks joined;
    if (!zlJoinBlocks(blockSizes, current, m_joined, freeBlock, joined))
        return;
    // The kernel runs on the joined blocks; the problem's own blocks lend their matrices for the
    // run and get them back afterwards.
    std::vector<std::unique_ptr<zlDenseMatrix>> lent;
    // With blocks 0 to 3, rigidBlock 1 and freeBlock 2, the list becomes block 0, the merged
    // matrix, block 3. The problem's own rigid and free matrices stay in place.
    for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
        if (b == rigidBlock)
            lent.push_back(std::move(joined.merged));
        else if (b != freeBlock)
            lent.push_back(std::move(blocks[b]));
    }
    solution.assign(n, 0.0);
    // The kernel gets raw pointers into these arrays, so they are sized before it is built and cut
    // to the active count q after the run.
    activeSet.assign(std::max({m, n, 1}), 0);
    activeForces.assign(std::max({m, n, 1}), 0.0);
    writeKeptCurrent();
    dropPendingFactors();
    zlAsmKernel kernel(n, m, reducedPairs.data(), reducedGaps.data(), reducedLoads.data(), lent, joined.sizes,
                       factors.packedToForm()->values.data(), factors.inverseToForm()->values.data(),
                       solution.data(), activeSet.data(), activeForces.data());
    kernel.setRefreshRatio(0.001);
    int q = 0;
    kernel.run(q, true);
    activeSet.resize(q);
    activeForces.resize(q);
    // k counts places in the lent list, which has no entry for the free block. It still advances
    // at the rigid block, whose entry is the merged matrix and is dropped with the list.
    for (int b = 0, k = 0; b < static_cast<int>(blocks.size()); ++b) {
        if (b == freeBlock)
            continue;
        if (b != rigidBlock)
            blocks[b] = std::move(lent[k]);
        ++k;
    }
}
