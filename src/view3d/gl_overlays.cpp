// Screen-space drawables: textured quad, line and arrow in window pixels.
#include "view3d/gl_overlays.h"

#include "view3d/view_math.h"

#include <QImage>
#include <QWidget>

#include <GL/gl.h>

#include <cmath>

// Builds small drawables whose vertices are window pixels at z = 1, and draws them through the
// base's arrays. The quad allocates its own arrays and loads its own matrices from the GL viewport
// at each draw. The line and the arrow only refill arrays that were allocated beforehand, and
// their drawing adds no matrix, so a pixel projection must already be loaded. The busy flag is
// raised while a builder rewrites the arrays.
zlGlQuad2d::zlGlQuad2d() : zlGlGeo(1)
{
}

bool zlGlQuad2d::setImage(QWidget* viewWidget, const QString& imageName)
{
    widget = viewWidget;
    QImage image(imageName);
    if (!image.isNull()) {
        // One 32-bit ARGB layout lets the loop treat each scan line as QRgb values and gives every
        // pixel an alpha to clear.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row) {
            QRgb* px = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col)
                if (px[col] == qRgba(0, 0, 0, 255))
                    px[col] = qRgba(0, 0, 0, 0);
        }
        texture.setImage(image);
    }
    size = 10.0f;
    if (!allocate(zlGlGeoSize(4, 2, 0, 1)))
        return false;
    busy = 1;
    vertices[0] = zlV3d(0.0f, 0.0f, 1.0f);
    vertices[1] = zlV3d(0.0f, size, 1.0f);
    vertices[2] = zlV3d(size, size, 1.0f);
    vertices[3] = zlV3d(size, 0.0f, 1.0f);
    // s follows x and t follows y in the vertex order above, so the whole picture spans the quad
    // once.
    const float st[8] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    texCoords.assign(st, st + 8);
    const int32_t tris[6] = {0, 1, 2, 0, 2, 3};
    triangles.assign(tris, tris + 6);
    busy = 0;
    setColor(QColor(250, 250, 250, 255));
    return true;
}

int32_t zlGlQuad2d::draw()
{
    if (!zlHasCurrentGlContext() || !widget)
        return 0;
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[2] == 0 || view[3] == 0)
        return 0;
    // The shift moves the quad within window pixels before the mapping to NDC: with x = 100 and y
    // = 20, corner (10, 10) lands on pixel (110, 30).
    zlMatrix4d m = zlWindowToNdcMatrix({view[0], view[1], view[2], view[3]}, widget->height());
    zlMatrix4d shift;
    shift.at(0, 3) = x;
    shift.at(1, 3) = y;
    m.multiplyBy(shift);
    // The matrix already maps to NDC, so the projection must be identity. Both stacks are restored
    // afterwards and modelview is left as the current mode.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(m.m);
    drawArrays();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return 0;
}

// ---------------------------------------------------------------------------------------------

zlGlLine2d::zlGlLine2d() : zlGlGeo(2)
{
}

bool zlGlLine2d::build()
{
    if (vertices.size() < 2 || edges.size() < 2)
        return false;
    busy = 1;
    vertices[0] = zlV3d(x1, y1, 1.0f);
    vertices[1] = zlV3d(x2, y2, 1.0f);
    const zlV3d c(static_cast<float>(lineColor.redF()), static_cast<float>(lineColor.greenF()),
                  static_cast<float>(lineColor.blueF()));
    colors[0] = colors[1] = c;
    edges[0] = 0;
    edges[1] = 1;
    busy = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------

zlGlArrow::zlGlArrow() = default;

bool zlGlArrow::build()
{
    if (vertices.size() < 4 || edges.size() < 6)
        return false;
    busy = 1;
    const float dx = end[0] - start[0];
    const float dy = end[1] - start[1];
    float nx, ny;
    // The normal comes from dividing by a component that is not close to zero. For dx = 30, dy =
    // 40 it is (1, -0.75), which scales to (0.8, -0.6). A line too short for either test takes a
    // fixed diagonal.
    if (std::fabs(dy) > 0.001f) {
        nx = 1.0f;
        ny = -dx / dy;
    } else if (std::fabs(dx) > 0.001f) {
        nx = -dy / dx;
        ny = 1.0f;
    } else {
        nx = 1.0f;
        ny = -1.0f;
    }
    const float nl = std::sqrt(nx * nx + ny * ny);
    if (!(nl < 1e-5f)) {
        nx /= nl;
        ny /= nl;
    }
    // k is the head's share of the line: width 2 and length 50 give k = 0.2, a head 10 long and,
    // by tan 30 degrees, 5.77 to each side.
    const float k = 0.1f * width;
    const float g = std::sqrt(dx * dx + dy * dy);
    const float bx = end[0] - k * dx;
    const float by = end[1] - k * dy;
    const float side = k * g / std::sqrt(3.0f);
    vertices[0] = zlV3d(start[0], start[1], 1.0f);
    vertices[1] = zlV3d(end[0], end[1], 1.0f);
    vertices[2] = zlV3d(bx + side * nx, by + side * ny, 1.0f);
    vertices[3] = zlV3d(bx - side * nx, by - side * ny, 1.0f);
    const zlV3d c(static_cast<float>(arrowColor.redF()), static_cast<float>(arrowColor.greenF()),
                  static_cast<float>(arrowColor.blueF()));
    for (int i = 0; i < 4; ++i)
        colors[i] = c;
    // The shaft runs from 0 to 1, and both barbs start at the tip, vertex 1.
    const int32_t e[6] = {0, 1, 1, 2, 1, 3};
    for (int i = 0; i < 6; ++i)
        edges[i] = e[i];
    busy = 0;
    return true;
}

int32_t zlGlArrow::draw()
{
    if (!zlHasCurrentGlContext())
        return 0;
    glLineWidth(width);
    drawArrays();
    return 0;
}
