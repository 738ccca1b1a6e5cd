// The hole edit dialog.
#include "dialogs/hole_dialog.h"

#include "dialogs/fixture_dialog_support.h"
#include "script/edit_commands.h"

namespace
{

// The names of the number fields in the messages on text that is no number.
const QString kDiameterField = QStringLiteral("D, mm");

// The flags of the hole's check boxes: show the name, the position, the direction.
constexpr int32_t kShownFlags = zlFIELD_NAME | zlFIELD_POSITION | zlFIELD_DIRECTION;

} // namespace

// Single mode works directly on the given hole, which must outlive the dialog. The normal is
// turned back to x, y, z for display: a stored (0, 0, 1) shows as direction (1, 0, 0). The fields
// are filled before their signals are connected, so that filling them does not run the slots that
// write to the hole or reload the start position.
zlWinDialogHoleUpdate::zlWinDialogHoleUpdate(zlHoleTerm* hole, QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    editedTerm = hole;
    m_name->setText(hole->name);
    zlFillPositionFields(*hole, m_comboPartPos, m_posX, m_posY, m_posZ);
    // A hole stores its normal as (y, z, x).
    zlShowVector(m_dirX, m_dirY, m_dirZ, zlV3d(hole->normal.z, hole->normal.x, hole->normal.y));
    m_D->setText(zlFieldNumber(hole->size));
    zlCheckMaskBoxes(
        {{m_checkName, zlFIELD_NAME}, {m_checkPos, zlFIELD_POSITION}, {m_checkDir, zlFIELD_DIRECTION}},
        hole->fieldMask);
    // The check box slots overwrite fieldMask directly, so this snapshot is what lets updateSingle
    // tell whether the flags differ from those at the start.
    m_initialFlags = hole->fieldMask & kShownFlags;
    if (hole->perforationStructure)
        connect(m_buttonClear, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedClear);
    else
        m_buttonClear->setEnabled(false);

    connect(m_buttonUpdate, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedRemove);
    connect(m_checkName, &QCheckBox::stateChanged, this, &zlWinDialogHoleUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &zlWinDialogHoleUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &zlWinDialogHoleUpdate::onChangedDir);
    connect(m_name, &QLineEdit::editingFinished, this, &zlWinDialogHoleUpdate::onEditFinishName);
    connect(m_posX, &QLineEdit::editingFinished, this, &zlWinDialogHoleUpdate::onEditFinishPosX);
    connect(m_posY, &QLineEdit::editingFinished, this, &zlWinDialogHoleUpdate::onEditFinishPosY);
    connect(m_posZ, &QLineEdit::editingFinished, this, &zlWinDialogHoleUpdate::onEditFinishPosZ);
    connect(m_D, &QLineEdit::editingFinished, this, &zlWinDialogHoleUpdate::onEditFinishD);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogHoleUpdate::onChangePartIndex);
}

// Set mode leaves editedTerm null and collects just a common diameter and the Clear request. The
// terms are cast to zlHoleTerm without a check, so the caller must pass nothing but holes.
zlWinDialogHoleUpdate::zlWinDialogHoleUpdate(const QVector<zlThroughConnectionTerm*>& holes, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    setMode = true;
    terms = holes;
    m_name->setText(zlJoinedTermNames(terms));
    zlSetWidgetsEnabled({m_comboPartPos, m_posX, m_posY, m_posZ}, false);

    // value(0) gives null for an empty list. commonSize then starts false, the mixed-value text is
    // shown and first is not dereferenced.
    const auto* first = static_cast<const zlHoleTerm*>(terms.value(0));
    bool commonSize = first != nullptr;
    bool anyFixture = false;
    // Sizes 3, 3 and 4 leave commonSize false. A single hole with a perforation structure is
    // enough to keep Clear usable.
    for (const zlThroughConnectionTerm* t : qAsConst(terms)) {
        const auto* h = static_cast<const zlHoleTerm*>(t);
        commonSize = commonSize && h->size == first->size;
        anyFixture = anyFixture || h->perforationStructure;
    }
    m_D->setText(commonSize ? zlFieldNumber(first->size) : zlMixedValueText);
    if (anyFixture)
        connect(m_buttonClear, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedClear);
    else
        m_buttonClear->setEnabled(false);
    connect(m_buttonUpdate, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &zlWinDialogHoleUpdate::onPressedRemove);
}

void zlWinDialogHoleUpdate::onPressedUpdate()
{
    // In set mode the holes themselves are not written: the new size goes to termModified and the
    // mask says whether it counts. If the mixed-value text still stands in the field, no size was
    // typed and the mask stays 0.
    if (setMode) {
        float value = 0.0f;
        const bool typed = m_D->text() != zlMixedValueText;
        if (typed && !zlFieldValue(m_D, kDiameterField, value, 0.0))
            return;
        fieldMaskChanged = 0;
        if (typed) {
            bool differs = false;
            // One hole with another size is enough. Typing 3 for holes of 3, 3 and 4 sets the
            // diameter flag, while typing 3 for holes that are all 3 reports no change.
            for (const zlThroughConnectionTerm* t : qAsConst(terms))
                differs = differs || static_cast<const zlHoleTerm*>(t)->size != value;
            if (differs) {
                fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_DIAMETER;
                termModified.size = value;
            }
        }
    } else if (editedTerm && !updateSingle()) {
        return;
    }
    // Reached also when nothing changed, so fieldMaskChanged, not the result code, tells whether
    // there is something to apply. A refused number returns earlier and keeps the dialog open.
    done(zlFixtureDialogApply);
}

bool zlWinDialogHoleUpdate::updateSingle()
{
    zlHoleTerm* h = editedTerm;
    float size = 0.0f;
    zlV3d point;
    bool move = false;
    // Both reads come before the first write to the hole, so a bad coordinate cannot leave a new
    // name or size behind.
    if (!zlFieldValue(m_D, kDiameterField, size, 0.0) ||
        !zlReadMovePoint(m_comboPartPos, m_posX, m_posY, m_posZ, point, move))
        return false;
    fieldMaskChanged = 0;
    if (m_name->text() != h->name) {
        h->name = m_name->text();
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_NAME;
    }
    if (size != h->size) {
        h->size = size;
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_DIAMETER;
    }
    // The check boxes changed the copy's flags at once; the command takes them over.
    if ((h->fieldMask & kShownFlags) != m_initialFlags)
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_HOLE_FLAGS;
    // From here on just the move is left. If it is not asked for or zlMoveTermToPoint declines it,
    // the result is still true, because the name, size and flag changes above stand.
    if (!move)
        return true;
    zlV3d d;
    if (!zlMoveTermToPoint(*h, m_comboPartPos->currentIndex(), point, d))
        return true;
    // A move that ends where it began yields a zero d and sets no position flag.
    if (d != zlV3d())
        fieldMaskChanged |= zlCommandModiFixtureSet::FIELD_POSITIONS;
    // Orientation translations are stored as (y, z, x).
    for (zlMatrix4f& m : h->orientations) {
        // The shift is applied in the stored axis order. For d = (1, 2, 3), elements 12, 13 and 14
        // grow by 2, 3 and 1.
        m.m[12] += d.y;
        m.m[13] += d.z;
        m.m[14] += d.x;
    }
    return true;
}

// Closes with a result code and neither reads the fields nor touches the term. Check box changes
// made before this are already in the edited hole.
void zlWinDialogHoleUpdate::onPressedRemove()
{
    done(zlFixtureDialogRemove);
}

// Like removal, this hands back just a code. The typed name, size and position are not read.
void zlWinDialogHoleUpdate::onPressedClear()
{
    done(zlFixtureDialogClearHole);
}

// Writes the flag into the hole at once, without waiting for Update. updateSingle later compares
// the flags with m_initialFlags to report the change; toggling a box twice therefore reports
// nothing.
void zlWinDialogHoleUpdate::onChangedName(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_NAME, state);
}

void zlWinDialogHoleUpdate::onChangedPos(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_POSITION, state);
}

void zlWinDialogHoleUpdate::onChangedDir(int state)
{
    if (editedTerm)
        zlApplyCheckState(editedTerm->fieldMask, zlFIELD_DIRECTION, state);
}

// Shows the start position that belongs to the chosen part. The hole is not moved until
// updateSingle reads these fields.
void zlWinDialogHoleUpdate::onChangePartIndex(int i)
{
    if (editedTerm)
        zlShowStartPosition(*editedTerm, i, m_posX, m_posY, m_posZ);
}
