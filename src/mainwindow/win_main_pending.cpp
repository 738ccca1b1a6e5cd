// Window operations whose scene side is not built yet: opening a project.
//
// PENDING: each body here stands in for the operation of the same name until the scene offers
// what it needs. They fail with a clear message instead of claiming success, so that a command
// file that uses them ends with exit code 1.
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

bool zlWinMain::onActionOpenProject(const QString& fileName)
{
    // PENDING: the open core (the scene's project reader), then the rainbow texture and Calculate.
    message(zlMESSAGE_CRITICAL, QStringLiteral("Error opening project"),
            QStringLiteral("Projects cannot be opened yet: ") + fileName);
    return false;
}
