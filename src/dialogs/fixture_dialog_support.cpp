// Shared pieces of the fixture edit dialogs.
#include "dialogs/fixture_dialog_support.h"

#include "dialogs/number_field.h"

#include "calc/fixture_terms.h"
#include "foundation/complex_node.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

// Fills, reads and compares the widgets of the fixture edit dialogs. Numbers reach the fields
// through one format and come back through zlFieldValue, whose refusal stops the vector and point
// readers before they store anything. The scene is fetched from the main window on each use, and
// without one the helpers give empty names, -1 or false. Names are listed in the order of the part
// indices, so a position in a part box filled here also indexes the term's part list.
const QString zlMixedValueText = QStringLiteral("???");

zlNetScene* zlFixtureDialogScene()
{
    zlWinMain* window = zlWinMain::instance();
    return window ? window->scene() : nullptr;
}

QString zlFieldNumber(float value)
{
    // The text can be coarser than the value: 1234567 becomes "1.23457e+06", so reading a field
    // back need not give the same number.
    return QString::number(value, 'g', 6);
}

bool zlFieldValue(const QLineEdit* field, const QString& name, float& value, double low, double high)
{
    return zlReadNumber(field->text(), name, value, low, high);
}

void zlShowVector(QLineEdit* x, QLineEdit* y, QLineEdit* z, const zlV3d& v)
{
    x->setText(zlFieldNumber(v.x));
    y->setText(zlFieldNumber(v.y));
    z->setText(zlFieldNumber(v.z));
}

bool zlReadVector(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z, const QString& name, zlV3d& v)
{
    // Read into a local first, so a refused z does not leave v with a new x and y.
    zlV3d read;
    if (!zlFieldValue(x, name + QStringLiteral(" x"), read.x) ||
        !zlFieldValue(y, name + QStringLiteral(" y"), read.y) ||
        !zlFieldValue(z, name + QStringLiteral(" z"), read.z))
        return false;
    v = read;
    return true;
}

bool zlReadMovePoint(const QComboBox* box, const QLineEdit* x, const QLineEdit* y, const QLineEdit* z,
                     zlV3d& point, bool& move)
{
    // Empty fields stand for a part without a start position: nothing to move.
    move = box->count() > 0 && !(x->text().isEmpty() && y->text().isEmpty() && z->text().isEmpty());
    // Nothing to move counts as success and leaves point untouched. If only some fields are empty,
    // move is true and the empty one is refused as no number.
    return !move || zlReadVector(x, y, z, QStringLiteral("Position (x,y,z),mm"), point);
}

QStringList zlPartNames(const QVector<int32_t>& parts)
{
    const zlNetScene* scene = zlFixtureDialogScene();
    QStringList names;
    // Adds one name per index even without a scene, because callers use a name's position to index
    // the part list.
    for (int32_t p : parts)
        names << (scene ? scene->partName(p) : QString());
    return names;
}

int zlPartIndexByName(const QString& name)
{
    const zlNetScene* scene = zlFixtureDialogScene();
    return scene ? scene->groupIndexByName(name) : -1;
}

QString zlJoinedTermNames(const QVector<zlThroughConnectionTerm*>& terms)
{
    QStringList names;
    for (const zlThroughConnectionTerm* t : terms)
        names << t->name;
    return names.join(QStringLiteral(", "));
}

void zlApplyCheckState(int32_t& mask, int bit, int state)
{
    // With mask 5 and bit 4, unchecking gives 1 and checking again gives 5.
    if (state == Qt::Checked)
        mask |= bit;
    else if (state == Qt::Unchecked)
        mask &= ~bit;
}

void zlCheckMaskBoxes(const std::vector<zlMaskBox>& boxes, int32_t mask)
{
    for (const zlMaskBox& b : boxes)
        b.box->setChecked(mask & b.bit);
}

int32_t zlMaskOfCheckedBoxes(const std::vector<zlMaskBox>& boxes)
{
    // Starts from zero, so bits without a listed box are absent from the result and the caller has
    // to add those it needs.
    int32_t mask = 0;
    for (const zlMaskBox& b : boxes)
        if (b.box->isChecked())
            mask |= b.bit;
    return mask;
}

void zlSetWidgetsEnabled(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

QString zlCommonValueText(const QVector<float>& values)
{
    for (float v : values)
        if (v != values.first())
            return zlMixedValueText;
    return zlFieldNumber(values.value(0, 0.0f));
}

bool zlComboHasText(const QComboBox* box, const QString& text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void zlShowStartPosition(const zlThroughConnectionTerm& term, int i, QLineEdit* x, QLineEdit* y, QLineEdit* z)
{
    if (i >= 0 && i < term.startPositions.size()) {
        zlShowVector(x, y, z, term.startPositions.at(i));
    } else {
        // Clearing removes the position of the part shown before; zlReadMovePoint takes three
        // empty fields as nothing to move.
        x->clear();
        y->clear();
        z->clear();
    }
}

void zlFillPositionFields(const zlThroughConnectionTerm& term, QComboBox* box, QLineEdit* x, QLineEdit* y,
                          QLineEdit* z)
{
    box->clear();
    box->addItems(zlPartNames(term.partIndices));
    if (term.partIndices.isEmpty())
        return;
    const int i =
        term.shownPartIndex >= 0 && term.shownPartIndex < term.partIndices.size() ? term.shownPartIndex : 0;
    box->setCurrentIndex(i);
    zlShowStartPosition(term, i, x, y, z);
}

bool zlMoveTermToPoint(zlThroughConnectionTerm& term, int a, const zlV3d& point, zlV3d& offset)
{
    // Reset before any test, so the caller gets a zero offset when the move is refused.
    offset = zlV3d();
    const zlNetScene* scene = zlFixtureDialogScene();
    if (!scene || a < 0 || a >= term.partIndices.size() || a >= term.startPositions.size())
        return false;
    const int part = term.partIndices.at(a);
    QVector<int> keys;
    // The index is tested before it reaches the partItems array; for a part out of range the key
    // list stays empty.
    if (part >= 0 && part < zlNetScene::maxParts)
        for (int32_t k : scene->partItems[part].keys)
            keys << k;
    float value = 0.0f;
    // Only the success of the query matters, as proof that the point was located; the gap value is
    // not used.
    if (!scene->gapAtPoint(part, keys, point, zlComplexNode::kindGap, value, -1))
        return false;
    // Computed before the loops, which change the start position it is taken from. A start of (1,
    // 0, 0) and a point of (3, 0, 0) shift every start and end by (2, 0, 0), so the term keeps its
    // shape.
    offset = point - term.startPositions.at(a);
    for (zlV3d& p : term.startPositions)
        p += offset;
    for (zlV3d& p : term.endPositions)
        p += offset;
    return true;
}
