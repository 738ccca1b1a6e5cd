// The generated project that an arrangement benchmark times: written into the quiet host's
// folder and opened with its fastening library.
#pragma once

#include "examples/example_project.h"
#include "foundation/host.h"
#include "quiet_host.h"
#include "scaled_samples.h"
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

// Two n x n plates with their holes left empty (fasteners come from the run timed).
inline zlExampleOptions zlEmptyHolesOptions(int n)
{
    zlExampleOptions options;
    options.gridSize = n;
    options.installFasteners = false;
    return options;
}

// The cloud a benchmark runs over: the project's gaps scaled by 0.6 to 1.5 in `samples` files of
// the host's "cloud" folder; the first computation is done here, as it builds the factors.
inline QString zlWriteBenchCloud(zlQuietFolderHost& host, zlNetScene& scene, int samples)
{
    const QString folder = host.dir.filePath(QStringLiteral("cloud"));
    zlWriteScaledSamples(scene, folder, samples, 0.6f, 0.1f, 2);
    scene.evaluateArrangement();
    return folder;
}
