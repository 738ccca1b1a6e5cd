// The fastening edit dialog.
#include "dialogs/fastening_dialog.h"

#include "dialogs/fixture_dialog_support.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"

namespace
{

// Type codes of the items of the type box.
int typeOfItem(int item)
{
    // Follows the order of kTypeItems. Anything but 1 and 2 gives the rivet, -1 included, so
    // callers test for an empty selection first.
    return item == 1 ? zlTermFastener : item == 2 ? zlTermDrill : zlTermRivet;
}

// typeOfItem and both constructors rely on these positions (0, 1, 2), so a change of order has to
// be made in all of them.
const QStringList kTypeItems{QStringLiteral("Rivet"), QStringLiteral("Fastener"), QStringLiteral("Drill")};

// The names of the number fields in the messages on text that is no number.
const QString kForceField = QStringLiteral("Force normal, daN");
const QString kDiameterField = QStringLiteral("D, mm");

} // namespace

// Fills the widgets from the term and connects the slots last, so filling does not write back into
// the term. Afterwards the name, position, direction and result boxes and the shown part change
// the term at once, while the texts, the type and the two force boxes wait for Update or OK.
zlWinDialogFFEUpdate::zlWinDialogFFEUpdate(zlFixtureTerm* term, QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    editedTerm = term;
    // Positions are only displayed here; they change with the chosen part and are not read back.
    zlSetWidgetsEnabled({m_posX, m_posY, m_posZ}, false);
    m_name->setText(term->name);
    m_comboType->addItems(kTypeItems);
    m_comboType->setCurrentIndex(term->type == zlTermDrill ? 2 : term->type == zlTermFastener ? 1 : 0);

    const zlNetScene* scene = zlFixtureDialogScene();
    // The part names come from the hole the term sits in. Without a scene or a hole both part
    // boxes stay empty and no start position is shown.
    const zlHoleTerm* hole = scene ? scene->hole(term->holeIndex) : nullptr;
    const QStringList holeParts = hole ? zlPartNames(hole->partIndices) : QStringList();
    m_comboPartPos->clear();
    m_comboPartPos->addItems(holeParts);
    m_comboPartPos->setCurrentIndex(term->shownPartIndex);
    if (!holeParts.isEmpty()) {
        // An index outside the list, such as 3 with two parts, shows the position of the first
        // part.
        const int i =
            term->shownPartIndex >= 0 && term->shownPartIndex < holeParts.size() ? term->shownPartIndex : 0;
        zlShowStartPosition(*term, i, m_posX, m_posY, m_posZ);
    }
    zlShowVector(m_dirX, m_dirY, m_dirZ, term->normal);

    // A drill has a list of normal forces, and the drill box picks the one shown; the other types
    // have one normal force and a force vector.
    if (term->type == zlTermDrill) {
        auto* drill = static_cast<zlDrillTerm*>(term);
        m_comboPartToDrill->clear();
        m_comboPartToDrill->addItems(holeParts);
        // The box and the force field start on the same part: partIndex when it is one of the
        // listed positions, else the first.
        const int first = drill->partIndex >= 0 && drill->partIndex < holeParts.size() ? drill->partIndex : 0;
        m_comboPartToDrill->setCurrentIndex(holeParts.isEmpty() ? -1 : first);
        // The force list can be shorter than the hole's part list, so the index is tested against
        // it separately.
        if (first < drill->normalForces.size())
            showDrillForce(drill->normalForces.at(first), drill->normal);
    } else {
        m_forceNormal->setText(zlFieldNumber(term->forceN));
        zlShowVector(m_forceX, m_forceY, m_forceZ, zlV3d(term->forceX, term->forceY, term->forceZ));
    }
    if (hole)
        m_holeName->setText(hole->name);
    m_D->setText(zlFieldNumber(term->diameter));

    zlCheckMaskBoxes(maskBoxes(), term->fieldMask);

    connectButtons();
    connect(m_checkName, &QCheckBox::stateChanged, this, &zlWinDialogFFEUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &zlWinDialogFFEUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &zlWinDialogFFEUpdate::onChangedDir);
    connect(m_checkResult, &QCheckBox::stateChanged, this, &zlWinDialogFFEUpdate::onChangedResult);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogFFEUpdate::onChangePartIndex);
    connect(m_comboPartToDrill, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogFFEUpdate::onChangeDrillIndex);
}

zlWinDialogFFEUpdate::zlWinDialogFFEUpdate(const QVector<zlThroughConnectionTerm*>& set, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setMode = true;
    terms = set;
    m_name->setText(zlJoinedTermNames(terms));
    m_name->setEnabled(false);

    QVector<zlFixtureTerm*> fixtures;
    // The casts are unchecked, so the caller must pass only terms that are zlFixtureTerm objects.
    for (zlThroughConnectionTerm* t : terms)
        fixtures << static_cast<zlFixtureTerm*>(t);
    bool commonForce = true;
    bool commonType = true;
    bool commonD = true;
    bool commonShowForce = true;
    bool commonShowResult = true;
    // Null for an empty set. The loop then does not run, the flags stay true, and the tests of
    // first below are what prevent a null access.
    const zlFixtureTerm* first = fixtures.value(0);
    for (const zlFixtureTerm* t : qAsConst(fixtures)) {
        commonForce = commonForce && t->forceN == first->forceN;
        commonType = commonType && t->type == first->type;
        commonD = commonD && t->diameter == first->diameter;
        // Only this one bit is compared, so terms that differ in other flags still count as
        // agreeing.
        commonShowForce = commonShowForce &&
                          (t->fieldMask & zlFIELD_NORMAL_FORCE) == (first->fieldMask & zlFIELD_NORMAL_FORCE);
        commonShowResult =
            commonShowResult && (t->fieldMask & zlFIELD_RESULT) == (first->fieldMask & zlFIELD_RESULT);
    }
    m_forceNormal->setText(first && commonForce ? zlFieldNumber(first->forceN) : zlMixedValueText);
    zlSetWidgetsEnabled({m_comboPartPos, m_posX, m_posY, m_posZ}, false);

    m_comboType->addItems(kTypeItems);
    // A mixed set starts with no type selected. A common rivet type needs no branch, because
    // adding items to an empty box makes item 0 current.
    if (!first || !commonType)
        m_comboType->setCurrentIndex(-1);
    else if (first->type == zlTermFastener)
        m_comboType->setCurrentIndex(1);
    else if (first->type == zlTermDrill)
        m_comboType->setCurrentIndex(2);
    m_D->setText(first && commonD ? zlFieldNumber(first->diameter) : zlMixedValueText);

    // The union of the drills' parts. The working term lists only the parts whose force the user
    // changes, so that the command leaves the others as each drill has them.
    m_comboPartToDrill->clear();
    for (const zlFixtureTerm* t : qAsConst(fixtures)) {
        if (t->type != zlTermDrill)
            continue;
        const auto* drill = static_cast<const zlDrillTerm*>(t);
        const QStringList names = zlPartNames(drill->partIndices);
        // Box items and m_setParts grow together, so item i stands for part m_setParts[i]. Drills
        // with parts [4, 7] and [7, 9] give the list [4, 7, 9] when the names differ; parts with
        // equal names share one item under the first index met.
        for (int k = 0; k < names.size(); ++k) {
            if (zlComboHasText(m_comboPartToDrill, names.at(k)))
                continue;
            m_comboPartToDrill->addItem(names.at(k));
            m_setParts.append(drill->partIndices.at(k));
        }
    }
    // With no part selected, the force field stands for the normal force of the whole set;
    // selecting a part changes its meaning to that part's force.
    m_comboPartToDrill->setCurrentIndex(-1);

    // A mixed flag starts unchecked, just like one that is clear in all terms; only a departure
    // from this start counts as a change.
    m_checkForceNormal->setChecked(first && commonShowForce && (first->fieldMask & zlFIELD_NORMAL_FORCE));
    m_checkResult->setChecked(first && commonShowResult && (first->fieldMask & zlFIELD_RESULT));
    // Recorded once all fields are filled, since any later difference is taken for an edit by the
    // user.
    m_initialForceText = m_forceNormal->text();
    m_initialDText = m_D->text();
    m_initialTypeItem = m_comboType->currentIndex();
    m_initialForceBox = m_checkForceNormal->isChecked();
    m_initialResultBox = m_checkResult->isChecked();
    termModified.fieldMask = zlMaskOfCheckedBoxes(groupBoxes());

    connect(m_checkForceNormal, &QCheckBox::stateChanged, this,
            &zlWinDialogFFEUpdate::onChangedGroupForceNormal);
    connect(m_checkResult, &QCheckBox::stateChanged, this, &zlWinDialogFFEUpdate::onChangedGroupResult);
    connectButtons();
    connect(m_comboPartToDrill, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogFFEUpdate::onChangeDrillIndex);
}

// The same pairs serve to check the boxes and to read them back, so both directions agree on which
// box means which bit.
std::vector<zlMaskBox> zlWinDialogFFEUpdate::maskBoxes() const
{
    return {{m_checkName, zlFIELD_NAME},        {m_checkPos, zlFIELD_POSITION},
            {m_checkDir, zlFIELD_DIRECTION},    {m_checkForceNormal, zlFIELD_NORMAL_FORCE},
            {m_checkForce3D, zlFIELD_FORCE_3D}, {m_checkResult, zlFIELD_RESULT}};
}

std::vector<zlMaskBox> zlWinDialogFFEUpdate::groupBoxes() const
{
    return {{m_checkForceNormal, zlFIELD_NORMAL_FORCE}, {m_checkResult, zlFIELD_RESULT}};
}

void zlWinDialogFFEUpdate::connectButtons()
{
    connect(m_buttonUpdate, &QPushButton::pressed, this, &zlWinDialogFFEUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogFFEUpdate::onPressedRemove);
    connect(m_buttonOK, &QPushButton::pressed, this, &zlWinDialogFFEUpdate::onPressedOK);
}

// The vector is the normal scaled by the force: 10 along (0, 0, 1) shows 0, 0, 10.
void zlWinDialogFFEUpdate::showDrillForce(float v, const zlV3d& normal)
{
    m_forceNormal->setText(zlFieldNumber(v));
    zlShowVector(m_forceX, m_forceY, m_forceZ, normal * v);
}

void zlWinDialogFFEUpdate::onPressedUpdate()
{
    applyFields();
}

bool zlWinDialogFFEUpdate::applyFields()
{
    if (setMode)
        return updateSet();
    return !editedTerm || updateSingle();
}

// Both numbers are read before the first assignment, so a refused field leaves the term's values
// as they were. A negative diameter is refused.
bool zlWinDialogFFEUpdate::updateSingle()
{
    float forceN = 0.0f;
    float diameter = 0.0f;
    if (!zlFieldValue(m_forceNormal, kForceField, forceN) ||
        !zlFieldValue(m_D, kDiameterField, diameter, 0.0))
        return false;
    zlFixtureTerm* t = editedTerm;
    t->name = m_name->text();
    t->forceN = forceN;
    const zlV3d force = t->normal * t->forceN;
    // This tests the type the term had before the type box is applied below. A drill being turned
    // into a rivet thus still stores the typed force for its selected part, and the type changes
    // afterwards.
    if (t->type == zlTermDrill) {
        zlShowVector(m_forceX, m_forceY, m_forceZ, force);
        auto* drill = static_cast<zlDrillTerm*>(t);
        const int i = m_comboPartToDrill->currentIndex();
        if (i >= 0 && i < drill->normalForces.size())
            drill->normalForces[i] = t->forceN;
    } else {
        t->setForce(force);
        zlShowVector(m_forceX, m_forceY, m_forceZ, force);
    }
    t->diameter = diameter;
    // The mask is rebuilt from the listed boxes alone, which drops the bits that have no box; the
    // type bit is one of them and is set again below.
    t->fieldMask = zlMaskOfCheckedBoxes(maskBoxes());
    if (m_comboType->currentIndex() >= 0)
        t->type = typeOfItem(m_comboType->currentIndex());
    t->fieldMask |= zlFIELD_TYPE;
    return true;
}

QString zlWinDialogFFEUpdate::termsPartText(int i) const
{
    const int p = m_setParts.value(i, -1);
    QVector<float> values;
    for (const zlThroughConnectionTerm* t : qAsConst(terms)) {
        if (t->type != zlTermDrill)
            continue;
        const auto* drill = static_cast<const zlDrillTerm*>(t);
        const int k = drill->partIndices.indexOf(p);
        if (k >= 0 && k < drill->normalForces.size())
            values.append(drill->normalForces.at(k));
    }
    return zlCommonValueText(values);
}

// Gathers the edits without touching the terms. It may run several times, for Update and again for
// OK, so forces taken over earlier for other parts stay in termModified.
bool zlWinDialogFFEUpdate::updateSet()
{
    // Only fields whose text differs from what the terms gave them count as changed.
    const int i = m_comboPartToDrill->currentIndex();
    const QString forceText = m_forceNormal->text();
    // The text to compare with depends on what the field currently stands for: the selected part's
    // force in the drills, or the starting force of the set.
    const QString termsForceText = i >= 0 ? termsPartText(i) : m_initialForceText;
    const bool forceEdited = forceText != zlMixedValueText && forceText != termsForceText;
    const bool dEdited = m_D->text() != zlMixedValueText && m_D->text() != m_initialDText;
    float force = 0.0f;
    float diameter = 0.0f;
    if ((forceEdited && !zlFieldValue(m_forceNormal, kForceField, force)) ||
        (dEdited && !zlFieldValue(m_D, kDiameterField, diameter, 0.0)))
        return false;

    if (i >= 0) {
        // A force of the chosen part: kept until the part's force is typed back.
        zlKeepTypedPartValue(termModified.partIndices, termModified.normalForces, m_setParts.value(i, -1),
                             forceEdited, forceText == termsForceText, force);
    } else {
        // Updated only while no part is selected, so a force taken over for the whole set stays
        // recorded when a part is selected later.
        m_forceNChanged = forceEdited;
        if (forceEdited)
            termModified.forceN = force;
    }
    if (dEdited)
        termModified.diameter = diameter;

    // Rebuilt from zero on each run, so a diameter or type set back to its start between two
    // updates loses its bit again.
    fieldMaskChanged = 0;
    if (m_forceNChanged || !termModified.partIndices.isEmpty())
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_FORCES;
    if (dEdited)
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_DIAMETER;
    const int item = m_comboType->currentIndex();
    // In a mixed set the start is -1, so selecting any type counts as a change. termModified.type
    // means something only when the type bit is set.
    if (item >= 0 && item != m_initialTypeItem) {
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_TYPE;
        termModified.type = typeOfItem(item);
    }
    // Only the fact of a change is noted here; the new state is already in termModified.fieldMask
    // through the group slots. Toggling a box twice cancels out.
    if (m_checkForceNormal->isChecked() != m_initialForceBox)
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_SHOW_FORCE;
    if (m_checkResult->isChecked() != m_initialResultBox)
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_SHOW_RESULT;
    return true;
}

void zlWinDialogFFEUpdate::onPressedOK()
{
    // A refused number keeps the dialog open so that the user can correct it.
    if (applyFields())
        done(zlFixtureDialogApply);
}

void zlWinDialogFFEUpdate::onPressedRemove()
{
    // The fields are not read, so an invalid number does not stop the removal.
    done(zlFixtureDialogRemove);
}

// Changes the term's flag at once, without waiting for Update. The position, direction and result
// slots work the same way.
void zlWinDialogFFEUpdate::onChangedName(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_NAME, state);
}

void zlWinDialogFFEUpdate::onChangedPos(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_POSITION, state);
}

void zlWinDialogFFEUpdate::onChangedDir(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_DIRECTION, state);
}

void zlWinDialogFFEUpdate::onChangedResult(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_RESULT, state);
}

// In set mode the flag goes into the working term instead of the terms; updateSet decides whether
// it counts as changed.
void zlWinDialogFFEUpdate::onChangedGroupForceNormal(int state)
{
    zlApplyCheckState(termModified.fieldMask, zlFIELD_NORMAL_FORCE, state);
}

void zlWinDialogFFEUpdate::onChangedGroupResult(int state)
{
    zlApplyCheckState(termModified.fieldMask, zlFIELD_RESULT, state);
}

void zlWinDialogFFEUpdate::onChangePartIndex(int i)
{
    if (!editedTerm)
        return;
    zlShowStartPosition(*editedTerm, i, m_posX, m_posY, m_posZ);
    // Only an index inside the term's own part list is remembered, so a cleared selection (-1)
    // leaves the previous one in place.
    if (i >= 0 && i < editedTerm->partIndices.size())
        editedTerm->shownPartIndex = i;
}

// Replaces the force text with that of the newly selected part. In set mode a force typed for the
// previous part is kept only if Update took it over before the switch.
void zlWinDialogFFEUpdate::onChangeDrillIndex(int i)
{
    if (!setMode) {
        if (!editedTerm || editedTerm->type != zlTermDrill)
            return;
        const auto* drill = static_cast<const zlDrillTerm*>(editedTerm);
        if (i >= 0 && i < drill->normalForces.size())
            showDrillForce(drill->normalForces.at(i), drill->normal);
        return;
    }
    if (i < 0 || i >= m_setParts.size())
        return;
    // The force the user gave the part, else what the drills have.
    const int k = termModified.partIndices.indexOf(m_setParts.at(i));
    m_forceNormal->setText(k >= 0 ? zlFieldNumber(termModified.normalForces.at(k)) : termsPartText(i));
}
