// The tool-bar and camera pages of the settings dialog.
#pragma once

#include "ui_customize_camera.h"
#include "ui_customize_toolbars.h"

#include <QDialog>

// Shows or hides the main and the view tool bar at once.
class zlCustomizeToolbars : public QDialog, public Ui_Customize_Toolbars
{
    Q_OBJECT
  public:
    zlCustomizeToolbars();

  public slots:
    void onSignalShowMain(int state);
    void onSignalShowCamera(int state);
};

// The mouse-wheel zoom factor and direction, stored at once.
class zlCustomizeCamera : public QDialog, public Ui_Customize_Cam_QMZ
{
    Q_OBJECT
  public:
    zlCustomizeCamera();

  public slots:
    void onSliderValue(int value);
    // Back to the default factor 12.
    void onButton1Pressed();
    void onCheckCamReverseZoom(int state);
};
