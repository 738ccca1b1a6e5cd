// The scene's net nodes: reading and writing records, their complex nodes and the lookups by
// id, and the complex node of a contact point.
#include "calc/calc_net.h"
#include "scene/net_scene.h"

const zlNetNode& zlNetScene::node(int i) const
{
    static const zlNetNode empty;
    if (nodes.isEmpty())
        return empty;
    return i >= 0 && i < nodes.size() ? nodes.at(i) : nodes.front();
}

void zlNetScene::setNode(int i, const zlNetNode& record)
{
    nodes.set(i, record);
}

void zlNetScene::addComplexNodeToNode(int node, int complexNode)
{
    if (complexNode < 0 || complexNode >= complexNodes.size())
        return;
    nodes.update(node, [complexNode](zlNetNode& n) { n.complexNodes.append(complexNode); });
}

int zlNetScene::nodeIndexById(int id) const
{
    return nodes.indexById(id);
}

int zlNetScene::nodeIndexOf(int part, int id) const
{
    return nodes.indexOf(part, id);
}

int zlNetScene::complexNodeOfNode(int node, int netIndex) const
{
    if (node < 0 || node >= nodes.size())
        return -1;
    for (int c : nodes.at(node).complexNodes) {
        if (c < 0 || c >= complexNodes.size())
            continue;
        const zlCalcNet* net = complexNodes.at(c).net;
        if (net && net->index == netIndex)
            return c;
    }
    return -1;
}

zlComplexNode zlNetScene::complexNodeFor(int subAreaId, int part, int id) const
{
    // Without such a node there is nothing to hold it, even a record listing a missing node.
    const int n = nodeIndexOf(part, id);
    if (n < 0)
        return zlComplexNode();
    const int c = complexNodes.firstHolding(subAreaId, n);
    return c < 0 ? zlComplexNode() : complexNodes.at(c);
}
