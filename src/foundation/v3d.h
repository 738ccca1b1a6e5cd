// Three-component single-precision vector of the model's geometry.
#pragma once

struct zlV3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    zlV3d() = default;
    zlV3d(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};
