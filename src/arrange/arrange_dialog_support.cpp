// Shared pieces of the arrangement dialogs.
#include "arrange/arrange_dialog_support.h"

#include "foundation/host.h"

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

void zlArrangeRadiusRange(const zlNetScene& scene, float& minimum, float& maximum)
{
    const float dx = scene.modelBoxMax[0] - scene.modelBoxMin[0];
    const float dy = scene.modelBoxMax[1] - scene.modelBoxMin[1];
    const float dz = scene.modelBoxMax[2] - scene.modelBoxMin[2];
    maximum = std::sqrt(dx * dx + dy * dy + dz * dz);
    minimum = scene.holes.size() < 2 ? 0.0f : 1.1f * scene.minHoleDistance();
}

float zlArrangeRadiusAt(float minimum, float maximum, int position)
{
    return std::floor((maximum - minimum) * static_cast<float>(position) / 100.0f + minimum);
}

QString zlArrangeRadiusText(float radius)
{
    return QString::number(static_cast<double>(radius), 'g', 6);
}

void zlApplyRadiusRow(QSlider* slider, QLineEdit* radiusField, QSpinBox* iterations, bool sliderOn,
                      int position, int iterationCount, bool iterationsOn)
{
    slider->setEnabled(sliderOn);
    slider->setValue(position);
    if (!sliderOn)
        radiusField->clear();
    iterations->setValue(iterationCount);
    iterations->setEnabled(iterationsOn);
}

bool zlChooseArrangeCloud(bool useCloud, QString& folder)
{
    folder.clear();
    if (!useCloud)
        return true;
    zlHost* host = zlCurrentHost();
    folder =
        host->openFolderName(QStringLiteral("Choose Directory with initial gaps"), host->projectFolder());
    return !folder.isEmpty();
}

void zlFinishArrange(zlNetScene& scene, const zlGapSample& saved)
{
    scene.setInitialGaps(saved);
    scene.setCalculationNeeded(true);
    zlCurrentHost()->setCalculateState(zlCALC_NEEDED);
}

void zlShowArrangeProgress(QLineEdit* countField, QLineEdit* valueField, int count, float value)
{
    countField->setText(QString::number(count));
    valueField->setText(QString::number(static_cast<double>(value), 'g', 4));
}
