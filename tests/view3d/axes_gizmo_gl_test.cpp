// The axes gizmo drawn into the top-right corner of an offscreen frame buffer.
#include "view3d/axes_gizmo.h"

#include <gtest/gtest.h>

#include "gizmo_test_view.h"
#include "gl_canvas.h"

#include <GL/gl.h>

TEST(AxesGizmoGl, CornerIsDrawn)
{
    zlGlCanvas canvas(400, 300);
    ASSERT_TRUE(canvas.isReady());
    canvas.clear(200, 200, 255);
    {
        zlTestGizmoView view;
        zlAxesGizmo gizmo(&view);
        gizmo.setSize(0.5f);
        gizmo.draw(true);
        const QImage image = canvas.image();

        // Where the corner shows a gizmo point.
        zlCamera corner = gizmo.camera;
        auto pixelOf = [&](const zlVec3d& p) {
            double x = 0, y = 0;
            EXPECT_TRUE(corner.projectPoint(p, x, y));
            return image.pixel(static_cast<int>(x), static_cast<int>(y));
        };
        // Up and left of the centre: the letter of the axis towards the viewer starts at the centre.
        EXPECT_EQ(pixelOf(zlVec3d(-0.015, 0.015, 0)), qRgb(255, 0, 255)); // the ball, drawn last
        EXPECT_EQ(pixelOf(zlVec3d(0.24, 0, 0)), qRgb(255, 0, 0));         // cone of axis 0 (+x)
        EXPECT_EQ(pixelOf(zlVec3d(0, 0.14, 0)), qRgb(0, 0, 255));         // tube of axis 2 (+y)
        EXPECT_EQ(pixelOf(zlVec3d(0.1, 0.1, 0)), qRgb(0, 255, 0));        // arc 2, turning about z
        EXPECT_EQ(image.pixel(250, 145), qRgb(200, 200, 255));            // the corner's empty lower left
        EXPECT_EQ(image.pixel(100, 200), qRgb(200, 200, 255));            // outside the corner
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 400); // the whole view again
    }
}
