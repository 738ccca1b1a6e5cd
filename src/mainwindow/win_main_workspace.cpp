// The window's side of the workspace dock: tree rebuilds and monitor check states asked through
// the host, and the inversion of the monitor point checks.
#include "dialogs/monitor_components.h"
#include "dialogs/win_work.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

void zlWinMain::rebuildTree(zlTreeKind kind)
{
    if (!m_work)
        return;
    switch (kind) {
    case zlTREE_STAGE:
        m_work->buildStageTree();
        break;
    case zlTREE_HOLE:
        m_work->buildHoleTree();
        break;
    case zlTREE_FASTENER:
        m_work->buildFastenerTree();
        break;
    case zlTREE_PROBE:
        m_work->buildProbeTree();
        break;
    case zlTREE_INITGAP:
        m_work->buildInitGapTree();
        break;
    }
    // Every change of stages, holes or fixtures rebuilds its tree: the view draws the new state
    // with its next paint, not only after the next Calculate.
    if (m_view)
        m_view->update();
}

bool zlWinMain::monitorComponentChecked(int kind, int component) const
{
    return zlMonitorComponentChecked(kind, component);
}

bool zlWinMain::monitorPointChecked(int index) const
{
    return m_work && m_work->monitorPointChecked(index);
}

bool zlWinMain::monitorItemChecked(int kind, int item) const
{
    return m_work && m_work->monitorItemChecked(kind, item);
}

void zlWinMain::onInversShowMP()
{
    if (!scene() || !m_work)
        return;
    m_work->updateMonitorValues();
    m_work->invertMonitorPointChecks();
}
