// Results back to the nodes. Degrees of freedom are found through maps built once per call
// (the literal forms scan the computation-node list per node, with the same results).
#include "calc/result_store.h"

#include "calc/calc_net.h"
#include "calc/contact_constraints.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace
{

// First position in the list of a node with (id, part, sub-area), as zlCalcNet::findNodeInList.
class NodeKeyPositions
{
  public:
    NodeKeyPositions(const zlNetScene& scene, const QVector<int>& list)
    {
        m_first.reserve(static_cast<size_t>(list.size()));
        for (int p = 0; p < list.size(); ++p) {
            const zlNetNode& n = scene.node(list.at(p));
            // emplace leaves a key that is already there untouched, so a key at positions 3 and 8
            // keeps 3. Assigning through the subscript operator would keep the last position and
            // break the match with the literal search.
            m_first.emplace(Key{n.id, n.partIndex, n.subAreaId}, p);
        }
    }
    int find(int id, int part, int subArea) const
    {
        const auto it = m_first.find(Key{id, part, subArea});
        return it == m_first.end() ? -1 : it->second;
    }

  private:
    struct Key {
        int id, part, subArea;
        bool operator==(const Key& o) const { return id == o.id && part == o.part && subArea == o.subArea; }
    };
    struct Hash {
        size_t operator()(const Key& k) const
        {
            // Going through uint32_t keeps a negative number from filling the upper half with
            // ones. The multiplication before each further part makes the order of the parts
            // matter, and the last shift brings high bits down to the low ones. Colliding keys
            // cost only time, as equality decides.
            uint64_t h = static_cast<uint32_t>(k.id);
            h = h * 0x9e3779b97f4a7c15ull ^ static_cast<uint32_t>(k.part);
            h = h * 0x9e3779b97f4a7c15ull ^ static_cast<uint32_t>(k.subArea);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    std::unordered_map<Key, int, Hash> m_first;
};

// An unknown that is not there reads as 0, including position -1 of a node missing from the list.
// Both the problem's size and the true length of the vector limit the index.
double valueAt(const std::vector<double>& x, int i, int size)
{
    return i >= 0 && i < size && i < static_cast<int>(x.size()) ? x[static_cast<size_t>(i)] : 0.0;
}

// Tells a missing unknown from one whose value is 0, which valueAt cannot do.
bool inSolution(const zlQuadraticProblem& p, int i)
{
    return i >= 0 && i < p.size && i < static_cast<int>(p.solution.size());
}

// Each neighbouring pair of nodes (ia, ib) of the net's complex nodes, in order: visit gets the
// sub-area record, the pair's position j in it and copies a and b of the nodes, which it changes
// and which are stored back before the next pair is read; each record is stored back after its
// pairs.
template <class Visit> void forNodePairs(zlNetScene& scene, const zlCalcNet& net, Visit visit)
{
    for (int ci : net.complexNodeIndices()) {
        zlComplexNode record = scene.subAreaRecord(ci);
        // Inner nodes belong to two pairs: nodes n0, n1, n2 give (n0, n1) and (n1, n2). Storing
        // both nodes after each visit lets the second pair start from n1 as the first one left it.
        for (int j = 0; j + 1 < record.nodeIndices.size(); ++j) {
            const int ia = record.nodeIndices.at(j);
            const int ib = record.nodeIndices.at(j + 1);
            zlNetNode a = scene.node(ia);
            zlNetNode b = scene.node(ib);
            visit(record, j, ia, ib, a, b);
            scene.setNode(ia, a);
            scene.setNode(ib, b);
        }
        // This writes back the whole copy taken before the pairs, so visit must change the record
        // through its argument; changes made to it in the scene meanwhile would be lost.
        scene.setSubAreaRecord(ci, record);
    }
}

float snapGap(float g)
{
    // Rounding noise around contact becomes an exact 0, so a gap of 0.000004 is stored as closed.
    return std::fabs(g) < 1e-5f ? 0.0f : g;
}

// The normal force lambda on the pair's nodes: minus at the first, plus at the second.
void applyNormalForce(zlNetScene& scene, const QVector<int>& list, const zlIndexPair& pair, double lambda)
{
    const float l = static_cast<float>(lambda);
    // The pair holds positions in the computation-node list, not node indices. Each side is
    // checked by itself, so a pair with only one valid side still loads that node.
    if (pair.first >= 0 && pair.first < list.size()) {
        const int s = list.at(pair.first);
        zlNetNode a = scene.node(s);
        a.reactionForce -= a.normal * l;
        scene.setNode(s, a);
    }
    if (pair.second >= 0 && pair.second < list.size()) {
        const int s = list.at(pair.second);
        zlNetNode b = scene.node(s);
        b.reactionForce += b.normal * l;
        scene.setNode(s, b);
    }
}

} // namespace

// Works in two steps: displacements and gaps for all node pairs first, then the contact forces.
// Forces are added onto the nodes, so the old ones must be cleared beforehand or a second call
// would pile up. When the problem that holds the forces is null, the displacements and gaps are
// still stored.
void zlStoreResults(zlNetScene& scene, zlCalcNet& net, const zlQuadraticProblem& primal,
                    const zlQuadraticProblem* dual, const zlQuadraticProblem* relative, zlSearchForm form)
{
    net.clearReactionForces();
    // A node's position in this list is also the index of its unknown in the solution, and the
    // constraint pairs refer to the same positions. The list must therefore be the one the problem
    // was set up with.
    const QVector<int> list = net.computationNodeIndices(false);
    std::unique_ptr<NodeKeyPositions> map;
    if (form != zlSEARCH_LITERAL)
        map = std::make_unique<NodeKeyPositions>(scene, list);
    auto position = [&](const zlNetNode& n) {
        return map ? map->find(n.id, n.partIndex, n.subAreaId)
                   : net.findNodeInList(list, n.id, n.partIndex, n.subAreaId);
    };
    const bool absolute = scene.project.absoluteDisplacements;
    const std::vector<double>& x = primal.solution;
    forNodePairs(scene, net, [&](zlComplexNode& record, int j, int, int, zlNetNode& a, zlNetNode& b) {
        const int r = position(a);
        const int xr = position(b);
        float za = static_cast<float>(valueAt(x, r, primal.size));
        float zb = static_cast<float>(valueAt(x, xr, primal.size));
        // Nodes of fixed parts do not move, whatever the solution holds at their position.
        if (scene.fixedParts.contains(a.partIndex))
            za = 0.0f;
        if (scene.fixedParts.contains(b.partIndex))
            zb = 0.0f;
        if (j < record.pairs.size()) {
            const float initial = record.pairs.at(j).initialGap;
            float g;
            // With absolute displacements both nodes move: an initial gap of 0.2 with za = 0.05
            // and zb = 0.01 becomes 0.24. Otherwise the unknown is itself the closing of the gap,
            // so 0.2 with an unknown of 0.15 leaves 0.05. It is read at the first node if that has
            // one, else at the second; with neither the gap stays as it was.
            if (absolute) {
                g = initial + za - zb;
            } else if (inSolution(primal, r)) {
                g = static_cast<float>(static_cast<double>(initial) - x[static_cast<size_t>(r)]);
            } else if (inSolution(primal, xr)) {
                g = static_cast<float>(static_cast<double>(initial) - x[static_cast<size_t>(xr)]);
            } else {
                g = initial;
            }
            record.pairs[j].computedGap = snapGap(g);
        }
        a.displacement = a.normal * za;
        b.displacement = b.normal * zb;
    });

    // In these cases the dual solution holds the forces, entry j belonging to pair j of the primal
    // problem. Otherwise they come from the active set.
    const bool fromDual = scene.problemType == zlDUAL || scene.solverMethod == zlIPM;
    if (fromDual) {
        if (!dual)
            return;
        const int n = std::min(dual->size, static_cast<int>(dual->solution.size()));
        for (int j = 0; j < n; ++j) {
            const double lambda = dual->solution[static_cast<size_t>(j)];
            // Multipliers below 1e-5 are taken as no contact.
            if (std::fabs(lambda) < 1e-5 || j >= static_cast<int>(primal.pairs.size()))
                continue;
            applyNormalForce(scene, list, primal.pairs[static_cast<size_t>(j)], lambda);
        }
        return;
    }
    // The relative problem supplies only the active set and the forces. The pairs are read from
    // the primal problem, so both must number their constraints alike.
    const zlQuadraticProblem* t = scene.relativeProblem ? relative : &primal;
    if (!t)
        return;
    for (int g : t->activeSet) {
        if (g < 0 || g >= static_cast<int>(t->forces.size()) || g >= static_cast<int>(primal.pairs.size()))
            continue;
        applyNormalForce(scene, list, primal.pairs[static_cast<size_t>(g)],
                         t->forces[static_cast<size_t>(g)]);
    }
}

namespace
{

// A 3D node has three unknowns in a row, from s on: along the normal, along the tangent and along
// their cross product. The triple is used only when it lies wholly inside the solution; in all
// other cases the node moves by z along its normal.
zlV3d displacement3D(const zlNetNode& n, int s, const std::vector<double>& x, int size, float z)
{
    if (s >= 0 && n.is3D && s + 2 < size && s + 2 < static_cast<int>(x.size())) {
        const zlV3d nt = n.normal.cross(n.tangent);
        return n.normal * static_cast<float>(x[static_cast<size_t>(s)]) +
               n.tangent * static_cast<float>(x[static_cast<size_t>(s + 1)]) +
               nt * static_cast<float>(x[static_cast<size_t>(s + 2)]);
    }
    return n.normal * z;
}

// The force of constraint k of the 3D primal problem with contact count c.
void applyForce3D(zlNetScene& scene, const QVector<int>& list, const zlQuadraticProblem& primal3D, int c,
                  int k, double lambda)
{
    if (k < 0 || k >= static_cast<int>(primal3D.pairs.size()))
        return;
    const zlIndexPair& pair = primal3D.pairs[static_cast<size_t>(k)];
    // Here both nodes must be in the list, unlike in applyNormalForce, because the tangential case
    // needs the displacements of both.
    if (pair.first < 0 || pair.first >= list.size() || pair.second < 0 || pair.second >= list.size())
        return;
    const int sa = list.at(pair.first);
    const int sb = list.at(pair.second);
    zlNetNode a = scene.node(sa);
    zlNetNode b = scene.node(sb);
    const float l = static_cast<float>(lambda);
    if (k < c) {
        a.reactionForce -= a.normal * l;
        b.reactionForce += b.normal * l;
    } else {
        // Constraints below c are normal, those from c to cnum - 1 tangential, and from cnum on
        // the tangential numbering starts again at 0. With cnum = 9 and c = 3, k = 4 gives tau 1
        // and k = 9 gives tau 0. Even numbers act along the tangent, odd ones along normal x
        // tangent.
        const int tau = k < primal3D.cnum ? k - c : k - primal3D.cnum;
        const bool even = tau % 2 == 0;
        const zlV3d da = even ? a.tangent : a.normal.cross(a.tangent);
        const zlV3d db = even ? b.tangent : b.normal.cross(b.tangent);
        // The sign of the relative displacement along the first node's direction decides which way
        // the force pair acts; exactly 0 falls to the second branch. This reads displacements
        // stored in the scene, so they must be written before any force is applied.
        const float s = (a.displacement - b.displacement).dot(da);
        if (s > 0.0f) {
            a.reactionForce += da * l;
            b.reactionForce -= db * l;
        } else {
            a.reactionForce -= da * l;
            b.reactionForce += db * l;
        }
    }
    scene.setNode(sa, a);
    scene.setNode(sb, b);
}

} // namespace

// Follows the same two steps as zlStoreResults. The order is binding here, since applyForce3D
// takes the direction of tangential forces from the new displacements.
void zlStoreResults3D(zlNetScene& scene, zlCalcNet& net, const zlQuadraticProblem& primal3D,
                      const zlQuadraticProblem* dual3D, const zlQuadraticProblem* relative3D,
                      zlSearchForm form)
{
    net.clearReactionForces();
    const QVector<int> list = net.computationNodeIndices(true);
    std::unique_ptr<zlDofPositions> map;
    if (form != zlSEARCH_LITERAL)
        map = std::make_unique<zlDofPositions>(list, scene.nodes.size());
    // Both forms look up the scene node index itself, not the id, part and sub-area key of the
    // other function. The result is the position of the node's first unknown, or -1.
    auto position = [&](int s) { return map ? (*map)(s) : list.indexOf(s); };
    const std::vector<double>& x = primal3D.solution;
    const int size = primal3D.size;
    forNodePairs(scene, net, [&](zlComplexNode& record, int j, int ia, int ib, zlNetNode& a, zlNetNode& b) {
        const int s = position(ia);
        const int y = position(ib);
        // Only the unknown along the normal enters the gap; the two tangential ones do not open or
        // close it.
        const float za = scene.fixedParts.contains(a.partIndex) || s == -1
                             ? 0.0f
                             : static_cast<float>(valueAt(x, s, size));
        const float zb = scene.fixedParts.contains(b.partIndex) || y == -1
                             ? 0.0f
                             : static_cast<float>(valueAt(x, y, size));
        if (j < record.pairs.size())
            record.pairs[j].computedGap = snapGap(record.pairs.at(j).initialGap + za - zb);
        a.displacement = displacement3D(a, s, x, size, za);
        b.displacement = displacement3D(b, y, x, size, zb);
    });

    // cnum includes the tangential constraints, so the difference is the number of normal ones: 9
    // with 6 tangential leaves c = 3.
    const int c = primal3D.cnum - primal3D.tangentialCount;
    if (scene.problemType == zlDUAL || scene.solverMethod == zlIPM) {
        if (!dual3D)
            return;
        // The dual's forces are read here, not its solution as in zlStoreResults. The bound can
        // exceed the number of pairs; applyForce3D ignores such a k.
        const int n =
            std::min(primal3D.tangentialCount + dual3D->cnum, static_cast<int>(dual3D->forces.size()));
        for (int k = 0; k < n; ++k) {
            const double lambda = dual3D->forces[static_cast<size_t>(k)];
            if (std::fabs(lambda) < 1e-5)
                continue;
            applyForce3D(scene, list, primal3D, c, k, lambda);
        }
        return;
    }
    // As in the other function, only active constraints carry a force, and the pairs and the count
    // c stay those of the primal problem even when the relative one supplies the forces.
    const zlQuadraticProblem* t = scene.relativeProblem ? relative3D : &primal3D;
    if (!t)
        return;
    for (int k : t->activeSet) {
        if (k < 0 || k >= static_cast<int>(t->forces.size()))
            continue;
        applyForce3D(scene, list, primal3D, c, k, t->forces[static_cast<size_t>(k)]);
    }
}
