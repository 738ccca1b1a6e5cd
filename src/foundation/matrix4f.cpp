// Products, determinant, inverse, rotation, view and placement matrices.
#include "foundation/matrix4f.h"

#include <cmath>
#include <cstring>

// A new matrix is always the identity, never left unset; setRotationBetween and setLookAt build on
// such fresh matrices and write only the entries that differ.
zlMatrix4f::zlMatrix4f()
{
    setIdentity();
}

void zlMatrix4f::setIdentity()
{
    // The storage is column by column, so the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

bool zlMatrix4f::operator==(const zlMatrix4f& b) const
{
    for (int i = 0; i < 16; ++i) {
        // Entries are compared exactly, with no tolerance: two matrices reached by different
        // arithmetic may differ in a last bit, and one holding a NaN is unequal even to itself.
        if (m[i] != b.m[i])
            return false;
    }
    return true;
}

// Sets r to a times b, so the product applied to a point applies b first and a after it.
void zlMatrix4f::multiply(zlMatrix4f& r, const zlMatrix4f& a, const zlMatrix4f& b)
{
    // The sums go to a local array and are copied at the end, so r may be a or b. multiplyBy
    // passes itself as both r and a, and writing straight to r would spoil entries still to be
    // read.
    float t[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * k + row] * b.m[4 * c + k];
            t[4 * c + row] = sum;
        }
    }
    std::memcpy(r.m, t, sizeof t);
}

void zlMatrix4f::multiplyBy(const zlMatrix4f& b)
{
    multiply(*this, *this, b);
}

// Cofactors of the transposed layout: adj[i] is the cofactor that the adjugate holds at index i.
static void adjugate(const float* m, float* adj)
{
    // Each entry is a signed 3x3 minor written out as six products. Nothing is divided, so a
    // singular matrix is fine here, but adj must not overlap m, which is read to the last line.
    adj[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    adj[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    adj[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    adj[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    adj[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    adj[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    adj[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    adj[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    adj[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    adj[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    adj[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    adj[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    adj[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    adj[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    adj[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    adj[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

float zlMatrix4f::determinant() const
{
    float adj[16];
    adjugate(m, adj);
    // Expansion along the first column: its four entries times the first row of the adjugate,
    // which lies at 0, 4, 8 and 12.
    return m[0] * adj[0] + m[1] * adj[4] + m[2] * adj[8] + m[3] * adj[12];
}

bool zlMatrix4f::inverse(zlMatrix4f& r, const zlMatrix4f& a)
{
    float adj[16];
    adjugate(a.m, adj);
    const float det = a.m[0] * adj[0] + a.m[1] * adj[4] + a.m[2] * adj[8] + a.m[3] * adj[12];
    // Only an exact zero is refused, and r is then left as it was; a nearly singular matrix passes
    // and gives very large entries.
    if (det == 0.0f)
        return false;
    // All of a has been read by now, so r may be the same matrix. For a scale by 2 on three axes,
    // det is 8 and adj[0] is 4, which gives 0.5.
    for (int i = 0; i < 16; ++i)
        r.m[i] = adj[i] / det;
    return true;
}

// Rotation by an angle in radians about the axis (x, y, z), which may have any length from 1e-4
// up. A shorter one returns false with the matrix unchanged.
bool zlMatrix4f::setRotation(float angle, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len < 1e-4f)
        return false;
    x /= len;
    y /= len;
    z /= len;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const double k = 1.0 - static_cast<double>(c);
    // Clears what the matrix held, translation included, as only the upper 3x3 part is written
    // below.
    setIdentity();
    at(0, 0) = static_cast<float>(k * x * x + c);
    at(1, 1) = static_cast<float>(k * y * y + c);
    at(2, 2) = static_cast<float>(k * z * z + c);
    // The sine terms have opposite signs across the diagonal, which sets the sense of the turn: a
    // quarter turn about z puts -1 here and 1 at (1, 0), taking the x axis to the y axis.
    at(0, 1) = static_cast<float>(k * x * y - z * s);
    at(1, 0) = static_cast<float>(k * x * y + z * s);
    at(0, 2) = static_cast<float>(k * x * z + y * s);
    at(2, 0) = static_cast<float>(k * x * z - y * s);
    at(1, 2) = static_cast<float>(k * y * z - x * s);
    at(2, 1) = static_cast<float>(k * y * z + x * s);
    return true;
}

// Builds the matrix that takes world points to the eye's frame. The eye must differ from the
// target, and up must not be parallel to the line between them, or the cross product below has no
// direction.
void zlMatrix4f::setLookAt(const zlV3d& eye, const zlV3d& target, const zlV3d& up)
{
    // Points from the target back to the eye, so the view looks down its negative z axis: with the
    // eye at (0, 0, 5) and y up, a target at the origin maps to (0, 0, -5).
    zlV3d f = eye - target;
    f.normalize();
    zlV3d s = up.cross(f);
    // Taken before s has unit length; that changes only the length of u, which is normalised
    // below.
    zlV3d u = f.cross(s);
    s.normalize();
    u.normalize();

    zlMatrix4f rotation;
    // With the axes as rows, each mapped coordinate is the dot product of the point with one axis.
    const zlV3d rows[3] = {s, u, f};
    for (int row = 0; row < 3; ++row) {
        rotation.at(row, 0) = rows[row].x;
        rotation.at(row, 1) = rows[row].y;
        rotation.at(row, 2) = rows[row].z;
    }
    zlMatrix4f shift;
    shift.m[12] = -eye.x;
    shift.m[13] = -eye.y;
    shift.m[14] = -eye.z;
    // The shift is on the right so that it acts first: the eye moves to the origin, then the axes
    // are turned.
    multiply(*this, rotation, shift);
}

// Places an object at the position with its negative z axis along the direction, by inverting the
// view from there. The result is false, with this matrix unchanged, when that view has no inverse.
bool zlMatrix4f::setRotationBetween(const zlV3d& position, const zlV3d& direction)
{
    zlV3d up(0.0f, 1.0f, 0.0f);
    // A direction within 0.001 of the y axis would be nearly parallel to the usual up vector, so x
    // takes its place.
    if (direction.z * direction.z + direction.x * direction.x < 1e-6f)
        up = zlV3d(1.0f, 0.0f, 0.0f);
    zlMatrix4f view;
    view.setLookAt(position, position + direction, up);
    return inverse(*this, view);
}

// The point is taken with a fourth coordinate of 1 and the bottom row is ignored, with no division
// by w, so a perspective matrix is not applied in full.
zlV3d zlMatrix4f::mapPoint(const zlV3d& p) const
{
    return zlV3d(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                 m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Leaves out the translation, as a direction has no place; scale still applies, so the length may
// change.
zlV3d zlMatrix4f::mapVector(const zlV3d& v) const
{
    return zlV3d(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                 m[2] * v.x + m[6] * v.y + m[10] * v.z);
}
