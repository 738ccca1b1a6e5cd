// The light page of the settings dialog: the light's angle, previewed while the dial moves.
#pragma once

#include "ui_customize_light.h"

#include <QDialog>

class zlCustomizeLight : public QDialog, public Ui_Customize_Light
{
    Q_OBJECT
  public:
    zlCustomizeLight();

    // The stored angle read when the page was built.
    float m_angle = 0.0f;

  public slots:
    // Shows the angle and turns the view's light to it.
    void onSliderMoved(int degrees);
};

// Turns the main window's view light to the angle (nothing without a window).
void zlPlaceWindowLight(float degrees);
