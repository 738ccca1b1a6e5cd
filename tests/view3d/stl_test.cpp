// STL readers and the STL drawable: headers, counts, attributes, the text form, the display
// permutation and files that end too early.
#include "foundation/outside_path.h"
#include "view3d/gl_stl.h"
#include "view3d/stl_mesh.h"

#include "stl_bytes.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// The z goes into all three corners, so passing nan or an infinity damages the facet from its
// first corner on, while its normal stays finite.
zlTestStlFacet facet(float z, uint16_t attribute)
{
    zlTestStlFacet f{{0, 0, 1}, {{0, 0, z}, {1, 0, z}, {0, 1, z}}, attribute};
    return f;
}

// Three facets in text form, 23 lines with CR LF.
QByteArray threeFacetText()
{
    QByteArray t = "solid demo\r\n";
    for (int i = 0; i < 3; ++i) {
        // The index goes into the normal and into the first corner's z, which tells the facets
        // apart. The other two corner lines are the same in all three, so a replace on them
        // changes three places.
        t += "  facet normal 0 " + QByteArray::number(i) + " 1\r\n";
        t += "    outer loop\r\n";
        t += "      vertex 1.5 -2 " + QByteArray::number(i) + "\r\n";
        t += "      vertex 4 5e-1 6\r\n";
        t += "      vertex 7 8 9\r\n";
        t += "    endloop\r\n";
        t += "  endfacet\r\n";
    }
    t += "endsolid demo\r\n";
    return t;
}

} // namespace

TEST(StlBinary, HeaderCountAndSizeChecks)
{
    const QVector<zlTestStlFacet> two = {facet(0, 0), facet(1, 0)};
    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t code;
        int32_t facets;
    };
    const QByteArray good = zlBuildBinaryStl("STL binary", two);
    // 80 header bytes and a 4-byte count make 84, then 50 per facet: the good file has 184 bytes.
    // The third argument of zlBuildBinaryStl writes a count other than the real one. 0xffffffff is
    // -1 as a signed 32-bit number and overflows 32 bits when multiplied by 50, yet a short read
    // must be reported. The cut at 82 keeps the leading text but half of the count, hence a short
    // read; two bytes cannot hold the leading text, hence a bad format.
    const Case cases[] = {
        {"STLE header", zlBuildBinaryStl("STLE exported", two), zlStlOk, 2},
        {"STL header", good, zlStlOk, 2},
        {"solid header", zlBuildBinaryStl("solid part", two), zlStlBadFormat, 0},
        {"trailing bytes ignored", good + QByteArray(7, 'x'), zlStlOk, 2},
        {"count beyond the data", zlBuildBinaryStl("STL ", two, 3), zlStlShortRead, 0},
        {"huge count", zlBuildBinaryStl("STL ", two, 0xffffffffLL), zlStlShortRead, 0},
        {"cut inside a facet", good.left(84 + 50 + 20), zlStlShortRead, 0},
        {"cut inside the count", good.left(82), zlStlShortRead, 0},
        {"tiny file", QByteArray("ST"), zlStlBadFormat, 0},
        // A value that is not finite is damage: the model is refused, not drawn with it.
        {"nan corner", zlBuildBinaryStl("STL ", {facet(0, 0), facet(std::nanf(""), 0)}), zlStlBadFormat, 0},
        {"infinite corner", zlBuildBinaryStl("STL ", {facet(-INFINITY, 0), facet(1, 0)}), zlStlBadFormat, 0},
        {"empty file", QByteArray(), zlStlBadFormat, 0},
    };
    for (const Case& c : cases) {
        zlWriteFileBytes("case.stl", c.bytes);
        // A new mesh per case, so the count comes from this read alone. The nan case expects 0
        // though its first facet is good: the binary reader keeps nothing of a refused file, while
        // the text reader keeps the facets before the fault.
        zlStlMesh mesh;
        EXPECT_EQ(mesh.readBinary(zlOutsidePath("case.stl")), c.code) << c.name;
        EXPECT_EQ(mesh.facetCount, c.facets) << c.name;
    }
    zlStlMesh mesh;
    EXPECT_EQ(mesh.readBinary(zlOutsidePath("no_such_file.stl")), zlStlCannotOpen);
}

TEST(StlBinary, FacetFields)
{
    // These numbers are exact in float, so they can be compared without a tolerance. 513 is
    // 0x0201; with its bytes swapped it would read as 258.
    zlTestStlFacet f = {{0.5f, -1, 2}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9.25f}}, 513};
    zlWriteFileBytes("fields.stl", zlBuildBinaryStl("STL ", {f}));
    zlStlMesh mesh;
    ASSERT_EQ(mesh.readBinary(zlOutsidePath("fields.stl")), zlStlOk);
    ASSERT_EQ(mesh.facetCount, 1);
    const zlStlFacet& r = mesh.facets[0];
    EXPECT_EQ(r.normal, zlV3d(0.5f, -1, 2));
    EXPECT_EQ(r.corners[2], zlV3d(7, 8, 9.25f));
    EXPECT_EQ(r.attribute, 513);
    EXPECT_EQ(r.vertexNormals[1], zlV3d(0.5f, -1, 2));
    EXPECT_EQ(std::memcmp(mesh.header, "STL ", 4), 0);
}

TEST(StlText, ThreeFacetsAndFaults)
{
    zlStlMesh mesh;
    const QByteArray text = threeFacetText();
    ASSERT_EQ(mesh.parseText(text.constData(), text.size()), zlStlOk);
    ASSERT_EQ(mesh.facetCount, 3);
    // (0, 2, 1) is not of unit length and comes back as written: the parser does not normalise.
    EXPECT_EQ(mesh.facets[2].normal, zlV3d(0, 2, 1));
    EXPECT_EQ(mesh.facets[2].corners[0], zlV3d(1.5f, -2, 2));
    EXPECT_EQ(mesh.facets[1].corners[1], zlV3d(4, 0.5f, 6));
    EXPECT_EQ(mesh.facets[0].vertexNormals[2], zlV3d(0, 0, 1));

    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t facets;
    };
    QByteArray badIndent = text;
    // Only facet 1 has a line starting with this text, so facet 0 is still read whole.
    badIndent.replace("  facet normal 0 1", " facet normal 0 1");
    // The expected count is that of the facets completed before the fault. A replace on a line
    // common to the three facets already breaks the first, leaving 0; the normal 0 1 1 belongs to
    // facet 1 alone, leaving 1. For the cut at half, the text has 414 bytes: 12 for the solid
    // line, 129 per facet and 15 for the end. Byte 207 lies between the ends of the first facet
    // (141) and the second (270).
    const Case faults[] = {
        {"facet line indented by one", badIndent, 1},
        // The first facet's line ends after one number: that facet is no facet, none is kept.
        {"ends inside a facet", text.left(text.indexOf("vertex 4 5e-1 6") + 9), 0},
        {"no endsolid", text.left(text.lastIndexOf("endsolid")), 3},
        {"nothing after the solid line", QByteArray("solid x"), 0},
        {"nan in a corner", QByteArray(text).replace("vertex 7 8 9", "vertex 7 nan 9"), 0},
        {"inf in a normal", QByteArray(text).replace("facet normal 0 1 1", "facet normal 0 inf 1"), 1},
        {"1e999 in a corner", QByteArray(text).replace("vertex 4 5e-1 6", "vertex 4 1e999 6"), 0},
        {"a word for a number", QByteArray(text).replace("vertex 4 5e-1 6", "vertex 4 five 6"), 0},
        {"a corner of two numbers", QByteArray(text).replace("vertex 7 8 9", "vertex 7 8"), 0},
        {"cut at half", text.left(text.size() / 2), 1},
    };
    for (const Case& c : faults) {
        // A copy of exactly the bytes, so reading past them would leave the allocation.
        std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        // The mesh still holds facets from the parse before, so the counts also show that a new
        // parse drops them. The vector has no terminating zero: the size alone ends the text.
        EXPECT_EQ(mesh.parseText(exact.data(), static_cast<int64_t>(exact.size())), zlStlBadFormat) << c.name;
        EXPECT_EQ(mesh.facetCount, c.facets) << c.name;
    }
}

TEST(StlText, ParseVector)
{
    const char line[] = "  1.5 -2  3e1\r\nnext";
    float v[3];
    const char* after = zlStlParseVector(line, line + std::strlen(line), v);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -2.0f);
    EXPECT_EQ(v[2], 30.0f);
    EXPECT_STREQ(after, "next");
    // A line of two numbers, or a number that is no finite float, is no vector.
    for (const char* bad : {"4 5", "4 5 nan", "inf 5 6", "4 1e39 6", "4 x 6"}) {
        SCOPED_TRACE(bad);
        // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so the refusal
        // has to go by the float range.
        EXPECT_EQ(zlStlParseVector(bad, bad + std::strlen(bad), v), nullptr);
    }
}

// A model point (x, y, z) is stored as (y, z, x). The facet with attribute 1 goes to the secondary
// arrays, those with 0 and 2 to the first set.
TEST(GlStl, LoadPermutesAndSplitsByAttribute)
{
    zlTestStlFacet first = {{0, 0, 1}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0};
    zlTestStlFacet second = {{1, 0, 0}, {{-1, -2, -3}, {0, 0, 0}, {1, 1, 1}}, 1};
    zlTestStlFacet third = {{0, 1, 0}, {{2, 2, 2}, {3, 3, 3}, {2, 3, 4}}, 2};
    zlWriteFileBytes("mixed.stl", zlBuildBinaryStl("STL ", {first, second, third}));
    zlGlStl stl;
    ASSERT_TRUE(stl.load(zlOutsidePath("mixed.stl")));
    // Counts the corners of both sets, 3 times 3. The first set fills entries 0 to 5 of the
    // vertices, so triangleCount, not vertexCount, tells how far it reaches.
    EXPECT_EQ(stl.vertexCount, 9);
    EXPECT_EQ(stl.edgeCount, 9);
    EXPECT_EQ(stl.triangleCount, 2); // attributes 0 and 2
    EXPECT_EQ(stl.secondaryTriangleCount, 1);
    EXPECT_EQ(stl.secondaryVertexCount, 3);
    EXPECT_EQ(stl.vertices[0], zlV3d(2, 3, 1)); // model (1, 2, 3)
    EXPECT_EQ(stl.normals[0], zlV3d(0, 1, 0));  // model (0, 0, 1)
    EXPECT_EQ(stl.vertices[3], zlV3d(2, 2, 2)); // the third facet follows directly
    EXPECT_EQ(stl.vertices[8], zlV3d(0, 0, 0)); // past the first set: zero
    EXPECT_EQ(stl.secondaryVertices[0], zlV3d(-2, -3, -1));
    EXPECT_EQ(stl.secondaryNormals[2], zlV3d(0, 0, 1));
    EXPECT_EQ(stl.triangles[5], 5);
    // Edges are index pairs; entries 4 and 5 are the third pair, which closes the first triangle
    // from corner 2 to corner 0.
    EXPECT_EQ(stl.edges[4], 2);
    EXPECT_EQ(stl.edges[5], 0);
    // The box spans both sets: its minimum is the secondary facet's corner (-1, -2, -3), its
    // maximum the first facet's (7, 8, 9), both permuted.
    EXPECT_EQ(stl.minCorner, zlV3d(-2, -3, -1));
    EXPECT_EQ(stl.maxCorner, zlV3d(8, 9, 7));

    // The second set is picked by the model-matrix pick, after the first set's records.
    ASSERT_TRUE(stl.buildPickData());
    EXPECT_EQ(stl.pickTriangles.size(), 3u);
    EXPECT_EQ(stl.pickTriangles[2].a, zlV3d(-2, -3, -1));
}

TEST(GlStl, EmptyTextAndRefusedFiles)
{
    zlWriteFileBytes("empty.stl", zlBuildBinaryStl("STL ", {}));
    zlGlStl stl;
    // A file of no facets is a valid model. The same object is loaded again below, so a later load
    // must replace what an earlier one left.
    ASSERT_TRUE(stl.load(zlOutsidePath("empty.stl")));
    EXPECT_EQ(stl.vertexCount, 0);
    EXPECT_EQ(stl.triangleCount, 0);
    EXPECT_TRUE(stl.vertices.empty());

    // The "_text." in the name selects the text reader. Its facets carry no attribute and land in
    // the first set.
    zlWriteFileBytes("demo_text.stl", threeFacetText());
    ASSERT_TRUE(stl.load(zlOutsidePath("demo_text.stl")));
    EXPECT_EQ(stl.triangleCount, 3);
    EXPECT_EQ(stl.vertices[0], zlV3d(-2, 0, 1.5f));

    zlWriteFileBytes("demo.stl", threeFacetText()); // text without "_text." is read as binary
    EXPECT_FALSE(stl.load(zlOutsidePath("demo.stl")));

    zlWriteFileBytes("short.stl", zlBuildBinaryStl("STL ", {facet(0, 0)}, 2));
    EXPECT_FALSE(stl.load(zlOutsidePath("short.stl")));
}

// A model that is refused says why and where, where the open used to say only "Cannot open file".
TEST(StlWords, AFaultIsNamedWithWhereItShows)
{
    const QVector<zlTestStlFacet> two = {facet(0, 0), facet(1, 0)};
    const QByteArray good = zlBuildBinaryStl("STL binary", two);
    const QByteArray text = threeFacetText();
    QByteArray badIndent = text;
    badIndent.replace("  facet normal 0 1", " facet normal 0 1");
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* words; // "@" for the file
    } cases[] = {
        {"nan corner", "b.stl", zlBuildBinaryStl("STL ", {facet(0, 0), facet(std::nanf(""), 0)}),
         "byte 154 of @, field corner: nan is not a finite number"},
        {"infinite normal", "b.stl",
         zlBuildBinaryStl(
             "STL ", {facet(0, 0), zlTestStlFacet{{0, INFINITY, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0}}),
         "byte 138 of @, field normal: inf is not a finite number"},
        {"count beyond the data", "b.stl", zlBuildBinaryStl("STL ", two, 3),
         "@: its 3 facets of 50 bytes cannot follow in the 100 bytes after its header: the file is cut "
         "short"},
        {"cut inside a facet", "b.stl", good.left(84 + 50 + 20),
         "@: its 2 facets of 50 bytes cannot follow in the 70 bytes after its header: the file is cut short"},
        {"cut inside the header", "b.stl", good.left(82), "@: it ends inside its header of 84 bytes, at 82"},
        {"no binary STL", "b.stl", zlBuildBinaryStl("solid part", two),
         "@: it does not start with \"STLE\" or \"STL \": it is no binary STL file"},
        {"empty", "b.stl", QByteArray(), "@: it is empty"},
        {"nan in a corner", "t_text.stl", QByteArray(text).replace("vertex 7 8 9", "vertex 7 nan 9"),
         "line 6 of @, field vertex: \"nan\" is not a finite number"},
        {"a word for a number", "t_text.stl", QByteArray(text).replace("vertex 4 5e-1 6", "vertex 4 five 6"),
         "line 5 of @, field vertex: \"five\" is not a number"},
        {"a facet line indented by one", "t_text.stl", badIndent,
         "line 9 of @: \"  facet normal\" or \"endsolid\" belongs here"},
        {"no endsolid", "t_text.stl", text.left(text.lastIndexOf("endsolid")),
         "line 23 of @: the file ends before \"endsolid\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlWriteFileBytes(c.file, c.bytes);
        zlGlStl stl;
        EXPECT_FALSE(stl.load(zlOutsidePath(c.file)));
        EXPECT_EQ(stl.why,
                  QString::fromLatin1(c.words).replace('@', "\"" + QString::fromLatin1(c.file) + "\""));
    }
    zlGlStl stl;
    EXPECT_FALSE(stl.load(zlOutsidePath("no_such_file.stl")));
    EXPECT_EQ(stl.why, QStringLiteral("no such file"));
}
