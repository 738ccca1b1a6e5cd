// A scene of one calculation net built complex node by complex node, for tests and benchmarks
// of what is read from a net's complex nodes. Header only: its users link the scene's library.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "scene/net_scene.h"

#include <QVector>

#include <memory>

struct zlComplexNodeNet {
    std::unique_ptr<zlNetScene> scene = std::make_unique<zlNetScene>();
    zlCalcNet* net = nullptr;

    zlComplexNodeNet(int partCount, bool absolute)
    {
        scene->project.partCount = partCount;
        scene->project.absoluteDisplacements = absolute;
        scene->netSet = std::make_unique<zlCalcNetSet>(scene.get());
        net = new zlCalcNet;
        net->scene = scene.get();
        scene->netSet->baseNet.reset(net);
    }
    // A complex node over the parts, appended to the net's list: one new scene node per part,
    // in net order, and a pair of each two consecutive nodes.
    void addComplexNode(const QVector<int>& parts)
    {
        zlComplexNode c;
        c.net = net;
        for (int part : parts) {
            zlNetNode n;
            n.id = scene->nodes.size();
            n.partIndex = part;
            const int index = scene->nodes.append(n);
            net->appendNode(index);
            if (!c.nodeIndices.isEmpty()) {
                zlComplexNodePair p;
                p.nodeA = c.nodeIndices.last();
                p.nodeB = index;
                c.pairs.append(p);
            }
            c.appendNode(index);
            c.appendPart(part);
        }
        net->complexNodeIndices().append(scene->complexNodes.append(c));
    }
};
