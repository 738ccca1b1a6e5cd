// An offscreen OpenGL canvas for GL tests: a compatibility-profile context made current on an
// offscreen surface, with a frame buffer of the given size bound and its viewport set.
#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

class QOpenGLFramebufferObject;

class zlGlCanvas
{
  public:
    zlGlCanvas(int width, int height);
    ~zlGlCanvas();
    zlGlCanvas(const zlGlCanvas&) = delete;
    zlGlCanvas& operator=(const zlGlCanvas&) = delete;

    // False when no context or frame buffer could be made.
    bool isReady() const { return m_ready; }
    // Clears to the colour (channels 0..255).
    void clear(int red, int green, int blue);
    // Finishes drawing and reads the frame buffer, y counted from the top.
    QImage image();

  private:
    QOpenGLContext m_context;
    QOffscreenSurface m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    bool m_ready = false;
};
