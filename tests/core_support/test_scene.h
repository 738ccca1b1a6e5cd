// The scene builder of the core tests: a scene with a recording host and a temporary folder, and
// the calls that build its parts, sub-areas, nets, nodes, contact points and holes by hand. The
// tests' own scenes are set-ups of it.
#pragma once

#include "foundation/net_node.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

class zlCalcNet;
class zlHoleTerm;
struct zlExampleOptions;

// What opening a generated example into a test scene gives besides a reader's status code.
enum zlTestExampleStatus { zlTEST_EXAMPLE_NOT_WRITTEN = -1, zlTEST_EXAMPLE_NO_LIBRARY = -2 };

// Writes the example project of the options into the folder and opens it into the scene, and
// its glyph models and fastening library when asked: 0, zlTEST_EXAMPLE_NOT_WRITTEN, the project
// reader's status code or zlTEST_EXAMPLE_NO_LIBRARY.
int zlOpenTestExample(zlNetScene& scene, const zlExampleOptions& options, const QString& folder,
                      bool withLibrary);

// A node of a part at a position with a normal; every other field as a new node has it.
zlNetNode zlTestNode(int part, int id, const zlV3d& position = zlV3d(), const zlV3d& normal = zlV3d(0, 0, 1));

struct zlTestScene {
    zlScriptedHost host; // first: the scene reports its calculation state to the host
    zlNetScene scene;
    QTemporaryDir dir;

    explicit zlTestScene(int parts = 3);
    zlTestScene(const zlTestScene&) = delete;
    zlTestScene& operator=(const zlTestScene&) = delete;

    // A part record of each name, index in list order; the part count follows.
    void nameParts(const QStringList& names);
    // A sub-area record with the id and its member parts in chain order.
    void addSubArea(int id, const QVector<int>& members);
    // The next net, the net set made on first use: the base net first, then further nets in
    // index order, the order of the nets reset after each.
    zlCalcNet* addNet(bool active);
    zlCalcNet* base() const;
    // Appends a scene node and lists it in the net (in none when null); its scene index.
    int addNode(zlCalcNet* net, const zlNetNode& node);
    // A contact point of the net over the nodes in chain order: pair k joins nodes k and k + 1
    // with the computed gap computed[k] (-1, none, when missing) and the initial gap initial[k]
    // (0 when missing). Its scene index.
    int addPoint(zlCalcNet* net, const QVector<int>& nodes, const QVector<float>& computed,
                 const QVector<float>& initial, int subArea = 0);
    // A hole through the parts bound to the complex node; the scene owns it.
    zlHoleTerm* addHole(const QVector<int>& parts, int complexNode);

    QString path(const QString& name) const;
    QString write(const QString& name, const QByteArray& bytes) const;
    // The bytes of a file; "<missing>" when it cannot be read.
    static QByteArray read(const QString& path);
};
