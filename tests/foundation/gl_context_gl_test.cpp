// Proves that OpenGL tests get a working context under the virtual X server.
#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

TEST(GlContext, OffscreenContextCanClear)
{
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    QOffscreenSurface surface;
    // The context may be created with a format other than the one requested, so the surface takes
    // the format actually obtained; makeCurrent needs the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));
    QOpenGLFunctions* gl = context.functions();
    gl->glClearColor(0.f, 0.f, 0.f, 1.f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NE(gl->glGetString(GL_VERSION), nullptr);
    // The surface is declared after the context and so destroyed first; it must not still be
    // current then.
    context.doneCurrent();
}
