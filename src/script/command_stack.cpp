// Pushing the commands of operations, with or without an undo stack.
#include "script/command_stack.h"

#include "calc/stage.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"
#include "script/undo_command.h"

#include <QUndoStack>

#include <memory>

// Runs a command and settles who owns it: an undo stack runs the redo inside push and keeps the
// command, while without a stack a unique_ptr deletes it after its single run; null is ignored.
void zlPushCommand(QUndoStack* stack, zlUndoCommand* command)
{
    if (!command)
        return;
    if (stack) {
        stack->push(command);
        return;
    }
    const std::unique_ptr<zlUndoCommand> owned(command);
    owned->applyOnce();
}

void zlRemoveFastenings(zlNetScene& scene, QUndoStack* stack)
{
    zlPushCommand(stack, new zlCommandDelAllFixtures());
    if (zlStage* stage = scene.currentStageObject())
        stage->clearHoleRecords();
}
