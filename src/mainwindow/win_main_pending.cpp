// Window operations whose scene side is not built yet: installing fastenings from a file, saving
// the result tables, the global and local colour ranges and the legend.
//
// PENDING: each body here stands in for the operation of the same name until the scene offers
// what it needs. They fail with a clear message instead of claiming success, so that a command
// file that uses them ends with exit code 1.
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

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

void zlWinMain::updateGlobalRange()
{
    // PENDING: Max and Min from the scene's maxQuantity and minQuantity of the result type (per-hole
    // force lists for types 12 and 13).
}

void zlWinMain::updateLocalRange()
{
    // PENDING: Max and Min from the scene's maxShownValue and minShownValue.
}

void zlWinMain::onGapScaleVis(bool visible)
{
    zlNetScene* s = scene();
    if (!s)
        return;
    if (!visible) {
        s->gapScaleVisible = false;
        m_view->update();
        return;
    }
    // PENDING: the legend picture with its six labels.
}
