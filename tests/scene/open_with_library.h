// Opens a project as the main window does: a new scene, the project, then the fastening library
// the open read beside the project file (else the built-in copy).
#pragma once

#include "scene/net_scene.h"

#include <QString>

#include <memory>

inline int zlOpenWithLibrary(std::unique_ptr<zlNetScene>& scene, const QString& path)
{
    scene = std::make_unique<zlNetScene>();
    const int status = scene->openProject(path);
    if (status == 0)
        scene->loadFastenerLibrary(path);
    return status;
}
