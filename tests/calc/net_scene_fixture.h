// A small scene for the calculation tests: part records, net nodes, a base net and further
// nets, with a scripted host whose project folder is a temporary folder.
#pragma once

#include "scripted_host.h"

#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "scene/net_scene.h"

#include <QTemporaryDir>

#include <memory>

class zlNetSceneFixture
{
  public:
    explicit zlNetSceneFixture(const QStringList& partNames = {"Skin", "Wing"})
    {
        host.folder = dir.path();
        scene = std::make_unique<zlNetScene>();
        scene->project.absoluteDisplacements = true;
        scene->project.partCount = partNames.size();
        for (int i = 0; i < partNames.size(); ++i) {
            scene->project.partNames[i] = partNames[i];
            auto* group = new zlPartGroup(partNames[i]);
            group->kind = zlGROUP_PART;
            group->index = i;
            scene->groups.append(group);
        }
        scene->netSet = std::make_unique<zlCalcNetSet>(scene.get());
        scene->netSet->baseNet = std::make_unique<zlCalcNet>();
        scene->netSet->baseNet->scene = scene.get();
        scene->netSet->baseNet->active = true;
    }

    // Net k (0 the base net); further nets are created up to k.
    zlCalcNet& net(int k)
    {
        zlCalcNetSet& set = *scene->netSet;
        if (k == 0)
            return *set.baseNet;
        while (static_cast<int>(set.nets.size()) < k) {
            auto* n = new zlCalcNet;
            n->index = static_cast<int>(set.nets.size()) + 1;
            n->scene = scene.get();
            set.appendNet(n);
        }
        return *set.nets[static_cast<std::size_t>(k) - 1];
    }

    // Appends count nodes of the part with ids from firstId to the scene and to net k.
    void addNodes(int k, int part, int firstId, int count, bool is3D = false)
    {
        for (int i = 0; i < count; ++i) {
            zlNetNode n;
            n.partIndex = part;
            n.id = firstId + i;
            n.is3D = is3D;
            net(k).appendNode(scene->nodes.append(n));
        }
    }

    zlCalculation& calc() { return *scene->calculation; }

    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;
};
