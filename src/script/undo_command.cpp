// Marking the changes an undo stack makes through its commands.
#include "script/undo_command.h"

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
