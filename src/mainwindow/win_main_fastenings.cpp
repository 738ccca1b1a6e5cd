// The window's fastening actions and the "-install" and "-save" commands of a command file: they
// run the fastening and result-table operations on the open scene. Messages go through the current
// host (the window itself in the program), as those of the operations do.
#include "mainwindow/fastening_actions.h"
#include "mainwindow/result_tables.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/command_stack.h"

bool zlWinMain::onActionLoadFastenings(const zlChosenPath& fileName)
{
    const QString title = QStringLiteral("Load fastenings");
    zlHost* host = zlCurrentHost();
    zlNetScene* s = scene();
    if (!s) {
        host->message(zlMESSAGE_CRITICAL, title, QStringLiteral("No project is open"));
        return false;
    }
    QString why;
    const int status = zlLoadFasteningFile(*s, fileName, &why);
    return zlTellFasteningLoad(status, fileName.path(), why);
}

bool zlWinMain::onActionSaveData(const zlChosenPath& fileName)
{
    zlNetScene* s = scene();
    if (!s) {
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Save data"),
                                 QStringLiteral("No project is open"));
        return false;
    }
    return zlSaveResultTables(*s, fileName);
}

void zlWinMain::onActionLoadFastenings()
{
    if (zlNetScene* s = scene())
        zlLoadFasteningsByDialog(*s, false);
}

void zlWinMain::onActionLoadFasteningsForOrder()
{
    if (zlNetScene* s = scene())
        zlLoadFasteningsByDialog(*s, true);
}

void zlWinMain::onActionRunFastCommand()
{
    if (zlNetScene* s = scene())
        zlRunFastCommandsByDialog(*s);
}

void zlWinMain::onActionSaveFastInExcel()
{
    if (zlNetScene* s = scene())
        zlSaveFasteningSummary(*s);
}

void zlWinMain::onActionSaveCurrentFixinst()
{
    if (zlNetScene* s = scene())
        zlSaveCurrentFixtures(*s);
}

void zlWinMain::onActionSaveCurrentSLV()
{
    if (zlNetScene* s = scene())
        zlSaveCurrentHoleList(*s);
}

void zlWinMain::onActionRemoveFastenings()
{
    if (zlNetScene* s = scene())
        zlRemoveFastenings(*s, m_undoStack);
}
