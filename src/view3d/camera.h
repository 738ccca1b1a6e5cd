// The view camera: where the 3D view looks from, how much it shows, its projection and
// model-view matrices, picking rays, and the 97-byte camera file.
#pragma once

#include "view3d/view_math.h"

#include <cstdint>

class QIODevice;

class zlCamera
{
  public:
    zlCamera();

    // Sets the frame from eye, target and up; returns the length of the final up before normalising.
    double lookAt(const zlVec3d& eye, const zlVec3d& target, const zlVec3d& up);
    // The extents widened to the viewport's aspect.
    double visibleWidth() const;
    double visibleHeight() const;
    // Distance of the perspective eye from the target plane.
    double eyeDistance() const;
    // Camera-to-world and world-to-camera matrices.
    void frameMatrix(zlMatrix4d& out) const;
    void viewMatrix(zlMatrix4d& out) const;
    void projectionMatrix(zlMatrix4d& out) const;

    // The camera's viewport rectangle (the GL viewport it is drawn into).
    zlViewportRect viewport() const { return {viewportX, viewportY, viewportWidth, viewportHeight}; }

    // Window point of p; false (outputs untouched) when p lies outside the open NDC square.
    bool projectPoint(const zlVec3d& p, double& outX, double& outY) const;
    // NDC x, y of float x, y, z triples; no visibility test.
    void projectPoints(const float* points, int count, float* out) const;
    // The same after a float column-major model matrix.
    void projectModelPoints(const float* model, const float* points, int count, float* out) const;
    void ndcToWindow(const float* in, float* out) const;
    void windowToNdc(const float* in, float* out) const;
    // Ray under a window point: origin on the near clip plane, unit direction; returns the
    // ray's length before normalising.
    double pickRay(double x, double y, zlVec3d& origin, zlVec3d& direction) const;
    // World point under a window point in the plane through the target normal to back.
    zlVec3d windowToTargetPlane(int x, int y) const;

    void fit(const zlVec3d& min, const zlVec3d& max);
    // Factors that are not positive are ignored.
    void zoom(double factor);
    // Moves eye and target by an offset given in camera coordinates.
    void pan(const zlVec3d& offset);
    // Orbits the eye about the target.
    void rotate(double pitch, double yaw);

    // The camera file: eye, target, up, perspective byte, focal length, extents (97 bytes).
    // write is false when the device does not take all bytes; read is false, and the camera
    // unchanged, when fewer than 97 bytes arrive.
    bool write(QIODevice& device) const;
    bool read(QIODevice& device);

    static constexpr int fileSize = 97;

    zlVec3d eye{0.0, 0.0, -1.0};
    zlVec3d target{0.0, 0.0, 0.0};
    zlVec3d up{0.0, 1.0, 0.0};
    zlVec3d right{1.0, 0.0, 0.0};
    zlVec3d back{0.0, 0.0, 1.0};
    mutable zlMatrix4d cachedFrame;
    mutable zlMatrix4d cachedView;
    double extentX = 1.0;
    double extentY = 1.0;
    double distance = 1.0;
    zlBox3d sceneBox;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 800;
    int32_t viewportHeight = 600;
    int32_t windowHeight = 600;
    double focalLength = 50.0;
    uint8_t perspective = 0;
    mutable uint8_t matricesDirty = 0;

  private:
    void rebuildMatrices() const;
    // |width / height| of the viewport, sides below half a pixel counted as 0.5.
    double viewportAspect() const;
    // Turns the eye offset about an axis through the target; sets back, distance and eye and
    // returns the rotation.
    zlMatrix4d orbitStep(double angle, const zlVec3d& axis, zlVec3d& offset);
    // Window point to NDC over the camera's viewport (doubles).
    void windowToNdcPoint(double x, double y, double& outX, double& outY) const;
};
