// The "View Tool Bar" on the left of the window: camera controls, texture and range toggles,
// display switches and the gap-cloud operations.
#pragma once

#include "mainwindow/action_table.h"

#include <QToolBar>
#include <QVector>

class QAction;
class QActionGroup;
class zlGlScene;
class zlWinMain;

class zlLeftToolBar : public QToolBar
{
    Q_OBJECT
  public:
    explicit zlLeftToolBar(zlWinMain* window);
    ~zlLeftToolBar() override;

    // The bar's actions that sit in the window's menus, with their places, top to bottom.
    const QVector<zlMenuEntry>& menuEntries() const { return m_menuEntries; }

  public slots:
    // Inverts the scene's fastening-info display and repaints; nothing without a scene.
    void onActionFasteningInfo();
    // Inverts the scene's monitor-point display and repaints; nothing without a scene.
    void onActionMonitorPoints();
    // The initial gap of every complex-node pair from the stg points, then the stencil file
    // (beside the project when the scene names none); a warning without stg points.
    void onActionInterpInitGap();
    // Calculates first when the scene needs it, then the outside-solver exchange. Reached by
    // name only.
    void onActionRunCFEM();
    // Verifies the arrangement over a chosen folder of gap samples: each sub-folder of a folder
    // named "gapsToVerify", the fastening order in FFE order mode, else the folder itself with
    // an optional plot of the results.
    void onActionVerifyGapArrange();
    // The fastener forces that reduce the gaps of a chosen folder of samples to a given gap.
    void onActionCalcForces();
    // Enables the actions once a project is open; nothing is disabled again.
    void onNewScene();

  public:
    QActionGroup* mouseGroup = nullptr;
    QActionGroup* orientationGroup = nullptr;
    QAction* actCamRotate = nullptr;
    QAction* actCamPan = nullptr;
    QAction* actCameraSave = nullptr;
    QAction* actCameraLoad = nullptr;
    QAction* actCamIso = nullptr;
    QAction* actCamFront = nullptr;
    QAction* actCamBack = nullptr;
    QAction* actCamTop = nullptr;
    QAction* actCamBottom = nullptr;
    QAction* actCamLeft = nullptr;
    QAction* actCamRight = nullptr;
    QAction* actProjection = nullptr;
    QAction* actZoomFit = nullptr;
    QAction* actNoTexture = nullptr;
    QAction* actTextureRainbow = nullptr;
    QAction* actTextureBinary = nullptr;
    QAction* actBallsRainbow = nullptr;
    QAction* actVectors = nullptr;
    QAction* actGlobalScale = nullptr;
    QAction* actLocalScale = nullptr;
    QAction* actUserScale = nullptr;
    QAction* actFasteningInfo = nullptr;
    QAction* actMonitorPoints = nullptr;
    QAction* actInterpInitGap = nullptr;
    QAction* actVerifyGapArrange = nullptr;
    QAction* actCalcForces = nullptr;

  private:
    // Inverts a display flag of the scene and repaints; nothing without a scene.
    void invertDisplayFlag(bool zlGlScene::*flag);

    zlWinMain* m_window = nullptr;
    // Every action of the table, top to bottom.
    QVector<QAction*> m_actions;
    QVector<zlMenuEntry> m_menuEntries;
};
