// Window operations whose scene side is not built yet: opening a project, installing fastenings
// from a file and saving the result tables.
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

bool zlWinMain::onActionLoadFastenings(const QString& fileName)
{
    Q_UNUSED(fileName);
    // PENDING: install the fastenings of the file into the open project.
    if (!scene()) {
        message(zlMESSAGE_CRITICAL, QStringLiteral("Load fastenings"), QStringLiteral("No project is open"));
        return false;
    }
    message(zlMESSAGE_CRITICAL, QStringLiteral("Load fastenings"),
            QStringLiteral("Fastenings cannot be loaded yet"));
    return false;
}

bool zlWinMain::onActionSaveData(const QString& fileName)
{
    Q_UNUSED(fileName);
    // PENDING: append the holes table and write "_allGaps.dat" and "_allNodes.dat".
    if (!scene()) {
        message(zlMESSAGE_CRITICAL, QStringLiteral("Save data"), QStringLiteral("No project is open"));
        return false;
    }
    message(zlMESSAGE_CRITICAL, QStringLiteral("Save data"), QStringLiteral("Results cannot be saved yet"));
    return false;
}
