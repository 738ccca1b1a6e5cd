// The generated tiny example project opened in a shown 400 x 400 view on a virtual display,
// looking down the model z axis, for the tests that read back what the view drew.
#pragma once

#include "examples/example_project.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_scene.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QColor>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The view's background colour.
constexpr QRgb zlShownBackground = qRgb(200, 200, 255);

// The tiny example: plates over [0, 60]^2 (5 x 5 nodes a plate, spacing 10), plate 0 on z in
// [0, 2], plate 1 on z in [-3, 0]; fastened holes at the given nodes, or the one at node 0,
// (10, 10), when none are given.
struct zlShownExample {
    QTemporaryDir dir;
    zlScriptedHost host;
    zlGlWidget view;
    std::unique_ptr<zlNetScene> scene;
    QString projectPath;

    explicit zlShownExample(const std::vector<int>& holeNodes = {})
    {
        host.folder = dir.path();
        zlExampleOptions options;
        options.tiny = true;
        options.holeNodes = holeNodes;
        projectPath = zlExampleProjectPath(options, dir.path());
        scene = std::make_unique<zlNetScene>(&view);
        EXPECT_EQ(zlOpenTestExample(*scene, options, dir.path(), true), 0);
        view.setBackgroundColor(QColor(zlShownBackground));
        view.resize(400, 400);
        view.show();
        view.scene = scene.get();
        view.fitToScene();
        view.setCameraOrientation(1);
    }
    ~zlShownExample()
    {
        view.scene = nullptr;
        scene.reset();
    }
    zlShownExample(const zlShownExample&) = delete;
    zlShownExample& operator=(const zlShownExample&) = delete;

    // Window pixel of a model point; (-1, -1) when it is not in view.
    QPoint pixelOf(const zlV3d& model) const
    {
        const zlV3d d = zlModelToDisplay(model);
        double x = 0.0;
        double y = 0.0;
        if (!view.camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y))
            return QPoint(-1, -1);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }

    // The part models go, so that only what stands on the parts is drawn over the background;
    // the parts themselves stay shown.
    void dropPartModels()
    {
        for (int s = 0; s < 2; ++s) {
            delete scene->partModels[s];
            scene->partModels[s] = nullptr;
        }
    }
};
