// The scene operations that the Calculate action runs (the computation and the result displays)
// and the library load of an open. The window calls them through this class so that its choices
// and failure roads can be tested apart from the scene; the default forms below call the scene.
#pragma once

#include <QVector>

class QString;
class zlGlWidget;
class zlNetScene;

class zlSceneCalls
{
  public:
    virtual ~zlSceneCalls() = default;

    // Computes the base net and the flagged nets and saves their gaps; false when a net failed.
    virtual bool computeAndSave(zlNetScene& scene);
    // Whether the view shows result balls (the "Rainbow balls" display).
    virtual bool viewShowsBalls(const zlGlWidget& view);
    // Rebuilds the node balls of the result kind, or only removes the balls when show is false.
    virtual void showNodeBalls(zlNetScene& scene, bool show);
    // Re-applies the part result textures.
    virtual void refreshPartTextures(zlNetScene& scene);
    // Balls at the holes (every hole, or only the holes with a fixture); their value range.
    virtual void showHoleBalls(zlNetScene& scene, bool allHoles, float& min, float& max);
    // Balls of the active net's per-hole forces: list 0 the mean forces, 1 the maximum forces.
    virtual void showFastenerForceBalls(zlNetScene& scene, int list);
    // Balls of the nodal forces; their value range.
    virtual void showNodeForceBalls(zlNetScene& scene, float& min, float& max);
    // The geodesic distance field from a quadrangle the user chooses; its value range.
    virtual void plotGeodesicDistance(zlNetScene& scene, float& min, float& max);
    // The fixture glyph models and the fastening library of a project being opened; false when
    // either cannot be loaded.
    virtual bool loadLibrary(zlNetScene& scene, const QString& projectPath);
};

// The active net's per-hole force statistics, which the force actions and the cloud run fill,
// one value per hole: list 0 the mean forces, 1 the maximum forces; empty without a net.
QVector<float> zlHoleForceList(const zlNetScene& scene, int list);
