// Single-precision vectors of the model's geometry: the 3-vector zlV3d and the plane point zlV2f.
// Every operation stays in float; square roots are single-precision.
#pragma once

#include <cmath>

struct zlV3d {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    zlV3d() = default;
    zlV3d(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    zlV3d operator+(const zlV3d& b) const { return zlV3d(x + b.x, y + b.y, z + b.z); }
    zlV3d operator-(const zlV3d& b) const { return zlV3d(x - b.x, y - b.y, z - b.z); }
    zlV3d operator-() const { return zlV3d(-x, -y, -z); }
    zlV3d operator*(float s) const { return zlV3d(x * s, y * s, z * s); }
    zlV3d operator/(float s) const { return zlV3d(x / s, y / s, z / s); }
    zlV3d& operator+=(const zlV3d& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    zlV3d& operator-=(const zlV3d& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    zlV3d& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const zlV3d& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const zlV3d& b) const { return !(*this == b); }

    float dot(const zlV3d& b) const { return x * b.x + y * b.y + z * b.z; }
    zlV3d cross(const zlV3d& b) const
    {
        return zlV3d(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }

    // Scales to unit length when the squared length is above 0; returns the length before
    // (0 for a zero vector, which is left unchanged).
    float normalize()
    {
        const float len2 = lengthSquared();
        if (!(len2 > 0.0f))
            return 0.0f;
        const float len = std::sqrt(len2);
        x /= len;
        y /= len;
        z /= len;
        return len;
    }
    // The unit vector along this one; a zero vector stays zero.
    zlV3d unit() const
    {
        zlV3d u = *this;
        u.normalize();
        return u;
    }
    // Angle to b in radians; pi/2 when either vector has zero length.
    float angleTo(const zlV3d& b) const;
};

inline zlV3d operator*(float s, const zlV3d& v)
{
    return v * s;
}

struct zlV2f {
    float x = 0.0f;
    float y = 0.0f;

    zlV2f() = default;
    zlV2f(float ax, float ay) : x(ax), y(ay) {}

    zlV2f operator+(const zlV2f& b) const { return zlV2f(x + b.x, y + b.y); }
    zlV2f operator-(const zlV2f& b) const { return zlV2f(x - b.x, y - b.y); }
    zlV2f operator*(float s) const { return zlV2f(x * s, y * s); }
    float length() const { return std::sqrt(x * x + y * y); }
};

// True for a NaN of any sign; finite values and infinities are numbers.
inline bool zlIsNan(float x)
{
    return std::isnan(x);
}
