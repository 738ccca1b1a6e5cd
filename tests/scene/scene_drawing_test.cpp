// What the scene draw decides without a GL context: fixture glyphs and their colour range, which
// holes show their glyphs and where, net-node and stg balls, the labels over the view and their
// texts, colour scales, hole colouring values and the result arrows.
#include "contact_plates.h"

#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "scene/result_kinds.h"
#include "scene/scene_drawing.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <cmath>
#include <limits>

namespace
{

// The contact plates with every node's normal along z.
struct Plates : zlContactPlates {
    // Turning every normal to z fixes how results split: x and y count as tangential and z as
    // normal. A displacement of (3, 0, 4) therefore gives the tangential part (3, 0, 0) and the
    // normal part (0, 0, 4), which the hole colour and arrow tests rely on.
    Plates()
    {
        for (int i = 0; i < scene.nodes.size(); ++i) {
            zlNetNode n = scene.node(i);
            n.normal = zlV3d(0.0f, 0.0f, 1.0f);
            scene.setNode(i, n);
        }
    }

    // A hole through both parts at the node (x, y), on contact point 3y + x, with one cone per
    // part.
    zlHoleTerm* addHole(int x, int y)
    {
        // The hole goes into scene.holes and the same pointer is returned, so a test can change
        // the shift, positions or contact points after the hole is already in the scene.
        auto* h = new zlHoleTerm;
        h->partIndices = {0, 1};
        // One start and one end per part. A glyph spanning the whole hole runs from the first
        // start (x, y, 0) to the last end (x, y, 3), while the second start at z = 0.5 serves the
        // tests that ask for part 1's position.
        h->startPositions = {zlV3d(float(x), float(y), 0.0f), zlV3d(float(x), float(y), 0.5f)};
        h->endPositions = {zlV3d(float(x), float(y), -3.0f), zlV3d(float(x), float(y), 3.0f)};
        // Contact points are numbered row by row on the 3 x 3 grid, so (1, 1) gives 4 and (2, 2)
        // gives 8.
        h->netComplexNodes = {3 * y + x};
        h->normal = zlV3d(0.0f, 1.0f, 0.0f); // display coordinates: model z
        h->size = 3.2f;
        for (int k = 0; k < 2; ++k) {
            auto* cone = new zlGlCone;
            cone->build(zlV3d(), zlV3d(0.0f, 0.0f, -1.0f), 0.5f);
            h->markers.append(cone);
            zlMatrix4f m;
            // Elements 12 to 14 hold the translation. The first cone gets (1, 2, 3) and the second
            // (2, 2, 3), so a test can tell which orientation a glyph was placed with.
            m.m[12] = float(k + 1);
            m.m[13] = 2.0f;
            m.m[14] = 3.0f;
            h->orientations.append(m);
        }
        scene.holes.append(h);
        return h;
    }

    // The hole has to be added first. The link runs both ways: the fastener keeps the hole's index
    // and the hole's perforationStructure points back at the fastener. If the index names no hole,
    // the fastener joins the stage without positions and without a link.
    zlFastenerTerm* addFastener(int holeIndex, const QString& name = QStringLiteral("F1"))
    {
        auto* f = new zlFastenerTerm;
        f->name = name;
        f->holeIndex = holeIndex;
        f->partIndices = {0, 1};
        if (zlHoleTerm* h = scene.hole(holeIndex)) {
            f->startPositions = h->startPositions;
            f->endPositions = h->endPositions;
            h->perforationStructure = f;
        }
        stage()->addTerm(f);
        return f;
    }

    // The stage is made on first use, so tests can add terms without setting one up, and later
    // calls return the same current stage.
    zlStage* stage()
    {
        if (!scene.currentStageObject())
            scene.addStage(QStringLiteral("s"));
        return scene.currentStageObject();
    }

    // Both values are overwritten on each call, so leaving out the force resets an earlier one to
    // zero. Nodes are read as a copy and written back through setNode, which keeps the normal set
    // in the constructor.
    void setNodeResult(int i, const zlV3d& u, const zlV3d& force = zlV3d())
    {
        zlNetNode n = scene.node(i);
        n.displacement = u;
        n.reactionForce = force;
        scene.setNode(i, n);
    }
};

// Glyph colours are floats from 0 to 1. Rounding instead of truncating keeps a value such as 10 /
// 255 from coming back as 9. Alpha is not read: qRgb fills in 255, so tests check transparency
// separately through color[3].
QRgb rgbOf(const zlGlGeo* g)
{
    return qRgb(int(std::lround(g->color[0] * 255.0f)), int(std::lround(g->color[1] * 255.0f)),
                int(std::lround(g->color[2] * 255.0f)));
}

// Three fixed points of the colour scale as the tests use it: blue at its start, cyan a quarter of
// the way up and red at its end.
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kCyan = qRgb(0, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);

} // namespace

// The six numbers split the range into five equal steps, from the maximum down to the minimum: 0
// to 6 steps by 1.2 and -5 to 5 steps by 2. A range finer than the decimals, or one of zero width,
// still gives six numbers, all reading the same.
TEST(ColourScale, NumbersFromTheTopDown)
{
    struct Case {
        float minimum, maximum;
        int decimals;
        QStringList numbers;
    } cases[] = {
        {0.0f, 6.0f, 3, {"6.000", "4.800", "3.600", "2.400", "1.200", "0.000"}},
        {-5.0f, 5.0f, 0, {"5", "3", "1", "-1", "-3", "-5"}},
        {0.0f, 1e-5f, 3, {"0.000", "0.000", "0.000", "0.000", "0.000", "0.000"}},
        {2.0f, 2.0f, 1, {"2.0", "2.0", "2.0", "2.0", "2.0", "2.0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlColourScaleNumbers(c.minimum, c.maximum, c.decimals), c.numbers)
            << c.minimum << " " << c.maximum;
}

TEST(ColourScale, PictureIsTheBuiltInScaleWithNumbersPainted)
{
    // A resource that cannot be loaded yields a null image, and the assertion then stops the test
    // before any pixel is compared.
    const QImage plain = QImage(QStringLiteral(":/gapcolor_vert.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(plain.isNull());
    const QImage picture = zlColourScalePicture(0.0f, 6.0f, 3, QFont(QStringLiteral("Arial"), 14, 75));
    ASSERT_EQ(picture.size(), plain.size());
    // The numbers run right of x = 32, just above their baselines 19, 82, ... 334.
    for (int k = 0; k < 6; ++k) {
        // Each number is looked for in the thirteen rows that end at its baseline, so k = 0 covers
        // rows 7 to 19 and k = 5 rows 322 to 334. One differing pixel is enough. This shows that
        // something was painted there, not which digits.
        bool changed = false;
        for (int y = 19 + 63 * k - 12; y <= 19 + 63 * k && !changed; ++y)
            for (int x = 32; x < std::min(90, picture.width()) && !changed; ++x)
                changed = picture.pixel(x, y) != plain.pixel(x, y);
        EXPECT_TRUE(changed) << k;
    }
    // Left of the numbers the picture is untouched.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < 28; x += 3)
            ASSERT_EQ(picture.pixel(x, y), plain.pixel(x, y)) << x << " " << y;
}

// Five terms go in and three glyphs come out. The fastener naming hole 7 has no hole to stand in,
// and the probe belongs only to the hidden part 2. The term field of a glyph is the index in the
// stage's list, so dropped terms must not shift it.
TEST(SceneDrawing, FixtureGlyphsSkipsAndEndPoints)
{
    Plates t;
    t.addHole(0, 0);
    t.addHole(2, 2);
    t.scene.holes.at(1)->endPositions = t.scene.holes.at(1)->startPositions; // 0.5 apart only
    zlFastenerTerm* f0 = t.addFastener(0);
    zlFastenerTerm* f1 = t.addFastener(1, QStringLiteral("F2"));
    // The length 2 matters. The hole's ends lie 0.5 apart, so the end becomes the start plus this
    // normal, (2, 2, 0) + (0, 0, 2) = (2, 2, 2). A normal scaled to length 1 would end at z = 1
    // and fail the check below.
    f1->normal = zlV3d(0.0f, 0.0f, 2.0f);
    auto* clamp = new zlClampTerm;
    clamp->partIndices = {1};
    clamp->startPositions = {zlV3d(1.0f, 1.0f, 0.5f)};
    clamp->endPositions = {zlV3d(1.0f, 1.0f, 7.0f)};
    t.stage()->addTerm(clamp);
    auto* lost = new zlFastenerTerm; // names no hole
    lost->holeIndex = 7;
    lost->partIndices = {0};
    t.stage()->addTerm(lost);
    auto* onHidden = new zlProbeTerm;
    onHidden->partIndices = {2};
    onHidden->startPositions = onHidden->endPositions = {zlV3d(5.0f, 5.0f, 5.0f)};
    t.stage()->addTerm(onHidden);
    t.scene.partVisible[2] = false;

    // Starting at -1 shows that the call writes the range itself: with no fastener colouring on,
    // both ends must come back as 0.
    float lo = -1.0f;
    float hi = -1.0f;
    QVector<zlFixtureGlyph> g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    ASSERT_EQ(g.size(), 3);
    EXPECT_EQ(g[0].term, 0);
    EXPECT_EQ(g[0].kind, zlTermFastener);
    EXPECT_XYZ(g[0].start, 0.0f, 0.0f, 0.0f); // the hole's first start
    EXPECT_XYZ(g[0].end, 0.0f, 0.0f, 3.0f);   // the hole's last end
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(g[0].colour & 0xffffffu, f0->stateColor(0) & 0xffffffu);
    EXPECT_EQ(g[1].term, 1);
    EXPECT_XYZ(g[1].start, 2.0f, 2.0f, 0.0f);
    EXPECT_XYZ(g[1].end, 2.0f, 2.0f, 2.0f); // closer than 1: along the term's normal
    EXPECT_EQ(g[2].term, 2);
    EXPECT_EQ(g[2].kind, zlTermClamp);
    EXPECT_XYZ(g[2].end, 1.0f, 1.0f, 7.0f);

    // Hidden types, library entries shown off and parts all hidden drop their terms.
    t.scene.typeVisible[zlTermClamp] = false;
    g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    ASSERT_EQ(g.size(), 2);
    auto* entry = new zlFastenerTerm;
    // A library entry is matched to fasteners by name. Switching off F2 removes the second
    // fastener's glyph and leaves F1, which has no entry in the library.
    entry->name = QStringLiteral("F2");
    entry->shown = false;
    t.scene.fastenerLibrary.entries.append(entry);
    g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    ASSERT_EQ(g.size(), 1);
    EXPECT_EQ(g[0].term, 0);
    // The remaining fastener runs through parts 0 and 1, so both have to be hidden before its
    // glyph goes.
    t.scene.partVisible[0] = t.scene.partVisible[1] = false;
    EXPECT_TRUE(t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi).isEmpty());
}

// Being selected shows only in selection mode 2: modes 0 and 4 keep the plain state 0. A
// highlighted term takes state colour 1 even when it is selected as well, but the group highlight
// stays on in that case. The box follows treePicked alone, whatever the mode.
TEST(SceneDrawing, FixtureGlyphStatesAndGroupHighlight)
{
    struct Case {
        int selectionMode;
        bool selected, highlighted, treePicked;
        int state; // expected state colour
        bool highlight;
    } cases[] = {
        {0, false, false, false, 0, false}, {0, true, false, false, 0, false},
        {2, true, false, false, 2, true},   {4, true, false, false, 0, false},
        {2, true, true, false, 1, true},    {0, false, true, true, 1, false},
    };
    for (const Case& c : cases) {
        // A new scene for each case keeps the flags of one row from reaching the next.
        Plates t;
        t.addHole(1, 1);
        zlFastenerTerm* f = t.addFastener(0);
        f->selected = c.selected;
        f->highlighted = c.highlighted;
        f->treePicked = c.treePicked;
        t.scene.selectionMode = c.selectionMode;
        float lo, hi;
        const QVector<zlFixtureGlyph> g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
        ASSERT_EQ(g.size(), 1);
        EXPECT_EQ(g[0].colour & 0xffffffu, f->stateColor(c.state) & 0xffffffu) << c.selectionMode;
        EXPECT_EQ(g[0].highlight, c.highlight) << c.selectionMode;
        EXPECT_EQ(g[0].box, c.treePicked);
    }
}

TEST(SceneDrawing, FastenersColouredByDiameterOrTension)
{
    Plates t;
    t.addHole(0, 0);
    t.addHole(2, 0);
    zlFastenerTerm* a = t.addFastener(0);
    zlFastenerTerm* b = t.addFastener(1);
    a->diameter = 3.0f;
    b->diameter = 5.0f;
    // The tensions are ordered against the diameters: a has the smaller diameter but the larger
    // force. The two colours therefore swap when tension takes over, which tells the two modes
    // apart.
    a->forceN = 30.0f;
    b->forceN = 10.0f;
    float lo = 0.0f;
    float hi = 0.0f;

    // The range comes from the fasteners themselves, 3 to 5, so the thinner one sits at the blue
    // start and the thicker one at the red end.
    t.scene.fastenerColorByDiameter = true;
    QVector<zlFixtureGlyph> g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    EXPECT_EQ(lo, 3.0f);
    EXPECT_EQ(hi, 5.0f);
    EXPECT_EQ(g[0].colour & 0xffffffu, kBlue & 0xffffffu);
    EXPECT_EQ(g[1].colour & 0xffffffu, kRed & 0xffffffu);

    // Both set: the tension colours win and their range is returned.
    t.scene.fastenerColorByTension = true;
    g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    EXPECT_EQ(lo, 10.0f);
    EXPECT_EQ(hi, 30.0f);
    EXPECT_EQ(g[0].colour & 0xffffffu, kRed & 0xffffffu);
    EXPECT_EQ(g[1].colour & 0xffffffu, kBlue & 0xffffffu);

    // One value only: the range is widened by 1e-4 and the colour is the scale's start.
    b->forceN = 30.0f;
    g = t.scene.fixtureGlyphs(t.stage()->terms(), lo, hi);
    EXPECT_EQ(lo, 30.0f);
    EXPECT_FLOAT_EQ(hi, 30.0f + 1e-4f);
    EXPECT_EQ(g[1].colour & 0xffffffu, kBlue & 0xffffffu);
}

// Several conditions must hold together before a hole shows its own glyphs. The test breaks one at
// a time and restores it before breaking the next, so each false answer has a single cause. Keep
// that order when adding a condition.
TEST(SceneDrawing, HoleGlyphsShownByFixtureTypeTreesAndTableFlags)
{
    Plates t;
    t.addHole(0, 0);
    t.scene.defaultFasteners.append(zlFastenerHoleLink{3.2f, QStringLiteral("F"), {0}, {}});
    t.scene.holeFlags = {1};
    EXPECT_TRUE(t.scene.holeGlyphsShown(0));
    // Only hole 0 was added, so index 1 also checks that an index past the end gives false.
    EXPECT_FALSE(t.scene.holeGlyphsShown(1));

    t.addFastener(0);
    EXPECT_FALSE(t.scene.holeGlyphsShown(0)); // the fastener glyph stands for the hole
    t.scene.typeVisible[zlTermFastener] = false;
    EXPECT_TRUE(t.scene.holeGlyphsShown(0)); // fasteners hidden: the hole shows again

    t.scene.holeFlags = {0};
    EXPECT_FALSE(t.scene.holeGlyphsShown(0));
    t.scene.holeFlags = {1};
    t.scene.typeVisible[zlTermHole] = false;
    EXPECT_FALSE(t.scene.holeGlyphsShown(0));
    t.scene.typeVisible[zlTermHole] = true;
    t.scene.treesBuilt = false;
    EXPECT_FALSE(t.scene.holeGlyphsShown(0));
    t.scene.treesBuilt = true;
    zlHoleTerm* h = t.scene.holes.at(0);
    // qDeleteAll frees the cones but leaves the pointers in the list, so the list has to be
    // cleared before the scene looks at it again.
    qDeleteAll(h->markers);
    h->markers.clear();
    EXPECT_FALSE(t.scene.holeGlyphsShown(0));
}

// The draw leaves its decisions on the glyph objects as a colour and a model matrix, which is why
// they can be checked without a window.
TEST(SceneDrawing, HoleGlyphsPlacedAndColouredOnShownParts)
{
    Plates t;
    zlHoleTerm* h = t.addHole(0, 0);
    h->highlighted = true;
    t.scene.partVisible[1] = false;
    // The marker list holds a base type. The cast is valid because addHole puts only zlGlCone
    // objects in it, and those carry a model matrix.
    auto* second = static_cast<zlGlGeoM*>(h->markers.at(1));
    // The matrix starts as the identity, so any placement of this glyph would show up as a
    // difference in the last check.
    second->modelMatrix.setIdentity();
    t.scene.drawHoles();

    // Orientation translation (1, 2, 3) less 1e-4 x the normal (0, 1, 0).
    const auto* first = static_cast<const zlGlGeoM*>(h->markers.at(0));
    EXPECT_FLOAT_EQ(first->modelMatrix.m[12], 1.0f);
    EXPECT_FLOAT_EQ(first->modelMatrix.m[13], 2.0f - 1e-4f);
    EXPECT_FLOAT_EQ(first->modelMatrix.m[14], 3.0f);
    // The highlighted hole takes state colour 1. Alpha is forced to 255 on the expected side
    // because rgbOf returns an opaque colour.
    EXPECT_EQ(rgbOf(first), (h->stateColor(1) & 0xffffffu) | 0xff000000u);
    EXPECT_EQ(first->color[3], 1.0f);
    // The glyph on the hidden part takes the colour but is not placed.
    EXPECT_EQ(rgbOf(second), rgbOf(first));
    EXPECT_EQ(second->modelMatrix, zlMatrix4f());
}

TEST(SceneDrawing, NetNodeBallsAndStgBallsSizeTheBallGlyph)
{
    Plates t;
    // One sphere is reused for all balls. After a draw it holds the size, colour and place of the
    // last ball drawn, and that is what the checks below read.
    t.scene.ballGlyph = new zlGlSphere;
    t.scene.ballGlyph->build(1.0f, 16);
    t.scene.modelBoxMin[0] = t.scene.modelBoxMin[1] = t.scene.modelBoxMin[2] = 0.0f;
    // The box measures 3 x 4 x 0, so its diagonal is 5. This is the 5 in the radius worked out
    // below.
    t.scene.modelBoxMax[0] = 3.0f;
    t.scene.modelBoxMax[1] = 4.0f;
    t.scene.modelBoxMax[2] = 0.0f;
    t.scene.netNodeScale = 2.0f;
    t.scene.netColor = QColor(10, 20, 30);
    t.scene.shownNet = 0; // the base net
    t.scene.drawNetNodeBalls();
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->radius, 0.1f); // 0.01 x 5 x 2, kept after the step
    EXPECT_EQ(rgbOf(t.scene.ballGlyph), qRgb(10, 20, 30));
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->color[3], 120.0f / 255.0f);
    // The last ball stands at the last computation node (part 0, node (2, 2)).
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->modelMatrix.m[12], 2.0f);
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->modelMatrix.m[13], 0.0f);
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->modelMatrix.m[14], 2.0f);

    auto set = std::make_unique<zlStgPointSet>();
    set->allocatePoints(2);
    zlStgPoint p;
    p.x = 7.0f;
    set->setPoint(0, p);
    set->appendMaster(1);
    set->appendSlave(2);
    // release() hands the point set over to the scene, so the unique_ptr no longer deletes it.
    t.scene.appendStencilRecord(set.release());
    t.scene.appendStencilFlag();
    t.scene.drawStgPointSet(0);
    EXPECT_FLOAT_EQ(t.scene.ballGlyph->radius, 0.1f); // restored
    EXPECT_EQ(rgbOf(t.scene.ballGlyph), qRgb(60, 240, 120));
}

namespace
{

// A view whose camera looks at the plates; labels are its children.
struct LabelledPlates : Plates {
    // As a member of the derived struct the view is destroyed before the base that holds the
    // scene. A widget deletes its children, so labels still parented to it would be freed here and
    // then a second time by the scene. The destructor below has to detach them first.
    zlGlWidget view;

    LabelledPlates()
    {
        // The widget and the camera get the same 400 x 300 size, so that a point projected by the
        // camera can be compared directly with label positions in widget pixels.
        view.resize(400, 300);
        view.camera.viewportWidth = 400;
        view.camera.viewportHeight = 300;
        view.camera.windowHeight = 300;
        // The fitted box from -1 to 4 encloses the plate nodes with a margin, so anchors on the
        // plates project into the view, while one moved to 1000 does not.
        view.camera.fit(zlVec3d(-1, -1, -1), zlVec3d(4, 4, 4));
        scene.glWidget = &view;
        for (QLabel* l : {scene.infoLabel, scene.legendLabel, scene.legendLabel2})
            l->setParent(&view);
    }
    // The scene outlives the view here and deletes its labels itself.
    ~LabelledPlates()
    {
        for (QLabel* l : {scene.infoLabel, scene.legendLabel, scene.legendLabel2})
            l->setParent(nullptr);
        // These labels are made during a test and may be absent, in which case the lists are empty
        // and the loop does nothing.
        for (QLabel* l : scene.fixtureLabels + scene.monitorLabels)
            l->setParent(nullptr);
        // The view is about to go, so the scene must not keep a pointer to it while it is being
        // destroyed itself.
        scene.glWidget = nullptr;
    }
};

} // namespace

// Each mask bit adds one piece of text, and the pieces follow a fixed order with nothing put
// between them; the gap text has no leading space, hence "-12.50Gap=". A non-zero stiffness
// replaces the ForceN text with an F value computed from the gap.
TEST(SceneLabels, FixtureTextsByFieldMask)
{
    struct Case {
        int32_t mask;
        // Running against the normal flips the sign of ForceN and of all three components. It does
        // not touch the stiffness force: the row with rigidity 10 is reversed, and flipping its (1
        // - 10) x 100 / 10 = -90 would give 90 instead of the expected 0.
        bool reversed;   // the fastener runs against its hole's normal
        float stiffness; // with rigidity and forceAbs below
        float rigidity, forceAbs;
        const char* text;
    } cases[] = {
        {0x8, false, 0.0f, 0.0f, 0.0f, " ForceN=12.50"},
        {0x8, true, 0.0f, 0.0f, 0.0f, " ForceN=-12.50"},
        {0x400, true, 0.0f, 0.0f, 0.0f, " ForceX=-1.00 ForceY=-2.00 ForceZ=-3.00"},
        {0x400, false, 0.0f, 0.0f, 0.0f, " ForceX= 1.00 ForceY= 2.00 ForceZ= 3.00"},
        {0x800, false, 0.0f, 0.0f, 0.0f, "Gap=0.250000 mm"},
        // Stiffness: ((g - rigidity) x stiffness + forceAbs) / 10 with the gap 1.0 at (1, 1).
        {0x8, false, 100.0f, 0.0f, 50.0f, "F=15"},
        {0x8, true, 100.0f, 10.0f, 0.0f, "F=0"},         // -90, never negative
        {0x8, false, 1e12f, 0.0f, 0.0f, "F=2147483647"}, // 1e11 ends at the int range
        {0x8, false, 100.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), "F=nan"},
        {0x10, false, 0.0f, 0.0f, 0.0f, " Pos=( 1.00  1.00  0.50)"},
        {0x20, false, 0.0f, 0.0f, 0.0f, " Normal=( 0.00  1.00  0.00)"},
        {0x40, false, 0.0f, 0.0f, 0.0f, " Name=F1"},
        {0x8 | 0x40 | 0x800, true, 0.0f, 0.0f, 0.0f, " ForceN=-12.50Gap=0.250000 mm Name=F1"},
        {0, false, 0.0f, 0.0f, 0.0f, ""},
    };
    for (const Case& c : cases) {
        Plates t;
        t.addHole(1, 1);
        zlFastenerTerm* f = t.addFastener(0);
        f->fieldMask = c.mask;
        f->forceN = 12.5f;
        f->forceX = 1.0f;
        f->forceY = 2.0f;
        f->forceZ = 3.0f;
        // Printed as the gap when bit 0x800 is set, with six decimals. The stiffness rows do not
        // use it: their gap of 1.0 comes from the contact data.
        f->result = 0.25f;
        f->rigidity = c.rigidity;
        f->forceAbs = c.forceAbs;
        // The position text uses the hole's start for this part, (1, 1, 0.5). The anchor still
        // comes from the first start at z = 0, so the two checks differ in z on purpose.
        f->shownPartIndex = 1;
        // The hole's stored normal (0, 1, 0) against start - end = (0, +-3, 0) gives the sign.
        f->startPositions = {zlV3d(1.0f, c.reversed ? -3.0f : 3.0f, 0.0f)};
        f->endPositions = {zlV3d(1.0f, 0.0f, 0.0f)};
        t.scene.stiffness = c.stiffness;
        QString text;
        zlV3d anchor;
        ASSERT_TRUE(t.scene.fixtureLabelText(0, text, anchor)) << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << std::hex << c.mask;
        EXPECT_XYZ(anchor, 1.0f, 1.0f, 0.0f); // the hole's first start
    }
}

TEST(SceneLabels, DrillClampAndProbeTexts)
{
    Plates t;
    t.addHole(0, 0);
    auto* drill = new zlDrillTerm;
    drill->holeIndex = 0;
    // Every force in the list is printed with a trailing "; ", the last one included.
    drill->normalForces = {1.5f, -2.0f};
    drill->fieldMask = 0x8;
    t.stage()->addTerm(drill);
    auto* clamp = new zlClampTerm;
    clamp->startPositions = {zlV3d(4.0f, 5.0f, 6.0f)};
    clamp->endPositions = clamp->startPositions;
    // Bit 0x200 prints the length of each force vector, |(3, 4, 0)| = 5 and |(0, 0, 1)| = 1. Bit
    // 0x400 then prints the components of each vector in turn.
    clamp->forces = {zlV3d(3.0f, 4.0f, 0.0f), zlV3d(0.0f, 0.0f, 1.0f)};
    clamp->fieldMask = 0x200 | 0x400 | 0x20;
    clamp->normal = zlV3d(0.0f, 0.0f, -1.0f);
    t.stage()->addTerm(clamp);
    // Its result keeps the initial value, which stands for not computed, so the label holds only
    // the position.
    auto* unset = new zlProbeTerm;
    unset->startPositions = {zlV3d(1.0f, 0.0f, 0.0f)};
    unset->fieldMask = 0x10;
    t.stage()->addTerm(unset);
    // The mask keeps its default here, and that lets the result value through. The name in front
    // of it depends on the scene's result kind, InGap for kind 1.
    auto* probe = new zlProbeTerm;
    probe->startPositions = {zlV3d(1.0f, 0.0f, 0.0f)};
    probe->result = 0.5f;
    t.stage()->addTerm(probe);
    auto* lost = new zlRivetTerm;
    lost->holeIndex = 3;
    lost->fieldMask = 0x40;
    t.stage()->addTerm(lost);
    t.scene.resultKind = 1;

    QString text;
    zlV3d anchor;
    ASSERT_TRUE(t.scene.fixtureLabelText(0, text, anchor));
    EXPECT_EQ(text, QStringLiteral(" ForceN=1.50; -2.00; "));
    ASSERT_TRUE(t.scene.fixtureLabelText(1, text, anchor));
    EXPECT_EQ(text, QStringLiteral(" ForceN=5.00; 1.00;  ForceX= 3.00 ForceY= 4.00 ForceZ= 0.00"
                                   " ForceX= 0.00 ForceY= 0.00 ForceZ= 1.00 Normal=( 0.00  0.00 -1.00)"));
    // A clamp names no hole, so its label is anchored at its own first start.
    EXPECT_XYZ(anchor, 4.0f, 5.0f, 6.0f);
    ASSERT_TRUE(t.scene.fixtureLabelText(2, text, anchor)); // never computed: no value
    EXPECT_EQ(text, QStringLiteral(" Pos=( 1.00  0.00  0.00)"));
    ASSERT_TRUE(t.scene.fixtureLabelText(3, text, anchor));
    EXPECT_EQ(text, QStringLiteral("InGap=0.500000 mm"));
    t.scene.resultKind = 14; // no label name
    ASSERT_TRUE(t.scene.fixtureLabelText(3, text, anchor));
    // An empty text still comes with true: the term has a label that says nothing. False is kept
    // for terms without any label, such as one of a hidden type, one whose hole does not exist or
    // an index past the five terms.
    EXPECT_EQ(text, QString());
    EXPECT_FALSE(t.scene.fixtureLabelText(4, text, anchor)); // its hole does not exist
    t.scene.typeVisible[zlTermDrill] = false;
    EXPECT_FALSE(t.scene.fixtureLabelText(0, text, anchor));
    EXPECT_FALSE(t.scene.fixtureLabelText(5, text, anchor));
}

// Labels are compared by pointer, geometry and text, so the test follows whether an update moves,
// keeps or rebuilds them.
TEST(SceneLabels, FixtureLabelsPlacedKeptAndDeleted)
{
    LabelledPlates t;
    t.addHole(1, 1);
    t.addHole(2, 2);
    zlFastenerTerm* a = t.addFastener(0);
    zlFastenerTerm* b = t.addFastener(1);
    a->fieldMask = b->fieldMask = 0x40;
    t.scene.showFixtureLabels = true;
    t.scene.updateFixtureLabels();
    ASSERT_EQ(t.scene.fixtureLabels.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QLabel* label = t.scene.fixtureLabels.at(i);
        EXPECT_EQ(label->parentWidget(), &t.view);
        EXPECT_EQ(label->text(), QStringLiteral(" Name=F1"));
        EXPECT_FALSE(label->isHidden());
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 255));
        EXPECT_EQ(label->frameStyle() & QFrame::Shape_Mask, QFrame::StyledPanel);
        // Placement: the anchor's window point truncated, the text's box widened by the
        // font's point size.
        const zlV3d d = zlModelToDisplay(t.scene.holes.at(i)->startPositions.first());
        double x = 0.0;
        double y = 0.0;
        ASSERT_TRUE(t.view.camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y));
        const QRect bounds = t.scene.mainFontMetrics->boundingRect(label->text());
        EXPECT_EQ(label->geometry(),
                  QRect(int(x), int(y), bounds.width() + t.scene.mainFont->pointSize(), bounds.height()));
    }
    // The holes stand at different nodes, so equal geometry would mean that both labels used one
    // anchor.
    EXPECT_NE(t.scene.fixtureLabels.at(0)->geometry(), t.scene.fixtureLabels.at(1)->geometry());

    // An anchor out of view keeps its label where it was, with its old text.
    const QRect before = t.scene.fixtureLabels.at(1)->geometry();
    QLabel* kept = t.scene.fixtureLabels.at(1);
    // The first start of the hole is the anchor. The name is changed in the same step, so an
    // update that skipped only the move but refreshed the text would be caught.
    t.scene.holes.at(1)->startPositions[0] = zlV3d(1000.0f, 1000.0f, 0.0f);
    b->name = QStringLiteral("moved");
    t.scene.updateFixtureLabels();
    EXPECT_EQ(t.scene.fixtureLabels.at(1), kept);
    EXPECT_EQ(kept->geometry(), before);
    EXPECT_EQ(kept->text(), QStringLiteral(" Name=F1"));

    // Off deletes them all; on rebuilds one per term.
    t.scene.showFixtureLabels = false;
    t.scene.updateFixtureLabels();
    EXPECT_TRUE(t.scene.fixtureLabels.isEmpty());
    t.scene.showFixtureLabels = true;
    t.scene.updateFixtureLabels();
    EXPECT_EQ(t.scene.fixtureLabels.size(), 2);
}

TEST(SceneLabels, MonitorLabelsFromTheCheckedItems)
{
    LabelledPlates t;
    // addNew returns 0 for both points, so the value is a success code and not the index of the
    // new point.
    ASSERT_EQ(t.scene.monitorPoints.addNew(zlMP_NODE), 0);
    ASSERT_EQ(t.scene.monitorPoints.addNew(zlMP_NODE), 0);
    for (int j = 0; j < 2; ++j) {
        zlMonitorPointBase* p = t.scene.monitorPoints.at(j);
        p->name = QStringLiteral("M%1").arg(j);
        p->partIndex = 0;
        p->position = zlV3d(float(j), 1.0f, 0.0f);
        // Values are printed with six significant digits, so 0.0001234567 reads 0.000123457 and
        // 2.0 reads just 2.
        p->values[2] = 0.0001234567f;
        p->values[6] = 2.0f;
    }
    // Labels are made from the points present at this moment, one for each, so the points have to
    // be added first.
    t.scene.createMonitorLabels();
    t.host.checkedMonitorPoints = {0};
    // The items list both points, but checkedMonitorPoints holds only point 0. That alone leaves
    // label 1 empty. The components pair a point type with an index into values: 2 is the z
    // translation and 6 the x reaction force.
    t.host.checkedMonitorItems = {qMakePair(int(zlMP_NODE), 0), qMakePair(int(zlMP_NODE), 1)};
    t.host.checkedComponents = {qMakePair(int(zlMP_NODE), 2), qMakePair(int(zlMP_NODE), 6)};
    EXPECT_EQ(t.scene.monitorLabelText(0),
              QStringLiteral("M0 Pos=( 0.00  1.00  0.00)  Translation in global z direction=0.000123457"
                             "  Reaction force in global x direction=2"));
    t.scene.showMonitorLabels = true;
    t.scene.updateMonitorLabels();
    EXPECT_EQ(t.scene.monitorLabels.at(0)->text(), t.scene.monitorLabelText(0));
    EXPECT_FALSE(t.scene.monitorLabels.at(0)->isHidden());
    EXPECT_TRUE(t.scene.monitorLabels.at(1)->text().isEmpty()); // its tree item is unchecked
    // Switching monitor labels off hides them and keeps the objects, unlike fixture labels, which
    // are deleted.
    t.scene.showMonitorLabels = false;
    t.scene.updateMonitorLabels();
    EXPECT_TRUE(t.scene.monitorLabels.at(0)->isHidden());
}

namespace
{
// A node monitor point of part 0 with its labels made.
void addMonitorPoint(LabelledPlates& t, const QString& name, const zlV3d& position)
{
    // ASSERT_EQ needs a function returning void. A failure leaves only this helper, and the
    // calling test carries on.
    ASSERT_EQ(t.scene.monitorPoints.addNew(zlMP_NODE), 0);
    zlMonitorPointBase* p = t.scene.monitorPoints.at(t.scene.monitorPoints.size() - 1);
    p->name = name;
    p->partIndex = 0;
    p->position = position;
    t.scene.createMonitorLabels();
}
} // namespace

// Reading another net's monitor points makes their labels in place of the old ones, and a
// label whose point is no longer shown is hidden.
TEST(SceneLabels, MonitorLabelsAreReplacedAndHidden)
{
    LabelledPlates t;
    addMonitorPoint(t, QStringLiteral("M0"), zlV3d(0.0f, 1.0f, 0.0f));
    // A QPointer turns null when its object is destroyed. The check further down runs without an
    // event loop in between, so it also requires the old label to be deleted at once and not by
    // deleteLater.
    const QPointer<QLabel> first = t.scene.monitorLabels.at(0);
    t.scene.createMonitorLabels();
    ASSERT_EQ(t.scene.monitorLabels.size(), 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(t.view.findChildren<QLabel*>().count(t.scene.monitorLabels.at(0)), 1);

    // A label shows while its point is checked and its part is visible. Each condition is taken
    // away separately, and the label is brought back in between so that the second hiding is a
    // real change.
    t.host.checkedMonitorPoints = {0};
    t.host.checkedMonitorItems = {qMakePair(int(zlMP_NODE), 0)};
    t.scene.showMonitorLabels = true;
    t.scene.updateMonitorLabels();
    ASSERT_FALSE(t.scene.monitorLabels.at(0)->isHidden());
    t.host.checkedMonitorPoints = {};
    t.scene.updateMonitorLabels();
    EXPECT_TRUE(t.scene.monitorLabels.at(0)->isHidden());
    t.host.checkedMonitorPoints = {0};
    t.scene.updateMonitorLabels();
    ASSERT_FALSE(t.scene.monitorLabels.at(0)->isHidden());
    t.scene.partVisible[0] = false;
    t.scene.updateMonitorLabels();
    EXPECT_TRUE(t.scene.monitorLabels.at(0)->isHidden());
}

// A fixture label goes when its fixture type is hidden and comes back with it.
TEST(SceneLabels, FixtureLabelHiddenWithItsType)
{
    LabelledPlates t;
    t.addHole(1, 1);
    zlFastenerTerm* a = t.addFastener(0);
    a->fieldMask = 0x40;
    t.scene.showFixtureLabels = true;
    t.scene.updateFixtureLabels();
    ASSERT_EQ(t.scene.fixtureLabels.size(), 1);
    ASSERT_FALSE(t.scene.fixtureLabels.at(0)->isHidden());
    // The label is still read at index 0 afterwards, so hiding the type must keep the entry in the
    // list; the number of labels follows the terms and not their visibility.
    t.scene.typeVisible[a->type] = false;
    t.scene.updateFixtureLabels();
    EXPECT_TRUE(t.scene.fixtureLabels.at(0)->isHidden());
    t.scene.typeVisible[a->type] = true;
    t.scene.updateFixtureLabels();
    EXPECT_FALSE(t.scene.fixtureLabels.at(0)->isHidden());
}

TEST(SceneLabels, MonitorBallStandsAtItsLabel)
{
    // A monitor point off the diagonal, so that its model and display coordinates differ: the
    // ball and the label's corner must project to the same window pixel.
    LabelledPlates t;
    // In display coordinates (y, z, x) this point is (0.5, 0.25, 2). No two of its coordinates are
    // equal, so a forgotten conversion moves it.
    addMonitorPoint(t, QStringLiteral("M"), zlV3d(2.0f, 0.5f, 0.25f));
    t.host.checkedMonitorPoints = {0};
    t.host.checkedMonitorItems = {qMakePair(int(zlMP_NODE), 0)};
    t.scene.showMonitorLabels = true;
    t.scene.updateMonitorLabels();
    ASSERT_FALSE(t.scene.monitorLabels.at(0)->isHidden());

    t.scene.ballGlyph = new zlGlSphere;
    // There is only one monitor point, so the matrix left on the shared sphere belongs to it. Its
    // translation is already in display coordinates and goes to the camera unconverted.
    t.scene.drawMonitorPoints();
    const float* m = t.scene.ballGlyph->modelMatrix.m;
    double bx = 0.0, by = 0.0;
    ASSERT_TRUE(t.view.camera.projectPoint(zlVec3d(m[12], m[13], m[14]), bx, by));
    EXPECT_EQ(t.scene.monitorLabels.at(0)->geometry().topLeft(), QPoint(int(bx), int(by)));
    // The raw model triple taken as a display point lands elsewhere in the window.
    double rx = 0.0, ry = 0.0;
    // This guards the test itself: if both points fell on one pixel, the comparison above would
    // also pass without the conversion.
    ASSERT_TRUE(t.view.camera.projectPoint(zlVec3d(2.0, 0.5, 0.25), rx, ry));
    EXPECT_NE(QPoint(int(rx), int(ry)), QPoint(int(bx), int(by)));
}

TEST(SceneLabels, PickLabelInClickMode)
{
    LabelledPlates t;
    t.scene.pickInfoText = QStringLiteral("node 7");
    t.scene.pickScreenX = 12.9f;
    t.scene.pickScreenY = 40.2f;
    // The text is already set, so in tool mode 1 it is the mode that keeps the label empty. Mode 5
    // is the one that shows it, at the pick position truncated to whole pixels, (12.9, 40.2) to
    // (12, 40).
    t.scene.toolMode = 1;
    // Without a text to show the label is hidden, so no empty box stands over the view.
    EXPECT_TRUE(t.scene.infoLabel->isHidden());
    t.scene.updatePickLabel();
    EXPECT_TRUE(t.scene.infoLabel->text().isEmpty());
    EXPECT_TRUE(t.scene.infoLabel->isHidden());
    t.scene.toolMode = 5;
    t.scene.updatePickLabel();
    EXPECT_EQ(t.scene.infoLabel->text(), QStringLiteral("node 7"));
    EXPECT_FALSE(t.scene.infoLabel->isHidden());
    const QRect bounds = t.scene.mainFontMetrics->boundingRect(QStringLiteral("node 7"));
    EXPECT_EQ(t.scene.infoLabel->geometry(),
              QRect(12, 40, bounds.width() + t.scene.mainFont->pointSize(), bounds.height()));
    // An empty text hides the label even though the tool mode still allows it.
    t.scene.pickInfoText.clear();
    t.scene.updatePickLabel();
    EXPECT_TRUE(t.scene.infoLabel->isHidden());
}

TEST(SceneLabels, ColourBarsFollowTheColourModes)
{
    LabelledPlates t;
    t.scene.gapScaleVisible = true;
    // Hole colour mode 3 has no scale of its own, so only the gap scale in legendLabel2 shows.
    // Mode 1 brings up the hole scale in legendLabel.
    t.scene.holeColorMode = 3;
    t.scene.updateColourBars(0.0f, 0.0f);
    EXPECT_FALSE(t.scene.legendLabel2->isHidden());
    EXPECT_TRUE(t.scene.legendLabel->isHidden());
    t.scene.holeColorMode = 1;
    t.scene.updateColourBars(0.0f, 0.0f);
    EXPECT_FALSE(t.scene.legendLabel->isHidden());

    // The fastener scale replaces the hole scale and hides the gap scale.
    t.scene.fastenerColorByTension = true;
    t.scene.updateColourBars(10.0f, 30.0f);
    EXPECT_FALSE(t.scene.legendLabel->isHidden());
    EXPECT_TRUE(t.scene.legendLabel2->isHidden());
    // The expected picture goes through a QPixmap and back because the label stores a pixmap. Both
    // sides then pass through the same format conversion and can be compared as images.
    const QImage expected =
        QPixmap::fromImage(zlColourScalePicture(10.0f, 30.0f, 0, *t.scene.labelFont)).toImage();
    EXPECT_EQ(t.scene.legendLabel->pixmap(Qt::ReturnByValue).toImage(), expected);
}

// Mode 0 is the length of the shift less the displacement of the part relative to its partner,
// mode 1 the length of the shift and mode 2 the hole size less the fastener diameter and the shift
// length. The key names the partner part, so swapping part and key flips the relative displacement
// and changes the mode 0 value.
TEST(HoleColours, ValuesPerModeOnHandData)
{
    Plates t;
    zlHoleTerm* h = t.addHole(1, 1); // contact point 4: node 4 of part 0, node 13 of part 1
    h->shift = zlV3d(2.0f, 0.0f, 0.0f);
    // The normals lie along z, so the z components 2 and 5 drop out. Part 0 relative to part 1 is
    // (1, 0, 0) - (0, 3, 0) = (1, -3, 0), and the remainder (1, 3, 0) has the length sqrt(10).
    t.setNodeResult(4, zlV3d(1.0f, 0.0f, 2.0f));  // tangential (1, 0, 0)
    t.setNodeResult(13, zlV3d(0.0f, 3.0f, 5.0f)); // tangential (0, 3, 0)
    struct Case {
        int mode;
        int part;
        int key;
        bool has;
        float value;
    } cases[] = {
        {0, 0, 1, true, std::sqrt(10.0f)}, // |(2,0,0) - (1,-3,0)|
        {0, 1, 0, true, std::sqrt(18.0f)}, // |(2,0,0) - (-1,3,0)|
        {1, 0, 1, true, 2.0f},
        {2, 0, 1, false, 0.0f}, // no fastener in the hole
        {0, 0, 2, false, 0.0f}, // no pair with part 2
    };
    for (const Case& c : cases) {
        t.scene.holeColorMode = c.mode;
        float v = -1.0f;
        EXPECT_EQ(t.scene.holeColourValue(*h, c.part, {c.key}, v), c.has) << c.mode << " " << c.part;
        if (c.has) {
            EXPECT_FLOAT_EQ(v, c.value) << c.mode << " " << c.part;
        }
    }
    zlFastenerTerm* f = t.addFastener(0);
    f->diameter = 3.0f;
    t.scene.holeColorMode = 2;
    float v = 0.0f;
    ASSERT_TRUE(t.scene.holeColourValue(*h, 0, {1}, v));
    // This comes to -1.8: the gap is signed and is not cut off at zero when the shift exceeds the
    // clearance.
    EXPECT_FLOAT_EQ(v, 3.2f - 3.0f - 2.0f);
    // A rivet is not a fastener: no tangential gap.
    auto* rivet = new zlRivetTerm;
    h->perforationStructure = rivet;
    EXPECT_FALSE(t.scene.holeColourValue(*h, 0, {1}, v));
    // The link is put back before the rivet is deleted, so the hole is not left pointing at freed
    // memory. The rivet was never added to the stage, so the test has to delete it.
    h->perforationStructure = f;
    delete rivet;
}

TEST(HoleColours, RangeOverHolesAndEmptyRange)
{
    Plates t;
    t.scene.holeColorMode = 1;
    float lo = -1.0f;
    float hi = -1.0f;
    // With no holes the range falls back to 0 and is widened by 1e-5, so a scale drawn from it
    // never has zero width.
    t.scene.holeColorRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1e-5f);

    // The shift (0, 3, 4) has length 5. A single value gives a zero-width range, which gets the
    // same 1e-5. The next hole adds the value 1, and the range 1 to 5 then needs no widening.
    t.addHole(0, 0)->shift = zlV3d(0.0f, 3.0f, 4.0f);
    t.scene.holeColorRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 5.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f + 1e-5f);
    t.addHole(2, 0)->shift = zlV3d(1.0f, 0.0f, 0.0f);
    t.addHole(0, 2)->netComplexNodes = {-1}; // no contact point: skipped
    t.scene.holeColorRange(lo, hi);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 5.0f);

    // Initial tangential gap: holes without a fastener do not enter the range.
    t.scene.holeColorMode = 2;
    t.scene.holeColorRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1e-5f);
    // Without keys on any part there is no value either.
    t.scene.holeColorMode = 1;
    // The keys name the partner parts, and only part 0 has any here. Once they are cleared, the
    // holes yield no value although their shifts are still set.
    t.scene.partItems[0].keys.clear();
    t.scene.holeColorRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
}

TEST(HoleColours, GlyphsRecolouredUnlessVectorsShow)
{
    LabelledPlates t;
    zlHoleTerm* low = t.addHole(0, 0);
    zlHoleTerm* high = t.addHole(2, 0);
    low->shift = zlV3d(1.0f, 0.0f, 0.0f);
    high->shift = zlV3d(3.0f, 0.0f, 0.0f);
    t.scene.holeColorMode = 1;
    // Two holes with two cones each give four glyphs, ordered by hole and then by glyph. With the
    // range 1 to 3 passed in, the shift lengths 1 and 3 land on the two ends of the scale.
    const QVector<zlHoleColourGlyph> g = t.scene.holeColourGlyphs(1.0f, 3.0f);
    // Part 1 has no keys, so both glyphs of a hole take part 0's key and node.
    ASSERT_EQ(g.size(), 4);
    EXPECT_EQ(g[0].hole, 0);
    EXPECT_EQ(g[0].glyph, 0);
    EXPECT_EQ(g[1].glyph, 1);
    EXPECT_XYZ(g[0].translation, 0.0f, 0.5f, 0.0f); // display (y, z, x) of (0, 0, 0) + 0.5 normal
    EXPECT_XYZ(g[2].translation, 0.0f, 0.5f, 2.0f);
    EXPECT_EQ(g[0].colour, qRgba(0, 0, 255, 120));
    EXPECT_EQ(g[3].colour, qRgba(255, 0, 0, 120));

    // The range is not passed here: the draw works it out from the holes, again 1 to 3, and writes
    // colour and place onto the markers.
    t.scene.drawHoleColors();
    EXPECT_FALSE(t.scene.legendLabel->isHidden());
    EXPECT_TRUE(t.scene.legendLabel2->isHidden());
    EXPECT_EQ(rgbOf(high->markers.at(0)), kRed);
    EXPECT_FLOAT_EQ(high->markers.at(0)->color[3], 120.0f / 255.0f);
    EXPECT_FLOAT_EQ(static_cast<zlGlGeoM*>(high->markers.at(0))->modelMatrix.m[14], 2.0f);

    // With the vectors on the glyphs keep their colours.
    t.view.showVectors = 1;
    // A colour that is not on the scale serves as a marker, so any recolouring would be noticed.
    high->markers.at(0)->setColor(QColor(1, 2, 3));
    t.scene.drawHoleColors();
    EXPECT_EQ(rgbOf(high->markers.at(0)), qRgb(1, 2, 3));

    // Mode 3 leaves the scales alone.
    t.scene.legendLabel->hide();
    t.scene.holeColorMode = 3;
    t.scene.drawHoleColors();
    EXPECT_TRUE(t.scene.legendLabel->isHidden());
}

TEST(ResultArrows, VectorsPerKindAllFortyUnitsLong)
{
    struct Case {
        int kind;
        zlV3d vector;
        float magnitude;
    } cases[] = {
        {3, zlV3d(3, 0, 0), 3.0f},  {5, zlV3d(0, 0, 4), 4.0f}, {6, zlV3d(0, 0, 4), 4.0f},
        {7, zlV3d(3, 0, 4), 5.0f},  {8, zlV3d(3, 0, 0), 3.0f}, {10, zlV3d(0, 6, 0), 6.0f},
        {11, zlV3d(0, 0, 8), 8.0f},
    };
    for (const Case& c : cases) {
        Plates t;
        // One node carries results whose parts can be told apart: displacement 3 tangential and 4
        // normal, force 6 tangential and 8 normal. Kinds 3 and 8 pick the tangential displacement,
        // 5 and 6 the normal one, 7 the whole vector, 10 the tangential force and 11 the normal
        // force.
        t.setNodeResult(4, zlV3d(3.0f, 0.0f, 4.0f), zlV3d(0.0f, 6.0f, 8.0f));
        t.scene.resultKind = c.kind;
        t.scene.userRangeMin[c.kind] = 0.0f;
        t.scene.userRangeMax[c.kind] = 8.0f;
        const QVector<zlResultArrow> arrows = t.scene.resultArrows();
        ASSERT_EQ(arrows.size(), 1) << c.kind; // the other nodes have no displacement or force
        const zlResultArrow& a = arrows.first();
        EXPECT_EQ(a.node, 4);
        EXPECT_XYZ(a.vector, c.vector.x, c.vector.y, c.vector.z);
        EXPECT_FLOAT_EQ(a.magnitude, c.magnitude);
        EXPECT_NEAR((a.tip - a.base).length(), 40.0f, 1e-4f) << c.kind;
        // The arrow length does not depend on the value, which shows only in the magnitude and
        // colour. For kind 7 the vector (3, 0, 4) is scaled by 40 / 5 to (24, 0, 32), so the tip
        // lies at (25, 1, 32).
        const zlV3d d = c.vector * (40.0f / c.vector.length());
        EXPECT_XYZ(a.tip, 1.0f + d.x, 1.0f + d.y, 0.0f + d.z);
    }
    Plates t;
    t.setNodeResult(4, zlV3d(0.0f, 5.0f, 0.0f));
    t.scene.resultKind = 9; // pressure has no vector
    EXPECT_TRUE(t.scene.resultArrows().isEmpty());
}

TEST(ResultArrows, NegativeValuesSkipsAndRange)
{
    Plates t;
    // Node 4 is filled before node 0, yet the arrows must come out in node order.
    t.setNodeResult(4, zlV3d(-2.0f, 0.0f, 0.0f));
    t.setNodeResult(0, zlV3d(4.0f, 0.0f, 0.0f));
    t.scene.resultKind = 3;
    t.scene.userRangeMin[3] = -4.0f;
    t.scene.userRangeMax[3] = 4.0f;
    QVector<zlResultArrow> arrows = t.scene.resultArrows();
    ASSERT_EQ(arrows.size(), 2);
    EXPECT_EQ(arrows[0].node, 0);
    EXPECT_EQ(arrows[0].colour & 0xffffffu, kRed & 0xffffffu);
    EXPECT_EQ(arrows[1].node, 4);
    // The tip is 1 - 40 = -39 in x. The magnitude carries the sign for the colour scale, (-2 + 4)
    // / 8 = 0.25, while the arrow still follows the vector and keeps its full length.
    EXPECT_XYZ(arrows[1].tip, -39.0f, 1.0f, 0.0f); // along -x
    EXPECT_FLOAT_EQ(arrows[1].magnitude, -2.0f);
    EXPECT_EQ(arrows[1].colour & 0xffffffu, kCyan & 0xffffffu); // t = 0.25

    // Hidden parts and, in 3D, nodes without the 3D flag for kinds 2 and 10 are skipped.
    t.scene.partVisible[0] = false;
    EXPECT_TRUE(t.scene.resultArrows().isEmpty());
    t.scene.partVisible[0] = true;
    // The displacement of node 4 is cleared and a tangential force set. Node 0 keeps its
    // displacement but has no force, so kind 10 yields one arrow until problem3D excludes that one
    // too.
    t.setNodeResult(4, zlV3d(0.0f, 0.0f, 0.0f), zlV3d(1.0f, 0.0f, 0.0f));
    t.scene.resultKind = 10;
    EXPECT_EQ(t.scene.resultArrows().size(), 1);
    t.scene.problem3D = true;
    EXPECT_TRUE(t.scene.resultArrows().isEmpty());
}

TEST(ResultArrows, HoleModesUseTheHoleShiftAndRange)
{
    Plates t;
    zlHoleTerm* h = t.addHole(1, 1);
    // The shift differs from the node's displacement in both direction and length, so the vector
    // shows which of the two the arrow was built from.
    h->shift = zlV3d(0.0f, 2.0f, 0.0f);
    t.setNodeResult(4, zlV3d(1.0f, 0.0f, 0.0f));
    t.setNodeResult(0, zlV3d(1.0f, 0.0f, 0.0f));
    t.scene.resultKind = 7;
    t.scene.holeColorMode = 1;
    QVector<zlResultArrow> arrows = t.scene.resultArrows();
    ASSERT_EQ(arrows.size(), 2);
    EXPECT_XYZ(arrows[0].vector, 1.0f, 0.0f, 0.0f); // no hole at node 0
    EXPECT_XYZ(arrows[1].vector, 0.0f, 2.0f, 0.0f); // the hole's shift
    // The hole range (2, 2 + 1e-5): the node without a hole lies below it.
    EXPECT_EQ(arrows[1].colour & 0xffffffu, kBlue & 0xffffffu);

    // Residual: shift less the pair vector (1, 0, 0) - (0, 0, 0).
    t.scene.holeColorMode = 0;
    arrows = t.scene.resultArrows();
    ASSERT_EQ(arrows.size(), 2);
    EXPECT_XYZ(arrows[1].vector, -1.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(arrows[1].magnitude, std::sqrt(5.0f));
}

TEST(ResultArrows, IndexedHoleLookupAgreesWithTheScan)
{
    Plates t;
    // Holes share contact points and list several nets' entries, so the first hole listing a
    // contact point must win in both forms.
    t.addHole(0, 0)->shift = zlV3d(1.0f, 0.0f, 0.0f);
    zlHoleTerm* second = t.addHole(1, 0);
    second->shift = zlV3d(0.0f, 1.0f, 0.0f);
    // Contact point 0 is now listed by two holes, and here it is not the first entry, so an index
    // that let later holes overwrite earlier ones would differ from the scan.
    second->netComplexNodes = {1, 0};
    t.addHole(2, 2)->shift = zlV3d(0.0f, 0.0f, 1.0f);
    t.addHole(2, 1)->netComplexNodes = {-1};
    // The y component is 0.2 on all nine nodes, so none of them, not even node 0, drops out for
    // having no displacement.
    for (int k = 0; k < 9; ++k)
        t.setNodeResult(k, zlV3d(0.1f * float(k), 0.2f, -0.05f * float(k)));
    for (int mode : {0, 1}) {
        for (int kind : {2, 3, 7, 8}) {
            t.scene.holeColorMode = mode;
            t.scene.resultKind = kind;
            // Both forms have to do the same arithmetic on the same hole, so the components are
            // compared exactly and not within a tolerance.
            const QVector<zlResultArrow> indexed = t.scene.resultArrows(zlSEARCH_INDEXED);
            const QVector<zlResultArrow> literal = t.scene.resultArrows(zlSEARCH_LITERAL);
            ASSERT_EQ(indexed.size(), literal.size());
            for (int i = 0; i < indexed.size(); ++i) {
                EXPECT_EQ(indexed[i].node, literal[i].node);
                EXPECT_EQ(indexed[i].vector.x, literal[i].vector.x);
                EXPECT_EQ(indexed[i].vector.y, literal[i].vector.y);
                EXPECT_EQ(indexed[i].vector.z, literal[i].vector.z);
                EXPECT_EQ(indexed[i].colour, literal[i].colour);
            }
        }
    }
    // Node 0's contact point is held by the first hole, not the second listing it later.
    t.scene.holeColorMode = 1;
    t.scene.resultKind = 7;
    // (1, 0, 0) is the shift of the first hole. Taking the second one would give (0, 1, 0).
    EXPECT_XYZ(t.scene.resultArrows(zlSEARCH_LITERAL).first().vector, 1.0f, 0.0f, 0.0f);
}

TEST(SceneDrawing, DrawWithoutContextUpdatesTheOverlayState)
{
    LabelledPlates t;
    t.addHole(1, 1);
    zlFastenerTerm* f = t.addFastener(0);
    f->fieldMask = 0x40;
    t.scene.showFixtureLabels = true;
    t.scene.fastenerColorByDiameter = true;
    // Without a GL context the draw returns 0 but still updates the colour bar. The labels are
    // left to the event queue, so they can be checked only after the events have been processed.
    EXPECT_EQ(t.scene.draw(), 0);
    // The labels are placed once the draw is over.
    QCoreApplication::processEvents();
    ASSERT_EQ(t.scene.fixtureLabels.size(), 1);
    EXPECT_EQ(t.scene.fixtureLabels.first()->text(), QStringLiteral(" Name=F1"));
    EXPECT_FALSE(t.scene.legendLabel->isHidden());
    EXPECT_FALSE(t.scene.legendLabel->pixmap(Qt::ReturnByValue).isNull());
}
