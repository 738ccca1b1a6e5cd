// The "Hole shift generator" dialog: a random or constant initial eccentricity for every hole,
// a shift tangent to the contact surface at the hole.
#pragma once

#include "ui_hole_shift_dialog.h"

#include <QDialog>

class zlNetScene;

enum zlHoleShiftKind { zlSHIFT_UNIFORM = 0, zlSHIFT_NORMAL = 1, zlSHIFT_CONSTANT = 2 };

// Gives every hole the eccentricity T (c - e) + (N x T) (g - f), T and N the tangent and normal
// of the first node of the hole's complex node in the base net, from the draws e, f, c, g of the
// generator as it stands (four per hole, in this order): within -d to d (uniform) or with the
// deviation d / 3 (normal), d = D / 2 / sqrt 2; constant: e = f = D / sqrt 2, c = g = 0. A hole
// without a complex node gets a zero shift (logged). Sets the calculation-needed flag.
void zlGenerateHoleShifts(zlNetScene& scene, zlHoleShiftKind kind, double diameter);

class zlWinDialogGenerateHoleShift : public QDialog, public Ui_Form_TestHole_Shift
{
    Q_OBJECT
  public:
    // Without a scene (no project open) Apply does nothing.
    explicit zlWinDialogGenerateHoleShift(zlNetScene* scene, QWidget* parent = nullptr);

  public slots:
    // Seeds the generator, gives the holes their shifts and accepts.
    void onButtonAccepted();
    void onButtonRejected();

  private:
    zlNetScene* m_scene;
};
