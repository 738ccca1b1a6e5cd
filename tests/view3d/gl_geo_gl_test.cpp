// A drawable drawn with fixed-function OpenGL into an offscreen frame buffer: unlit faces take
// their vertex colours, lit faces the material colour scaled by the light.
#include "view3d/gl_geo.h"

#include <gtest/gtest.h>

#include "gl_canvas.h"

#include <GL/gl.h>

namespace
{

class GlCanvas : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(canvas.isReady());
        canvas.clear(0, 0, 0);
        glDisable(GL_DEPTH_TEST);
    }

    zlGlCanvas canvas{64, 64};
};

// A square from x0 to x0 + 1 over the full height, facing +z with the given normal.
void fillSquare(zlGlGeo& geo, float x0, const zlV3d& normal)
{
    zlGlGeoSize size;
    size.vertexCount = 4;
    size.triangleCount = 2;
    ASSERT_TRUE(geo.allocate(size));
    geo.vertices = {zlV3d(x0, -1, 0), zlV3d(x0 + 1, -1, 0), zlV3d(x0 + 1, 1, 0), zlV3d(x0, 1, 0)};
    geo.normals.assign(4, normal);
    geo.triangles = {0, 1, 2, 0, 2, 3};
}

} // namespace

TEST_F(GlCanvas, UnlitAndLitFaces)
{
    // Unlit on the left half, red vertex colours.
    zlGlGeo unlit(1);
    fillSquare(unlit, -1.0f, zlV3d(0, 0, 1));
    unlit.lighting = 0;
    unlit.setVertexColor(QColor(255, 0, 0));
    unlit.setColor(QColor(0, 0, 255));
    unlit.draw();

    // Lit on the right half, placed by its model matrix; one white light along +z and no ambient
    // light: the colour is the material colour times the cosine of the normal's angle to +z.
    const float white[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    const float towardsViewer[4] = {0, 0, 1, 0};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    zlGlGeoM lit(1);
    fillSquare(lit, -1.0f, zlV3d(0.8660254f, 0, 0.5f)); // 60 degrees off the light
    lit.modelMatrix.m[12] = 1.0f;
    lit.setColor(QColor(0, 255, 200));
    lit.setVertexColor(QColor(255, 0, 0));
    lit.draw();
    const QImage image = canvas.image();
    for (const QPoint& p : {QPoint(5, 5), QPoint(20, 40)}) {
        EXPECT_EQ(qRed(image.pixel(p)), 255);
        EXPECT_EQ(qGreen(image.pixel(p)), 0);
        EXPECT_EQ(qBlue(image.pixel(p)), 0);
    }
    for (const QPoint& p : {QPoint(40, 10), QPoint(60, 50)}) {
        EXPECT_EQ(qRed(image.pixel(p)), 0);
        EXPECT_NEAR(qGreen(image.pixel(p)), 128, 1); // 255 x 0.5
        EXPECT_NEAR(qBlue(image.pixel(p)), 100, 1);  // 200 x 0.5
    }
}

TEST_F(GlCanvas, NothingDrawnWithoutFaces)
{
    zlGlGeo edgesOnly(2);
    zlGlGeoSize size;
    size.vertexCount = 4;
    size.triangleCount = 2;
    ASSERT_TRUE(edgesOnly.allocate(size));
    edgesOnly.displayFlags = 1;
    edgesOnly.setVertexColor(QColor(255, 255, 255));
    edgesOnly.draw();
    const QImage image = canvas.image();
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 0, 0));
}
