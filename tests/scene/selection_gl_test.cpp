// What the 3D view draws is what a click and a dragged rectangle find: the generated two-plate
// project with two fastened holes, seen from above in a shown view on a virtual display. The
// rectangles and clicks are taken from the drawn pixels of the grabbed picture.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "shown_example.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>

namespace
{

const QRgb kBackground = zlShownBackground;

// The tiny example with fastened holes at nodes 0 and 12, model (10, 10) and (30, 30).
struct ShownHoles : zlShownExample {
    ShownHoles() : zlShownExample({0, 12}) {}

    // The box of the drawn pixels connected to the given one (within 200 pixels of it); empty
    // when that pixel is background.
    QRect drawnBlob(const QImage& image, const QPoint& seed) const
    {
        QRect box;
        if (!image.rect().contains(seed) || image.pixel(seed) == kBackground)
            return box;
        const QRect reach(seed - QPoint(200, 200), seed + QPoint(200, 200));
        QVector<QPoint> todo = {seed};
        QVector<bool> seen(image.width() * image.height(), false);
        seen[seed.y() * image.width() + seed.x()] = true;
        while (!todo.isEmpty()) {
            const QPoint p = todo.takeLast();
            box |= QRect(p, QSize(1, 1));
            for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint q = p + d;
                if (!image.rect().contains(q) || !reach.contains(q))
                    continue;
                const int k = q.y() * image.width() + q.x();
                if (seen[k] || image.pixel(q) == kBackground)
                    continue;
                seen[k] = true;
                todo.append(q);
            }
        }
        return box;
    }

    bool allBackground(const QImage& image, const QRect& r) const
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixel(x, y) != kBackground)
                    return false;
        return true;
    }

    // A drawn pixel right of the given one, two thirds of the way to the drawing's edge; (-1, -1)
    // when the given pixel is not drawn or the edge is too near.
    QPoint offCentrePixel(const QImage& image, const QPoint& from) const
    {
        int edge = from.x();
        while (edge < image.width() && image.pixel(edge, from.y()) != kBackground)
            ++edge;
        const int x = from.x() + 2 * (edge - from.x()) / 3;
        return edge - from.x() < 6 ? QPoint(-1, -1) : QPoint(x, from.y());
    }

    QVector<int> inRect(const QRect& r)
    {
        QVector<int> list;
        scene->selectInRectangle(zlV2f(r.left(), r.top()), zlV2f(r.right() + 1, r.bottom() + 1), view.camera,
                                 list);
        return list;
    }

    bool click(const QPoint& p, int32_t& id)
    {
        zlV3d origin;
        zlV3d direction;
        view.scenePickRay(p.x() + 0.5f, p.y() + 0.5f, origin, direction);
        return scene->pickFixture(origin, direction, id);
    }

    // Position in the current stage of the fixture in hole h; -1 when none.
    int fixtureInHole(int h) const
    {
        for (int i = 0; i < scene->fixtureCount(); ++i) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(scene->fixture(i));
            if (f && f->holeIndex == h)
                return i;
        }
        return -1;
    }
};

TEST(SelectionGl, FastenersWhereTheyAreDrawn)
{
    ShownHoles t;
    t.dropPartModels();
    ASSERT_EQ(t.scene->holes.size(), 2);
    const int first = t.fixtureInHole(0);
    const int second = t.fixtureInHole(1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const QImage image = t.view.grabImage();
    const QRect a = t.drawnBlob(image, t.pixelOf(zlV3d(10.0f, 10.0f, 0.0f)));
    const QRect b = t.drawnBlob(image, t.pixelOf(zlV3d(30.0f, 30.0f, 0.0f)));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    // the nuts' boxes overlap in a corner, but neither holds the other's hole
    ASSERT_FALSE(a.contains(t.pixelOf(zlV3d(30.0f, 30.0f, 0.0f))));
    ASSERT_FALSE(b.contains(t.pixelOf(zlV3d(10.0f, 10.0f, 0.0f))));
    ASSERT_TRUE(a.width() < 300 && b.width() < 300);

    t.scene->selectionMode = 2;
    EXPECT_EQ(t.inRect(a), QVector<int>({first}));
    EXPECT_EQ(t.inRect(b), QVector<int>({second}));
    EXPECT_EQ(t.inRect(a | b).size(), 2);
    const QRect empty(t.pixelOf(zlV3d(45.0f, 20.0f, 0.0f)) - QPoint(10, 10), QSize(20, 20));
    ASSERT_TRUE(t.allBackground(image, empty));
    EXPECT_EQ(t.inRect(empty), QVector<int>());

    // a click on a drawn pixel of each glyph, off its centre
    int32_t id = -1;
    const zlV3d holes[2] = {zlV3d(10.0f, 10.0f, 0.0f), zlV3d(30.0f, 30.0f, 0.0f)};
    for (int h = 0; h < 2; ++h) {
        const QPoint p = t.offCentrePixel(image, t.pixelOf(holes[h]));
        ASSERT_GE(p.x(), 0);
        EXPECT_TRUE(t.click(p, id));
        EXPECT_EQ(id, 10000 + (h == 0 ? first : second));
    }
    id = -1;
    EXPECT_FALSE(t.click(empty.center(), id));
    EXPECT_EQ(id, -1);
}

TEST(SelectionGl, EmptyHolesWhereTheirConesAreDrawn)
{
    ShownHoles t;
    t.dropPartModels();
    while (t.scene->fixtureCount() > 0)
        ASSERT_TRUE(t.scene->removeFixtureAt(0, false));
    t.scene->buildHoleGlyphs(20.0f); // cones of some pixels
    const QImage image = t.view.grabImage();
    const QPoint centres[2] = {t.pixelOf(zlV3d(10.0f, 10.0f, 0.0f)), t.pixelOf(zlV3d(30.0f, 30.0f, 0.0f))};
    const QRect cones[2] = {t.drawnBlob(image, centres[0]), t.drawnBlob(image, centres[1])};
    t.scene->selectionMode = 1;
    for (int h = 0; h < 2; ++h) {
        const QRect& cone = cones[h];
        ASSERT_FALSE(cone.isEmpty()) << h;
        ASSERT_TRUE(cone.width() < 200) << h;
        EXPECT_EQ(t.inRect(cone), QVector<int>({h}));
        const QPoint p = t.offCentrePixel(image, centres[h]);
        ASSERT_GE(p.x(), 0);
        int32_t id = -1;
        EXPECT_TRUE(t.click(p, id));
        EXPECT_EQ(id, h);
    }
    EXPECT_EQ(t.inRect(cones[0] | cones[1]), QVector<int>({0, 1}));
    t.scene->typeVisible[zlTermHole] = false;
    EXPECT_EQ(t.inRect(cones[0] | cones[1]), QVector<int>());
}

TEST(SelectionGl, ClicksOnThePlates)
{
    ShownHoles t;
    const zlV3d top(41.7f, 12.3f, 2.0f);
    const QPoint p = t.pixelOf(top);
    ASSERT_GE(p.x(), 0);
    struct Case {
        bool shown0;
        int part;
        float z;
    } cases[] = {{true, 0, 2.0f}, {false, 1, 0.0f}};
    for (const Case& c : cases) {
        t.scene->partVisible[0] = c.shown0;
        zlV3d origin;
        zlV3d direction;
        t.view.scenePickRay(p.x() + 0.5f, p.y() + 0.5f, origin, direction);
        zlV3d point;
        zlV3d normal;
        int32_t part = -1;
        ASSERT_TRUE(t.scene->pickModelPoint(origin, direction, point, part, &normal));
        EXPECT_EQ(part, c.part);
        // within a pixel of the point under the mouse
        EXPECT_NEAR(point.x, top.x, 0.3f);
        EXPECT_NEAR(point.y, top.y, 0.3f);
        EXPECT_NEAR(point.z, c.z, 1e-3f);
        EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
    }
}

} // namespace
