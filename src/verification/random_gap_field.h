// One random field of gap values over a list of points: 200 sinusoidal waves with random wave
// vectors, amplitudes and signs, scaled to a requested amplitude.
#pragma once

#include "foundation/v3d.h"

#include <QVector>

// Number of waves summed in one field.
const int zlRANDOM_GAP_TERMS = 200;

// The field over the first two components of the points (alpha and beta scale the wave numbers
// along them), in single precision, one value per point in out (emptied first). Draws 26 values
// of the program's generator per wave, 5200 in all, also for no points; does not reseed it.
void zlRandomGapField(QVector<zlV3d> points, float alpha, float beta, float amplitude, QVector<float>& out);
