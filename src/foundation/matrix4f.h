// 4x4 single-precision matrices of the 3D view and the geometry code, stored column-major as
// OpenGL expects: element (row r, column c) at index 4c + r, the translation at 12, 13, 14.
#pragma once

#include "foundation/v3d.h"

class zlMatrix4f
{
  public:
    float m[16];

    // The identity.
    zlMatrix4f();

    float& at(int row, int column) { return m[4 * column + row]; }
    float at(int row, int column) const { return m[4 * column + row]; }
    const float* data() const { return m; }

    void setIdentity();
    bool operator==(const zlMatrix4f& b) const;
    bool operator!=(const zlMatrix4f& b) const { return !(*this == b); }

    // r = a * b; r may be a or b.
    static void multiply(zlMatrix4f& r, const zlMatrix4f& a, const zlMatrix4f& b);
    // this = this * b.
    void multiplyBy(const zlMatrix4f& b);
    float determinant() const;
    // r = adjugate(m) / det(m); false, r untouched, when the determinant is exactly 0.
    static bool inverse(zlMatrix4f& r, const zlMatrix4f& m);

    // Rotation by angle (radians) about the axis (x, y, z); false, the matrix untouched, when
    // the axis is shorter than 1e-4.
    bool setRotation(float angle, float x, float y, float z);
    // View matrix of a camera at eye looking at target: eye goes to the origin, target onto -z.
    void setLookAt(const zlV3d& eye, const zlV3d& target, const zlV3d& up);
    // Placement of an object at position whose local z axis points along -direction; the inverse
    // of the view matrix from position towards position + direction.
    bool setRotationBetween(const zlV3d& position, const zlV3d& direction);

    // The point p (w = 1) and the vector v (w = 0) mapped by the matrix.
    zlV3d mapPoint(const zlV3d& p) const;
    zlV3d mapVector(const zlV3d& v) const;
};
