// The edit dialog of clamps: one clamp edited in place, or a set of clamps whose common force
// is collected in a working clamp and a changed-field mask.
#pragma once

#include "calc/fixture_terms.h"
#include "dialogs/fixture_dialog_support.h"

#include "ui_fixture_clamp.h"

#include <QDialog>
#include <QVector>

class zlWinDialogClampUpdate : public QDialog, public Ui_Fixture_Clamp
{
    Q_OBJECT

  public:
    zlWinDialogClampUpdate(zlClampTerm* term, QWidget* parent = nullptr);
    zlWinDialogClampUpdate(const QVector<zlThroughConnectionTerm*>& terms, QWidget* parent = nullptr);

    zlClampTerm* editedTerm = nullptr;       // single-term mode; not owned
    QVector<zlThroughConnectionTerm*> terms; // set mode; not owned
    bool setMode = false;
    int32_t fieldMaskChanged = 0;
    zlClampTerm termModified; // set mode: the values to apply

  public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onPressedOK();
    int getFieldMaskChanged() const { return fieldMaskChanged; }
    zlClampTerm* getTermModified() { return &termModified; }
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangedNormalForce(int state);
    void onChangedForce3D(int state);
    void onChangePartIndex(int i);
    void onChangeForceIndex(int i);

  private:
    // Update: false, with nothing applied, when a number field is refused.
    bool applyFields();
    bool updateSingle();
    bool updateSet();
    // What the clamps of the set have for part item i of "Applied to": their common normal
    // force or "???".
    QString termsPartText(int i) const;

    // Set mode: the parts of "Applied to", in its order, and the normal force shown at the start.
    QVector<int32_t> m_setParts;
    QString m_initialForceText;
    void connectButtons();
    // The boxes of the flags of a single clamp.
    std::vector<zlMaskBox> maskBoxes() const;
};
