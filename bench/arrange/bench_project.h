// The generated project that an arrangement benchmark times: written into the quiet host's
// folder and opened with its fastening library.
#pragma once

#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scene/net_scene.h"

#include <cstdio>

// False, with a line, when the project does not open; the host is then released.
inline bool zlOpenBenchProject(zlQuietFolderHost& host, const zlExampleOptions& options, zlNetScene& scene)
{
    zlWriteExampleProject(options, host.dir.path());
    const QString path = zlExampleProjectPath(options, host.dir.path());
    if (scene.openProject(path) == 0 && scene.loadLibrary(path))
        return true;
    std::printf("  the project did not open\n");
    zlSetHost(nullptr);
    return false;
}
