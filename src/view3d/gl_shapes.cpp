// Builders of the 3D shapes. Angles advance by adding a float step to a float accumulator and
// use single-precision sine and cosine.
#include "view3d/gl_shapes.h"

#include <GL/gl.h>

#include <cmath>

namespace
{

// Fills the base's arrays with small meshes in a local frame. Cone and tube run along local -z
// from the origin and get a model matrix that turns and moves them into place, the wire box gets a
// pure translation, and the pie and sphere builders leave the matrix as it is. The tube needs its
// segments and arrays set before build, while the other meshes allocate their own. The busy flag
// is raised while arrays are rewritten.
const float kPi = static_cast<float>(M_PI);

// The two triangles of the band quad between ring vertices j, k and the next ring's, n further.
void putBandQuad(int32_t* t, int32_t j, int32_t k, int32_t n)
{
    // Both triangles share the diagonal from j to k + n and turn the same way. With j = 0, k = 1,
    // n = 8 they are 0, 1, 9 and 9, 8, 0.
    t[0] = j;
    t[1] = k;
    t[2] = k + n;
    t[3] = k + n;
    t[4] = j + n;
    t[5] = j;
}

} // namespace

bool zlFrameAlongDirection(const zlV3d& point, const zlV3d& direction, zlMatrix4f& out)
{
    return out.setRotationBetween(point, direction);
}

// ---------------------------------------------------------------------------------------------

zlGlCone::zlGlCone() : zlGlGeoM(1)
{
}

bool zlGlCone::build(const zlV3d& b, const zlV3d& a, float r)
{
    base = b;
    apex = a;
    radius = r;
    segments = 16;
    if (!allocate(zlGlGeoSize(17, 30)))
        return false;
    busy = 1;
    // 22.5 degrees per segment. The angle decreases, so the ring runs clockwise seen from +z,
    // which makes the mantle triangles counterclockwise from outside and keeps them through
    // back-face culling.
    const float step = 2.0f * kPi / 16.0f;
    float theta = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float c = std::cos(theta), s = std::sin(theta);
        vertices[i] = zlV3d(r * c, r * s, 0.0f);
        normals[i] = zlV3d(c, s, 0.0f);
        theta -= step;
    }
    // The apex lies at the cone's height along -z, and the model matrix later turns that axis
    // towards the real apex.
    vertices[16] = zlV3d(0.0f, 0.0f, -(apex - base).length());
    normals[16] = zlV3d(0.0f, 0.0f, -1.0f);
    int t = 0;
    for (int j = 0; j < 16; ++j, ++t) {
        triangles[3 * t] = j;
        triangles[3 * t + 1] = j == 15 ? 0 : j + 1;
        triangles[3 * t + 2] = 16;
    }
    // The base disc is a fan from rim vertex 0: 14 triangles, 0, 2, 1 up to 0, 15, 14, which with
    // the 16 of the mantle make 30. The reversed order makes it face +z, away from the apex.
    for (int j = 1; j <= 14; ++j, ++t) {
        triangles[3 * t] = 0;
        triangles[3 * t + 1] = j + 1;
        triangles[3 * t + 2] = j;
    }
    busy = 0;
    zlFrameAlongDirection(base, apex - base, modelMatrix);
    return true;
}

// ---------------------------------------------------------------------------------------------

zlGlLine::zlGlLine() : zlGlGeoM(1)
{
}

bool zlGlLine::build(const zlV3d& start, const zlV3d& end, float r0, float r1)
{
    const int32_t n = segments;
    // Nothing is changed unless the arrays hold two rings and six indices per segment: 8 segments
    // need 16 vertices, 16 normals and 48 indices. The casts keep the products from overflowing
    // int32_t.
    if (n <= 0 || vertices.size() < 2 * static_cast<size_t>(n) ||
        normals.size() < 2 * static_cast<size_t>(n) || triangles.size() < 6 * static_cast<size_t>(n))
        return false;
    length = (end - start).length();
    startRadius = r0;
    endRadius = r1;
    busy = 1;
    const float step = 2.0f * kPi / static_cast<float>(n);
    float theta = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float c = std::cos(theta), s = std::sin(theta);
        // Vertex i of the start ring and n + i of the end ring share an angle, the spacing that
        // putBandQuad relies on.
        vertices[i] = zlV3d(r0 * c, r0 * s, 0.0f);
        vertices[n + i] = zlV3d(r1 * c, r1 * s, -length);
        normals[i] = normals[n + i] = zlV3d(c, s, 0.0f);
        theta -= step;
    }
    for (int32_t j = 0; j < n; ++j) {
        // The last quad wraps to vertex 0, so the seam needs no duplicate vertices.
        putBandQuad(&triangles[6 * static_cast<size_t>(j)], j, j + 1 == n ? 0 : j + 1, n);
    }
    busy = 0;
    zlFrameAlongDirection(start, end - start, modelMatrix);
    return true;
}

void zlGlLine::axisEndPoints(zlV3d& start, zlV3d& end) const
{
    // The ends are taken from the matrix and the length, so they follow a model matrix changed
    // after build.
    start = modelMatrix.mapPoint(zlV3d(0.0f, 0.0f, 0.0f));
    end = modelMatrix.mapPoint(zlV3d(0.0f, 0.0f, -length));
}

bool zlGlLine::isNearRay(const zlV3d& p, const zlV3d& d) const
{
    zlV3d s, e;
    axisEndPoints(s, e);
    // n is normal to the plane through the ray's origin and the axis. Removing its share from d
    // leaves dd, the ray's direction within that plane, where it can be intersected with the axis.
    zlV3d n = (s - p).cross(e - p);
    if (n.lengthSquared() > 0.0f)
        n.normalize();
    zlV3d dd = d - n * d.dot(n);
    if (dd.lengthSquared() > 0.0f)
        dd.normalize();
    const zlV3d axis = e - s;
    // h leads from p perpendicularly to the axis line, and lambda is how far along dd that line is
    // met. With p = (0, 0, 0), d = (0, 0, -1) and an axis from (-1, 1, -10) to (1, 1, -10), h is
    // (0, 1, -10) and q is the same point.
    const zlV3d h = (s - p) - axis * (axis.dot(s - p) / axis.lengthSquared());
    const float lambda = h.lengthSquared() / h.dot(dd);
    const zlV3d q = p + dd * lambda;
    // The first test rejects points before the start, the second points at or beyond the end.
    if ((q - s).dot(axis) < 0.0f || !((q - s).length() < axis.length()))
        return false;
    const zlV3d qp = q - p;
    // Length of the part of qp perpendicular to the unit direction d, which is the distance from q
    // to the ray. In the example above it is 1, a hit for a startRadius of 1 or more.
    return (d * qp.dot(d) - qp).length() <= startRadius;
}

// ---------------------------------------------------------------------------------------------

zlGlLineBox::zlGlLineBox() : zlGlGeoM(2)
{
}

bool zlGlLineBox::build(const zlV3d& s, const zlV3d& e, float w)
{
    zlV3d a = s - e;
    if (a.lengthSquared() > 0.0f)
        a.normalize();
    // Both candidates are perpendicular to a. The first shrinks to nothing as a nears the y axis,
    // so from |a.y| = 0.9 on the second is taken.
    zlV3d p = std::fabs(a.y) < 0.9f ? zlV3d(a.z, 0.0f, -a.x) : zlV3d(-a.y, a.x, 0.0f);
    if (p.lengthSquared() > 0.0f)
        p.normalize();
    const zlV3d q = a.cross(p);
    const zlV3d pw = p * w, qw = q * w;
    if (!allocate(zlGlGeoSize(8, 0, 12)))
        return false;
    busy = 1;
    const zlV3d corners[8] = {s - pw - qw, s + pw - qw, e + pw - qw, e - pw - qw,
                              s - pw + qw, s + pw + qw, e + pw + qw, e - pw + qw};
    zlV3d sum;
    for (const zlV3d& c : corners)
        sum += c;
    // The mean of the corners is the midpoint of s and e. Storing vertices relative to it lets the
    // matrix place the box by translation alone.
    centre = sum * 0.125f;
    for (int i = 0; i < 8; ++i)
        vertices[i] = corners[i] - centre;
    // Four edges around the start face, four along the segment, then four around the end face.
    static const int32_t boxEdges[24] = {0, 1, 1, 5, 5, 4, 4, 0, 1, 2, 5, 6,
                                         4, 7, 0, 3, 3, 2, 2, 6, 6, 7, 7, 3};
    for (int i = 0; i < 24; ++i)
        edges[i] = boxEdges[i];
    busy = 0;
    modelMatrix.setIdentity();
    modelMatrix.m[12] = centre.x;
    modelMatrix.m[13] = centre.y;
    modelMatrix.m[14] = centre.z;
    return true;
}

int32_t zlGlLineBox::draw()
{
    if (!zlHasCurrentGlContext())
        return 0;
    glLineWidth(5.0f);
    drawWithModelMatrix();
    return 0;
}

// ---------------------------------------------------------------------------------------------

zlGlPie::zlGlPie() : zlGlGeoM(3)
{
}

bool zlGlPie::build(const zlV3d& c, const zlV3d& a, const zlV3d& b)
{
    centre = c;
    axisA = a;
    axisB = b;
    segments = 12;
    normal = a.cross(b);
    normal.normalize();
    if (!allocate(zlGlGeoSize(14, 12, 12)))
        return false;
    busy = 1;
    const float step = kPi / 12.0f;
    float phi = 0.0f;
    // Steps of 15 degrees sweep a half circle from a through b, and clamping folds the part below
    // zero onto the axes. With a = x and b = y, the point at 120 degrees, (-0.5, 0.87), becomes
    // (0, 0.87), so a quarter sector shows.
    for (int i = 0; i <= 12; ++i) {
        zlV3d p = a * std::cos(phi) + b * std::sin(phi);
        if (p.x < 0.0f)
            p.x = 0.0f;
        if (p.y < 0.0f)
            p.y = 0.0f;
        if (p.z < 0.0f)
            p.z = 0.0f;
        vertices[i] = p;
        normals[i] = normal;
        phi += step;
    }
    // The hub of the fan is the local origin. The edges join the rim points alone.
    vertices[13] = zlV3d();
    normals[13] = normal;
    for (int j = 0; j < 12; ++j) {
        triangles[3 * j] = 13;
        triangles[3 * j + 1] = j;
        triangles[3 * j + 2] = j + 1;
        edges[2 * j] = j;
        edges[2 * j + 1] = j + 1;
    }
    busy = 0;
    return true;
}

void zlGlPie::drawOutline()
{
    if (!zlHasCurrentGlContext() || vertices.empty() || colors.empty())
        return;
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glColorPointer(3, GL_FLOAT, 0, colors.data());
    float view[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    zlV3d v = zlV3d(-view[12], -view[13], -view[14]) -
              zlV3d(modelMatrix.m[12], modelMatrix.m[13], modelMatrix.m[14]);
    if (v.lengthSquared() > 0.0f)
        v.normalize();
    zlMatrix4f moved = modelMatrix;
    moved.m[12] += 0.01f * v.x;
    moved.m[13] += 0.01f * v.y;
    moved.m[14] += 0.01f * v.z;
    // Only entry 0 is saved, so the restore supposes one colour for all vertices. It may follow
    // the draw call directly because glDrawElements has read the client arrays by the time it
    // returns.
    const zlV3d old = colors[0];
    setVertexColor(QColor(255, 255, 0, 255));
    glPushMatrix();
    glMultMatrixf(moved.m);
    glDrawElements(GL_LINES, 2 * edgeCount, GL_UNSIGNED_INT, edges.data());
    setVertexColor(QColor(static_cast<int>(old.x * 255.0f), static_cast<int>(old.y * 255.0f),
                          static_cast<int>(old.z * 255.0f), 255));
    glPopMatrix();
}

// ---------------------------------------------------------------------------------------------

zlGlSphere::zlGlSphere() : zlGlGeoM(1)
{
}

bool zlGlSphere::build(float r, int32_t s)
{
    radius = r;
    slices = s;
    // s = 8 gives 4 stacks, 40 vertices and 64 triangles. Any s below 4 falls back to 4 slices and
    // 2 stacks, the smallest closed shape.
    stacks = s / 2;
    if (stacks < 2) {
        stacks = 2;
        slices = 4;
    }
    if (!allocate(zlGlGeoSize(slices * (stacks + 1), 2 * slices * stacks)))
        return false;
    busy = 1;
    fillPositions();
    // The sphere is centred on the local origin, so a normal is just the position scaled to unit
    // length. With radius 0 the normals stay zero.
    for (int32_t i = 0; i < vertexCount; ++i) {
        zlV3d n = vertices[i];
        if (n.lengthSquared() > 0.0f)
            n.normalize();
        normals[i] = n;
    }
    int32_t t = 0;
    for (int32_t i = 0; i < stacks; ++i)
        for (int32_t j = 0; j < slices; ++j) {
            const int32_t f = i * slices + j;
            // The last slice joins back to the first vertex of its own ring.
            const int32_t k = j + 1 == slices ? i * slices : f + 1;
            putBandQuad(&triangles[6 * static_cast<size_t>(t)], f, k, slices);
            ++t;
        }
    busy = 0;
    return true;
}

void zlGlSphere::fillPositions()
{
    const float phiStep = kPi / static_cast<float>(stacks);
    const float thetaStep = 2.0f * kPi / static_cast<float>(slices);
    // Rings run from the bottom pole (y = -radius) to the top. Each pole is a full ring of
    // coinciding vertices, which keeps the index i * slices + j regular.
    float phi = kPi;
    for (int32_t i = 0; i <= stacks; ++i) {
        float theta = 0.0f;
        const float sp = std::sin(phi), cp = std::cos(phi);
        for (int32_t j = 0; j < slices; ++j) {
            vertices[static_cast<size_t>(i) * slices + j] =
                zlV3d(radius * sp * std::sin(theta), radius * cp, radius * sp * std::cos(theta));
            theta += thetaStep;
        }
        phi -= phiStep;
    }
}

bool zlGlSphere::setRadius(float r)
{
    radius = r;
    // Before a build there is no grid to refill and just the radius is stored. Normals can stay
    // because directions do not depend on the radius.
    if (stacks >= 0 && slices > 0 && stacks > 0 &&
        vertices.size() >= static_cast<size_t>(slices) * (stacks + 1)) {
        busy = 1;
        fillPositions();
        busy = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

zlGlGeoLine::zlGlGeoLine() : zlGlGeo(2)
{
}

void zlGlGeoLine::setLineColor(const QColor& c)
{
    if (c.isValid())
        lineColor = c;
    else
        lineColor = blue == 0 ? QColor(255, 0, 0, 255) : QColor(0, 0, 255, 255);
    // The held line is what gets drawn, so it must receive the colour.
    line.setVertexColor(lineColor);
    line.setColor(lineColor);
}

int32_t zlGlGeoLine::draw()
{
    return line.draw();
}
