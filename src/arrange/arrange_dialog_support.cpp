// What the arrangement dialogs share.
#include "arrange/arrange_dialog_support.h"

#include "foundation/host.h"
#include "foundation/run_guard.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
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

void zlMakeArrangeDialogModal(QDialog& dialog)
{
    dialog.setModal(true);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void zlFillArrangeDialog(const zlArrangeDialogWidgets& w, const QStringList& algorithms)
{
    w.algorithms->addItems(algorithms);
    w.algorithms->setCurrentIndex(0);
    zlApplyRadiusRow(w.slider, w.radiusField, w.iterations, false, 50, 0, false);
    w.stop->setEnabled(false);
    w.cancel->setEnabled(true);
    w.countField->setText(QStringLiteral("0"));
    w.valueField->clear();
    arrangeStopRequested = false;
}

bool zlRunArrange(QDialog& dialog, zlNetScene& scene, const zlArrangeDialogWidgets& w, bool useCloud,
                  bool& running, int doneCode, const QString& doneText,
                  const std::function<int(const QString& folder)>& run)
{
    if (zlRefuseDuringRun())
        return false;
    w.stop->setEnabled(true);
    w.cancel->setEnabled(false);
    arrangeStopRequested = false;
    dialog.repaint();
    zlGapSample saved;
    scene.initialGaps(saved);
    zlHost* host = zlCurrentHost();
    QString folder;
    if (useCloud) {
        folder = zlChooseInitialGapFolder().path();
        if (folder.isEmpty())
            return false;
    }
    running = true;
    w.arrange->setEnabled(false);
    int code = 0;
    {
        // The run holds the window until its gaps are back.
        const zlRunGuard guard;
        code = run(folder);
        running = false;
        // The run is over: behind its completion box nothing in the dialog offers to stop it or to
        // start another, and its bar is full.
        w.stop->setEnabled(false);
        if (code == doneCode) {
            if (w.progress)
                w.progress->setValue(w.progress->maximum());
            host->message(zlMESSAGE_INFO, QStringLiteral("autoArrange"), doneText);
        }
        w.arrange->setEnabled(true);
        dialog.accept();
        scene.putInitialGapsBack(saved);
        host->setCalculateState(zlCALC_NEEDED);
    }
    // The arrangement found is the project's state now, the state its step on the undo stack
    // reached: its gaps are computed and shown as that state's results, once the run is over.
    if (code == doneCode)
        host->calculate();
    return true;
}

void zlShowArrangeProgress(QLineEdit* countField, QLineEdit* valueField, int count, float value)
{
    countField->setText(QString::number(count));
    valueField->setText(QString::number(static_cast<double>(value), 'g', 4));
}
