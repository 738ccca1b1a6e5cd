// The holes page: the scales rebuild and redraw at once; Move shifts the selected holes.
#include "dialogs/customize_holes.h"
#include "dialogs/customize_access.h"

#include "scene/net_scene.h"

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
    m_comboPart->setCurrentIndex(-1);
}

void zlCustomizeHoles::onChangedScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->buildHoleGlyphs(float(value));
    zlCustomizeRedraw();
}

void zlCustomizeHoles::onChangedFastScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->setFastenerScale(float(value));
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
        s->moveSelectedHoles(part, float(m_shift));
    zlCustomizeRedraw();
}
