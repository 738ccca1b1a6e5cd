// The stage side file: every assembly stage of the project with its installed fixtures, in
// binary form (a stage count, then one stage record per stage). An empty file holds no stage, as
// a file without its count does: it is read (and the open falls back to the installed fixtures).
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
    // An empty name: the default name beside the project file, reached through the project's
    // folder.
    const std::optional<zlFileTarget> file = target.path().isEmpty() ? fileToWrite(name) : target;
    return file && zlWriteWholeFileThrough(
                       *file,
                       [this](QIODevice& device) {
                           zlBinaryWriter out(device);
                           out.putInt(stages.size());
                           for (const zlStage* stage : qAsConst(stages))
                               stage->write(&device);
                           return true;
                       },
                       nullptr);
}

int zlNetScene::readStages(const QString& fileName)
{
    if (fileName.isEmpty())
        return zlLoadCannotOpenFile;
    QFile file;
    QString why;
    if (!zlOpenInputFile(file, targetOf(fileName), QIODevice::ReadOnly, &why)) {
        // A missing file is none the open tells of; one that is there is named with the reason.
        if (zlFindInput(targetOf(fileName)) != zlFOUND_MISSING) {
            zlSetErrorFileName(fileName);
            zlSetErrorReason(why);
        }
        return zlLoadCannotOpenFile;
    }
    // A file that is cut, holds a value that is not finite or more than its stages is refused
    // with the byte where that shows; the stages read before stay (the open discards them).
    zlBinaryReader in(file, fileName);
    int32_t count = 0;
    // An empty file holds no stage (its count missing reads as 0); one of 1 to 3 bytes was cut.
    if (in.remaining() > 0 && !in.getCount("stage count", count, kMinStageBytes))
        return in.registered(zlLoadCannotOpenFile);
    for (int32_t i = 0; i < count; ++i) {
        auto stage = std::make_unique<zlStage>();
        in.setRecord(QStringLiteral("stage %1 of %2").arg(i + 1).arg(count));
        if (!stage->read(in))
            return in.registered(zlLoadCannotOpenFile);
        remapStageHoles(stage.get());
        zlStage* added = adoptStage(std::move(stage));
        if (!added->current)
            continue;
        currentStage = stages.size() - 1;
        relinkHolesAndFixtures();
        if (added->gravityFileName().isEmpty())
            continue;
        // A gravity list or matrix its reader refused is named in the open's box with the reader's
        // words; the stage goes on without gravity.
        zlSetErrorFileName(QString());
        added->gravity = loadGravityFiles(added->gravityFileName());
        if (!zlErrorFileName().isEmpty() && !zlErrorReason().isEmpty())
            noteInputNotRead(zlErrorFileName());
    }
    in.setRecord(QString());
    if (in.remaining() > 0) {
        in.refuse(QStringLiteral("%1 bytes follow its last stage").arg(in.remaining()));
        return in.registered(zlLoadCannotOpenFile);
    }
    file.close();
    return 0;
}
