// The stage side file: every assembly stage of the project with its installed fixtures, in
// binary form (a stage count, then one stage record per stage).
#include "calc/stage.h"
#include "foundation/binary_stream.h"
#include "foundation/file_bytes.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/reading/input_files.h"
#include "scene/net_scene.h"

#include <QFile>

#include <memory>

namespace
{

// The smallest stage record: current flag, empty name, term count, part count, empty gravity
// file name and the gravity block.
const int kMinStageBytes = 1 + 5 + 4 + 4 + 5 + 12;

} // namespace

bool zlNetScene::writeStages(const zlFileTarget& target)
{
    QString name = target.path();
    if (name.isEmpty()) {
        name = projectFilePath.left(qMax(0, projectFilePath.size() - 4)) + QStringLiteral("_stages.bin");
        project.operationStagesFile = name;
    }
    return zlWriteWholeFileThrough(
        // An empty name: the default name beside the project file, reached through the project's
        // folder.
        target.path().isEmpty() ? ownFileTarget(name) : target,
        [this](QIODevice& file) {
            zlBinaryWriter out(file);
            out.putInt(stages.size());
            for (const zlStage* stage : qAsConst(stages))
                stage->write(&file);
            return true;
        },
        nullptr);
}

int zlNetScene::readStages(const QString& fileName)
{
    if (fileName.isEmpty())
        return zlLoadCannotOpenFile;
    QFile file;
    if (!zlOpenInputFile(file, targetOf(fileName), QIODevice::ReadOnly, nullptr))
        return zlLoadCannotOpenFile;
    zlBinaryReader in(file);
    int32_t count = 0;
    // A file too short for the count holds no stage.
    if (in.remaining() >= 4 && !in.getCount(count, kMinStageBytes))
        return zlLoadCannotOpenFile;
    for (int32_t i = 0; i < count; ++i) {
        auto stage = std::make_unique<zlStage>();
        if (!stage->read(&file))
            return zlLoadCannotOpenFile;
        remapStageHoles(stage.get());
        zlStage* added = adoptStage(std::move(stage));
        if (!added->current)
            continue;
        currentStage = stages.size() - 1;
        relinkHolesAndFixtures();
        if (!added->gravityFileName().isEmpty())
            added->gravity = loadGravityFiles(heldFolder(), added->gravityFileName());
    }
    file.close();
    return 0;
}
