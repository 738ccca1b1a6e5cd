// The window's fastening actions and the "-install" and "-save" commands of a command file: they
// run the fastening and result-table operations on the open scene. Messages go through the current
// host (the window itself in the program), as those of the operations do.
#include "mainwindow/fastening_actions.h"
#include "mainwindow/result_tables.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/command_stack.h"

namespace
{

QString shownName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool zlWinMain::onActionLoadFastenings(const QString& fileName)
{
    const QString title = QStringLiteral("Load fastenings");
    zlHost* host = zlCurrentHost();
    zlNetScene* s = scene();
    if (!s) {
        host->message(zlMESSAGE_CRITICAL, title, QStringLiteral("No project is open"));
        return false;
    }
    QString why;
    switch (zlLoadFasteningFile(*s, fileName, &why)) {
    case zlFASTENING_LOADED:
        return true;
    case zlFASTENING_UNREADABLE:
        host->message(zlMESSAGE_CRITICAL, title,
                      QStringLiteral("Cannot read ") + shownName(fileName) +
                          (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return false;
    case zlFASTENING_NOT_IN_LIBRARY:
        host->message(zlMESSAGE_CRITICAL, title,
                      QStringLiteral("A default fastener of a hole in %1 is not in the fastening library")
                          .arg(shownName(fileName)));
        return false;
    case zlFASTENING_BAD_FIXTURE_FILE:
        host->message(zlMESSAGE_CRITICAL, title,
                      QStringLiteral("Cannot read the fixtures of ") + shownName(fileName));
        return false;
    default: // the default-fastener warning has been shown
        return false;
    }
}

bool zlWinMain::onActionSaveData(const QString& fileName)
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
