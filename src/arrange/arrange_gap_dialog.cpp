// The "Arrange by gap" dialog.
#include "arrange/arrange_gap_dialog.h"

#include "arrange/arrange_dialog_support.h"
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

namespace
{

// Collects the options of an arrangement by gap and starts it on the scene. The slots of the check
// boxes store their state in members, while gap, radius, algorithm and iterations are read from
// the widgets when Arrange is pressed. The index in this list is the algorithm code passed to the
// scene and tested in onOptLevelChanged, so its order must not change.
const QStringList kAlgorithms{"Initial positioning", "Iterative optimization with constant radius",
                              "Iterative optimization with descending radius",
                              "Iterative optimization until local optimum"};

} // namespace

zlWinDialogArrangeGap::zlWinDialogArrangeGap(zlNetScene* scene, QWidget* parent) : QDialog(parent)
{
    currentArrangeGapDialog = this;
    if (!setUp(*this, scene))
        return;

    zlFillArrangeDialog(widgets(), kAlgorithms);
    m_spinGap->setValue(0.2);
    // Set last, so that slots fired while the widgets are being filled return at once; when setUp
    // fails this line is not reached.
    ready = true;
}

zlWinDialogArrangeGap::~zlWinDialogArrangeGap()
{
    // A dialog opened later may have taken the pointer over, and it must then stay.
    if (currentArrangeGapDialog == this)
        currentArrangeGapDialog = nullptr;
}

void zlWinDialogArrangeGap::onOptLevelChanged(int code)
{
    if (!ready)
        return;
    const bool iterative = code >= 1 && code <= 3;
    // Code 1 starts the slider at 30, codes 2 and 3 at 100, and code 0 at 50. Only codes 1 and 2
    // get an iteration count, starting at 2.
    const int position = code == 1 ? 30 : iterative ? 100 : 50;
    const bool limited = code == 1 || code == 2;
    zlApplyRadiusRow(m_locRadius, m_radiusValue, m_numIterations, iterative, position, limited ? 2 : 0,
                     limited);
}

void zlWinDialogArrangeGap::onRadiusSliderChanged(int position)
{
    if (ready)
        m_radiusValue->setText(zlArrangeRadiusText(radiusAt(position)));
}

void zlWinDialogArrangeGap::onPressedStop()
{
    if (!ready)
        return;
    arrangeStopRequested = true;
    m_buttonStop->setEnabled(false);
}

void zlWinDialogArrangeGap::reject()
{
    if (m_running) {
        onPressedStop();
        return;
    }
    QDialog::reject();
}

void zlWinDialogArrangeGap::onPressedArrange()
{
    if (!ready || m_running)
        return;
    const float gap = static_cast<float>(m_spinGap->value());
    const float radius = radiusAt(m_locRadius->value());
    const int algorithm = m_optimizationLevel->currentIndex();
    const int iterations = m_numIterations->value();
    // The lambda holds the local values by reference, so it must be called before this method
    // returns.
    zlRunArrange(*this, *m_scene, widgets(), useCloud, m_running, zlARRANGE_GAP_DONE,
                 QStringLiteral("Auto arrangement by gap is complete"), [&](const QString& folder) {
                     return rearrange ? m_scene->rearrangeByGap(selectedOnly, gap, radius, algorithm,
                                                                iterations, useCloud, folder)
                                      : m_scene->arrangeByGap(selectedOnly, gap, radius, algorithm,
                                                              iterations, useCloud, folder);
                 });
}

void zlWinDialogArrangeGap::onChangeSelected(int state)
{
    selectedOnly = state == Qt::Checked;
}

void zlWinDialogArrangeGap::onChangeGapCloud(int state)
{
    useCloud = state == Qt::Checked;
}

void zlWinDialogArrangeGap::onChangeUseOldFasteners(int state)
{
    rearrange = state == Qt::Checked;
}
