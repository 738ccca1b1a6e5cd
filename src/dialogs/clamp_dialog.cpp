// The clamp edit dialog.
#include "dialogs/clamp_dialog.h"

#include "dialogs/fixture_dialog_support.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"

namespace
{

// The names of the number fields in the messages on text that is no number.
const QString kForceField = QStringLiteral("Force normal, daN");
const QString kForce3DField = QStringLiteral("Force 3D, daN");

// With no open scene this gives false, so the dialog then behaves as for a 2D problem and takes
// the normal force as its input.
bool sceneIs3D()
{
    const zlNetScene* scene = zlFixtureDialogScene();
    return scene && scene->problem3D;
}

} // namespace

// Edits one clamp in place: the pointer is kept and the slots write through it, so the clamp must
// outlive the dialog. All fields are filled before the signals are connected; otherwise the
// filling itself would run the slots and write back into the clamp.
zlWinDialogClampUpdate::zlWinDialogClampUpdate(zlClampTerm* term, QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    editedTerm = term;
    m_name->setText(term->name);
    zlFillPositionFields(*term, m_comboPartPos, m_posX, m_posY, m_posZ);
    if (term->partIndices.isEmpty())
        zlSetWidgetsEnabled({m_comboPartPos, m_posX, m_posY, m_posZ}, false);
    zlShowVector(m_dirX, m_dirY, m_dirZ, term->normal);
    // Shows the force of item 0, the item the combo box is set to below. The normal force is the
    // projection on the clamp's normal: force (3, 0, 50) with normal (0, 0, 1) shows 50.
    if (!term->forces.isEmpty()) {
        const zlV3d f = term->forces.at(0);
        m_forceNormal->setText(zlFieldNumber(f.dot(term->normal)));
        zlShowVector(m_force_X, m_force_Y, m_force_Z, f);
    }
    m_comboForce->clear();
    m_comboForce->addItems(zlPartNames(term->partIndices));
    // The row number equals the position in partIndices and in forces, which updateSingle and
    // onChangeForceIndex rely on. A clamp without parts gets -1, and then no force is read or
    // stored.
    m_comboForce->setCurrentIndex(term->partIndices.isEmpty() ? -1 : 0);

    zlCheckMaskBoxes(maskBoxes(), term->fieldMask);
    const bool threeD = sceneIs3D();
    // Just one of the two force inputs is open at a time. updateSingle makes the same choice
    // through sceneIs3D, so the two places must agree on which field counts.
    zlSetWidgetsEnabled({m_force_X, m_force_Y, m_force_Z}, threeD);
    m_forceNormal->setEnabled(!threeD);

    connectButtons();
    connect(m_checkName, &QCheckBox::stateChanged, this, &zlWinDialogClampUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &zlWinDialogClampUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &zlWinDialogClampUpdate::onChangedDir);
    connect(m_checkNormalForce, &QCheckBox::stateChanged, this,
            &zlWinDialogClampUpdate::onChangedNormalForce);
    connect(m_checkForce3D, &QCheckBox::stateChanged, this, &zlWinDialogClampUpdate::onChangedForce3D);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogClampUpdate::onChangePartIndex);
    connect(m_comboForce, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogClampUpdate::onChangeForceIndex);
}

// Set mode leaves editedTerm null and writes nothing into the terms themselves. The caller picks
// up the result from termModified and fieldMaskChanged, and only the force controls and buttons
// are connected.
zlWinDialogClampUpdate::zlWinDialogClampUpdate(const QVector<zlThroughConnectionTerm*>& set, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setMode = true;
    terms = set;
    m_name->setText(zlJoinedTermNames(terms));
    m_name->setEnabled(false);
    zlSetWidgetsEnabled({m_comboPartPos, m_posX, m_posY, m_posZ}, false);

    QVector<const zlClampTerm*> clamps;
    // The set may hold other kinds of terms, and static_cast checks nothing, so the type test has
    // to come first.
    for (const zlThroughConnectionTerm* t : qAsConst(terms))
        if (t->type == zlTermClamp)
            clamps << static_cast<const zlClampTerm*>(t);
    // Null when the set holds no clamp, because value() returns a default pointer when out of
    // range. Both common flags then start false, which keeps the later expressions from
    // dereferencing it.
    const zlClampTerm* first = clamps.value(0);
    bool commonForce = first != nullptr;
    bool commonApplied = first != nullptr;
    for (const zlClampTerm* c : qAsConst(clamps)) {
        // The comparison is exact, without a tolerance, and concerns the force at index 0. Each
        // force is projected on its own clamp's normal, so clamps facing different ways can still
        // share a value.
        commonForce = commonForce && c->forceAt(0).dot(c->normal) == first->forceAt(0).dot(first->normal);
        commonApplied = commonApplied && c->forcePartIndex == first->forcePartIndex;
    }
    m_forceNormal->setText(commonForce ? zlFieldNumber(first->forceAt(0).dot(first->normal))
                                       : zlMixedValueText);
    zlSetWidgetsEnabled({m_force_X, m_force_Y, m_force_Z}, false);

    // The union of the clamps' parts. The working clamp lists only the parts whose force the user
    // changes, so that the command leaves the others as each clamp has them.
    m_comboForce->clear();
    for (const zlClampTerm* c : qAsConst(clamps)) {
        const QStringList names = zlPartNames(c->partIndices);
        for (int k = 0; k < names.size(); ++k) {
            if (zlComboHasText(m_comboForce, names.at(k)))
                continue;
            m_comboForce->addItem(names.at(k));
            // Filled in step with the combo box, so row i stands for part m_setParts[i]. Clamps on
            // parts {2, 5} and {5, 7}, with distinct names, give the rows 2, 5, 7.
            m_setParts.append(c->partIndices.at(k));
        }
    }
    // Typed values are stored as this normal times the number and read back by projecting on it
    // again, so it has to be set before updateSet or onChangeForceIndex runs.
    if (first)
        termModified.normal = first->normal;
    // The first clamp's parts were added first, so with distinct names its position index is also
    // a row number. The row is set before the signal is connected, so the force text chosen above
    // stays.
    m_comboForce->setCurrentIndex(
        commonApplied && first->forcePartIndex < m_comboForce->count() ? first->forcePartIndex : -1);
    // The baseline for updateSet while no part is chosen: a text equal to it counts as not edited.
    m_initialForceText = m_forceNormal->text();

    connectButtons();
    connect(m_comboForce, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogClampUpdate::onChangeForceIndex);
}

// Serves both directions, showing the mask when the dialog opens and reading it back in
// updateSingle, so a pair added here takes part in both. The onChanged slots name their flags
// separately.
std::vector<zlMaskBox> zlWinDialogClampUpdate::maskBoxes() const
{
    return {{m_checkName, zlFIELD_NAME},
            {m_checkPos, zlFIELD_POSITION},
            {m_checkDir, zlFIELD_DIRECTION},
            {m_checkForce3D, zlFIELD_FORCE_3D},
            {m_checkNormalForce, zlFIELD_CLAMP_FORCES}};
}

void zlWinDialogClampUpdate::connectButtons()
{
    connect(m_buttonUpdate, &QPushButton::pressed, this, &zlWinDialogClampUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogClampUpdate::onPressedRemove);
    connect(m_buttonOK, &QPushButton::pressed, this, &zlWinDialogClampUpdate::onPressedOK);
}

void zlWinDialogClampUpdate::onPressedUpdate()
{
    applyFields();
}

// True means that the dialog may close. Single mode without a term has nothing to write and also
// counts as success.
bool zlWinDialogClampUpdate::applyFields()
{
    if (setMode)
        return updateSet();
    return !editedTerm || updateSingle();
}

// Reads and checks the needed fields first and writes to the clamp only afterwards, so a refused
// number leaves it wholly unchanged. Keep new checks above the first assignment.
bool zlWinDialogClampUpdate::updateSingle()
{
    zlClampTerm* c = editedTerm;
    const int j = m_comboForce->currentIndex();
    const bool threeD = sceneIs3D();
    zlV3d point;
    zlV3d f;
    float normalForce = 0.0f;
    bool move = false;
    if (!zlReadMovePoint(m_comboPartPos, m_posX, m_posY, m_posZ, point, move))
        return false;
    // Only the field open for input is parsed, and only with a part chosen, so text in the closed
    // fields can't block the update.
    if (j >= 0 && (threeD ? !zlReadVector(m_force_X, m_force_Y, m_force_Z, kForce3DField, f)
                          : !zlFieldValue(m_forceNormal, kForceField, normalForce)))
        return false;
    c->name = m_name->text();
    zlV3d offset;
    if (move)
        zlMoveTermToPoint(*c, m_comboPartPos->currentIndex(), point, offset);
    if (j >= 0) {
        // This is the position within partIndices, not the part number.
        c->forcePartIndex = j;
        if (threeD) {
            m_forceNormal->setText(zlFieldNumber(f.length()));
        } else {
            // Outside 3D the force is rebuilt purely along the normal: 50 with normal (0, 0, 1)
            // gives (0, 0, 50), and any sideways component it had is dropped.
            f = c->normal * normalForce;
            zlShowVector(m_force_X, m_force_Y, m_force_Z, f);
        }
        // A clamp made without forces gets one zero force per part first.
        while (c->forces.size() < c->partIndices.size())
            c->forces.append(zlV3d());
        if (j < c->forces.size())
            c->forces[j] = f;
    }
    c->fieldMask = zlMaskOfCheckedBoxes(maskBoxes());
    return true;
}

// Collects the normal force on one part from every clamp that holds the part and has a force
// stored for it; other terms and clamps are passed over. The row is first turned into a part
// number, since the same part can sit at different positions in different clamps.
QString zlWinDialogClampUpdate::termsPartText(int i) const
{
    const int q = m_setParts.value(i, -1);
    QVector<float> values;
    for (const zlThroughConnectionTerm* t : qAsConst(terms)) {
        if (t->type != zlTermClamp)
            continue;
        const auto* c = static_cast<const zlClampTerm*>(t);
        const int l = c->partIndices.indexOf(q);
        if (l >= 0 && l < c->forces.size())
            values.append(c->forces.at(l).dot(c->normal));
    }
    return zlCommonValueText(values);
}

// Collects one part's typed force at a time into termModified, so several parts can be set by
// choosing a part, typing and pressing Update for each.
bool zlWinDialogClampUpdate::updateSet()
{
    const int i = m_comboForce->currentIndex();
    const QString text = m_forceNormal->text();
    const QString termsText = i >= 0 ? termsPartText(i) : m_initialForceText;
    // The mixed-value mark is no number, so it must count as not edited; otherwise zlFieldValue
    // would be asked to parse it.
    const bool edited = text != zlMixedValueText && text != termsText;
    float value = 0.0f;
    if (edited && !zlFieldValue(m_forceNormal, kForceField, value))
        return false;
    // A normal force typed for the chosen part; the command applies it along each clamp's own
    // normal. Typed back to what the clamps have, the part is left out again.
    if (i >= 0) {
        const int q = m_setParts.value(i, -1);
        // If the clamps share 50 and the user types 80, edited is true and normal * 80 is passed.
        // With 50 typed again, edited is false and the texts match, so the part's entry is
        // dropped.
        zlKeepTypedPartValue(termModified.partIndices, termModified.forces, q, edited, text == termsText,
                             termModified.normal * value);
        termModified.forcePartIndex = q;
    }
    // Worked out anew on each update, so it falls back to 0 once the last collected part value has
    // been taken out.
    fieldMaskChanged = termModified.partIndices.isEmpty() ? 0 : int(zlCommandModiFixtureSet::FIELD_FORCES);
    return true;
}

// Nothing is deleted here; the caller has to act on the result code. Fields typed but not applied
// are left out.
void zlWinDialogClampUpdate::onPressedRemove()
{
    done(zlFixtureDialogRemove);
}

// A refused number keeps the dialog open, so the user can correct it.
void zlWinDialogClampUpdate::onPressedOK()
{
    if (applyFields())
        done(zlFixtureDialogApply);
}

// Like the four slots after it, this writes the flag into the clamp as soon as the box is clicked,
// without waiting for Update or OK.
void zlWinDialogClampUpdate::onChangedName(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_NAME, state);
}

void zlWinDialogClampUpdate::onChangedPos(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_POSITION, state);
}

void zlWinDialogClampUpdate::onChangedDir(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_DIRECTION, state);
}

void zlWinDialogClampUpdate::onChangedNormalForce(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_CLAMP_FORCES, state);
}

void zlWinDialogClampUpdate::onChangedForce3D(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_FORCE_3D, state);
}

void zlWinDialogClampUpdate::onChangePartIndex(int i)
{
    if (editedTerm)
        zlShowStartPosition(*editedTerm, i, m_posX, m_posY, m_posZ);
}

// Replaces the force text with what is stored for the newly chosen part, so a value typed for the
// previous part is kept only if Update was pressed before the change.
void zlWinDialogClampUpdate::onChangeForceIndex(int i)
{
    if (!setMode) {
        if (!editedTerm)
            return;
        if (i >= 0 && i < editedTerm->forces.size()) {
            const zlV3d f = editedTerm->forces.at(i);
            zlShowVector(m_force_X, m_force_Y, m_force_Z, f);
            m_forceNormal->setText(zlFieldNumber(f.dot(editedTerm->normal)));
        } else {
            // A part with no stored force, or no chosen part, shows blank fields rather than
            // zeros.
            m_force_X->clear();
            m_force_Y->clear();
            m_force_Z->clear();
            m_forceNormal->clear();
        }
        return;
    }
    if (i < 0 || i >= m_setParts.size())
        return;
    // The force the user gave the part, else what the clamps have.
    const int e = termModified.partIndices.indexOf(m_setParts.at(i));
    // A value typed earlier comes back through the projection: with unit normal (0, 0, 1), a
    // stored (0, 0, 80) shows 80 again.
    m_forceNormal->setText(e >= 0 ? zlFieldNumber(termModified.forces.at(e).dot(termModified.normal))
                                  : termsPartText(i));
}
