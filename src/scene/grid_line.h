// Records of the scene's coordinate grid and of the verification's marker balls.
#pragma once

#include "foundation/v3d.h"
#include "view3d/gl_shapes.h"

#include <QVector>

#include <memory>
#include <vector>

// One named polyline of the coordinate grid: its points in file order (model coordinates) and
// one tube per pair of consecutive points.
struct zlGridLine {
    QVector<zlV3d> points;
    std::vector<std::unique_ptr<zlGlGeoLine>> segments;
};

// A measurement point of the verification: its position (model coordinates) and radius.
struct zlMarkerBall {
    zlV3d centre;
    float radius = 0.0f; // 0 when none was given
    int kind = 1;        // -1 when a radius was given, else 1
};
