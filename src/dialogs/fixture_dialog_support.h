// What the four fixture edit dialogs share: their result codes, the number format of their
// fields, the part boxes and the move of a term to a point typed into its position fields.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QVector>

#include <cfloat>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;
class zlNetScene;
class zlThroughConnectionTerm;

// What exec() of a fixture edit dialog returns.
enum zlFixtureDialogResult {
    zlFixtureDialogClosed = 0,
    zlFixtureDialogRemove = 1,
    zlFixtureDialogApply = 2,
    zlFixtureDialogClearHole = 3,
};

// The text of a value that differs across a set of terms.
extern const QString zlMixedValueText;

// The scene of the main window; null without a window.
zlNetScene* zlFixtureDialogScene();

// Six significant digits, as printf "%g".
QString zlFieldNumber(float value);
// The field's text as a number from low to high; anything else is refused with a warning that
// names the field, and gives false with the value untouched.
bool zlFieldValue(const QLineEdit* field, const QString& name, float& value, double low = -FLT_MAX,
                  double high = FLT_MAX);
void zlShowVector(QLineEdit* x, QLineEdit* y, QLineEdit* z, const zlV3d& v);
// The three fields as a vector, each read as zlFieldValue does under the name and " x", " y",
// " z"; false, with v untouched, when one is refused.
bool zlReadVector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z, const QString& name, zlV3d& v);
// The point typed into the position fields of the clamp, hole and probe dialogs: move tells
// whether there is one (the box lists parts and the fields are not all empty); false when a
// field is refused.
bool zlReadMovePoint(const QComboBox* box, const QLineEdit* x, const QLineEdit* y, const QLineEdit* z,
                     zlV3d& point, bool& move);
// The scene's name of each part index, in order; empty names without a scene.
QStringList zlPartNames(const QVector<int32_t>& parts);
// The scene part index of a part name; -1 when none.
int zlPartIndexByName(const QString& name);
// The names of the terms joined by ", ".
QString zlJoinedTermNames(const QVector<zlThroughConnectionTerm*>& terms);
// Sets (state 2) or clears (state 0) the bit in mask; other states change nothing.
void zlApplyCheckState(int32_t& mask, int bit, int state);
// A check box and the field-mask bit it stands for.
struct zlMaskBox {
    QCheckBox* box;
    int bit;
};
// Checks each box whose bit is set in mask, unchecks the others.
void zlCheckMaskBoxes(const std::vector<zlMaskBox>& boxes, int32_t mask);
// The bits of the checked boxes.
int32_t zlMaskOfCheckedBoxes(const std::vector<zlMaskBox>& boxes);
void zlSetWidgetsEnabled(std::initializer_list<QWidget*> widgets, bool enabled);

// What a set dialog shows for a value the terms of the set contribute: the common value, "???"
// when two differ, 0 when no term contributes.
QString zlCommonValueText(const QVector<float>& values);

// A per-part value typed in a set dialog, kept in the working term's parallel lists: added or
// replaced when edited, dropped again when typed back to what the terms have.
template <class T>
void zlKeepTypedPartValue(QVector<int32_t>& parts, QVector<T>& values, int32_t part, bool edited,
                          bool typedBack, const T& value)
{
    const int k = parts.indexOf(part);
    if (edited && k >= 0) {
        values[k] = value;
    } else if (edited) {
        parts.append(part);
        values.append(value);
    } else if (k >= 0 && typedBack) {
        parts.remove(k);
        values.remove(k);
    }
}

// Whether the box lists the text exactly (case-sensitive).
bool zlComboHasText(const QComboBox* box, const QString& text);

// Fills the part box with the term's parts; with parts, the item of shownPartIndex (0 when it
// is outside the list) becomes current and the fields show its start position, when the term
// has one.
void zlFillPositionFields(const zlThroughConnectionTerm& term, QComboBox* box, QLineEdit* x, QLineEdit* y,
                          QLineEdit* z);
// Entry i of the term's start positions in the fields; empty fields when the term lacks it.
void zlShowStartPosition(const zlThroughConnectionTerm& term, int i, QLineEdit* x, QLineEdit* y,
                         QLineEdit* z);

// Moves every start and end position of the term by point minus the start position of the
// part at position a of its part list, when the scene locates the point on a calculation net of
// that part. offset receives the move; false (nothing moved) when the point is not located or a
// lies outside the term's lists.
bool zlMoveTermToPoint(zlThroughConnectionTerm& term, int a, const zlV3d& point, zlV3d& offset);
