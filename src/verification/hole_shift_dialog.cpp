// The "Hole shift generator" dialog and the shifts it gives the holes.
#include "verification/hole_shift_dialog.h"

#include "calc/fixture_terms.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "scene/net_scene.h"

#include <QPushButton>

#include <cmath>

// Turns a diameter and a distribution kind into a shift for the holes of the scene, and drives
// that from a dialog. Apply seeds the random generator, maps the radio buttons to a kind, runs the
// generation and closes the dialog. The generation has no seeding call of its own, so a caller
// that wants fresh draws seeds first.
void zlGenerateHoleShifts(zlNetScene& scene, zlHoleShiftKind kind, double diameter)
{
    const int count = scene.holes.size();
    zlProgressScope bar;
    // Two draws are subtracted per axis: with D = 1 a uniform draw lies within 0.354 and a
    // difference within 0.707, so the shift is at most D long for perpendicular unit axes.
    const float d = static_cast<float>(diameter * 0.5 / std::sqrt(2.0));
    const float constant = static_cast<float>(diameter / std::sqrt(2.0));
    auto draw = [&]() {
        if (kind == zlSHIFT_NORMAL)
            return zlRandomGauss(0.0f, d / 3.0f);
        return static_cast<float>(zlRandom() - 1) / 32767.0f * (d - (-d)) + (-d);
    };
    for (int i = 0; i < count; ++i) {
        bar.set(static_cast<int>(256u * static_cast<unsigned>(i) / static_cast<unsigned>(count)));
        float e = constant;
        float f = constant;
        float c = 0.0f;
        float g = 0.0f;
        if (kind != zlSHIFT_CONSTANT) {
            // Drawn before the contact check, so a skipped hole uses up its four draws too and the
            // later holes keep their values for a given seed.
            e = draw();
            f = draw();
            c = draw();
            g = draw();
        }
        zlHoleTerm* hole = scene.holes.at(i);
        const int complexNode = hole->netComplexNodes.value(0, -1);
        if (complexNode < 0 || complexNode >= scene.complexNodes.size()) {
            hole->shift = zlV3d();
            zlProgramLog().writeLine(
                QStringLiteral("Hole shift: hole %1 has no contact point, its shift is zero").arg(i));
            continue;
        }
        const int first = scene.complexNodes.at(complexNode).nodeAt(0);
        const zlNetNode& node = scene.node(first < 0 ? 0 : first);
        const zlV3d& t = node.tangent;
        // In the constant case this is -(D / sqrt 2) along both axes, which has length D for unit
        // axes.
        hole->shift = t * (c - e) + node.normal.cross(t) * (g - f);
    }
    bar.stop();
    scene.setCalculationNeeded(true);
}

zlWinDialogGenerateHoleShift::zlWinDialogGenerateHoleShift(zlNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Apply does not make the button box emit accepted(), so its click is connected directly.
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &zlWinDialogGenerateHoleShift::onButtonAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &zlWinDialogGenerateHoleShift::onButtonRejected);
}

void zlWinDialogGenerateHoleShift::onButtonAccepted()
{
    if (!m_scene)
        return;
    zlSeedRandom();
    const zlHoleShiftKind kind = m_radioConst->isChecked()    ? zlSHIFT_CONSTANT
                                 : m_radioRandom->isChecked() ? zlSHIFT_UNIFORM
                                                              : zlSHIFT_NORMAL;
    zlGenerateHoleShifts(*m_scene, kind, m_spinDeviation->value());
    accept();
}

void zlWinDialogGenerateHoleShift::onButtonRejected()
{
    reject();
}
