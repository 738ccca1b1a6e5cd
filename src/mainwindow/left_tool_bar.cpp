// The View Tool Bar: its actions top to bottom and the enabling when a project opens.
#include "mainwindow/left_tool_bar.h"

#include "mainwindow/icon_table.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>

QAction* zlLeftToolBar::makeAction(const QString& caption, const QString& icon, const QString& shortcut,
                                   bool checkable, bool checked, bool withTip)
{
    auto* action = new QAction(QIcon(zlResourcePixmap32(icon)), caption, this);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (withTip)
        action->setStatusTip(caption);
    action->setCheckable(checkable);
    action->setChecked(checked);
    return action;
}

zlLeftToolBar::zlLeftToolBar(zlWinMain* window) : QToolBar(window)
{
    setWindowTitle(tr("View Tool Bar"));
    setObjectName(tr("View Tool Bar"));
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    setIconSize(QSize(24, 24));

    mouseGroup = new QActionGroup(this);
    actCamRotate = makeAction(tr("Camera rotate"), ":tb_cam_rotate.png", "Ctrl+T", true, true);
    actCamPan = makeAction(tr("Camera pan"), ":tb_cam_pan.png", "Ctrl+P", true, false);
    mouseGroup->addAction(actCamRotate);
    mouseGroup->addAction(actCamPan);
    addActions(mouseGroup->actions());
    mouseGroup->setEnabled(false);
    addSeparator();

    actCameraSave = makeAction(tr("Camera save"), ":tb_cameraSave.png", "", false, false, false);
    actCameraLoad = makeAction(tr("Camera load"), ":tb_cameraLoad.png", "", false, false, false);
    for (QAction* a : {actCameraSave, actCameraLoad}) {
        a->setEnabled(false);
        addAction(a);
    }
    addSeparator();

    orientationGroup = new QActionGroup(this);
    actCamIso = makeAction(tr("Camera isometric"), ":tb_cam_iso.png", "Ctrl+I", false, false);
    actCamFront = makeAction(tr("Camera front"), ":tb_cam_front.png", "Ctrl+F", false, false);
    actCamBack = makeAction(tr("Camera back"), ":tb_cam_back.png", "Ctrl+B", false, false);
    actCamTop = makeAction(tr("Camera top"), ":tb_cam_top.png", "Ctrl+U", false, false);
    actCamBottom = makeAction(tr("Camera bottom"), ":tb_cam_bot.png", "Ctrl+D", false, false);
    actCamLeft = makeAction(tr("Camera left"), ":tb_cam_left.png", "Ctrl+L", false, false);
    actCamRight = makeAction(tr("Camera right"), ":tb_cam_right.png", "Ctrl+R", false, false);
    for (QAction* a : {actCamIso, actCamFront, actCamBack, actCamTop, actCamBottom, actCamLeft, actCamRight})
        orientationGroup->addAction(a);
    addActions(orientationGroup->actions());
    orientationGroup->setEnabled(false);
    addSeparator();

    auto add = [this](QAction* a) {
        a->setEnabled(false);
        addAction(a);
        return a;
    };
    actProjection =
        add(makeAction(tr("Perspective/Orthogonal projection"), ":tb_cam_projection.png", "", true, false));
    addSeparator();
    actZoomFit =
        add(makeAction(tr("Camera Zoom to fit model"), ":tb_cam_zoom_fit.png", "Ctrl+Z", false, false));
    addSeparator();
    actNoTexture = add(makeAction(tr("No texture"), ":tb_no_texture.png", "", true, true));
    actTextureRainbow = add(makeAction(tr("Texture rainbow"), ":tb_gap_rainbow.png", "", true, false));
    actTextureBinary = add(makeAction(tr("Texture binary"), ":tb_gap_binary.png", "", true, false));
    actBallsRainbow = add(makeAction(tr("Rainbow balls"), ":tb_gap_balls.png", "", true, false));
    actVectors = add(makeAction(tr("Vectors on/off"), ":tb_gap_arrows.png", "", true, false));
    zlGlWidget* view = window ? window->view() : nullptr;
    if (view)
        connect(actVectors, &QAction::triggered, view, [view]() { view->onActionVectorVis(); });
    actGlobalScale = add(makeAction(tr("Global scale range"), ":tb_pressure_rainbow.png", "", true, false));
    actLocalScale = add(makeAction(tr("Local scale range"), ":tb_pressure_binary.png", "", true, false));
    actUserScale = add(makeAction(tr("User scale range"), ":tb_deform3d.png", "", true, false));
    actFasteningInfo = add(makeAction(tr("Display info"), ":tb_fastening_info.png", "", true, false));
    addSeparator();
    actMonitorPoints = add(makeAction(tr("Monitor points"), ":tb_mp.png", "", true, false));
    addSeparator();
    actInterpInitGap = add(makeAction(tr("Interpolate initial gap"), ":ico_init_gap.png", "", true, false));
    addSeparator();
    actVerifyGapArrange =
        add(makeAction(tr("Verify arrangement for gap cloud"), ":let_d.png", "", false, false));
    addSeparator();
    actCalcForces = add(makeAction(tr("Calculate forces for gap cloud"), ":let_c.png", "", false, false));

    if (window)
        connect(window, &zlWinMain::newScene, this, &zlLeftToolBar::onNewScene);
}

zlLeftToolBar::~zlLeftToolBar() = default;

void zlLeftToolBar::onNewScene()
{
    for (QAction* a : {actNoTexture, actTextureRainbow, actTextureBinary, actBallsRainbow, actVectors,
                       actGlobalScale, actLocalScale, actUserScale})
        a->setEnabled(true);
    actUserScale->setChecked(true);
    actFasteningInfo->setChecked(false);
    for (QAction* a : {actCameraSave, actCameraLoad, actZoomFit, actProjection, actFasteningInfo,
                       actMonitorPoints, actInterpInitGap, actCalcForces, actVerifyGapArrange})
        a->setEnabled(true);
    orientationGroup->setEnabled(true);
    mouseGroup->setEnabled(true);
}
