// Opens a project as the main window does: a new scene, the project, then the fastening library
// beside the project file.
#pragma once

#include "calc/fastener_library.h"
#include "scene/net_scene.h"

#include <QString>

#include <memory>

inline int zlOpenWithLibrary(std::unique_ptr<zlNetScene>& scene, const QString& path)
{
    scene = std::make_unique<zlNetScene>();
    const int status = scene->openProject(path);
    scene->fastenerLibrary.load(path.left(path.lastIndexOf('/') + 1) + "fixlib.dat");
    return status;
}
