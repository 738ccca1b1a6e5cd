// One entry of the scene's default-fastener table: a hole diameter, the fastener used for
// holes of that size, the holes and their points.
#pragma once

#include "foundation/v3d.h"

#include <QString>
#include <QVector>

struct zlFastenerHoleLink {
    float diameter = 0.0f;
    QString fastenerName;
    QVector<int> holeIndices;
    QVector<zlV3d> points;
};
