// Monitor points: kinds, texts, the binary record, the set and the monitor matrix reader.
#include "byte_builder.h"
#include "test_files.h"

#include "calc/monitor_points.h"
#include "foundation/message_tables.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <random>
#include <typeinfo>

// Checks monitor points, from the six kinds up to the files that list them. The first tests fill a
// zlMonitorPointSet by hand: addNew appends a point, at reaches it by place and findByName by
// name, and one test writes a single point to a buffer and reads it back. The MonitorMatrix tests
// build whole files with monitorBinary and monitorText, write them to a temporary folder and pass
// the path to readMatrixFile, which adds points or updates those already in the set by name. It
// returns 0 for a file it took, 1 for a missing file or list entry and 3 for refused content.
TEST(MonitorPoints, KindsClassesAndComponentNumbers)
{
    struct Case {
        int kind;
        const char* name;
        int components;
        const std::type_info& type;
    } cases[] = {
        {0, "MP_NODE", 12, typeid(zlMonitorPointNode)}, {1, "MP_3D", 40, typeid(zlMonitorPoint3D)},
        {2, "MP_2D", 28, typeid(zlMonitorPoint2D)},     {3, "MP_ROD", 4, typeid(zlMonitorPointRod)},
        {4, "MP_BAR", 10, typeid(zlMonitorPointBar)},   {5, "MP_BEAM", 8, typeid(zlMonitorPointBeam)},
    };
    zlMonitorPointSet set;
    for (const Case& c : cases) {
        EXPECT_EQ(zlMonitorKindName(c.kind), c.name);
        EXPECT_EQ(zlMonitorComponentCounts[c.kind], c.components);
        // ASSERT, because the lines below dereference the point just added at size() - 1.
        ASSERT_EQ(set.addNew(c.kind), 0);
        zlMonitorPointBase* p = set.at(set.size() - 1);
        EXPECT_EQ(typeid(*p), c.type);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->name, "NA");
        EXPECT_EQ(p->id, -1);
        EXPECT_TRUE(p->coefficients.isEmpty());
        EXPECT_EQ(p->selected, 0);
        EXPECT_EQ(p->partIndex, -1);
        EXPECT_EQ(p->position.x, 0.0f);
        EXPECT_EQ(p->componentCount, c.components);
        EXPECT_EQ(p->nodeCount, -1);
        // ASSERT again, since the loop below indexes values by the expected count. fillComponents
        // gives each component its own index as its value, so a rod holds 0, 1, 2, 3.
        ASSERT_EQ(p->values.size(), static_cast<std::size_t>(c.components));
        p->fillComponents();
        for (int i = 0; i < c.components; ++i)
            EXPECT_EQ(p->values[i], static_cast<float>(i));
    }
    EXPECT_EQ(set.size(), 6);
    // 6 is one past the last kind and -1 one before the first. Both must return the error code and
    // leave the set at its six points.
    EXPECT_EQ(set.addNew(6), zlMonitorUnknownKind);
    EXPECT_EQ(set.addNew(-1), zlMonitorUnknownKind);
    EXPECT_EQ(set.size(), 6);
    EXPECT_EQ(zlMonitorKindName(6), "");
    set.clear();
    EXPECT_EQ(set.size(), 0);
}

TEST(MonitorPoints, FindByNameTakesTheEarlierPoint)
{
    zlMonitorPointSet set;
    // The order gives place 0 the name "P2" and places 1 and 2 the name "P1", so a search for "P1"
    // has two candidates and must return place 1. The match is case sensitive: "p1" finds no
    // point.
    for (int kind : {3, 0, 1}) {
        set.addNew(kind);
        set.at(set.size() - 1)->name = kind == 3 ? "P2" : "P1";
    }
    EXPECT_EQ(set.findByName("P1"), set.at(1));
    EXPECT_EQ(set.findByName("P2"), set.at(0));
    EXPECT_EQ(set.findByName("p1"), nullptr);
    EXPECT_EQ(set.findByName("P3"), nullptr);
}

TEST(MonitorPoints, ComponentTexts)
{
    // The texts are compared exactly, with the trailing blank of some and the two spellings
    // "Mises" (kind 1) and "Misses" (kind 2). Beam texts are the bar texts shifted by two: bar
    // index 2 equals beam index 0, bar 9 equals beam 7. An unknown kind, or index 4 of a rod with
    // its four components, gives an empty text.
    struct Case {
        int kind, index;
        const char* text;
    } cases[] = {
        {0, 0, "Translation in global x direction"},
        {0, 11, "Moment about global Oz axis"},
        {1, 0, "xx stress component "},
        {1, 5, "yz stress component "},
        {1, 19, "Von Mises stress"},
        {1, 20, "xx strain component"},
        {1, 39, "Von Mises strain"},
        {2, 6, "Von Misses stress A"},
        {2, 14, "xx stress component on B"},
        {2, 27, "Von Misses strain B"},
        {3, 3, "Torsional strain component"},
        {4, 0, "Axial force"},
        {4, 1, "Axial strain"},
        {4, 2, "Maximum of normal stress component in A"},
        {5, 0, "Maximum of normal stress component in A"},
        {4, 9, "Minimum of normal strain component in B"},
        {5, 7, "Minimum of normal strain component in B"},
        {9, 0, ""},
        {-1, 0, ""},
        {3, 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zlMonitorComponentDescription(c.kind, c.index), c.text) << c.kind << " " << c.index;
}

// The record is kind, id, a 32-byte name, the coefficient count with its floats, one byte for
// selected, the part index and the values. The values carry no count of their own, so the reader
// has to know it otherwise; here both points are rods with four. The total is 4 + 4 + 32 + 4 + 8 +
// 1 + 4 + 16 = 73 bytes.
TEST(MonitorPoints, BinaryRecordBytes)
{
    zlMonitorPointSet set;
    set.addNew(zlMP_ROD);
    zlMonitorPointBase& p = *set.at(0);
    p.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"; // 40 characters
    p.id = 12;
    p.coefficients = {1.5f, -2.0f};
    p.selected = 1;
    p.partIndex = 3;
    p.position = zlV3d(9, 9, 9); // not part of the record
    p.nodeCount = 7;
    p.values = {0.5f, 1.0f, 2.0f, 4.0f};

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    p.writeBinary(buffer);
    // The name field keeps at most 31 characters and a closing zero byte: the 40-character name
    // ends at "01234" and byte 31 stays zero.
    QByteArray name(32, '\0');
    name.replace(0, 31, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    const QByteArray expected = zlByteBuilder()
                                    .i32(3)
                                    .i32(12)
                                    .raw(name)
                                    .i32(2)
                                    .f32(1.5f)
                                    .f32(-2.0f)
                                    .byte(1)
                                    .i32(3)
                                    .f32(0.5f)
                                    .f32(1.0f)
                                    .f32(2.0f)
                                    .f32(4.0f)
                                    .bytes();
    EXPECT_EQ(buffer.data(), expected);

    // p refers to a point inside the set and is used again below, so adding a point must not move
    // the ones already there.
    set.addNew(zlMP_ROD);
    zlMonitorPointBase& q = *set.at(1);
    QBuffer in(&buffer.buffer());
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(q.readBinary(in));
    EXPECT_EQ(q.kind, 3);
    EXPECT_EQ(q.id, 12);
    EXPECT_EQ(q.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(q.coefficients, p.coefficients);
    EXPECT_EQ(q.selected, 1);
    EXPECT_EQ(q.partIndex, 3);
    EXPECT_EQ(q.values, p.values);
    // nodeCount was 7 in p but is not in the record, so q still has the -1 of a new point.
    EXPECT_EQ(q.nodeCount, -1);

    // Each proper prefix, from 0 to 72 bytes, must fail. A new rod takes each one, so that a
    // partly filled point cannot influence the next read.
    for (int length = 0; length < expected.size(); ++length) {
        QByteArray cut = expected.left(length);
        QBuffer part(&cut);
        part.open(QIODevice::ReadOnly);
        set.addNew(zlMP_ROD);
        EXPECT_FALSE(set.at(set.size() - 1)->readBinary(part)) << length;
    }
    // A coefficient count beyond the record is refused before anything is allocated.
    QByteArray huge = zlByteBuilder().i32(3).i32(1).raw(QByteArray(32, 'x')).i32(1 << 30).bytes();
    QBuffer hugeIn(&huge);
    hugeIn.open(QIODevice::ReadOnly);
    // A refused record may already have changed the point: the name comes before the count and is
    // kept, as the next line shows. Callers cannot take false to mean that the point is as it was.
    EXPECT_FALSE(q.readBinary(hugeIn));
    EXPECT_EQ(q.name, QString(32, 'x')) << "a name field without a zero byte is taken whole";
}

namespace
{

// A binary monitor file of N = 2 nodes: one node point "N1" and two rod points "R1", "R2",
// P = 2 parameters each, coefficients 0.5 k + base.
QByteArray monitorBinary(const char* firstKind = "MP_NODE")
{
    zlByteBuilder b;
    // The header holds the node count and the number the text form calls numDOF. With 2 nodes and
    // 2 parameters each point carries 2 x 2 = 4 coefficients, hence the loops to 4 below.
    b.i32(2).i32(1);
    // A section is the kind's name, the point count and, only when that count is not 0, the
    // parameter count. The kind name can be replaced to get a file whose first section is wrong.
    b.text(firstKind).i32(1).i32(2);
    // A point is its name, three position floats, the part index and then its coefficients.
    b.text("N1").f32(1).f32(2).f32(3).i32(0);
    for (int k = 0; k < 4; ++k)
        b.f32(0.5f * k);
    // Kinds without points still have their section, in the order of the kind numbers, but no
    // parameter count follows the 0.
    b.text("MP_3D").i32(0);
    b.text("MP_2D").i32(0);
    b.text("MP_ROD").i32(2).i32(2);
    b.text("R1").f32(-1).f32(0).f32(0.25f).i32(1);
    for (int k = 0; k < 4; ++k)
        b.f32(10 + 0.5f * k);
    b.text("R2").f32(4).f32(5).f32(6).i32(2);
    for (int k = 0; k < 4; ++k)
        b.f32(20 + 0.5f * k);
    b.text("MP_BAR").i32(0);
    b.text("MP_BEAM").i32(0);
    return b.bytes();
}

// The same file in the text form.
QByteArray monitorText(const char* dofKey = "numDOF")
{
    QByteArray t = "CalcNetNumNodes = 2\r\n";
    t += dofKey;
    t += " = 1\r\n"
         "type MP_NODE count 1 params 2\r\n"
         "name N1 pos 1, 2, 3 part 0\r\n0 0.5 1 1.5\r\n"
         "type MP_3D count 0\r\ntype MP_2D count 0\r\n"
         "type MP_ROD count 2 params 2\r\n"
         "name R1 pos -1 0 0.25 part 1\r\n10 10.5 11 11.5\r\n"
         "name R2 pos 4 5 6 part 2\r\n20 20.5 21 21.5\r\n"
         "type MP_BAR count 0\r\n"
         "type MP_BEAM count 0\r\n";
    return t;
}

// Gives each test its own temporary folder, removed with the fixture, and an empty set.
class MonitorMatrix : public ::testing::Test
{
  protected:
    // Tests write the same name again and again, "cut.bnr" for one, so a write has to replace the
    // former content.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        zlWriteFileBytes(path, bytes);
        return path;
    }

    // Holds for both forms of the file. A failed ASSERT in here ends only this helper; the calling
    // test goes on.
    void expectFileContent()
    {
        ASSERT_EQ(set.size(), 3);
        const zlMonitorPointBase* n1 = set.findByName("N1");
        const zlMonitorPointBase* r1 = set.findByName("R1");
        const zlMonitorPointBase* r2 = set.findByName("R2");
        ASSERT_TRUE(n1 && r1 && r2);
        EXPECT_EQ(n1->kind, zlMP_NODE);
        EXPECT_EQ(r1->kind, zlMP_ROD);
        EXPECT_EQ(r2->kind, zlMP_ROD);
        EXPECT_EQ(n1->nodeCount, 2);
        EXPECT_EQ(r2->nodeCount, 2);
        EXPECT_EQ(r1->position.x, -1.0f);
        EXPECT_EQ(r1->position.z, 0.25f);
        EXPECT_EQ(r2->position.y, 5.0f);
        EXPECT_EQ(n1->partIndex, 0);
        EXPECT_EQ(r2->partIndex, 2);
        EXPECT_EQ(n1->coefficients, (QVector<float>{0, 0.5f, 1, 1.5f}));
        EXPECT_EQ(r1->coefficients, (QVector<float>{10, 10.5f, 11, 11.5f}));
        EXPECT_EQ(r2->coefficients, (QVector<float>{20, 20.5f, 21, 21.5f}));
        // The reader leaves the values as fillComponents would: each component holds its own
        // index.
        EXPECT_EQ(r1->values, (std::vector<float>{0, 1, 2, 3}));
    }

    QTemporaryDir m_dir;
    zlMonitorPointSet set;
};

} // namespace

TEST_F(MonitorMatrix, BinaryAndTextFormsGiveThePoints)
{
    ASSERT_EQ(set.readMatrixFile(zlOutsidePaths({write("m.bnr", monitorBinary())}), 0), 0);
    expectFileContent();
    zlMonitorPointSet fromText;
    ASSERT_EQ(fromText.readMatrixFile(zlOutsidePaths({write("m.txt", monitorText())}), 0), 0);
    // Without this the second read would find all three names and update the points, and the check
    // would not show that the text form creates them.
    set.clear();
    // The second argument is the place in the path list: 1 takes the second path.
    ASSERT_EQ(set.readMatrixFile(zlOutsidePaths({QString(), write("m2.txt", monitorText())}), 1), 0);
    expectFileContent();
}

TEST_F(MonitorMatrix, ExistingPointsAreUpdatedInPlace)
{
    // "R1" exists as a beam point: it keeps its kind and place; points the file does not name
    // are left alone; a second file naming the same point leaves the later coefficients.
    set.addNew(zlMP_BEAM);
    set.at(0)->name = "R1";
    set.addNew(zlMP_NODE);
    set.at(1)->name = "Other";
    set.at(1)->coefficients = {7};
    ASSERT_EQ(set.readMatrixFile(zlOutsidePaths({write("a.bnr", monitorBinary())}), 0), 0);
    // The two points already there plus N1 and R2; R1 was matched by name and added no fourth file
    // point.
    ASSERT_EQ(set.size(), 4);
    EXPECT_EQ(set.at(0)->kind, zlMP_BEAM);
    EXPECT_EQ(set.at(0)->coefficients, (QVector<float>{10, 10.5f, 11, 11.5f}));
    // Eight values, the beam's count, although the file lists R1 as a rod with four.
    EXPECT_EQ(set.at(0)->values, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(set.at(1)->coefficients, (QVector<float>{7}));
    // New points are appended in file order behind the existing ones.
    EXPECT_EQ(set.at(2)->name, "N1");
    EXPECT_EQ(set.at(3)->name, "R2");

    QByteArray later = monitorText();
    later.replace("10 10.5 11 11.5", "-1 -2 -3 -4");
    ASSERT_EQ(set.readMatrixFile(zlOutsidePaths({write("b.txt", later)}), 0), 0);
    EXPECT_EQ(set.size(), 4);
    EXPECT_EQ(set.at(0)->coefficients, (QVector<float>{-1, -2, -3, -4}));
}

TEST_F(MonitorMatrix, FormatErrors)
{
    // A first section named "MP_3D"; "NumDOF" with a capital N; a wrong keyword; a section of the
    // wrong kind after a point was read; each gives 3, and no point of a refused file is taken.
    const QByteArray wrongKeyword = QByteArray(monitorText()).replace("pos 1, 2, 3", "at 1, 2, 3");
    struct Case {
        QString name;
        QByteArray bytes;
        int points;
    } cases[] = {
        {"a.bnr", monitorBinary("MP_3D"), 0},
        {"b.txt", monitorText("NumDOF"), 0},
        {"c.txt", wrongKeyword, 0},
        {"d.txt", QByteArray(monitorText()).replace("type MP_ROD", "type MP_BAR"), 0},
    };
    // In d.txt the wrong section comes after N1 was read completely, so a size of 0 shows that
    // points reach the set only if the whole file is accepted.
    for (const Case& c : cases) {
        set.clear();
        EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({write(c.name, c.bytes)}), 0), 3) << c.name.toStdString();
        EXPECT_EQ(set.size(), c.points) << c.name.toStdString();
    }
    // Code 1 means there was no file to read, whether it does not exist or the index is past the
    // list; code 3 is for content.
    EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({m_dir.filePath("none.bnr")}), 0), 1);
    EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({write("e.bnr", monitorBinary())}), 1), 1) << "past the list";
}

// A coefficient or position that is not finite or beyond a float refuses either form, with its
// line and field or its byte.
TEST_F(MonitorMatrix, ValuesThatAreNotFiniteAreRefused)
{
    const QByteArray text = monitorText();
    // Each case changes one number. 1e39 is finite as a double but above the largest float, about
    // 3.4e38, so it gets its own message.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* words; // "@" for the file's name
    } cases[] = {
        {"n.txt", QByteArray(text).replace("0 0.5 1 1.5", "0 nan 1 1.5"),
         "line 5 of @, field coefficient: \"nan\" is not a finite number"},
        {"i.txt", QByteArray(text).replace("pos 4 5 6", "pos 4 inf 6"),
         "line 11 of @, field pos: \"inf\" is not a finite number"},
        {"o.txt", QByteArray(text).replace("20 20.5", "20 1e39"),
         "line 12 of @, field coefficient: \"1e39\" is beyond the range of a float"},
    };
    for (const auto& c : cases) {
        set.clear();
        const QString path = write(c.name, c.bytes);
        EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({path}), 0), 3) << c.name;
        EXPECT_EQ(zlErrorFileName(), path);
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\"")) << c.name;
    }
    // The binary form: N1's second coefficient, 0.5, the first float of that value in the file.
    QByteArray binary = monitorBinary();
    // The offset serves twice: four bytes are overwritten in place, which keeps the file's length,
    // and the message must name this same byte as the start of the bad coefficient.
    const int at = binary.indexOf(zlByteBuilder().f32(0.5f).bytes());
    ASSERT_GT(at, 0);
    binary.replace(at, 4, QByteArray::fromHex("0000c07f"));
    set.clear();
    const QString path = write("n.bnr", binary);
    EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({path}), 0), 3);
    EXPECT_EQ(zlErrorFileName(), path);
    EXPECT_EQ(
        zlErrorReason(),
        QStringLiteral("byte %1 of \"%2\", field coefficient: nan is not a finite number").arg(at).arg(path));
}

TEST_F(MonitorMatrix, CountsBeyondTheFileAreRefused)
{
    // Point counts, parameter counts and node counts that the bytes left cannot hold.
    const QByteArray counts[] = {
        zlByteBuilder().i32(2).i32(1).text("MP_NODE").i32(1 << 30).i32(2).bytes(),
        zlByteBuilder().i32(2).i32(1).text("MP_NODE").i32(1).i32(1 << 30).bytes(),
        zlByteBuilder().i32(1 << 30).i32(1).text("MP_NODE").i32(1).i32(1 << 30).bytes(),
        zlByteBuilder().i32(-2).i32(1).text("MP_NODE").i32(0).bytes(),
        zlByteBuilder().i32(2).i32(1).text("MP_NODE").i32(1).i32(-1).bytes(),
        zlByteBuilder().i32(2).i32(1).i32(1 << 30).bytes(),
    };
    // The third case multiplies 2^30 nodes by 2^30 parameters: 2^60 wraps to 0 in 32 bits and
    // would seem to fit, so the size check needs a wider product or a division. The last case puts
    // 2^30 where the name of the first section begins.
    for (const QByteArray& bytes : counts) {
        set.clear();
        EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({write("c.bnr", bytes)}), 0), 3);
        EXPECT_EQ(set.size(), 0);
    }
    // 100000 x 100000 is 10^10 coefficients, again more than a 32-bit integer holds.
    const QByteArray texts[] = {"CalcNetNumNodes 100000 numDOF 1 type MP_NODE count 1 params 100000 name a",
                                "CalcNetNumNodes -1 numDOF 1 type MP_NODE count 0"};
    for (const QByteArray& text : texts) {
        set.clear();
        EXPECT_EQ(set.readMatrixFile(zlOutsidePaths({write("c.txt", text)}), 0), 3);
    }
}

TEST_F(MonitorMatrix, FilesCutAtEveryLengthAreRefused)
{
    const QByteArray binary = monitorBinary();
    for (int length = 0; length < binary.size(); ++length) {
        zlMonitorPointSet cut;
        EXPECT_EQ(cut.readMatrixFile(zlOutsidePaths({write("cut.bnr", binary.left(length))}), 0), 3)
            << length;
    }
    // Every shorter text lacks a token or cuts a keyword; the text without its final line end, or
    // cut between its CR and LF, holds every field its counts ask for: it is whole, with the
    // points of the whole text.
    const QByteArray text = monitorText();
    // The longest text tried here, size() - 3, has just lost the 0 after the last "count". A cut
    // inside an earlier number may leave a valid shorter number, but then later sections are
    // missing.
    for (int length = 0; length < text.size() - 2; ++length) {
        zlMonitorPointSet cut;
        EXPECT_EQ(cut.readMatrixFile(zlOutsidePaths({write("cut.txt", text.left(length))}), 0), 3) << length;
    }
    zlMonitorPointSet whole;
    ASSERT_EQ(whole.readMatrixFile(zlOutsidePaths({write("whole.txt", text)}), 0), 0);
    for (const int length : {text.size() - 2, text.size() - 1}) {
        zlMonitorPointSet ended;
        EXPECT_EQ(ended.readMatrixFile(zlOutsidePaths({write("cut.txt", text.left(length))}), 0), 0)
            << length;
        ASSERT_EQ(ended.size(), whole.size());
        for (int k = 0; k < whole.size(); ++k) {
            EXPECT_EQ(ended.at(k)->name, whole.at(k)->name);
            EXPECT_EQ(ended.at(k)->coefficients, whole.at(k)->coefficients);
        }
    }
}

TEST_F(MonitorMatrix, LookupByNameAgreesWithTheLiteralScan)
{
    // Sets and files drawing names from a small pool (repeats in the set and in the file): the
    // reader's points equal those of findByName applied record by record.
    const QStringList pool = {"A", "B", "C", "D", "NA", "E"};
    // The fixed seed repeats the same 40 rounds in each run. The pool holds "NA", the name of a
    // newly added point, so a lookup that sees a new point before it is named would show up as a
    // difference.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        zlMonitorPointSet read;
        zlMonitorPointSet literal;
        const int existing = random() % 5;
        for (int k = 0; k < existing; ++k) {
            const int kind = random() % 6;
            const QString name = pool[random() % pool.size()];
            // Both sets get the same kinds and names in the same order, so they can be compared
            // place by place at the end.
            for (zlMonitorPointSet* s : {&read, &literal}) {
                s->addNew(kind);
                s->at(s->size() - 1)->name = name;
            }
        }
        zlByteBuilder b;
        b.i32(1).i32(1);
        for (int kind = 0; kind < 6; ++kind) {
            const int count = random() % 3;
            b.text(zlMonitorKindName(kind)).i32(count);
            if (count == 0)
                continue;
            b.i32(1);
            for (int k = 0; k < count; ++k) {
                const QString name = pool[random() % pool.size()];
                const float c = static_cast<float>(random() % 100);
                b.text(name).f32(0).f32(0).f32(0).i32(kind).f32(c);
                // This search also sees points added by earlier records of the same file: a second
                // "A" updates the first instead of adding another.
                zlMonitorPointBase* p = literal.findByName(name);
                if (!p) {
                    literal.addNew(kind);
                    p = literal.at(literal.size() - 1);
                }
                p->name = name;
                // The kind of a found point is left alone while its part index takes the record's
                // kind. A rod "A" named again in the bar section ends with kind 3 and part index
                // 4, which tells the creating record from the last one.
                p->partIndex = kind;
                p->coefficients = {c};
            }
        }
        ASSERT_EQ(read.readMatrixFile(zlOutsidePaths({write("r.bnr", b.bytes())}), 0), 0);
        ASSERT_EQ(read.size(), literal.size()) << round;
        for (int i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read.at(i)->name, literal.at(i)->name) << round << " " << i;
            EXPECT_EQ(read.at(i)->kind, literal.at(i)->kind) << round << " " << i;
            EXPECT_EQ(read.at(i)->partIndex, literal.at(i)->partIndex) << round << " " << i;
            EXPECT_EQ(read.at(i)->coefficients, literal.at(i)->coefficients) << round << " " << i;
        }
    }
}
