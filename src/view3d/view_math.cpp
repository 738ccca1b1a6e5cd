// Double-precision vector, matrix and box helpers of the camera and the window mappings.
#include "view3d/view_math.h"

#include <cmath>
#include <cstring>

double zlVec3d::length() const
{
    return std::sqrt(squaredLength());
}

double zlVec3d::normalize()
{
    const double sq = squaredLength();
    // The negated test also turns away a NaN length, so a zero or NaN vector keeps its components
    // and yields 0 instead of being divided.
    if (!(sq > 0.0))
        return 0.0;
    const double len = std::sqrt(sq);
    x /= len;
    y /= len;
    z /= len;
    return len;
}

void zlMatrix4d::setIdentity()
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

double zlMatrix4d::transformPoint(zlVec3d& p) const
{
    // All three results go to locals first because each row, w included, needs the original p. For
    // an affine matrix the last row is 0 0 0 1, so w is 1 and the division changes nothing.
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    p = zlVec3d(x / w, y / w, z / w);
    return w;
}

zlVec3d zlMatrix4d::transformVector(const zlVec3d& v) const
{
    return zlVec3d(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

void zlMatrix4d::multiply(zlMatrix4d& out, const zlMatrix4d& a, const zlMatrix4d& b)
{
    // The product is gathered in a local array, so out may be the same object as a or b;
    // multiplyBy relies on this.
    double r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * k + row] * b.m[4 * c + k];
            r[4 * c + row] = s;
        }
    std::memcpy(out.m, r, sizeof r);
}

void zlMatrix4d::multiplyBy(const zlMatrix4d& b)
{
    multiply(*this, *this, b);
}

namespace
{

// Cofactor (row r, column c) of a 4x4 matrix: the signed determinant of the 3x3 minor.
double cofactor(const zlMatrix4d& a, int r, int c)
{
    double minor[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0; j < 4; ++j) {
            if (j == c)
                continue;
            // Fills the minor row by row, skipping row r and column c, so k ends at 9.
            minor[k++] = a.at(i, j);
        }
    }
    const double det3 = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                        minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                        minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
    return ((r + c) % 2 == 0) ? det3 : -det3;
}

} // namespace

double zlMatrix4d::determinant() const
{
    // Laplace expansion along row 0; cofactor already carries the alternating sign.
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
        det += at(0, c) * cofactor(*this, 0, c);
    return det;
}

bool zlMatrix4d::inverse(zlMatrix4d& out, const zlMatrix4d& m)
{
    const double det = m.determinant();
    // Written as a negated >= so that a NaN determinant is refused too. The bound is absolute: a
    // uniform scale of 1e-14 has determinant 1e-42 and counts as singular.
    if (!(std::fabs(det) >= 1e-40))
        return false;
    zlMatrix4d r;
    // Cofactor (i, j) goes to (j, i), the transposed place, which makes the adjugate. Building it
    // in r lets out and m be the same matrix.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.at(j, i) = cofactor(m, i, j) / det;
    out = r;
    return true;
}

bool zlMatrix4d::setRotation(double angle, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    if (!(len >= 1e-10))
        return false;
    x /= len;
    y /= len;
    z /= len;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    // Clears the translation and the last row, which the nine assignments below leave alone. With
    // a quarter turn about z, c is 0 and s is 1, so the x axis maps to y.
    setIdentity();
    at(0, 0) = k * x * x + c;
    at(0, 1) = k * x * y - z * s;
    at(0, 2) = k * x * z + y * s;
    at(1, 0) = k * x * y + z * s;
    at(1, 1) = k * y * y + c;
    at(1, 2) = k * y * z - x * s;
    at(2, 0) = k * x * z - y * s;
    at(2, 1) = k * y * z + x * s;
    at(2, 2) = k * z * z + c;
    return true;
}

void zlBox3d::sweep(const zlVec3d& offset)
{
    if (!isValid())
        return;
    const zlVec3d a = min + offset;
    const zlVec3d b = max + offset;
    // Taking both extremes handles offsets of either sign: a span 0 to 1 swept by -2 becomes -2 to
    // 1.
    min = zlVec3d(std::fmin(min.x, a.x), std::fmin(min.y, a.y), std::fmin(min.z, a.z));
    max = zlVec3d(std::fmax(max.x, b.x), std::fmax(max.y, b.y), std::fmax(max.z, b.z));
}

void zlBox3d::transform(const zlMatrix4d& m)
{
    if (!isValid())
        return;
    // The extent must be taken before min is overwritten. The box restarts as the single point of
    // the transformed min and is swept along the image of each edge. Extent (2, 1, 0) at the
    // origin, turned a quarter about z, sweeps by (0, 2, 0) and then (-1, 0, 0), giving min (-1,
    // 0, 0) and max (0, 2, 0).
    const zlVec3d extent = max - min;
    zlVec3d p = min;
    m.transformPoint(p);
    min = p;
    max = p;
    const double e[3] = {extent.x, extent.y, extent.z};
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(e[axis]) > 1e-200)
            sweep(zlVec3d(m.at(0, axis), m.at(1, axis), m.at(2, axis)) * e[axis]);
}

zlMatrix4d zlNdcToWindowMatrix(const zlViewportRect& viewport, int windowHeight)
{
    const double w = viewport.width;
    const double h = viewport.height;
    zlMatrix4d r;
    r.at(0, 0) = w / 2.0;
    // The negative scale flips y, since window rows count down from the top. For an 800 x 600
    // viewport at 0, 0 in a window 600 high, NDC (-1, 1) lands on pixel (0, 0).
    r.at(1, 1) = -h / 2.0;
    r.at(0, 3) = viewport.x + w / 2.0;
    r.at(1, 3) = windowHeight - (h / 2.0 + viewport.y);
    return r;
}

zlMatrix4d zlWindowToNdcMatrix(const zlViewportRect& viewport, int windowHeight)
{
    const double w = viewport.width;
    const double h = viewport.height;
    zlMatrix4d r;
    // Algebraic inverse of zlNdcToWindowMatrix, so width and height must not be zero. In the same
    // 800 x 600 case pixel (0, 0) gives back (-1, 1).
    r.at(0, 0) = 2.0 / w;
    r.at(1, 1) = -2.0 / h;
    r.at(0, 3) = -1.0 - 2.0 * viewport.x / w;
    r.at(1, 3) = -1.0 - 2.0 * (viewport.y - windowHeight) / h;
    return r;
}

void zlNdcToWindowPoint(const zlViewportRect& viewport, double x, double y, double& outX, double& outY,
                        int windowHeight)
{
    // Same mapping as zlNdcToWindowMatrix without building a matrix. With viewport y 100, height
    // 200 and window height 600, NDC y = 1 gives 600 - 100 - 200 = 300.
    outX = viewport.width / 2.0 * (x + 1.0) + viewport.x;
    outY = windowHeight - viewport.y - viewport.height / 2.0 * (y + 1.0);
}
