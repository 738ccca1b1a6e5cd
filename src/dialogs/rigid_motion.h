// The "Rigid Motion" dialog: what to remove from the computed displacements of a buttstrap part
// (shift, rotation, rotation about z only), the rotation centre, and Apply or Restore on the
// active net. Its choices live in the scene's calculation object, so they last while the
// project is open.
#pragma once

#include "ui_rigid_motion.h"

#include <QDialog>

class zlRigidMotion : public QDialog, public Ui_Form_Print_Preview
{
    Q_OBJECT
  public:
    // Shows the calculation object's choices of the main window's open project; without one the
    // form keeps its defaults and nothing is connected. Apply and Restore stay disabled while no
    // buttstrap part is chosen.
    explicit zlRigidMotion(QWidget* parent = nullptr);

  public slots:
    void onRemoveShift(int state);
    void onRemoveRotation(int state);
    void onRemoveRotationZ(int state);
    // The chosen buttstrap record and its hole number in the hole field.
    void onHoleIndexChanged(int index);
    // Stores the hole field as the record's centre hole (0 when it is no number), removes the
    // rigid motion of the record's part on the active net and closes.
    void onApply();
    // Puts the record's stored values back on the active net and closes.
    void onRestore();
    void onToggledAutoRotate(bool checked);
    void onToggledHoleRotate(bool checked);

  private:
    // The part index of the chosen record (-1 when no part group has its name), or -2 when no
    // record is chosen.
    int chosenPart() const;
};
