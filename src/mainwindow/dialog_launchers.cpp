// The window's launchers: each dialog is built on the stack over the window, run modally and
// followed by a forced repaint; the monitor report, the user manual, the statistics plot and the
// screenshots of a folder of gap samples.
#include "mainwindow/dialog_launchers.h"

#include "dialogs/about_dialog.h"
#include "dialogs/customize_balls.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/rigid_motion.h"
#include "foundation/write_failure_text.h"
#include "mainwindow/gap_file_actions.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/force_generator_dialog.h"
#include "verification/random_gap_dialog.h"
#include "verification/win_dialog_plot.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The folder is joined as given and must come without a trailing slash: "/opt/sim" gives
// "/opt/sim/help/Simulator_user_manual.pdf".
QString zlUserManualPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/help/Simulator_user_manual.pdf");
}

bool zlOpenUserManual(const QString& programFolder)
{
    const QString path = zlUserManualPath(programFolder);
    // A folder of that name fails this test too, so only a file is ever handed to the desktop.
    if (!QFileInfo(path).isFile())
        return false;
    // The viewer's outcome is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

void zlWinMain::onActionTestFastenersGap()
{
    zlWinDialogGenerateGap dialog(scene(), this);
    dialog.exec();
    // Unlike update(), repaint() paints before it returns, so the window is redrawn by the time
    // the action ends.
    repaint();
}

void zlWinMain::onActionTestFastenersForce()
{
    zlWinDialogTestFastenersForce dialog(scene(), this);
    dialog.exec();
    repaint();
}

void zlWinMain::onActionDefaultFasteners()
{
    zlWinDialogDefaultFasteners dialog(this);
    dialog.exec();
    repaint();
}

void zlWinMain::onActionEditBalls()
{
    zlCustomizeBalls dialog(this);
    dialog.exec();
    repaint();
}

void zlWinMain::onRigidMotionRemove()
{
    zlRigidMotion dialog(this);
    dialog.exec();
    repaint();
}

void zlWinMain::onActionReportMonitor()
{
    const zlChosenPath name = zlCurrentHost()->saveFileName(tr("Save Report Monitor..."), QString(),
                                                            tr("Text files (*.txt);;All Files (*)"));
    // The scene is tested only after the dialog, so without one the user is still asked for a name
    // and nothing is written.
    if (name.isEmpty() || !scene())
        return;
    if (!scene()->reportMonitor(name))
        zlCurrentHost()->message(zlMESSAGE_CRITICAL, QStringLiteral("Error"),
                                 zlCannotWriteText(name.path(), name.path()));
}

void zlWinMain::onHelpTopics()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Qt gives this path with forward slashes on every platform, so "C:/sim/bin/app.exe" is cut to
    // "C:/sim/bin", without the slash that zlUserManualPath adds itself.
    const QString folder = program.left(program.lastIndexOf(QLatin1Char('/')));
    const QString manual = zlUserManualPath(folder);
    // zlOpenUserManual makes the same test but only returns false; testing here lets the message
    // name the expected path, in a batch run too.
    if (!QFileInfo(manual).isFile()) {
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("Help"),
                                 QStringLiteral("No user manual is installed. It is expected at\n") +
                                     QDir::toNativeSeparators(manual));
        return;
    }
    // A batch run stops short of starting a viewer on the desktop.
    if (!zlIsBatchRun())
        zlOpenUserManual(folder);
}

void zlWinMain::onAbout()
{
    zlDlgAbout dialog(this);
    dialog.exec();
}

void zlWinMain::onActionPrintPlot()
{
    zlWinDialogPlot dialog(this);
    dialog.exec();
}

void zlWinMain::onActionSaveListOfScreenshots()
{
    zlNetScene* s = scene();
    // Without a scene the user is not asked for a folder at all.
    if (!s)
        return;
    const zlChosenPath folder = zlChooseInitialGapFolder(zlTestFolderStart(projectFolder()));
    // An empty folder means none was chosen, and nothing is saved.
    if (!folder.isEmpty())
        s->saveScreenshotsForCloud(folder);
}
