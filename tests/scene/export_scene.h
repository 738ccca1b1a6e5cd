// A small scene for the export tests: named parts, a base net and further nets built by hand,
// nodes with their frames and contact points with computed and initial pair gaps.
#pragma once

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "scene/net_scene.h"
#include "scene/part_group.h"
#include "scripted_host.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct zlExportScene {
    zlScriptedHost host; // first: the scene reports its calculation state to the host
    zlNetScene scene;
    QTemporaryDir dir;

    explicit zlExportScene(const QStringList& partNames = {"skin", "rib"})
    {
        scene.project.partCount = partNames.size();
        scene.project.absoluteDisplacements = true;
        for (int p = 0; p < partNames.size(); ++p) {
            auto* g = new zlPartGroup(partNames.at(p));
            g->kind = zlGROUP_PART;
            g->index = p;
            scene.groups.append(g);
        }
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
        addNet(true);
    }

    // The base net first, then further nets in index order.
    zlCalcNet* addNet(bool active)
    {
        auto* net = new zlCalcNet;
        net->scene = &scene;
        net->active = active;
        if (!scene.netSet->baseNet) {
            net->index = 0;
            scene.netSet->baseNet.reset(net);
        } else {
            net->index = static_cast<int>(scene.netSet->nets.size()) + 1;
            scene.netSet->appendNet(net);
            scene.netSet->resetOrder();
        }
        return net;
    }
    zlCalcNet* base() const { return scene.netSet->baseNet.get(); }

    int addNode(zlCalcNet* net, int part, int id, zlV3d position, zlV3d normal = zlV3d(0, 0, 1),
                zlV3d tangent = zlV3d(1, 0, 0), bool is3D = false)
    {
        zlNetNode n;
        n.partIndex = part;
        n.id = id;
        n.position = position;
        n.normal = normal;
        n.tangent = tangent;
        n.is3D = is3D;
        const int s = scene.nodes.append(n);
        net->appendNode(s);
        return s;
    }

    // A contact point of the net over the nodes in chain order; pair k joins nodes k and k + 1
    // with computed gap computed[k] and initial gap initial[k].
    int addPoint(zlCalcNet* net, const QVector<int>& nodes, const QVector<float>& computed,
                 const QVector<float>& initial)
    {
        zlComplexNode c;
        c.net = net;
        for (int k = 0; k < nodes.size(); ++k) {
            c.appendNode(nodes.at(k));
            c.appendPart(scene.node(nodes.at(k)).partIndex);
            if (k + 1 < nodes.size()) {
                zlComplexNodePair p;
                p.nodeA = nodes.at(k);
                p.nodeB = nodes.at(k + 1);
                p.computedGap = computed.value(k, -1.0f);
                p.initialGap = initial.value(k);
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

    QString path(const QString& name) const { return dir.filePath(name); }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
