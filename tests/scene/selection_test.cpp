// Selection in the scene: points on the part models by ray, holes and fixtures in a window
// rectangle by selection mode, the lists of selected terms, holes of one size, identical
// fixtures, and moving the selected holes along their normals.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "view3d/camera.h"
#include "view3d/gl_stl.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace
{

// An orthographic camera over an 800 x 600 viewport at (x0, y0) in a window of height H, looking
// down the model z axis with model y up the screen, one model unit a pixel, the model origin at
// the viewport's centre: window x = x0 + 400 + model x, window y = H - y0 - 300 - model y.
zlCamera cameraFromAbove(int x0 = 0, int y0 = 0, int windowHeight = 600)
{
    zlCamera c;
    c.viewportX = x0;
    c.viewportY = y0;
    c.viewportWidth = 800;
    c.viewportHeight = 600;
    c.windowHeight = windowHeight;
    c.extentX = 800.0;
    c.extentY = 600.0;
    // display y is model z, display x model y, display z model x
    c.lookAt(zlVec3d(0.0, 10.0, 0.0), zlVec3d(0.0, 0.0, 0.0), zlVec3d(1.0, 0.0, 0.0));
    return c;
}

// A glyph made of the given vertices (display coordinates, local to the glyph).
zlGlGeoM* pointGlyph(std::initializer_list<zlV3d> points)
{
    auto* g = new zlGlGeoM(1);
    g->vertices.assign(points.begin(), points.end());
    g->vertexCount = static_cast<int32_t>(g->vertices.size());
    return g;
}

zlMatrix4f placedAt(const zlV3d& model)
{
    zlMatrix4f m;
    const zlV3d d = zlModelToDisplay(model);
    m.m[12] = d.x;
    m.m[13] = d.y;
    m.m[14] = d.z;
    return m;
}

zlFixtureTerm* inHole(int type, int holeIndex)
{
    auto* t = static_cast<zlFixtureTerm*>(zlCreateTerm(type));
    t->holeIndex = holeIndex;
    return t;
}

zlThroughConnectionTerm* onOwnSegment(int type, const zlV3d& a, const zlV3d& b)
{
    zlThroughConnectionTerm* t = zlCreateTerm(type);
    t->partIndices = {0};
    t->startPositions = {a};
    t->endPositions = {b};
    return t;
}

class Selection : public ::testing::Test
{
  protected:
    // A hole on the given parts; glyph k (when given) placed at places[k].
    zlHoleTerm* addHole(const QVector<int>& parts, const QVector<zlV3d>& places = {},
                        const QVector<zlGlGeoM*>& glyphs = {})
    {
        auto* h = new zlHoleTerm;
        h->partIndices = parts;
        for (int k = 0; k < parts.size(); ++k) {
            h->startPositions.append(zlV3d());
            h->endPositions.append(zlV3d());
        }
        for (const zlV3d& p : places)
            h->orientations.append(placedAt(p));
        for (zlGlGeoM* g : glyphs)
            h->markers.append(g);
        scene.holes.append(h);
        return h;
    }

    QVector<int> inRect(float x1, float y1, float x2, float y2, const zlCamera& camera = cameraFromAbove())
    {
        QVector<int> list = {77};
        EXPECT_TRUE(scene.selectInRectangle(zlV2f(x1, y1), zlV2f(x2, y2), camera, list));
        return list;
    }

    zlScriptedHost host;
    zlNetScene scene;
};

// Holes: H0 at the model origin with glyph vertices at window (400, 300) and (380, 300); H1 at
// model (100, 50), window (500, 250); H2 on two parts, its glyphs at window (300, 400) and
// (350, 400).
TEST_F(Selection, HolesByAGlyphVertexStrictlyInside)
{
    scene.selectionMode = 1;
    addHole({0}, {zlV3d(0.0f, 0.0f, 0.0f)},
            {pointGlyph({zlV3d(0.0f, 0.0f, 0.0f), zlV3d(0.0f, 0.0f, -20.0f)})});
    addHole({0}, {zlV3d(100.0f, 50.0f, 0.0f)}, {pointGlyph({zlV3d(0.0f, 0.0f, 0.0f)})});
    addHole({0, 1}, {zlV3d(-100.0f, -100.0f, 0.0f), zlV3d(-50.0f, -100.0f, 7.0f)},
            {pointGlyph({zlV3d(0.0f, 0.0f, 0.0f)}), pointGlyph({zlV3d(0.0f, 0.0f, 0.0f)})});
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        QVector<int> expected;
    } cases[] = {
        // the viewport's centre is device (0, 0) exactly, so the edges through it are exact
        {"one vertex of the glyph inside", 390, 290, 410, 310, {0}},
        {"corners in the other order", 410, 310, 390, 290, {0}},
        {"a vertex on the edge is not inside", 400, 290, 440, 310, {}},
        {"on the upper edge neither", 390, 300, 410, 320, {}},
        {"the other vertex alone", 370, 290, 390, 310, {0}},
        {"the second glyph of a hole", 340, 390, 360, 410, {2}},
        {"every hole once", 0, 0, 800, 600, {0, 1, 2}},
        {"above the model origin, where model y is positive", 490, 240, 510, 260, {1}},
        {"nothing there", 600, 500, 700, 590, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inRect(c.x1, c.y1, c.x2, c.y2), c.expected) << c.what;

    // the rectangle goes through the camera's viewport: offset by (100, 50) in a taller window
    const zlCamera offset = cameraFromAbove(100, 50, 700);
    EXPECT_EQ(inRect(590, 290, 610, 310, offset), QVector<int>({1}));
    EXPECT_EQ(inRect(490, 240, 510, 260, offset), QVector<int>());

    scene.typeVisible[zlTermHole] = false;
    EXPECT_EQ(inRect(0, 0, 800, 600), QVector<int>());
}

// Fixtures whose drawn segment meets the rectangle window [390, 410] x [290, 310], that is
// model x and y in [-10, 10].
TEST_F(Selection, FixturesBySegmentAndMode)
{
    // hole 0 runs from its first start (-50, 0) to its last end (50, 0) across the rectangle;
    // its first end stays at (-50, 0)
    zlHoleTerm* across = addHole({0, 1});
    across->startPositions = {zlV3d(-50.0f, 0.0f, 0.0f), zlV3d(-50.0f, 0.0f, -1.0f)};
    across->endPositions = {zlV3d(-50.0f, 0.0f, 1.0f), zlV3d(50.0f, 0.0f, 0.0f)};
    zlHoleTerm* away = addHole({0});
    away->startPositions = {zlV3d(200.0f, 200.0f, 0.0f)};
    away->endPositions = {zlV3d(200.0f, 200.0f, 1.0f)};

    zlStage* stage = scene.addStage(QStringLiteral("s"));
    zlFixtureTerm* fastener = inHole(zlTermFastener, 0);
    fastener->startPositions = {zlV3d(300.0f, 300.0f, 0.0f)}; // its own place does not count
    fastener->endPositions = fastener->startPositions;
    stage->addTerm(fastener);                                                                       // 0
    stage->addTerm(inHole(zlTermRivet, 1));                                                         // 1
    stage->addTerm(inHole(zlTermDrill, 99));                                                        // 2
    stage->addTerm(onOwnSegment(zlTermProbe, zlV3d(0.0f, 5.0f, 0.0f), zlV3d(0.0f, 5.0f, 1.0f)));    // 3
    stage->addTerm(onOwnSegment(zlTermClamp, zlV3d(-30.0f, 5.0f, 0.0f), zlV3d(30.0f, 5.0f, 2.0f))); // 4
    zlThroughConnectionTerm* blackFix = onOwnSegment(zlTermBlackFix, zlV3d(), zlV3d(0.0f, 0.0f, 1.0f));
    static_cast<zlFixtureTerm*>(blackFix)->holeIndex = 0;
    stage->addTerm(blackFix);                                                                        // 5
    stage->addTerm(inHole(zlTermDrill, 0));                                                          // 6
    stage->addTerm(onOwnSegment(zlTermProbe, zlV3d(40.0f, 40.0f, 0.0f), zlV3d(40.0f, 40.0f, 1.0f))); // 7

    struct Case {
        const char* what;
        int mode;
        int hiddenType;
        QVector<int> expected;
    } cases[] = {
        {"rivets, fasteners and drills on their hole's segment", 2, -1, {0, 6}},
        {"probes", 3, -1, {3}},
        {"clamps crossing without an end inside", 4, -1, {4}},
        {"fasteners hidden", 2, zlTermFastener, {6}},
        {"probes hidden", 3, zlTermProbe, {}},
        {"single mode", 0, -1, {}},
        {"hole mode without glyphs", 1, -1, {}},
        {"an unknown mode", 5, -1, {}},
    };
    for (const Case& c : cases) {
        scene.selectionMode = c.mode;
        for (bool& v : scene.typeVisible)
            v = true;
        if (c.hiddenType >= 0)
            scene.typeVisible[c.hiddenType] = false;
        EXPECT_EQ(inRect(390, 290, 410, 310), c.expected) << c.what;
    }

    scene.selectionMode = 2;
    for (bool& v : scene.typeVisible)
        v = true;
    scene.currentStage = -1;
    EXPECT_EQ(inRect(0, 0, 800, 600), QVector<int>()) << "no current stage";
}

// Under a perspective projection with the eye 1000 above the model origin, a point 2000 above
// it is behind the eye: divided by its negative w it would land mirrored at window (410, 300),
// where a point in front at model (10, 0, 0) lands.
TEST_F(Selection, NothingBehindThePerspectiveEye)
{
    zlCamera camera = cameraFromAbove();
    camera.perspective = 1;
    camera.focalLength = 42.0; // eye distance: the 1000 of the extents' diagonal
    ASSERT_DOUBLE_EQ(camera.eyeDistance(), 1000.0);
    addHole({0}, {zlV3d(-10.0f, 0.0f, 2000.0f)}, {pointGlyph({zlV3d()})});
    addHole({0}, {zlV3d(10.0f, 0.0f, 0.0f)}, {pointGlyph({zlV3d()})});
    scene.selectionMode = 1;
    EXPECT_EQ(inRect(405, 295, 415, 305, camera), QVector<int>({1}));

    zlStage* stage = scene.addStage(QStringLiteral("s"));
    // both ends behind: mirrored to window x 410 and 405
    stage->addTerm(onOwnSegment(zlTermProbe, zlV3d(-10.0f, 0.0f, 2000.0f), zlV3d(-10.0f, 0.0f, 3000.0f)));
    // from the origin to behind the eye: what is in front runs from window x 400 to the left
    stage->addTerm(onOwnSegment(zlTermClamp, zlV3d(0.0f, 0.0f, 0.0f), zlV3d(-10.0f, 0.0f, 2000.0f)));
    stage->addTerm(onOwnSegment(zlTermProbe, zlV3d(10.0f, 0.0f, 0.0f), zlV3d(10.0f, 0.0f, 1.0f)));
    scene.selectionMode = 3;
    EXPECT_EQ(inRect(405, 295, 415, 305, camera), QVector<int>({2}));
    scene.selectionMode = 4;
    EXPECT_EQ(inRect(405, 295, 415, 305, camera), QVector<int>());
    EXPECT_EQ(inRect(300, 295, 320, 305, camera), QVector<int>({1}));
}

TEST_F(Selection, SelectedHolesAndFixturesByMode)
{
    for (int i = 0; i < 4; ++i)
        addHole({0})->selected = i % 2 == 1;
    EXPECT_EQ(scene.selectedHoles(), QList<zlHoleTerm*>({scene.holes.at(1), scene.holes.at(3)}));

    zlStage* stage = scene.addStage(QStringLiteral("s"));
    const int types[] = {zlTermRivet,    zlTermFastener, zlTermClamp, zlTermProbe, zlTermDrill,
                         zlTermBlackFix, zlTermFastener, zlTermProbe, zlTermClamp};
    for (int type : types) {
        zlThroughConnectionTerm* t = zlCreateTerm(type);
        t->selected = true;
        stage->addTerm(t);
    }
    stage->termAt(6)->selected = false;
    stage->termAt(7)->selected = false;
    struct Case {
        int mode;
        QVector<int> expected;
    } cases[] = {
        {2, {0, 1, 4}},
        {3, {3}},
        {4, {2, 8}},
        {0, {0, 1, 2, 3, 4, 5, 8}},
        {1, {0, 1, 2, 3, 4, 5, 8}},
        {5, {0, 1, 2, 3, 4, 5, 8}},
    };
    for (const Case& c : cases) {
        QList<zlThroughConnectionTerm*> expected;
        for (int i : c.expected)
            expected.append(stage->termAt(i));
        EXPECT_EQ(scene.selectedFixtures(c.mode), expected) << "mode " << c.mode;
    }
    scene.currentStage = -1;
    EXPECT_TRUE(scene.selectedFixtures(0).isEmpty());
}

TEST_F(Selection, HolesOfTheSameDiameterAreAppended)
{
    const float sizes[] = {3.0f, 3.000008f, 3.00002f, 2.999992f, 4.0f, 3.0f};
    for (float s : sizes)
        addHole({0})->size = s;
    QVector<int> list = {42};
    EXPECT_TRUE(scene.holesOfSameDiameter(0, list));
    EXPECT_EQ(list, QVector<int>({42, 0, 1, 3, 5}));
    EXPECT_TRUE(scene.holesOfSameDiameter(4, list));
    EXPECT_EQ(list, QVector<int>({42, 0, 1, 3, 5, 4}));
    EXPECT_TRUE(scene.holesOfSameDiameter(6, list));
    EXPECT_EQ(list.size(), 6);
}

TEST_F(Selection, IdenticalFixtures)
{
    zlStage* stage = scene.addStage(QStringLiteral("s"));
    auto fixture = [&](int type, float diameter, float forceN, float forceT, float rigidity) {
        auto* t = static_cast<zlFixtureTerm*>(zlCreateTerm(type));
        t->diameter = diameter;
        t->forceN = forceN;
        t->forceT = forceT;
        t->rigidity = rigidity;
        stage->addTerm(t);
    };
    auto clamp = [&](const QVector<zlV3d>& points) {
        zlThroughConnectionTerm* t = zlCreateTerm(zlTermClamp);
        t->startPositions = points;
        t->endPositions = points;
        for (int k = 0; k < points.size(); ++k)
            t->partIndices.append(k);
        stage->addTerm(t);
    };
    const zlV3d p(1.0f, 2.0f, 3.0f);
    const zlV3d q(4.0f, 5.0f, 6.0f);
    fixture(zlTermFastener, 3.0f, 0.0f, 0.0f, 0.0f);    // 0
    fixture(zlTermFastener, 3.0f, 0.004f, 0.0f, 0.0f);  // 1 normal force within 0.005
    fixture(zlTermFastener, 3.0f, 0.006f, 0.0f, 0.0f);  // 2 beyond
    fixture(zlTermFastener, 3.0f, 0.0f, -0.004f, 0.0f); // 3 tangential force within
    fixture(zlTermFastener, 3.0f, 0.0f, 0.006f, 0.0f);  // 4 beyond
    fixture(zlTermFastener, 3.0004f, 0.0f, 0.0f, 0.0f); // 5 diameter within 5e-4
    fixture(zlTermFastener, 3.0007f, 0.0f, 0.0f, 0.0f); // 6 beyond
    fixture(zlTermFastener, 3.0f, 0.0f, 0.0f, 0.0004f); // 7 rigidity within
    fixture(zlTermFastener, 3.0f, 0.0f, 0.0f, 0.0007f); // 8 beyond
    fixture(zlTermRivet, 3.0f, 0.0f, 0.0f, 0.0f);       // 9 another kind
    fixture(zlTermDrill, 3.0f, 0.0f, 0.0f, 0.0f);       // 10
    fixture(zlTermBlackFix, 3.0f, 0.0f, 0.0f, 0.0f);    // 11
    stage->addTerm(zlCreateTerm(zlTermProbe));          // 12
    clamp({p, q});                                      // 13
    clamp({p});                                         // 14 fewer points, each matching
    clamp({p, q + zlV3d(0.0f, 0.0f, 5e-6f)});           // 15 within 1e-5
    clamp({p, q + zlV3d(0.0f, 2e-5f, 0.0f)});           // 16 beyond
    clamp({p, q, p});                                   // 17 more points
    stage->addTerm(zlCreateTerm(zlTermProbe));          // 18

    struct Case {
        int term;
        QVector<int> expected;
    } cases[] = {
        {0, {0, 1, 3, 5, 7}},   {9, {9}}, {10, {10}}, {12, {12, 18}}, {13, {13, 14, 15}}, {14, {14}},
        {17, {13, 14, 15, 17}}, {11, {}}, {40, {}},
    };
    for (const Case& c : cases) {
        QVector<int> list = {99};
        EXPECT_TRUE(scene.selectIdenticalFixtures(c.term, list));
        EXPECT_EQ(list, c.expected) << "term " << c.term;
    }
}

TEST_F(Selection, MovingSelectedHolesAlongTheirNormals)
{
    // normal (0.5, 0.25, -1) in display coordinates, the model vector (-1, 0.5, 0.25): a step
    // of 2 moves the glyph by (1, 0.5, -2) and the part's points by (-2, 1, 0.5)
    zlHoleTerm* moved = addHole({3, 1});
    moved->normal = zlV3d(0.5f, 0.25f, -1.0f);
    moved->pivotPosition = zlV3d(7.0f, 8.0f, 9.0f);
    moved->startPositions = {zlV3d(0.0f, 0.0f, 0.0f), zlV3d(1.0f, 2.0f, 3.0f)};
    moved->endPositions = {zlV3d(0.0f, 0.0f, 1.0f), zlV3d(4.0f, 5.0f, 6.0f)};
    moved->orientations = {placedAt(zlV3d(30.0f, 10.0f, 20.0f)), placedAt(zlV3d(30.0f, 10.0f, 20.0f))};
    moved->selected = true;
    zlHoleTerm* otherPart = addHole({0});
    otherPart->normal = moved->normal;
    otherPart->startPositions = {zlV3d(1.0f, 1.0f, 1.0f)};
    otherPart->selected = true;
    zlHoleTerm* unselected = addHole({1});
    unselected->normal = moved->normal;
    unselected->startPositions = {zlV3d(1.0f, 1.0f, 1.0f)};

    scene.moveSelectedHoles(1, 2.0f);
    EXPECT_EQ(moved->startPositions, QVector<zlV3d>({zlV3d(0.0f, 0.0f, 0.0f), zlV3d(-1.0f, 3.0f, 3.5f)}));
    EXPECT_EQ(moved->endPositions, QVector<zlV3d>({zlV3d(0.0f, 0.0f, 1.0f), zlV3d(2.0f, 6.0f, 6.5f)}));
    EXPECT_EQ(moved->pivotPosition, zlV3d(7.0f, 8.0f, 9.0f));
    const float* m0 = moved->orientations.at(0).m;
    const float* m1 = moved->orientations.at(1).m;
    EXPECT_EQ(zlV3d(m0[12], m0[13], m0[14]), zlV3d(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(zlV3d(m1[12], m1[13], m1[14]), zlV3d(11.0f, 20.5f, 28.0f));
    EXPECT_EQ(m1[0], 1.0f);
    EXPECT_EQ(m1[15], 1.0f);
    EXPECT_EQ(otherPart->startPositions.at(0), zlV3d(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(unselected->startPositions.at(0), zlV3d(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(host.messages.isEmpty());

    // too small a step does nothing; a step back restores
    scene.moveSelectedHoles(1, 1e-6f);
    scene.moveSelectedHoles(1, -2.0f);
    EXPECT_EQ(moved->startPositions.at(1), zlV3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(moved->endPositions.at(1), zlV3d(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(zlV3d(m1[12], m1[13], m1[14]), zlV3d(10.0f, 20.0f, 30.0f));

    moved->selected = false;
    otherPart->selected = false;
    scene.moveSelectedHoles(1, -1e-6f);
    EXPECT_TRUE(host.messages.isEmpty());
    scene.moveSelectedHoles(1, 0.5f);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Warning"));
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("No holes are selected"));
    EXPECT_EQ(host.messageKinds.at(0), zlMESSAGE_WARNING);
    EXPECT_EQ(moved->startPositions.at(1), zlV3d(1.0f, 2.0f, 3.0f));
}

// The tiny example project: plate 0 on model z in [0, 2], plate 1 on [-3, 0], both over
// [0, 60]^2.
class ModelPoints : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        host.folder = dir.path();
        zlExampleOptions options;
        options.tiny = true;
        ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
        scene = std::make_unique<zlNetScene>();
        ASSERT_EQ(scene->openProject(zlExampleProjectPath(options, dir.path())), 0);
    }

    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;
};

TEST_F(ModelPoints, NearestShownPartWithItsNormal)
{
    const zlV3d down(0.0f, 0.0f, -1.0f);
    const zlV3d up(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* what;
        zlV3d from;
        zlV3d along;
        bool shown0, shown1;
        int part;
        zlV3d point, normal;
    } cases[] = {
        // away from the facets' edges and the net's grid lines
        {"from above", zlV3d(31.7f, 22.3f, 100), down, true, true, 0, zlV3d(31.7f, 22.3f, 2), up},
        {"from above, plate 0 hidden", zlV3d(31.7f, 22.3f, 100), down, false, true, 1, zlV3d(31.7f, 22.3f, 0),
         up},
        {"from below", zlV3d(15.3f, 41.7f, -100), up, true, true, 1, zlV3d(15.3f, 41.7f, -3), down},
        {"from below, plate 1 hidden", zlV3d(15.3f, 41.7f, -100), up, true, false, 0, zlV3d(15.3f, 41.7f, 0),
         down},
        {"sideways", zlV3d(-100, 21.3f, 1.1f), zlV3d(1, 0, 0), true, true, 0, zlV3d(0, 21.3f, 1.1f),
         zlV3d(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        scene->partVisible[0] = c.shown0;
        scene->partVisible[1] = c.shown1;
        zlV3d point;
        zlV3d normal;
        int32_t part = -7;
        ASSERT_TRUE(
            scene->pickModelPoint(zlModelToDisplay(c.from), zlModelToDisplay(c.along), point, part, &normal))
            << c.what;
        EXPECT_EQ(part, c.part) << c.what;
        EXPECT_NEAR((point - c.point).length(), 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR((normal - c.normal).length(), 0.0f, 1e-5f) << c.what;
        zlV3d again;
        EXPECT_TRUE(scene->pickModelPoint(zlModelToDisplay(c.from), zlModelToDisplay(c.along), again, part));
        EXPECT_EQ(again, point) << c.what;
    }

    // misses leave the outputs alone
    scene->partVisible[0] = true;
    scene->partVisible[1] = true;
    zlV3d point(1.0f, 2.0f, 3.0f);
    zlV3d normal(4.0f, 5.0f, 6.0f);
    int32_t part = -7;
    EXPECT_FALSE(scene->pickModelPoint(zlModelToDisplay(zlV3d(100, 22.3f, 100)), zlModelToDisplay(down),
                                       point, part, &normal));
    scene->partVisible[0] = false;
    scene->partVisible[1] = false;
    EXPECT_FALSE(scene->pickModelPoint(zlModelToDisplay(zlV3d(31.7f, 22.3f, 100)), zlModelToDisplay(down),
                                       point, part, &normal));
    EXPECT_EQ(part, -7);
    EXPECT_EQ(point, zlV3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(normal, zlV3d(4.0f, 5.0f, 6.0f));
}

TEST_F(ModelPoints, EqualDistancesKeepTheEarlierPart)
{
    // plate 1 takes plate 0's geometry: every hit is as near on both
    zlGlStl* copy = scene->partModels[1];
    copy->pickTriangles = scene->partModels[0]->pickTriangles;
    zlV3d point;
    int32_t part = -1;
    ASSERT_TRUE(scene->pickModelPoint(zlModelToDisplay(zlV3d(31.7f, 22.3f, 100)),
                                      zlModelToDisplay(zlV3d(0, 0, -1)), point, part));
    EXPECT_EQ(part, 0);
    scene->partVisible[0] = false;
    ASSERT_TRUE(scene->pickModelPoint(zlModelToDisplay(zlV3d(31.7f, 22.3f, 100)),
                                      zlModelToDisplay(zlV3d(0, 0, -1)), point, part));
    EXPECT_EQ(part, 1);
}

} // namespace
