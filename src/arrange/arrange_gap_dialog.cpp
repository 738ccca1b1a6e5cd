// The "Arrange by gap" dialog.
#include "arrange/arrange_gap_dialog.h"

#include "arrange/arrange_dialog_support.h"
#include "arrange/arrange_options.h"
#include "arrange/arrange_progress.h"
#include "foundation/host.h"
#include "scene/net_scene.h"

namespace
{

const char* const kAlgorithms[] = {"Initial positioning", "Iterative optimization with constant radius",
                                   "Iterative optimization with descending radius",
                                   "Iterative optimization until local optimum"};

} // namespace

zlWinDialogArrangeGap::zlWinDialogArrangeGap(zlNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setupUi(this);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    currentArrangeGapDialog = this;
    ready = false;
    if (!m_scene)
        return;
    zlArrangeRadiusRange(*m_scene, minRadius, maxRadius);
    selectedOnly = m_chkSelected->isChecked();
    useCloud = m_chkUseGapCloud->isChecked();
    rearrange = m_chkUseOldFasteners->isChecked();

    connect(m_optimizationLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &zlWinDialogArrangeGap::onOptLevelChanged);
    connect(m_locRadius, &QSlider::valueChanged, this, &zlWinDialogArrangeGap::onRadiusSliderChanged);
    connect(m_buttonStop, &QPushButton::pressed, this, &zlWinDialogArrangeGap::onPressedStop);
    connect(m_buttonArrange, &QPushButton::pressed, this, &zlWinDialogArrangeGap::onPressedArrange);
    connect(m_buttonCancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_chkSelected, &QCheckBox::stateChanged, this, &zlWinDialogArrangeGap::onChangeSelected);
    connect(m_chkUseGapCloud, &QCheckBox::stateChanged, this, &zlWinDialogArrangeGap::onChangeGapCloud);
    connect(m_chkUseOldFasteners, &QCheckBox::stateChanged, this,
            &zlWinDialogArrangeGap::onChangeUseOldFasteners);

    for (const char* name : kAlgorithms)
        m_optimizationLevel->addItem(QLatin1String(name));
    m_optimizationLevel->setCurrentIndex(0);

    zlApplyRadiusRow(m_locRadius, m_radiusValue, m_numIterations, false, 50, 0, false);
    m_spinGap->setValue(0.2);
    m_buttonStop->setEnabled(false);
    m_buttonCancel->setEnabled(true);
    m_iterNumber->setText(QStringLiteral("0"));
    m_gap->clear();
    arrangeStopRequested = false;
    ready = true;
}

zlWinDialogArrangeGap::~zlWinDialogArrangeGap()
{
    if (currentArrangeGapDialog == this)
        currentArrangeGapDialog = nullptr;
}

float zlWinDialogArrangeGap::radiusAt(int position) const
{
    return zlArrangeRadiusAt(minRadius, maxRadius, position);
}

void zlWinDialogArrangeGap::onOptLevelChanged(int code)
{
    if (!ready)
        return;
    const bool iterative = code >= 1 && code <= 3;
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

void zlWinDialogArrangeGap::onPressedArrange()
{
    if (!ready || m_running)
        return;
    m_buttonStop->setEnabled(true);
    m_buttonCancel->setEnabled(false);
    arrangeStopRequested = false;
    repaint();

    const float gap = static_cast<float>(m_spinGap->value());
    const float radius = radiusAt(m_locRadius->value());
    const int algorithm = m_optimizationLevel->currentIndex();
    const int iterations = m_numIterations->value();
    zlGapSample saved;
    m_scene->initialGaps(saved);
    QString folder;
    if (!zlChooseArrangeCloud(useCloud, folder))
        return;

    m_running = true;
    m_buttonArrange->setEnabled(false);
    const int code =
        rearrange
            ? m_scene->rearrangeByGap(selectedOnly, gap, radius, algorithm, iterations, useCloud, folder)
            : m_scene->arrangeByGap(selectedOnly, gap, radius, algorithm, iterations, useCloud, folder);
    m_running = false;
    m_buttonArrange->setEnabled(true);
    if (code == zlARRANGE_GAP_DONE)
        zlCurrentHost()->message(zlMESSAGE_INFO, QStringLiteral("autoArrange"),
                                 QStringLiteral("Auto arrangement by gap is complete"));
    accept();
    zlFinishArrange(*m_scene, saved);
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
