// Double-precision vector, 4x4 matrix and box of the camera, and the mappings between
// normalised device coordinates and window pixels of a viewport rectangle.
#pragma once

struct zlVec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    zlVec3d() = default;
    zlVec3d(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    zlVec3d operator+(const zlVec3d& b) const { return zlVec3d(x + b.x, y + b.y, z + b.z); }
    zlVec3d operator-(const zlVec3d& b) const { return zlVec3d(x - b.x, y - b.y, z - b.z); }
    zlVec3d operator-() const { return zlVec3d(-x, -y, -z); }
    zlVec3d operator*(double s) const { return zlVec3d(x * s, y * s, z * s); }
    zlVec3d& operator+=(const zlVec3d& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    zlVec3d& operator-=(const zlVec3d& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    bool operator==(const zlVec3d& b) const { return x == b.x && y == b.y && z == b.z; }

    double dot(const zlVec3d& b) const { return x * b.x + y * b.y + z * b.z; }
    zlVec3d cross(const zlVec3d& b) const
    {
        return zlVec3d(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }
    double squaredLength() const { return x * x + y * y + z * z; }
    double length() const;
    // Divides by the length when the squared length is positive; returns the length.
    double normalize();
};

// Column-major like OpenGL: element (row r, column c) is m[4c + r]; m[12..14] hold the translation.
struct zlMatrix4d {
    double m[16];

    zlMatrix4d() { setIdentity(); }
    void setIdentity();
    double& at(int row, int column) { return m[4 * column + row]; }
    double at(int row, int column) const { return m[4 * column + row]; }

    // p = (M p) / w; returns w.
    double transformPoint(zlVec3d& p) const;
    // The linear part only (no translation, no division).
    zlVec3d transformVector(const zlVec3d& v) const;
    static void multiply(zlMatrix4d& out, const zlMatrix4d& a, const zlMatrix4d& b);
    // this = this x b.
    void multiplyBy(const zlMatrix4d& b);
    double determinant() const;
    // out = inverse of m; false, out untouched, when |det| < 1e-40.
    static bool inverse(zlMatrix4d& out, const zlMatrix4d& m);
    // Right-handed rotation about the axis; false, nothing written, for an axis shorter than 1e-10.
    bool setRotation(double angle, double x, double y, double z);
};

struct zlBox3d {
    zlVec3d min{1e20, 1e20, 1e20};
    zlVec3d max{-1e20, -1e20, -1e20};

    zlBox3d() = default;
    zlBox3d(const zlVec3d& lo, const zlVec3d& hi) : min(lo), max(hi) {}
    bool isValid() const { return max.x >= min.x && max.y >= min.y && max.z >= min.z; }
    // Grows a valid box to hold min + offset and max + offset as well.
    void sweep(const zlVec3d& offset);
    // The box that holds the transformed valid box (affine part of m, min divided by w).
    void transform(const zlMatrix4d& m);
};

// A viewport rectangle as OpenGL takes it: x, y of the lower-left corner counted from the
// bottom of the window, width and height in pixels.
struct zlViewportRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

zlMatrix4d zlNdcToWindowMatrix(const zlViewportRect& viewport, int windowHeight);
zlMatrix4d zlWindowToNdcMatrix(const zlViewportRect& viewport, int windowHeight);
// Window pixels with y counted from the top.
void zlNdcToWindowPoint(const zlViewportRect& viewport, double x, double y, double& outX, double& outY,
                        int windowHeight);
