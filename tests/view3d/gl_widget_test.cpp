// The 3D view without a GL context: settings, presets, the meta-object's signal order, and the
// mouse handling driven by synthetic events.
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include "expect_xyz.h"

#include "view3d/gl_geo.h"
#include "view3d/view_scene.h"

#include <QApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace
{

// In double precision because the start camera test subtracts kPi / 2 from the float nearest to
// it; the difference is about 4.4e-8 and is checked to 4e-15.
const double kPi = 3.14159265358979323846;

// A scene with scripted answers to the view's picks.
class zlTestScene : public zlGlGeo, public zlViewScene
{
  public:
    zlTestScene() : zlGlGeo(1) {}
    // Stores the ray and counts the call before deciding, so a miss is recorded too. On a miss
    // index is left as the caller set it and only the false return tells the result.
    bool pickFixture(const zlV3d& origin, const zlV3d& direction, int32_t& index) override
    {
        lastOrigin = origin;
        lastDirection = direction;
        ++picks;
        if (pickIndex < 0)
            return false;
        index = pickIndex;
        return true;
    }
    int32_t pickMode() const override { return mode; }
    void setClickPosition(int32_t x, int32_t y) override
    {
        clickX = x;
        clickY = y;
    }
    bool hoverPicking() const override { return hover; }
    // Without a box the argument stays untouched, so the caller keeps whatever it put in. That is
    // how the tests present a scene with nothing visible.
    void visibleBoundingBox(zlBox3f& box) override
    {
        if (hasBox)
            box = visibleBox;
    }

    // A negative value scripts a miss; zero and above is returned as the hit.
    int32_t pickIndex = -1;
    int32_t mode = 0;
    bool hover = true;
    // -1 marks that setClickPosition has not been called, since the tests click at positive
    // coordinates only.
    int32_t clickX = -1, clickY = -1;
    // Lets a test tell a pick that missed from a pick that was never asked for.
    int picks = 0;
    zlV3d lastOrigin, lastDirection;
    bool hasBox = false;
    zlBox3f visibleBox;
};

// The view, sized without being shown, counting its repaints.
class zlTestView : public zlGlWidget
{
  public:
    // Qt holds back the resize event of a hidden widget until it is shown, so the event is sent by
    // hand. Without it the view would not be told its size, and the pixel arithmetic of the mouse
    // tests rests on that size.
    explicit zlTestView(int w = 400, int h = 300)
    {
        resize(w, h);
        QResizeEvent event(QSize(w, h), QSize());
        QApplication::sendEvent(this, &event);
        // A box of side 2 about the origin: the preset test derives its extents from it, and the
        // orbit turns about its centre.
        camera.sceneBox = zlBox3d(zlVec3d(-1, -1, -1), zlVec3d(1, 1, 1));
        // As the window leaves them while a project is open.
        mouseClicksActive = 1;
        mouseMovesActive = 1;
    }
    // Only counts, so no GL context is needed and the tests can demand an exact number of repaint
    // requests.
    void repaintView() override { ++repaints; }

    // The view and the caller share one plain pointer. The returned one dangles as soon as a test
    // deletes view.scene.
    zlTestScene* addScene()
    {
        auto* s = new zlTestScene;
        scene = s;
        return s;
    }
    // Remembers the button, because later moves must report it as held for the view to see a drag
    // instead of a hover.
    void press(Qt::MouseButton button, int x, int y)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), button, button, Qt::NoModifier);
        held = button;
        QApplication::sendEvent(this, &e);
    }
    // A move has no button of its own, so Qt expects NoButton there and the held ones in the next
    // argument. With nothing held the view treats the move as a hover.
    void move(int x, int y)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(this, &e);
    }
    // The button that went up is named as the cause, while the set of buttons still down is
    // already empty.
    void release(int x, int y)
    {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), held, Qt::NoButton, Qt::NoModifier);
        // Cleared only after the event was built from it; the other way round the release would
        // name no button.
        held = Qt::NoButton;
        QApplication::sendEvent(this, &e);
    }
    // Returns whether the view accepted the event.
    bool wheel(int x, int y, QPoint angleDelta)
    {
        const QPointF local(x, y);
        QWheelEvent e(local, mapToGlobal(QPoint(x, y)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Qt events start out accepted, so without this a true result would say nothing about the
        // view.
        e.setAccepted(false);
        QApplication::sendEvent(this, &e);
        return e.isAccepted();
    }

    int repaints = 0;
    Qt::MouseButton held = Qt::NoButton;
};

// Collects the int argument of every emission of a signal.
void record(zlGlWidget& view, void (zlGlWidget::*signal)(int), std::vector<int>& into)
{
    // The lambda keeps a reference, so the vector must outlive the last emission. Within one
    // thread the connection is direct: the value is stored before the emitting call returns, and
    // tests can check it right after sending an event.
    QObject::connect(&view, signal, [&into](int v) { into.push_back(v); });
}

} // namespace

TEST(GlWidget, WheelFactorFromSetting)
{
    // 50: 2.90852776270574e-5 * 2500 - 0.00784114442032918 * 50 + 0.993261665762344, by hand.
    const struct {
        int setting;
        double factor;
    } cases[] = {{2, 0.9}, {101, 0.9}, {12, 0.9}, {3, 0.97}, {100, 0.5}, {50, 0.6739176388135285}};
    zlGlWidget view;
    for (const auto& c : cases) {
        view.setWheelZoom(c.setting);
        EXPECT_NEAR(view.wheelZoom, c.factor, 1e-14) << c.setting;
    }
}

TEST(GlWidget, LightIntensityIsClamped)
{
    // One value above the range, one below and one inside. The expected results are exact in
    // binary, so they can be compared without a tolerance.
    const float cases[][2] = {{1.3f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    zlTestView view;
    for (const auto& c : cases) {
        view.setLightIntensity(c[0]);
        EXPECT_EQ(view.lightIntensity, c[1]);
    }
    // Each call repaints once, also when the value had to be clamped.
    EXPECT_EQ(view.repaints, 3);
}

TEST(GlWidget, StartCameraFromOrbitParameters)
{
    zlGlWidget view;
    // cos of the float nearest pi/2 is -(1.5707963705062866 - pi/2), rounded to a float.
    EXPECT_EQ(view.camera.eye.x, 0.0);
    EXPECT_NEAR(view.camera.eye.y, -(1.5707963705062866 - kPi / 2), 4e-15);
    EXPECT_EQ(view.camera.eye.z, 1.0);
    // The tolerance leaves room for the lean of about 4.4e-8 that the rounded angle causes.
    zlExpectNearXyz(view.camera.up, zlVec3d(0, 1, 0), 1e-7);
    zlExpectNearXyz(view.camera.back, zlVec3d(0, 0, 1), 1e-7);
    // Without tracking Qt sends moves only while a button is down, and hovering would never reach
    // the view.
    EXPECT_TRUE(view.hasMouseTracking());
}

TEST(GlWidget, CameraPresetsLookAndFit)
{
    // Expected frames by hand; the isometric extents are the unit cube's projected widths
    // 2 (cos 54 + sin 54) and 2 (cos 72 sin 54 + sin 72 + cos 72 cos 54), each fit with the
    // margin of the fit (the box grown by fitMargin about its centre).
    const double m = zlGlWidget::fitMargin;
    // 0.3 pi is 54 degrees and 0.4 pi is 72. For preset 0 they give a back vector of about (0.769,
    // 0.309, 0.559) and projected sizes of about 2.794 x 2.765 before the margin.
    const double s54 = std::sin(0.3 * kPi), c54 = std::cos(0.3 * kPi);
    const double s72 = std::sin(0.4 * kPi), c72 = std::cos(0.4 * kPi);
    const struct {
        int preset;
        zlVec3d back;
        zlVec3d up;
        double width, height;
    } cases[] = {
        {0, zlVec3d(s54 * s72, c72, c54 * s72), zlVec3d(-c72 * s54, s72, -c72 * c54), 2 * (c54 + s54),
         2 * (c72 * s54 + s72 + c72 * c54)},
        {1, zlVec3d(0, 1, 0), zlVec3d(1, 0, 0), 2, 2},
        {2, zlVec3d(0, -1, 0), zlVec3d(1, 0, 0), 2, 2},
        {3, zlVec3d(0, 0, -1), zlVec3d(1, 0, 0), 2, 2},
        {4, zlVec3d(0, 0, 1), zlVec3d(1, 0, 0), 2, 2},
        {5, zlVec3d(1, 0, 0), zlVec3d(0, -1, 0), 2, 2},
        {6, zlVec3d(-1, 0, 0), zlVec3d(0, 1, 0), 2, 2},
    };
    for (const auto& c : cases) {
        // A fresh view for each preset, so no frame carries over from the one before and the
        // repaint count starts at zero.
        zlTestView view;
        view.setCameraOrientation(c.preset);
        SCOPED_TRACE(c.preset);
        zlExpectNearXyz(view.camera.back, c.back, 1e-9);
        zlExpectNearXyz(view.camera.up, c.up, 1e-9);
        // The scene box is centred on the origin, so the fit has to leave the target there.
        zlExpectNearXyz(view.camera.target, zlVec3d(), 1e-9);
        // Width and height are fitted separately: the 400 x 300 shape of the view does not enter
        // the extents.
        EXPECT_NEAR(view.camera.extentX, m * c.width, 1e-9);
        EXPECT_NEAR(view.camera.extentY, m * c.height, 1e-9);
        EXPECT_EQ(view.repaints, 1);
    }

    // Any other value keeps the direction and only fits (the start camera leans by 4.4e-8).
    zlTestView view;
    // Moved well away from the fitted size, so the check below fails if the call does not fit.
    view.camera.extentX = view.camera.extentY = 5.0;
    const zlVec3d back = view.camera.back;
    view.setCameraOrientation(7);
    // Zero tolerance: the direction must not even be recomputed, as rounding would show.
    zlExpectNearXyz(view.camera.back, back, 0.0);
    EXPECT_NEAR(view.camera.extentX, m * 2.0, 1e-7);
    EXPECT_NEAR(view.camera.extentY, m * 2.0, 1e-7);
    EXPECT_EQ(view.repaints, 1);
}

TEST(GlWidget, FitTakesTheVisibleBox)
{
    zlTestView view;
    view.fitToScene(); // no scene: nothing
    EXPECT_EQ(view.repaints, 0);

    zlTestScene* scene = view.addScene();
    scene->hasBox = true;
    scene->visibleBox.minimum = zlV3d(0, 0, -1);
    scene->visibleBox.maximum = zlV3d(2, 1, 1);
    // Refreshes the stored scene box from the scene but neither moves the camera nor repaints;
    // that is left to a later fit.
    view.onPartVisibilityChanged(); // the box only
    zlExpectNearXyz(view.camera.sceneBox.max, zlVec3d(2, 1, 1), 0.0);
    zlExpectNearXyz(view.camera.target, zlVec3d(), 1e-9);
    EXPECT_EQ(view.repaints, 0);

    view.fitToScene(); // the start camera leans by 4.4e-8; the box is grown by the margin
    // The box runs from (0, 0, -1) to (2, 1, 1), so its centre is (1, 0.5, 0) and, seen along z,
    // it is 2 wide and 1 high.
    zlExpectNearXyz(view.camera.target, zlVec3d(1, 0.5, 0), 1e-7);
    EXPECT_NEAR(view.camera.extentX, zlGlWidget::fitMargin * 2.0, 1e-7);
    EXPECT_NEAR(view.camera.extentY, zlGlWidget::fitMargin * 1.0, 1e-7);
    EXPECT_EQ(view.repaints, 1);

    // Nothing visible: box and camera stay.
    scene->hasBox = false;
    // Taken after the successful fit, so the next call is compared with a camera that has already
    // left its start position.
    const zlVec3d eye = view.camera.eye;
    view.fitToScene();
    zlExpectNearXyz(view.camera.eye, eye, 0.0);
    zlExpectNearXyz(view.camera.sceneBox.max, zlVec3d(2, 1, 1), 0.0);
}

TEST(GlWidget, SignalsAndSlotsInDeclaredOrder)
{
    // The order matters because method indexes in a meta-object follow it: moc puts signals first,
    // then slots, each in order of declaration. onActionSolidWire takes two entries, one for each
    // way it can be called.
    const char* const expected[] = {
        "clickGeo(zlV3d&,zlV3d&)",
        "selectNode(int)",
        "selectFast(int)",
        "selectCalcNetNode(int,int)",
        "selectNodes(QVector<int>)",
        "highlightNode(int)",
        "highlightNetNode(int,int)",
        "selectElement(int)",
        "selectGroup(int)",
        "selectPart(int)",
        "selectRect(float,float,float,float)",
        "sigLoadingStart()",
        "sigLoadingStop()",
        "sigLoadingSet(int)",
        "sigAddLogString(QString,zlLogType)",
        "mouseClickModeChanged(zlGlMouseClickMode)",
        "lookAtModelNode(int)",
        "lookAtNetNode(int,int)",
        "onActionSolidWire(bool)",
        "onActionSolidWire()",
        "onActionVectorVis()",
        "onActionLighting()",
        "onPartVisibilityChanged()",
    };
    const QMetaObject& mo = zlGlWidget::staticMetaObject;
    const int count = static_cast<int>(sizeof expected / sizeof expected[0]);
    // The offset skips the methods inherited from the base classes. A wrong count stops the test
    // here, as a single added or lost entry would shift all the comparisons after it.
    ASSERT_EQ(mo.methodCount() - mo.methodOffset(), count);
    for (int i = 0; i < count; ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        EXPECT_EQ(m.methodSignature().toStdString(), expected[i]) << i;
        // Entries 0 to 17 are the signals; the remaining five are the slots.
        EXPECT_EQ(m.methodType(), i < 18 ? QMetaMethod::Signal : QMetaMethod::Slot) << i;
    }
}

TEST(GlWidget, SolidWireSwitchesFacesAndEdges)
{
    zlTestView view;
    // The flag flips from its start value to 0 even though there is no scene whose display flags
    // could follow.
    view.onActionSolidWire(true); // without a scene only the flag
    EXPECT_EQ(view.solid, 0);
    EXPECT_EQ(view.repaints, 0);
    view.solid = 1;

    zlTestScene* scene = view.addScene();
    // In displayFlags, bit 1 follows solid. Bit 2 is touched only when the argument is true and
    // then becomes the opposite of solid, so 1 turns into 2 and back. Without the argument bit 2
    // stays: 3 becomes 2 when solid goes off, and 2 becomes 3 when it comes back on.
    const struct {
        bool withEdges;
        int32_t before, after;
        uint8_t solid;
    } steps[] = {{true, 1, 2, 0}, {true, 2, 1, 1}, {false, 3, 2, 0}, {false, 3, 3, 1}, {false, 2, 3, 1}};
    for (const auto& s : steps) {
        // Starts from the opposite of the expected value, because the slot toggles.
        view.solid = s.solid ? 0 : 1;
        scene->displayFlags = s.before;
        if (s.withEdges)
            view.onActionSolidWire(true);
        else
            view.onActionSolidWire();
        EXPECT_EQ(view.solid, s.solid);
        EXPECT_EQ(scene->displayFlags, s.after) << s.before;
    }
    EXPECT_EQ(view.repaints, 5);
}

TEST(GlWidgetMouse, FixtureModeHoversAndSelects)
{
    zlTestView view;
    zlTestScene* scene = view.addScene();
    view.mouseClickMode = zlMOUSE_SELECT_FIXTURE;
    std::vector<int> highlight, selectNode, selectFast;
    record(view, &zlGlWidget::highlightNode, highlight);
    record(view, &zlGlWidget::selectNode, selectNode);
    record(view, &zlGlWidget::selectFast, selectFast);

    // No button is held, so the following move is a hover: it picks, emits the index and repaints
    // because the hovered index changed.
    scene->pickIndex = 10003;
    view.move(300, 150);
    ASSERT_EQ(highlight.size(), 1);
    EXPECT_EQ(highlight[0], 10003);
    EXPECT_EQ(view.repaints, 1);
    // The ray under (300, 150): a third of the half width right of the view axis.
    EXPECT_NEAR(scene->lastOrigin.x, 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(scene->lastOrigin.y, 0.0, 1e-6);
    // The start camera looks along -z, and in the orthographic view the pick ray runs parallel to
    // that axis from wherever the mouse is.
    EXPECT_NEAR(scene->lastDirection.z, -1.0f, 1e-6);
    EXPECT_EQ(view.mousePos[0], 300);

    view.press(Qt::LeftButton, 300, 150);
    view.release(300, 150);
    // Checked after the release, so press and release together must select once, not twice.
    ASSERT_EQ(selectNode.size(), 1);
    EXPECT_EQ(selectNode[0], 10003);

    // A right press selects the fastener and starts a camera drag as well.
    const zlVec3d eye = view.camera.eye;
    view.press(Qt::RightButton, 300, 150);
    ASSERT_EQ(selectFast.size(), 1);
    EXPECT_EQ(selectFast[0], 10003);
    view.move(300, 120);
    // 30 pixels of the 300 pixel short side turn the camera by 18 degrees. At distance 1 from the
    // box's centre the eye moves by 2 sin 9, about 0.31.
    EXPECT_GT((view.camera.eye - eye).length(), 0.1);
    view.release(300, 120);

    // Leaving the fixture repaints once more, then nothing is due.
    scene->pickIndex = -1;
    const int before = view.repaints;
    view.move(100, 100);
    view.move(110, 100);
    EXPECT_EQ(view.hoveredIndex, -1);
    // The signal goes out for each hover move, the repaint only when the hovered index changes.
    // The three emissions are the first hit and the two moves off the fixture; the drag in between
    // adds none.
    EXPECT_EQ(highlight.size(), 3);
    EXPECT_EQ(highlight[1], -1);
    EXPECT_EQ(view.repaints, before + 1);

    // Hover picking switched off: no pick, no signal.
    scene->hover = false;
    scene->pickIndex = 7;
    // The scene would now answer 7, so an unchanged count shows that it was not even asked.
    const int picks = scene->picks;
    view.move(120, 100);
    EXPECT_EQ(scene->picks, picks);
    EXPECT_EQ(highlight.size(), 3);
    EXPECT_EQ(view.hoveredIndex, -1);
}

TEST(GlWidgetMouse, ClicksOnTheGeometry)
{
    // Two independent reasons to emit clickGeo: the scene's pick mode 5 and the view's click mode.
    // When both hold, the signal goes out twice for one press; when neither does, not at all.
    const struct {
        int32_t pickMode;
        int32_t clickMode;
        int clicks;
    } cases[] = {{0, zlMOUSE_CLICK_GEO, 1},
                 {5, zlMOUSE_CLICK_GEO, 2},
                 {5, zlMOUSE_NO_ACTION, 1},
                 {0, zlMOUSE_NO_ACTION, 0}};
    for (const auto& c : cases) {
        zlTestView view;
        zlTestScene* scene = view.addScene();
        scene->mode = c.pickMode;
        view.mouseClickMode = c.clickMode;
        int clicks = 0;
        QObject::connect(&view, &zlGlWidget::clickGeo, [&clicks](zlV3d&, zlV3d&) { ++clicks; });
        view.press(Qt::LeftButton, 200, 75);
        EXPECT_EQ(clicks, c.clicks) << c.pickMode << " " << c.clickMode;
        // Only pick mode 5 hands the press position to the scene; otherwise the -1 markers remain.
        EXPECT_EQ(scene->clickX, c.pickMode == 5 ? 200 : -1);
        EXPECT_EQ(scene->clickY, c.pickMode == 5 ? 75 : -1);
        // One repaint for each press, no matter whether it emitted nothing, one signal or two.
        EXPECT_EQ(view.repaints, 1);
    }

    // Mode 13 hovers without repainting.
    zlTestView view;
    zlTestScene* scene = view.addScene();
    view.mouseClickMode = zlMOUSE_CLICK_GEO;
    std::vector<int> highlight;
    record(view, &zlGlWidget::highlightNode, highlight);
    scene->pickIndex = 4;
    view.move(10, 10);
    scene->pickIndex = -1;
    view.move(20, 10);
    // Both the hit and the miss are signalled, although this mode asks for no repaint when the
    // hovered index changes.
    ASSERT_EQ(highlight.size(), 2);
    EXPECT_EQ(highlight[0], 4);
    EXPECT_EQ(highlight[1], -1);
    EXPECT_EQ(view.repaints, 0);
}

TEST(GlWidgetMouse, SlotThatClosesTheProjectEndsThePress)
{
    zlTestView view;
    zlTestScene* scene = view.addScene();
    // Makes the press emit clickGeo, and with it run the slot that deletes the scene.
    scene->mode = 5;
    view.mouseClickMode = zlMOUSE_SELECT_FIXTURE;
    // Set directly, without a hover, so that the press would have a fixture to select if it
    // carried on after the slot.
    view.hoveredIndex = 10000;
    QObject::connect(&view, &zlGlWidget::clickGeo, [&view](zlV3d&, zlV3d&) {
        delete view.scene;
        view.scene = nullptr;
    });
    std::vector<int> selectNode;
    record(view, &zlGlWidget::selectNode, selectNode);
    // The slot runs inside this call. The view has to look at its scene pointer again after the
    // emission: using the old one would touch freed memory, and selectNode or a repaint would show
    // that it went on.
    view.press(Qt::LeftButton, 50, 50);
    EXPECT_EQ(view.scene, nullptr);
    EXPECT_EQ(selectNode.size(), 0);
    EXPECT_EQ(view.repaints, 0);
}

TEST(GlWidgetMouse, RectangleSelection)
{
    zlTestView view;
    view.addScene();
    view.mouseClickMode = zlMOUSE_RECT_SELECT;
    std::vector<std::vector<float>> rect;
    QObject::connect(&view, &zlGlWidget::selectRect, [&rect](float x1, float y1, float x2, float y2) {
        rect.push_back({x1, y1, x2, y2});
    });

    // The second corner is the last position of a press or move, not the release.
    view.press(Qt::LeftButton, 10, 20);
    // The rectangle is live from the press on, before the mouse has moved.
    EXPECT_EQ(view.rectActive, 1);
    view.move(50, 60);
    view.move(70, 80);
    view.release(90, 95);
    ASSERT_EQ(rect.size(), 1);
    // Emitted on the release, yet with (70, 80) from the last move instead of the release point
    // (90, 95).
    EXPECT_EQ(rect[0], std::vector<float>({10, 20, 70, 80}));
    EXPECT_EQ(view.rectActive, 0);
    // The release still updates the mouse position, though it came too late for the rectangle.
    EXPECT_EQ(view.mousePos[0], 90);

    // Without a move both corners are the press position.
    view.press(Qt::LeftButton, 33, 44);
    view.release(35, 46);
    ASSERT_EQ(rect.size(), 2);
    EXPECT_EQ(rect[1], std::vector<float>({33, 44, 33, 44}));
}

TEST(GlWidgetMouse, WithoutSceneOnlyTheCameraMoves)
{
    zlTestView view;
    view.mouseClickMode = zlMOUSE_CLICK_GEO;
    int clicks = 0;
    QObject::connect(&view, &zlGlWidget::clickGeo, [&clicks](zlV3d&, zlV3d&) { ++clicks; });
    view.press(Qt::LeftButton, 100, 100);
    view.release(100, 100);
    EXPECT_EQ(clicks, 0);
    const double extent = view.camera.extentX;
    // Left unaccepted, the event can go on to a parent widget, as Qt does with wheel events nobody
    // took.
    EXPECT_FALSE(view.wheel(100, 100, QPoint(0, 120)));
    EXPECT_EQ(view.camera.extentX, extent);
    view.move(150, 100); // hover without a scene leaves the mouse position alone
    EXPECT_EQ(view.mousePos[0], 100);
    // Up to here the left click, the wheel and the hover have caused no repaint; the right drag
    // below adds the first ones.
    EXPECT_EQ(view.repaints, 0);

    const zlVec3d eye = view.camera.eye;
    view.press(Qt::RightButton, 100, 100);
    view.move(100, 150);
    // 50 of 300 pixels are 30 degrees, which moves the eye by about 0.52: orbiting needs the scene
    // box only, not a scene.
    EXPECT_GT((view.camera.eye - eye).length(), 0.1);
    EXPECT_EQ(view.repaints, 2);
}

TEST(GlWidgetMouse, HandlersActOnlyWhileTheirFlagIsSet)
{
    // Each flag switches its own handlers off: presses and releases, or moves and the wheel.
    const struct {
        // Both flags set is left out, since each pass sends only the events that a cleared flag
        // must stop.
        uint8_t clicks, moves;
    } cases[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const auto& c : cases) {
        // Reads as two digits: 10 is the pass with clicks on and moves off.
        SCOPED_TRACE(int(c.clicks) * 10 + c.moves);
        zlTestView view;
        zlTestScene* scene = view.addScene();
        // The scene is primed so that any handler that did run would leave a trace: mode 5 would
        // emit clickGeo, and a hover would pick 10002.
        scene->mode = 5;
        scene->pickIndex = 10002;
        view.mouseClicksActive = c.clicks;
        view.mouseMovesActive = c.moves;
        // Differs from the scene's answer, so a stray hover would overwrite it and fail the check
        // at the end.
        view.hoveredIndex = 10001;
        int picks = 0;
        // One counter serves all the signals; since none may fire, it need not tell them apart.
        auto count = [&picks](int) { ++picks; };
        QObject::connect(&view, &zlGlWidget::selectNode, count);
        QObject::connect(&view, &zlGlWidget::selectFast, count);
        QObject::connect(&view, &zlGlWidget::highlightNode, count);
        QObject::connect(&view, &zlGlWidget::clickGeo, [&picks](zlV3d&, zlV3d&) { ++picks; });
        QObject::connect(&view, &zlGlWidget::selectRect, [&picks](float, float, float, float) { ++picks; });
        const zlCamera before = view.camera;

        view.mouseClickMode = zlMOUSE_SELECT_FIXTURE;
        if (!c.moves)
            view.move(120, 80);
        if (!c.clicks) {
            view.press(Qt::LeftButton, 120, 80);
            view.release(120, 80);
            view.press(Qt::RightButton, 120, 80);
            view.release(120, 80);
            view.mouseClickMode = zlMOUSE_RECT_SELECT;
            view.press(Qt::LeftButton, 10, 10);
            view.release(50, 50);
            EXPECT_EQ(view.rectActive, 0);
        }
        if (!c.moves) {
            // Set by hand instead of through press(), because in the pass with clicks on a real
            // press would select and repaint. The move then looks like a drag whose press was
            // never seen.
            view.held = Qt::RightButton;
            view.move(200, 150);
            EXPECT_FALSE(view.wheel(100, 100, QPoint(0, 120)));
        }
        EXPECT_EQ(picks, 0);
        EXPECT_EQ(view.hoveredIndex, 10001);
        EXPECT_EQ(view.camera.eye.x, before.eye.x);
        EXPECT_EQ(view.camera.eye.y, before.eye.y);
        EXPECT_EQ(view.camera.extentX, before.extentX);
        EXPECT_EQ(view.repaints, 0);
    }
}

TEST(GlWidgetMouse, WheelZoomsAboutTheCursor)
{
    // Default factor 0.9: away from the user divides the extents by 1 / 0.9, towards by 0.9;
    // the reversed wheel swaps them.
    const struct {
        // Only the sign of the delta counts: 15 scales by the same 0.9 as 120, and -240 takes a
        // single step as well.
        int delta;
        bool reverse;
        double scale;
    } cases[] = {
        {120, false, 0.9}, {-120, false, 1 / 0.9}, {15, false, 0.9}, {120, true, 1 / 0.9}, {-240, true, 0.9}};
    for (const auto& c : cases) {
        zlTestView view;
        view.addScene();
        view.reverseWheel = c.reverse;
        // Well off the centre (200, 150), so a zoom about the centre would be noticed: at 300
        // pixels to the unit, the 110 pixels to the right are 0.367 units and would shrink to
        // 0.33.
        const zlVec3d grabbed = view.camera.windowToTargetPlane(310, 70);
        EXPECT_TRUE(view.wheel(310, 70, QPoint(0, c.delta)));
        SCOPED_TRACE(c.delta);
        EXPECT_NEAR(view.camera.extentX, c.scale, 1e-15);
        EXPECT_NEAR(view.camera.extentY, c.scale, 1e-15);
        zlExpectNearXyz(view.camera.windowToTargetPlane(310, 70), grabbed, 1e-12);
        EXPECT_EQ(view.repaints, 1);
    }

    zlTestView view;
    view.addScene();
    // A purely horizontal turn has no vertical delta, so it is not accepted and nothing zooms.
    EXPECT_FALSE(view.wheel(310, 70, QPoint(120, 0)));
    EXPECT_EQ(view.camera.extentX, 1.0);
    EXPECT_EQ(view.repaints, 0);
}

TEST(GlWidgetMouse, DragAcrossTheShortSideOrbitsByPi)
{
    // The orthographic view shows 1 unit across its shorter side.
    const struct {
        // Down the short side of a wide view the half turn flips up; across the short side of a
        // tall view it keeps up. In the last case the turn is about the line x = 1, so the target
        // goes from (0, 0, 0) to (2, 0, 0) and the eye from (0, 0, 1) to (2, 0, -1).
        int width, height;
        int from[2], to[2];
        zlVec3d centre;
        zlVec3d eye, target, up;
    } cases[] = {
        {400, 300, {200, 0}, {200, 300}, zlVec3d(), zlVec3d(0, 0, -1), zlVec3d(), zlVec3d(0, -1, 0)},
        {300, 400, {0, 200}, {300, 200}, zlVec3d(), zlVec3d(0, 0, -1), zlVec3d(), zlVec3d(0, 1, 0)},
        // About the scene box's centre, not the target.
        {300,
         400,
         {0, 200},
         {300, 200},
         zlVec3d(1, 0, 0),
         zlVec3d(2, 0, -1),
         zlVec3d(2, 0, 0),
         zlVec3d(0, 1, 0)},
    };
    for (const auto& c : cases) {
        zlTestView view(c.width, c.height);
        view.camera.sceneBox = zlBox3d(c.centre - zlVec3d(1, 1, 1), c.centre + zlVec3d(1, 1, 1));
        view.press(Qt::RightButton, c.from[0], c.from[1]);
        // Three moves of 100 pixels, 60 degrees each, so the steps have to add up to the same half
        // turn as one long drag.
        for (int k = 1; k <= 3; ++k)
            view.move(c.from[0] + (c.to[0] - c.from[0]) * k / 3, c.from[1] + (c.to[1] - c.from[1]) * k / 3);
        view.release(c.to[0], c.to[1]);
        SCOPED_TRACE(c.width);
        zlExpectNearXyz(view.camera.eye, c.eye, 1e-6);
        zlExpectNearXyz(view.camera.target, c.target, 1e-6);
        zlExpectNearXyz(view.camera.up, c.up, 1e-6);
    }
}

TEST(GlWidgetMouse, PanKeepsTheGrabbedPointUnderTheMouse)
{
    zlTestView view;
    view.setCameraOrientation(0);
    // With this drag mode the right button shifts the camera instead of orbiting it.
    view.cameraDragMode = 1;
    const zlVec3d grabbed = view.camera.windowToTargetPlane(100, 100);
    view.press(Qt::RightButton, 100, 100);
    view.move(180, 140);
    view.move(250, 180);
    // Holds after two moves, so the error of the single steps must not build up.
    zlExpectNearXyz(view.camera.windowToTargetPlane(250, 180), grabbed, 1e-12);
    // The pixel where the drag began must now show a different point, which proves that the view
    // did move.
    EXPECT_GT((view.camera.windowToTargetPlane(100, 100) - grabbed).length(), 0.5);
}

TEST(GlWidgetMouse, PanByPixelsMovesAgainstTheScreen)
{
    // 400 x 300 pixels show 4/3 x 1 units: 30 pixels down are 0.1 units along -up, 60 right
    // 0.2 units along right.
    zlTestView view;
    view.setCameraOrientation(0);
    // The preset has fitted the extents to the box; they are put back to 1 so that one pixel is
    // 1/300 unit.
    view.camera.extentX = view.camera.extentY = 1.0;
    const zlCamera before = view.camera;
    view.panByPixels(60, 30);
    // Built from the axes before the pan. Eye and target must shift by the same vector, otherwise
    // the view direction would turn.
    const zlVec3d move = before.right * 0.2 - before.up * 0.1;
    zlExpectNearXyz(view.camera.eye, before.eye + move, 1e-12);
    zlExpectNearXyz(view.camera.target, before.target + move, 1e-12);
}
