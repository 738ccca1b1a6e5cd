// The view camera: frame, projection, fit, zoom, orbit, picking and the camera file.
#include "view3d/camera.h"

#include "foundation/binary_stream.h"

#include <QIODevice>

#include <cmath>
#include <cstring>

namespace
{

// Keeps a size at least 1e-15 in magnitude, keeping its sign; 0 becomes 1e-15.
double atLeastTiny(double v)
{
    // Callers divide by the result, and a zero extent would give infinities. NaN fails both tests
    // and passes through unchanged.
    if (v > -1e-15 && v < 1e-15)
        return v < 0.0 ? -1e-15 : 1e-15;
    return v;
}

} // namespace

zlCamera::zlCamera() = default;

double zlCamera::lookAt(const zlVec3d& newEye, const zlVec3d& newTarget, const zlVec3d& newUp)
{
    // Builds a right-handed frame with back pointing from the target to the eye. The given up need
    // not be perpendicular: with the eye at (0, 0, 5) and up (0, 1, 1) it ends as (0, 1, 0). It
    // must not be parallel to the line of sight, since the cross product would then be zero and
    // give no right axis.
    eye = newEye;
    target = newTarget;
    up = newUp;
    up.normalize();
    back = eye - target;
    distance = back.length();
    back.normalize();
    right = up.cross(back);
    right.normalize();
    up = back.cross(right);
    const double len = up.normalize();
    matricesDirty = 1;
    return len;
}

double zlCamera::viewportAspect() const
{
    double w = viewportWidth;
    double h = viewportHeight;
    // Avoids a division by zero for a collapsed viewport: 0 x 100 gives 0.5 / 100 = 0.005.
    if (w > -0.5 && w < 0.5)
        w = 0.5;
    if (h > -0.5 && h < 0.5)
        h = 0.5;
    return std::fabs(w / h);
}

double zlCamera::visibleWidth() const
{
    // The extents are the least that must be visible; the viewport's shape widens one of them.
    // Extents 4 x 3 at aspect 2 show 6 x 3, at aspect 0.5 they show 4 x 8.
    const double a = viewportAspect();
    return (a * extentY > extentX) ? a * extentY : extentX;
}

double zlCamera::visibleHeight() const
{
    const double a = viewportAspect();
    return (extentX > a * extentY) ? extentX / a : extentY;
}

double zlCamera::eyeDistance() const
{
    const double w = atLeastTiny(visibleWidth());
    const double h = atLeastTiny(visibleHeight());
    // The perspective distance follows from the visible size, not from the eye's position, and
    // grows in step with the extents. A focal length of 42 makes it equal to the visible diagonal:
    // 5 for 3 x 4.
    return std::sqrt(w * w + h * h) * focalLength / 42.0;
}

void zlCamera::rebuildMatrices() const
{
    // The columns are the axes and the target, so the frame takes camera coordinates to world ones
    // with the target as origin, and z = 0 is the plane through the target. Code that writes the
    // pose directly must set matricesDirty, or the cached pair stays in use.
    zlMatrix4d frame;
    const zlVec3d* axes[4] = {&right, &up, &back, &target};
    for (int c = 0; c < 4; ++c) {
        frame.at(0, c) = axes[c]->x;
        frame.at(1, c) = axes[c]->y;
        frame.at(2, c) = axes[c]->z;
    }
    cachedFrame = frame;
    zlMatrix4d::inverse(cachedView, frame);
    matricesDirty = 0;
}

void zlCamera::frameMatrix(zlMatrix4d& out) const
{
    if (matricesDirty)
        rebuildMatrices();
    out = cachedFrame;
}

void zlCamera::viewMatrix(zlMatrix4d& out) const
{
    if (matricesDirty)
        rebuildMatrices();
    out = cachedView;
}

void zlCamera::projectionMatrix(zlMatrix4d& out) const
{
    const double w = atLeastTiny(visibleWidth());
    const double h = atLeastTiny(visibleHeight());
    // Without a valid scene box the depth range is practically unlimited.
    double zMax = 1e20;
    double zMin = -1e20;
    if (sceneBox.isValid()) {
        zlMatrix4d view;
        viewMatrix(view);
        zlBox3d box = sceneBox;
        box.transform(view);
        zMax = box.max.z;
        zMin = box.min.z;
    }
    // Depths are camera z values, larger towards the viewer. The margin of 1 gives even a flat box
    // some depth: z from -3 to 5 becomes -4 to 6.
    double zNear = zMax + 1.0;
    double zFar = zMin - 1.0;
    const double d = eyeDistance();
    if (perspective) {
        // The centre of projection lies at z = d, where the mapping below divides by zero, so the
        // near plane is held just short of it.
        if (zNear > d)
            zNear = d * 0.9999999999;
        const double k = std::fabs(d) > 1e-10 ? -1.0 / d : -1.0;
        // Converts the planes to depths after the perspective division, z / (1 - z / d): with d =
        // 10, z = 5 becomes 10 and z = -10 becomes -5.
        if (d > zFar)
            zFar = zFar / (1.0 + k * zFar);
        zNear = zNear / (1.0 + k * zNear);
        // A range beyond about 8.4 million is cut down to 838860.8, measured from the far plane.
        if (std::fabs(1.0 / (zNear - zFar)) < 1.1920928955078125e-07)
            zNear = zFar + 838860.8;
    }
    if (zNear > 1e20)
        zNear = 1e20;
    if (zFar < -1e20)
        zFar = -1e20;
    if (zNear < -1e20)
        zNear = -1e20;
    if (zFar > 1e20)
        zFar = 1e20;
    zlMatrix4d p;
    p.at(0, 0) = 2.0 / w;
    p.at(1, 1) = 2.0 / h;
    // With the scale in the next line this maps zNear to -1 and zFar to +1.
    p.at(2, 3) = -(zNear + zFar) / (zFar - zNear);
    p.at(2, 2) = 2.0 / (zFar - zNear);
    if (perspective) {
        // Makes w = 1 - z / d. At the target plane w is 1, so things there keep the size they have
        // in parallel projection. The correction to entry (2, 2) keeps depth linear in the planes
        // converted above.
        p.at(3, 2) = -1.0 / d;
        p.at(2, 2) -= p.at(2, 3) / d;
    }
    out = p;
}

bool zlCamera::projectPoint(const zlVec3d& p, double& outX, double& outY) const
{
    zlMatrix4d proj, view, m;
    projectionMatrix(proj);
    viewMatrix(view);
    zlMatrix4d::multiply(m, proj, view);
    zlVec3d q = p;
    m.transformPoint(q);
    // Written as a negation so that NaN is refused too. The outputs are left untouched on false,
    // and depth is not tested.
    if (!(q.x > -1.0 && q.x < 1.0 && q.y > -1.0 && q.y < 1.0))
        return false;
    zlNdcToWindowPoint(viewport(), q.x, q.y, outX, outY, windowHeight);
    return true;
}

void zlCamera::projectPoints(const float* points, int count, float* out) const
{
    zlMatrix4d proj, view, m;
    projectionMatrix(proj);
    viewMatrix(view);
    zlMatrix4d::multiply(m, proj, view);
    // The results are normalised coordinates, not window ones, and are not clipped. The caller
    // provides room for two floats per point.
    for (int i = 0; i < count; ++i) {
        zlVec3d q(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
        m.transformPoint(q);
        out[2 * i] = static_cast<float>(q.x);
        out[2 * i + 1] = static_cast<float>(q.y);
    }
}

void zlCamera::projectModelPoints(const float* model, const float* points, int count, float* out) const
{
    zlMatrix4d proj, view, m;
    projectionMatrix(proj);
    viewMatrix(view);
    zlMatrix4d::multiply(m, proj, view);
    for (int i = 0; i < count; ++i) {
        const float x = points[3 * i], y = points[3 * i + 1], z = points[3 * i + 2];
        // The model matrix is stored by columns with its translation in entries 12 to 14. Its
        // bottom row is ignored, so it must be affine.
        const float mx = model[0] * x + model[4] * y + model[8] * z + model[12];
        const float my = model[1] * x + model[5] * y + model[9] * z + model[13];
        const float mz = model[2] * x + model[6] * y + model[10] * z + model[14];
        zlVec3d q(mx, my, mz);
        m.transformPoint(q);
        out[2 * i] = static_cast<float>(q.x);
        out[2 * i + 1] = static_cast<float>(q.y);
    }
}

void zlCamera::ndcToWindow(const float* in, float* out) const
{
    const zlViewportRect v = viewport();
    out[0] = v.width / 2.0f * (in[0] + 1.0f) + v.x;
    // Window y counts down from the top while the viewport's y counts up from the bottom. For a
    // 150 x 150 viewport at (650, 450) in a window 600 high, the centre (0, 0) lands on (725, 75).
    out[1] = windowHeight - v.y - v.height / 2.0f * (in[1] + 1.0f);
}

void zlCamera::windowToNdc(const float* in, float* out) const
{
    const zlViewportRect v = viewport();
    // The inverse of ndcToWindow; it divides by the viewport's size, which must not be zero.
    out[0] = 2.0f * (in[0] - v.x) / v.width - 1.0f;
    out[1] = -2.0f * (v.y + in[1] - windowHeight) / v.height - 1.0f;
}

void zlCamera::windowToNdcPoint(double x, double y, double& outX, double& outY) const
{
    const zlViewportRect v = viewport();
    outX = 2.0 * (x - v.x) / v.width - 1.0;
    outY = -2.0 * (v.y + y - windowHeight) / v.height - 1.0;
}

double zlCamera::pickRay(double x, double y, zlVec3d& origin, zlVec3d& direction) const
{
    zlMatrix4d proj, view, m, inv;
    projectionMatrix(proj);
    viewMatrix(view);
    zlMatrix4d::multiply(m, proj, view);
    zlMatrix4d::inverse(inv, m);
    double nx, ny;
    windowToNdcPoint(x, y, nx, ny);
    // The ray runs from the near plane at depth -1 to the far plane at +1, so its origin lies on
    // the near plane, not at the eye.
    zlVec3d nearPoint(nx, ny, -1.0);
    zlVec3d farPoint(nx, ny, 1.0);
    inv.transformPoint(nearPoint);
    inv.transformPoint(farPoint);
    origin = nearPoint;
    direction = farPoint - nearPoint;
    return direction.normalize();
}

zlVec3d zlCamera::windowToTargetPlane(int x, int y) const
{
    zlMatrix4d proj, n, inv, frame;
    projectionMatrix(proj);
    zlMatrix4d::multiply(n, zlNdcToWindowMatrix(viewport(), windowHeight), proj);
    zlMatrix4d::inverse(inv, n);
    // On the target plane z is 0 and w is 1, so its projected depth is just entry (2, 3). In
    // parallel projection x and y do not depend on the depth, and 0 will do.
    zlVec3d p(x, y, perspective ? proj.at(2, 3) : 0.0);
    inv.transformPoint(p);
    // Clears the rounding left in z, so the point lies on the target plane before it goes to world
    // space.
    p.z = 0.0;
    frameMatrix(frame);
    frame.transformPoint(p);
    return p;
}

void zlCamera::fit(const zlVec3d& min, const zlVec3d& max)
{
    zlVec3d r = right;
    zlVec3d u = up;
    r.normalize();
    u.normalize();
    double cx[8], cy[8], cz[8];
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner: i = 5 takes the largest x, the smallest y and the
        // largest z.
        const zlVec3d c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        const zlVec3d d = c - target;
        cx[i] = d.dot(r);
        cy[i] = d.dot(u);
        cz[i] = d.dot(back);
    }
    zlVec3d shift;
    double newWidth, newHeight;
    if (!perspective) {
        double x0 = cx[0], x1 = cx[0], y0 = cy[0], y1 = cy[0];
        for (int i = 1; i < 8; ++i) {
            x0 = std::fmin(x0, cx[i]);
            x1 = std::fmax(x1, cx[i]);
            y0 = std::fmin(y0, cy[i]);
            y1 = std::fmax(y1, cy[i]);
        }
        newWidth = x1 - x0;
        newHeight = y1 - y0;
        shift = r * ((x0 + x1) / 2.0) + u * ((y0 + y1) / 2.0);
    } else {
        const double d = eyeDistance();
        // Half the visible width per unit of distance from the eye: the slope of the side planes,
        // which the fit keeps.
        const double tx = atLeastTiny(visibleWidth()) / (2.0 * d);
        const double ty = atLeastTiny(visibleHeight()) / (2.0 * d);
        int iL = 0, iR = 0, iB = 0, iT = 0;
        for (int i = 1; i < 8; ++i) {
            // Finds, for each of the four side planes, the corner that the plane touches first
            // when moved inwards.
            if (cx[i] - tx * cz[i] < cx[iL] - tx * cz[iL])
                iL = i;
            if (-cx[i] - tx * cz[i] < -cx[iR] - tx * cz[iR])
                iR = i;
            if (cy[i] - ty * cz[i] < cy[iB] - ty * cz[iB])
                iB = i;
            if (-cy[i] - ty * cz[i] < -cy[iT] - ty * cz[iT])
                iT = i;
        }
        // Intersects the left and right planes through their corners. Corners at x = -1 and 1 with
        // z = 0 and slope 0.5 give wx = -2, so the apex lies at x = 0, z = 2.
        const double wx = -((cz[iR] - cz[iL]) * tx + (cx[iR] - cx[iL])) / (2.0 * tx);
        const double ex = cx[iL] - wx * tx;
        const double ezx = cz[iL] - wx;
        const double wy = -((cz[iT] - cz[iB]) * ty + (cy[iT] - cy[iB])) / (2.0 * ty);
        const double ey = cy[iB] - wy * ty;
        const double ezy = cz[iB] - wy;
        zlMatrix4d frame;
        frameMatrix(frame);
        // The farther of the two apexes is taken, so that both the width and the height fit.
        zlVec3d apex(ex, ey, std::fmax(ezx, ezy));
        frame.transformPoint(apex);
        const double along = (apex - target).dot(back);
        const zlVec3d foot = apex - back * along;
        const double s = (apex - foot).length();
        shift = foot - target;
        // The distance is proportional to the extents, so scaling both by s / d makes the new
        // eyeDistance equal to s.
        newWidth = extentX * s / d;
        newHeight = extentY * s / d;
    }
    // A fit that changes next to nothing keeps the cached matrices.
    if (shift.length() <= 1e-10 && std::fabs(newWidth - extentX) <= 1e-10 &&
        std::fabs(newHeight - extentY) <= 1e-10)
        return;
    eye += shift;
    target += shift;
    extentX = newWidth;
    extentY = newHeight;
    matricesDirty = 1;
}

void zlCamera::zoom(double s)
{
    // Zero, negative and NaN factors are ignored; a factor above 1 enlarges the picture.
    if (!(s > 0.0))
        return;
    if (!perspective) {
        extentX /= s;
        extentY /= s;
    } else {
        zlVec3d v = target - eye;
        double len = v.length();
        v.normalize();
        const double d = eyeDistance();
        const double f = focalLength;
        const double l = f + d;
        // An eye nearer to the target than l is first moved back to l along the line of sight.
        if (l > len) {
            eye = target - v * l;
            v = target - eye;
            v.normalize();
            len = l;
        }
        // Past this limit the camera and its target travel forward and the extents stay. With f =
        // 50 and len = 60, a factor of 2 gives 100 > 60 and a step of 60, while 1.1 gives 55 and
        // narrows the extents instead.
        if (f * s > len) {
            const zlVec3d step = v * (len * (s - 1.0));
            target += step;
            eye += step;
        } else {
            extentX *= 1.0 / s;
            extentY *= 1.0 / s;
            eye = target - v * (l / s);
        }
    }
    matricesDirty = 1;
}

void zlCamera::pan(const zlVec3d& offset)
{
    // The offset is in camera axes: right, up and towards the viewer. Eye and target move
    // together, so the frame keeps its direction.
    const zlVec3d move = right * offset.x + up * offset.y + back * offset.z;
    eye += move;
    target += move;
    matricesDirty = 1;
}

zlMatrix4d zlCamera::orbitStep(double angle, const zlVec3d& axis, zlVec3d& offset)
{
    zlMatrix4d r;
    r.setRotation(angle, axis.x, axis.y, axis.z);
    // Turns the offset from target to eye in place and updates back, distance and eye. The up and
    // right axes and the dirty flag are left to the caller.
    offset = r.transformVector(offset);
    back = offset;
    distance = offset.length();
    back.normalize();
    eye = target + offset;
    return r;
}

void zlCamera::rotate(double pitch, double yaw)
{
    zlVec3d o = eye - target;
    // With the eye on the target the offset has no direction, so the stored one is used.
    if (o.length() < 1e-10)
        o = back * distance;
    bool used = false;
    if (pitch != 0.0) {
        const zlMatrix4d r = orbitStep(pitch, right, o);
        // A turn about right leaves right unchanged but tilts up, which has to be carried along
        // before the yaw uses it as its axis.
        up = r.transformVector(up);
        up.normalize();
        used = true;
    }
    if (yaw != 0.0) {
        orbitStep(yaw, up, o);
        // The yaw leaves up unchanged, so right can be rebuilt from up and the new back.
        right = up.cross(back);
        right.normalize();
        used = true;
    }
    if (used)
        matricesDirty = 1;
}

bool zlCamera::write(QIODevice& device) const
{
    char bytes[fileSize];
    const double head[9] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z};
    zlEncodeDoubles(head, 9, bytes);
    // Nine doubles fill bytes 0 to 71, the flag is byte 72 and three more doubles follow from 73.
    // The right and back axes are not stored, since read derives them again.
    bytes[72] = static_cast<char>(perspective);
    const double tail[3] = {focalLength, extentX, extentY};
    zlEncodeDoubles(tail, 3, bytes + 73);
    return device.write(bytes, fileSize) == fileSize;
}

bool zlCamera::read(QIODevice& device)
{
    char bytes[fileSize];
    qint64 got = 0;
    while (got < fileSize) {
        // A device may deliver fewer bytes than asked for, so reading goes on until the record is
        // full or the device gives nothing more.
        const qint64 n = device.read(bytes + got, fileSize - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < fileSize)
        return false;
    // Decoded into locals first, so a refused file leaves the camera as it was.
    double head[9];
    double tail[3];
    zlDecodeDoubles(bytes, head, 9);
    zlDecodeDoubles(bytes + 73, tail, 3);
    // A value that is not finite would turn every view matrix into NaN: such a file is refused
    // like a short one.
    for (double v : head)
        if (!std::isfinite(v))
            return false;
    for (double v : tail)
        if (!std::isfinite(v))
            return false;
    perspective = static_cast<uint8_t>(bytes[72]);
    focalLength = tail[0];
    extentX = tail[1];
    extentY = tail[2];
    // Rebuilds the remaining axes and the distance from the stored pose and marks the matrices for
    // rebuilding.
    lookAt(zlVec3d(head[0], head[1], head[2]), zlVec3d(head[3], head[4], head[5]),
           zlVec3d(head[6], head[7], head[8]));
    return true;
}
