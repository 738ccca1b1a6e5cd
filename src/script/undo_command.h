// The base of the project's undoable commands: what a command changes while the undo stack runs it
// is recorded on that stack, so that undoing it back to a saved state leaves no change behind.
#pragma once

#include <QUndoCommand>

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

  protected:
    virtual void apply() = 0;
    virtual void revert() = 0;
};
