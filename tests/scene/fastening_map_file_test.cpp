// The fastener map side file: the bytes of a two-sub-area map, multi-part holes rejoined from
// their part blocks, default hole names, the FastScale default, malformed maps, and the
// indexed row look-up against the scanning one.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "fastening_map_maker.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "log_capture.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

namespace
{

zlHoleTerm* makeHole(const char* name, int type, const QVector<int32_t>& parts, const QVector<zlV3d>& starts,
                     float size)
{
    auto* h = new zlHoleTerm;
    h->name = QString::fromLatin1(name);
    h->geometryType = type;
    h->partIndices = parts;
    h->startPositions = starts;
    h->endPositions = starts;
    h->size = size;
    return h;
}

class FasteningMap : public ::testing::Test
{
  protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("map.dat"));
        zlWriteFileBytes(path, bytes);
        return path;
    }

    // Three parts; sub-area 0 of parts 0 and 1, sub-area 1 of parts 2 and 1 (in that order).
    const QVector<QVector<int>> subAreas{{0, 1}, {2, 1}};
    QTemporaryDir dir;
    zlScriptedHost host;
    zlLogCapture programLog; // last: started once the rest is built
};

const QByteArray kGolden = "HoleScale=0.5\r\n"
                           "FastScale=1.25\r\n"
                           "   X    Y    Z    HoleSize\r\n"
                           "  PivotSubAreaId = 0\r\n"
                           "  PivotPartId = 0\r\n"
                           "1  1  2  3  3.2\r\n"
                           "0  4.5  0  100000  2.5 Hole07\r\n"
                           "\r\n"
                           "  PivotSubAreaId = 0\r\n"
                           "  PivotPartId = 1\r\n"
                           "1  1  2  3.5  3.2\r\n"
                           "0  4.5  0  -1e-05  2.5 Hole07\r\n"
                           "\r\n"
                           "  PivotSubAreaId = 1\r\n"
                           "  PivotPartId = 2\r\n"
                           "2  -7  1.23457e+06  0.25  4 Wing7\r\n"
                           "\r\n"
                           "  PivotSubAreaId = 1\r\n"
                           "  PivotPartId = 1\r\n"
                           "2  -7  1.23457e+06  0  4 Wing7\r\n"
                           "\r\n";

} // namespace

TEST_F(FasteningMap, WritesTheBlocksOfTwoSubAreas)
{
    zlNetScene scene;
    zlAddPartsAndSubAreas(scene, 3, subAreas);
    scene.holeScale = 0.5f;
    scene.fastenerScale = 1.25f;
    scene.holes = {
        makeHole("Hole00", 1, {0, 1}, {zlV3d(1, 2, 3), zlV3d(1, 2, 3.5f)}, 3.2f),
        // Listed part 1 first: each block takes the position of its own part.
        makeHole("Hole07", 0, {1, 0}, {zlV3d(4.5f, 0, -1e-5f), zlV3d(4.5f, 0, 100000)}, 2.5f),
        makeHole("Wing7", 2, {1, 2}, {zlV3d(-7, 1234567, 0), zlV3d(-7, 1234567, 0.25f)}, 4.0f),
        makeHole("Hole03", 1, {2}, {zlV3d()}, 1.0f),
        makeHole("Lone", 1, {0, 1, 2}, {zlV3d(), zlV3d(), zlV3d()}, 1.0f),
    };
    const QString path = dir.filePath(QStringLiteral("out.dat"));
    // Without the two holes that fit no sub-area: the golden bytes.
    zlNetScene fitting;
    zlAddPartsAndSubAreas(fitting, 3, subAreas);
    fitting.holeScale = 0.5f;
    fitting.fastenerScale = 1.25f;
    for (int i = 0; i < 3; ++i) {
        fitting.holes.append(new zlHoleTerm);
        fitting.holes.last()->copyFrom(*scene.holes.at(i));
    }
    ASSERT_EQ(fitting.writeFasteningMap(zlOutsidePath(path)), 0);
    EXPECT_EQ(zlReadFileBytes(path), kGolden);
    EXPECT_EQ(fitting.holes.at(0)->subAreaIndex, 0);
    EXPECT_EQ(fitting.holes.at(1)->subAreaIndex, 0);
    EXPECT_EQ(fitting.holes.at(2)->subAreaIndex, 1);
    EXPECT_TRUE(programLog.lines().isEmpty());

    // Every hole is written once: "Lone" in sub-area 0 of its first part, Hole03 in sub-area 1
    // of its part 2; the holes take the order of the blocks, so that they read back in it. A
    // hole's row in a block of a part it lacks is its pivot.
    zlHoleTerm* lone = scene.holes.at(4);
    zlHoleTerm* hole03 = scene.holes.at(3);
    hole03->pivotPosition = zlV3d(8, 8, 8);
    ASSERT_EQ(scene.writeFasteningMap(zlOutsidePath(path)), 0);
    QByteArray expected = kGolden;
    expected.replace("0  4.5  0  100000  2.5 Hole07\r\n",
                     "0  4.5  0  100000  2.5 Hole07\r\n1  0  0  0  1 Lone\r\n");
    expected.replace("0  4.5  0  -1e-05  2.5 Hole07\r\n",
                     "0  4.5  0  -1e-05  2.5 Hole07\r\n1  0  0  0  1 Lone\r\n");
    expected.replace("2  -7  1.23457e+06  0.25  4 Wing7\r\n",
                     "2  -7  1.23457e+06  0.25  4 Wing7\r\n1  0  0  0  1 Hole03\r\n");
    expected.replace("2  -7  1.23457e+06  0  4 Wing7\r\n",
                     "2  -7  1.23457e+06  0  4 Wing7\r\n1  8  8  8  1 Hole03\r\n");
    EXPECT_EQ(zlReadFileBytes(path), expected);
    EXPECT_EQ(scene.holes.at(2), lone);
    EXPECT_EQ(scene.holes.at(4), hole03);
    EXPECT_EQ(lone->subAreaIndex, 0);
    EXPECT_EQ(hole03->subAreaIndex, 1);
    EXPECT_EQ(programLog.lines(),
              QStringList({"Hole #3 (\"Hole03\") fits no sub-area; it is written under sub-area 1",
                           "Hole #4 (\"Lone\") fits no sub-area; it is written under sub-area 0",
                           "The holes are put in the order of the fastener map's sub-areas"}));
    EXPECT_EQ(scene.writeFasteningMap(zlOutsidePath(dir.filePath(QStringLiteral("no/folder/out.dat")))), 1);
}

TEST_F(FasteningMap, PartBlocksRejoinIntoMultiPartHoles)
{
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        zlNetScene scene;
        zlAddPartsAndSubAreas(scene, 3, subAreas);
        ASSERT_EQ(scene.readFasteningMap(write(kGolden), 3, 2, form), 0);
        EXPECT_EQ(scene.holeScale, 0.5f);
        EXPECT_EQ(scene.holeMarkScale, 0.5f);
        EXPECT_EQ(scene.netNodeScale, 0.5f);
        EXPECT_EQ(scene.fastenerScale, 1.25f);
        ASSERT_EQ(scene.holes.size(), 3);
        const struct {
            const char* name;
            int index, type, subArea, pivotPart;
            float size;
            QVector<int32_t> parts;
            QVector<zlV3d> starts;
        } expected[3] = {
            {"Hole00", 0, 1, 0, 0, 3.2f, {0, 1}, {zlV3d(1, 2, 3), zlV3d(1, 2, 3.5f)}},
            {"Hole07", 1, 0, 0, 0, 2.5f, {0, 1}, {zlV3d(4.5f, 0, 100000), zlV3d(4.5f, 0, -1e-5f)}},
            {"Wing7", 0, 2, 1, 2, 4.0f, {2, 1}, {zlV3d(-7, 1234570, 0.25f), zlV3d(-7, 1234570, 0)}},
        };
        for (int i = 0; i < 3; ++i) {
            const zlHoleTerm* h = scene.holes.at(i);
            EXPECT_EQ(h->name, QString::fromLatin1(expected[i].name));
            EXPECT_EQ(h->index, expected[i].index);
            EXPECT_EQ(h->geometryType, expected[i].type);
            EXPECT_EQ(h->subAreaIndex, expected[i].subArea);
            EXPECT_EQ(h->pivotPartIndex, expected[i].pivotPart);
            EXPECT_EQ(h->size, expected[i].size);
            EXPECT_EQ(h->partIndices, expected[i].parts);
            EXPECT_EQ(h->startPositions, expected[i].starts);
            EXPECT_EQ(h->endPositions, expected[i].starts);
            EXPECT_EQ(h->pivotPosition, expected[i].starts.first());
        }
        EXPECT_EQ(scene.findHoleOfBlockRow(0, 1), scene.holes.at(1));
        EXPECT_EQ(scene.findHoleOfBlockRow(1, 0), scene.holes.at(2));
        EXPECT_EQ(scene.findHoleOfBlockRow(1, 1), nullptr);
    }
}

// A name equal to the default name of the hole's position is left out, any other is written.
TEST_F(FasteningMap, DefaultNamesBothWays)
{
    QByteArray map = "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n";
    for (int r = 0; r < 9; ++r)
        map += "1  " + QByteArray::number(r) + "  0  0  1" + (r == 8 ? " Hole07" : "") + "\r\n";
    zlNetScene scene;
    zlAddPartsAndSubAreas(scene, 1, {{0}});
    ASSERT_EQ(scene.readFasteningMap(write(map), 1, 1), 0);
    ASSERT_EQ(scene.holes.size(), 9);
    EXPECT_EQ(scene.holes.at(0)->name, QStringLiteral("Hole00"));
    EXPECT_EQ(scene.holes.at(7)->name, QStringLiteral("Hole07"));
    EXPECT_EQ(scene.holes.at(8)->name, QStringLiteral("Hole07"));

    const QString path = dir.filePath(QStringLiteral("out.dat"));
    ASSERT_EQ(scene.writeFasteningMap(zlOutsidePath(path)), 0);
    const QList<QByteArray> lines = zlReadFileBytes(path).split('\n');
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines.at(12), QByteArray("1  7  0  0  1\r"));
    EXPECT_EQ(lines.at(13), QByteArray("1  8  0  0  1 Hole07\r"));

    // A hundred holes and more: three digits.
    zlNetScene many;
    zlAddPartsAndSubAreas(many, 1, {{0}});
    QByteArray big = "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n";
    for (int r = 0; r < 124; ++r)
        big += "1  0  0  0  1\r\n";
    ASSERT_EQ(many.readFasteningMap(write(big), 1, 1), 0);
    EXPECT_EQ(many.holes.at(123)->name, QStringLiteral("Hole123"));
}

TEST_F(FasteningMap, FastScaleDefaultsToThreeHoleScales)
{
    zlNetScene scene;
    zlAddPartsAndSubAreas(scene, 2, {{0, 1}});
    ASSERT_EQ(scene.readFasteningMap(write("HoleScale=2\r\n   X    Y    Z    HoleSize\r\n"), 2, 1), 0);
    EXPECT_EQ(scene.holeScale, 2.0f);
    EXPECT_EQ(scene.fastenerScale, 6.0f);
    EXPECT_EQ(scene.holeMarkScale, 2.0f);

    // A scale that is no number is refused with its line and field.
    const QString path = write("HoleScale = x\r\nFastScale = 4\r\n");
    ASSERT_EQ(scene.readFasteningMap(path, 2, 1), 3);
    EXPECT_EQ(zlErrorFileName(), path);
    EXPECT_EQ(zlErrorReason(), "line 1 of \"" + path + "\", field HoleScale: \"x\" is not a number");
}

TEST_F(FasteningMap, HoleGlyphsAreBuiltOnceAtTheLastScale)
{
    // Scale lines before, inside and after the part blocks: every hole ends with a cone for each
    // of its parts, all at the last scale, as when the glyphs are built after a map without them.
    const QByteArray blocks = "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n1  0  0  0  2\r\n@"
                              "1  1  0  0  3\r\n\r\n  PivotSubAreaId = 0\r\n  PivotPartId = 1\r\n"
                              "1  0  0  1  2\r\n1  1  0  1  3\r\n\r\n";
    // the map with a scale line between the first two rows (none for 0)
    auto withScale = [&blocks](int scale) {
        return QByteArray(blocks).replace('@',
                                          scale ? "HoleScale=" + QByteArray::number(scale) + "\r\n" : "");
    };
    auto withBox = [](zlNetScene& scene) {
        zlAddPartsAndSubAreas(scene, 2, {{0, 1}});
        // diagonal 1000: a cone's radius is the scale times the hole size
        for (int k = 0; k < 3; ++k) {
            scene.modelBoxMin[k] = 0.0f;
            scene.modelBoxMax[k] = k == 0 ? 1000.0f : 0.0f;
        }
    };
    zlNetScene scene;
    withBox(scene);
    ASSERT_EQ(scene.readFasteningMap(write("HoleScale=1\r\n" + withScale(2) + "HoleScale=0.5\r\n"), 2, 1), 0);
    zlNetScene reference;
    withBox(reference);
    ASSERT_EQ(reference.readFasteningMap(write(withScale(0)), 2, 1), 0);
    EXPECT_TRUE(reference.holes.at(0)->markers.isEmpty());
    reference.buildHoleGlyphs(0.5f);

    EXPECT_EQ(scene.holeScale, 0.5f);
    EXPECT_EQ(scene.holeMarkScale, 0.5f);
    EXPECT_EQ(scene.fastenerScale, 1.5f);
    ASSERT_EQ(scene.holes.size(), 2);
    const float radius[2] = {0.5f * 2.0f, 0.5f * 3.0f};
    for (int h = 0; h < 2; ++h) {
        ASSERT_EQ(scene.holes.at(h)->markers.size(), 2) << h;
        ASSERT_EQ(reference.holes.at(h)->markers.size(), 2) << h;
        for (int k = 0; k < 2; ++k) {
            const auto* cone = qobject_cast<const zlGlCone*>(scene.holes.at(h)->markers.at(k));
            const auto* expected = qobject_cast<const zlGlCone*>(reference.holes.at(h)->markers.at(k));
            ASSERT_TRUE(cone && expected);
            EXPECT_FLOAT_EQ(cone->radius, radius[h]) << h << " " << k;
            EXPECT_EQ(cone->radius, expected->radius);
            EXPECT_EQ(cone->apex, expected->apex);
        }
    }

    // A map that stops at a malformed row keeps the glyphs of the scale it read.
    zlNetScene broken;
    withBox(broken);
    ASSERT_EQ(broken.readFasteningMap(write("HoleScale=2\r\n" + withScale(0) + "1  x  0  1  3\r\n"), 2, 1),
              3);
    ASSERT_EQ(broken.holes.size(), 2);
    EXPECT_EQ(broken.holes.at(1)->markers.size(), 2);
    EXPECT_FLOAT_EQ(qobject_cast<const zlGlCone*>(broken.holes.at(1)->markers.at(0))->radius, 2.0f * 3.0f);
}

TEST_F(FasteningMap, RowsBeforeAnyBlockAndOnePartSections)
{
    zlNetScene scene;
    zlAddPartsAndSubAreas(scene, 3, subAreas);
    ASSERT_EQ(scene.readFasteningMap(write("1  1  1  1  1\r\n"), 3, 2), 0);
    ASSERT_EQ(scene.holes.size(), 1);
    EXPECT_EQ(scene.holes.at(0)->subAreaIndex, -1);
    EXPECT_EQ(scene.holes.at(0)->pivotPartIndex, -1);

    // One-part sections skip the sub-area rules; the part must still be one of the project's.
    zlNetScene onePart;
    zlAddPartsAndSubAreas(onePart, 3, subAreas);
    ASSERT_EQ(onePart.readFasteningMap(write("ONEPART\r\n  PivotPartId = 1\r\n1  0  0  0  1\r\n"
                                             "  PivotPartId = 2\r\n1  0  0  5  1\r\n"),
                                       3, 2),
              0);
    ASSERT_EQ(onePart.holes.size(), 1);
    EXPECT_EQ(onePart.holes.at(0)->partIndices, QVector<int32_t>({1, 2}));
    EXPECT_EQ(onePart.readFasteningMap(write("ONEPART\r\n  PivotPartId = 3\r\n"), 3, 2), 3);
}

TEST_F(FasteningMap, MalformedMapsGiveThreeAndKeepWhatWasRead)
{
    // One two-part hole in sub-area 0, then the fault.
    const QByteArray good = "HoleScale=2\r\n"
                            "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n1  5  5  0  2\r\n"
                            "  PivotSubAreaId = 0\r\n  PivotPartId = 1\r\n1  5  5  1  2\r\n";
    const struct {
        const char* what;
        QByteArray tail;
        int holes;
    } cases[] = {
        {"part blocks of 1 and 2 rows",
         "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n1 0 0 0 1\r\n1 0 1 0 1\r\n"
         "  PivotSubAreaId = 1\r\n",
         2},
        {"PivotPartId after a row", "  PivotPartId = 0\r\n", 1},
        {"PivotPartId twice", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n  PivotPartId = 1\r\n", 1},
        {"a row of 7 pieces", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n2  0  0  0  1  A  B\r\n", 1},
        {"a bad number", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n2  0  zero  0  1\r\n", 1},
        {"a bad size", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n2  0  0  0  1mm\r\n", 1},
        {"a row of 3 pieces", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n2  0  0\r\n", 1},
        {"a row of 4 pieces", "  PivotSubAreaId = 1\r\n  PivotPartId = 2\r\n2  0  0  0\r\n", 1},
        {"a row before its part", "  PivotSubAreaId = 1\r\n2  0  0  0  1\r\n", 1},
        {"sub-area id = count", "  PivotSubAreaId = 2\r\n", 1},
        {"negative sub-area id", "  PivotSubAreaId = -1\r\n", 1},
        {"part id = count", "  PivotSubAreaId = 1\r\n  PivotPartId = 3\r\n", 1},
        {"negative part id", "  PivotSubAreaId = 1\r\n  PivotPartId = -1\r\n", 1},
        {"part outside the sub-area", "  PivotSubAreaId = 1\r\n  PivotPartId = 0\r\n", 1},
    };
    for (const auto& c : cases) {
        for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
            zlNetScene scene;
            zlAddPartsAndSubAreas(scene, 3, subAreas);
            EXPECT_EQ(scene.readFasteningMap(write(good + c.tail), 3, 2, form), 3) << c.what;
            ASSERT_EQ(scene.holes.size(), c.holes) << c.what;
            EXPECT_EQ(scene.holes.at(0)->partIndices.mid(0, 2), QVector<int32_t>({0, 1})) << c.what;
            EXPECT_EQ(scene.holeScale, 2.0f) << c.what;
            // The FastScale default is not applied after a fault.
            EXPECT_EQ(scene.fastenerScale, 0.6f) << c.what;
        }
    }
}

// A damaged map is refused with the file, the line and the field: a map of one two-part hole in
// sub-area 0, spoiled one way a row.
TEST_F(FasteningMap, DamagedMapsAreRefusedWithTheLineAndTheField)
{
    const QByteArray head = "HoleScale=2\r\nFastScale=1\r\n   X    Y    Z    HoleSize\r\n"
                            "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n";
    const QByteArray second = "\r\n  PivotSubAreaId = 0\r\n  PivotPartId = 1\r\n1  10  60  0  3.2\r\n\r\n";
    const QByteArray good = head + "1  10  60  0  3.2\r\n" + second;
    const struct {
        const char* what;
        QByteArray text;
        int status;
        const char* words; // "@" stands for the file's name
    } cases[] = {
        {"nan as x", head + "1  nan  60  0  3.2\r\n" + second, 3,
         "line 6 of @, field X: \"nan\" is not a finite number"},
        {"inf as a size", head + "1  10  60  0  inf\r\n" + second, 3,
         "line 6 of @, field HoleSize: \"inf\" is not a finite number"},
        {"1e999 as y", head + "1  10  1e999  0  3.2\r\n" + second, 3,
         "line 6 of @, field Y: \"1e999\" is beyond the range of a float"},
        {"nan as a scale", "HoleScale=nan\r\n" + good.mid(14), 3,
         "line 1 of @, field HoleScale: \"nan\" is not a finite number"},
        {"a word as a type", head + "one  10  60  0  3.2\r\n" + second, 3,
         "line 6 of @, field type: \"one\" is not a whole number"},
        {"cut inside the second block", good.left(good.size() - 8), 3,
         "line 10 of @: it has no line end: the file ends inside it"},
        {"cut at a row end of the second block", head + "1  10  60  0  3.2\r\n1  20  60  0  3.2\r\n" + second,
         3,
         "line 11 of @: rows: 1 in the block of the part 1 from line 9, 2 in the blocks before it of its "
         "sub-area"},
        {"empty", QByteArray(), 3, "@: it is empty"},
        {"junk with a zero byte", QByteArray("HoleScale=2\r\n\x00\x9cjunk\r\n", 19), 1,
         "line 2 of @ holds a zero byte: it is no text"},
        {"junk without one",
         head + "\x7f"
                "ELF \x02\x01 some bytes that are no row\r\n",
         3, "line 6 of @: a hole row holds the type, x, y, z, the size and a name, this one 8 pieces"},
    };
    for (const auto& c : cases) {
        zlNetScene scene;
        zlAddPartsAndSubAreas(scene, 3, subAreas);
        const QString path = write(c.text);
        EXPECT_EQ(scene.readFasteningMap(path, 3, 2), c.status) << c.what;
        EXPECT_EQ(zlErrorFileName(), path) << c.what;
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\"")) << c.what;
    }
    zlNetScene scene;
    zlAddPartsAndSubAreas(scene, 3, subAreas);
    ASSERT_EQ(scene.readFasteningMap(write(good), 3, 2), 0);
    EXPECT_EQ(scene.holes.size(), 1);
}

// Part blocks of 3 and 4 rows: the fault shows at the next sub-area line, or at the end.
TEST_F(FasteningMap, RowCountOfTheLastBlockIsComparedAtTheEnd)
{
    QByteArray blocks = "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n";
    for (int r = 0; r < 3; ++r)
        blocks += "1  0  0  0  1\r\n";
    blocks += "  PivotSubAreaId = 0\r\n  PivotPartId = 1\r\n";
    for (int r = 0; r < 4; ++r)
        blocks += "1  0  0  0  1\r\n";
    zlNetScene atEnd;
    zlAddPartsAndSubAreas(atEnd, 3, subAreas);
    EXPECT_EQ(atEnd.readFasteningMap(write(blocks), 3, 2), 3);
    EXPECT_EQ(atEnd.holes.size(), 4);
    zlNetScene followed;
    zlAddPartsAndSubAreas(followed, 3, subAreas);
    EXPECT_EQ(followed.readFasteningMap(write(blocks + "  PivotSubAreaId = 1\r\n"), 3, 2), 3);
    EXPECT_EQ(followed.holes.size(), 4);
    EXPECT_EQ(followed.readFasteningMap(dir.filePath(QStringLiteral("none.dat")), 3, 2), 1);
}

// The indexed row look-up gives what the scan of the hole list gives, also where holes of the
// scene share a (sub-area, row) key before the map is read.
TEST_F(FasteningMap, IndexedRowLookUpEqualsTheScan)
{
    const QVector<QVector<int>> areas{{0, 1}, {1, 2, 3}, {3}, {4, 0}};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const QByteArray map = zlRandomHoleMap(random, areas, 2 + static_cast<int>(seed % 9));
        std::vector<std::unique_ptr<zlNetScene>> scenes;
        for (int k = 0; k < 2; ++k) {
            scenes.push_back(std::make_unique<zlNetScene>());
            zlAddPartsAndSubAreas(*scenes.back(), 5, areas);
            std::mt19937 earlier(seed + 1000);
            for (int i = 0; i < 6; ++i) {
                auto* h = new zlHoleTerm;
                h->subAreaIndex = static_cast<int>(earlier() % 4);
                h->index = static_cast<int>(earlier() % 4);
                h->name = QStringLiteral("Old%1").arg(i);
                scenes.back()->holes.append(h);
            }
        }
        const QString path = write(map);
        const int indexed = scenes[0]->readFasteningMap(path, 5, 4, zlSEARCH_INDEXED);
        const int literal = scenes[1]->readFasteningMap(path, 5, 4, zlSEARCH_LITERAL);
        EXPECT_EQ(indexed, 0) << seed;
        EXPECT_EQ(literal, 0) << seed;
        const QVector<zlHoleTerm*>& a = scenes[0]->holes;
        const QVector<zlHoleTerm*>& b = scenes[1]->holes;
        ASSERT_EQ(a.size(), b.size()) << seed;
        for (int i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->name, b[i]->name) << seed << " hole " << i;
            EXPECT_EQ(a[i]->index, b[i]->index) << seed << " hole " << i;
            EXPECT_EQ(a[i]->subAreaIndex, b[i]->subAreaIndex) << seed << " hole " << i;
            EXPECT_EQ(a[i]->pivotPartIndex, b[i]->pivotPartIndex) << seed << " hole " << i;
            EXPECT_EQ(a[i]->geometryType, b[i]->geometryType) << seed << " hole " << i;
            EXPECT_EQ(a[i]->partIndices, b[i]->partIndices) << seed << " hole " << i;
            EXPECT_EQ(a[i]->startPositions, b[i]->startPositions) << seed << " hole " << i;
        }
    }
}

// The example generator's fastener map and installed fixtures read as a project open reads
// them: one two-part hole per hole node, a fastener linked into each.
TEST_F(FasteningMap, ExampleProjectMapAndFixtures)
{
    zlExampleOptions options;
    options.holeNodes = {3, 7, 12};
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlNetScene scene;
    ASSERT_EQ(scene.readProjectFile(zlExampleProjectPath(options, dir.path())), 0);
    const zlProjectDescription& d = scene.project;
    ASSERT_EQ(scene.readFasteningMap(d.fasteningMapFile, d.partCount, d.subAreaCount), 0);
    // The plates span [0, 60]^2 x [-3, 2], diagonal 85. The hole scale draws a hole cone
    // (radius 0.001 x 85 x scale x 3.2) as wide as the 3.2 mm hole: 0.5 / 0.085 = 5.88235; the
    // fastener scale draws the fastener glyph (0.9 units at 0.37 x 85 x scale a unit) 6.4 mm
    // wide: 6.4 / 28.305 = 0.226108.
    EXPECT_FLOAT_EQ(scene.holeScale, 5.88235f);
    EXPECT_FLOAT_EQ(scene.fastenerScale, 0.226108f);
    ASSERT_EQ(scene.holes.size(), 3);
    // Node r x 5 + c lies at ((c + 1) h, (r + 1) h) with h = 10.
    const zlV3d at[3] = {zlV3d(40, 10, 0), zlV3d(30, 20, 0), zlV3d(30, 30, 0)};
    for (int i = 0; i < 3; ++i) {
        const zlHoleTerm* h = scene.holes.at(i);
        EXPECT_EQ(h->partIndices, QVector<int32_t>({0, 1}));
        EXPECT_EQ(h->startPositions, QVector<zlV3d>({at[i], at[i]}));
        EXPECT_EQ(h->size, 3.2f);
        EXPECT_EQ(h->name, QStringLiteral("Hole%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    scene.addStage(QStringLiteral("Initial stage"));
    ASSERT_TRUE(scene.readFixtures(d.fixtureInstalledFile));
    ASSERT_EQ(scene.fixtureCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.fixture(i)->type, zlTermFastener);
        EXPECT_EQ(scene.hole(i)->perforationStructure, scene.fixture(i));
    }
    EXPECT_TRUE(host.messages.isEmpty());
}
