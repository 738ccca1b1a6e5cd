// The scene of the random gap generator tests: a slot of two parts with four contact points at
// the reference script's slot points, and a second slot.
#pragma once

#include "calc/calc_net.h"
#include "scene/net_scene.h"
#include "scene/part_group.h"
#include "test_scene.h"

#include <QDir>

// Three parts P1, P2, P3 in two sub-areas {P1, P2} and {P2, P3}; four contact points of the
// slot P1-P2 (pair gaps 0.1 .. 0.4, the P1 nodes at the reference script's slot points) and two
// of the slot P2-P3 (gaps 0.7, 0.8), all on the active base net.
struct SlotScene : zlTestScene {
    zlCalcNet* net = nullptr;

    explicit SlotScene(const QStringList& names = {"P1", "P2", "P3"}) : zlTestScene(names.size())
    {
        nameParts(names);
        for (int p = 0; p < names.size(); ++p)
            scene.project.partNames[p] = names.at(p);
        addSubArea(0, {0, 1});
        addSubArea(1, {1, 2});
        // Each part's group lists the records of its sub-areas (after the part records).
        const int first = names.size();
        scene.groups[0]->subAreas = {first};
        scene.groups[1]->subAreas = {first, first + 1};
        scene.groups[2]->subAreas = {first + 1};
        net = addNet(true);
        const zlV3d slotPoints[4] = {zlV3d(0, 0, 0), zlV3d(20, 0, 0), zlV3d(0, 30, 0), zlV3d(15, 45, 0)};
        for (int i = 0; i < 4; ++i) {
            const int a = addNode(net, zlTestNode(0, i, slotPoints[i]));
            const int b = addNode(net, zlTestNode(1, i, slotPoints[i] + zlV3d(0, 0, 1)));
            addPoint(net, {a, b}, {}, {0.1f * (i + 1)});
        }
        for (int i = 0; i < 2; ++i) {
            const int a = addNode(net, zlTestNode(1, 10 + i, zlV3d(50.0f + i, 0, 1)));
            const int b = addNode(net, zlTestNode(2, 10 + i, zlV3d(50.0f + i, 0, 2)));
            addPoint(net, {a, b}, {}, {i == 0 ? 0.7f : 0.8f});
        }
        host.folder = dir.path();
        QDir().mkpath(dir.filePath("gaps_TEST"));
    }

    zlGapSample gaps() const
    {
        zlGapSample s;
        scene.initialGaps(s);
        return s;
    }
};
