// The scale page of the settings dialog: glyph sizes, fonts and the colour-bar range options.
// Also opened alone as a modal dialog.
#pragma once

#include "ui_customize_balls.h"

#include <QDialog>

class zlCustomizeBalls : public QDialog, public Ui_Customize_Balls
{
    Q_OBJECT
  public:
    explicit zlCustomizeBalls(QWidget* parent = nullptr);

    // The ball scale the page shows; 0.6 without a project.
    float m_ballScale = 0.6f;

  public slots:
    void onNetNodescaleChanged(double value);
    void onVectorWidthChanged(double value);
    void onBallScale(double value);
    void onGridScale(double value);
    void onAxisScale(double value);
    void onStgScale(double value);
    void onPercentScaleVis(int state);
    void onFontSizeChanged(int value);
    void onMainFontSizeChanged(int value);
    void onDigitNumberChanged(int value);
    void onBoxScale(double value);
    void onLogScaleVis(int state);
};
