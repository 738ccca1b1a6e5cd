// Free-part problem: block layout, motion groups, the flags of the constraints between the free
// and the rigid part, and the choice of the supports.
#include "free_part_problem.h"

#include "free_part_scene.h"

#include "foundation/net_node.h"

#include <algorithm>
#include <cmath>

namespace
{

// The tolerances of the support tests, as single-precision constants widened to double.
const double kSpacingSlack = static_cast<double>(1e-5f);
// Upper limit for absCos at the third support, about 26 degrees away from a straight line.
// checkSupports holds replacements to the same value through its own constant.
const double kMaxCollinearCos = 0.8999900000002526;

// |cos| of the angle at p between p1 and p2, in single precision; NaN when a leg is zero.
double absCos(const zlV3d& p, const zlV3d& p1, const zlV3d& p2)
{
    const zlV3d a = p1 - p;
    const zlV3d b = p2 - p;
    const float c = a.dot(b) / std::sqrt(a.lengthSquared() * b.lengthSquared());
    return static_cast<double>(std::fabs(c));
}

} // namespace

// Returns to the unjoined state, counts included. selectSupports lowers reducedSize from here by
// one per support, so this must run before each selection.
void zlQuadraticProblemFreePart::initBlockMaps()
{
    identityMaps();
    reducedSize = size;
    lastReducedSize = size;
}

// Maps every block onto its own variables. Sizes {3, 2} give the maps {0, 1, 2} and {3, 4}, and
// m_positionOf becomes 0, 1, 2, 0, 1, because it holds positions inside the block. reducedSize is
// left alone; resetting it is up to initBlockMaps.
void zlQuadraticProblemFreePart::identityMaps()
{
    blockMaps.assign(blockSizes.size(), std::vector<int>());
    m_positionOf.assign(std::max(size, 0), -1);
    int o = 0;
    for (std::size_t b = 0; b < blockSizes.size(); ++b) {
        const int m = std::max(blockSizes[b], 0);
        blockMaps[b].resize(m);
        for (int i = 0; i < m; ++i) {
            blockMaps[b][i] = o + i;
            if (o + i < size)
                m_positionOf[o + i] = i;
        }
        o += m;
    }
    m_joined = 0;
}

// Walks the running end of the blocks. With sizes {3, 2}, variable 2 is in block 0, variable 3 in
// block 1, and 5 gives -1. Empty blocks are passed over, and negative sizes count as empty.
int zlQuadraticProblemFreePart::blockOf(int variable) const
{
    if (variable < 0)
        return -1;
    int o = 0;
    for (std::size_t b = 0; b < blockSizes.size(); ++b) {
        o += std::max(blockSizes[b], 0);
        if (variable < o)
            return static_cast<int>(b);
    }
    return -1;
}

// Index of the block's first variable: 3 for block 1 of sizes {3, 2}. It must treat negative sizes
// as blockOf does, or the two would disagree.
int zlQuadraticProblemFreePart::blockOffset(int b) const
{
    int o = 0;
    for (int k = 0; k < b && k < static_cast<int>(blockSizes.size()); ++k)
        o += std::max(blockSizes[k], 0);
    return o;
}

// The shortest of the three lengths, so an index below it is valid in both pairs and gaps; a
// negative cnum gives 0.
int zlQuadraticProblemFreePart::constraintCount() const
{
    return std::max(0, std::min({cnum, static_cast<int>(pairs.size()), static_cast<int>(gaps.size())}));
}

// Without a flag the second node counts as the free side, which also holds for indices past the
// end of freeNodeFirst. The result may be negative when the constraint lacks that node, so callers
// test it.
int zlQuadraticProblemFreePart::freeSideNode(int c) const
{
    const bool freeFirst = c < static_cast<int>(freeNodeFirst.size()) && freeNodeFirst[c];
    return freeFirst ? pairs[c].first : pairs[c].second;
}

int zlQuadraticProblemFreePart::rigidSideNode(int c) const
{
    const bool freeFirst = c < static_cast<int>(freeNodeFirst.size()) && freeNodeFirst[c];
    return freeFirst ? pairs[c].second : pairs[c].first;
}

// Translates a problem variable into a scene node through nodeIndices. An index outside that list
// is passed on as -1.
const zlNetNode& zlQuadraticProblemFreePart::nodeRecord(const zlFreePartScene& scene, int node) const
{
    const bool known = node >= 0 && node < static_cast<int>(nodeIndices.size());
    return scene.node(known ? nodeIndices[node] : -1);
}

// Membership goes by the node's subAreaId, which is what partIndices is compared with throughout.
bool zlQuadraticProblemFreePart::inGroup(const zlFreePartScene& scene, int node,
                                         const zlMotionGroup& group) const
{
    return node >= 0 && group.partIndices.contains(nodeRecord(scene, node).subAreaId);
}

// Group membership is tested on the free side alone; the rigid side just has to lie in the rigid
// block. flagFreeRigidConstraints must have run, or the two sides may be swapped.
bool zlQuadraticProblemFreePart::eligible(const zlFreePartScene& scene, int c,
                                          const zlMotionGroup& group) const
{
    const int f = freeSideNode(c);
    return f >= 0 && inGroup(scene, f, group) && blockOf(rigidSideNode(c)) == rigidBlock &&
           blockOf(f) == freeBlock;
}

// True when either node of the constraint is a node of a support. Null slots compare with every
// pair in supportPairs, including replaced ones, while a list limits the test to the supports it
// names.
bool zlQuadraticProblemFreePart::usesSupportNode(int c, const std::vector<int>* slots) const
{
    const int count = slots ? static_cast<int>(slots->size()) : static_cast<int>(supportPairs.size());
    for (int k = 0; k < count; ++k) {
        const std::array<int, 2>& s = supportPairs[slots ? (*slots)[k] : k];
        if (pairs[c].first == s[0] || pairs[c].first == s[1] || pairs[c].second == s[0] ||
            pairs[c].second == s[1])
            return true;
    }
    return false;
}

// Builds, for every Free group, a companion that keeps just the parts it shares with the first
// Rigid group. One Rigid group {1, 2, 3} with Free groups {2, 3} and {3} leaves {2, 3} and {3} in
// rigidGroups, at the same indices as in freeGroups. The support code pairs the two lists by
// index.
void zlQuadraticProblemFreePart::buildMotionGroups(const zlFreePartScene* scene)
{
    freeGroups.clear();
    rigidGroups.clear();
    if (!scene)
        return;
    const std::vector<zlMotionGroup> all = scene->motionGroups();
    for (const zlMotionGroup& g : all)
        if (g.mode == QLatin1String("Rigid"))
            rigidGroups.push_back(g);
    if (rigidGroups.empty())
        return; // no rigid part for a free group to rest on
    // A copy, because push_back below can reallocate rigidGroups and would leave a reference
    // dangling.
    const zlMotionGroup first = rigidGroups.front();
    for (const zlMotionGroup& g : all) {
        if (g.mode != QLatin1String("Free"))
            continue;
        freeGroups.push_back(g);
        zlMotionGroup companion = first;
        companion.partIndices.clear();
        for (int part : first.partIndices)
            if (g.partIndices.contains(part))
                companion.partIndices.append(part);
        rigidGroups.push_back(companion);
    }
    // The first Rigid group served as the template and is no longer needed. If it was the sole one
    // and no Free group exists, the list ends up empty and solve stops.
    rigidGroups.erase(rigidGroups.begin());
}

// Sets a flag where the first node is in the free block and the second in the rigid block. All
// other constraints keep 0, which makes freeSideNode return the second node.
void zlQuadraticProblemFreePart::flagFreeRigidConstraints(const zlFreePartScene* scene)
{
    const int count = constraintCount();
    freeNodeFirst.assign(count, 0);
    if (!scene || freeBlock < 0)
        return;
    for (int i = 0; i < count; ++i) {
        const int a = pairs[i].first;
        const int b = pairs[i].second;
        // The part is looked up from the second node, or from the first when there is no second.
        const int node = b >= 0 ? b : a;
        if (node < 0)
            continue;
        const int part = nodeRecord(*scene, node).subAreaId;
        bool rigidPart = false;
        for (const zlMotionGroup& g : rigidGroups)
            rigidPart = rigidPart || g.partIndices.contains(part);
        if (!rigidPart)
            continue;
        const int b1 = blockOf(a);
        const int b2 = blockOf(b);
        if (b1 != freeBlock && b2 != freeBlock)
            continue;
        if (b1 == rigidBlock || b2 == rigidBlock)
            freeNodeFirst[i] = b1 == freeBlock ? 1 : 0;
    }
}

// Smallest and largest squared distance between the free-side nodes of the eligible constraints.
// Fewer than two points leave the start values, a huge dmin and a dmax of 0. All pairs are
// compared, so the time grows with the square of the number of points.
void zlQuadraticProblemFreePart::supportDistanceRange(const zlFreePartScene& scene,
                                                      const zlMotionGroup& group, double& dmin,
                                                      double& dmax) const
{
    dmin = 2147483647.0;
    dmax = 0.0;
    std::vector<zlV3d> points;
    const int count = static_cast<int>(freeNodeFirst.size());
    for (int c = 0; c < count; ++c)
        if (eligible(scene, c, group))
            points.push_back(nodeRecord(scene, freeSideNode(c)).position);
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const double d2 = static_cast<double>((points[i] - points[j]).lengthSquared());
            dmax = std::max(dmax, d2);
            dmin = std::min(dmin, d2);
        }
}

// Picks the supports group by group, first at loaded variables and then from all eligible
// constraints. Results are appended in group order, which the index arithmetic in moveAsRigidBody
// and checkSupports depends on. supportPairs must be empty on entry so that the slots match its
// indices. On false the outputs are partly filled and reducedSize is already lowered; the caller
// resets them.
bool zlQuadraticProblemFreePart::selectSupports(const zlFreePartScene* scene,
                                                std::vector<int>& supportConstraints,
                                                std::vector<int>& supportSlots)
{
    supportConstraints.clear();
    supportSlots.clear();
    if (!scene)
        return false;
    const zlFreePartScene& s = *scene;
    const int count = static_cast<int>(freeNodeFirst.size());
    for (std::size_t g = 0; g < rigidGroups.size(); ++g) {
        const zlMotionGroup& group = rigidGroups[g];
        double dmin = 0.0, dmax = 0.0;
        supportDistanceRange(s, group, dmin, dmax);
        // One hundredth of the way from the smallest to the largest squared distance: 1 and 101
        // give about 2. The slack keeps supports acceptable when all distances are equal and
        // rounding would otherwise decide.
        const double threshold = (dmax - dmin) * 0.01 + dmin - kSpacingSlack;
        auto farEnough = [&](const zlV3d& a, const zlV3d& b) {
            return threshold <= static_cast<double>((a - b).lengthSquared());
        };
        std::vector<int> mine;
        // completion: the free-side nodes are compared; the load pass compares the first nodes
        // for the third support.
        auto test = [&](int cand, bool completion) {
            // Supports of earlier groups count here too, so no two chosen supports share a node.
            if (std::find(supportConstraints.begin(), supportConstraints.end(), cand) !=
                    supportConstraints.end() ||
                usesSupportNode(cand, nullptr))
                return false;
            const int c = static_cast<int>(mine.size());
            bool accept = c == 0;
            if (c == 1) {
                accept = farEnough(nodeRecord(s, freeSideNode(cand)).position,
                                   nodeRecord(s, freeSideNode(mine[0])).position);
            } else if (c == 2) {
                auto point = [&](int k) {
                    return nodeRecord(s, completion ? freeSideNode(k) : pairs[k].first).position;
                };
                // When the candidate coincides with a support absCos is NaN, the comparison is
                // false and the candidate is refused.
                const zlV3d p = point(cand), p1 = point(mine[0]), p2 = point(mine[1]);
                accept = farEnough(p, p1) && farEnough(p, p2) && absCos(p, p1, p2) <= kMaxCollinearCos;
            }
            if (!accept)
                return false;
            supportConstraints.push_back(cand);
            // The rigid node goes first; checkSupports reads entry 0 as the rigid side and builds
            // its replacement pairs in the same order.
            supportPairs.push_back({rigidSideNode(cand), freeSideNode(cand)});
            // With three supports per group, the third support of group 1 gets slot 5.
            supportSlots.push_back(static_cast<int>(g) * supportsPerGroup + c);
            mine.push_back(cand);
            --reducedSize;
            return true;
        };

        // Load pass: the first constraint of the group at each loaded variable.
        std::vector<int> firstAt(std::max(size, 0), -1);
        for (int c = 0; c < count; ++c) {
            const int f = freeSideNode(c);
            if (f < 0 || !inGroup(s, f, group))
                continue;
            for (int node : {pairs[c].first, pairs[c].second})
                if (node >= 0 && node < size && firstAt[node] < 0)
                    firstAt[node] = c;
        }
        const int loaded = std::min({cnum, size, static_cast<int>(linearTerm.size())});
        for (int j = 0; j < loaded && static_cast<int>(mine.size()) < supportsPerGroup; ++j) {
            if (linearTerm[j] == 0.0)
                continue;
            const int c = firstAt[j];
            // A refused constraint is not followed by another one at the same variable; the
            // completion pass may still find one there.
            if (c >= 0 && blockOf(rigidSideNode(c)) == rigidBlock && blockOf(freeSideNode(c)) == freeBlock)
                test(c, false);
        }
        // Completion pass: eligible constraints in index order.
        for (int c = 0; c < count && static_cast<int>(mine.size()) < supportsPerGroup; ++c)
            if (eligible(s, c, group))
                test(c, true);
        // Three supports are needed to fix the shift and both rotations of a group, so one group
        // that falls short fails the whole selection.
        if (static_cast<int>(mine.size()) < supportsPerGroup)
            return false;
    }
    return !rigidGroups.empty();
}
