// Undoable commands that operations push: onto the window's undo stack when there is one,
// else run once without undo.
#pragma once

class QUndoStack;
class zlNetScene;
class zlUndoCommand;

// Pushes the command (its redo runs at once) onto the stack; without a stack, runs it once (a change
// no stack holds) and deletes it.
void zlPushCommand(QUndoStack* stack, zlUndoCommand* command);

// The undoable removal of every fixture of the current stage, then the stage's per-hole shift
// records cleared (undo does not restore them).
void zlRemoveFastenings(zlNetScene& scene, QUndoStack* stack);
