// The scene builder of the core tests.
#include "test_scene.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "scene/part_group.h"
#include "test_files.h"

#include <QFile>

#include <memory>

// Builds a small scene by hand, piece by piece, or fills one from a generated example project. The
// pieces refer to each other by index, so the order of calls matters: nets and nodes come first,
// then the contact points over those nodes, then the holes bound to a point. Nodes and points live
// in the scene, while a net only lists their scene indices.
zlNetNode zlTestNode(int part, int id, const zlV3d& position, const zlV3d& normal)
{
    zlNetNode n;
    n.partIndex = part;
    n.id = id;
    n.position = position;
    n.normal = normal;
    return n;
}

// Sets the part count alone; the scene has no part records until nameParts adds them.
zlTestScene::zlTestScene(int parts)
{
    scene.project.partCount = parts;
}

// Replaces the count given to the constructor. Records are appended with indices from 0, so a
// second call would repeat indices.
void zlTestScene::nameParts(const QStringList& names)
{
    scene.project.partCount = names.size();
    for (int p = 0; p < names.size(); ++p) {
        auto* g = new zlPartGroup(names.at(p));
        g->kind = zlGROUP_PART;
        g->index = p;
        scene.groups.append(g);
    }
}

void zlTestScene::addSubArea(int id, const QVector<int>& members)
{
    auto* g = new zlPartGroup(QStringLiteral("sub%1").arg(id));
    g->kind = zlGROUP_SUBAREA;
    g->index = id;
    g->members = members;
    scene.groups.append(g);
}

zlCalcNet* zlTestScene::addNet(bool active)
{
    if (!scene.netSet)
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
    auto* net = new zlCalcNet;
    net->scene = &scene;
    net->active = active;
    // The base net has index 0 and is kept apart from the list, so the first further net, added
    // while the list is empty, gets index 1.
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

// Null until the first addNet.
zlCalcNet* zlTestScene::base() const
{
    return scene.netSet ? scene.netSet->baseNet.get() : nullptr;
}

// The result is the position in the scene's node list, which is what addPoint expects, and not the
// node's own id.
int zlTestScene::addNode(zlCalcNet* net, const zlNetNode& node)
{
    const int s = scene.nodes.append(node);
    if (net)
        net->appendNode(s);
    return s;
}

// The net must not be null and the nodes must already be in the scene, since their part indices
// are read from there. Three nodes give two pairs; with computed = {0.1} the second pair gets -1.
int zlTestScene::addPoint(zlCalcNet* net, const QVector<int>& nodes, const QVector<float>& computed,
                          const QVector<float>& initial, int subArea)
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
            p.computedGap = computed.value(k, -1.0f);
            p.initialGap = initial.value(k);
            c.pairs.append(p);
        }
    }
    // Read before the append, when the size equals the index the new point is about to get.
    c.ownIndex = scene.complexNodes.size();
    const int i = scene.complexNodes.append(c);
    net->complexNodeIndices().append(i);
    // The link back from each node to the point, so that the point can be found from either side.
    for (int n : nodes)
        scene.addComplexNodeToNode(n, i);
    return i;
}

// The three per-part lists grow together and stay equally long, with a default position at both
// ends for each part.
zlHoleTerm* zlTestScene::addHole(const QVector<int>& parts, int complexNode)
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

QString zlTestScene::path(const QString& name) const
{
    return dir.filePath(name);
}

QString zlTestScene::write(const QString& name, const QByteArray& bytes) const
{
    zlWriteFileBytes(path(name), bytes);
    return path(name);
}

// An empty file gives empty bytes, so a test can tell it from a missing one.
QByteArray zlTestScene::read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Stops at the first step that fails. The two statuses of its own are negative, and the reader's
// code is passed on unchanged.
int zlOpenTestExample(zlNetScene& scene, const zlExampleOptions& options, const QString& folder,
                      bool withLibrary)
{
    if (!zlWriteExampleProject(options, folder))
        return zlTEST_EXAMPLE_NOT_WRITTEN;
    const QString path = zlExampleProjectPath(options, folder);
    const int status = scene.openProject(path);
    if (status != 0)
        return status;
    // The condition groups as (not asked for, or loaded), so the library is not touched when it is
    // not asked for.
    return !withLibrary || scene.loadLibrary(path) ? 0 : zlTEST_EXAMPLE_NO_LIBRARY;
}
