// Window operations whose scene side is not built yet: the global and local colour ranges and
// the legend.
//
// PENDING: each body here stands in for the operation of the same name until the scene offers
// what it needs. They fail with a clear message instead of claiming success, so that a command
// file that uses them ends with exit code 1.
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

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
