// The drawable base without a GL context: allocation, bounding box, normal vectors, picking
// and texture pixels.
#include "view3d/gl_geo.h"

#include <gtest/gtest.h>

#include <QImage>

#include <GL/gl.h>

#include <initializer_list>

namespace
{

// One triangle per depth, all containing (0.2, 0.2) in x-y and facing +z, in the given order;
// the ray from (0.2, 0.2, 0) along -z meets the triangle at depth k with parameter k. The third
// corner's y tells the records apart.
void fillLayers(zlGlGeo& geo, std::initializer_list<float> depths, float thirdY = 1.0f)
{
    zlGlGeoSize size;
    size.vertexCount = 3 * static_cast<int32_t>(depths.size());
    size.triangleCount = static_cast<int32_t>(depths.size());
    ASSERT_TRUE(geo.allocate(size));
    int i = 0;
    for (float d : depths) {
        geo.vertices[3 * i] = zlV3d(0, 0, -d);
        geo.vertices[3 * i + 1] = zlV3d(1, 0, -d);
        geo.vertices[3 * i + 2] = zlV3d(0, thirdY + i, -d);
        for (int k = 0; k < 3; ++k)
            geo.triangles[3 * i + k] = 3 * i + k;
        ++i;
    }
    ASSERT_TRUE(geo.buildPickData());
}

const zlV3d rayOrigin(0.2f, 0.2f, 0.0f);
const zlV3d rayDown(0.0f, 0.0f, -1.0f);

} // namespace

TEST(GlGeo, AllocateFollowsTheGeometryFlags)
{
    zlGlGeo edgesOnly(2);
    zlGlGeoSize size;
    size.vertexCount = 4;
    size.triangleCount = 5;
    size.edgeCount = 3;
    ASSERT_TRUE(edgesOnly.allocate(size));
    EXPECT_EQ(edgesOnly.triangleCount, 0);
    EXPECT_TRUE(edgesOnly.triangles.empty());
    EXPECT_TRUE(edgesOnly.normals.empty());
    EXPECT_EQ(edgesOnly.edges.size(), 6u);
    EXPECT_EQ(edgesOnly.colors.size(), 4u);
    EXPECT_FALSE(edgesOnly.buildPickData());

    zlGlGeo faces(1);
    size.textured = 1;
    ASSERT_TRUE(faces.allocate(size));
    EXPECT_EQ(faces.triangles.size(), 15u);
    EXPECT_EQ(faces.normals.size(), 4u);
    EXPECT_EQ(faces.texCoords.size(), 8u);
    EXPECT_TRUE(faces.edges.empty());
    EXPECT_EQ(faces.objectName(), QString("zlGlGeo"));
    EXPECT_EQ(faces.specularColor[3], 255.0f);
}

TEST(GlGeo, EmptyBoundingBoxAndBoxOfVertices)
{
    zlGlGeo geo(1);
    zlBox3f box;
    box.minimum = box.maximum = zlV3d(1, 1, 1);
    geo.boundingBox(box);
    EXPECT_EQ(box.minimum, zlV3d(3.4e38f, 3.4e38f, 3.4e38f));
    EXPECT_EQ(box.maximum, zlV3d(-3.4e38f, -3.4e38f, -3.4e38f));

    fillLayers(geo, {2.0f, 5.0f});
    geo.boundingBox(box);
    EXPECT_EQ(box.minimum, zlV3d(0, 0, -5));
    EXPECT_EQ(box.maximum, zlV3d(1, 2, -2));
}

TEST(GlGeo, NormalVectorsAreAQuarterOfTheDiagonal)
{
    zlGlGeo geo(1);
    zlGlGeoSize size;
    size.vertexCount = 3;
    size.triangleCount = 1;
    ASSERT_TRUE(geo.allocate(size));
    geo.vertices = {zlV3d(0, 0, 0), zlV3d(4, 0, 0), zlV3d(0, 3, 0)}; // diagonal 5
    geo.normals = {zlV3d(0, 0, 1), zlV3d(0, 0, 1), zlV3d(0, 0, 1)};
    geo.setDisplayFlags(1 | 8);
    ASSERT_EQ(geo.vectorLineVertices.size(), 6u);
    EXPECT_EQ(geo.vectorLineVertices[3], zlV3d(4, 0, 1.25f));
    EXPECT_EQ(geo.vectorLineIndices[4], 4);
    EXPECT_EQ(geo.vectorLineIndices[5], 5);

    geo.vertices[1] = zlV3d(8, 0, 0); // already on: nothing is rebuilt
    geo.setDisplayFlags(1 | 8);
    EXPECT_EQ(geo.vectorLineVertices[3], zlV3d(4, 0, 1.25f));
    geo.setDisplayFlags(1);
    EXPECT_TRUE(geo.vectorLineVertices.empty());
    EXPECT_TRUE(geo.vectorLineIndices.empty());
}

TEST(GlGeoPick, NearestOfTheFirstEightHits)
{
    struct Case {
        std::initializer_list<float> depths;
        float hitDepth;
        float recordThirdY; // identifies the record handed back
    };
    const Case cases[] = {
        {{5.0f, 2.0f, 7.0f}, 2.0f, 2.0f},
        // Nine layers: the nearest (depth 1) is the ninth hit and never takes part.
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, 2.0f, 8.0f},
    };
    for (const Case& c : cases) {
        zlGlGeo geo(1);
        fillLayers(geo, c.depths);
        zlV3d hit;
        zlGlPickTriangle record;
        ASSERT_TRUE(geo.pick(rayOrigin, rayDown, hit, &record));
        EXPECT_EQ(hit, zlV3d(0.2f, 0.2f, -c.hitDepth));
        EXPECT_EQ(record.c.y, c.recordThirdY);
        EXPECT_EQ(record.normal, zlV3d(0, 0, 1));
    }
}

TEST(GlGeoPick, EqualParametersKeepTheEarlierRecord)
{
    zlGlGeo geo(1);
    fillLayers(geo, {3.0f, 3.0f});
    zlV3d hit;
    zlGlPickTriangle record;
    ASSERT_TRUE(geo.pick(rayOrigin, rayDown, hit, &record));
    EXPECT_EQ(record.c.y, 1.0f);
}

TEST(GlGeoPick, BackFacesAndTheModelMatrix)
{
    // The ray looking up (+z) sees the back of every layer.
    const zlV3d rayUp(0, 0, 1);
    const zlV3d below(0.2f, 0.2f, -10.0f);
    zlV3d hit;
    zlGlGeo base(1);
    fillLayers(base, {3.0f});
    EXPECT_FALSE(base.pick(below, rayUp, hit));

    zlGlGeoM placed(1);
    fillLayers(placed, {3.0f});
    placed.modelMatrix.m[14] = -4.0f; // moved down by 4: the layer sits at z = -7
    zlGlPickTriangle record;
    ASSERT_TRUE(placed.pick(below, rayUp, hit, &record));
    EXPECT_EQ(hit, zlV3d(0.2f, 0.2f, -7.0f));
    EXPECT_EQ(record.a, zlV3d(0, 0, -3)); // the record stays in model coordinates

    zlGlGeo empty(1);
    EXPECT_FALSE(empty.pick(rayOrigin, rayDown, hit));
}

TEST(GlTexture, RgbImageBecomesRgbaBytes)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    image.setPixel(0, 0, qRgb(200, 100, 50));
    zlGlTexture texture;
    ASSERT_TRUE(texture.setImage(image));
    EXPECT_EQ(texture.format, GL_RGBA);
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 64);
    ASSERT_EQ(texture.pixels.size(), 64u * 64u * 4u);
    const uint8_t first[8] = {200, 100, 50, 255, 10, 20, 30, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(texture.pixels[i], first[i]) << i;
    EXPECT_EQ(texture.textureId, zlGlTexture::noTexture); // no context: uploaded by the next draw
    texture.clear();
    EXPECT_FALSE(texture.isTextured());
}
