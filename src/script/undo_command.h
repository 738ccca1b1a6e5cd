// The base of the project's undoable commands: what a command changes while the undo stack runs it
// is recorded on that stack, so that undoing it back to a saved state leaves no change behind.
#pragma once

#include <QUndoCommand>

#include <cstdint>

class zlUndoCommand : public QUndoCommand
{
  public:
    using QUndoCommand::QUndoCommand;

    // Run by the undo stack.
    void redo() final;
    void undo() final;
    // Runs the command once where no stack can undo it: its change is one the stack does not hold.
    void applyOnce() { apply(); }
    // Whether the undo stack runs a command now: the changes made meanwhile are the stack's.
    static bool running();
    // A number of this command's own, never given again in this process: the state of the stack
    // after it ran.
    uint64_t serial() const { return m_serial; }
    // A number never given before (none is 0), for a state no command names (the stack's bottom).
    static uint64_t newSerial();

  protected:
    virtual void apply() = 0;
    virtual void revert() = 0;

  private:
    const uint64_t m_serial = newSerial();
};

class QUndoStack;
// Which state of the project the stack stands at: the serial of the command it last ran (a group
// of commands by the last of them), bottom at the stack's bottom; 0 where no serial tells it (a
// command of another kind).
uint64_t zlUndoStateOf(const QUndoStack& stack, uint64_t bottom);
