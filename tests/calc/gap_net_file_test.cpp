// Gap net files: contact points and gaps from rows, displacements and the calculation flag,
// chains over several blocks, failures, the written file byte for byte, reading a written file
// back, files cut short, and the literal lookups against the indexed ones.
#include "net_test_scene.h"

#include "net_text_builder.h"

#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Nodes (part 0, id 12), (part 1, id 57) and (part 2, id 90) with their normals, in sub-area 1
// of the parts 0, 1, 2.
struct ChainNet : zlNetTestScene {
    // The first net added, so it has index 0, and the files it writes carry "_net0" in their
    // names.
    zlCalcNet* net = nullptr;

    // The scene takes the nodes in the order of this list, so id 12 is node 0, id 57 is node 1 and
    // id 90 is node 2. Gap file rows name a node by part and id, while the records checked
    // afterwards hold these scene indices.
    ChainNet()
    {
        addSubArea(1, {0, 1, 2});
        net = addNet();
        QVector<zlTestNetNode> nodes(3);
        const int ids[3] = {12, 57, 90};
        // The third position exercises the writer's number format: WrittenFileByteForByte expects
        // it as 0.1, 1e-05 and 1.23457e+08, that is with six significant digits.
        const zlV3d positions[3] = {zlV3d(1, 2, 3), zlV3d(1.5f, 2, 3.25f), zlV3d(0.1f, 1e-5f, 123456789.0f)};
        // The second normal has length 2. A displacement from a row is laid along the unit normal,
        // so u2 = 0.05 must give (0, 0, -0.05) and not (0, 0, -0.1). With a unit normal here a
        // missing normalisation would go unnoticed.
        const zlV3d normals[3] = {zlV3d(0, 0, 1), zlV3d(0, 0, -2), zlV3d(1, 0, 0)};
        for (int k = 0; k < 3; ++k) {
            nodes[k].id = ids[k];
            nodes[k].part = k;
            nodes[k].subArea = 1;
            nodes[k].position = positions[k];
            nodes[k].normal = normals[k];
        }
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and does not
        // compile in a constructor. After a failure here the test body still runs.
        EXPECT_EQ(net->readStructureFile(write("s.txt", zlStructureText(nodes, {})), 1), 0);
    }

    // Writes the text to g.txt in the scene's folder, so a second call replaces the first file.
    // Tests that need false as the second argument call readGapNetFile themselves.
    int read(const QByteArray& text, zlSearchForm form = zlSEARCH_INDEXED)
    {
        return net->readGapNetFile(write("g.txt", text), true, form);
    }
};

const QByteArray kHeader01 = "SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
const QByteArray kHeader12 = "SubAreaId = 1\r\nPartId1 = 1\r\nPartId2 = 2\r\n";

// A row of three values is first node, second node and gap. Without displacements no computed gap
// can be formed: it holds -1, and the scene still asks for a calculation.
TEST(GapNetFile, RowWithoutDisplacements)
{
    ChainNet t;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n"), 0);
    ASSERT_EQ(t.scene.complexNodes.size(), 1);
    const zlComplexNode& c = t.scene.complexNodes.at(0);
    EXPECT_EQ(c.ownIndex, 0);
    EXPECT_EQ(c.subAreaId, 1);
    EXPECT_EQ(c.nodeIndices, QVector<int>({0, 1}));
    EXPECT_EQ(c.partIds, QVector<int>({0, 1}));
    EXPECT_EQ(c.net, t.net);
    ASSERT_EQ(c.pairs.size(), 1);
    EXPECT_EQ(c.pairs[0].nodeA, 0);
    EXPECT_EQ(c.pairs[0].nodeB, 1);
    EXPECT_EQ(c.pairs[0].initialGap, 0.25f);
    EXPECT_EQ(c.pairs[0].computedGap, -1.0f);
    EXPECT_EQ(t.net->complexNodeIndices(), QVector<int>({0}));
    EXPECT_EQ(t.scene.node(0).complexNodes, QVector<int>({0}));
    EXPECT_EQ(t.scene.node(1).complexNodes, QVector<int>({0}));
    EXPECT_TRUE(t.scene.calculationNeeded);
    // One entry: reading switches the state on and this row gives no reason to switch it off. A
    // last row with displacements adds a 0 behind the 1, as the next test shows.
    EXPECT_EQ(t.host.calculateStates, QList<int>({1}));
    EXPECT_EQ(t.net->complexNodeOf(1, 1, 57), 0);
    EXPECT_EQ(t.net->complexNodeOf(2, 1, 57), -1);
    EXPECT_EQ(t.net->complexNodeOf(1, 2, 90), -1);
}

// A row of five values is first node, second node, u1, u2 and gap. The computed gap is u1 + gap -
// u2, and since the row already brings a result, the calculation flag is cleared again.
TEST(GapNetFile, RowWithDisplacementsClearsTheCalculationFlag)
{
    ChainNet t;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.1 0.05 0.25\r\n"), 0);
    const zlComplexNode& c = t.scene.complexNodes.at(0);
    EXPECT_EQ(c.pairs[0].computedGap, 0.3f); // 0.1 + 0.25 - 0.05 in double, stored as float
    EXPECT_EQ(c.pairs[0].initialGap, 0.25f);
    EXPECT_XYZ(t.scene.node(0).displacement, 0.0f, 0.0f, 0.1f);
    EXPECT_XYZ(t.scene.node(1).displacement, 0.0f, 0.0f, -0.05f);
    EXPECT_FALSE(t.scene.calculationNeeded);
    EXPECT_EQ(t.host.calculateStates, QList<int>({1, 0}));
}

// The second block starts at node 57, the last node of the chain built by the first block. So node
// 90 is appended to the same contact point with one more pair, and no second contact point is
// opened.
TEST(GapNetFile, ChainOverTwoBlocks)
{
    ChainNet t;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.1 0.05 0.25\r\n\r\n" + kHeader12 + "57 90 0.4\r\n"), 0);
    ASSERT_EQ(t.scene.complexNodes.size(), 1);
    const zlComplexNode& c = t.scene.complexNodes.at(0);
    EXPECT_EQ(c.nodeIndices, QVector<int>({0, 1, 2}));
    EXPECT_EQ(c.partIds, QVector<int>({0, 1, 2}));
    ASSERT_EQ(c.pairs.size(), 2);
    EXPECT_EQ(c.pairs[1].nodeA, 1);
    EXPECT_EQ(c.pairs[1].nodeB, 2);
    EXPECT_EQ(c.pairs[1].initialGap, 0.4f);
    EXPECT_EQ(c.pairs[1].computedGap, -1.0f);
    EXPECT_EQ(t.scene.node(2).complexNodes, QVector<int>({0}));
    // The row that brought this node in has no displacements, so the node stays at zero.
    EXPECT_XYZ(t.scene.node(2).displacement, 0.0f, 0.0f, 0.0f);
    // The last data row had no displacements: the flag stays.
    EXPECT_TRUE(t.scene.calculationNeeded);
}

// Nodes 12 and 57 are already neighbours in a contact point, so the second row overwrites the gaps
// of that pair and adds nothing: the initial gap goes from 0.25 to 0.5, the computed one from -1
// to 0.1 + 0.5 - 0.05 = 0.55. Commas split a row like blanks, and a header may follow a row
// without a blank line.
TEST(GapNetFile, RowOfAKnownPairSetsItsGaps)
{
    ChainNet t;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n" + kHeader01 + "12,57,0.1,0.05,0.5\r\n"), 0);
    ASSERT_EQ(t.scene.complexNodes.size(), 1);
    const zlComplexNode& c = t.scene.complexNodes.at(0);
    ASSERT_EQ(c.pairs.size(), 1);
    EXPECT_EQ(c.pairs[0].initialGap, 0.5f);
    EXPECT_EQ(c.pairs[0].computedGap, 0.55f);
    EXPECT_XYZ(t.scene.node(1).displacement, 0.0f, 0.0f, -0.05f);
}

// The blocks come in the reverse order of the chain. Node 57 is the first node of the existing
// contact point, so node 12 goes in front of it, and its pair goes in front too: the pairs follow
// the order of the nodes, not of the file.
TEST(GapNetFile, RowEndingAtTheStartOfAChainExtendsItAtTheFront)
{
    ChainNet t;
    ASSERT_EQ(t.read(kHeader12 + "57 90 0.4\r\n" + kHeader01 + "12 57 0.25\r\n"), 0);
    ASSERT_EQ(t.scene.complexNodes.size(), 1);
    const zlComplexNode& c = t.scene.complexNodes.at(0);
    EXPECT_EQ(c.nodeIndices, QVector<int>({0, 1, 2}));
    EXPECT_EQ(c.partIds, QVector<int>({0, 1, 2}));
    ASSERT_EQ(c.pairs.size(), 2);
    EXPECT_EQ(c.pairs[0].nodeA, 0);
    EXPECT_EQ(c.pairs[0].initialGap, 0.25f);
    EXPECT_EQ(c.pairs[1].initialGap, 0.4f);
    EXPECT_EQ(t.scene.node(0).complexNodes, QVector<int>({0}));
}

// A row whose first node is in no contact point and whose second node is in one but not first
// joins nothing: it is dropped, and the log names the file and the line.
TEST(GapNetFile, DroppedRowIsLoggedWithItsLine)
{
    ChainNet t;
    zlProgramLog().startFile(t.dir.path());
    const QByteArray header02 = "SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 2\r\n";
    ASSERT_EQ(t.read(kHeader12 + "57 90 0.4\r\n\r\n" + header02 + "12 90 0.3\r\n"), 0);
    ASSERT_EQ(t.scene.complexNodes.size(), 1);
    EXPECT_EQ(t.scene.complexNodes.at(0).nodeIndices, QVector<int>({1, 2}));
    // Read while the log still has its file, then reset, so that later tests do not go on logging
    // into this scene's folder.
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    zlProgramLog().reset();
    EXPECT_TRUE(log.contains("Gap file \"" + t.dir.filePath("g.txt") +
                             "\", line 9: the row is dropped; its second node 90 of part 2 is not the first "
                             "node of its contact point"))
        << log.toStdString();
}

// A row from the last node of a chain back to a node the chain lists is dropped, however often
// it comes: the contact point keeps each node once, and the log names every such line.
TEST(GapNetFile, RowBackToAListedNodeIsDropped)
{
    // This scene only lends its folder to the log. The nets that read the file live in the loop
    // below, and the log must outlast both of them.
    ChainNet t;
    zlProgramLog().startFile(t.dir.path());
    const QByteArray header21 = "SubAreaId = 1\r\nPartId1 = 2\r\nPartId2 = 1\r\n";
    QByteArray back;
    for (int k = 0; k < 500; ++k)
        back += "90 57 0.3\r\n";
    // Kept outside the loop, because each scene is gone at the end of its turn while the log is
    // checked afterwards.
    QStringList paths;
    for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL}) {
        ChainNet u;
        paths.append(u.dir.filePath("g.txt"));
        ASSERT_EQ(u.read(kHeader01 + "12 57 0.25\r\n" + kHeader12 + "57 90 0.4\r\n" + header21 + back, form),
                  0);
        ASSERT_EQ(u.scene.complexNodes.size(), 1);
        const zlComplexNode& c = u.scene.complexNodes.at(0);
        EXPECT_EQ(c.nodeIndices, QVector<int>({0, 1, 2})) << form;
        EXPECT_EQ(c.partIds, QVector<int>({0, 1, 2}));
        EXPECT_EQ(c.pairs.size(), 2);
        EXPECT_EQ(u.scene.node(1).complexNodes, QVector<int>({0}));
    }
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    zlProgramLog().reset();
    for (const QString& path : paths)
        for (int line : {12, 13, 511})
            EXPECT_TRUE(
                log.contains(QStringLiteral("Gap file \"") + path + "\", line " + QString::number(line) +
                             ": the row is dropped; its second node 57 of part 1 is already in the contact "
                             "point of its first node"))
                << line;
    EXPECT_FALSE(log.contains(", line 512:"));
}

// A file whose bytes do not all reach the disk (the device is full) is a failure, logged.
TEST(GapNetFile, ShortWriteFails)
{
    ChainNet t;
    zlProgramLog().startFile(t.dir.path());
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n"), 0);
    const QString base = t.dir.filePath("calc0");
    // On Linux every write to /dev/full fails with "no space left". The link stands where the net
    // will open its output, so the name must come from gapNetFileName with the same flags as the
    // write: the first flag gives "_initgap" and the initial gaps, the second chooses ".txt" over
    // ".dat".
    ASSERT_TRUE(QFile::link("/dev/full", t.net->gapNetFileName(base, true, false)));
    EXPECT_FALSE(t.net->writeGapNetFile(zlOutsidePath(base), true, false));
    const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
    zlProgramLog().reset();
    EXPECT_TRUE(
        log.contains("Error: the gap file \"" + base + "_initgap_net0.dat\" was not written completely"))
        << log.toStdString();
}

// Status 3 means a line that cannot be understood, 7 a node that the net does not hold. With 7 the
// rows before the failing one stay: in the third case 12-57 has made its contact point before 58
// is looked up. The fourth case lacks PartId2, so its second node is sought in part -1 and not
// found.
TEST(GapNetFile, Failures)
{
    struct Case {
        QByteArray text;
        int status;
        int complexNodes; // records left in the scene
    };
    const Case cases[] = {
        {kHeader01 + "12 57\r\n", 3, 0},                          // two tokens, no header keyword
        {kHeader01 + "x\r\n12 57 0.25\r\n", 0, 1},                // one token: skipped
        {kHeader01 + "12 57 0.25\r\n12 58 0.3\r\n", 7, 1},        // 58 is no node of part 1
        {"SubAreaId = 1\r\nPartId1 = 0\r\n12 57 0.25\r\n", 7, 0}, // part 2 still -1
        {kHeader01 + "\r\n\n\n12\t57=0.25\n", 0, 1},              // LF ends, tabs and '=' split
    };
    for (const Case& c : cases) {
        // A new scene for each case, since contact points of an earlier case would otherwise be
        // counted again.
        ChainNet t;
        EXPECT_EQ(t.read(c.text), c.status) << c.text.constData();
        EXPECT_EQ(t.scene.complexNodes.size(), c.complexNodes) << c.text.constData();
    }
    ChainNet t;
    // A file that does not exist gives 1, a status of its own beside 3 and 7.
    EXPECT_EQ(t.net->readGapNetFile(t.dir.filePath("none.txt"), true), 1);
    EXPECT_TRUE(t.host.progressCalls.isEmpty() || t.host.progressCalls.last().first == 1);
}

// A damaged file is refused with the file, the line and the field before the net changes; an
// empty one is a file without blocks, as a further net's may be.
TEST(GapNetFile, DamagedFilesAreRefusedWithTheLineAndTheField)
{
    // The expected text is compared whole, so line, field name and quoted token must all match. In
    // the last case the literal is split after "\x7f" because the E of "ELF" is a hexadecimal
    // digit and would be read as part of the escape.
    const struct {
        const char* what;
        QByteArray text;
        int status;
        const char* words; // "@" stands for the file's name
    } cases[] = {
        {"nan as a gap", kHeader01 + "12 57 nan\r\n", 3,
         "line 4 of @, field gap: \"nan\" is not a finite number"},
        {"inf as a displacement", kHeader01 + "12 57 inf 0.05 0.25\r\n", 3,
         "line 4 of @, field u1: \"inf\" is not a finite number"},
        {"1e999 as a gap", kHeader01 + "12 57 1e999\r\n", 3,
         "line 4 of @, field gap: \"1e999\" is beyond the range of a float"},
        {"a junk identifier", kHeader01 + "12x 57 0.25\r\n", 3,
         "line 4 of @, field first node: \"12x\" is not a whole number"},
        {"a junk sub-area", "SubAreaId = one\r\nPartId1 = 0\r\nPartId2 = 1\r\n12 57 0.25\r\n", 3,
         "line 1 of @, field SubAreaId: \"one\" is not a whole number"},
        {"cut inside a row", kHeader01 + "12 57 0.25\r\n12 57 0.", 3,
         "line 5 of @: it has no line end: the file ends inside it"},
        {"a row of two values", kHeader01 + "12 57\r\n", 3,
         "line 4 of @: a row holds two node identifiers and a gap, this one two values"},
        {"a node the net lacks", kHeader01 + "12 58 0.25\r\n", 7,
         "line 4 of @: the net holds no node 58 of the part 1"},
        {"empty", QByteArray(), 0, ""},
        {"junk with a zero byte", QByteArray("SubAreaId = 1\r\n\x00\x13junk\r\n", 22), 1,
         "line 2 of @ holds a zero byte: it is no text"},
        {"junk without one",
         QByteArray("\x7f"
                    "ELF\x02\x01 some bytes\r\n"),
         3,
         "line 1 of @, field first node: \"\x7f"
         "ELF\x02\x01\" is not a whole number"},
    };
    for (const auto& c : cases) {
        ChainNet t;
        // The error reason is global and would outlast a case. The empty file follows failing ones
        // and expects an empty reason, so nothing may be left over from them.
        zlSetErrorFileName(QString());
        const QString path = t.write("g.txt", c.text);
        EXPECT_EQ(t.net->readGapNetFile(path, true), c.status) << c.what;
        // Latin-1 turns each byte into one character, so the control bytes of the last case
        // compare unchanged.
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\"")) << c.what;
        if (c.status == 3) {
            EXPECT_EQ(t.scene.complexNodes.size(), 0) << c.what;
        }
    }
}

TEST(GapNetFile, WrittenFileByteForByte)
{
    ChainNet t;
    t.scene.project.absoluteDisplacements = true;
    // Not used itself: it takes index 1, so that the net under test gets index 2 and writes
    // "_net2".
    zlCalcNet* second = t.addNet();
    zlCalcNet* third = t.addNet();
    Q_UNUSED(second);
    third->scene = &t.scene;
    // the third net (index 2) lists the same three nodes; the base net has no contact point
    for (int n : t.net->nodeIndices())
        third->appendNode(n);
    // The second argument is false here, as for the other further nets. The nodes are those of the
    // base net, so the row ids resolve to the same scene indices.
    ASSERT_EQ(third->readGapNetFile(
                  t.write("g.txt", kHeader01 + "12 57 0.25\r\n" + kHeader12 + "57 90 0.4\r\n"), false),
              0);
    const QString base = t.dir.filePath("calc3");
    ASSERT_TRUE(third->writeGapNetFile(zlOutsidePath(base), true, false));
    // One block for each pair of parts, closed by a blank line, although both pairs belong to one
    // contact point. A row holds the two ids, the position of the first node, the position of the
    // second and the gap, nine values in all. The spacing is part of the check.
    EXPECT_EQ(zlReadFileBytes(t.dir.filePath("calc3_initgap_net2.dat")),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "12  57 1  2  3  1.5  2  3.25  0.25\r\n\r\n"
                         "SubAreaId = 1\r\nPartId1 = 1\r\nPartId2 = 2\r\n"
                         "57  90 1.5  2  3.25  0.1  1e-05  1.23457e+08  0.4\r\n\r\n"));
    // Other flags, other file: computed gaps under "calc3_net2.txt". The rows had no
    // displacements, so -1 is written as the gap.
    ASSERT_TRUE(third->writeGapNetFile(zlOutsidePath(base), false, true));
    const QByteArray computed = zlReadFileBytes(t.dir.filePath("calc3_net2.txt"));
    EXPECT_TRUE(computed.contains("12  57 1  2  3  1.5  2  3.25  -1\r\n")) << computed.constData();

    // Relative mode: only nodes of part 0 take part, so the pair that starts at part 1 is left
    // out, unless part 1 is fixed.
    t.scene.project.absoluteDisplacements = false;
    ASSERT_TRUE(third->writeGapNetFile(zlOutsidePath(base), true, false));
    EXPECT_EQ(zlReadFileBytes(t.dir.filePath("calc3_initgap_net2.dat")),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "12  57 1  2  3  1.5  2  3.25  0.25\r\n\r\n"));
    // The pair 57-90 starts at part 1, so fixing that part brings the pair back in relative mode.
    t.scene.fixedParts = {1};
    ASSERT_TRUE(third->writeGapNetFile(zlOutsidePath(base), true, false));
    EXPECT_TRUE(zlReadFileBytes(t.dir.filePath("calc3_initgap_net2.dat")).contains("57  90 "));
    // Missing folders are not created; the write reports false.
    EXPECT_FALSE(third->writeGapNetFile(zlOutsidePath(t.dir.filePath("no/such/folder/calc")), true, false));
}

TEST(GapNetFile, FurtherNetWithoutOwnContactPointsWritesNoBlock)
{
    ChainNet t;
    t.scene.project.absoluteDisplacements = true;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n"), 0);
    zlCalcNet* second = t.addNet();
    for (int n : t.net->nodeIndices())
        second->appendNode(n);
    // The copy makes the count 1, yet a copied contact point is not written until the net's own
    // gap file names it. The empty file read next names none.
    second->copyComplexNodes();
    ASSERT_EQ(second->complexNodeCount(), 1);
    ASSERT_EQ(second->readGapNetFile(t.write("empty.txt", ""), false), 0);
    const QString base = t.dir.filePath("run");
    ASSERT_TRUE(second->writeGapNetFile(zlOutsidePath(base), true, false));
    // The file is still created, with no bytes in it, and the write counts as a success.
    EXPECT_EQ(zlReadFileBytes(t.dir.filePath("run_initgap_net1.dat")), QByteArray());
    ASSERT_TRUE(t.net->writeGapNetFile(zlOutsidePath(base), true, false));
    EXPECT_FALSE(zlReadFileBytes(t.dir.filePath("run_initgap_net0.dat")).isEmpty());
}

// Copies of the base net's contact points that the further net's own gap file names are the
// further net's contact points: its file writes them with its gaps; the copies it does not name
// stay out.
TEST(GapNetFile, FurtherNetWritesTheCopiesItsFileNamed)
{
    ChainNet t;
    t.scene.project.absoluteDisplacements = true;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n" + kHeader12 + "57 90 0.4\r\n"), 0);
    zlCalcNet* second = t.addNet();
    for (int n : t.net->nodeIndices())
        second->appendNode(n);
    second->copyComplexNodes();
    // Names just the first pair of the three-node chain. The count stays 1, so the row finds the
    // copy and does not open another contact point.
    ASSERT_EQ(second->readGapNetFile(t.write("own.txt", kHeader01 + "12 57 0.75\r\n"), false), 0);
    ASSERT_EQ(second->complexNodeCount(), 1);
    const QString base = t.dir.filePath("run");
    ASSERT_TRUE(second->writeGapNetFile(zlOutsidePath(base), true, false));
    // Naming one pair makes the whole contact point the net's own: the second block is written
    // too, with the 0.4 copied from the base net, while the first pair shows the new 0.75.
    EXPECT_EQ(zlReadFileBytes(t.dir.filePath("run_initgap_net1.dat")),
              QByteArray("SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                         "12  57 1  2  3  1.5  2  3.25  0.75\r\n\r\n"
                         "SubAreaId = 1\r\nPartId1 = 1\r\nPartId2 = 2\r\n"
                         "57  90 1.5  2  3.25  0.1  1e-05  1.23457e+08  0.4\r\n\r\n"));
    // The copies are records of their own: the 0.75 set through the further net leaves the base
    // net's 0.25 alone.
    ASSERT_TRUE(t.net->writeGapNetFile(zlOutsidePath(base), true, false));
    EXPECT_TRUE(zlReadFileBytes(t.dir.filePath("run_initgap_net0.dat")).contains("3.25  0.25\r\n"));
}

TEST(GapNetFile, ReadingAWrittenFileBack)
{
    ChainNet t;
    t.scene.project.absoluteDisplacements = true;
    ASSERT_EQ(t.read(kHeader01 + "12 57 0.25\r\n"), 0);
    const QString base = t.dir.filePath("calc");
    ASSERT_TRUE(t.net->writeGapNetFile(zlOutsidePath(base), true, true));
    ChainNet back;
    ASSERT_EQ(back.net->readGapNetFile(t.dir.filePath("calc_initgap_net0.txt"), false), 0);
    // The values are counted from the end of the row. In "12 57 1 2 3 1.5 2 3.25 0.25" the last is
    // the gap, the one before it u2 and the one before that u1, the same places as in a row of
    // five.
    const zlComplexNode& c = back.scene.complexNodes.at(0);
    EXPECT_EQ(c.pairs[0].initialGap, 0.25f);
    // nine tokens: u1 = y2 = 2, u2 = z2 = 3.25; computed 2 + 0.25 - 3.25 = -1, and the
    // displacements show that the row was read with them
    EXPECT_EQ(c.pairs[0].computedGap, -1.0f);
    EXPECT_XYZ(back.scene.node(0).displacement, 0.0f, 0.0f, 2.0f);
    EXPECT_XYZ(back.scene.node(1).displacement, 0.0f, 0.0f, -3.25f);
    EXPECT_FALSE(back.scene.calculationNeeded);
}

TEST(GapNetFile, FileCutAtEveryByte)
{
    const QByteArray full = kHeader01 + "12 57 0.1 0.05 0.25\r\n\r\n" + kHeader12 + "57 90 0.4\r\n";
    // Runs from the empty text to the whole one, both included, with a new scene for each length
    // so that no contact point carries over.
    for (int k = 0; k <= full.size(); ++k) {
        ChainNet t;
        const int status = t.read(full.left(k));
        // Status 1 is not accepted: the file is there and holds no zero byte, so a cut can only
        // end well, break a line or miss a node.
        EXPECT_TRUE(status == 0 || status == 3 || status == 7) << k;
        // Whatever was built before the cut must be whole: a contact point of n nodes has n - 1
        // pairs.
        for (const zlComplexNode& c : t.scene.complexNodes)
            EXPECT_EQ(c.pairs.size() + 1, c.nodeIndices.size()) << k;
    }
}

// A three-part chain net and a further net over the same nodes, read with either lookup form.
void readChains(zlNetTestScene& t, zlSearchForm form, QVector<int>& statuses)
{
    // Chains can run through three parts in sub-area 0 but through two in sub-area 1.
    t.addSubArea(0, {0, 1, 2});
    t.addSubArea(1, {0, 1});
    QVector<zlTestNetNode> nodes;
    QVector<zlTestNetQuad> quads;
    for (int p = 0; p < 3; ++p)
        zlMakePlate(p, p < 2 ? 1 : 0, 5, 4, 2, 1.0f, zlV3d(0, 0, 0.1f * p), 1, 100 * p + 1, 7 + p, nodes,
                    quads);
    // Chosen by id alone, so nodes of the same id on different plates share a sub-area. The rows
    // below rely on that, as they name one id for both sides.
    for (zlTestNetNode& n : nodes)
        n.subArea = n.id % 3 == 0 ? 1 : 0;
    zlCalcNet* base = t.addNet();
    statuses.append(base->readStructureFile(t.write("s.txt", zlStructureText(nodes, quads)), 2, form));
    QVector<zlTestGapBlock> blocks(3);
    blocks[0] = {0, 0, 1, {}};
    blocks[1] = {0, 1, 2, {}};
    blocks[2] = {1, 0, 1, {}};
    // A fixed start value makes both lookup forms read identical files in every run.
    unsigned state = 5;
    for (const zlTestNetNode& n : nodes) {
        if (n.part != 0)
            continue;
        // Unsigned overflow wraps and is well defined. The first step gives 5 * 214013 + 2531011 =
        // 3601076; shifted by 16 that is 54, so g = 54 / 32767, about 0.0016. The bits kept leave
        // g between 0 and 1.
        state = state * 214013u + 2531011u;
        const float g = float((state >> 16) & 0x7fff) / 32767.0f;
        zlTestGapRow row{n.id, n.id, (state >> 20) % 2 == 1, 0.25f * g, 0.125f, g};
        blocks[n.subArea == 1 ? 2 : 0].rows.append(row);
        // Continues chains of sub-area 0 from part 1 to part 2. Ids divisible by 4 are left out,
        // so contact points of two and of three nodes occur side by side. Prepending reverses the
        // rows, and a lookup that merely walks along with the file would fail.
        if (n.subArea == 0 && n.id % 4 != 0)
            blocks[1].rows.prepend(row); // rows of the second block in another order
    }
    statuses.append(base->readGapNetFile(t.write("g0.txt", zlGapNetText(blocks)), true, form));
    zlCalcNet* further = t.addNet();
    // Replaces s.txt, which the base net has already read. The further net gets just the first 60
    // nodes and no quads.
    statuses.append(
        further->readStructureFile(t.write("s.txt", zlStructureText(nodes.mid(0, 60), {})), 2, form));
    // Must come before the gap file is read, so that its rows can meet copied contact points.
    further->copyComplexNodes();
    // Drops the block of sub-area 1. With the cuts below, the further net's file names only part
    // of the copies, from different places in the two blocks.
    blocks.resize(2);
    blocks[0].rows = blocks[0].rows.mid(0, 10);
    blocks[1].rows = blocks[1].rows.mid(3, 10);
    statuses.append(further->readGapNetFile(t.write("g1.txt", zlGapNetText(blocks)), false, form));
}

TEST(GapNetFile, LiteralLookupsGiveTheSameContactPoints)
{
    zlNetTestScene indexed, literal;
    QVector<int> a, b;
    readChains(indexed, zlSEARCH_INDEXED, a);
    readChains(literal, zlSEARCH_LITERAL, b);
    // The statuses need not be 0, they must agree. The check for more than 20 contact points below
    // keeps two equally failed reads from passing.
    EXPECT_EQ(a, b);
    // Fatal, because the loop indexes both lists with the same k. The same holds for the pairs
    // further down.
    ASSERT_EQ(indexed.scene.complexNodes.size(), literal.scene.complexNodes.size());
    EXPECT_GT(indexed.scene.complexNodes.size(), 20);
    for (int k = 0; k < indexed.scene.complexNodes.size(); ++k) {
        const zlComplexNode& x = indexed.scene.complexNodes.at(k);
        const zlComplexNode& y = literal.scene.complexNodes.at(k);
        EXPECT_EQ(x.nodeIndices, y.nodeIndices) << k;
        EXPECT_EQ(x.subAreaId, y.subAreaId) << k;
        ASSERT_EQ(x.pairs.size(), y.pairs.size()) << k;
        for (int j = 0; j < x.pairs.size(); ++j) {
            EXPECT_EQ(x.pairs[j].computedGap, y.pairs[j].computedGap);
            EXPECT_EQ(x.pairs[j].initialGap, y.pairs[j].initialGap);
        }
    }
    // The way back from node to contact points is compared as well, order included, and so are the
    // displacements set by the rows.
    for (int i = 0; i < indexed.scene.nodes.size(); ++i) {
        EXPECT_EQ(indexed.scene.node(i).complexNodes, literal.scene.node(i).complexNodes);
        EXPECT_EQ(indexed.scene.node(i).displacement, literal.scene.node(i).displacement);
    }
}

} // namespace
