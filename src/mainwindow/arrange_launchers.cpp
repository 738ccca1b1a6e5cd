// The window's arrangement launchers: the default fasteners of every hole made sure of, then the
// arrangement dialog by number, by gap or by probability run modally on the open scene; refused
// while a run is in progress.
#include "arrange/arrange_gap_dialog.h"
#include "arrange/arrange_number_dialog.h"
#include "arrange/arrange_prob_dialog.h"
#include "foundation/run_guard.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include <QAction>

namespace
{

// Without a user the dialog is built but not run.
void runModal(QDialog& dialog)
{
    if (!zlIsBatchRun())
        dialog.exec();
}

void warnMissingDefaultFasteners()
{
    zlCurrentHost()->message(zlMESSAGE_WARNING, QStringLiteral("Error"),
                             QStringLiteral("Not all holes have default fasteners."));
}

} // namespace

bool zlWinMain::arrangeFastenersReady()
{
    zlNetScene* s = scene();
    if (s && s->checkDefaultFastenerTable())
        return true;
    zlHost* host = zlCurrentHost();
    host->assignDefaultFasteners();
    if (s && s->checkDefaultFastenerTable())
        return true;
    warnMissingDefaultFasteners();
    return false;
}

void zlWinMain::onActionArrangeByNumber()
{
    if (zlRefuseDuringRun() || !arrangeFastenersReady())
        return;
    zlWinDialogArrangeNumber dialog(scene(), this);
    runModal(dialog);
    repaint();
}

void zlWinMain::onActionArrangeByGap()
{
    if (zlRefuseDuringRun() || !arrangeFastenersReady())
        return;
    zlWinDialogArrangeGap dialog(scene(), this);
    runModal(dialog);
    repaint();
}

void zlWinMain::onActionArrangeByProbability()
{
    if (!scene() || zlRefuseDuringRun())
        return;
    if (!ensureDefaultFasteners({}, 0, true)) {
        warnMissingDefaultFasteners();
        return;
    }
    zlWinDialogArrangeProb dialog(scene(), this);
    runModal(dialog);
    repaint();
}
