// The main window's scene and view as the settings pages use them.
#include "dialogs/customize_access.h"

#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

zlNetScene* zlCustomizeScene()
{
    zlWinMain* window = zlWinMain::instance();
    return window ? window->scene() : nullptr;
}

zlGlWidget* zlCustomizeView()
{
    zlWinMain* window = zlWinMain::instance();
    return window ? window->view() : nullptr;
}

QUndoStack* zlCustomizeUndoStack()
{
    zlWinMain* window = zlWinMain::instance();
    return window ? window->undoStack() : nullptr;
}

void zlCustomizeRedraw()
{
    if (zlGlWidget* view = zlCustomizeView())
        view->update();
}
