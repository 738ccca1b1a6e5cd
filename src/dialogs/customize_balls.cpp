// The scale page: every control writes its scene value at once and redraws; the colour-bar
// options refresh the legend.
#include "dialogs/customize_balls.h"
#include "dialogs/customize_access.h"

#include "mainwindow/scene_calls.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/axes_gizmo.h"
#include "view3d/gl_widget.h"

namespace
{

// Result kinds whose balls show the fasteners' mean and largest forces.
constexpr int kMeanForce = 12;
constexpr int kMaxForce = 13;

// Sends the window the visibility the legend already has, so the legend is refreshed without being
// switched on or off.
void refreshLegend(const zlNetScene& s)
{
    if (zlWinMain* window = zlWinMain::instance())
        window->onGapScaleVis(s.gapScaleVisible);
}

} // namespace

// The controls take the scene's values before any signal is connected; otherwise opening the page
// would write each value back and redraw. Without a scene they keep the form's own values, apart
// from the ball scale.
zlCustomizeBalls::zlCustomizeBalls(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setModal(true);
    m_ballScale = 0.6f;
    if (zlNetScene* s = zlCustomizeScene()) {
        m_nodeSizeScale->setValue(double(s->netNodeScale));
        m_stgScaleVal->setValue(double(s->stgBallScale));
        m_gridScale->setValue(double(s->gridScale));
        zlWinMain* window = zlWinMain::instance();
        // The page shows twice the gizmo's size and onAxisScale halves it again: size 0.5 shows as
        // 1.0, and 1.0 is set back as 0.5. Change both places together.
        if (window && window->view() && window->view()->axesGizmo)
            m_spinScale->setValue(2.0 * double(window->view()->axesGizmo->size));
        m_vectorWidth->setValue(double(s->vectorLineWidth));
        m_selBoxScale->setValue(double(s->boxGlyphScale));
        if (s->mainFont)
            m_mainFontSize->setValue(s->mainFont->pointSize());
        m_percent->setChecked(s->gapScalePercent);
        m_logScale->setChecked(s->gapScaleLog);
        if (s->labelFont)
            m_fontSize->setValue(s->labelFont->pointSize());
        m_digitNum->setValue(s->gapScaleDigits);
        m_ballScale = s->ballScale;
    }
    m_spinLineScale->setValue(double(m_ballScale));

    // valueChanged may be overloaded in Qt's spin boxes, so the wanted signature has to be picked
    // explicitly.
    const auto dbl = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    const auto num = QOverload<int>::of(&QSpinBox::valueChanged);
    connect(m_nodeSizeScale, dbl, this, &zlCustomizeBalls::onNetNodescaleChanged);
    connect(m_vectorWidth, dbl, this, &zlCustomizeBalls::onVectorWidthChanged);
    connect(m_spinLineScale, dbl, this, &zlCustomizeBalls::onBallScale);
    connect(m_gridScale, dbl, this, &zlCustomizeBalls::onGridScale);
    connect(m_spinScale, dbl, this, &zlCustomizeBalls::onAxisScale);
    connect(m_stgScaleVal, dbl, this, &zlCustomizeBalls::onStgScale);
    connect(m_percent, &QCheckBox::stateChanged, this, &zlCustomizeBalls::onPercentScaleVis);
    connect(m_fontSize, num, this, &zlCustomizeBalls::onFontSizeChanged);
    connect(m_mainFontSize, num, this, &zlCustomizeBalls::onMainFontSizeChanged);
    connect(m_digitNum, num, this, &zlCustomizeBalls::onDigitNumberChanged);
    connect(m_selBoxScale, dbl, this, &zlCustomizeBalls::onBoxScale);
    connect(m_logScale, &QCheckBox::stateChanged, this, &zlCustomizeBalls::onLogScaleVis);
}

void zlCustomizeBalls::onNetNodescaleChanged(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->netNodeScale = float(value);
        zlCustomizeRedraw();
    }
}

void zlCustomizeBalls::onVectorWidthChanged(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->vectorLineWidth = float(value);
        zlCustomizeRedraw();
    }
}

// Rebuilds the balls instead of only storing the scale. The page keeps the value even without a
// project, while the rest needs both the scene and the window.
void zlCustomizeBalls::onBallScale(double value)
{
    m_ballScale = float(value);
    zlNetScene* s = zlCustomizeScene();
    zlWinMain* window = zlWinMain::instance();
    if (!s || !window)
        return;
    s->ballScale = float(value);
    zlSceneCalls& calls = window->sceneCalls();
    const bool balls = window->view() && window->view()->rainbowBalls;
    // The order of the result kinds matters here: those below kMeanForce are drawn on nodes or
    // holes, and the two force kinds are left to the fastener step further down.
    if (balls && s->resultKind < kMeanForce) {
        if (s->visualizationMode == 0) {
            calls.showNodeBalls(*s, true);
        } else {
            // The call needs somewhere to put the range, but the values are not used here.
            float minimum = 0.0f;
            float maximum = 0.0f;
            calls.showHoleBalls(*s, s->visualizationMode == 1, minimum, maximum);
        }
    } else {
        // Also reached for the force kinds, so the node balls are redone with the flag off before
        // the fastener balls are shown.
        calls.showNodeBalls(*s, false);
    }
    // Kind 12 passes 0 and kind 13 passes 1. Any higher kind gets no fastener balls.
    if (balls && (s->resultKind == kMeanForce || s->resultKind == kMaxForce))
        calls.showFastenerForceBalls(*s, s->resultKind == kMeanForce ? 0 : 1);
    zlCustomizeRedraw();
}

void zlCustomizeBalls::onGridScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene())
        s->setGridScale(float(value));
    zlCustomizeRedraw();
}

void zlCustomizeBalls::onAxisScale(double value)
{
    zlWinMain* window = zlWinMain::instance();
    if (window && window->view() && window->view()->axesGizmo)
        window->view()->axesGizmo->setSize(float(value / 2.0));
    zlCustomizeRedraw();
}

void zlCustomizeBalls::onStgScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->stgBallScale = float(value);
        zlCustomizeRedraw();
    }
}

// Percent and logarithmic scale exclude each other. Checking this box unchecks the other, whose
// own slot then clears gapScaleLog and refreshes the legend. That slot unchecks nothing in turn,
// so the exchange ends there.
void zlCustomizeBalls::onPercentScaleVis(int state)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    s->gapScalePercent = state == Qt::Checked;
    if (s->gapScalePercent)
        m_logScale->setChecked(false);
    refreshLegend(*s);
}

void zlCustomizeBalls::onFontSizeChanged(int value)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    // QFont accepts only point sizes above zero, and the scene may have no label font yet.
    if (s->labelFont && value > 0)
        s->labelFont->setPointSize(value);
    refreshLegend(*s);
}

// The main font belongs to the info label, so that label is updated here instead of the legend.
void zlCustomizeBalls::onMainFontSizeChanged(int value)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    if (s->mainFont && value > 0)
        s->mainFont->setPointSize(value);
    s->updateInfoLabel();
}

void zlCustomizeBalls::onDigitNumberChanged(int value)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    s->gapScaleDigits = value;
    refreshLegend(*s);
}

void zlCustomizeBalls::onBoxScale(double value)
{
    if (zlNetScene* s = zlCustomizeScene()) {
        s->boxGlyphScale = float(value);
        zlCustomizeRedraw();
    }
}

// The mirror of onPercentScaleVis: checking this box clears the percent flag through the other
// box's slot. Both may be off at once, but not both on.
void zlCustomizeBalls::onLogScaleVis(int state)
{
    zlNetScene* s = zlCustomizeScene();
    if (!s)
        return;
    s->gapScaleLog = state == Qt::Checked;
    if (s->gapScaleLog)
        m_percent->setChecked(false);
    refreshLegend(*s);
}
