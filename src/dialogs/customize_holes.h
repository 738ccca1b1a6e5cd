// The holes page of the settings dialog: hole and fixture glyph scales, and moving the selected
// holes of a part along their normals.
#pragma once

#include "ui_customize_holes.h"

#include <QDialog>

class zlNetScene;

class zlCustomizeHoles : public QDialog, public Ui_Customize_Holes
{
    Q_OBJECT
  public:
    zlCustomizeHoles();

    // The last shift applied by Move; 0 whenever the part changes.
    double m_shift = 0.0;

  public slots:
    void onChangedScale(double value);
    void onChangedFastScale(double value);
    void onChangedPartId();
    void onMoveHoles();

  private:
    // Moves the selected holes' positions on the part along their normals as one step of the
    // window's undo stack.
    void moveSelectedHoles(zlNetScene& scene, int part, float step);
};
