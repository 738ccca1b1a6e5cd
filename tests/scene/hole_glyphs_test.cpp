// Hole glyphs sized from the model box, the load of the glyph models and the fastening library
// (project copy, built-in copy, missing glyph resources), and the reset of the hole normals from
// the net nodes, indexed against the scan.
#include "calc/fixture_terms.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <random>

// The registration functions of the compiled-in resources.
int qInitResources_zelt();
int qCleanupResources_zelt();

namespace
{

zlHoleTerm* makeHole(float size, int parts, const zlV3d& pivot = zlV3d())
{
    auto* h = new zlHoleTerm;
    h->size = size;
    h->pivotPosition = pivot;
    for (int k = 0; k < parts; ++k) {
        h->partIndices.append(k);
        h->startPositions.append(pivot + zlV3d(0.0f, 0.0f, float(k)));
        h->endPositions.append(pivot + zlV3d(0.0f, 0.0f, float(k)));
    }
    return h;
}

zlGlCone* cone(const zlHoleTerm* h, int k)
{
    return qobject_cast<zlGlCone*>(h->markers.value(k));
}

// A scene whose model box has the diagonal 50 (a 30 x 40 rectangle).
class HoleGlyphs : public ::testing::Test
{
  protected:
    HoleGlyphs()
    {
        scene.modelBoxMin[0] = scene.modelBoxMin[1] = scene.modelBoxMin[2] = 0.0f;
        scene.modelBoxMax[0] = 30.0f;
        scene.modelBoxMax[1] = 40.0f;
        scene.modelBoxMax[2] = 0.0f;
    }

    QTemporaryDir dir;
    zlScriptedHost host;
    zlNetScene scene;
};

const char* const kOwnLibrary = "numFixtures=1\r\ntype=FASTENER\r\nname=OwnFastener\r\nnormal=0, 0, 1\r\n"
                                "pivotPosition=0, 0, 0\r\nnumParts=0\r\nforce=0, 0, 0\r\npressure=0\r\n"
                                "thickness=0\r\nlength=5\r\ndiameter=4\r\nholeIndex=-1\r\n";

int builtInLibraryCount()
{
    QFile file(QStringLiteral(":/fixlib.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray first = file.readLine().trimmed();
    return first.startsWith("numFixtures=") ? first.mid(12).toInt() : -1;
}

} // namespace

TEST_F(HoleGlyphs, ConesAndSpheresFollowDiagonalScaleAndHoleSize)
{
    EXPECT_EQ(scene.modelDiagonal(), 50.0f);
    scene.holes = {makeHole(3.0f, 3), makeHole(1.0f, 1)};
    scene.buildHoleGlyphs(2.0f);
    EXPECT_EQ(scene.holeScale, 2.0f);
    ASSERT_EQ(scene.holes.at(0)->markers.size(), 3);
    ASSERT_EQ(scene.holes.at(1)->markers.size(), 1);
    // r = D x 0.001 x scale x size; the apex 0.15 r above the base.
    const float radii[2] = {0.3f, 0.1f};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < scene.holes.at(i)->markers.size(); ++k) {
            const zlGlCone* c = cone(scene.holes.at(i), k);
            ASSERT_NE(c, nullptr);
            EXPECT_FLOAT_EQ(c->radius, radii[i]);
            EXPECT_FLOAT_EQ(c->vertices[16].z, -0.15f * radii[i]);
            EXPECT_FLOAT_EQ(c->vertices[0].x, radii[i]);
            EXPECT_EQ(c->pickTriangles.size(), 30u);
        }
    for (const zlGlSphere* s : {scene.holeGlyph, scene.ballGlyph}) {
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->radius, 1.0f);
        EXPECT_EQ(s->slices, 16);
        EXPECT_FALSE(s->pickTriangles.empty());
    }

    // Scale 1 to 2: the same cones, twice as wide and as high.
    scene.buildHoleGlyphs(1.0f);
    const zlGlCone* first = cone(scene.holes.at(0), 2);
    const zlGlSphere* sphere = scene.holeGlyph;
    scene.buildHoleGlyphs(2.0f);
    EXPECT_EQ(cone(scene.holes.at(0), 2), first);
    EXPECT_EQ(scene.holes.at(0)->markers.size(), 3);
    EXPECT_EQ(scene.holeGlyph, sphere);
    EXPECT_FLOAT_EQ(first->radius, 0.3f);
    EXPECT_FLOAT_EQ(first->vertices[16].z, -0.045f);
}

TEST_F(HoleGlyphs, EmptyModelBoxGivesPointGlyphs)
{
    zlNetScene fresh;
    EXPECT_EQ(fresh.modelDiagonal(), 0.0f);
    fresh.holes = {makeHole(3.0f, 1)};
    fresh.buildHoleGlyphs(1.0f);
    ASSERT_NE(cone(fresh.holes.at(0), 0), nullptr);
    EXPECT_EQ(cone(fresh.holes.at(0), 0)->radius, 0.0f);
}

TEST_F(HoleGlyphs, LoadsGlyphModelsAndTheProjectOrBuiltInLibrary)
{
    scene.holeScale = 0.5f;
    scene.holes = {makeHole(2.0f, 2)};
    const QString project = dir.filePath(QStringLiteral("p.zlt"));

    // No "fixlib.dat" beside the project: the built-in copy.
    ASSERT_TRUE(scene.loadLibrary(project));
    EXPECT_TRUE(scene.glyphsLoaded);
    EXPECT_EQ(scene.fastenerLibrary.entries.size(), builtInLibraryCount());
    EXPECT_GT(scene.fastenerLibrary.entries.size(), 0);
    EXPECT_EQ(scene.holes.at(0)->markers.size(), 2);
    // The glyph models are scaled by 37 x D x 0.01 x hole scale.
    zlGlStl reference;
    ASSERT_TRUE(reference.load(zlOutsidePath(QStringLiteral(":/fastener0.stl"))));
    ASSERT_NE(scene.fixtureModels.models[2], nullptr);
    ASSERT_GT(reference.vertexCount, 0);
    const float factor = 37.0f * 50.0f * 0.01f * 0.5f;
    EXPECT_FLOAT_EQ(scene.fixtureModels.models[2]->vertices[0].x, reference.vertices[0].x * factor);

    // The project's own library comes first; a broken one falls back to the built-in copy.
    zlWriteFileBytes(dir.filePath(QStringLiteral("fixlib.dat")), kOwnLibrary);
    ASSERT_TRUE(scene.loadLibrary(project));
    ASSERT_EQ(scene.fastenerLibrary.entries.size(), 1);
    EXPECT_EQ(scene.fastenerLibrary.entries.at(0)->name, QStringLiteral("OwnFastener"));
    zlWriteFileBytes(dir.filePath(QStringLiteral("fixlib.dat")), "numFixtures=1\r\ntype=HOLE\r\n");
    ASSERT_TRUE(scene.loadLibrary(project));
    EXPECT_EQ(scene.fastenerLibrary.entries.size(), builtInLibraryCount());
}

TEST_F(HoleGlyphs, MissingGlyphResourceReadsNoLibrary)
{
    zlWriteFileBytes(dir.filePath(QStringLiteral("fixlib.dat")), kOwnLibrary);
    scene.holes = {makeHole(2.0f, 2)};
    qCleanupResources_zelt();
    const bool loaded = scene.loadLibrary(dir.filePath(QStringLiteral("p.zlt")));
    qInitResources_zelt();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(scene.glyphsLoaded);
    EXPECT_TRUE(scene.fastenerLibrary.entries.isEmpty());
    EXPECT_TRUE(scene.holes.at(0)->markers.isEmpty());
    EXPECT_EQ(scene.holeGlyph, nullptr);
}

// Net nodes for the normal reset: node positions and normals, grouped into complex nodes.
struct NodeSpec {
    zlV3d position;
    zlV3d normal;
};

void addComplexNode(zlNetScene& scene, const QVector<NodeSpec>& specs)
{
    zlComplexNode c;
    for (const NodeSpec& s : specs) {
        zlNetNode n;
        n.position = s.position;
        n.normal = s.normal;
        n.partIndex = 0;
        c.nodeIndices.append(scene.nodes.append(n));
        c.partIds.append(0);
    }
    scene.complexNodes.append(c);
}

TEST_F(HoleGlyphs, ResetTakesTheFirstNodeWithinReach)
{
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        zlNetScene s;
        zlHoleTerm* near = makeHole(1.0f, 2, zlV3d(1.0f, 2.0f, 3.0f));
        zlHoleTerm* far = makeHole(1.0f, 1, zlV3d(5.0f, 5.0f, 5.0f));
        far->normal = zlV3d(9, 9, 9);
        s.holes = {near, far};
        addComplexNode(s, {{zlV3d(5.0f, 5.0f, 5.0011f), zlV3d(1, 0, 0)},
                           {zlV3d(1.0f, 2.0f, 3.0009f), zlV3d(0.6f, 0.0f, 0.8f)}});
        addComplexNode(s, {{zlV3d(1.0005f, 2.0f, 3.0f), zlV3d(0, 1, 0)}});
        s.indicatorLines.push_back(new zlGlGeoLine);

        s.resetHoleNormals(form);
        EXPECT_TRUE(s.indicatorLines.empty());
        // The node's (y, z, x).
        EXPECT_EQ(near->normal, zlV3d(0.0f, 0.8f, 0.6f));
        ASSERT_EQ(near->orientations.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const zlMatrix4f& m = near->orientations.at(k);
            // Placed at the part's start in display order, its local -z along the normal.
            EXPECT_NEAR(m.m[12], 2.0f, 1e-5f);
            EXPECT_NEAR(m.m[13], 3.0f + float(k), 1e-5f);
            EXPECT_NEAR(m.m[14], 1.0f, 1e-5f);
            const zlV3d axis = m.mapVector(zlV3d(0, 0, -1));
            EXPECT_NEAR(axis.x, 0.0f, 1e-5f);
            EXPECT_NEAR(axis.y, 0.8f, 1e-5f);
            EXPECT_NEAR(axis.z, 0.6f, 1e-5f);
        }
        EXPECT_EQ(far->normal, zlV3d(9, 9, 9));
        EXPECT_TRUE(far->orientations.isEmpty());
    }
}

// Holes and nodes crowded around a few centres, many within reach of each other, nodes listed
// in several complex nodes and in no particular order; both forms give every hole the same
// normal.
TEST_F(HoleGlyphs, IndexedResetEqualsTheScan)
{
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> offset(-0.0025f, 0.0025f);
        const zlV3d centres[3] = {zlV3d(0.0f, 0.0f, 0.0f), zlV3d(100.0f, -3.0f, 7.5f),
                                  zlV3d(-4e4f, 2e4f, 1.0f)};
        std::unique_ptr<zlNetScene> scenes[2] = {std::make_unique<zlNetScene>(),
                                                 std::make_unique<zlNetScene>()};
        for (int c = 0; c < 60; ++c) {
            QVector<NodeSpec> specs;
            const int count = 1 + static_cast<int>(random() % 3);
            for (int k = 0; k < count; ++k) {
                const zlV3d& centre = centres[random() % 3];
                specs.append({centre + zlV3d(offset(random), offset(random), offset(random)),
                              zlV3d(float(c), float(k), 1.0f)});
            }
            for (auto& s : scenes)
                addComplexNode(*s, specs);
        }
        for (int h = 0; h < 40; ++h) {
            const zlV3d& centre = centres[random() % 3];
            const zlV3d pivot = centre + zlV3d(offset(random), offset(random), offset(random));
            for (auto& s : scenes)
                s->holes.append(makeHole(1.0f, 1, pivot));
        }
        scenes[0]->resetHoleNormals(zlSEARCH_INDEXED);
        scenes[1]->resetHoleNormals(zlSEARCH_LITERAL);
        int reset = 0;
        for (int h = 0; h < 40; ++h) {
            EXPECT_EQ(scenes[0]->holes.at(h)->normal, scenes[1]->holes.at(h)->normal) << seed << " " << h;
            reset += scenes[0]->holes.at(h)->orientations.isEmpty() ? 0 : 1;
        }
        EXPECT_GT(reset, 0);
        EXPECT_LT(reset, 40);
    }
}
