// A small scene for the calculation tests: part records, net nodes, a base net and further
// nets, with a scripted host whose project folder is a temporary folder.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "test_scene.h"

class zlNetSceneFixture : public zlTestScene
{
  public:
    explicit zlNetSceneFixture(const QStringList& partNames = {"Skin", "Wing"})
    {
        host.folder = dir.path();
        scene.project.absoluteDisplacements = true;
        nameParts(partNames);
        for (int i = 0; i < partNames.size(); ++i)
            scene.project.partNames[i] = partNames[i];
        addNet(true);
    }

    // Net k (0 the base net); further nets are created up to k.
    zlCalcNet& net(int k)
    {
        if (k == 0)
            return *base();
        while (static_cast<int>(scene.netSet->nets.size()) < k)
            addNet(false);
        return *scene.netSet->nets[static_cast<std::size_t>(k) - 1];
    }

    // Appends count nodes of the part with ids from firstId to the scene and to net k.
    void addNodes(int k, int part, int firstId, int count, bool is3D = false)
    {
        for (int i = 0; i < count; ++i) {
            zlNetNode n = zlTestNode(part, firstId + i);
            n.normal = zlV3d();
            n.is3D = is3D;
            addNode(&net(k), n);
        }
    }

    zlCalculation& calc() { return *scene.calculation; }
};
