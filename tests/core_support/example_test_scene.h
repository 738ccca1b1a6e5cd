// A generated example project opened into a scene of its own, with a scripted host whose
// project and temporary folders are the project's folder, where the program log is written.
#pragma once

#include "examples/example_project.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

struct zlExampleTestScene {
    zlExampleOptions options;
    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;

    zlExampleTestScene();

    // Starts the program log in the folder, writes the project of the options and opens it into
    // a new scene, its glyph models and library too when asked; the zlOpenTestExample status.
    int openExample(const zlExampleOptions& o, bool withLibrary);
    QString path(const QString& name) const;
    // The program log's text so far.
    QString log() const;
};
