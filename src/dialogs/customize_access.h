// What the settings pages reach in the main window: the open scene, the 3D view and its redraw.
#pragma once

class QUndoStack;
class zlGlWidget;
class zlNetScene;

// The main window's open scene; null without a window or project.
zlNetScene* zlCustomizeScene();
// The main window's 3D view; null without a window.
zlGlWidget* zlCustomizeView();
// The main window's undo stack; null without a window.
QUndoStack* zlCustomizeUndoStack();
// Asks the view for a repaint; nothing without a window.
void zlCustomizeRedraw();
