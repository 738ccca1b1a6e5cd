// The camera: visible window, eye distance, projection, fit, zoom, orbit, picking, camera file.
#include "view3d/camera.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>

#include <cmath>
#include <cstring>

namespace
{

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameCamera(const zlCamera& a, const zlCamera& b)
{
    const double fa[] = {a.eye.x,  a.eye.y,   a.eye.z,   a.target.x, a.target.y,   a.target.z, a.up.x,
                         a.up.y,   a.up.z,    a.right.x, a.right.y,  a.right.z,    a.back.x,   a.back.y,
                         a.back.z, a.extentX, a.extentY, a.distance, a.focalLength};
    const double fb[] = {b.eye.x,  b.eye.y,   b.eye.z,   b.target.x, b.target.y,   b.target.z, b.up.x,
                         b.up.y,   b.up.z,    b.right.x, b.right.y,  b.right.z,    b.back.x,   b.back.y,
                         b.back.z, b.extentX, b.extentY, b.distance, b.focalLength};
    for (size_t i = 0; i < sizeof fa / sizeof fa[0]; ++i)
        if (!sameBits(fa[i], fb[i]))
            return false;
    return a.perspective == b.perspective;
}

// A camera looking down -z at the target with an exact axis-aligned frame.
zlCamera axisCamera(const zlVec3d& target, double eyeDistanceAlongZ)
{
    zlCamera c;
    c.lookAt(target + zlVec3d(0, 0, eyeDistanceAlongZ), target, zlVec3d(0, 1, 0));
    return c;
}

} // namespace

TEST(Camera, VisibleWindowFollowsViewportAspect)
{
    struct Case {
        int w, h;
        double ex, ey, visibleW, visibleH;
    };
    const Case cases[] = {
        {800, 600, 1.0, 1.0, 4.0 / 3.0, 1.0}, // a new camera
        {1000, 500, 2.0, 2.0, 4.0, 2.0},
        {500, 1000, 2.0, 2.0, 2.0, 4.0},
        {0, 0, 3.0, 1.0, 3.0, 3.0}, // a zero-size viewport counts as 0.5 x 0.5
    };
    for (const Case& c : cases) {
        zlCamera cam;
        cam.viewportWidth = c.w;
        cam.viewportHeight = c.h;
        cam.extentX = c.ex;
        cam.extentY = c.ey;
        EXPECT_DOUBLE_EQ(cam.visibleWidth(), c.visibleW) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(cam.visibleHeight(), c.visibleH) << c.w << "x" << c.h;
    }
}

TEST(Camera, EyeDistanceOfAThreeFourFiveWindow)
{
    zlCamera cam;
    cam.viewportWidth = 300;
    cam.viewportHeight = 400;
    cam.extentX = 0.3;
    cam.extentY = 0.4;
    cam.focalLength = 42.0;
    EXPECT_NEAR(cam.eyeDistance(), 0.5, 1e-15);
}

TEST(Camera, ZoomScalesOrthographicExtentsAndIgnoresBadFactors)
{
    zlCamera cam;
    cam.extentX = 2.0;
    cam.extentY = 3.0;
    for (double bad : {0.0, -1.0, std::nan("")}) {
        cam.zoom(bad);
        EXPECT_EQ(cam.extentX, 2.0);
        EXPECT_EQ(cam.extentY, 3.0);
    }
    cam.zoom(0.9);
    EXPECT_DOUBLE_EQ(cam.extentX, 2.0 / 0.9);
    EXPECT_DOUBLE_EQ(cam.extentY, 3.0 / 0.9);
}

TEST(Camera, PerspectiveZoomMovesTheEyeOrDollies)
{
    // Square view, extents 1, focal length 42: eye distance D = sqrt(2); F + D exceeds the eye's
    // distance 10, so the eye is first pulled back to L = 42 + sqrt(2).
    const double l = 42.0 + std::sqrt(2.0);
    zlCamera out = axisCamera(zlVec3d(0, 0, 0), 10.0);
    out.viewportWidth = out.viewportHeight = 600;
    out.focalLength = 42.0;
    out.perspective = 1;
    out.zoom(0.5); // F s = 21 < L: extents double, eye at L / s
    EXPECT_DOUBLE_EQ(out.extentX, 2.0);
    EXPECT_DOUBLE_EQ(out.extentY, 2.0);
    EXPECT_NEAR(out.eye.z, 2.0 * l, 1e-12);
    EXPECT_EQ(out.target.z, 0.0);

    zlCamera in = axisCamera(zlVec3d(0, 0, 0), 10.0);
    in.viewportWidth = in.viewportHeight = 600;
    in.focalLength = 42.0;
    in.perspective = 1;
    in.zoom(2.0); // F s = 84 > L: eye and target move by L (s - 1) forward
    EXPECT_EQ(in.extentX, 1.0);
    EXPECT_NEAR(in.eye.z, 0.0, 1e-12);
    EXPECT_NEAR(in.target.z, -l, 1e-12);
}

TEST(Camera, OrthographicFitCentresAndSizesTheBox)
{
    zlCamera cam = axisCamera(zlVec3d(0, 0, 0), 1.0);
    cam.fit(zlVec3d(1, 2, 0), zlVec3d(3, 6, 1));
    EXPECT_DOUBLE_EQ(cam.extentX, 2.0);
    EXPECT_DOUBLE_EQ(cam.extentY, 4.0);
    EXPECT_EQ(cam.target, zlVec3d(2, 4, 0));
    EXPECT_EQ(cam.eye, zlVec3d(2, 4, 1));
}

TEST(Camera, PerspectiveFitOfACubeTouchesItsNearFace)
{
    // Looking at the cube [-1, 1]^3 along -z with a square view: the limiting corners are those of
    // the near face z = 1, so the new eye sits at 1 + 2D above the target plane (D the old eye
    // distance) and the extents become (1 + 2D) / D.
    zlCamera cam = axisCamera(zlVec3d(0, 0, 0), 5.0);
    cam.viewportWidth = cam.viewportHeight = 600;
    cam.perspective = 1;
    const double d = std::sqrt(2.0) * 50.0 / 42.0;
    cam.fit(zlVec3d(-1, -1, -1), zlVec3d(1, 1, 1));
    EXPECT_NEAR(cam.extentX, 2.0 + 1.0 / d, 1e-12);
    EXPECT_NEAR(cam.extentY, 2.0 + 1.0 / d, 1e-12);
    EXPECT_NEAR(cam.target.length(), 0.0, 1e-12);
    EXPECT_NEAR(cam.eyeDistance(), 1.0 + 2.0 * d, 1e-12);
}

TEST(Camera, FittingTwiceChangesNothingTheSecondTime)
{
    for (int mode = 0; mode < 2; ++mode) {
        zlCamera cam;
        cam.lookAt(zlVec3d(3, -2, 7), zlVec3d(0.5, 0.25, -1), zlVec3d(0.2, 1, 0.1));
        cam.viewportWidth = 640;
        cam.viewportHeight = 480;
        cam.perspective = static_cast<uint8_t>(mode);
        cam.fit(zlVec3d(-2, 0, 1), zlVec3d(4, 1.5, 3));
        const zlCamera first = cam;
        cam.fit(zlVec3d(-2, 0, 1), zlVec3d(4, 1.5, 3));
        EXPECT_TRUE(sameCamera(cam, first)) << "mode " << mode;
    }
}

TEST(Camera, ProjectionMatrixEntries)
{
    // Viewport 800 x 600, extents 1: visible 4/3 x 1. Target (1, 0, 0) looking along -z, so the
    // box [0, 2] x [-1, 1] x [-3, 1] spans camera z -3..1: zNear = 2, zFar = -4.
    zlCamera cam = axisCamera(zlVec3d(1, 0, 0), 5.0);
    cam.sceneBox = zlBox3d(zlVec3d(0, -1, -3), zlVec3d(2, 1, 1));
    zlMatrix4d p;
    cam.projectionMatrix(p);
    zlMatrix4d ortho;
    ortho.at(0, 0) = 1.5;
    ortho.at(1, 1) = 2.0;
    ortho.at(2, 2) = -1.0 / 3.0;
    ortho.at(2, 3) = -1.0 / 3.0;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p.m[i], ortho.m[i], 1e-15) << "orthographic entry " << i;

    // Perspective with focal length 420: D = 50/3, k = -0.06; zFar = -4 / 1.24 = -100/31,
    // zNear = 2 / 0.88 = 25/11; (2,3) = -13/75, (2,2) = -53/150, (3,2) = -0.06.
    cam.perspective = 1;
    cam.focalLength = 420.0;
    cam.projectionMatrix(p);
    zlMatrix4d persp = ortho;
    persp.at(2, 3) = -13.0 / 75.0;
    persp.at(2, 2) = -53.0 / 150.0;
    persp.at(3, 2) = -0.06;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p.m[i], persp.m[i], 1e-14) << "perspective entry " << i;

    // Without a scene box the depth range is the whole clamped range.
    zlCamera empty;
    empty.projectionMatrix(p);
    EXPECT_EQ(p.at(2, 3), 0.0);
    EXPECT_DOUBLE_EQ(p.at(2, 2), -1e-20);
}

TEST(Camera, ProjectionPickRayAndTargetPlaneAgree)
{
    for (int mode = 0; mode < 2; ++mode) {
        zlCamera cam;
        cam.lookAt(zlVec3d(2, 3, 9), zlVec3d(1, -1, 0.5), zlVec3d(0, 1, 0));
        cam.sceneBox = zlBox3d(zlVec3d(-2, -2, -2), zlVec3d(3, 3, 3));
        cam.viewportWidth = 640;
        cam.viewportHeight = 480;
        cam.windowHeight = 480;
        cam.perspective = static_cast<uint8_t>(mode);
        cam.extentX = cam.extentY = 6.0;
        cam.focalLength = 80.0;

        double x, y;
        ASSERT_TRUE(cam.projectPoint(cam.target, x, y));
        EXPECT_NEAR(x, 320.0, 1e-9);
        EXPECT_NEAR(y, 240.0, 1e-9);

        // A target-plane point a quarter of the visible width to the right and up.
        const zlVec3d p =
            cam.target + cam.right * (cam.visibleWidth() / 4) + cam.up * (cam.visibleHeight() / 4);
        ASSERT_TRUE(cam.projectPoint(p, x, y));
        EXPECT_NEAR(x, 480.0, 1e-9);
        EXPECT_NEAR(y, 120.0, 1e-9);
        const zlVec3d back = cam.windowToTargetPlane(480, 120);
        EXPECT_NEAR((back - p).length(), 0.0, 1e-9) << "mode " << mode;

        zlVec3d origin, dir;
        cam.pickRay(480.0, 120.0, origin, dir);
        EXPECT_NEAR(dir.length(), 1.0, 1e-12);
        const zlVec3d toP = p - origin;
        EXPECT_NEAR(toP.cross(dir).length(), 0.0, 1e-7 * toP.length()) << "mode " << mode;
    }
    // A point exactly on the right edge (x_ndc = 1) is outside; just inside it projects.
    zlCamera cam = axisCamera(zlVec3d(0, 0, 0), 5.0);
    cam.viewportWidth = cam.viewportHeight = cam.windowHeight = 800;
    cam.extentX = cam.extentY = 2.0;
    double x, y;
    EXPECT_FALSE(cam.projectPoint(zlVec3d(1, 0, 0), x, y));
    EXPECT_TRUE(cam.projectPoint(zlVec3d(0.5, 0, 0), x, y));
    EXPECT_EQ(x, 600.0);
}

TEST(Camera, OrbitTurnsTheEyeAboutTheTarget)
{
    zlCamera cam = axisCamera(zlVec3d(1, 1, 1), 5.0);
    cam.rotate(M_PI / 2, 0.0); // pitch about right = +x: +z goes to -y
    EXPECT_NEAR((cam.eye - zlVec3d(1, -4, 1)).length(), 0.0, 1e-12);
    EXPECT_NEAR((cam.up - zlVec3d(0, 0, 1)).length(), 0.0, 1e-12);
    EXPECT_NEAR(cam.distance, 5.0, 1e-12);
    cam.rotate(0.0, M_PI / 2); // yaw about up = +z: -y goes to +x
    EXPECT_NEAR((cam.eye - zlVec3d(6, 1, 1)).length(), 0.0, 1e-12);
    EXPECT_NEAR((cam.back - zlVec3d(1, 0, 0)).length(), 0.0, 1e-12);
    EXPECT_NEAR((cam.right - zlVec3d(0, 1, 0)).length(), 0.0, 1e-12);
}

TEST(CameraFile, GoldenBytes)
{
    zlCamera cam = axisCamera(zlVec3d(1, 2, -7), 10.0); // eye (1, 2, 3), up exactly (0, 1, 0)
    cam.perspective = 1;
    cam.focalLength = 35.5;
    cam.extentX = 2.25;
    cam.extentY = 1.5;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(cam.write(buffer));

    QByteArray expected;
    QDataStream s(&expected, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    s << 1.0 << 2.0 << 3.0 << 1.0 << 2.0 << -7.0 << 0.0 << 1.0 << 0.0 << quint8(1) << 35.5 << 2.25 << 1.5;
    ASSERT_EQ(expected.size(), 97);
    EXPECT_EQ(buffer.data(), expected);
    // 1.0 as a little-endian double, and the mode byte at offset 72.
    EXPECT_EQ(buffer.data().left(8), QByteArray::fromHex("000000000000f03f"));
    EXPECT_EQ(buffer.data().at(72), '\x01');
}

TEST(CameraFile, RoundTripIsBitExact)
{
    zlCamera cam;
    cam.lookAt(zlVec3d(0.1, -2.7, 3.3), zlVec3d(1.0 / 3.0, 0.2, -0.9), zlVec3d(0.3, 0.8, 0.1));
    cam.rotate(0.37, -1.1);
    cam.perspective = 1;
    cam.focalLength = 47.125;
    cam.extentX = 0.1;
    cam.extentY = 1.0 / 7.0;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(cam.write(buffer));
    buffer.seek(0);
    zlCamera other;
    ASSERT_TRUE(other.read(buffer));
    const double a[] = {cam.eye.x,    cam.eye.y,       cam.eye.z,   cam.target.x, cam.target.y,
                        cam.target.z, cam.focalLength, cam.extentX, cam.extentY};
    const double b[] = {other.eye.x,    other.eye.y,       other.eye.z,   other.target.x, other.target.y,
                        other.target.z, other.focalLength, other.extentX, other.extentY};
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(sameBits(a[i], b[i])) << i;
    EXPECT_EQ(other.perspective, 1);
    EXPECT_NEAR((other.right - cam.right).length(), 0.0, 1e-12);
    EXPECT_NEAR((other.up - cam.up).length(), 0.0, 1e-12);
    EXPECT_NEAR((other.back - cam.back).length(), 0.0, 1e-12);
}

TEST(CameraFile, ShortFileIsRefusedAndWriteFailureReported)
{
    zlCamera source = axisCamera(zlVec3d(4, 5, 6), 2.0);
    source.extentX = 9.0;
    QBuffer full;
    full.open(QIODevice::WriteOnly);
    source.write(full);

    zlCamera cam;
    cam.lookAt(zlVec3d(1, 1, 1), zlVec3d(0, 0, 0), zlVec3d(0, 1, 0));
    const zlCamera before = cam;
    QByteArray shortBytes = full.data().left(96);
    QBuffer shortFile(&shortBytes);
    shortFile.open(QIODevice::ReadOnly);
    EXPECT_FALSE(cam.read(shortFile));
    EXPECT_TRUE(sameCamera(cam, before));

    QByteArray fixed;
    QBuffer readOnly(&fixed);
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(source.write(readOnly));
}

// A file holding NaN or an infinity anywhere is refused like a short one: false, camera as it was.
TEST(CameraFile, NonFiniteValuesAreRefused)
{
    zlCamera source = axisCamera(zlVec3d(4, 5, 6), 2.0);
    QBuffer full;
    full.open(QIODevice::WriteOnly);
    source.write(full);
    const QByteArray nan = QByteArray::fromHex("000000000000f87f"); // quiet NaN, little-endian
    const QByteArray inf = QByteArray::fromHex("000000000000f0ff"); // minus infinity
    // Offsets of the eye x, the target z, the up y, the focal length and the vertical extent.
    for (int offset : {0, 40, 56, 73, 89}) {
        for (const QByteArray& value : {nan, inf}) {
            QByteArray bytes = full.data();
            bytes.replace(offset, 8, value);
            QBuffer file(&bytes);
            file.open(QIODevice::ReadOnly);
            zlCamera cam;
            cam.lookAt(zlVec3d(1, 1, 1), zlVec3d(0, 0, 0), zlVec3d(0, 1, 0));
            const zlCamera before = cam;
            EXPECT_FALSE(cam.read(file)) << offset;
            EXPECT_TRUE(sameCamera(cam, before)) << offset;
        }
    }
}
