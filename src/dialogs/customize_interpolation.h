// The interpolation page of the settings dialog: the quad tolerances and the interpolation of
// initial gaps between stg points.
#pragma once

#include "ui_customize_interpolation.h"

#include <QDialog>

class zlCustomizeInterpolation : public QDialog, public Ui_Customize_Interpolation
{
    Q_OBJECT
  public:
    zlCustomizeInterpolation();

  public slots:
    void onQuadToleranceXChanged(double value);
    void onQuadToleranceYChanged(double value);
    void onQuadToleranceZChanged(double value);
    void onSetDegree(int n);
    void onSetSplineGridFactor(int n);
    void onCheckNaturalSpline(int state);
    void onCheckExclBoundPoints(int state);
    void onToggledLin(bool checked);
    void onToggledTrig(bool checked);
    void onToggledSpline(bool checked);

  private:
    void setTolerance(int axis, double value);
    // Degree on for trigonometric only, the spline controls for the cubic spline only.
    void enableFor(int kind);
};
