// A scene with one calculation net built by hand for the contact-problem tests: nodes with
// their frames, complex nodes with pair gaps, holes bound to them, and a seeded generator of
// larger nets.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <memory>
#include <random>

struct zlContactScene {
    zlScriptedHost host; // first: the scene reports its calculation state to the host
    zlNetScene scene;
    zlCalcNet* net = nullptr;

    explicit zlContactScene(int parts = 3)
    {
        scene.project.partCount = parts;
        scene.project.absoluteDisplacements = true;
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
        net = new zlCalcNet;
        net->scene = &scene;
        net->index = 0;
        net->active = true;
        scene.netSet->baseNet.reset(net);
    }

    // Appends a scene node and lists it in the net; normal (0, 0, 1) and tangent (1, 0, 0)
    // unless given.
    int addNode(int part, int id, bool is3D = false, int subArea = 0, zlV3d position = zlV3d(),
                zlV3d normal = zlV3d(0, 0, 1), zlV3d tangent = zlV3d(1, 0, 0))
    {
        zlNetNode n;
        n.partIndex = part;
        n.id = id;
        n.is3D = is3D;
        n.subAreaId = subArea;
        n.position = position;
        n.normal = normal;
        n.tangent = tangent;
        const int s = scene.nodes.append(n);
        net->appendNode(s);
        return s;
    }

    // A complex node of the net over the nodes in chain order, pair k joining nodes k and k + 1
    // with initial gap gaps[k]; returns its scene index.
    int addComplexNode(const QVector<int>& nodes, const QVector<float>& gaps, int subArea = 0)
    {
        zlComplexNode c;
        c.subAreaId = subArea;
        c.net = net;
        for (int k = 0; k < nodes.size(); ++k) {
            c.appendNode(nodes.at(k));
            c.appendPart(scene.node(nodes.at(k)).partIndex);
            if (k + 1 < nodes.size()) {
                zlComplexNodePair p;
                p.nodeA = nodes.at(k);
                p.nodeB = nodes.at(k + 1);
                p.initialGap = gaps.value(k);
                c.pairs.append(p);
            }
        }
        c.ownIndex = scene.complexNodes.size();
        const int i = scene.complexNodes.append(c);
        net->complexNodeIndices().append(i);
        for (int n : nodes)
            scene.addComplexNodeToNode(n, i);
        return i;
    }

    // A hole through the parts bound to the complex node in net 0; the scene owns it.
    zlHoleTerm* addHole(const QVector<int>& parts, int complexNode)
    {
        auto* hole = new zlHoleTerm;
        for (int p : parts) {
            hole->partIndices.append(p);
            hole->startPositions.append(zlV3d());
            hole->endPositions.append(zlV3d());
        }
        hole->netComplexNodes.append(complexNode);
        scene.holes.append(hole);
        return hole;
    }

    // A seeded net: nodes of three parts (a share in 3D), contact points of two or three nodes
    // (some starting at a node that already started one) with initial gaps, and holes through
    // some contact points whose nodes are all 3D.
    void generate(int contactPoints, unsigned seed, bool withHoles)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> gap(-0.5f, 2.0f);
        std::uniform_int_distribution<int> pick(0, 99);
        int id = 1;
        int lastFirst = -1;
        for (int k = 0; k < contactPoints; ++k) {
            const int chain = pick(rng) < 30 ? 3 : 2;
            const bool hole = withHoles && pick(rng) < 10;
            const bool is3D = hole || pick(rng) < 40;
            QVector<int> nodes;
            for (int j = 0; j < chain; ++j) {
                if (j == 0 && lastFirst >= 0 && pick(rng) < 5) {
                    nodes.append(lastFirst);
                    continue;
                }
                nodes.append(addNode(j, id++, is3D || hole, k % 7));
            }
            lastFirst = nodes.first();
            bool all3D = true;
            for (int n : nodes)
                all3D = all3D && scene.node(n).is3D;
            const int c = addComplexNode(nodes, {gap(rng), gap(rng)}, k % 7);
            if (hole && all3D) {
                QVector<int> parts;
                for (int n : nodes)
                    parts.append(scene.node(n).partIndex);
                addHole(parts, c);
            }
        }
    }
};
