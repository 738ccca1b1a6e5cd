// A scene with a net set for the net file and search tests: parts, sub-areas, nets and files
// in a temporary folder, with a recording host.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "expect_xyz.h"
#include "scene/net_scene.h"
#include "scene/part_group.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QTemporaryDir>

#include <memory>

#define EXPECT_XYZ(v, X, Y, Z) zlExpectNearXyz((v), zlV3d((X), (Y), (Z)))

struct zlNetTestScene {
    zlScriptedHost host; // first: the scene tells the host about the calculation state
    zlNetScene scene;
    QTemporaryDir dir;

    explicit zlNetTestScene(int parts = 3)
    {
        scene.project.partCount = parts;
        for (int p = 0; p < parts; ++p) {
            auto* g = new zlPartGroup(QStringLiteral("part%1").arg(p));
            g->kind = zlGROUP_PART;
            g->index = p;
            scene.groups.append(g);
        }
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    }

    // A sub-area record with the id and its member parts in chain order.
    void addSubArea(int id, const QVector<int>& members)
    {
        auto* g = new zlPartGroup(QStringLiteral("sub%1").arg(id));
        g->kind = zlGROUP_SUBAREA;
        g->index = id;
        g->members = members;
        scene.groups.append(g);
    }

    // The next net: the base net (active) first, then further nets in index order.
    zlCalcNet* addNet()
    {
        auto* net = new zlCalcNet;
        net->scene = &scene;
        if (!scene.netSet->baseNet) {
            net->index = 0;
            net->active = true;
            scene.netSet->baseNet.reset(net);
        } else {
            net->index = static_cast<int>(scene.netSet->nets.size()) + 1;
            scene.netSet->appendNet(net);
            scene.netSet->resetOrder();
        }
        return net;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        zlWriteFileBytes(path, bytes);
        return path;
    }
};
