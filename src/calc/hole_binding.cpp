// Holes on the nets: binding every hole to the complex node under it in each net, the smallest
// distance between two holes and the free hole with the largest gap.
#include "calc/calc_net.h"
#include "calc/fixture_terms.h"
#include "calc/node_search_tree.h"
#include "scene/net_scene.h"

#include <QSet>

#include <vector>

namespace
{

// Entry j of the hole's complex nodes becomes c; entries before j that were never set read -1.
void setNetComplexNode(zlHoleTerm* hole, int j, int c)
{
    if (hole->netComplexNodes.size() > j) {
        hole->netComplexNodes[j] = c;
        return;
    }
    while (hole->netComplexNodes.size() < j)
        hole->netComplexNodes.append(-1);
    hole->netComplexNodes.append(c);
}

// The complex node d is bound to in net j when its part count matches the hole's.
void bindHole(zlNetScene& scene, zlHoleTerm* hole, int j, int d)
{
    const int c = scene.complexNodeOfNode(d, j);
    if (c >= 0 && scene.complexNodes.at(c).partIds.size() == hole->partIndices.size())
        setNetComplexNode(hole, j, c);
}

bool hasStart(const zlHoleTerm* hole)
{
    return hole && !hole->startPositions.isEmpty() && !hole->partIndices.isEmpty();
}

} // namespace

// The literal form: every hole scans the net's nodes for the nearest remaining candidate.
static void bindHolesByScan(zlNetScene& scene)
{
    for (int j = 0; j < scene.netCount(); ++j) {
        const zlCalcNet* net = scene.netByIndex(j);
        if (!net)
            continue;
        QVector<int> candidates = net->computationNodeIndices(false);
        for (zlHoleTerm* hole : scene.holes) {
            if (!hasStart(hole))
                continue;
            const int d = net->nearestNodeAmong(hole->startPositions.first(), hole->partIndices.first(),
                                                candidates, hole->subAreaIndex);
            if (d < 0)
                continue;
            bindHole(scene, hole, j, d);
            candidates.removeOne(d);
        }
    }
}

void zlNetScene::bindHolesToNets(zlSearchForm form)
{
    if (form == zlSEARCH_LITERAL) {
        bindHolesByScan(*this);
        return;
    }
    for (int j = 0; j < netCount(); ++j) {
        const zlCalcNet* net = netByIndex(j);
        if (!net)
            continue;
        const QVector<int> candidates = net->computationNodeIndices(false);
        // Candidates are searched in net order: the first position of each node in the net
        // breaks ties, and a node listed twice stays a candidate until removed twice.
        // Net lists hold scene indices of the node list only.
        const int nodeCount = nodes.size();
        std::vector<int> multiplicity(static_cast<size_t>(nodeCount), 0);
        for (int n : candidates)
            if (n >= 0 && n < nodeCount)
                ++multiplicity[static_cast<size_t>(n)];
        std::vector<zlNodeSearchTree::Item> items;
        const QVector<int>& netNodes = net->nodeIndices();
        for (int k = 0; k < netNodes.size(); ++k) {
            const int n = netNodes.at(k);
            if (n < 0 || n >= nodeCount || multiplicity[static_cast<size_t>(n)] == 0)
                continue;
            const zlNetNode& node = this->node(n);
            zlNodeSearchTree::Item item;
            item.position = node.position;
            item.part = node.partIndex;
            item.subArea = node.subAreaId;
            item.order = k;
            item.node = n;
            item.count = multiplicity[static_cast<size_t>(n)];
            multiplicity[static_cast<size_t>(n)] = 0; // the node's first position in the net only
            items.push_back(item);
        }
        zlNodeSearchTree tree;
        tree.build(items);
        for (zlHoleTerm* hole : holes) {
            if (!hasStart(hole))
                continue;
            const int d =
                tree.nearest(hole->startPositions.first(), hole->partIndices.first(), hole->subAreaIndex);
            if (d < 0)
                continue;
            bindHole(*this, hole, j, d);
            tree.remove(d);
        }
    }
}

void zlNetScene::bindHoleToNets(zlHoleTerm* hole)
{
    if (!hasStart(hole))
        return;
    hole->netComplexNodes.clear();
    for (int j = 0; j < netCount(); ++j) {
        const zlCalcNet* net = netByIndex(j);
        if (!net)
            continue;
        // The nodes the other holes are bound to are taken, as they were when all holes were
        // bound in hole order.
        QSet<int> taken;
        for (const zlHoleTerm* other : qAsConst(holes))
            if (other != hole && other->netComplexNodes.value(j, -1) >= 0)
                taken.insert(other->netComplexNodes.at(j));
        QVector<int> candidates;
        for (int d : net->computationNodeIndices(false))
            if (!taken.contains(complexNodeOfNode(d, j)))
                candidates.append(d);
        const int d = net->nearestNodeAmong(hole->startPositions.first(), hole->partIndices.first(),
                                            candidates, hole->subAreaIndex);
        if (d >= 0)
            bindHole(*this, hole, j, d);
    }
}

float zlNetScene::minHoleDistance() const
{
    float result = 3.4e38f;
    for (int i = 0; i < holes.size(); ++i)
        for (int j = i + 1; j < holes.size(); ++j) {
            const float d = (holes.at(i)->pivotPosition - holes.at(j)->pivotPosition).length();
            if (d < result)
                result = d;
        }
    return result;
}

int zlNetScene::bestFreeHole(const QVector<int>& candidates, QVector<int> states, float& best) const
{
    best = -10.0f;
    int result = -1;
    for (int i = 0; i < states.size(); ++i) {
        if (states.at(i) != -1 || i >= candidates.size())
            continue;
        const int h = candidates.at(i);
        if (h < 0 || h >= holes.size())
            continue;
        if (holes.at(h)->gap > best) {
            best = holes.at(h)->gap;
            result = i;
        }
    }
    return result;
}
