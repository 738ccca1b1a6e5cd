// The 3D view: construction, GL set-up, painting, view settings and camera presets.
#include "view3d/gl_widget.h"

#include "foundation/file_bytes.h"
#include "foundation/outside_path.h"
#include "view3d/gl_geo.h"
#include "view3d/gl_overlays.h"
#include "view3d/view_scene.h"

#include <QImage>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace
{

// Keeps the camera, light and overlay state of the view and turns it into GL calls when painting.
// Most settings are only stored and followed by a repaint request, and paintGL applies them before
// it draws the scene, the selection rectangle and the axes gizmo, in that order. Fitting goes
// through the camera's scene box: it is taken from the visible parts, enlarged by a margin,
// fitted, and then shifted clear of a covered band on the left.
const float kColourScale = 0.003921569f; // 1/255 as the clear colour takes it

void setClearColour(const QColor& c)
{
    glClearColor(c.red() * kColourScale, c.green() * kColourScale, c.blue() * kColourScale,
                 c.alpha() * kColourScale);
}

} // namespace

zlGlWidget::zlGlWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    // The format has to be set before the widget creates its context. The drawing code uses
    // fixed-function calls, which a core profile does not offer.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSamples(4);
    setFormat(format);

    axesGizmo = new zlAxesGizmo(this);

    const float r = orbitRadius;
    // Spherical coordinates around the orbit centre: orbitTheta is measured from the y axis and
    // orbitPhi turns around it, starting at z.
    const zlVec3d eye(std::sin(orbitTheta) * std::sin(orbitPhi) * r + orbitCentre[0],
                      std::cos(orbitTheta) * r + orbitCentre[1],
                      std::cos(orbitPhi) * std::sin(orbitTheta) * r + orbitCentre[2]);
    camera.lookAt(eye, camera.target, camera.up);
    camera.up = zlVec3d(0.0, 1.0, 0.0);
    camera.lookAt(camera.eye, camera.target, camera.up);

    lineOverlay = new zlGlLine2d;
    lineOverlay->lineColor = QColor(255, 0, 0);
    // The line's build refuses arrays that are too small, so they are allocated once here and
    // refilled for every rectangle side later.
    lineOverlay->allocate(zlGlGeoSize(2, 0, 2));
    lineOverlay->x2 = lineOverlay->y2 = 50.0f;
    lineOverlay->build();

    setMouseTracking(true);
}

zlGlWidget::~zlGlWidget()
{
    setMouseTracking(false);
    // Drawables may release GL names, which needs the view's context.
    if (context())
        makeCurrent();
    // The view owns these three objects and deletes them while its context is current.
    delete scene;
    delete axesGizmo;
    delete lineOverlay;
    if (context())
        doneCurrent();
}

zlViewScene* zlGlWidget::sceneHooks() const
{
    // Null without a scene and also for a scene of another type, so callers must test the result.
    return dynamic_cast<zlViewScene*>(scene);
}

void zlGlWidget::repaintView()
{
    update();
}

void zlGlWidget::applyGlState()
{
    // Runs at every paint, so colours and light levels changed while no context was current still
    // take effect.
    setClearColour(backgroundColor);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, m_lightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, m_lightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    // The light is fixed relative to the eye.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL transforms a light position by the modelview matrix current at the call. Identity keeps
    // it in eye coordinates, and the push and pop preserve the matrix in use.
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();
}

void zlGlWidget::initializeGL()
{
    setClearColour(backgroundColor);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_MULTISAMPLE);

    // A directional light fixed relative to the eye.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();

    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 48.0f);

    glEnable(GL_POINT_SMOOTH);
    glPointSize(6.0f);

    // Replaces the ambient and diffuse levels set above with the view's stored ones.
    applyGlState();
    if (axesGizmo)
        axesGizmo->setSize(0.5f);
}

void zlGlWidget::setViewportSize(int w, int h)
{
    // The camera keeps its own copy of the size for projecting, so it must change together with
    // the GL viewport.
    camera.viewportX = 0;
    camera.viewportY = 0;
    camera.viewportWidth = w;
    camera.viewportHeight = h;
    camera.windowHeight = h;
}

void zlGlWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    setViewportSize(w, h);
}

void zlGlWidget::resizeEvent(QResizeEvent* event)
{
    // Also without a GL context, where resizeGL never runs.
    setViewportSize(event->size().width(), event->size().height());
    QOpenGLWidget::resizeEvent(event);
}

void zlGlWidget::paintGL()
{
    // Must come before glClear, which uses the clear colour set here.
    applyGlState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    zlMatrix4d projection, view;
    camera.projectionMatrix(projection);
    camera.viewMatrix(view);
    // The camera's matrices have to be loaded before the scene draws, since drawables with a model
    // matrix multiply onto the modelview. Modelview stays the current mode for them.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m);

    if (scene)
        scene->draw();

    if (rectActive) {
        beginOverlay2D();
        // The first corner is repeated at the end, so four passes over neighbouring pairs close
        // the rectangle with a single reused line object.
        const float corners[5][2] = {{rectStart[0], rectStart[1]},
                                     {rectEnd[0], rectStart[1]},
                                     {rectEnd[0], rectEnd[1]},
                                     {rectStart[0], rectEnd[1]},
                                     {rectStart[0], rectStart[1]}};
        for (int k = 0; k < 4; ++k) {
            lineOverlay->x1 = corners[k][0];
            lineOverlay->y1 = corners[k][1];
            lineOverlay->x2 = corners[k + 1][0];
            lineOverlay->y2 = corners[k + 1][1];
            lineOverlay->build();
            lineOverlay->draw();
        }
        endOverlay2D();
    }

    if (axesGizmo)
        axesGizmo->draw(showAxesGizmo != 0);
}

void zlGlWidget::beginOverlay2D()
{
    if (!zlHasCurrentGlContext())
        return;
    // A view without size counts as one pixel, which avoids a division by zero below.
    const float w = static_cast<float>(camera.viewportWidth > 0 ? camera.viewportWidth : 1);
    const float h = static_cast<float>(camera.viewportHeight > 0 ? camera.viewportHeight : 1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Column by column, this maps x to 2x / w - 1 and y to 1 - 2y / h, with y pointing down. In an
    // 800 x 600 view, pixel (200, 150) becomes (-0.5, 0.5).
    const float pixels[16] = {2.0f / w, 0.0f, 0.0f, 0.0f, 0.0f,  -2.0f / h, 0.0f, 0.0f,
                              0.0f,     0.0f, 1.0f, 0.0f, -1.0f, 1.0f,      0.0f, 1.0f};
    glLoadMatrixf(pixels);
    // These two groups hold the depth test and lighting switches changed next. endOverlay2D pops
    // them, so each begin needs its matching end.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

void zlGlWidget::endOverlay2D()
{
    if (!zlHasCurrentGlContext())
        return;
    glPopAttrib();
    // Each matrix stack is popped in its own mode, and modelview is left current for whatever
    // draws next.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}

void zlGlWidget::setWheelZoom(int s)
{
    // A setting outside 3 to 100 is replaced by the default 12, not clamped to the nearer end.
    if (s < 3 || s > 100)
        s = 12;
    // A higher setting gives a smaller factor and so a stronger step. The quadratic meets 0.97 at
    // 3 and 0.5 at 100 and gives about 0.674 at 50. At 12 it would give 0.903, so the round 0.9 is
    // set directly.
    if (s == 3)
        wheelZoom = 0.97;
    else if (s == 100)
        wheelZoom = 0.5;
    else if (s == 12)
        wheelZoom = 0.9;
    else
        wheelZoom = 2.90852776270574e-5 * s * s - 0.00784114442032918 * s + 0.993261665762344;
}

void zlGlWidget::setLightIntensity(float intensity)
{
    if (intensity > 1.0f)
        intensity = 1.0f;
    if (intensity < 0.0f)
        intensity = 0.0f;
    lightIntensity = intensity;
    // Only the stored diffuse colour changes here. applyGlState hands it to GL at the next paint.
    m_lightDiffuse[0] = m_lightDiffuse[1] = m_lightDiffuse[2] = intensity;
    m_lightDiffuse[3] = 1.0f;
    repaintView();
}

void zlGlWidget::setBackgroundColor(const QColor& c)
{
    backgroundColor = c;
    repaintView();
}

void zlGlWidget::setCameraOrientation(int preset)
{
    const double a = 1.2566370614359172; // 72 degrees
    const double b = 0.9424777960769379; // 54 degrees
    struct Direction {
        zlVec3d eye;
        zlVec3d up;
    };
    // Eye positions one unit from the origin, where the fit afterwards sets the real distance.
    // Each up vector is chosen not to be parallel to its viewing direction, so the views along y
    // take x as up. Preset 0 is the oblique view from about (0.77, 0.31, 0.56).
    const Direction presets[7] = {
        {zlVec3d(std::sin(b) * std::sin(a), std::cos(a), std::cos(b) * std::sin(a)), zlVec3d(0, 1, 0)},
        {zlVec3d(0, 1, 0), zlVec3d(1, 0, 0)},
        {zlVec3d(0, -1, 0), zlVec3d(1, 0, 0)},
        {zlVec3d(0, 0, -1), zlVec3d(1, 0, 0)},
        {zlVec3d(0, 0, 1), zlVec3d(1, 0, 0)},
        {zlVec3d(1, 0, 0), zlVec3d(0, -1, 0)},
        {zlVec3d(-1, 0, 0), zlVec3d(0, 1, 0)},
    };
    // An unknown preset keeps the present orientation, but the view is still fitted and repainted.
    if (preset >= 0 && preset < 7)
        camera.lookAt(presets[preset].eye, zlVec3d(), presets[preset].up);
    // Before any scene was taken in there is no box to fit to.
    if (camera.sceneBox.isValid())
        fitCameraToSceneBox();
    repaintView();
}

bool zlGlWidget::takeSceneBox()
{
    if (!scene)
        return false;
    zlBox3f box;
    scene->visibleBoundingBox(box);
    // With nothing visible the camera keeps its previous box, and the caller learns that there is
    // nothing new to fit.
    if (box.isEmpty())
        return false;
    camera.sceneBox = zlBox3d(zlVec3d(box.minimum.x, box.minimum.y, box.minimum.z),
                              zlVec3d(box.maximum.x, box.maximum.y, box.maximum.z));
    // The box is written straight into the camera, so its matrices have to be marked as outdated
    // by hand.
    camera.matricesDirty = 1;
    return true;
}

void zlGlWidget::fitToScene()
{
    if (!scene)
        return;
    if (takeSceneBox())
        fitCameraToSceneBox();
    repaintView();
}

void zlGlWidget::fitCameraToSceneBox()
{
    const zlVec3d centre = (camera.sceneBox.min + camera.sceneBox.max) * 0.5;
    // The margin scales the half size about the centre: a side from -10 to 10 with a margin of 1.2
    // is fitted as -12 to 12.
    const zlVec3d half = (camera.sceneBox.max - camera.sceneBox.min) * (0.5 * fitMargin);
    camera.fit(centre - half, centre + half);
    // The band is handled after the fit because the correction measures where the fitted box lands
    // on screen. Without scene hooks the band counts as 0.
    const zlViewScene* hooks = sceneHooks();
    const int band = hooks ? hooks->coveredLeftBand() : 0;
    if (band > 0)
        keepRightOfBand(centre - half, centre + half, band);
}

void zlGlWidget::keepRightOfBand(const zlVec3d& min, const zlVec3d& max, int band)
{
    const double width = camera.viewportWidth;
    // A band over most of the view leaves no room worth fitting into.
    if (band <= 0 || band >= width / 2.0)
        return;
    const auto span = [&](double& left, double& right) {
        // Starts from an inverted range, so the first projected corner sets both ends. The result
        // is the box's horizontal extent in pixels.
        left = 1e300;
        right = -1e300;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i choose min or max per axis: i = 5 is max x, min y, max z.
            const zlVec3d c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
            const float in[3] = {float(c.x), float(c.y), float(c.z)};
            float ndc[2] = {0.0f, 0.0f};
            camera.projectPoints(in, 1, ndc);
            const double x = (double(ndc[0]) + 1.0) * 0.5 * width;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    };
    // Twice: under perspective the first step is close, the second exact enough.
    for (int pass = 0; pass < 2; ++pass) {
        double left = 0.0;
        double right = 0.0;
        span(left, right);
        // Half a pixel of tolerance ends the work early when the box is already clear of the band,
        // often before a second correction.
        if (left >= band - 0.5)
            return;
        const double room = width - band;
        // A box wider than the room is first shrunk, 900 pixels into 800 by a factor of 0.89, and
        // measured again because its edges have moved.
        if (right - left > room) {
            camera.zoom(room / (right - left));
            span(left, right);
        }
        // The box centred in the room right of the band: the camera moves the other way.
        const double shift = band + (room - (right - left)) / 2.0 - left;
        camera.pan(zlVec3d(-shift * camera.visibleWidth() / width, 0.0, 0.0));
    }
}

void zlGlWidget::onPartVisibilityChanged()
{
    // Only the camera's box is refreshed. The view is not refitted, so hiding a part does not move
    // the camera.
    takeSceneBox();
}

QImage zlGlWidget::grabImage()
{
    const QImage image = grabFramebuffer();
    if (image.isNull())
        return image;
    // RGB32 drops the alpha channel, so the framebuffer's transparency does not reach the picture.
    return image.convertToFormat(QImage::Format_RGB32);
}

void zlGlWidget::clearChildTrails()
{
    // The toolkit composes this view from a texture and takes an update of it for a new frame
    // of the texture alone: the window's own picture under a moved child is drawn again only
    // when an ordinary widget asks for the area, here the view's parent.
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
    else
        update();
}

bool zlGlWidget::saveShot()
{
    const QImage image = grabImage();
    // The null test comes first, so a failed grab returns false without starting to write the
    // file.
    return !image.isNull() &&
           zlWriteWholeFileThrough(zlOwnPath(QStringLiteral("shot.png")),
                                   [&image](QIODevice& file) { return image.save(&file, "PNG"); });
}

void zlGlWidget::onActionSolidWire(bool withEdges)
{
    // The switch flips even without a scene, whose flags are then left for later.
    solid = solid ? 0 : 1;
    if (!scene)
        return;
    int32_t flags = scene->displayFlags;
    // Bit 0 follows solid. With edges, bit 1 is its opposite, so flags 1 become 2 and then 1
    // again. Without edges, bit 1 keeps its value.
    flags = solid ? (flags | 1) : (flags & ~1);
    if (withEdges)
        flags = solid ? (flags & ~2) : (flags | 2);
    scene->setDisplayFlags(flags);
    repaintView();
}

void zlGlWidget::onActionSolidWire()
{
    onActionSolidWire(false);
}

void zlGlWidget::onActionVectorVis()
{
    showVectors = showVectors ? 0 : 1;
    repaintView();
}

void zlGlWidget::onActionLighting()
{
    lighting = lighting ? 0 : 1;
    // Lighting off means full ambient and no diffuse light, which shades all faces evenly whatever
    // their direction. GL lighting itself stays enabled, so materials still give the colours.
    const float level = lighting ? 0.0f : 1.0f;
    m_lightAmbient[0] = m_lightAmbient[1] = m_lightAmbient[2] = level;
    m_lightDiffuse[0] = m_lightDiffuse[1] = m_lightDiffuse[2] = 1.0f - level;
    m_lightAmbient[3] = m_lightDiffuse[3] = 1.0f;
    repaintView();
}
