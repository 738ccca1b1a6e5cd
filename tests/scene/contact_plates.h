// Two facing plates with one contact point per node pair, for the tests of what the scene
// draws and of its result displays.
#pragma once

#include "../calc/net_test_scene.h"

#include "net_text_builder.h"

// Parts 0 and 1: 3 x 3 nodes of spacing 1 (part 1 at z = 0.5), one quadrangle each. Contact
// point k pairs node k of part 0 with node 9 + k (node k of part 1); its computed gap is
// 0.25 x + 0.75 y at the node (x, y), its initial gap 1.5. Part 0 shows its results against
// part 1.
struct zlContactPlates : zlNetTestScene {
    zlCalcNet* base = nullptr;

    zlContactPlates()
    {
        QVector<zlTestNetNode> list;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 9; ++k) {
                zlTestNetNode n;
                n.id = k + 1;
                n.part = p;
                n.position = zlV3d(float(k % 3), float(k / 3), 0.5f * p);
                list.append(n);
            }
        QVector<zlTestNetQuad> quads;
        for (int p = 0; p < 2; ++p) {
            zlTestNetQuad q;
            q.id = p + 1;
            q.part = p;
            q.red = q.blue = 2;
            q.links[4] = 2 - p;
            for (int k = 0; k < 9; ++k)
                q.ids.append(k + 1);
            quads.append(q);
        }
        base = addNet();
        EXPECT_EQ(base->readStructureFile(write("a.txt", zlStructureText(list, quads)), 3), 0);
        for (int k = 0; k < 9; ++k)
            addPoint(base, {k, 9 + k}, {0.25f * float(k % 3) + 0.75f * float(k / 3)}, {1.5f});
        scene.partItems[0].keys = {1};
    }
};
