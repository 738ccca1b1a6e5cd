// A scene with a net set for the net file and search tests: parts, sub-areas, nets and files
// in a temporary folder, with a recording host.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "expect_xyz.h"
#include "scene/part_group.h"
#include "test_files.h"
#include "test_scene.h"

#include <memory>

#define EXPECT_XYZ(v, X, Y, Z) zlExpectNearXyz((v), zlV3d((X), (Y), (Z)))

struct zlNetTestScene : zlTestScene {
    explicit zlNetTestScene(int parts = 3)
    {
        QStringList names;
        for (int p = 0; p < parts; ++p)
            names.append(QStringLiteral("part%1").arg(p));
        nameParts(names);
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    }

    // The next net: the base net (active) first, then further nets in index order.
    zlCalcNet* addNet() { return zlTestScene::addNet(base() == nullptr); }
};
