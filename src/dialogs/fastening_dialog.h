// The edit dialog of fasteners, rivets and drills: one term edited in place, or a set of them
// whose common values are collected in a working term and a changed-field mask.
#pragma once

#include "calc/fixture_terms.h"
#include "dialogs/fixture_dialog_support.h"

#include "ui_fixture_fastening.h"

#include <QDialog>
#include <QVector>

class zlWinDialogFFEUpdate : public QDialog, public Ui_Fixture_Fastening
{
    Q_OBJECT

  public:
    // One term, a copy the caller owns, that sits in a hole of the scene.
    zlWinDialogFFEUpdate(zlFixtureTerm* term, QWidget* parent = nullptr);
    // A set of terms; the first is the reference of the comparisons.
    zlWinDialogFFEUpdate(const QVector<zlThroughConnectionTerm*>& terms, QWidget* parent = nullptr);

    zlFixtureTerm* editedTerm = nullptr;     // single-term mode; not owned
    QVector<zlThroughConnectionTerm*> terms; // set mode; not owned
    bool setMode = false;
    int32_t fieldMaskChanged = 0;
    zlDrillTerm termModified; // set mode: the values to apply

  public slots:
    void onPressedUpdate();
    void onPressedOK();
    void onPressedRemove();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangedGroupForceNormal(int state);
    void onChangedGroupResult(int state);
    void onChangedResult(int state);
    void onChangePartIndex(int i);
    void onChangeDrillIndex(int i);

  private:
    // Update: false, with nothing applied, when a number field is refused.
    bool applyFields();
    bool updateSingle();
    bool updateSet();
    // What the drills of the set have for part item i of the drill box: their common force or
    // "???".
    QString termsPartText(int i) const;
    // The two flag boxes of set mode.
    std::vector<zlMaskBox> groupBoxes() const;

    // Set mode: the parts of the drill box, in its order, and what the fields and boxes showed
    // at the start; a field counts as changed when its text differs from it.
    QVector<int32_t> m_setParts;
    QString m_initialForceText;
    QString m_initialDText;
    int m_initialTypeItem = -1;
    bool m_initialForceBox = false;
    bool m_initialResultBox = false;
    bool m_forceNChanged = false;
    void showDrillForce(float v, const zlV3d& normal);
    void connectButtons();
    // The boxes of the flags of a single term.
    std::vector<zlMaskBox> maskBoxes() const;
};
