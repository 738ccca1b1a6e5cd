// The probe edit dialog.
#include "dialogs/probe_dialog.h"

#include "dialogs/fixture_dialog_support.h"

// Edits one probe in place or offers a set of probes for removal, depending on the constructor
// used. The check boxes write the probe's field mask as they change, while name and position wait
// for Update. Both buttons end the dialog with a result code, and removing the probes is left to
// the caller, since nothing here deletes them. The single probe must not be null, and the dialog
// does not own the terms it points to.
zlWinDialogProbeUpdate::zlWinDialogProbeUpdate(zlThroughConnectionTerm* probe, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    editedTerm = probe;
    m_name->setText(probe->name);
    zlFillPositionFields(*probe, m_comboPartPos, m_posX, m_posY, m_posZ);
    zlCheckMaskBoxes(
        {{m_checkName, zlFIELD_NAME}, {m_checkPos, zlFIELD_POSITION}, {m_checkDir, zlFIELD_DIRECTION}},
        probe->fieldMask);
    zlShowVector(m_dirX, m_dirY, m_dirZ, probe->normal);

    // The slots are connected after the fields are filled, so showing the probe's own values does
    // not write its mask or replace its coordinates.
    connect(m_buttonUpdate, &QPushButton::pressed, this, &zlWinDialogProbeUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogProbeUpdate::onPressedRemove);
    connect(m_checkName, &QCheckBox::stateChanged, this, &zlWinDialogProbeUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &zlWinDialogProbeUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &zlWinDialogProbeUpdate::onChangedDir);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogProbeUpdate::onChangePartIndex);
}

zlWinDialogProbeUpdate::zlWinDialogProbeUpdate(const QVector<zlThroughConnectionTerm*>& probes,
                                               QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setMode = true;
    terms = probes;
    m_name->setText(zlJoinedTermNames(terms));
    // A set has no common position to edit. editedTerm stays null in this mode, and only Remove is
    // connected.
    zlSetWidgetsEnabled({m_comboPartPos, m_posX, m_posY, m_posZ}, false);
    m_buttonUpdate->setEnabled(false);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogProbeUpdate::onPressedRemove);
}

void zlWinDialogProbeUpdate::onPressedUpdate()
{
    if (!setMode && editedTerm) {
        zlV3d point;
        bool move = false;
        // The coordinates are read before anything is written: when they are refused the dialog
        // stays open and the name is unchanged too.
        if (!zlReadMovePoint(m_comboPartPos, m_posX, m_posY, m_posZ, point, move))
            return;
        editedTerm->name = m_name->text();
        zlV3d offset;
        // Without a requested move the probe keeps its position and only the name is written.
        if (move)
            zlMoveTermToPoint(*editedTerm, m_comboPartPos->currentIndex(), point, offset);
    }
    done(zlFixtureDialogApply);
}

void zlWinDialogProbeUpdate::onPressedRemove()
{
    done(zlFixtureDialogRemove);
}

void zlWinDialogProbeUpdate::onChangedName(int state)
{
    // The mask changes at once, so closing the dialog without Update does not take it back.
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_NAME, state);
}

void zlWinDialogProbeUpdate::onChangedPos(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_POSITION, state);
}

void zlWinDialogProbeUpdate::onChangedDir(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_DIRECTION, state);
}

void zlWinDialogProbeUpdate::onChangePartIndex(int i)
{
    // Choosing another part shows the probe's start position for that index in the coordinate
    // fields; the probe is moved only by Update.
    if (editedTerm)
        zlShowStartPosition(*editedTerm, i, m_posX, m_posY, m_posZ);
}
