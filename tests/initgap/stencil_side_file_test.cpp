// The stencil side file: its bytes, round trip, and files cut short or implausible.
#include "byte_builder.h"
#include "file_size_limit.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "initgap_test_scene.h"

#include <gtest/gtest.h>

#include <QDir>

namespace
{

// The 86-byte record of a set of parts 1 and 2 with points "A1" (master) and "B1" (slave).
QByteArray smallSetRecord()
{
    // Order of the record: the two parts and the point count, 12 bytes; then per point its node,
    // position, name and value, 27 bytes; then the counted lists of masters, slaves and
    // quadrangles. That is 12 + 2 * 27 + 20 = 86 bytes. The offsets patched in the tests of
    // damaged files depend on this layout.
    return zlByteBuilder()
        .i32(1)
        .i32(2)
        .i32(2)
        .i32(7)
        .f32(1.0f)
        .f32(2.0f)
        .f32(3.0f)
        .text(QStringLiteral("A1"))
        .f32(0.5f)
        .i32(-1)
        .f32(4.0f)
        .f32(5.0f)
        .f32(6.0f)
        .text(QStringLiteral("B1"))
        .f32(-100.0f)
        .i32(1)
        .i32(1)
        .i32(1)
        .i32(2)
        .i32(0)
        .bytes();
}

// Builds the same set as smallSetRecord() spells out in bytes, so the two must be changed
// together. The second point is given no node, which the record shows as -1.
zlStgPointSet* smallSet()
{
    auto* set = new zlStgPointSet;
    set->partA = 1;
    set->partB = 2;
    set->allocatePoints(2);
    zlStgPoint a = zlMakeStgPoint(1, 2, 3, 0.5f, QStringLiteral("A1"));
    a.node = 7;
    set->setPoint(0, a);
    set->setPoint(1, zlMakeStgPoint(4, 5, 6, -100.0f, QStringLiteral("B1")));
    set->appendMaster(1);
    set->appendSlave(2);
    return set;
}

// Four points on a square, masters 1 and 2; the quadrangle gains masters 3 and 4 only in the
// work copies of the slave-value computation.
zlStgPointSet* squareSet()
{
    auto* set = new zlStgPointSet;
    set->partA = 0;
    set->partB = 2;
    set->allocatePoints(4);
    set->setPoint(0, zlMakeStgPoint(0, 0, 0, 1, QStringLiteral("A1")));
    set->setPoint(1, zlMakeStgPoint(2, 0, 0, 2, QStringLiteral("A2")));
    set->setPoint(2, zlMakeStgPoint(2, 2, 0, -100, QStringLiteral("B2")));
    set->setPoint(3, zlMakeStgPoint(0, 2, 0, -100, QStringLiteral("B1")));
    set->appendMaster(1);
    set->appendMaster(2);
    set->appendSlave(3);
    set->appendSlave(4);
    // The quadrangle comes after the masters because zlMakeStgQuad() asks the set which corners
    // are masters. Built earlier, it would have an empty master list.
    set->appendQuadrangle(zlMakeStgQuad(*set, 1, 2, 3, 4, 3));
    return set;
}

// The record and its visibility flag are added together, so that the two lists of the scene keep
// the same length and one index serves both.
void addSet(zlNetScene& scene, zlStgPointSet* set)
{
    scene.appendStencilRecord(set);
    scene.appendStencilFlag();
}

} // namespace

// The file is a set count followed by the records back to back. A scene without sets still writes
// a file, the 4 bytes of the count 0.
TEST(StencilSideFile, GoldenBytes)
{
    zlInitGapTestScene t;
    const QString empty = t.path(QStringLiteral("empty.bin"));
    ASSERT_TRUE(t.scene.writeStencilFile(zlOutsidePath(empty)));
    EXPECT_EQ(zlReadFileBytes(empty), zlByteBuilder().i32(0).bytes());

    addSet(t.scene, smallSet());
    const QString one = t.path(QStringLiteral("one.bin"));
    ASSERT_TRUE(t.scene.writeStencilFile(zlOutsidePath(one)));
    const QByteArray record = smallSetRecord();
    EXPECT_EQ(record.size(), 86);
    EXPECT_EQ(zlReadFileBytes(one), zlByteBuilder().i32(1).raw(record).bytes());
}

// Writes from one scene and reads into a fresh one, so whatever is found there came from the file
// or was computed on reading.
TEST(StencilSideFile, RoundTripRecomputesSlavesAndKeepsTheStoredMasterLists)
{
    zlInitGapTestScene t;
    addSet(t.scene, squareSet());
    addSet(t.scene, smallSet());
    // Set to 1 so that the flags of 0 after reading show that visibility is not carried by the
    // file.
    t.scene.stgPointSetVisible[0] = 1;
    const QString path = t.path(QStringLiteral("initGapStencil.bin"));
    ASSERT_TRUE(t.scene.writeStencilFile(zlOutsidePath(path)));

    zlInitGapTestScene u;
    ASSERT_EQ(u.scene.readStencilFile(path), 0);
    ASSERT_EQ(u.scene.stgPointSets.size(), 2u);
    EXPECT_EQ(u.scene.stgPointSetVisible, std::vector<uint8_t>({0, 0}));
    const zlStgPointSet& sq = *u.scene.stgPointSets[0];
    EXPECT_EQ(sq.partA, 0);
    EXPECT_EQ(sq.partB, 2);
    EXPECT_EQ(sq.masters, QVector<int>({1, 2}));
    EXPECT_EQ(sq.slaves, QVector<int>({3, 4}));
    ASSERT_EQ(sq.quadrangles.size(), 1);
    EXPECT_EQ(sq.quadrangles[0].number, 3);
    EXPECT_EQ(sq.quadrangles[0].masters, QVector<int>({1, 2}));
    EXPECT_EQ(sq.point(3).name, QStringLiteral("B1"));
    // Slave values recovered on reading: corners 3 and 4 lie across from masters 2 and 1.
    EXPECT_FLOAT_EQ(sq.point(2).value, 2.0f);
    EXPECT_FLOAT_EQ(sq.point(3).value, 1.0f);
    const zlStgPointSet& small = *u.scene.stgPointSets[1];
    EXPECT_EQ(small.point(0).node, 7);
    // This set has no quadrangle from which a slave value could be derived, so B1 keeps the stored
    // -100.
    EXPECT_EQ(small.point(1).value, -100.0f);

    // Reading again appends the sets again.
    ASSERT_EQ(u.scene.readStencilFile(path), 0);
    EXPECT_EQ(u.scene.stgPointSets.size(), 4u);
    EXPECT_EQ(u.scene.stgPointSetVisible.size(), 4u);
}

TEST(StencilSideFile, OnlyTheCountZeroReadsNoSet)
{
    zlInitGapTestScene t;
    EXPECT_EQ(t.scene.readStencilFile(t.write(QStringLiteral("zero.bin"), zlByteBuilder().i32(0).bytes())),
              0);
    EXPECT_TRUE(t.scene.stgPointSets.empty());
    // A file that is not there gives code 1, unlike the code 3 of a file with damaged contents,
    // and the message ends with the quoted path.
    EXPECT_EQ(t.scene.readStencilFile(t.path(QStringLiteral("missing.bin"))), 1);
    EXPECT_TRUE(zlErrorText(1).endsWith(QStringLiteral("missing.bin\"")));
}

// The damage sits mostly in the second record, after a first one that reads well. A reader that
// appended sets as it went would leave the first behind, so the unchanged list sizes show that a
// file is taken whole or not at all.
TEST(StencilSideFile, FilesCutShortOrImplausibleAppendNothing)
{
    const QByteArray good = zlByteBuilder().i32(2).raw(smallSetRecord()).raw(smallSetRecord()).bytes();
    auto patched = [&](int offset, int32_t value) {
        QByteArray b = good;
        const QByteArray v = zlByteBuilder().i32(value).bytes();
        // Four bytes replace four, so all later offsets stay valid and only the one field is
        // wrong.
        b.replace(offset, 4, v);
        return b;
    };
    // Offsets in the second record (which starts at 90): point count 98, first name length
    // 90 + 28 = 118, master count 90 + 66 = 156, the master number 160, quadrangle count 172.
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut in the second set", good.left(good.size() - 3)},
        {"set count past the end", patched(0, 3)},
        {"negative set count", patched(0, -1)},
        {"huge point count", patched(98, 1 << 28)},
        {"negative name length", patched(118, -5)},
        {"name length past the end", patched(118, 4000)},
        {"master count past the end", patched(156, 100)},
        {"master number 0", patched(160, 0)},
        {"master number beyond the points", patched(160, 3)},
        {"quadrangle count past the end", patched(172, 2)},
    };
    zlInitGapTestScene t;
    // The scene already holds one set, so the checks also cover that a refused file leaves earlier
    // sets and flags in place.
    addSet(t.scene, squareSet());
    for (const Case& c : cases) {
        const QString path = t.write(QStringLiteral("bad.bin"), c.bytes);
        EXPECT_EQ(t.scene.readStencilFile(path), 3) << c.what;
        EXPECT_EQ(t.scene.stgPointSets.size(), 1u) << c.what;
        EXPECT_EQ(t.scene.stgPointSetVisible.size(), 1u) << c.what;
    }
    // A value that is not finite, and bytes after the last set, with the words of the refusal: the
    // first set's first point has its x at byte 4 + 12 + 4 = 20.
    const struct {
        // The @ in the expected words stands for the quoted path of the file, which is known only
        // when the test runs.
        const char* what;
        QByteArray bytes;
        const char* words;
    } damaged[] = {
        {"nan as an x", QByteArray(good).replace(20, 4, QByteArray::fromHex("0000c07f")),
         "byte 20 of @, field x: nan is not a finite number"},
        {"inf as an x", QByteArray(good).replace(20, 4, QByteArray::fromHex("000080ff")),
         "byte 20 of @, field x: -inf is not a finite number"},
        {"bytes after the last set (4 + 2 x 86 bytes)", good + "ab",
         "byte 176 of @: 2 bytes follow its last point set"},
    };
    for (const auto& d : damaged) {
        const QString path = t.write(QStringLiteral("bad.bin"), d.bytes);
        EXPECT_EQ(t.scene.readStencilFile(path), 3) << d.what;
        EXPECT_EQ(zlErrorFileName(), path) << d.what;
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(d.words).replace('@', "\"" + path + "\"")) << d.what;
        EXPECT_EQ(t.scene.stgPointSets.size(), 1u) << d.what;
    }
    // After all the refusals the same scene still reads the undamaged file: its one set and the
    // two of the file make 3.
    EXPECT_EQ(t.scene.readStencilFile(t.write(QStringLiteral("good.bin"), good)), 0);
    EXPECT_EQ(t.scene.stgPointSets.size(), 3u);
}

TEST(StencilSideFile, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft)
{
    zlInitGapTestScene t;
    addSet(t.scene, smallSet());
    // The folders of this path do not exist, and writing reports failure instead of creating them.
    EXPECT_FALSE(t.scene.writeStencilFile(zlOutsidePath(t.path(QStringLiteral("no/such/folder/x.bin")))));
    // A disk that fills during the write, at its start or part-way, leaves the old file whole.
    const QString path = t.path(QStringLiteral("stencil.bin"));
    ASSERT_TRUE(t.scene.writeStencilFile(zlOutsidePath(path)));
    const QByteArray old = zlReadFileBytes(path);
    // The second set makes the new contents differ from the old: 176 bytes against 90. Without it
    // a write that wrongly replaced the file could go unnoticed.
    addSet(t.scene, smallSet());
    // The limits stop the write before the first byte, after the set count, and after the first
    // record, since 4 + 86 = 90.
    for (const int limit : {0, 4, 90}) {
        {
            // The limit applies only inside this block, so that it is lifted before the file is
            // read back and the next round begins.
            zlFileSizeLimit full(static_cast<rlim_t>(limit));
            EXPECT_FALSE(t.scene.writeStencilFile(zlOutsidePath(path))) << limit;
        }
        EXPECT_EQ(zlReadFileBytes(path), old) << limit;
        // Hidden files are listed as well, so a partly written temporary file left beside the old
        // one would show up here.
        EXPECT_EQ(QDir(t.path(QString())).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"stencil.bin"}));
    }
}
