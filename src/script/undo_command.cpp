// Marking the changes an undo stack makes through its commands.
#include "script/undo_command.h"

#include <QUndoStack>

namespace
{

// Commands run on the main thread only; a command may run others (nested) while it runs.
int g_running = 0;

class Running
{
  public:
    Running() { ++g_running; }
    ~Running() { --g_running; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

} // namespace

void zlUndoCommand::redo()
{
    const Running running;
    apply();
}

void zlUndoCommand::undo()
{
    const Running running;
    revert();
}

bool zlUndoCommand::running()
{
    return g_running > 0;
}

uint64_t zlUndoCommand::newSerial()
{
    // Commands are made on the main thread only.
    static uint64_t last = 0;
    return ++last;
}

uint64_t zlUndoStateOf(const QUndoStack& stack, uint64_t bottom)
{
    const int index = stack.index();
    if (index <= 0)
        return bottom;
    const QUndoCommand* command = stack.command(index - 1);
    // A group (a macro) stands for the commands pushed into it, the last one telling it apart.
    while (command && !dynamic_cast<const zlUndoCommand*>(command) && command->childCount() > 0)
        command = command->child(command->childCount() - 1);
    const auto* own = dynamic_cast<const zlUndoCommand*>(command);
    return own ? own->serial() : 0;
}
