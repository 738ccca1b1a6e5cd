// Fixture glyph set: placement of a kind's two models at the fixture's ends, the tube as the
// fallback, the glyph scale, and the kinds that test nothing.
#include "foundation/outside_path.h"
#include "view3d/fixture_model_set.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/stl_mesh.h"

#include "stl_bytes.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace
{

// A 2 x 2 plate in the file's x-y plane: in display coordinates the plate lies in the model's
// local x-z plane, across the fixture's axis.
zlGlStl* plateModel()
{
    const zlTestStlFacet a = {{0, 0, 1}, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, 0};
    const zlTestStlFacet b = {{0, 0, 1}, {{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 0};
    zlWriteFileBytes("plate.stl", zlBuildBinaryStl("STL ", {a, b}));
    zlGlStl* model = new zlGlStl;
    EXPECT_TRUE(model->load(zlOutsidePath("plate.stl")));
    model->buildPickData();
    return model;
}

} // namespace

TEST(FixtureModelSet, HitTestsByKind)
{
    zlFixtureModelSet set;
    set.models[0] = plateModel(); // rivet glyphs only
    set.models[1] = plateModel();
    set.kindLine = new zlGlLine;
    set.kindLine->segments = 8;
    zlGlGeoSize tube;
    tube.vertexCount = 16;
    tube.triangleCount = 16;
    set.kindLine->allocate(tube);

    // Model coordinates (0, 0, 0) to (0, 0, 10) are display (0, 0, 0) to (0, 10, 0): the plates
    // lie across y at 0 and 10, the tube of radius 0.6 runs along y between them.
    const zlV3d start(0, 0, 0), end(0, 0, 10);
    const zlBox3f box;
    const zlV3d up(0, 1, 0), across(1, 0, 0);
    struct Case {
        const char* name;
        int32_t kind;
        zlV3d origin, direction;
        bool hit;
    };
    const Case cases[] = {
        {"through the start plate", 0, zlV3d(0.3f, -5, 0.2f), up, true},
        {"beside the plates, along the axis", 0, zlV3d(1.5f, -5, 0), up, false},
        {"across the tube", 0, zlV3d(-5, 5, 0), across, true},
        {"across, missing the tube", 0, zlV3d(-5, 5, 3), across, false},
        {"tube of a kind without models", 1, zlV3d(-5, 5, 0), across, true},
        {"plate position, kind without models", 1, zlV3d(0.3f, -5, 0.2f), up, false},
        {"hole", 5, zlV3d(-5, 5, 0), across, false},
        {"kind 7", 7, zlV3d(0.3f, -5, 0.2f), up, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.hitTest(c.origin, c.direction, c.kind, start, end, box), c.hit) << c.name;

    // Glyph scale 2 widens the plates across the axis to 4 x 4.
    set.glyphSize = 1.2f;
    EXPECT_TRUE(set.hitTest(zlV3d(1.5f, -5, 0), up, 0, start, end, box));
    EXPECT_FALSE(set.hitTest(zlV3d(2.5f, -5, 0), up, 0, start, end, box));
}

TEST(FixtureModelSet, SlotNames)
{
    EXPECT_EQ(zlFixtureModelSet::slotResource(0), QString("rivet0.stl"));
    EXPECT_EQ(zlFixtureModelSet::slotResource(9), QString("swirl2.stl"));
    EXPECT_TRUE(zlFixtureModelSet::slotResource(10).isEmpty());
    EXPECT_TRUE(zlFixtureModelSet::slotResource(11).isEmpty());
    EXPECT_EQ(zlFixtureModelSet::slotResource(15), QString("fastener3.stl"));
}

TEST(FixtureModelSet, LoadsTheBuiltInGlyphsScaled)
{
    zlFixtureModelSet set;
    ASSERT_TRUE(set.load(1.0f));
    for (int slot = 0; slot < zlFixtureModelSet::slotCount; ++slot)
        EXPECT_EQ(set.models[slot] == nullptr, slot == 10 || slot == 11) << slot;
    ASSERT_NE(set.kindLine, nullptr);
    EXPECT_EQ(set.kindLine->vertexCount, 16);

    // Each vertex is the file's corner, permuted to display coordinates, times 37 x size.
    zlStlMesh mesh;
    ASSERT_EQ(mesh.readBinary(zlOutsidePath(":/probe2.stl")), zlStlOk);
    const zlGlStl* model = set.models[7];
    ASSERT_EQ(model->triangleCount, mesh.facetCount);
    for (int i = 0; i < mesh.facetCount; ++i)
        for (int k = 0; k < 3; ++k) {
            const zlV3d c = mesh.facets[i].corners[k];
            EXPECT_EQ(model->vertices[3 * i + k], zlV3d(c.y * 37.0f, c.z * 37.0f, c.x * 37.0f));
        }
    EXPECT_EQ(model->pickTriangles.size(), static_cast<size_t>(mesh.facetCount));
    EXPECT_EQ(model->displayFlags, 1);

    set.clear();
    EXPECT_EQ(set.models[0], nullptr);
    EXPECT_EQ(set.kindLine, nullptr);
}
