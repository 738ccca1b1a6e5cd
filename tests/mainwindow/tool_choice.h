// The tool bar's choice of a selection mode and a tool, as the window tests of the view's picks
// make it.
#pragma once

#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/gl_scene.h"

// The selection mode, then the tool (-1 none) as the tool bar sets them.
inline void zlUseTool(zlWinMain& window, int mode, int tool)
{
    zlToolBar* bar = window.getHorToolBar();
    // A selection tool outlives a change of the selection mode: clear it first.
    bar->setToolMode(zlTOOL_NONE);
    bar->onActionSelectionMode(mode);
    if (tool >= 0)
        bar->setToolMode(tool);
}
