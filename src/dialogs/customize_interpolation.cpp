// The interpolation page: every control writes the scene's value at once; a tolerance also
// re-evaluates the nets.
#include "dialogs/customize_interpolation.h"
#include "dialogs/customize_access.h"

#include "foundation/host.h"
#include "scene/net_scene.h"

// Fills the page from the scene and sends edits back field by field, with no separate apply step.
// The three tolerance slots meet in setTolerance, which also tells the host and has the scene
// apply the new values; the other slots only store theirs. The radio buttons choose
// interpolationKind (0 linear, 1 trigonometric, 2 spline), and enableFor then opens the controls
// that belong to that kind. Without a scene the controls keep the form's values and edits are
// dropped.
zlCustomizeInterpolation::zlCustomizeInterpolation()
{
    setupUi(this);
    zlNetScene* s = zlCustomizeScene();
    if (s) {
        m_quadSpinX->setValue(double(s->quadTolerance[0]));
        m_quadSpinY->setValue(double(s->quadTolerance[1]));
        m_quadSpinZ->setValue(double(s->quadTolerance[2]));
    }
    // Connected after the values are set: a spin box clamps and rounds what it is given, and an
    // earlier connection would write that back to the scene.
    connect(m_quadSpinX, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeInterpolation::onQuadToleranceXChanged);
    connect(m_quadSpinY, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeInterpolation::onQuadToleranceYChanged);
    connect(m_quadSpinZ, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlCustomizeInterpolation::onQuadToleranceZChanged);
    if (s) {
        // The array follows the stored numbers, so kind 2 checks m_radio_spline; a value outside 0
        // to 2 checks no button here.
        QRadioButton* kinds[] = {m_radio_lin, m_radio_trig, m_radio_spline};
        if (s->interpolationKind >= 0 && s->interpolationKind <= 2)
            kinds[s->interpolationKind]->setChecked(true);
        // The same split as in enableFor, but these lines only switch off: for kind 1 the degree
        // stays as the form has it and the three spline controls go off.
        if (s->interpolationKind == 0 || s->interpolationKind == 2)
            m_degree->setEnabled(false);
        if (s->interpolationKind == 0 || s->interpolationKind == 1) {
            m_spline_grid_factor->setEnabled(false);
            m_naturalSpline->setEnabled(false);
            m_exclBoundPoints->setEnabled(false);
        }
        m_degree->setValue(s->trigDegree);
        m_spline_grid_factor->setValue(s->splineGridFactor);
        m_naturalSpline->setChecked(s->naturalSpline);
        m_exclBoundPoints->setChecked(s->excludeBoundaryPoints);
    }
    connect(m_degree, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &zlCustomizeInterpolation::onSetDegree);
    connect(m_spline_grid_factor, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &zlCustomizeInterpolation::onSetSplineGridFactor);
    connect(m_naturalSpline, &QCheckBox::stateChanged, this, &zlCustomizeInterpolation::onCheckNaturalSpline);
    connect(m_exclBoundPoints, &QCheckBox::stateChanged, this,
            &zlCustomizeInterpolation::onCheckExclBoundPoints);
    connect(m_radio_lin, &QRadioButton::toggled, this, &zlCustomizeInterpolation::onToggledLin);
    connect(m_radio_trig, &QRadioButton::toggled, this, &zlCustomizeInterpolation::onToggledTrig);
    connect(m_radio_spline, &QRadioButton::toggled, this, &zlCustomizeInterpolation::onToggledSpline);
}

// The axis indexes quadTolerance unchecked, so callers must pass 0, 1 or 2. applyQuadTolerance
// takes no argument, hence the value has to be in the scene before that call.
void zlCustomizeInterpolation::setTolerance(int axis, double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->quadTolerance[axis] = float(value);
        // The project file keeps the tolerances.
        zlCurrentHost()->projectChanged();
        s->applyQuadTolerance();
    }
}

void zlCustomizeInterpolation::onQuadToleranceXChanged(double value)
{
    setTolerance(0, value);
}
void zlCustomizeInterpolation::onQuadToleranceYChanged(double value)
{
    setTolerance(1, value);
}
void zlCustomizeInterpolation::onQuadToleranceZChanged(double value)
{
    setTolerance(2, value);
}

void zlCustomizeInterpolation::onSetDegree(int n)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->trigDegree = n;
}

void zlCustomizeInterpolation::onSetSplineGridFactor(int n)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->splineGridFactor = n;
}

void zlCustomizeInterpolation::onCheckNaturalSpline(int state)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->naturalSpline = state == Qt::Checked;
}

void zlCustomizeInterpolation::onCheckExclBoundPoints(int state)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->excludeBoundaryPoints = state == Qt::Checked;
}

void zlCustomizeInterpolation::enableFor(int kind)
{
    m_degree->setEnabled(kind == 1);
    m_spline_grid_factor->setEnabled(kind == 2);
    m_naturalSpline->setEnabled(kind == 2);
    m_exclBoundPoints->setEnabled(kind == 2);
}

// A switch from linear to trigonometric calls this with false and onToggledTrig with true. Qt
// turns the old button off before it reports the new one, so enableFor(0) runs first and
// enableFor(1) last, which leaves the degree enabled. Only the button going on stores its kind.
void zlCustomizeInterpolation::onToggledLin(bool checked)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    if (checked)
        s->interpolationKind = 0;
    enableFor(0);
}

void zlCustomizeInterpolation::onToggledTrig(bool checked)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    if (checked)
        s->interpolationKind = 1;
    enableFor(1);
}

void zlCustomizeInterpolation::onToggledSpline(bool checked)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    if (checked)
        s->interpolationKind = 2;
    enableFor(2);
}
