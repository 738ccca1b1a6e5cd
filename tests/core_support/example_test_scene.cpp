// A generated example project opened into a scene of its own.
#include "example_test_scene.h"

#include "foundation/log.h"
#include "scene/net_scene.h"
#include "test_files.h"
#include "test_scene.h"

zlExampleTestScene::zlExampleTestScene()
{
    host.folder = dir.path();
    host.temp = dir.path();
}

// Every call replaces the scene, so pointers into the former one become invalid. The options are
// stored first and passed on from the member.
int zlExampleTestScene::openExample(const zlExampleOptions& o, bool withLibrary)
{
    options = o;
    // The log file is started before opening, so that messages from the opening land in this
    // folder.
    zlProgramLog().startFile(dir.path());
    scene = std::make_unique<zlNetScene>();
    const int status = zlOpenTestExample(*scene, options, dir.path(), withLibrary);
    return status;
}

QString zlExampleTestScene::path(const QString& name) const
{
    return dir.filePath(name);
}

QString zlExampleTestScene::log() const
{
    return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
}
