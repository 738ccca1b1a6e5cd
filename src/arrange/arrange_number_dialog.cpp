// The "Arrange by number" dialog.
#include "arrange/arrange_number_dialog.h"

#include "arrange/arrange_dialog_support.h"
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

namespace
{

// Collects the options of an arrangement by number and starts it on the scene, then refreshes the
// stage tree if it ran. The index in this list is the algorithm code, and the code decides which
// widgets are usable and what the criterion means, so the order must match the tests in isGeodesic
// and onOptLevelChanged. The two radio slots keep percentMode in step with the buttons, and
// onPressedArrange turns it into the criterion.
const QStringList kAlgorithms{"Initial positioning",
                              "Geodesic positioning",
                              "Iterative optimization with constant radius",
                              "Iterative optimization with descending radius",
                              "Iterative optimization until local optimum",
                              "Geodesic positioning 2 arrangements"};

bool isGeodesic(int code)
{
    return code == 1 || code == 5;
}

} // namespace

zlWinDialogArrangeNumber::zlWinDialogArrangeNumber(zlNetScene* scene, QWidget* parent) : QDialog(parent)
{
    currentArrangeNumberDialog = this;
    if (!setUp(*this, scene))
        return;
    // Taken from the button directly, since the slots that keep it up to date are only connected
    // below and hear later changes alone.
    percentMode = m_radioButtonPersent->isChecked();
    connect(m_radioButtonGap, &QRadioButton::toggled, this, &zlWinDialogArrangeNumber::onChangeRadioGap);
    connect(m_radioButtonPersent, &QRadioButton::toggled, this,
            &zlWinDialogArrangeNumber::onChangeRadioPersent);

    zlFillArrangeDialog(widgets(), kAlgorithms);
    m_radioButtonDeltaForces->setEnabled(false);
    m_spinDeltaForces->setEnabled(false);
    m_spinNumFasteners->setValue(30);
    m_radioButtonGap->setEnabled(false);
    m_radioButtonPersent->setEnabled(false);
    m_spinMaxGap->setEnabled(false);
    label_8->setEnabled(false);
    m_progressBar->setEnabled(false);
    // Set last, so that onOptLevelChanged and the other slots that test it do nothing while the
    // widgets are being filled.
    ready = true;
}

zlWinDialogArrangeNumber::~zlWinDialogArrangeNumber()
{
    if (currentArrangeNumberDialog == this)
        currentArrangeNumberDialog = nullptr;
}

void zlWinDialogArrangeNumber::onOptLevelChanged(int code)
{
    if (!ready)
        return;
    const bool iterative = code >= 2 && code <= 4;
    // Code 2 starts the slider at 30, codes 3 and 4 at 100, and the rest at 50. Codes 2 and 3
    // start with 2 iterations, the others with 0.
    const int position = code == 2 ? 30 : iterative ? 100 : 50;
    const int iterations = code == 2 || code == 3 ? 2 : 0;
    zlApplyRadiusRow(m_locRadius, m_radiusValue, m_numIterations, iterative, position, iterations,
                     code == 2 || code == 3);
    // Geodesic runs do not rearrange existing fasteners; onPressedArrange also ignores that option
    // for them, because a disabled box can still be checked.
    m_chkSelected->setEnabled(!isGeodesic(code));
    m_chkUseOldFasteners->setEnabled(!isGeodesic(code));
    if (isGeodesic(code))
        m_radioButtonDeltaForces->setChecked(true);
    else if (iterative)
        m_radioButtonGap->setChecked(true);
    m_radioButtonGap->setEnabled(iterative);
    m_radioButtonPersent->setEnabled(iterative);
    m_radioButtonDeltaForces->setEnabled(isGeodesic(code));
    m_spinDeltaForces->setEnabled(isGeodesic(code));
    // Must come after the setChecked calls: they can fire the radio slots, which may enable these
    // two widgets. For an iterative algorithm the percentage button enables them again when
    // chosen.
    m_spinMaxGap->setEnabled(false);
    label_8->setEnabled(false);
    m_spinNumFasteners->setEnabled(code != 5);
}

void zlWinDialogArrangeNumber::onRadiusSliderChanged(int position)
{
    if (ready)
        m_radiusValue->setText(zlArrangeRadiusText(radiusAt(position)));
}

void zlWinDialogArrangeNumber::onPressedStop()
{
    if (!ready)
        return;
    arrangeStopRequested = true;
    m_progressBar->setEnabled(false);
    m_buttonStop->setEnabled(false);
}

void zlWinDialogArrangeNumber::reject()
{
    // The dialog has to stay open during a run, which is still using its widgets and m_running.
    if (m_running) {
        onPressedStop();
        return;
    }
    QDialog::reject();
}

void zlWinDialogArrangeNumber::onPressedArrange()
{
    if (!ready || m_running)
        return;
    m_progressBar->setValue(0);
    m_progressBar->setEnabled(true);
    const int iterations = m_numIterations->value();
    const int algorithm = m_optimizationLevel->currentIndex();
    const int number = m_spinNumFasteners->value();
    const float radius = radiusAt(m_locRadius->value());
    // A negative criterion asks for the smallest maximum gap; zero or more is the threshold for
    // the share of points. With 0.3 in the box, percentage mode passes 0.3 and gap mode passes -1.
    float criterion = percentMode ? static_cast<float>(m_spinMaxGap->value()) : -1.0f;
    bool rearrangeNow = rearrange;
    // For geodesic algorithms the same argument carries the value of the delta forces box,
    // whatever percentMode says. A local copy of rearrange is changed, so the user's choice
    // returns with the next algorithm that allows it.
    if (isGeodesic(algorithm)) {
        criterion = static_cast<float>(m_spinDeltaForces->value());
        rearrangeNow = false;
    }
    const bool ran =
        zlRunArrange(*this, *m_scene, widgets(), useCloud, m_running, zlARRANGE_NUMBER_DONE,
                     QStringLiteral("Auto arrangement by number is complete"), [&](const QString& folder) {
                         return rearrangeNow
                                    ? m_scene->rearrangeByNumber(selectedOnly, number, radius, algorithm,
                                                                 iterations, criterion, useCloud, folder)
                                    : m_scene->arrangeByNumber(selectedOnly, number, radius, algorithm,
                                                               iterations, criterion, useCloud, folder);
                     });
    if (ran)
        zlCurrentHost()->rebuildTree(zlTREE_STAGE);
}

void zlWinDialogArrangeNumber::onChangeSelected(int state)
{
    selectedOnly = state == Qt::Checked;
}

void zlWinDialogArrangeNumber::onChangeRadioGap(bool on)
{
    // Switching between the two buttons fires both slots, and they agree: this one going off and
    // the percentage one going on each set percentMode to true, so their order does not matter.
    percentMode = !on;
    m_spinMaxGap->setEnabled(!on);
    label_8->setEnabled(!on);
}

void zlWinDialogArrangeNumber::onChangeRadioPersent(bool on)
{
    percentMode = on;
    m_spinMaxGap->setEnabled(on);
    label_8->setEnabled(on);
}

void zlWinDialogArrangeNumber::onChangeGapCloud(int state)
{
    useCloud = state == Qt::Checked;
}

void zlWinDialogArrangeNumber::onChangeUseOldFasteners(int state)
{
    rearrange = state == Qt::Checked;
}
