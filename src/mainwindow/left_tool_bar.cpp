// The View Tool Bar: its actions top to bottom and the enabling when a project opens.
#include "mainwindow/left_tool_bar.h"

#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "foundation/own_files.h"
#include "foundation/project_folder.h"
#include "foundation/run_guard.h"
#include "foundation/shown_text.h"
#include "foundation/write_failures.h"
#include "mainwindow/icon_table.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/win_dialog_plot.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace
{

// Builds a vertical tool bar from one table and carries out several of its actions. The
// constructor walks the table once, storing each action in its member, joining it to a group or
// disabling it, and noting its menu place. The bar stays disabled until the window's newScene
// signal reaches onNewScene. The handlers fetch the scene from the window at each trigger and do
// nothing without one; the two for gap clouds also refuse to start during a run. The flags are
// combined with |, so each must stay a separate bit.
enum : unsigned { kCheckable = 1, kChecked = 2, kNoTip = 4, kSeparatorAfter = 8 };
// The values are indices into the constructor's groups array, whose entry 0 stays null.
// kViewGroups has no entry for kNoGroup, so kMouseGroup, 1, belongs to its element 0.
enum zlViewGroup { kNoGroup, kMouseGroup, kOrientationGroup };

// One action of the View Tool Bar, top to bottom: where it is kept, its text, icon and shortcut,
// whether it can be checked and starts checked, whether its text is its status tip, a separator
// after it, its group, what its trigger runs and its place in the window's menus. Every action is
// used once a project is open and stays usable.
struct zlViewActionRow {
    // A pointer to member lets one loop fill the bar's named fields: the row of actCamPan ends up
    // setting this->actCamPan.
    QAction* zlLeftToolBar::*member;
    const char* text;
    const char* icon;
    // Empty means no shortcut. It must not be null, because the constructor reads its first
    // character.
    const char* shortcut;
    unsigned flags;
    zlViewGroup group;
    // Null when the group's slot does the work or when the constructor connects the action by its
    // member after the loop.
    zlActionSlot slot;
    zlMenuPlace menu;
};

// The groups of the bar, in zlViewGroup order after kNoGroup: where each is kept and what the
// window runs when one of its actions is triggered.
const struct {
    QActionGroup* zlLeftToolBar::*member;
    void (zlWinMain::*slot)(QAction*);
} kViewGroups[] = {
    {&zlLeftToolBar::mouseGroup, &zlWinMain::onActionGroupMouseTrig},
    {&zlLeftToolBar::orientationGroup, &zlWinMain::onActionGroupCamOrientation},
};

// The order of the rows is the order on the bar and in m_actions. QT_TR_NOOP only marks a text for
// translation; tr() looks it up in the constructor. A new row with neither a group nor a slot
// needs a connect of its own in the constructor, or its trigger does nothing.
const zlViewActionRow kViewActionRows[] = {
    {&zlLeftToolBar::actCamRotate, QT_TR_NOOP("Camera rotate"), ":tb_cam_rotate.png", "Ctrl+T",
     kCheckable | kChecked, kMouseGroup, nullptr, zlMenuAt(zlMENU_CONTROL_TYPE, 101)},
    {&zlLeftToolBar::actCamPan, QT_TR_NOOP("Camera pan"), ":tb_cam_pan.png", "Ctrl+P",
     kCheckable | kSeparatorAfter, kMouseGroup, nullptr, zlMenuAt(zlMENU_CONTROL_TYPE, 102)},
    {&zlLeftToolBar::actCameraSave, QT_TR_NOOP("Camera save"), ":tb_cameraSave.png", "", kNoTip, kNoGroup,
     zlRunsInWindow<&zlWinMain::onTriggeredCameraSave>, zlMenuAt(zlMENU_VIEW, 301)},
    {&zlLeftToolBar::actCameraLoad, QT_TR_NOOP("Camera load"), ":tb_cameraLoad.png", "",
     kNoTip | kSeparatorAfter, kNoGroup, zlRunsInWindow<&zlWinMain::onTriggeredCameraLoad>,
     zlMenuAt(zlMENU_VIEW, 302)},
    {&zlLeftToolBar::actCamIso, QT_TR_NOOP("Camera isometric"), ":tb_cam_iso.png", "Ctrl+I", 0,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 101)},
    {&zlLeftToolBar::actCamFront, QT_TR_NOOP("Camera front"), ":tb_cam_front.png", "Ctrl+F", 0,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 102)},
    {&zlLeftToolBar::actCamBack, QT_TR_NOOP("Camera back"), ":tb_cam_back.png", "Ctrl+B", 0,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 103)},
    {&zlLeftToolBar::actCamTop, QT_TR_NOOP("Camera top"), ":tb_cam_top.png", "Ctrl+U", 0, kOrientationGroup,
     nullptr, zlMenuAt(zlMENU_VIEW_POINT, 104)},
    {&zlLeftToolBar::actCamBottom, QT_TR_NOOP("Camera bottom"), ":tb_cam_bot.png", "Ctrl+D", 0,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 105)},
    {&zlLeftToolBar::actCamLeft, QT_TR_NOOP("Camera left"), ":tb_cam_left.png", "Ctrl+L", 0,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 106)},
    {&zlLeftToolBar::actCamRight, QT_TR_NOOP("Camera right"), ":tb_cam_right.png", "Ctrl+R", kSeparatorAfter,
     kOrientationGroup, nullptr, zlMenuAt(zlMENU_VIEW_POINT, 107)},
    {&zlLeftToolBar::actProjection, QT_TR_NOOP("Perspective/Orthogonal projection"), ":tb_cam_projection.png",
     "", kCheckable | kSeparatorAfter, kNoGroup, zlRunsInWindow<&zlWinMain::onActionChangeProjection>,
     kNoMenu},
    {&zlLeftToolBar::actZoomFit, QT_TR_NOOP("Camera Zoom to fit model"), ":tb_cam_zoom_fit.png", "Ctrl+Z",
     kSeparatorAfter, kNoGroup, zlRunsInWindow<&zlWinMain::onActionZoomFit>, kNoMenu},
    {&zlLeftToolBar::actNoTexture, QT_TR_NOOP("No texture"), ":tb_no_texture.png", "", kCheckable | kChecked,
     kNoGroup, zlRunsInWindow<&zlWinMain::onActionNoTexture>, kNoMenu},
    {&zlLeftToolBar::actTextureRainbow, QT_TR_NOOP("Texture rainbow"), ":tb_gap_rainbow.png", "", kCheckable,
     kNoGroup, zlRunsInWindow<&zlWinMain::onActionTextureRainbow>, kNoMenu},
    {&zlLeftToolBar::actTextureBinary, QT_TR_NOOP("Texture binary"), ":tb_gap_binary.png", "", kCheckable,
     kNoGroup, zlRunsInWindow<&zlWinMain::onActionTextureBinary>, kNoMenu},
    {&zlLeftToolBar::actBallsRainbow, QT_TR_NOOP("Rainbow balls"), ":tb_gap_balls.png", "", kCheckable,
     kNoGroup, zlRunsInWindow<&zlWinMain::onActionBallsRainbow>, kNoMenu},
    {&zlLeftToolBar::actVectors, QT_TR_NOOP("Vectors on/off"), ":tb_gap_arrows.png", "", kCheckable, kNoGroup,
     zlRunsInView<&zlGlWidget::onActionVectorVis>, kNoMenu},
    {&zlLeftToolBar::actGlobalScale, QT_TR_NOOP("Global scale range"), ":tb_pressure_rainbow.png", "",
     kCheckable, kNoGroup, zlRunsInWindow<&zlWinMain::onActionGlobalScale>, kNoMenu},
    {&zlLeftToolBar::actLocalScale, QT_TR_NOOP("Local scale range"), ":tb_pressure_binary.png", "",
     kCheckable, kNoGroup, zlRunsInWindow<&zlWinMain::onActionLocalScale>, kNoMenu},
    {&zlLeftToolBar::actUserScale, QT_TR_NOOP("User scale range"), ":tb_deform3d.png", "", kCheckable,
     kNoGroup, zlRunsInWindow<&zlWinMain::onActionUserScale>, kNoMenu},
    {&zlLeftToolBar::actFasteningInfo, QT_TR_NOOP("Display info"), ":tb_fastening_info.png", "",
     kCheckable | kSeparatorAfter, kNoGroup, nullptr, kNoMenu},
    {&zlLeftToolBar::actMonitorPoints, QT_TR_NOOP("Monitor points"), ":tb_mp.png", "",
     kCheckable | kSeparatorAfter, kNoGroup, nullptr, kNoMenu},
    {&zlLeftToolBar::actInterpInitGap, QT_TR_NOOP("Interpolate initial gap"), ":ico_init_gap.png", "",
     kCheckable | kSeparatorAfter, kNoGroup, nullptr, kNoMenu},
    {&zlLeftToolBar::actVerifyGapArrange, QT_TR_NOOP("Verify arrangement for gap cloud"), ":let_d.png", "",
     kSeparatorAfter, kNoGroup, nullptr, kNoMenu},
    {&zlLeftToolBar::actCalcForces, QT_TR_NOOP("Calculate forces for gap cloud"), ":let_c.png", "", 0,
     kNoGroup, nullptr, kNoMenu},
};

} // namespace

// The window may be null: the bar is then built without connections to it. Groups and actions get
// the bar as parent, which deletes them with it.
zlLeftToolBar::zlLeftToolBar(zlWinMain* window) : QToolBar(window), m_window(window)
{
    setWindowTitle(tr("View Tool Bar"));
    setObjectName(tr("View Tool Bar"));
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    setIconSize(QSize(24, 24));

    // Entry 0 stays null for kNoGroup, so groups[row.group] tells in one lookup whether an action
    // has a group.
    QActionGroup* groups[] = {nullptr, nullptr, nullptr};
    for (int g = 0; g < 2; ++g) {
        auto* group = new QActionGroup(this);
        this->*kViewGroups[g].member = group;
        groups[g + 1] = group;
        if (window)
            connect(group, &QActionGroup::triggered, window, kViewGroups[g].slot);
    }
    for (const zlViewActionRow& row : kViewActionRows) {
        const QString text = tr(row.text);
        auto* action = new QAction(QIcon(zlResourcePixmap32(QLatin1String(row.icon))), text, this);
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
        if (!(row.flags & kNoTip))
            action->setStatusTip(text);
        // This comes before setChecked because a check mark has meaning only for a checkable
        // action.
        action->setCheckable((row.flags & kCheckable) != 0);
        action->setChecked((row.flags & kChecked) != 0);
        // The actions of a group wait for a project through their group.
        if (groups[row.group])
            groups[row.group]->addAction(action);
        else
            action->setEnabled(false);
        addAction(action);
        if (row.flags & kSeparatorAfter)
            addSeparator();
        this->*row.member = action;
        m_actions.append(action);
        // This call is made once per row during construction, not at each trigger; it hands over
        // the action and the window.
        if (window && row.slot)
            row.slot(action, window);
        if (row.menu.menu != zlMENU_NONE)
            m_menuEntries.append({row.menu, action});
    }
    // Disabling a group disables the actions in it, which the loop left alone. onNewScene enables
    // both groups again.
    mouseGroup->setEnabled(false);
    orientationGroup->setEnabled(false);
    // These connects must follow the loop, since the rows set the members they use.
    connect(actFasteningInfo, &QAction::triggered, this, &zlLeftToolBar::onActionFasteningInfo);
    connect(actMonitorPoints, &QAction::triggered, this, &zlLeftToolBar::onActionMonitorPoints);
    connect(actInterpInitGap, &QAction::triggered, this, &zlLeftToolBar::onActionInterpInitGap);
    connect(actVerifyGapArrange, &QAction::triggered, this, &zlLeftToolBar::onActionVerifyGapArrange);
    connect(actCalcForces, &QAction::triggered, this, &zlLeftToolBar::onActionCalcForces);

    if (window)
        connect(window, &zlWinMain::newScene, this, &zlLeftToolBar::onNewScene);
}

zlLeftToolBar::~zlLeftToolBar() = default;

// Runs at each newScene, so a second project passes through here too, with the actions already
// enabled.
void zlLeftToolBar::onNewScene()
{
    // qAsConst keeps the loop from detaching the shared container.
    for (QAction* a : qAsConst(m_actions))
        a->setEnabled(true);
    // setChecked emits toggled but not triggered, so unchecking actFasteningInfo below does not
    // run onActionFasteningInfo and leaves the scene's showFixtureLabels as it is.
    actUserScale->setChecked(true);
    actFasteningInfo->setChecked(false);
    orientationGroup->setEnabled(true);
    mouseGroup->setEnabled(true);
}

namespace
{

// The folder of the gap-cloud runs in the project folder, a real folder of the program's own made
// through the scene's folder; its name with a trailing "/" (also when it cannot be made).
QString gapsTestFolder(const zlWinMain& window, zlNetScene& scene, const QString& title)
{
    const QString made = scene.makeOwnFolder(QStringLiteral("gaps_TEST"), title);
    return made.isEmpty() ? window.projectFolder() + QStringLiteral("/gaps_TEST/") : made;
}

} // namespace

// The pointer to member picks which flag of the scene to change, so one method serves both label
// buttons. The flag is inverted and not copied from the button's check mark, so the two agree only
// if they start out equal.
void zlLeftToolBar::invertDisplayFlag(bool zlGlScene::*flag)
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s)
        return;
    s->*flag = !(s->*flag);
    zlCurrentHost()->repaint();
}

void zlLeftToolBar::onActionFasteningInfo()
{
    invertDisplayFlag(&zlGlScene::showFixtureLabels);
}

void zlLeftToolBar::onActionMonitorPoints()
{
    invertDisplayFlag(&zlGlScene::showMonitorLabels);
}

// Interpolates first and then decides where the stencil goes: to the file the project names, or to
// the program's own file. A text in kept means that the named file must be left alone, and says
// why; it steers the choice of target and opens the messages that follow. Each way out after the
// scene check clears the button's check mark.
void zlLeftToolBar::onActionInterpInitGap()
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s)
        return;
    zlHost* host = zlCurrentHost();
    // This is tested before anything changes, so without points the scene keeps its gap and no
    // file is touched.
    if (s->stgPointSets.empty()) {
        host->message(zlMESSAGE_WARNING, QStringLiteral("Warning"),
                      QStringLiteral("No stg points.\r\nReload stg template"));
        actInterpInitGap->setChecked(false);
        return;
    }
    s->warnLinearInterpolation();
    // The scene is changed and announced before the stencil is saved, so a refused or failed write
    // leaves the interpolated gap in place.
    s->interpolateInitialGap();
    zlCurrentHost()->projectChanged();
    // A reference, so the assignments further down change the project itself.
    QString& stencil = s->project.initGapStencilFile;
    // The program's own stencil of the project: named after the project file, in its folder, reached
    // through the folder held (the program's own file at its name where none is).
    const std::shared_ptr<zlProjectFolder> held = s->ownFilesFolder();
    const QString name = m_window->projectFileName();
    // Dropping the last four characters removes a dot and a three-letter extension: "plate.abc"
    // gives "plate_initGapStencil.bin".
    const zlFileTarget own =
        zlOwnFileOf(held.get(), (held ? held->path() : m_window->projectFolder()) + QLatin1Char('/') +
                                    name.left(name.size() - 4) + QStringLiteral("_initGapStencil.bin"));
    // A stencil the project names is an input: written where it lies only when that is a file of
    // the project's folder that the open read. One outside the folder (a name leading out, a link
    // that does) is read there and never written; one the open could not read is kept as it is.
    // The program's own stencil takes its place in the project, and the user hears where.
    const QString title = QStringLiteral("Interpolate initial gap");
    // The name is looked up only when a folder is held and a name is there. Without a folder the
    // default value is not consulted, because the tests of reach below check held first.
    const zlReach reach = held && !stencil.isEmpty() ? zlReachOfName(*held, stencil) : zlReach();
    QString kept;
    if (!stencil.isEmpty() && (!held || reach.kind == zlREACH_OUT))
        kept =
            QStringLiteral("The initial gap stencil %1 lies outside the project's folder: it is not written "
                           "there.")
                .arg(zlQuotedName(stencil));
    else if (!stencil.isEmpty() && s->stencilFileUnread)
        kept = QStringLiteral(
                   "The initial gap stencil %1 could not be read at the open: it is not written over.")
                   .arg(zlQuotedName(stencil));
    // Here the named stencil is the program's own file and could not be read at the open. Falling
    // back to own would write over the very file that is being kept, so nothing is written.
    if (!kept.isEmpty() && held && reach.kind == zlREACH_WITHIN && reach.name == own.nameInFolder()) {
        host->message(zlMESSAGE_WARNING, title, kept + QStringLiteral(" The stencil was not written."));
        actInterpInitGap->setChecked(false);
        return;
    }
    // With no named stencil, or one that is kept, the target is own. Otherwise fileToWrite decides
    // and may give no target, which is tested before the write.
    const std::optional<zlFileTarget> target =
        stencil.isEmpty() || !kept.isEmpty() ? own : s->fileToWrite(stencil);
    // A project without a stencil gets the own path before the write, whereas a name that is being
    // replaced changes only after the write has succeeded.
    if (stencil.isEmpty())
        stencil = own.path();
    if (!target || !s->writeStencilFile(*target)) {
        host->message(zlMESSAGE_CRITICAL, title,
                      (kept.isEmpty() ? QString() : kept + QLatin1Char(' ')) +
                          QStringLiteral("Cannot write ") + zlLastWriteFailure());
    } else if (!kept.isEmpty()) {
        // The name and the flag change together. Were stencilFileUnread left set, the next
        // interpolation would find the own file named and marked unread, and would refuse to write
        // it.
        stencil = target->path();
        s->stencilFileUnread = false;
        host->message(
            zlMESSAGE_WARNING, title,
            kept + QStringLiteral(" The stencil was written to %1, which the project names from now on.")
                       .arg(zlQuotedName(target->path())));
    }
    // The action is checkable but works like a push button: its mark goes off once the work is
    // done.
    actInterpInitGap->setChecked(false);
}

void zlLeftToolBar::onActionRunCFEM()
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s)
        return;
    // A pending calculation is made first, so that runCfem does not start while calculationNeeded
    // still asks for one.
    if (s->calculationNeeded)
        zlCurrentHost()->calculate();
    s->runCfem();
}

// Takes one of three ways after the folder is chosen. A folder called "gapsToVerify" is a batch
// whose subfolders are verified one by one; any other folder gives the order statistics when
// ffeOrderMode is on, and else a single verification with a plot on request.
void zlLeftToolBar::onActionVerifyGapArrange()
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s || zlRefuseDuringRun())
        return;
    // This comes before the bounds check and the dialog, so cancelling can leave a newly made
    // gaps_TEST behind.
    const QString testFolder = gapsTestFolder(*m_window, *s, QStringLiteral("Verification"));
    if (!s->verifyGapBounds())
        return;
    // The zlChosenPath is kept beside its text because the verification takes the object, and in()
    // derives the subfolders of a batch from it.
    const zlChosenPath chosenFolder = zlChooseInitialGapFolder();
    const QString& chosen = chosenFolder.path();
    if (chosen.isEmpty())
        return;
    zlHost* host = zlCurrentHost();
    // Called after the work on each of the three ways, so that the stage and fastener trees follow
    // the scene.
    const auto rebuildTrees = [host]() {
        host->rebuildTree(zlTREE_STAGE);
        host->rebuildTree(zlTREE_FASTENER);
    };
    const QDir chosenDir(chosen);
    // Only the last part of the path counts, and its case matters: "gapstoverify" is handled as a
    // single folder.
    if (chosenDir.dirName() == QLatin1String("gapsToVerify")) {
        // NoDotAndDotDot keeps the chosen folder itself and its parent out of the batch. The order
        // is by name without regard to case, so "a", "B", "c" run in that order.
        const QStringList folders =
            chosenDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        {
            // One run over all folders: Stop ends it, not only the folder under way; between two
            // folders it says how many were verified and where.
            const zlRunGuard inProgress(true);
            // Declared ahead of the lambda, which captures it by reference and so reports the
            // count at the moment it is asked.
            int verified = 0;
            const zlRunWritten written([&] {
                if (verified == 0)
                    return QStringLiteral("No folder is verified.");
                const QString files = zlShownPath(QDir(testFolder).filePath("__verify_INFO.txt")) +
                                      QStringLiteral(" and ") +
                                      zlShownPath(QDir(testFolder).filePath("__verify_TABLE.txt"));
                return (verified == 1
                            ? QStringLiteral("The verification of the folder done is appended to ")
                            : QStringLiteral("The verifications of the %1 folders done are appended to ")
                                  .arg(verified)) +
                       files + QLatin1Char('.');
            });
            // k counts the folders started, verified only those that succeeded: if the second of
            // five fails, the loop still goes on and ends with verified at 4. A false from
            // zlRunNextSample ends the batch.
            for (int k = 0; k < folders.size(); ++k) {
                if (!zlRunNextSample(QStringLiteral("Verify arrangement"), k, folders.size(), written,
                                     "folders"))
                    break;
                if (s->verifyArrangementFolder(chosenFolder.in(folders.at(k)), 0, true))
                    ++verified;
            }
        }
        // The inner block has closed by now, so the run guard is released before the trees are
        // rebuilt.
        rebuildTrees();
    } else if (s->ffeOrderMode) {
        const int answer = host->choice(
            QStringLiteral("FFE order"),
            QStringLiteral(
                "FFE order mode is turned on. The statistics on the order will be calculated. Press "
                "cancel and turn off the FFE order mode unless it is required"),
            {QStringLiteral("Yes"), QStringLiteral("Cancel")}, 0);
        // 1 is the position of "Cancel" in the list of answers above, so the list and this test
        // must change together.
        if (answer == 1)
            return;
        s->verifyGapArrange(chosen);
        rebuildTrees();
    } else if (s->verifyArrangementFolder(chosenFolder, 0, true)) {
        rebuildTrees();
        // A run without a user answers No: the plot would wait for one.
        if (!host->question(QStringLiteral("Visualisation"),
                            QStringLiteral("Do you want to plot the result for all slots?"), false))
            return;
        zlWinDialogPlot plot(m_window);
        plot.plotVerifyResults(*s);
        plot.exec();
    }
}

// Asks in turn for the gap, the folder of samples and the results file. Giving up at any of the
// three ends the action before the calculation starts.
void zlLeftToolBar::onActionCalcForces()
{
    zlNetScene* s = m_window ? m_window->scene() : nullptr;
    if (!s || zlRefuseDuringRun())
        return;
    const QString kForcesTitle = QStringLiteral("Forces calculation");
    const QString testFolder = gapsTestFolder(*m_window, *s, kForcesTitle);
    zlHost* host = zlCurrentHost();
    bool ok = false;
    const double gap =
        host->getDouble(QStringLiteral("Forces calculation"),
                        QStringLiteral("The gap should be reduced to ... [mm]:"), 0.0, 0.0, 10.0, 3, &ok);
    // The number alone cannot tell a cancelled dialog from an entered value, so ok decides.
    if (!ok)
        return;
    const QString chosen = zlChooseInitialGapFolder().path();
    if (chosen.isEmpty())
        return;
    const QString made = s->makeOwnFolder(QStringLiteral("gaps_TEST/Forces_results"), kForcesTitle);
    // testFolder ends with "/" in its own fallback, so the name is appended without one. When the
    // folder could not be made, this path still gives the save dialog a place to start.
    const QString resultsFolder = made.isEmpty() ? testFolder + QStringLiteral("Forces_results/") : made;
    const zlChosenPath resultsFile =
        host->saveFileName(QStringLiteral("Save Forces Results As..."), resultsFolder,
                           QStringLiteral("Txt Files (*.txt);;All Files (*)"));
    if (resultsFile.isEmpty())
        return;
    // The calculation reports its kind of progress as a plain int; the lambda casts it to the
    // host's type. It captures the host pointer by value.
    const auto progress = [host](int kind, int value) { host->progress(zlProgressKind(kind), value); };
    s->calculateForcesForCloud(progress, chosen, resultsFile, static_cast<float>(gap));
}
