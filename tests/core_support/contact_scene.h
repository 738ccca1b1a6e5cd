// A scene with one calculation net built by hand for the contact-problem tests: nodes with
// their frames, complex nodes with pair gaps, holes bound to them, and a seeded generator of
// larger nets.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "test_scene.h"

#include <random>

struct zlContactScene : zlTestScene {
    zlCalcNet* net = nullptr;

    explicit zlContactScene(int parts = 3) : zlTestScene(parts)
    {
        scene.project.absoluteDisplacements = true;
        net = addNet(true);
    }

    // Appends a scene node and lists it in the net; normal (0, 0, 1) and tangent (1, 0, 0)
    // unless given.
    int addNode(int part, int id, bool is3D = false, int subArea = 0, zlV3d position = zlV3d(),
                zlV3d normal = zlV3d(0, 0, 1), zlV3d tangent = zlV3d(1, 0, 0))
    {
        zlNetNode n = zlTestNode(part, id, position, normal);
        n.is3D = is3D;
        n.subAreaId = subArea;
        n.tangent = tangent;
        return zlTestScene::addNode(net, n);
    }

    // A complex node of the net over the nodes in chain order, pair k joining nodes k and k + 1
    // with initial gap gaps[k]; returns its scene index.
    int addComplexNode(const QVector<int>& nodes, const QVector<float>& gaps, int subArea = 0)
    {
        return addPoint(net, nodes, {}, gaps, subArea);
    }

    // Points k = 0 .. n - 1 at x = 10 k between parts 0 and 1 with initial gap first + k step, a
    // hole of size 3.2 at each, one current stage and the library fastener "F" (diameter 3.2) as
    // the default fastener of every hole.
    void holeRow(int n, float first, float step)
    {
        for (int k = 0; k < n; ++k) {
            const zlV3d p(10.0f * k, 0.0f, 0.0f);
            const int a = addNode(0, 2 * k + 1, false, 0, p);
            const int b = addNode(1, 2 * k + 2, false, 0, p);
            zlHoleTerm* hole = addHole({0, 1}, addComplexNode({a, b}, {first + step * k}));
            hole->pivotPosition = p;
            hole->size = 3.2f;
        }
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        zlFixtureTerm* entry = scene.fastenerLibrary.addNew(1);
        entry->name = QStringLiteral("F");
        entry->diameter = 3.2f;
        scene.buildDefaultFastenerTable();
        scene.defaultFasteners[0].fastenerName = QStringLiteral("F");
        scene.applyDefaultFasteners();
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
