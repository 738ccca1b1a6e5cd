// The edit dialog of holes: one hole edited in place (name, size, a move along its nets), or a
// set of holes whose common size is collected in a working hole and a changed-field mask.
#pragma once

#include "calc/fixture_terms.h"

#include "ui_fixture_hole.h"

#include <QDialog>
#include <QVector>

class zlWinDialogHoleUpdate : public QDialog, public Ui_Fixture_Hole
{
    Q_OBJECT

  public:
    zlWinDialogHoleUpdate(zlHoleTerm* hole, QWidget* parent = nullptr);
    zlWinDialogHoleUpdate(const QVector<zlThroughConnectionTerm*>& holes, QWidget* parent = nullptr);

    zlHoleTerm* editedTerm = nullptr;        // single-term mode; not owned
    QVector<zlThroughConnectionTerm*> terms; // set mode; not owned
    bool setMode = false;
    int32_t fieldMaskChanged = 0;
    zlHoleTerm termModified; // set mode: the values to apply

  public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onPressedClear();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onEditFinishName() {}
    void onEditFinishPosX() {}
    void onEditFinishPosY() {}
    void onEditFinishPosZ() {}
    void onEditFinishD() {}
    void onChangePartIndex(int i);

  private:
    // False, with nothing applied, when a number field is refused.
    bool updateSingle();
    // The hole's show-name, show-position and show-direction flags at the start.
    int32_t m_initialFlags = 0;
};
