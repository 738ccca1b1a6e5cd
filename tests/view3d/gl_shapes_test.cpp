// Shape builders: sizes, frames, placement and the tube's ray test.
#include "view3d/gl_overlays.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

#include "expect_xyz.h"

#include <cmath>

namespace
{

} // namespace

TEST(GlShapes, BuilderSizes)
{
    struct Case {
        const char* name;
        int vertices, triangles, edges;
        // Points at a shape on the stack below. The counts are read through the base class, so one
        // loop serves all the builders.
        zlGlGeo* geo;
    };
    zlGlCone cone;
    cone.build(zlV3d(0, 0, 0), zlV3d(1, 2, 3), 0.5f);
    zlGlPie pie;
    pie.build(zlV3d(), zlV3d(1, 0, 0), zlV3d(0, 1, 0));
    zlGlLineBox box;
    box.build(zlV3d(0, 0, 0), zlV3d(1, 0, 0), 0.1f);
    zlGlSphere small, large;
    small.build(1.0f, 3); // 3 slices give 1 stack: raised to 4 slices and 2 stacks
    large.build(1.0f, 16);
    // The sphere counts follow from slices and stacks: (stacks + 1) x slices vertices and 2 x
    // slices x stacks triangles. With 16 slices and 8 stacks that is 9 x 16 = 144 and 2 x 16 x 8 =
    // 256.
    const Case cases[] = {{"cone", 17, 30, 0, &cone},
                          {"pie", 14, 12, 12, &pie},
                          {"line box", 8, 0, 12, &box},
                          {"sphere(1,3)", 12, 16, 0, &small},
                          {"sphere(1,16)", 144, 256, 0, &large}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.geo->vertexCount, c.vertices) << c.name;
        EXPECT_EQ(c.geo->triangleCount, c.triangles) << c.name;
        EXPECT_EQ(c.geo->edgeCount, c.edges) << c.name;
    }
    EXPECT_EQ(cone.segments, 16);
    EXPECT_EQ(small.slices, 4);
    EXPECT_EQ(small.stacks, 2);
    EXPECT_EQ(large.stacks, 8);
    EXPECT_EQ(QString(cone.metaObject()->className()), QString("zlGlCone"));
    // className() gives the nearest class in the hierarchy that declares Q_OBJECT, so a quad
    // reports its base while the cone reports itself. This name cannot tell a quad from a plain
    // drawable.
    zlGlQuad2d quad;
    EXPECT_EQ(QString(quad.metaObject()->className()), QString("zlGlGeo"));
}

TEST(GlShapes, ConeFrameAlongZAndAlongY)
{
    zlGlCone cone;
    cone.build(zlV3d(0, 0, 0), zlV3d(0, 0, 1), 1.0f);
    // The tip sits at index 16, on the local -z axis; the model matrix turns local -z into the
    // direction from start to end.
    zlExpectNearXyz(cone.vertices[16], zlV3d(0, 0, -1));
    zlExpectNearXyz(cone.modelMatrix.mapPoint(cone.vertices[16]), zlV3d(0, 0, 1));
    zlExpectNearXyz(cone.modelMatrix.mapVector(zlV3d(0, 1, 0)), zlV3d(0, 1, 0)); // up stays y
    zlExpectNearXyz(cone.vertices[4], zlV3d(0, -1, 0)); // angles run clockwise from +x

    // Along y (no x or z in the direction) the frame takes x as up.
    cone.build(zlV3d(1, 1, 1), zlV3d(1, 3, 1), 0.5f);
    // With y as up, the up vector would be parallel to the axis and leave the sideways direction
    // undefined.
    zlExpectNearXyz(cone.modelMatrix.mapPoint(cone.vertices[16]), zlV3d(1, 3, 1));
    zlExpectNearXyz(cone.modelMatrix.mapVector(zlV3d(0, 1, 0)), zlV3d(1, 0, 0));
}

TEST(GlShapes, TubeNarrowsAndHasNoCaps)
{
    zlGlLine tube;
    tube.segments = 8;
    // The caller sizes the tube to match its segments: two rings of 8 vertices and two triangles
    // per segment, 16 of each, which leaves no triangles for caps.
    ASSERT_TRUE(tube.allocate(zlGlGeoSize(16, 16)));
    ASSERT_TRUE(tube.build(zlV3d(0, 0, 0), zlV3d(0, 0, -4), 2.0f, 1.0f));
    zlExpectNearXyz(tube.vertices[0], zlV3d(2, 0, 0));
    zlExpectNearXyz(tube.vertices[8], zlV3d(1, 0, -4));
    // The normals stay square to the axis even though the wall slopes, from radius 2 to 1 over a
    // length of 4.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(tube.normals[i].z, 0.0f, 1e-7f);
    zlV3d s, e;
    tube.axisEndPoints(s, e);
    zlExpectNearXyz(s, zlV3d(0, 0, 0));
    zlExpectNearXyz(e, zlV3d(0, 0, -4));
}

TEST(GlShapes, TubeNearRay)
{
    zlGlLine tube;
    tube.segments = 8;
    ASSERT_TRUE(tube.allocate(zlGlGeoSize(16, 16)));
    ASSERT_TRUE(tube.build(zlV3d(0, 0, 0), zlV3d(1, 0, 0), 0.1f, 0.1f));
    struct Case {
        float x, zOffset;
        bool near;
    };
    const Case cases[] = {
        {0.5f, 0.0f, true},    {0.5f, 0.05f, true}, {0.5f, 0.15f, false},
        {1.05f, 0.0f, false}, // beyond the end, though within the radius of the end point
        {-0.05f, 0.0f, false},
    };
    // Each ray runs straight down, so zOffset is its distance from the axis line: 0.05 is within
    // the radius of 0.1, 0.15 is not.
    for (const Case& c : cases)
        EXPECT_EQ(tube.isNearRay(zlV3d(c.x, 5, c.zOffset), zlV3d(0, -1, 0)), c.near)
            << c.x << " " << c.zOffset;
}

TEST(GlShapes, LineBoxAlongY)
{
    zlGlLineBox box;
    // The last argument is half the width: 1.0 gives corners from -1 to 1 in x and z.
    ASSERT_TRUE(box.build(zlV3d(0, 0, 0), zlV3d(0, 2, 0), 1.0f));
    // a = (0, -1, 0), so the cross axes are p = (1, 0, 0) and q = a x p = (0, 0, 1).
    const zlV3d corners[8] = {zlV3d(-1, 0, -1), zlV3d(1, 0, -1), zlV3d(1, 2, -1), zlV3d(-1, 2, -1),
                              zlV3d(-1, 0, 1),  zlV3d(1, 0, 1),  zlV3d(1, 2, 1),  zlV3d(-1, 2, 1)};
    zlExpectNearXyz(box.centre, zlV3d(0, 1, 0));
    for (int i = 0; i < 8; ++i)
        zlExpectNearXyz(box.modelMatrix.mapPoint(box.vertices[i]), corners[i]);
    // Edges are index pairs, so entries 2 and 3 are the second edge, from corner 1 (1, 0, -1) to
    // corner 5 (1, 0, 1).
    EXPECT_EQ(box.edges[2], 1);
    EXPECT_EQ(box.edges[3], 5);
}

TEST(GlShapes, PieIsAQuarterDisc)
{
    zlGlPie pie;
    ASSERT_TRUE(pie.build(zlV3d(5, 5, 5), zlV3d(1, 0, 0), zlV3d(0, 1, 0)));
    // Vertices are relative to the centre, so (5, 5, 5) does not appear in them.
    zlExpectNearXyz(pie.vertices[0], zlV3d(1, 0, 0));
    zlExpectNearXyz(pie.vertices[3], zlV3d(std::sqrt(0.5f), std::sqrt(0.5f), 0));
    // These six points lie on the straight side along +y, short of the arc; the centre follows
    // them at index 13.
    for (int i = 7; i <= 12; ++i) {
        EXPECT_EQ(pie.vertices[i].x, 0.0f) << i;
        EXPECT_EQ(pie.vertices[i].z, 0.0f) << i;
        EXPECT_GE(pie.vertices[i].y, 0.0f) << i;
        EXPECT_LT(pie.vertices[i].y, 1.0f) << i;
    }
    EXPECT_EQ(pie.vertices[13], zlV3d(0, 0, 0));
    EXPECT_EQ(pie.normal, zlV3d(0, 0, 1));
}

TEST(GlShapes, SpherePolesAndRadius)
{
    zlGlSphere sphere;
    ASSERT_TRUE(sphere.build(2.0f, 8)); // 8 slices, 4 stacks, 40 vertices
    // Rows of 8 vertices run from the -y pole to the +y pole, so the index is row x 8 + column: 2
    // x 8 + 2 = 18 on the equator.
    zlExpectNearXyz(sphere.vertices[0], zlV3d(0, -2, 0), 1e-6f);
    zlExpectNearXyz(sphere.vertices[39], zlV3d(0, 2, 0), 1e-6f);
    zlExpectNearXyz(sphere.vertices[18], zlV3d(2, 0, 0), 1e-6f); // equator row 2, column 2 (theta = pi/2)
    zlExpectNearXyz(sphere.normals[18], zlV3d(1, 0, 0), 1e-6f);
    // A new radius must move the vertices but leave the normals at unit length.
    sphere.setRadius(0.5f);
    zlExpectNearXyz(sphere.vertices[18], zlV3d(0.5f, 0, 0), 1e-6f);
    zlExpectNearXyz(sphere.normals[18], zlV3d(1, 0, 0), 1e-6f);
}

TEST(GlShapes, ArrowHeads)
{
    struct Case {
        float sx, sy, ex, ey;
        zlV3d left, right;
    };
    // The head reaches back 0.2 x 10 = 2 from the tip, to 8, and spreads about 1.155 to either
    // side, which is 30 degrees off the shaft.
    const float side = 2.0f / std::sqrt(3.0f); // k g / sqrt 3 with k = 0.2, g = 10
    const Case cases[] = {
        {0, 0, 0, 10, zlV3d(side, 8, 1), zlV3d(-side, 8, 1)}, // vertical: perpendicular (1, 0)
        {0, 0, 10, 0, zlV3d(8, side, 1), zlV3d(8, -side, 1)}, // horizontal: perpendicular (0, 1)
        {3, 4, 3, 4, zlV3d(3, 4, 1), zlV3d(3, 4, 1)},         // zero length: the head collapses
    };
    for (const Case& c : cases) {
        zlGlArrow arrow;
        zlGlGeoSize size;
        size.vertexCount = 4;
        size.edgeCount = 3;
        ASSERT_TRUE(arrow.allocate(size));
        arrow.start[0] = c.sx;
        arrow.start[1] = c.sy;
        arrow.end[0] = c.ex;
        arrow.end[1] = c.ey;
        arrow.width = 2.0f;
        arrow.arrowColor = QColor(0, 255, 0);
        // A zero-length arrow has no direction; dividing by its length would put NaN into the head
        // vertices.
        ASSERT_TRUE(arrow.build());
        zlExpectNearXyz(arrow.vertices[2], c.left, 1e-5f);
        zlExpectNearXyz(arrow.vertices[3], c.right, 1e-5f);
        EXPECT_EQ(arrow.colors[3], zlV3d(0, 1, 0));
    }
}

TEST(GlShapes, QuadWithoutPictureIsStillBuilt)
{
    zlGlQuad2d quad;
    // True here does not mean the picture was found; isTextured() tells that.
    ASSERT_TRUE(quad.setImage(nullptr, ":/no_such_picture.png"));
    EXPECT_FALSE(quad.texture.isTextured());
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.vertices[2], zlV3d(10, 10, 1));
    EXPECT_FLOAT_EQ(quad.color[0], 250.0f / 255.0f);
}
