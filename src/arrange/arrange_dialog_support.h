// What the two arrangement dialogs share: the localisation radius of a slider position, the
// slider and iteration rows of an algorithm choice, the cloud folder question and the end of an
// Arrange.
#pragma once

#include "scene/net_scene.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

// The widgets both dialogs have.
struct zlArrangeDialogWidgets {
    QComboBox* algorithms;
    QSlider* slider;
    QLineEdit* radiusField;
    QSpinBox* iterations;
    QPushButton* arrange;
    QPushButton* stop;
    QPushButton* cancel;
    QLineEdit* countField;
    QLineEdit* valueField;
    QProgressBar* progress; // null for a dialog without a bar
};

// A built dialog made modal without the context-help button.
void zlMakeArrangeDialogModal(QDialog& dialog);
// The algorithm entries (entry 0 chosen), the slider at 50 and off, no iterations, Stop off,
// Cancel on, the progress fields "0" and empty, the stop flag cleared.
void zlFillArrangeDialog(const zlArrangeDialogWidgets& w, const QStringList& algorithms);
// The Arrange sequence (refused with a box, false, while another run is in progress): Stop on,
// Cancel off, the stop flag cleared, the dialog repainted, the initial gaps saved, the cloud
// folder asked (false, nothing run, when the choice is cancelled), the run made with Arrange off
// as the run in progress, the completion box when it returns doneCode, the dialog accepted and
// the initial gaps put back.
bool zlRunArrange(QDialog& dialog, zlNetScene& scene, const zlArrangeDialogWidgets& w, bool useCloud,
                  bool& running, int doneCode, const QString& doneText,
                  const std::function<int(const QString& folder)>& run);

// The ends of the localisation radius: minimum 1.1 times the smallest hole distance (0 with
// fewer than two holes), maximum the diagonal of the model box in single precision.
void zlArrangeRadiusRange(const zlNetScene& scene, float& minimum, float& maximum);
// floor((maximum - minimum) * position / 100 + minimum) in single precision.
float zlArrangeRadiusAt(float minimum, float maximum, int position);
// The radius of a slider position as the dialogs show it.
QString zlArrangeRadiusText(float radius);

// One row of an algorithm choice: the slider enabled and moved (its value-changed slot shows
// the radius when the position changes), the radius field emptied when the slider is off, the
// iterations set and enabled.
void zlApplyRadiusRow(QSlider* slider, QLineEdit* radiusField, QSpinBox* iterations, bool sliderOn,
                      int position, int iterationCount, bool iterationsOn);

// Count and value as the dialogs' progress fields show them.
void zlShowArrangeProgress(QLineEdit* countField, QLineEdit* valueField, int count, float value);
