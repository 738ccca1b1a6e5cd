// What the two arrangement dialogs share: the localisation radius of a slider position, the
// slider and iteration rows of an algorithm choice, the cloud folder question and the end of an
// Arrange.
#pragma once

#include "scene/net_scene.h"

#include <QString>

class QLineEdit;
class QSlider;
class QSpinBox;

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

// The cloud folder of an Arrange: empty without a cloud; with one, the folder the user chooses
// (starting in the project folder). False when the choice was cancelled.
bool zlChooseArrangeCloud(bool useCloud, QString& folder);

// After a run: the saved initial gaps back, the calculation-needed flag set and the Calculate
// button in its changed state.
void zlFinishArrange(zlNetScene& scene, const zlGapSample& saved);

// Count and value as the dialogs' progress fields show them.
void zlShowArrangeProgress(QLineEdit* countField, QLineEdit* valueField, int count, float value);
