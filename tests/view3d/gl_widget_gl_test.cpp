// The 3D view painting on a virtual display: background, a scene, the selection rectangle, the
// gizmo corner and the screenshot. The screenshot "shot.png" stays in the test's run folder.
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include "view3d/gl_geo.h"
#include "view3d/gl_shapes.h"

#include <QImage>

#include <memory>
#include <vector>

namespace
{

// A scene of a few drawables inside a fixed box.
class zlShapesScene : public zlGlGeo
{
  public:
    zlShapesScene() : zlGlGeo(1) {}
    int32_t draw() override
    {
        for (const auto& shape : shapes)
            shape->draw();
        return 0;
    }
    void visibleBoundingBox(zlBox3f& b) override { b = box; }

    std::vector<std::unique_ptr<zlGlGeo>> shapes;
    zlBox3f box;
};

// An unlit square of half side h at the origin in the z = 0 plane.
std::unique_ptr<zlGlGeo> square(float h, const QColor& colour)
{
    auto q = std::make_unique<zlGlGeo>(1);
    q->allocate(zlGlGeoSize(4, 2));
    q->vertices = {zlV3d(-h, -h, 0), zlV3d(h, -h, 0), zlV3d(h, h, 0), zlV3d(-h, h, 0)};
    q->normals.assign(4, zlV3d(0, 0, 1));
    q->triangles = {0, 1, 2, 0, 2, 3};
    q->lighting = 0;
    q->setVertexColor(colour);
    return q;
}

// A shown 400 x 300 view on the background the main window gives it.
class zlShownView
{
  public:
    zlShownView()
    {
        view.setBackgroundColor(QColor(200, 200, 255));
        view.resize(400, 300);
        view.show();
        view.camera.sceneBox = zlBox3d(zlVec3d(-1, -1, -1), zlVec3d(1, 1, 1));
    }
    zlShapesScene* addScene()
    {
        auto* s = new zlShapesScene;
        view.scene = s;
        return s;
    }

    zlGlWidget view;
};

const QRgb kBackground = qRgb(200, 200, 255);

} // namespace

TEST(GlWidgetGl, BackgroundOnlyBeforeAProject)
{
    zlShownView shown;
    const QImage image = shown.view.grabImage();
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_FALSE(image.hasAlphaChannel());
    for (const QPoint p : {QPoint(0, 0), QPoint(200, 150), QPoint(399, 299), QPoint(325, 75)})
        EXPECT_EQ(image.pixel(p), kBackground) << p.x() << " " << p.y();
    EXPECT_EQ(shown.view.camera.viewportWidth, 400);
    EXPECT_EQ(shown.view.camera.windowHeight, 300);
}

TEST(GlWidgetGl, SceneAndSelectionRectangle)
{
    zlShownView shown;
    zlShapesScene* scene = shown.addScene();
    scene->shapes.push_back(square(0.1f, QColor(255, 0, 0)));
    // 1 x 1 units on 400 x 300 pixels: the square covers 170..230 x 120..180.
    shown.view.rectActive = 1;
    shown.view.rectStart[0] = shown.view.rectStart[1] = 50.5f;
    shown.view.rectEnd[0] = 150.5f;
    shown.view.rectEnd[1] = 100.5f;
    const QImage image = shown.view.grabImage();
    EXPECT_EQ(image.pixel(200, 150), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(175, 125), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(165, 150), kBackground);
    // The outline's four sides, and nothing inside it.
    EXPECT_EQ(image.pixel(100, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(150, 75), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 75), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 75), kBackground);
}

TEST(GlWidgetGl, GizmoInTheCorner)
{
    zlShownView shown;
    shown.view.showAxesGizmo = 1;
    const QImage image = shown.view.grabImage();
    // The ball, just up and left of the corner's centre (the letter of the axis towards the
    // viewer starts at the centre).
    double x = 0, y = 0;
    ASSERT_TRUE(shown.view.axesGizmo->camera.projectPoint(zlVec3d(-0.015, 0.015, 0), x, y));
    EXPECT_GT(x, 250);
    EXPECT_LT(y, 150);
    EXPECT_EQ(image.pixel(static_cast<int>(x), static_cast<int>(y)), qRgb(255, 0, 255));
    EXPECT_EQ(image.pixel(100, 200), kBackground);
}

TEST(GlWidgetGl, ShotOfLitShapes)
{
    zlShownView shown;
    zlShapesScene* scene = shown.addScene();
    auto ball = std::make_unique<zlGlSphere>();
    ball->build(0.5f, 32);
    ball->setColor(QColor(220, 140, 60));
    auto cone = std::make_unique<zlGlCone>();
    cone->build(zlV3d(0.9f, -0.5f, -0.6f), zlV3d(0.9f, 0.5f, -0.6f), 0.3f);
    cone->setColor(QColor(60, 160, 220));
    auto tube = std::make_unique<zlGlLine>();
    tube->segments = 16;
    tube->allocate(zlGlGeoSize(32, 32));
    tube->build(zlV3d(-0.9f, -0.5f, -0.7f), zlV3d(-0.9f, 0.6f, 0.2f), 0.15f, 0.15f);
    tube->setColor(QColor(90, 200, 90));
    scene->shapes.push_back(std::move(ball));
    scene->shapes.push_back(std::move(cone));
    scene->shapes.push_back(std::move(tube));
    scene->box.minimum = zlV3d(-1.05f, -0.5f, -0.9f);
    scene->box.maximum = zlV3d(1.2f, 0.75f, 0.5f);
    shown.view.fitToScene();
    shown.view.setCameraOrientation(0);
    shown.view.showAxesGizmo = 1;

    ASSERT_TRUE(shown.view.saveShot());
    const QImage shot(QStringLiteral("shot.png"));
    ASSERT_EQ(shot.size(), shown.view.size());

    // The light comes from above and in front: the ball's upper part is brighter than its
    // lower part, and both are lit ball colour, not background.
    const zlCamera& c = shown.view.camera;
    double xTop = 0, yTop = 0, xBottom = 0, yBottom = 0;
    ASSERT_TRUE(c.projectPoint(c.up * 0.35, xTop, yTop));
    ASSERT_TRUE(c.projectPoint(c.up * -0.35, xBottom, yBottom));
    const QRgb top = shot.pixel(static_cast<int>(xTop), static_cast<int>(yTop));
    const QRgb bottom = shot.pixel(static_cast<int>(xBottom), static_cast<int>(yBottom));
    EXPECT_GT(qRed(top), qRed(bottom) + 40);
    EXPECT_GT(qRed(top), qBlue(top)); // the ball's orange, not the bluish background
    EXPECT_GT(qRed(bottom), qBlue(bottom));
}
