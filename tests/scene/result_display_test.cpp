// Result displays of the scene: the kind tables, texture colours on the junction meshes, the
// result values stored in the terms, and the node, hole, force and distance balls.
#include "../calc/net_test_scene.h"

#include "calc/fixture_terms.h"
#include "calc/net_quad.h"
#include "calc/stage.h"
#include "net_text_builder.h"
#include "scene/result_kinds.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"
#include "view3d/rainbow_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

// Parts 0 and 1: 3 x 3 nodes of spacing 1 (part 1 at z = 0.5), one quadrangle each. Contact
// point k pairs node k of part 0 with node k of part 1; its computed gap is 0.25 x + 0.75 y at
// the node (x, y), its initial gap 1.5. Part 0 shows its results against part 1.
struct Plates : zlNetTestScene {
    // Set by the constructor from addNet(). Tests reach through it to change the node list, the
    // contact-point list, the quadrangles and the stored node forces.
    zlCalcNet* base = nullptr;

    // Builds the scene in two steps that must keep this order: the nodes and quadrangles go
    // through a structure file that the net reads, then the contact points are added by hand,
    // since they refer to scene node indices that exist only after the read.
    Plates()
    {
        QVector<zlTestNetNode> list;
        // Part 0's nodes are listed first, so the rest of the fixture can count on scene index k
        // for node k of part 0 and 9 + k for its partner on part 1.
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 9; ++k) {
                zlTestNetNode n;
                // Ids start at 1 again on each part, so an id alone does not name a node.
                // NodeBallsSkipByNetContactPointAndNodeId relies on this overlap.
                n.id = k + 1;
                n.part = p;
                // k runs along x first: k = 5 gives column 5 % 3 = 2 and row 5 / 3 = 1, the point
                // (2, 1).
                n.position = zlV3d(float(k % 3), float(k / 3), 0.5f * p);
                list.append(n);
            }
        QVector<zlTestNetQuad> quads;
        for (int p = 0; p < 2; ++p) {
            zlTestNetQuad q;
            q.id = p + 1;
            q.part = p;
            q.red = q.blue = 2;
            // Gives quadrangle 1 of part 0 the value 2 and quadrangle 2 of part 1 the value 1, in
            // each case the id of the quadrangle on the other plate.
            q.links[4] = 2 - p;
            for (int k = 0; k < 9; ++k)
                q.ids.append(k + 1);
            quads.append(q);
        }
        base = addNet();
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which GoogleTest
        // does not allow in a constructor.
        EXPECT_EQ(base->readStructureFile(write("a.txt", zlStructureText(list, quads)), 3), 0);
        for (int k = 0; k < 9; ++k) {
            zlComplexNode c;
            // Taken before the append, so it equals the index the append returns below.
            c.ownIndex = scene.complexNodes.size();
            c.subAreaId = 0;
            c.nodeIndices = {k, 9 + k};
            c.partIds = {0, 1};
            zlComplexNodePair pair;
            pair.nodeA = k;
            pair.nodeB = 9 + k;
            // Grows from 0 at k = 0 to 0.5 + 1.5 = 2 at k = 8; the centre k = 4 has 0.25 + 0.75 =
            // 1. These quarter steps are exact in a float, so tests may compare with a bound for
            // equality.
            pair.computedGap = 0.25f * float(k % 3) + 0.75f * float(k / 3);
            pair.initialGap = 1.5f;
            c.pairs = {pair};
            c.net = base;
            const int i = scene.complexNodes.append(c);
            // A contact point is registered in three places: the net's list and both of its nodes.
            // Tests take it out of the net's list alone to see that its ball goes too.
            base->complexNodeIndices().append(i);
            scene.addComplexNodeToNode(k, i);
            scene.addComplexNodeToNode(9 + k, i);
        }
        // Part 0 is keyed to its opponent, part 1. Part 1 stays without keys, which is why the
        // displays leave it alone until a test gives it some.
        scene.partItems[0].keys = {1};
        scene.resultKind = 0;
        scene.rangeMode = zlRANGE_USER;
        // The user range [0, 2] spans exactly the computed gaps of the plates, and the bound 0.75
        // is the gap at k = 3, the node (0, 1).
        scene.userRangeMin[0] = 0.0f;
        scene.userRangeMax[0] = 2.0f;
        scene.userRangeBound[0] = 0.75f;
    }

    // A hole on both parts at the node (x, y) of the plates, on contact point 3y + x.
    zlHoleTerm* addHole(int x, int y)
    {
        // The scene's hole list takes the pointer; the caller gets it back only to adjust the
        // hole. Tests delete the fixtures they hang on holes, never the holes.
        auto* h = new zlHoleTerm;
        h->partIndices = {0, 1};
        h->startPositions = {zlV3d(float(x), float(y), 0.0f), zlV3d(float(x), float(y), 0.5f)};
        h->endPositions = h->startPositions;
        // The contact-point index follows the node numbering of the constructor: the hole at (2,
        // 0) sits on 2, the one at (0, 2) on 6.
        h->netComplexNodes = {3 * y + x};
        scene.holes.append(h);
        return h;
    }
};

QRgb colourOf(const zlGlGeo* g)
{
    // Rounds instead of truncating, so a channel stored as a fraction of 255 comes back as the
    // same integer. qRgb sets the alpha to 255, so an expected colour must be opaque as well.
    return qRgb(int(std::lround(g->color[0] * 255.0f)), int(std::lround(g->color[1] * 255.0f)),
                int(std::lround(g->color[2] * 255.0f)));
}

// The same conversion for the vertex colours of a junction mesh, which are stored as vectors.
QRgb colourOf(const zlV3d& c)
{
    return qRgb(int(std::lround(c.x * 255.0f)), int(std::lround(c.y * 255.0f)),
                int(std::lround(c.z * 255.0f)));
}

// The model point a ball stands at, read back from its display-coordinate translation.
zlV3d ballPoint(const zlGlGeo* g)
{
    // The cast is unchecked: the marker passed in must be a sphere.
    const auto* s = static_cast<const zlGlSphere*>(g);
    // The display axes are the model axes turned round: display x carries model y, display y
    // carries model z and display z carries model x. Hence the order 14, 12, 13.
    return zlV3d(s->modelMatrix.m[14], s->modelMatrix.m[12], s->modelMatrix.m[13]);
}

float ballRadius(const zlGlGeo* g)
{
    // As in ballPoint, the marker must be a sphere.
    return static_cast<const zlGlSphere*>(g)->radius;
}

TEST(ResultKinds, TablesAndDefaults)
{
    // The position in the table is the kind's number, which the other tests use directly: 1 is the
    // initial gap, 2 the relative tangential displacement, 14 the force in nodes, 15 the geodesic
    // distance.
    const char* kinds[] = {"Gap",
                           "Initial gap",
                           "Rel tang displacement",
                           "Displacement X",
                           "Displacement Y",
                           "Displacement Z",
                           "Displacement normal",
                           "Absolute displacement",
                           "Displacement tang",
                           "Pressure",
                           "Tang force",
                           "Normal force",
                           "Mean force",
                           "Max force",
                           "Force in nodes",
                           "Geodesic Distance"};
    // Only the first 12 kinds have a short label; for 12 to 15 the look-up must give an empty
    // string.
    const char* labels[] = {"Gap",    "InGap",    "RelTangDisp", "DisplX",   "DisplY",  "DisplZ",
                            "DisplN", "DisplAbs", "DisplT",      "Pressure", "Force T", "Force N"};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(zlResultKindName(k), QString::fromLatin1(kinds[k])) << k;
        EXPECT_EQ(zlResultLabelName(k), k < 12 ? QString::fromLatin1(labels[k]) : QString()) << k;
    }
    // An index past the end or below zero gives an empty name instead of reading outside the
    // table.
    EXPECT_TRUE(zlResultKindName(16).isEmpty());
    EXPECT_TRUE(zlResultLabelName(-1).isEmpty());

    // A bare scene and not Plates, whose constructor overwrites the range and the bound of kind 0.
    zlNetTestScene t;
    EXPECT_EQ(t.scene.resultKind, 0);
    EXPECT_EQ(t.scene.rangeMode, zlRANGE_USER);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(t.scene.userRangeMin[k], 0.0f);
        EXPECT_EQ(t.scene.userRangeMax[k], 6.0f);
        EXPECT_EQ(t.scene.userRangeBound[k], 0.04f);
    }
}

TEST(ResultKinds, TextureColours)
{
    // Mode 1 places the value in the range, mode 2 compares it with the bound, where equality
    // counts as above. Modes 0 and 7 give red for 0.5, a value that mode 1 would place at a
    // quarter of the range.
    struct Case {
        int mode;
        float value;
        QRgb expected;
    } cases[] = {
        {2, 0.5f, qRgb(255, 0, 255)},   // below the bound 0.75
        {2, 0.75f, qRgb(255, 181, 74)}, // equal to the bound
        {2, 1.5f, qRgb(255, 181, 74)},  {0, 0.5f, qRgb(255, 0, 0)},
        {7, 0.5f, qRgb(255, 0, 0)},     {1, 0.0f, qRgb(0, 0, 255)}, // bottom of the range [0, 2]
        {1, 1.0f, qRgb(0, 255, 0)},                                 // middle
        {1, 2.0f, qRgb(255, 0, 0)},                                 // top
    };
    // The mask drops the alpha byte, so the rows fix only red, green and blue.
    for (const Case& c : cases)
        EXPECT_EQ(zlTextureColor(c.mode, c.value, 0.0f, 2.0f, 0.75f) & 0xffffffu, c.expected & 0xffffffu)
            << c.mode << " " << c.value;
    float max = 3.0f;
    // A maximum equal to the minimum is raised by 0.0001, so that a later division by their
    // difference is not by zero. A range that already has a width, as [3, 5] below, stays exactly
    // as it was.
    zlWidenRange(3.0f, max);
    EXPECT_FLOAT_EQ(max, 3.0001f);
    max = 5.0f;
    zlWidenRange(3.0f, max);
    EXPECT_EQ(max, 5.0f);
}

// A part model whose junction mesh has one triangle on the plate and one with a corner far off.
zlGlStl* junctionModel()
{
    auto* m = new zlGlStl;
    m->allocateSecondary(6, 2);
    const zlV3d model[6] = {{0.5f, 0.5f, 0.0f}, {1.5f, 0.5f, 0.0f},       {0.5f, 1.5f, 0.0f},
                            {1.0f, 1.0f, 0.0f}, {1000.0f, 1000.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    m->secondaryVertices.assign(6, zlV3d());
    // This colour, 51, 102, 153 in bytes, marks a vertex that no upload has touched; tests compare
    // with it to prove that a triangle was skipped.
    m->secondaryColors.assign(6, zlV3d(0.2f, 0.4f, 0.6f));
    m->secondaryTriangles.clear();
    for (int i = 0; i < 6; ++i) {
        // The mesh is kept in display coordinates, so an upload has to turn each vertex back to
        // the model before it can find its place on the net.
        m->secondaryVertices[i] = zlModelToDisplay(model[i]);
        // Vertex i is simply corner i, so the two triangles share no vertex and skipping the
        // second cannot disturb the colours of the first.
        m->secondaryTriangles.push_back(i);
    }
    m->secondaryTriangleCount = 2;
    m->secondaryVertexCount = 6;
    return m;
}

TEST(PartTextures, RainbowBinaryAndNone)
{
    Plates t;
    zlGlStl* model = junctionModel();
    t.scene.partModels[0] = model;
    t.scene.partColors[0] = 0xff102030u;
    // Both ends of the part index are checked: -1 and one past the last part are refused with
    // false.
    EXPECT_FALSE(t.scene.uploadPartTexture(-1, {1}));
    EXPECT_FALSE(t.scene.uploadPartTexture(t.scene.project.partCount, {1}));

    const QRgb kept = colourOf(zlV3d(0.2f, 0.4f, 0.6f));
    t.scene.textureMode = zlTEXTURE_RAINBOW;
    ASSERT_TRUE(t.scene.uploadPartTexture(0, {1}));
    // gaps 0.5, 0.75, 1.25 over the range [0, 2]
    EXPECT_EQ(colourOf(model->secondaryColors[0]), zlRainbowColor(0.25f));
    // Vertex 1 lies between nodes at (1.5, 0.5): its gap is 0.25 x 1.5 + 0.75 x 0.5 = 0.75, which
    // is 0.375 of the range [0, 2]. The same sum gives 0.5 and 1.25 at the other two corners.
    EXPECT_EQ(colourOf(model->secondaryColors[1]), zlRainbowColor(0.375f));
    EXPECT_EQ(colourOf(model->secondaryColors[2]), zlRainbowColor(0.625f));
    // Vertices 3 and 5 do lie on the plate and would have values of their own; only vertex 4 at
    // (1000, 1000) misses it.
    for (int v = 3; v < 6; ++v) // the far corner leaves its whole triangle as it was
        EXPECT_EQ(colourOf(model->secondaryColors[v]), kept) << v;

    t.scene.textureMode = zlTEXTURE_BINARY;
    ASSERT_TRUE(t.scene.uploadPartTexture(0, {1}));
    EXPECT_EQ(colourOf(model->secondaryColors[0]), qRgb(255, 0, 255));
    EXPECT_EQ(colourOf(model->secondaryColors[1]), qRgb(255, 181, 74)); // equal to the bound
    EXPECT_EQ(colourOf(model->secondaryColors[2]), qRgb(255, 181, 74));

    // the user range [3, 3] widens to [3, 3.0001]: every value clamps to the bottom, blue
    t.scene.textureMode = zlTEXTURE_RAINBOW;
    t.scene.userRangeMin[0] = t.scene.userRangeMax[0] = 3.0f;
    t.scene.uploadPartTexture(0, {1});
    EXPECT_EQ(colourOf(model->secondaryColors[2]), qRgb(0, 0, 255));

    t.scene.textureMode = zlTEXTURE_NONE;
    t.scene.uploadPartTexture(0, {1});
    // Without a texture the part's own colour goes to all six vertices, the far triangle included,
    // since no value has to be found on the net.
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(colourOf(model->secondaryColors[v]), qRgb(0x10, 0x20, 0x30)) << v;
}

// The initial gap is 1.5 at every contact point: the global range [1.5, 1.5] widens to
// [1.5, 1.5001], where 1.5 is the bottom, blue (not the colour of 0 / 0).
TEST(PartTextures, FlatGlobalRangeIsWidened)
{
    Plates t;
    zlGlStl* model = junctionModel();
    t.scene.partModels[0] = model;
    t.scene.textureMode = zlTEXTURE_RAINBOW;
    t.scene.rangeMode = zlRANGE_GLOBAL;
    t.scene.resultKind = 1;
    // Checked first, because blue below proves the widening only if the global range really is
    // flat.
    ASSERT_EQ(t.scene.minQuantity(1), 1.5f);
    ASSERT_EQ(t.scene.maxQuantity(1), 1.5f);
    ASSERT_TRUE(t.scene.uploadPartTexture(0, {1}));
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(colourOf(model->secondaryColors[v]), qRgb(0, 0, 255)) << v;
}

TEST(PartTextures, RefreshReachesOnlyPartsWithKeysAndItemsReset)
{
    Plates t;
    t.scene.partModels[0] = junctionModel();
    t.scene.partModels[1] = junctionModel();
    // With no texture, a repainted part shows its own part colour, which is easy to tell from the
    // colour the junction mesh starts with.
    t.scene.textureMode = zlTEXTURE_NONE;
    t.scene.refreshPartTextures();
    EXPECT_EQ(colourOf(t.scene.partModels[0]->secondaryColors[0]),
              QRgb(t.scene.partColors[0] & 0xffffffu) | 0xff000000u);
    EXPECT_EQ(colourOf(t.scene.partModels[1]->secondaryColors[0]), colourOf(zlV3d(0.2f, 0.4f, 0.6f)));
    // The whole refresh asks for one tree rebuild, not one per part.
    EXPECT_EQ(t.host.treeRebuilds, QList<int>{zlTREE_PROBE});

    // The constructor wrote part 0's keys directly, so the count is set to zero here to follow
    // only the calls below.
    t.scene.partItemCount = 0;
    t.scene.partItems[1].keys.clear();
    t.scene.addPartItem(1, 0);
    // Adding the same key twice leaves one entry and counts once: three calls give the keys 0 and
    // 2 and a count of 2.
    t.scene.addPartItem(1, 0);
    t.scene.addPartItem(1, 2);
    EXPECT_EQ(t.scene.partItems[1].keys, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(t.scene.partItemCount, 2);
    // A key that is not there gives false and no repaint. The colour check after it also shows
    // that the three additions did not repaint the part.
    EXPECT_FALSE(t.scene.removePartItem(1, 5));
    EXPECT_EQ(colourOf(t.scene.partModels[1]->secondaryColors[0]), colourOf(zlV3d(0.2f, 0.4f, 0.6f)));
    // A successful removal does repaint the part, here with the one key 2 left.
    EXPECT_TRUE(t.scene.removePartItem(1, 0));
    EXPECT_EQ(t.scene.partItems[1].keys, (std::vector<int32_t>{2}));
    EXPECT_EQ(t.scene.partItemCount, 1);
    EXPECT_EQ(colourOf(t.scene.partModels[1]->secondaryColors[0]),
              QRgb(t.scene.partColors[1] & 0xffffffu) | 0xff000000u);
}

TEST(PartTextures, FixtureValuesByType)
{
    Plates t;
    zlStage* stage = t.scene.addStage(QStringLiteral("s"));
    t.scene.setCurrentStage(0);
    auto* fastener = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    fastener->partIndices = {0, 1};
    fastener->startPositions = {zlV3d(1.0f, 1.0f, 0.0f), zlV3d(1.0f, 1.0f, 0.5f)};
    // Lies on part 2 only, so an update of part 0 must leave its result at 7, even though its
    // position matches a node of part 0.
    auto* elsewhere = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermRivet));
    elsewhere->partIndices = {2};
    elsewhere->startPositions = {zlV3d(1.0f, 1.0f, 0.0f)};
    elsewhere->result = 7.0f;
    // the probe's node (0, 0) gives its value through its contact point, not its position
    auto* probe = static_cast<zlProbeTerm*>(zlCreateTerm(zlTermProbe));
    probe->partIndices = {0};
    // The gap at this position would be 2, while contact point 0 has the gap 0, so the result
    // tells which of the two was used.
    probe->startPositions = {zlV3d(2.0f, 2.0f, 0.0f)};
    probe->netComplexNodes = {0};
    auto* clamp = static_cast<zlClampTerm*>(zlCreateTerm(zlTermClamp));
    // Part 0 is the second entry here, so the value must be taken at the second position: (2, 0)
    // gives 0.5, where the first position would give 0.
    clamp->partIndices = {1, 0};
    clamp->startPositions = {zlV3d(), zlV3d(2.0f, 0.0f, 0.0f)};
    // Its point is far from the plate, so no value can be found and the result becomes -1e10, the
    // mark for none.
    auto* off = static_cast<zlClampTerm*>(zlCreateTerm(zlTermClamp));
    off->partIndices = {0};
    off->startPositions = {zlV3d(500.0f, 0.0f, 0.0f)};
    // The casts bring the different term types to their common base, so that one list can hold
    // them all.
    for (zlThroughConnectionTerm* term :
         {static_cast<zlThroughConnectionTerm*>(fastener), static_cast<zlThroughConnectionTerm*>(elsewhere),
          static_cast<zlThroughConnectionTerm*>(probe), static_cast<zlThroughConnectionTerm*>(clamp),
          static_cast<zlThroughConnectionTerm*>(off)})
        stage->addTerm(term);
    t.scene.updateFixtureValues(0, {1});
    EXPECT_FLOAT_EQ(fastener->result, 1.0f);
    EXPECT_EQ(elsewhere->result, 7.0f);
    EXPECT_FLOAT_EQ(probe->result, 0.0f);
    EXPECT_FLOAT_EQ(clamp->result, 0.5f);
    EXPECT_EQ(off->result, -1e10f);
}

TEST(ResultBalls, NodeBallsOfPartsWithKeys)
{
    Plates t;
    // The ball radius scales with this: half of the full radius 4 gives the 2 expected below.
    t.scene.ballScale = 0.5f;
    t.scene.textureMode = zlTEXTURE_RAINBOW;
    t.scene.showNodeBalls(true);
    ASSERT_EQ(t.scene.markers.size(), 9); // part 0's nodes only: part 1 has no keys
    for (int k = 0; k < 9; ++k) {
        const zlGlGeo* b = t.scene.markers.at(k);
        EXPECT_XYZ(ballPoint(b), float(k % 3), float(k / 3), 0.0f);
        EXPECT_FLOAT_EQ(ballRadius(b), 2.0f); // 4 x glyph radius 1 x 0.5
        const float gap = 0.25f * float(k % 3) + 0.75f * float(k / 3);
        EXPECT_EQ(colourOf(b), zlRainbowColor(std::min(gap, 2.0f) / 2.0f)) << k;
    }
    t.scene.showNodeBalls(false);
    EXPECT_TRUE(t.scene.markers.isEmpty());
    t.scene.textureMode = zlTEXTURE_NONE;
    // Node balls are drawn only with a texture mode on; with none, even a call that asks for them
    // leaves the markers empty.
    t.scene.showNodeBalls(true);
    EXPECT_TRUE(t.scene.markers.isEmpty());
    // a key the contact points do not list gives no balls
    t.scene.textureMode = zlTEXTURE_BINARY;
    t.scene.partItems[0].keys = {2};
    t.scene.showNodeBalls(true);
    EXPECT_TRUE(t.scene.markers.isEmpty());
}

// The skips of the node balls, worked by hand on the plates: part 1's nodes carry the ids 1 to
// 9 of part 0's, so the id look-up gives them part 0's nodes.
TEST(ResultBalls, NodeBallsSkipByNetContactPointAndNodeId)
{
    // Each row changes a fresh pair of plates and lists the nodes that must still get a ball, in
    // marker order. The default blue = -1 matches no node, so by default no ball is expected to be
    // clamped.
    struct Case {
        const char* what;
        std::function<void(Plates&)> change;
        QVector<int> balls; // grid positions k of part 0's nodes that get a ball, in order
        int blue = -1;      // the one ball clamped to the bottom of the range
    } cases[] = {
        {"part 0 against part 1", [](Plates&) {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"both parts keyed: an id gets one ball in the whole call",
         [](Plates& t) { t.scene.partItems[1].keys = {0}; },
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"a node outside the active net's node list",
         [](Plates& t) {
             // Rebuilds the net's list with 17 of the 18 scene nodes, leaving out index 4, the
             // centre node (1, 1) of part 0.
             t.base->clearNodes();
             for (int i = 0; i < 18; ++i)
                 if (i != 4)
                     t.base->appendNode(i);
         },
         {0, 1, 2, 3, 5, 6, 7, 8}},
        {"a contact point in neither net's list",
         [](Plates& t) { t.base->complexNodeIndices().removeAll(4); },
         {0, 1, 2, 3, 5, 6, 7, 8}},
        {"a contact point without a pair: no value, clamped to the minimum",
         [](Plates& t) { t.scene.complexNodes.update(4, [](zlComplexNode& c) { c.pairs.clear(); }); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         4},
        {"3D problem, relative tangential displacement: only nodes with the 3D flag",
         [](Plates& t) {
             t.scene.problem3D = true;
             t.scene.resultKind = 2;
             // Both nodes lie on part 0, so both can have a ball. The flag is set on a copy of the
             // node, which setNode then writes back.
             for (int i : {2, 7}) {
                 zlNetNode n = t.scene.node(i);
                 n.is3D = true;
                 t.scene.setNode(i, n);
             }
         },
         {2, 7}},
        {"3D problem, gap: every node",
         [](Plates& t) { t.scene.problem3D = true; },
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        // New plates for every row, so that no change reaches the next one.
        Plates t;
        t.scene.textureMode = zlTEXTURE_RAINBOW;
        c.change(t);
        t.scene.showNodeBalls(true);
        // Fatal on a mismatch, because the loop below indexes the markers by the expected count.
        ASSERT_EQ(t.scene.markers.size(), c.balls.size()) << c.what;
        for (int b = 0; b < c.balls.size(); ++b) {
            const int k = c.balls.at(b);
            EXPECT_XYZ(ballPoint(t.scene.markers.at(b)), float(k % 3), float(k / 3), 0.0f);
            // The expected colours are worked out from the computed gap, so the row that shows
            // another kind is checked for positions only.
            if (t.scene.resultKind != 0)
                continue;
            const float gap = 0.25f * float(k % 3) + 0.75f * float(k / 3);
            const QRgb expected = k == c.blue ? qRgb(0, 0, 255) : zlRainbowColor(gap / 2.0f);
            EXPECT_EQ(colourOf(t.scene.markers.at(b)), expected) << c.what << " " << k;
        }
    }
}

TEST(ResultBalls, HoleBallsAndRanges)
{
    Plates t;
    t.scene.textureMode = zlTEXTURE_RAINBOW;
    t.addHole(1, 1);                      // gap 1.0
    zlHoleTerm* filled = t.addHole(2, 0); // gap 0.5, holds a fixture
    t.addHole(0, 2);                      // gap 1.5
    // The gap at (0, 0) is 0. Were this hole counted, the local minimum below would be 0 and not
    // 1.
    zlHoleTerm* off = t.addHole(0, 0);    // no contact point on the net
    off->netComplexNodes = {-1};
    auto* f = zlCreateTerm(zlTermFastener);
    filled->perforationStructure = f;

    float lo = 0, hi = 0;
    t.scene.rangeMode = zlRANGE_LOCAL;
    // With false, a hole that holds a fixture is left out of both the balls and the range, so the
    // range comes from the gaps 1.0 and 1.5 alone.
    t.scene.showHoleBalls(lo, hi, false);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 1.5f);
    ASSERT_EQ(t.scene.markers.size(), 2);
    EXPECT_XYZ(ballPoint(t.scene.markers.at(0)), 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(255, 0, 0));

    // With true the filled hole joins in: its gap 0.5 becomes the minimum, and its ball stands
    // second, since the balls follow the order of the holes.
    t.scene.showHoleBalls(lo, hi, true);
    ASSERT_EQ(t.scene.markers.size(), 3);
    EXPECT_FLOAT_EQ(lo, 0.5f);
    EXPECT_XYZ(ballPoint(t.scene.markers.at(1)), 2.0f, 0.0f, 0.0f);

    // the user range does not clamp: 1.5 over [0, 1] lies beyond the top
    t.scene.rangeMode = zlRANGE_USER;
    t.scene.userRangeMax[0] = 1.0f;
    t.scene.textureMode = zlTEXTURE_BINARY;
    t.scene.userRangeBound[0] = 1.0f;
    t.scene.showHoleBalls(lo, hi, false);
    // In user mode lo and hi return the user's range, not the extremes of the gaps shown.
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    ASSERT_EQ(t.scene.markers.size(), 2);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(255, 181, 74)); // 1.0 equals the bound

    t.scene.textureMode = zlTEXTURE_NONE;
    // The value 9 is only there to be overwritten: without a texture the call sets both ends to 0
    // and removes the earlier balls.
    lo = hi = 9.0f;
    t.scene.showHoleBalls(lo, hi, true);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_TRUE(t.scene.markers.isEmpty());
    delete f;
}

TEST(ResultBalls, FastenerForceBalls)
{
    Plates t;
    zlGlWidget view;
    t.scene.glWidget = &view;
    // One fastener hangs in the holes 0 and 2, a rivet in hole 1, and hole 3 stays empty. The
    // forces are given one per hole, so a full list has four entries.
    zlThroughConnectionTerm* fastener = zlCreateTerm(zlTermFastener);
    zlThroughConnectionTerm* rivet = zlCreateTerm(zlTermRivet);
    t.addHole(0, 0)->perforationStructure = fastener;
    t.addHole(1, 0)->perforationStructure = rivet;
    t.addHole(2, 0)->perforationStructure = fastener;
    t.addHole(0, 1);

    // Each row breaks one condition: no forces at all, the ball mode off with a correct count, and
    // three forces for four holes.
    struct Case {
        QVector<float> forces;
        bool flag;
        const char* text;
    } refusals[] = {{{}, true, "The forces are not calculated"},
                    {{1, 2, 3, 4}, false, "Turn on the rainbow balls mode"},
                    {{1, 2, 3}, true, "Different number of holes and forces. Recalculate forces."}};
    for (const Case& c : refusals) {
        view.rainbowBalls = c.flag;
        t.host.messages.clear();
        t.scene.showFastenerForceBalls(c.forces);
        ASSERT_EQ(t.host.messages.size(), 1);
        EXPECT_EQ(t.host.messages.at(0).title, QStringLiteral("Warning"));
        EXPECT_EQ(t.host.messages.at(0).text, QString::fromLatin1(c.text));
    }
    view.rainbowBalls = 1;
    // a force below 1e-5 counts as 0 for the range but is coloured by its own value
    t.scene.showFastenerForceBalls({-4.0f, 100.0f, 8.0f, 50.0f});
    ASSERT_EQ(t.scene.markers.size(), 2);
    EXPECT_XYZ(ballPoint(t.scene.markers.at(0)), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), zlRainbowColor(-0.5f));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(255, 0, 0));
    t.scene.showFastenerForceBalls({3.0f, 0.0f, 3.0f, 0.0f}); // all equal: blue
    ASSERT_EQ(t.scene.markers.size(), 2);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(0, 0, 255));
    t.scene.clearIndicators();
    // The holes let go of the fixtures before these are deleted, so that none keeps a pointer to
    // freed memory; the shared fastener has to be released in two holes.
    t.scene.holes.at(0)->perforationStructure = nullptr;
    t.scene.holes.at(1)->perforationStructure = nullptr;
    t.scene.holes.at(2)->perforationStructure = nullptr;
    delete fastener;
    delete rivet;
}

TEST(ResultBalls, NodeForceBalls)
{
    Plates t;
    zlGlWidget view;
    t.scene.glWidget = &view;
    // The value -7 shows whether the call wrote the range: both refusals below must leave it
    // alone.
    float lo = -7, hi = -7;
    t.scene.showNodeForceBalls(lo, hi);
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages.at(0).title, QStringLiteral("Note"));
    EXPECT_EQ(t.host.messages.at(0).text, QStringLiteral("Turn the rainbow balls mode on"));
    view.rainbowBalls = 1;
    t.scene.showNodeForceBalls(lo, hi);
    EXPECT_EQ(t.host.messages.at(1).text, QStringLiteral("Forces in nodes are not calculated"));
    EXPECT_EQ(lo, -7.0f);

    const QVector<int> n = t.base->computationNodeIndices(false);
    int onZero = 0;
    for (int i : n)
        onZero += t.scene.node(i).partIndex == 0 ? 1 : 0;
    // Makes sure that the three forces stored next are fewer than the nodes of part 0; otherwise
    // the check of the ball count would prove nothing.
    ASSERT_GT(onZero, 3);
    // fewer stored forces than nodes on the part: balls for the stored ones only
    t.base->nodeForces = {9.0f, 99.0f, -5.0f};
    t.scene.rangeMode = zlRANGE_LOCAL;
    t.scene.showNodeForceBalls(lo, hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 2.0f); // log10 (100)
    ASSERT_EQ(t.scene.markers.size(), 3);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), zlRainbowColor(0.5f));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(255, 0, 0));
    EXPECT_EQ(colourOf(t.scene.markers.at(2)), qRgb(0, 0, 255));
    // Finds the first node of part 0 in the net's own order, which is where the first stored force
    // must be drawn.
    int first = -1;
    for (int i : n)
        if (t.scene.node(i).partIndex == 0) {
            first = i;
            break;
        }
    EXPECT_XYZ(ballPoint(t.scene.markers.at(0)), t.scene.node(first).position.x,
               t.scene.node(first).position.y, t.scene.node(first).position.z);
    // the user range clamps the values
    t.scene.rangeMode = zlRANGE_USER;
    // The user range is kept per kind, so kind 14 must be chosen before its limits count. The
    // first value, 1, lies below 1.5 and is clamped to the bottom, blue.
    t.scene.resultKind = 14;
    t.scene.userRangeMin[14] = 1.5f;
    t.scene.userRangeMax[14] = 3.5f;
    t.scene.showNodeForceBalls(lo, hi);
    EXPECT_EQ(lo, 1.5f);
    EXPECT_EQ(hi, 3.5f);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255));
}

// Part 0 fixed under absolute displacements: no computation node lies on part 0, so the balls
// stand at part 1's nodes (z = 0.5), the first ones in net order, one per stored force.
TEST(ResultBalls, NodeForceBallsOnPartOneWhenPartZeroHasNoNode)
{
    Plates t;
    zlGlWidget view;
    t.scene.glWidget = &view;
    view.rainbowBalls = 1;
    t.scene.project.absoluteDisplacements = true;
    t.scene.fixedParts = {0};
    // The first force gives log10 (1 + 0) = 0, so the two balls take the two ends of the local
    // range.
    t.base->nodeForces = {0.0f, 9.0f};
    t.scene.rangeMode = zlRANGE_LOCAL;
    float lo = -7, hi = -7;
    t.scene.showNodeForceBalls(lo, hi);
    EXPECT_TRUE(t.host.messages.isEmpty());
    EXPECT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f); // log10 (1 + 9)
    ASSERT_EQ(t.scene.markers.size(), 2);
    // Scene nodes 9 and 10, the first two of part 1.
    EXPECT_XYZ(ballPoint(t.scene.markers.at(0)), 0.0f, 0.0f, 0.5f);
    EXPECT_XYZ(ballPoint(t.scene.markers.at(1)), 1.0f, 0.0f, 0.5f);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(255, 0, 0));
}

TEST(ResultBalls, GeodesicDistancePlot)
{
    Plates t;
    float lo = -7, hi = -7;
    // No answer is queued in the host, which stands for closing the dialog: neither the range nor
    // the markers change.
    t.scene.plotGeodesicDistance(lo, hi); // cancelled
    EXPECT_EQ(lo, -7.0f);
    EXPECT_TRUE(t.scene.markers.isEmpty());

    // the net's own distance tool: the part's single quadrangle gives one blue ball
    t.scene.rangeMode = zlRANGE_LOCAL;
    t.host.intAnswers.enqueue(0);
    t.scene.plotGeodesicDistance(lo, hi);
    ASSERT_EQ(t.scene.markers.size(), 1);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255));
    EXPECT_TRUE(t.host.messages.isEmpty());

    // no field: the plot reports that it does not work
    std::vector<zlQuadDistance> field;
    int askedStart = -1;
    t.scene.geodesicDistanceField = [&](const zlCalcNet&, int start, int part,
                                        std::vector<zlQuadDistance>& out) {
        askedStart = start;
        EXPECT_EQ(part, 0);
        out = field;
        // Reports success even when the field is empty, so it is the empty field that brings the
        // message, not a failed call.
        return true;
    };
    t.host.intAnswers.enqueue(0);
    t.scene.plotGeodesicDistance(lo, hi);
    // The ball of the plot before is gone too: the old markers are removed even when there is
    // nothing new to show.
    EXPECT_TRUE(t.scene.markers.isEmpty());
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages.at(0).text, QStringLiteral("\r\nThe plot does not work for fixed parts "));

    field = {{zlV3d(1.0f, 1.0f, 0.0f), 0.0f}};
    t.host.intAnswers.enqueue(0);
    t.scene.plotGeodesicDistance(lo, hi);
    ASSERT_EQ(t.scene.markers.size(), 1);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(0, 0, 255)); // a single quadrangle
    EXPECT_FLOAT_EQ(ballRadius(t.scene.markers.at(0)), 1.6f);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);

    // The first entry is the start and shows white, although its distance 4 lies in the middle of
    // the range [0, 8]; the other two take the bottom and the top.
    field = {{zlV3d(0, 0, 0), 4.0f}, {zlV3d(1, 0, 0), 0.0f}, {zlV3d(2, 0, 0), 8.0f}};
    t.host.intAnswers.enqueue(5); // beyond the part's one quadrangle: the last one
    t.scene.plotGeodesicDistance(lo, hi);
    EXPECT_EQ(askedStart, 0);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 8.0f);
    ASSERT_EQ(t.scene.markers.size(), 3);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(255, 255, 255)); // the start
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(0, 0, 255));
    EXPECT_EQ(colourOf(t.scene.markers.at(2)), qRgb(255, 0, 0));

    // the user range clamps the distances into [1, 2]: the start shows white, 0 and 8 the ends
    t.scene.rangeMode = zlRANGE_USER;
    // Selects the user limits of kind 15; the limits set for another kind would have no effect on
    // this plot.
    t.scene.resultKind = 15;
    t.scene.userRangeMin[15] = 1.0f;
    t.scene.userRangeMax[15] = 2.0f;
    field = {{zlV3d(0, 0, 0), 0.0f}, {zlV3d(1, 0, 0), 8.0f}};
    t.host.intAnswers.enqueue(0);
    t.scene.plotGeodesicDistance(lo, hi);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 2.0f);
    ASSERT_EQ(t.scene.markers.size(), 2);
    EXPECT_EQ(colourOf(t.scene.markers.at(0)), qRgb(255, 255, 255));
    EXPECT_EQ(colourOf(t.scene.markers.at(1)), qRgb(255, 0, 0));
}

TEST(ResultBalls, GeodesicDialogAndPartWithoutQuadrangles)
{
    Plates t;
    float lo = -7, hi = -7;
    t.scene.plotGeodesicDistance(lo, hi); // cancelled
    ASSERT_EQ(t.host.questions.size(), 1);
    EXPECT_EQ(t.host.questions.at(0).title, QStringLiteral("Geodesic distance calculation"));
    EXPECT_EQ(t.host.questions.at(0).text, QStringLiteral("Enter id of initial quad ... :"));
    // part 0, the part used, has one quadrangle: ids 0 to 0
    EXPECT_EQ(t.host.intRanges, (QList<QPair<int, int>>{qMakePair(0, 0)}));

    // Part 0 holds computation nodes but no quadrangle: no start to ask for, a warning and
    // nothing else, although part 1 has one.
    for (auto& q : t.base->quads)
        if (q->partIndex == 0)
            q->partIndex = 7;
    // Put there by hand, to show that the call clears earlier markers before it gives up.
    auto* stale = new zlGlSphere;
    t.scene.markers.append(stale);
    // This answer must still be in the queue afterwards, which proves that the dialog was not
    // opened a second time.
    t.host.intAnswers.enqueue(0);
    t.scene.plotGeodesicDistance(lo, hi);
    EXPECT_EQ(t.host.questions.size(), 1);
    EXPECT_EQ(t.host.intAnswers.size(), 1);
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages.at(0).title, QStringLiteral("Warning"));
    EXPECT_TRUE(t.scene.markers.isEmpty()); // the earlier balls went all the same
    EXPECT_EQ(lo, -7.0f);
    EXPECT_EQ(hi, -7.0f);
}

TEST(ResultBalls, HolesByComplexNodeAgreeWithTheScan)
{
    Plates t;
    for (int k = 0; k < 12; ++k) {
        zlHoleTerm* h = t.addHole(k % 3, (k / 3) % 3);
        // Makes shared and odd entries on purpose. 7k % 9 repeats, so holes 0 and 9 both name
        // contact point 0; 5k % 11 reaches 9 and 10, beyond the plates' nine points; odd holes
        // carry -1. The map and the scan must pick the same hole for a shared point.
        h->netComplexNodes = {(7 * k) % 9, k % 2 ? -1 : (5 * k) % 11};
    }
    const QHash<int, zlHoleTerm*> map = t.scene.holesByComplexNode();
    // Starts at -1, which holes do contain, and ends at 11, which none does, so both ways must
    // also agree on an index that is no contact point.
    for (int c = -1; c < 12; ++c)
        EXPECT_EQ(map.value(c, nullptr), t.scene.holeOfComplexNode(c)) << c;
}

} // namespace
