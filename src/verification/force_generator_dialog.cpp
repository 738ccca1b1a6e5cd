// The "Random force generator" dialog.
#include "verification/force_generator_dialog.h"

#include "calc/compute_seam.h"
#include "foundation/host.h"
#include "foundation/run_guard.h"
#include "scene/net_scene.h"
#include "verification/sample_cloud.h"

#include <QPushButton>

// Runs the random force test from a dialog and words its outcome. The constructor copies the
// form's values into the public fields, and the change slots keep those fields in step with the
// widgets afterwards. Apply passes the fields to the scene's test, which leaves the number of
// failures in failedCount; a completed run outside cloud mode is then turned into text by the
// report function. A run that fails gets a critical message instead, unless it was stopped.
QString zlForceTestReport(int failed, int tests, float gapLimit)
{
    QString text = QStringLiteral("Fastener configuration test:\n\n");
    text += failed > 0 ? QStringLiteral("Not in all cases the gap is less than ")
                       : QStringLiteral("In all cases the gap is less than ");
    // Six significant digits hide the noise of widening a float: 0.2f shows as 0.2, not
    // 0.200000003.
    text += QString::number(static_cast<double>(gapLimit), 'g', 6) + QStringLiteral(" mm\n\n");
    text += QStringLiteral("Total number of tests: ") + QString::number(tests) + QStringLiteral("\n");
    text += QStringLiteral("Number of tests failed: ") + QString::number(failed) + QStringLiteral("\n");
    // The test for zero avoids a division by zero. Multiplying first keeps the integer division
    // useful: 1 of 3 gives 100 / 3 = 33, while 1 of 200 gives 0 although a test failed.
    const int percent = tests > 0 ? failed * 100 / tests : 0;
    text += QStringLiteral("Percentage of tests failed: ") + QString::number(percent) + QStringLiteral("%");
    return text;
}

zlWinDialogTestFastenersForce::zlWinDialogTestFastenersForce(zlNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The change signals report later edits only, so the starting values are read here, after
    // setupUi has created the widgets.
    deviation = static_cast<float>(m_spinDeviation->value());
    uniform = m_radioRandom->isChecked();
    testCount = m_spinNumTestsForces->value();
    criticalGap = static_cast<float>(m_spinResultGapMax->value());

    // An Apply button does not make the box emit accepted(), so its own clicked signal is used.
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &zlWinDialogTestFastenersForce::onButtonAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &zlWinDialogTestFastenersForce::onButtonRejected);
    connect(m_spinNumTestsForces, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &zlWinDialogTestFastenersForce::onChangedNumTestForces);
    connect(m_spinDeviation, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogTestFastenersForce::onChangeForceDeviation);
    // Switching between the two buttons can call both slots; they agree in either order, since
    // Random on and Normal off both set uniform to true.
    connect(m_radioRandom, &QRadioButton::toggled, this, &zlWinDialogTestFastenersForce::onToggledRandom);
    connect(m_radioNormal, &QRadioButton::toggled, this, &zlWinDialogTestFastenersForce::onToggledNormal);
    connect(m_spinResultGapMax, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &zlWinDialogTestFastenersForce::onChangedCriticalGap);
}

void zlWinDialogTestFastenersForce::onButtonAccepted()
{
    if (!m_scene || zlRefuseDuringRun())
        return;
    const bool cloud = m_chkUseGapCloud->isChecked();
    zlHost* host = zlCurrentHost();
    // Both results are dropped, so that a reason left by earlier work is not reported as this
    // test's.
    zlTakeSolveFailure();
    zlTakeCloudStop();
    const zlRunStopWatch stopWatch;
    if (!m_scene->randomForceTest(failedCount, criticalGap, testCount, deviation, uniform, cloud)) {
        // A test ended by Stop has said so; one a sample of its cloud ended says which, why and what
        // was written; one a computation ended says why.
        const QString why = zlTakeSolveFailure();
        // Both reasons are taken before one is chosen; the cloud's text wins over the solver's.
        const QString stop = zlTakeCloudStop();
        QString text = QStringLiteral("Cannot run test fastener configuration for FORCES");
        if (!stop.isEmpty())
            text += QStringLiteral(": ") + stop;
        else if (!why.isEmpty())
            text += QStringLiteral(": a computation failed: ") + why;
        if (!stopWatch.stopped())
            host->message(zlMESSAGE_CRITICAL, QStringLiteral("Generator results"), text);
        return;
    }
    if (!cloud)
        host->message(zlMESSAGE_INFO, QStringLiteral("Results"),
                      zlForceTestReport(failedCount, testCount, criticalGap));
}

void zlWinDialogTestFastenersForce::onButtonRejected()
{
    // Closing does not roll back the fields.
    reject();
}

void zlWinDialogTestFastenersForce::onChangedNumTestForces(int value)
{
    testCount = value;
}

void zlWinDialogTestFastenersForce::onChangeForceDeviation(double value)
{
    deviation = static_cast<float>(value);
}

void zlWinDialogTestFastenersForce::onToggledRandom(bool checked)
{
    uniform = checked;
}

void zlWinDialogTestFastenersForce::onToggledNormal(bool checked)
{
    uniform = !checked;
}

void zlWinDialogTestFastenersForce::onChangedCriticalGap(double value)
{
    criticalGap = static_cast<float>(value);
}
