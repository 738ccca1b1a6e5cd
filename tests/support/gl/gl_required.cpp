// Linked into every OpenGL test program: where the platform gives no OpenGL context (the
// offscreen platform without a display), every test skips with the reason instead of failing.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

class zlGlRequired : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        QOpenGLContext context;
        QOffscreenSurface surface;
        surface.create();
        if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
            context.doneCurrent();
            return;
        }
        const std::string reason = "no OpenGL context on the platform " +
                                   QGuiApplication::platformName().toStdString() +
                                   " (run under a virtual X display)";
        // A skip in the environment leaves no per-test line; CTest counts the test as skipped
        // by this one.
        std::printf("[  SKIPPED ] %s\n", reason.c_str());
        GTEST_SKIP() << reason;
    }
};

::testing::Environment* const glRequired = ::testing::AddGlobalTestEnvironment(new zlGlRequired);

} // namespace
