// Stage records: golden bytes, round trips, and cut or spoiled files.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/binary_stream.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <climits>
#include <cstring>
#include <memory>

namespace
{

// These tests pin the binary record of a stage and the behaviour of its term list. RecordBytes
// spells out by hand the bytes that the fill functions' stages should produce, so writing and
// reading are each checked against an independent layout and not only against each other. The
// record tests then shorten those bytes, overwrite their counts or build faulty records, and
// expect the read to fail. The last tests work on stages in memory: hole clearance records, copied
// terms and values taken over from library fasteners.
zlV3d v(float x, float y, float z)
{
    return zlV3d(x, y, z);
}

// Little-endian record bytes built by hand, with the offsets of every count and length kept so
// that tests can spoil them.
class RecordBytes
{
  public:
    RecordBytes& byte(char c)
    {
        bytes.append(c);
        return *this;
    }
    RecordBytes& i32(int32_t value)
    {
        // Shifting an unsigned value keeps negative numbers well defined: -1 becomes the four
        // bytes ff ff ff ff.
        const uint32_t u = static_cast<uint32_t>(value);
        for (int k = 0; k < 4; ++k)
            bytes.append(static_cast<char>((u >> (8 * k)) & 0xff));
        return *this;
    }
    RecordBytes& count(int32_t value)
    {
        // The offset is taken before the value is appended, so it points at the count's first
        // byte, which is where SpoiledCountsFail starts overwriting.
        counts.append(bytes.size());
        return i32(value);
    }
    RecordBytes& f32(float value)
    {
        int32_t bits;
        // The float's bit pattern is copied, not its value converted: 1.0f gives 0x3f800000,
        // stored as 00 00 80 3f.
        std::memcpy(&bits, &value, 4);
        return i32(bits);
    }
    RecordBytes& vec(const zlV3d& p) { return f32(p.x).f32(p.y).f32(p.z); }
    RecordBytes& text(const char* s)
    {
        // The length leaves out the closing zero byte, which is still written: "S1" takes 4 + 2 +
        // 1 = 7 bytes and an empty text takes 5. The length is registered as a count, so it gets
        // spoiled too.
        count(static_cast<int32_t>(std::strlen(s)));
        bytes.append(s);
        bytes.append('\0');
        return *this;
    }
    // Type, name, normal (0, 0, 1), pivot, sub-area and the parts with their positions.
    RecordBytes& base(int32_t type, const char* name, const zlV3d& pivot, int32_t subArea,
                      const QVector<int32_t>& parts)
    {
        // Each part is written whole, index then start then end, not as three separate arrays. The
        // positions follow from the part number by the same formula as in setParts, so the two
        // must change together. A call registers two counts, the name length and the part count.
        i32(type).text(name).vec(v(0, 0, 1)).vec(pivot).i32(subArea).count(parts.size());
        for (int p : parts)
            i32(p).vec(v(float(p), 0, 0)).vec(v(float(p), 0, 1));
        return *this;
    }

    QByteArray bytes;
    QVector<int> counts;
};

void setParts(zlThroughConnectionTerm& term, const QVector<int32_t>& parts)
{
    // The indices are replaced but the positions are appended, so the term must have no positions
    // yet, or the lists no longer match. Part 3 gets start (3, 0, 0) and end (3, 0, 1).
    term.partIndices = parts;
    for (int p : parts) {
        term.startPositions.append(v(float(p), 0, 0));
        term.endPositions.append(v(float(p), 0, 1));
    }
}

QByteArray recordOf(const zlStage& stage)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(stage.write(&buffer));
    return buffer.data();
}

bool readRecord(const QByteArray& bytes, zlStage& stage, qint64* left = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, QString());
    const bool ok = stage.read(in);
    // The unread byte count is reported for a failed read as well; a successful read of an exact
    // record should leave 0.
    if (left)
        *left = buffer.bytesAvailable();
    return ok;
}

// A stage of one two-part clamp.
void fillClampStage(zlStage& stage)
{
    // Each stored value here is repeated in clampStageBytes, and again in fillMixedStage; a change
    // to one needs the same change in the others.
    stage.name = "S1";
    stage.current = true;
    auto* clamp = new zlClampTerm;
    clamp->name = "Clamp01";
    clamp->pivotPosition = v(1, 2, 3);
    clamp->subAreaIndex = 4;
    setParts(*clamp, {3, 5});
    clamp->forces = {v(0, 0, 10), v(0, 0, -10)};
    clamp->result = 7.5f;
    clamp->thickness = 2.0f;
    clamp->index = 9; // not stored
    stage.addTerm(clamp);
    stage.partIndices = {3, 5};
    stage.setGravityFileName("g.txt");
    stage.gravity = v(0, 0, -9.81f);
}

RecordBytes clampStageBytes()
{
    // The order is current flag, name, term count, the terms, part count with indices, gravity
    // file name and gravity vector. A clamp's own data follow its base: a force count, the force
    // vectors, result and thickness.
    RecordBytes r;
    r.byte(1).text("S1").count(1);
    r.base(2, "Clamp01", v(1, 2, 3), 4, {3, 5})
        .count(2)
        .vec(v(0, 0, 10))
        .vec(v(0, 0, -10))
        .f32(7.5f)
        .f32(2.0f);
    r.count(2).i32(3).i32(5).text("g.txt").vec(v(0, 0, -9.81f));
    return r;
}

// A stage holding one term of every kind a stage keeps, with the bytes it is written as.
void fillMixedStage(zlStage& stage, RecordBytes& r)
{
    fillClampStage(stage);
    r = clampStageBytes();
    // The term count stands ahead of the terms, so the record is started afresh with 6 in place of
    // 1. Bytes and offsets are emptied together, because old offsets would point into the wrong
    // record.
    r.bytes.clear();
    r.counts.clear();
    r.byte(1).text("S1").count(6);
    r.base(2, "Clamp01", v(1, 2, 3), 4, {3, 5})
        .count(2)
        .vec(v(0, 0, 10))
        .vec(v(0, 0, -10))
        .f32(7.5f)
        .f32(2.0f);

    auto* fastener = new zlFastenerTerm;
    fastener->name = "F";
    setParts(*fastener, {1});
    fastener->forceZ = 500.0f;
    fastener->result = 0.25f;
    fastener->length = 20.0f;
    fastener->thickness = 3.0f;
    fastener->diameter = 4.8f;
    fastener->holeIndex = 7;
    fastener->color = 0xff102030u;
    stage.addTerm(fastener);
    // After the base come the force's x, y and z, result, length, thickness, diameter and hole
    // index, then the colour as one integer. The pivot (0, 0, 0) and sub-area -1 are defaults the
    // test leaves alone.
    r.base(1, "F", v(0, 0, 0), -1, {1}).f32(0).f32(0).f32(500).f32(0.25f).f32(20).f32(3).f32(4.8f).i32(7);
    r.i32(static_cast<int32_t>(0xff102030u));

    auto* drill = new zlDrillTerm;
    drill->name = "D";
    setParts(*drill, {1, 2});
    drill->normalForces = {-25.0f, 0.0f};
    drill->holeIndex = 8;
    stage.addTerm(drill);
    // A drill stores a counted list of normal forces where a fastener has its force vector, and it
    // has no colour. The 0, 10, 0 and 1 after the forces are the untouched result, length,
    // thickness and diameter.
    r.base(4, "D", v(0, 0, 0), -1, {1, 2}).count(2).f32(-25).f32(0).f32(0).f32(10).f32(0).f32(1).i32(8);

    auto* probe = new zlProbeTerm;
    probe->name = "";
    stage.addTerm(probe);
    // A probe is nothing but its base: neither its result nor any part is in these bytes.
    r.base(3, "", v(0, 0, 0), -1, {});

    auto* blackFix = new zlBlackFixTerm;
    blackFix->name = "B";
    blackFix->holeIndex = 2;
    blackFix->color = 0xff000000u;
    stage.addTerm(blackFix);
    r.base(6, "B", v(0, 0, 0), -1, {}).f32(0).f32(0).f32(0).f32(0).f32(10).f32(0).f32(1).i32(2);
    r.i32(static_cast<int32_t>(0xff000000u));

    auto* rivet = new zlRivetTerm;
    rivet->name = "R";
    setParts(*rivet, {2});
    rivet->forceX = 1.0f;
    stage.addTerm(rivet);
    // Hole index -1 and the colour on the next line are the rivet's defaults, so this record also
    // pins those.
    r.base(0, "R", v(0, 0, 0), -1, {2}).f32(1).f32(0).f32(0).f32(0).f32(10).f32(0).f32(1).i32(-1);
    r.i32(static_cast<int32_t>(0xffaaaa1fu));

    r.count(2).i32(3).i32(5).text("g.txt").vec(v(0, 0, -9.81f));
}

} // namespace

TEST(StageRecord, TwoPartClampGoldenBytesAndRoundTrip)
{
    zlStage stage;
    fillClampStage(stage);
    EXPECT_EQ(recordOf(stage), clampStageBytes().bytes);

    zlStage back;
    // Starting from -1 shows that the 0 expected below was really set by the read.
    qint64 left = -1;
    ASSERT_TRUE(readRecord(clampStageBytes().bytes, back, &left));
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(back.current);
    EXPECT_EQ(back.name, "S1");
    EXPECT_EQ(back.partIndices, (QVector<int32_t>{3, 5}));
    EXPECT_EQ(back.gravityFileName(), "g.txt");
    EXPECT_EQ(back.gravity, v(0, 0, -9.81f));
    ASSERT_EQ(back.termCount(), 1);
    auto* clamp = dynamic_cast<zlClampTerm*>(back.termAt(0));
    ASSERT_TRUE(clamp);
    EXPECT_EQ(clamp->name, "Clamp01");
    EXPECT_EQ(clamp->pivotPosition, v(1, 2, 3));
    EXPECT_EQ(clamp->subAreaIndex, 4);
    EXPECT_EQ(clamp->partIndices, (QVector<int32_t>{3, 5}));
    EXPECT_EQ(clamp->startPositions, (QVector<zlV3d>{v(3, 0, 0), v(5, 0, 0)}));
    EXPECT_EQ(clamp->endPositions, (QVector<zlV3d>{v(3, 0, 1), v(5, 0, 1)}));
    EXPECT_EQ(clamp->forces, (QVector<zlV3d>{v(0, 0, 10), v(0, 0, -10)}));
    EXPECT_EQ(clamp->result, 7.5f);
    EXPECT_EQ(clamp->thickness, 2.0f);
    EXPECT_EQ(clamp->index, -1);
    // A clamp has no hole, so reading it creates no clearance record.
    EXPECT_TRUE(back.holeClearances().isEmpty());
}

TEST(StageRecord, EveryKindGoldenBytesAndRoundTrip)
{
    zlStage stage;
    RecordBytes expected;
    fillMixedStage(stage, expected);
    // Assert, not expect: if the written bytes differ from the expected ones, the comparison after
    // the read has no sound basis.
    ASSERT_EQ(recordOf(stage), expected.bytes);

    zlStage back;
    ASSERT_TRUE(readRecord(expected.bytes, back));
    ASSERT_EQ(back.termCount(), 6);
    stage.termAt(0)->index = -1; // the only base field not stored
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.termAt(i)->type, stage.termAt(i)->type);
        EXPECT_TRUE(back.termAt(i)->equals(*stage.termAt(i))) << i;
    }
    auto* fastener = static_cast<zlFixtureTerm*>(back.termAt(1));
    EXPECT_EQ(fastener->forceN, 500.0f); // recomputed along the normal
    EXPECT_EQ(fastener->color, 0xff102030u);
    EXPECT_EQ(fastener->diameter, 4.8f);
    auto* drill = static_cast<zlDrillTerm*>(back.termAt(2));
    EXPECT_EQ(drill->normalForces, (QVector<float>{-25.0f, 0.0f}));
    EXPECT_EQ(drill->forceN, 0.0f);
    // The drill record carries no colour, so the reader leaves the default in place.
    EXPECT_EQ(drill->color, 0xffaaaa1fu);
    // The result is not stored, so a probe read back holds its initial value.
    EXPECT_EQ(static_cast<zlProbeTerm*>(back.termAt(3))->result, 3.4e38f);
    // Rivet, fastener and drill each got a clearance record.
    ASSERT_EQ(back.holeClearances().size(), 3);
    // The records follow term order: fastener, drill, rivet. The black fix has hole index 2 but
    // gets none, while the rivet gets one even with hole index -1.
    EXPECT_EQ(back.holeClearances()[0]->hole, 7);
    EXPECT_EQ(back.holeClearances()[1]->hole, 8);
    EXPECT_EQ(back.holeClearances()[2]->hole, -1);
}

TEST(StageRecord, CutAtEveryByteFails)
{
    zlStage stage;
    RecordBytes record;
    fillMixedStage(stage, record);
    // The full length is left out because it reads successfully. Cuts inside the closing gravity
    // vector must fail too, so no trailing field is optional.
    for (int cut = 0; cut < record.bytes.size(); ++cut) {
        // A fresh stage for each cut keeps whatever a failed read left behind out of the next one.
        auto partial = std::make_unique<zlStage>();
        EXPECT_FALSE(readRecord(record.bytes.left(cut), *partial)) << cut;
    }
}

TEST(StageRecord, SpoiledCountsFail)
{
    zlStage stage;
    RecordBytes record;
    fillMixedStage(stage, record);
    // Stage name, terms, 6 term names, 6 part counts, clamp and drill counts, parts, gravity.
    ASSERT_EQ(record.counts.size(), 18);
    for (int offset : record.counts) {
        for (int32_t bad : {-1, INT_MAX}) {
            // Working on a new copy each time means exactly one count is wrong per read; INT_MAX
            // is written as ff ff ff 7f.
            QByteArray bytes = record.bytes;
            for (int k = 0; k < 4; ++k)
                bytes[offset + k] = static_cast<char>((static_cast<uint32_t>(bad) >> (8 * k)) & 0xff);
            auto partial = std::make_unique<zlStage>();
            EXPECT_FALSE(readRecord(bytes, *partial)) << offset << " " << bad;
        }
    }
}

TEST(StageRecord, BadTermRecordsFail)
{
    // A term code that no stage holds, after a good term.
    for (int32_t code : {5, 7, -1, 100}) {
        RecordBytes r;
        r.byte(0).text("S").count(2).base(3, "P", v(0, 0, 0), -1, {}).i32(code);
        // mid(4) drops the probe's own type, so the code written just before takes its place. The
        // rest of the term stays well formed, which leaves the code as the only reason to fail.
        r.bytes += RecordBytes().base(3, "Q", v(0, 0, 0), -1, {}).bytes.mid(4);
        r.count(0).text("").vec(v(0, 0, 0));
        zlStage stage;
        EXPECT_FALSE(readRecord(r.bytes, stage)) << code;
    }

    // A clamp without parts, and so a force count 0.
    RecordBytes clamp;
    // The force count agrees with the part count here, so it is the empty clamp itself that is
    // refused; a probe without parts is read without complaint.
    clamp.byte(0).text("S").count(1).base(2, "C", v(0, 0, 0), -1, {}).count(0).f32(0).f32(0);
    clamp.count(0).text("").vec(v(0, 0, 0));
    zlStage clampStage;
    EXPECT_FALSE(readRecord(clamp.bytes, clampStage));

    // A clamp with fewer forces than parts is fine.
    RecordBytes fewer;
    fewer.byte(0)
        .text("S")
        .count(1)
        .base(2, "C", v(0, 0, 0), -1, {1, 2})
        .count(1)
        .vec(v(1, 1, 1))
        .f32(0)
        .f32(0);
    fewer.count(0).text("").vec(v(0, 0, 0));
    zlStage fewerStage;
    ASSERT_TRUE(readRecord(fewer.bytes, fewerStage));
    EXPECT_EQ(static_cast<zlClampTerm*>(fewerStage.termAt(0))->forces.size(), 1);

    // Drill force counts above and below the part count.
    for (int32_t n : {0, 1, 2}) {
        RecordBytes drill;
        drill.byte(0).text("S").count(1).base(4, "D", v(0, 0, 0), -1, {4}).count(n);
        for (int k = 0; k < n; ++k)
            drill.f32(5);
        drill.f32(0).f32(10).f32(0).f32(1).i32(0);
        drill.count(0).text("").vec(v(0, 0, 0));
        zlStage drillStage;
        // The drill has one part: 0 or 1 forces are accepted and 2 are refused, although the bytes
        // are otherwise complete.
        EXPECT_EQ(readRecord(drill.bytes, drillStage), n <= 1) << n;
    }
}

TEST(StageRecord, GravityNameLengthZeroClearsTheVector)
{
    RecordBytes r;
    // The two zero counts are the terms and the parts. The vector is present in the record even
    // without a file name, and its (1, 2, 3) must be read past and then dropped.
    r.byte(0).text("S").count(0).count(0).text("").vec(v(1, 2, 3));
    zlStage stage;
    ASSERT_TRUE(readRecord(r.bytes, stage));
    EXPECT_TRUE(stage.gravityFileName().isEmpty());
    EXPECT_EQ(stage.gravity, v(0, 0, 0));
    EXPECT_FALSE(stage.current);
    EXPECT_EQ(stage.termCount(), 0);
}

TEST(Stage, HoleClearanceRecordsFollowAddAndRemove)
{
    zlStage stage;
    stage.addTerm(new zlProbeTerm);
    stage.addTerm(new zlClampTerm);
    EXPECT_TRUE(stage.holeClearances().isEmpty());

    auto* first = new zlFastenerTerm;
    first->holeIndex = 7;
    stage.addTerm(first);
    ASSERT_EQ(stage.holeClearances().size(), 1);
    const zlHoleClearance* record = stage.findHoleClearance(7);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->hole, 7);
    EXPECT_EQ(record->shift1, 0.0);
    EXPECT_EQ(record->shift2, 0.0);
    // These are the values a new record starts with, before anything has been set for the hole.
    EXPECT_EQ(record->clearance, 1000.0);
    EXPECT_TRUE(record->sliding);
    EXPECT_EQ(stage.findHoleClearance(8), nullptr);

    stage.removeTerm(2);
    EXPECT_TRUE(stage.holeClearances().isEmpty());
    EXPECT_EQ(stage.termCount(), 2);

    // Two fasteners in hole 7: removing one removes only the first record.
    auto* a = new zlFastenerTerm;
    a->holeIndex = 7;
    auto* b = new zlRivetTerm;
    b->holeIndex = 7;
    auto* drill = new zlDrillTerm;
    drill->holeIndex = 3;
    stage.addTerm(a);
    stage.addTerm(drill);
    stage.addTerm(b);
    ASSERT_EQ(stage.holeClearances().size(), 3);
    // The flag marks the record that came with the first fastener, so the check after the removal
    // can tell which of the two records for hole 7 is left.
    stage.holeClearances()[0]->sliding = false;
    // The terms are now probe, clamp, a, drill, b at positions 0 to 4, and the records are for
    // holes 7, 3, 7. Removal goes by hole number and takes the first match, so removing the rivet
    // drops the marked record and leaves 3, 7.
    stage.removeTerm(4); // the rivet
    ASSERT_EQ(stage.holeClearances().size(), 2);
    EXPECT_EQ(stage.holeClearances()[0]->hole, 3);
    EXPECT_EQ(stage.holeClearances()[1]->hole, 7);
    EXPECT_TRUE(stage.holeClearances()[1]->sliding);

    // Positions outside the list change nothing.
    stage.removeTerm(-1);
    stage.removeTerm(stage.termCount());
    // Five terms less the rivet; -1 and the count itself both lie just outside the list.
    EXPECT_EQ(stage.termCount(), 4);

    auto* inserted = new zlFastenerTerm;
    inserted->holeIndex = 11;
    stage.insertTerm(1, inserted);
    EXPECT_EQ(stage.termAt(1), inserted);
    EXPECT_TRUE(stage.findHoleClearance(11));

    // Only the records go: the four terms and the inserted one are still there.
    stage.clearHoleRecords();
    EXPECT_TRUE(stage.holeClearances().isEmpty());
    EXPECT_EQ(stage.termCount(), 5);
    stage.clearTerms();
    EXPECT_EQ(stage.termCount(), 0);
}

TEST(Stage, CopyTermsKeepsKindsAndBlackFixValues)
{
    zlStage source;
    RecordBytes unused;
    fillMixedStage(source, unused);
    zlStage copy;
    auto* old = new zlFastenerTerm;
    old->holeIndex = 42;
    copy.addTerm(old);
    // The copy's own fastener is replaced, as the equal term counts show, yet its clearance record
    // for hole 42 survives ahead of the new ones.
    copy.copyTermsFrom(source.terms());
    ASSERT_EQ(copy.termCount(), source.termCount());
    for (int i = 0; i < copy.termCount(); ++i) {
        // Different pointers prove that the terms are duplicated and not shared between the two
        // stages.
        EXPECT_NE(copy.termAt(i), source.termAt(i));
        // The exact dynamic type must survive, or the static cast to zlBlackFixTerm below would be
        // invalid.
        EXPECT_EQ(typeid(*copy.termAt(i)), typeid(*source.termAt(i))) << i;
        EXPECT_TRUE(copy.termAt(i)->equals(*source.termAt(i))) << i;
    }
    auto* blackFix = static_cast<zlBlackFixTerm*>(copy.termAt(4));
    EXPECT_EQ(blackFix->name, "B");
    EXPECT_EQ(blackFix->holeIndex, 2);
    // The old record stays; the rivet, fastener and drill add theirs.
    ASSERT_EQ(copy.holeClearances().size(), 4);
    EXPECT_EQ(copy.holeClearances()[0]->hole, 42);
}

TEST(Stage, ApplyLibraryFasteners)
{
    zlFastenerTerm datum;
    datum.name = "DATUM";
    datum.diameter = 10.0f;
    datum.forceN = 650.0f;
    datum.color = 0xffff0000u;
    // A second entry with the same name but diameter 99 shows that the first match wins, since the
    // stage's fastener ends up with 10.
    zlFastenerTerm later = datum;
    later.diameter = 99.0f;
    const QVector<zlFixtureTerm*> entries = {&datum, &later};

    zlStage stage;
    auto* up = new zlFastenerTerm;
    up->name = "DATUM";
    auto* sideways = new zlFastenerTerm;
    sideways->name = "DATUM";
    // A normal along y shows that the library's force is laid along each term's own normal: 650
    // becomes (0, 650, 0) here and (0, 0, 650) for the fastener with the default normal.
    sideways->normal = v(0, 1, 0);
    auto* rivet = new zlRivetTerm;
    rivet->name = "DATUM";
    auto* other = new zlFastenerTerm;
    other->name = "datum";
    // The casts give the braced list a single element type; with three different pointer types it
    // could not be deduced.
    for (zlThroughConnectionTerm* t :
         {static_cast<zlThroughConnectionTerm*>(up), static_cast<zlThroughConnectionTerm*>(sideways),
          static_cast<zlThroughConnectionTerm*>(rivet), static_cast<zlThroughConnectionTerm*>(other)})
        stage.addTerm(t);
    stage.applyLibraryFasteners(entries);

    EXPECT_EQ(v(up->forceX, up->forceY, up->forceZ), v(0, 0, 650));
    EXPECT_EQ(up->forceN, 650.0f);
    EXPECT_EQ(up->diameter, 10.0f);
    EXPECT_EQ(up->color, 0xffff0000u);
    EXPECT_EQ(v(sideways->forceX, sideways->forceY, sideways->forceZ), v(0, 650, 0));
    // The rivet has the matching name but is not a fastener, so it keeps its defaults.
    EXPECT_EQ(rivet->diameter, 1.0f);
    EXPECT_EQ(rivet->forceZ, 0.0f);
    EXPECT_EQ(rivet->color, 0xffaaaa1fu);
    // Names are compared with case, so "datum" does not match "DATUM" and this fastener stays as
    // created.
    EXPECT_EQ(other->diameter, 1.0f);
    EXPECT_EQ(other->forceN, 0.0f);
}
