// The rigid-motion dialog: the flags and the chosen record are written into the calculation
// object as they change; Apply and Restore hand the record's part to the calculation object.
#include "dialogs/rigid_motion.h"
#include "dialogs/customize_access.h"

#include "calc/calculation.h"
#include "scene/net_scene.h"

#include <QLabel>

namespace
{

// Binds the form to the calculation object of the open project. The constructor shows the stored
// choices and then connects the slots, which write each flag and the chosen record back at once,
// so closing the dialog does not undo them. The hole number is the exception: it is stored only by
// Apply. Apply and Restore both work on the record chosen in the combo box and on the active net,
// and each slot looks the calculation up again instead of keeping a pointer.
zlCalculation* openCalculation()
{
    zlNetScene* s = zlCustomizeScene();
    return s ? s->calculation.get() : nullptr;
}

zlButtstrapRecord* recordAt(zlCalculation& calculation, int index)
{
    // An empty combo box has the index -1, which ends here as null. A slot in range can hold a
    // null record as well, so callers test the result in both cases.
    if (index < 0 || index >= int(calculation.buttstrapRecords.size()))
        return nullptr;
    return calculation.buttstrapRecords[size_t(index)].get();
}

} // namespace

zlRigidMotion::zlRigidMotion(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setModal(true);
    zlCalculation* calc = openCalculation();
    if (calc) {
        m_shift->setChecked(calc->removeShift);
        m_rotation->setChecked(calc->removeRotation);
        // Only the button that applies is checked.
        m_rotationZ->setChecked(calc->removeRotationZ);
        (calc->autoRotationCentre ? m_autoRotate : m_holeRotate)->setChecked(true);
        for (const auto& record : calc->buttstrapRecords)
            m_butNames->addItem(record ? record->partName : QString());
        // Filling the box and setting its index happen before the connection below. Otherwise the
        // first addItem, which makes index 0 current, would overwrite the stored choice.
        m_butNames->setCurrentIndex(calc->currentButtstrapRecord);
        // No slot runs yet, so the hole field is filled here by hand.
        if (const zlButtstrapRecord* record = recordAt(*calc, m_butNames->currentIndex()))
            m_holeIds->setText(QString::number(record->centreHole));
    }
    // An empty list says why: only parts named "buttstrap" have a rigid motion to remove.
    if (m_butNames->count() == 0) {
        auto* note = new QLabel(tr("Only parts whose name contains \"buttstrap\" can be chosen; this "
                                   "project has none."),
                                groupBox);
        note->setObjectName(QStringLiteral("m_noPartsNote"));
        note->setWordWrap(true);
        note->setGeometry(10, 198, 281, 34);
        m_butNames->setToolTip(note->text());
    }
    // Without a calculation the box is empty too, and both buttons are disabled before the early
    // return.
    const bool chosen = calc && recordAt(*calc, m_butNames->currentIndex());
    m_apply->setEnabled(chosen);
    m_restore->setEnabled(chosen);
    if (!calc)
        return;
    connect(m_butNames, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlRigidMotion::onHoleIndexChanged);
    connect(m_shift, &QCheckBox::stateChanged, this, &zlRigidMotion::onRemoveShift);
    connect(m_rotation, &QCheckBox::stateChanged, this, &zlRigidMotion::onRemoveRotation);
    connect(m_rotationZ, &QCheckBox::stateChanged, this, &zlRigidMotion::onRemoveRotationZ);
    connect(m_autoRotate, &QRadioButton::toggled, this, &zlRigidMotion::onToggledAutoRotate);
    connect(m_holeRotate, &QRadioButton::toggled, this, &zlRigidMotion::onToggledHoleRotate);
    connect(m_apply, &QPushButton::pressed, this, &zlRigidMotion::onApply);
    connect(m_restore, &QPushButton::pressed, this, &zlRigidMotion::onRestore);
}

void zlRigidMotion::onRemoveShift(int state)
{
    if (zlCalculation* calc = openCalculation())
        calc->removeShift = state == Qt::Checked;
}

void zlRigidMotion::onRemoveRotation(int state)
{
    if (zlCalculation* calc = openCalculation())
        calc->removeRotation = state == Qt::Checked;
}

void zlRigidMotion::onRemoveRotationZ(int state)
{
    if (zlCalculation* calc = openCalculation())
        calc->removeRotationZ = state == Qt::Checked;
}

void zlRigidMotion::onToggledAutoRotate(bool checked)
{
    if (zlCalculation* calc = openCalculation())
        calc->autoRotationCentre = checked;
}

void zlRigidMotion::onToggledHoleRotate(bool checked)
{
    // Switching to the hole centre toggles both buttons: the automatic one reports false and this
    // one true, and both store false. The order of the two signals does not matter.
    if (zlCalculation* calc = openCalculation())
        calc->autoRotationCentre = !checked;
}

void zlRigidMotion::onHoleIndexChanged(int index)
{
    zlCalculation* calc = openCalculation();
    if (!calc)
        return;
    calc->currentButtstrapRecord = index;
    const zlButtstrapRecord* record = recordAt(*calc, index);
    // Choosing another record replaces a hole number typed but not applied. Without a record the
    // old text stays, and the buttons are disabled.
    if (record)
        m_holeIds->setText(QString::number(record->centreHole));
    m_apply->setEnabled(record != nullptr);
    m_restore->setEnabled(record != nullptr);
}

int zlRigidMotion::chosenPart() const
{
    zlCalculation* calc = openCalculation();
    const zlButtstrapRecord* record = calc ? recordAt(*calc, m_butNames->currentIndex()) : nullptr;
    // -2 is kept apart from the -1 of an unknown part name, because only -2 means that there is no
    // record to work on.
    if (!record)
        return -2;
    return calc->scene->groupIndexByName(record->partName);
}

void zlRigidMotion::onApply()
{
    zlCalculation* calc = openCalculation();
    zlButtstrapRecord* record = calc ? recordAt(*calc, m_butNames->currentIndex()) : nullptr;
    if (!record)
        return;
    // Text that is no number stores 0.
    record->centreHole = m_holeIds->text().toInt();
    // The centre hole must be stored first, so that the calculation object holds the typed number
    // when it is asked to apply. "12" stores 12 and "12a" stores 0.
    calc->applyRigidMotion(chosenPart(), calc->scene->activeNetNumber());
    accept();
}

void zlRigidMotion::onRestore()
{
    const int part = chosenPart();
    if (part == -2)
        return;
    // This cannot be null here: without a calculation chosenPart() has already returned -2.
    zlCalculation* calc = openCalculation();
    calc->restoreRigidMotion(part, calc->scene->activeNetNumber());
    accept();
}
