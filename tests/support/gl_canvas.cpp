// An offscreen OpenGL canvas for GL tests.
#include "gl_canvas.h"

#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>

// Any step that fails returns early and leaves m_ready false. Both matrices end as the identity,
// so drawing uses coordinates from -1 to 1 until a test sets others.
zlGlCanvas::zlGlCanvas(int width, int height)
{
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    m_context.setFormat(format);
    if (!m_context.create())
        return;
    // The context's format after create may differ from the one requested, and the surface must
    // match it.
    m_surface.setFormat(m_context.format());
    m_surface.create();
    if (!m_context.makeCurrent(&m_surface))
        return;
    m_fbo = std::make_unique<QOpenGLFramebufferObject>(width, height);
    if (!m_fbo->bind())
        return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_ready = true;
}

zlGlCanvas::~zlGlCanvas()
{
    if (m_context.makeCurrent(&m_surface)) {
        // Freed here while the context is current; the member's own destruction would come after
        // doneCurrent.
        m_fbo.reset();
        m_context.doneCurrent();
    }
}

void zlGlCanvas::clear(int red, int green, int blue)
{
    glClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

QImage zlGlCanvas::image()
{
    glFinish();
    return m_fbo ? m_fbo->toImage() : QImage();
}
