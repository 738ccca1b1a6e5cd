// A small scene for the export tests: named parts, a base net and further nets built by hand,
// nodes with their frames and contact points with computed and initial pair gaps.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "scene/part_group.h"
#include "test_scene.h"

#include <QFile>

struct zlExportScene : zlTestScene {
    explicit zlExportScene(const QStringList& partNames = {"skin", "rib"})
    {
        nameParts(partNames);
        scene.project.absoluteDisplacements = true;
        addNet(true);
    }

    int addNode(zlCalcNet* net, int part, int id, zlV3d position, zlV3d normal = zlV3d(0, 0, 1),
                zlV3d tangent = zlV3d(1, 0, 0), bool is3D = false)
    {
        zlNetNode n = zlTestNode(part, id, position, normal);
        n.tangent = tangent;
        n.is3D = is3D;
        return zlTestScene::addNode(net, n);
    }
};
