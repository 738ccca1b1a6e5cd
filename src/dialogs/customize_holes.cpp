// The holes page: the scales rebuild and redraw at once; Move shifts the selected holes.
#include "dialogs/customize_holes.h"
#include "dialogs/customize_access.h"

#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "scene/net_scene.h"
#include "script/edit_commands.h"

#include <QUndoStack>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

// Shows the scene's two glyph scales and its parts, and turns edits on the page into scene
// changes. A new scale goes straight to the scene, the host is told that the project changed, and
// the view is redrawn. Move passes the chosen part and the shift to moveSelectedHoles, which works
// out new positions on copies and lets undo commands carry them into the scene. The slots that
// need the scene look it up anew, as there may be none.
zlCustomizeHoles::zlCustomizeHoles()
{
    setupUi(this);
    zlNetScene* s = zlCustomizeScene();
    m_spinScale->setValue(s ? double(s->holeScale) : 0.6);
    m_fastScale->setValue(s ? double(s->fastenerScale) : 0.6);
    m_shift = 0.0;
    m_moveHoles->setValue(0.0);
    connect(m_spinScale, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeHoles::onChangedScale);
    connect(m_fastScale, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeHoles::onChangedFastScale);
    connect(m_comboPart, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlCustomizeHoles::onChangedPartId);
    connect(m_moveButton, &QPushButton::pressed, this, &zlCustomizeHoles::onMoveHoles);
    if (s)
        for (int part = 0; part < s->project.partCount; ++part)
            m_comboPart->addItem(s->partName(part));
    // Adding the first item to an empty combo box selects it, so the choice is cleared here;
    // onMoveHoles moves nothing while the index is -1.
    m_comboPart->setCurrentIndex(-1);
}

// The fastener map keeps both scales.
void zlCustomizeHoles::onChangedScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->buildHoleGlyphs(float(value));
        zlCurrentHost()->projectChanged();
    }
    zlCustomizeRedraw();
}

void zlCustomizeHoles::onChangedFastScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->setFastenerScale(float(value));
        zlCurrentHost()->projectChanged();
    }
    zlCustomizeRedraw();
}

void zlCustomizeHoles::onChangedPartId()
{
    m_shift = 0.0;
    m_moveHoles->setValue(0.0);
}

void zlCustomizeHoles::onMoveHoles()
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    m_shift = m_moveHoles->value();
    const int part = m_comboPart->currentIndex();
    if (part >= 0 && part < s->project.partCount)
        moveSelectedHoles(*s, part, float(m_shift));
    zlCustomizeRedraw();
}

void zlCustomizeHoles::moveSelectedHoles(zlNetScene& s, int part, float step)
{
    QUndoStack* stack = zlCustomizeUndoStack();
    if (!stack || std::fabs(step) < 1e-5f || s.selectedHoles().isEmpty()) {
        s.moveSelectedHoles(part, step); // nothing to undo: it moves nothing or warns
        return;
    }
    // One undoable step: each moved hole is a hole-set change of its positions.
    std::vector<std::pair<int, std::unique_ptr<zlHoleTerm>>> moved;
    // Positions change on clones only, and a hole that moveHoleByNormal declines is dropped.
    // Copies and indexes are gathered before the first push, so no command alters the scene while
    // its selection is walked.
    for (zlHoleTerm* h : s.selectedHoles()) {
        std::unique_ptr<zlHoleTerm> copy(static_cast<zlHoleTerm*>(h->clone()));
        if (s.moveHoleByNormal(*copy, part, step))
            moved.emplace_back(s.holes.indexOf(h), std::move(copy));
    }
    // A macro without commands would still leave an empty step on the undo stack.
    if (moved.empty())
        return;
    stack->beginMacro(QStringLiteral("Move holes by normal"));
    // QUndoStack::push runs the command's redo, which is what brings the new positions into the
    // scene.
    for (const auto& m : moved)
        stack->push(new zlCommandModiFixtureSet(QVector<int>{m.first},
                                                zlCommandModiFixtureSet::FIELD_POSITIONS, *m.second));
    stack->endMacro();
}
