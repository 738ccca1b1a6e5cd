// The View Tool Bar: its actions top to bottom and the enabling when a project opens.
#include "mainwindow/left_tool_bar.h"

#include "mainwindow/icon_table.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>

namespace
{

enum : unsigned { kCheckable = 1, kChecked = 2, kNoTip = 4, kSeparatorAfter = 8 };
enum zlViewGroup { kNoGroup, kMouseGroup, kOrientationGroup };

// One action of the View Tool Bar, top to bottom: where it is kept, its text, icon and shortcut,
// whether it can be checked and starts checked, whether its text is its status tip, a separator
// after it and its group. Every action is used once a project is open and stays usable.
struct zlViewActionRow {
    QAction* zlLeftToolBar::*member;
    const char* text;
    const char* icon;
    const char* shortcut;
    unsigned flags;
    zlViewGroup group;
};

const zlViewActionRow kViewActionRows[] = {
    {&zlLeftToolBar::actCamRotate, QT_TR_NOOP("Camera rotate"), ":tb_cam_rotate.png", "Ctrl+T",
     kCheckable | kChecked, kMouseGroup},
    {&zlLeftToolBar::actCamPan, QT_TR_NOOP("Camera pan"), ":tb_cam_pan.png", "Ctrl+P",
     kCheckable | kSeparatorAfter, kMouseGroup},
    {&zlLeftToolBar::actCameraSave, QT_TR_NOOP("Camera save"), ":tb_cameraSave.png", "", kNoTip, kNoGroup},
    {&zlLeftToolBar::actCameraLoad, QT_TR_NOOP("Camera load"), ":tb_cameraLoad.png", "",
     kNoTip | kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actCamIso, QT_TR_NOOP("Camera isometric"), ":tb_cam_iso.png", "Ctrl+I", 0,
     kOrientationGroup},
    {&zlLeftToolBar::actCamFront, QT_TR_NOOP("Camera front"), ":tb_cam_front.png", "Ctrl+F", 0,
     kOrientationGroup},
    {&zlLeftToolBar::actCamBack, QT_TR_NOOP("Camera back"), ":tb_cam_back.png", "Ctrl+B", 0,
     kOrientationGroup},
    {&zlLeftToolBar::actCamTop, QT_TR_NOOP("Camera top"), ":tb_cam_top.png", "Ctrl+U", 0, kOrientationGroup},
    {&zlLeftToolBar::actCamBottom, QT_TR_NOOP("Camera bottom"), ":tb_cam_bot.png", "Ctrl+D", 0,
     kOrientationGroup},
    {&zlLeftToolBar::actCamLeft, QT_TR_NOOP("Camera left"), ":tb_cam_left.png", "Ctrl+L", 0,
     kOrientationGroup},
    {&zlLeftToolBar::actCamRight, QT_TR_NOOP("Camera right"), ":tb_cam_right.png", "Ctrl+R", kSeparatorAfter,
     kOrientationGroup},
    {&zlLeftToolBar::actProjection, QT_TR_NOOP("Perspective/Orthogonal projection"), ":tb_cam_projection.png",
     "", kCheckable | kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actZoomFit, QT_TR_NOOP("Camera Zoom to fit model"), ":tb_cam_zoom_fit.png", "Ctrl+Z",
     kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actNoTexture, QT_TR_NOOP("No texture"), ":tb_no_texture.png", "", kCheckable | kChecked,
     kNoGroup},
    {&zlLeftToolBar::actTextureRainbow, QT_TR_NOOP("Texture rainbow"), ":tb_gap_rainbow.png", "", kCheckable,
     kNoGroup},
    {&zlLeftToolBar::actTextureBinary, QT_TR_NOOP("Texture binary"), ":tb_gap_binary.png", "", kCheckable,
     kNoGroup},
    {&zlLeftToolBar::actBallsRainbow, QT_TR_NOOP("Rainbow balls"), ":tb_gap_balls.png", "", kCheckable,
     kNoGroup},
    {&zlLeftToolBar::actVectors, QT_TR_NOOP("Vectors on/off"), ":tb_gap_arrows.png", "", kCheckable,
     kNoGroup},
    {&zlLeftToolBar::actGlobalScale, QT_TR_NOOP("Global scale range"), ":tb_pressure_rainbow.png", "",
     kCheckable, kNoGroup},
    {&zlLeftToolBar::actLocalScale, QT_TR_NOOP("Local scale range"), ":tb_pressure_binary.png", "",
     kCheckable, kNoGroup},
    {&zlLeftToolBar::actUserScale, QT_TR_NOOP("User scale range"), ":tb_deform3d.png", "", kCheckable,
     kNoGroup},
    {&zlLeftToolBar::actFasteningInfo, QT_TR_NOOP("Display info"), ":tb_fastening_info.png", "",
     kCheckable | kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actMonitorPoints, QT_TR_NOOP("Monitor points"), ":tb_mp.png", "",
     kCheckable | kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actInterpInitGap, QT_TR_NOOP("Interpolate initial gap"), ":ico_init_gap.png", "",
     kCheckable | kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actVerifyGapArrange, QT_TR_NOOP("Verify arrangement for gap cloud"), ":let_d.png", "",
     kSeparatorAfter, kNoGroup},
    {&zlLeftToolBar::actCalcForces, QT_TR_NOOP("Calculate forces for gap cloud"), ":let_c.png", "", 0,
     kNoGroup},
};

} // namespace

zlLeftToolBar::zlLeftToolBar(zlWinMain* window) : QToolBar(window)
{
    setWindowTitle(tr("View Tool Bar"));
    setObjectName(tr("View Tool Bar"));
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    setIconSize(QSize(24, 24));

    mouseGroup = new QActionGroup(this);
    orientationGroup = new QActionGroup(this);
    QActionGroup* const groups[] = {nullptr, mouseGroup, orientationGroup};
    for (const zlViewActionRow& row : kViewActionRows) {
        const QString text = tr(row.text);
        auto* action = new QAction(QIcon(zlResourcePixmap32(QLatin1String(row.icon))), text, this);
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
        if (!(row.flags & kNoTip))
            action->setStatusTip(text);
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
    }
    mouseGroup->setEnabled(false);
    orientationGroup->setEnabled(false);

    zlGlWidget* view = window ? window->view() : nullptr;
    if (view)
        connect(actVectors, &QAction::triggered, view, [view]() { view->onActionVectorVis(); });
    if (window)
        connect(window, &zlWinMain::newScene, this, &zlLeftToolBar::onNewScene);
}

zlLeftToolBar::~zlLeftToolBar() = default;

void zlLeftToolBar::onNewScene()
{
    for (QAction* a : qAsConst(m_actions))
        a->setEnabled(true);
    actUserScale->setChecked(true);
    actFasteningInfo->setChecked(false);
    orientationGroup->setEnabled(true);
    mouseGroup->setEnabled(true);
}
