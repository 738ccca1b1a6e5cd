// The binary model export: the complex-node constraint map by hand and against its literal
// form, and the files of the tiny project read back against its problems' data.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "foundation/random.h"
#include "mainwindow/binary_model_export.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "solvers/quadratic_problem.h"

#include "binary_model_files.h"
#include "byte_builder.h"
#include "complex_node_net.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <functional>
#include <memory>

namespace
{

// The net and the primal problem whose constraints the entries name.
struct ConstraintNet : zlComplexNodeNet {
    // Every case and every pass of the tests below builds its own net, so complex nodes and pairs
    // of one case never reach the next.
    explicit ConstraintNet(bool absolute) : zlComplexNodeNet(3, absolute) {}
    zlQuadraticProblem primal;
};

using Entries = QVector<zlNodeConstraintEntry>;

// The size is asserted before the loop because the loop indexes both lists with one counter. The
// assertion ends only this function: a caller goes on after a mismatch, so the next search form or
// part is still compared.
void expectEntries(const Entries& got, const Entries& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].position, expected[i].position);
        EXPECT_EQ(got[i].constraints, expected[i].constraints);
    }
}

TEST(BinaryModelNodeConstraints, EntriesByHandInBothForms)
{
    // Nodes 0, 1 (parts 0, 1); 2, 3, 4 (parts 0, 1, 2); 5, 6 (parts 1, 2); computation position
    // = scene index. Position 1 of the net's list holds no complex node.
    struct Case {
        // Only the first cnum pairs count as constraints, and excluded is a part index, with -1
        // leaving out no part. An entry pairs a place in the net's list with the indices of the
        // constraints found there.
        const char* name;
        bool absolute;
        std::vector<zlIndexPair> pairs;
        int cnum;
        int excluded;
        Entries expected;
    };
    // In the first case pairs 1 and 3 are both (2, 3) and index 1 is expected, the first match.
    // Pair (5, 6) stands at index 5, past cnum 5, so the last complex node keeps an entry with an
    // empty list. A complex node that touches the excluded part gets no entry at all: with part 2
    // left out, nodes 2, 3, 4 vanish although (2, 3) is a constraint between the parts that stay.
    const Case cases[] = {
        {"absolute: both sides, first match, pairs past cnum unseen",
         true,
         {{0, 1}, {2, 3}, {3, 4}, {2, 3}, {9, 9}, {5, 6}},
         5,
         -1,
         {{0, {0}}, {2, {1, 2}}, {3, {}}}},
        {"absolute, part 2 left out", true, {{0, 1}, {2, 3}, {3, 4}}, 3, 2, {{0, {0}}}},
        {"absolute, part 0 left out", true, {{0, 1}, {5, 6}}, 2, 0, {{3, {1}}}},
        // Relative displacements: only part 0's nodes 0 and 2 compute (positions 0 and 1), and
        // a pair enters as (-1, position of its first node).
        {"relative: the first node alone, as the second side",
         false,
         {{-1, 0}, {-1, 1}, {-1, -1}, {0, 1}},
         4,
         -1,
         {{0, {0}}, {2, {1, 2}}, {3, {2}}}},
    };
    // In the relative case nodes 3 and 5 compute nowhere, so the pairs that start with them are
    // looked up as (-1, -1) and both find constraint 2. Pair (0, 1) at index 3 has no -1 as its
    // first side and is matched by nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstraintNet n(c.absolute);
        n.addComplexNode({0, 1});
        // The -1 takes up a place in the list without a complex node. The expected positions
        // therefore run 0, 2, 3: they are places in the list, not a running count of the entries.
        n.net->complexNodeIndices().append(-1);
        n.addComplexNode({0, 1, 2});
        n.addComplexNode({1, 2});
        n.primal.pairs = c.pairs;
        n.primal.cnum = c.cnum;
        for (zlSearchForm form : {zlSEARCH_INDEXED, zlSEARCH_LITERAL})
            expectEntries(zlNodeConstraintEntries(*n.scene, *n.net, n.primal, c.excluded, form), c.expected);
    }
}

// The plain search serves as the reference for the indexed one. The input is large and random but
// seeded, so a difference between the two can be repeated.
TEST(BinaryModelNodeConstraints, IndexedFormMatchesTheLiteralOne)
{
    // Two and three part complex nodes with the builder's constraints, some of them repeated
    // further down (the first must win) and some dropped.
    zlFixRandomSeed(7);
    zlSeedRandom();
    for (bool absolute : {true, false}) {
        SCOPED_TRACE(absolute);
        ConstraintNet n(absolute);
        // k % 3 picks the parts: 0 gives parts 0, 1, 2, 1 gives parts 0 and 1, 2 gives parts 1 and
        // 2. The 300 complex nodes thus hold 100 of each sort.
        for (int k = 0; k < 300; ++k)
            n.addComplexNode(k % 3 == 0 ? QVector<int>{0, 1, 2} : QVector<int>{k % 3 - 1, k % 3});
        zlFillConstraints(*n.scene, *n.net, n.primal);
        std::vector<zlIndexPair> pairs;
        // About one pair in five is dropped, which leaves some complex nodes with fewer
        // constraints than neighbouring nodes, or with none.
        for (const zlIndexPair& p : n.primal.pairs)
            if (zlRandom() % 5 != 0)
                pairs.push_back(p);
        // The remainder needs a list that is not empty. The list grows while it is drawn from, so
        // a repeat may itself be repeated; push_back of an element of the same vector is allowed
        // even when the storage moves.
        for (int k = 0; k < 100; ++k)
            pairs.push_back(pairs[static_cast<size_t>(zlRandom()) % pairs.size()]);
        n.primal.pairs = pairs;
        // The last 20 of the 100 repeats lie past cnum, so both forms are run on a list longer
        // than its valid part.
        n.primal.cnum = static_cast<int>(pairs.size()) - 20;
        for (int excluded : {-1, 0, 2}) {
            const Entries literal =
                zlNodeConstraintEntries(*n.scene, *n.net, n.primal, excluded, zlSEARCH_LITERAL);
            const Entries indexed =
                zlNodeConstraintEntries(*n.scene, *n.net, n.primal, excluded, zlSEARCH_INDEXED);
            expectEntries(indexed, literal);
            int found = 0;
            for (const zlNodeConstraintEntry& e : literal)
                found += e.constraints.size();
            // Two empty results would also agree. This count makes sure the comparison was about
            // real matches.
            EXPECT_GT(found, 0);
        }
    }
    zlFixRandomSeed(-1);
}

// Little-endian reads of an export file.
struct Reader {
    QByteArray bytes;
    int at = 0;
    // A read past the end gives zero but still moves the position on, so atEnd() stays false
    // afterwards. With 8 bytes, a third int32_t read returns 0 and leaves the position at 12. The
    // bytes are copied because a double in the file need not lie on an aligned address.
    template <class T> T next()
    {
        T v{};
        if (at + static_cast<int>(sizeof(T)) <= bytes.size())
            std::memcpy(&v, bytes.constData() + at, sizeof(T));
        at += static_cast<int>(sizeof(T));
        return v;
    }
    bool atEnd() const { return at == bytes.size(); }
};

// The count is given apart from the list so that only the valid pairs are taken; it must not
// exceed the list's size, which is not checked here. Each pair becomes two integers, so the files
// that hold pairs lead with twice the number of pairs: 8 for 4 pairs.
QByteArray pairBytes(const std::vector<zlIndexPair>& pairs, int count)
{
    zlByteBuilder b;
    for (int i = 0; i < count; ++i)
        b.i32(pairs[static_cast<size_t>(i)].first).i32(pairs[static_cast<size_t>(i)].second);
    return b.bytes();
}

// The values follow the two sizes in the order in which the matrix stores them. The same helper
// therefore serves full and packed matrices, whose number of values is not rows times columns.
QByteArray matrixBytes(const zlDenseMatrix& m)
{
    zlByteBuilder b;
    b.i32(m.rows).i32(m.cols);
    for (double v : m.values)
        b.f64(v);
    return b.bytes();
}

// The tiny two-plate project (2 x 2 nodes, gap 0.5, K = 100 I per plate) with holes at grid
// nodes 0 (10, 10) and 3 (20, 20), each with the example's fastener of 1000 N, computed on open.
class BinaryModelExport : public zlWindowTest
{
  public:
    // A fatal failure here, also one inside reopen(), keeps the test body from running, so the
    // bodies use net and primal without testing them again.
    void SetUp() override
    {
        buildProjectWindow();
        host->passOn = true;
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        o.holeNodes = {0, 3};
        ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
        projectPath = zlExampleProjectPath(o, projectDir);
        reopen("bin");
    }
    // The project opened (and computed) again, the export going to a new folder of that name.
    void reopen(const QString& folder)
    {
        ASSERT_TRUE(window->onActionOpenProject(projectPath));
        ASSERT_NE(window->scene(), nullptr);
        ASSERT_EQ(scene().holes.size(), 2);
        // The net and the primal problem are looked up anew after every opening, since pointers
        // found in an earlier scene must not be used with this one. dual and relative are not
        // renewed here: only buildDerivedCaches() sets them.
        net = scene().netSet->activeNet();
        // The arguments after the net's index choose the problem: 0, false, 0 is the primal one, a
        // leading 1 the dual, a final 1 the relative, and true in the middle the one of the 3D
        // scene.
        primal = scene().calculation->findProblem(net->index, 0, false, 0);
        ASSERT_NE(primal, nullptr);
        out = temp.filePath(folder);
        QDir().mkpath(out);
        // What the opening itself reported is dropped, so the tests count the messages of the
        // export alone. Both lists are cleared together because critical() matches them by index.
        host->messages.clear();
        host->messageKinds.clear();
    }
    zlNetScene& scene() { return *window->scene(); }
    // Hole 1 takes a drill with the normal forces per part in place of its fastener.
    void installDrill(const QVector<float>& forces)
    {
        zlHoleTerm* hole = scene().holes[1];
        auto* drill = new zlDrillTerm;
        // The drill takes over the hole's parts and positions, so its forces act at the same nodes
        // as the hole. The forces are given in the order of partIndices, one for each part.
        drill->partIndices = hole->partIndices;
        drill->startPositions = hole->startPositions;
        drill->endPositions = hole->endPositions;
        drill->normalForces = forces;
        drill->holeIndex = 1;
        scene().currentStageObject()->addTerm(drill);
        // This link decides what the hole counts as in the export: hole 1 moves from fastHoles.slv
        // to drillHoles.slv, and its installed fastener load becomes 0.
        hole->perforationStructure = drill;
    }
    // The export into out, answering the load question (0 installed, 1 library).
    void exportTo(const QString& folder, int loads = 0)
    {
        // The answers are queued in the order in which the export asks. If an export ends before
        // the load question, its queued choice stays behind for the next export, so the two should
        // then use the same loads.
        host->folderAnswers.enqueue(folder);
        host->choices.enqueue(loads);
        window->onActionExportBinModel();
    }
    QByteArray file(const QString& name) const { return zlReadFileBytes(out + "/" + name); }
    bool exists(const QString& name) const { return QFileInfo::exists(out + "/" + name); }
    // Only critical boxes are kept. The two notices about a missing dual or relative problem are
    // of another kind, so tests that skip buildDerivedCaches() can still compare this list
    // exactly. value(i) keeps a shorter list of kinds from being read out of range.
    QStringList critical() const
    {
        QStringList texts;
        for (int i = 0; i < host->messages.size(); ++i)
            if (host->messageKinds.value(i) == zlMESSAGE_CRITICAL)
                texts << host->messages[i].text;
        return texts;
    }

    void buildDerivedCaches();

    // These pointers refer to objects of the open scene and are not owned by the fixture. dual and
    // relative stay null in a test that does not call buildDerivedCaches().
    zlCalcNet* net = nullptr;
    zlQuadraticProblem* primal = nullptr;
    zlQuadraticProblem* dual = nullptr;
    zlQuadraticProblem* relative = nullptr;
    QString out;
    QString projectPath;
};

// Builds the dual and relative caches and frees both problems' matrices, so that the export
// loads them from the caches.
void BinaryModelExport::buildDerivedCaches()
{
    dual = scene().calculation->findProblem(net->index, 1, false, 0);
    relative = scene().calculation->findProblem(net->index, 0, false, 1);
    ASSERT_NE(dual, nullptr);
    ASSERT_NE(relative, nullptr);
    // The dual cache comes first because the relative matrices are made from the primal and the
    // dual problem together. The queued answer is a yes for the question asked on the way.
    ASSERT_EQ(dual->rebuildDualCache(), 0);
    host->answers.enqueue(true);
    ASSERT_TRUE(primal->createRelativeRigidity(*relative, *dual));
    dual->freeMatrices();
    relative->freeMatrices();
    host->messages.clear();
    host->messageKinds.clear();
}

// One hole's record in holeForce.bin: its index, its point with z fixed at 0, the load, then two
// node terms with weights 1 and -1, and a closing position. That makes 24 + 24 + 4 = 52 bytes
// without padding, so a change of any field's width shifts every later hole.
QByteArray holeBytes(int hole, float x, float y, float load, int node, int paired, int position)
{
    zlByteBuilder b;
    b.i32(hole).f32(x).f32(y).f32(0.0f).f32(load).i32(2);
    b.i32(node).f64(1.0).i32(paired).f64(-1.0).i32(position);
    return b.bytes();
}

// The derived caches are built before the drill is installed and the forces are noted. The export
// then runs once, and each file is compared with values worked out by hand or with the matrices of
// the problem it came from.
TEST_F(BinaryModelExport, FilesReadBackAgainstTheProblemsAndByHand)
{
    buildDerivedCaches();
    installDrill({300.0f, 0.0f});
    scene().holes[0]->selected = true;
    QVector<zlV3d> loads;
    for (int i = 0; i < scene().nodes.size(); ++i)
        loads << scene().node(i).fixtureForce;
    exportTo(out);
    // With both derived caches present and a drill that loads one part only, the export has
    // nothing to report.
    EXPECT_TRUE(host->messages.isEmpty()) << host->messages.value(0).text.toStdString();

    // Plate 0's nodes 0..3 face plate 1's nodes 4..7, each pair one constraint with gap 0.5.
    const QByteArray pairs = zlByteBuilder().i32(0).i32(4).i32(1).i32(5).i32(2).i32(6).i32(3).i32(7).bytes();
    EXPECT_EQ(pairBytes(primal->pairs, 4), pairs);
    // The leading 8 counts integers, not pairs.
    EXPECT_EQ(file("constrIdxVec.bin"), zlByteBuilder().i32(8).raw(pairs).bytes());
    EXPECT_EQ(file("constrIdxVecD.bin"), zlByteBuilder().i32(8).raw(pairBytes(dual->pairs, 4)).bytes());
    EXPECT_EQ(file("constrIdxVecR.bin"), zlByteBuilder().i32(8).raw(pairBytes(relative->pairs, 4)).bytes());
    // The pair lists number the nodes by computation position: plate 0's four nodes, then plate
    // 1's. Mapped to scene nodes, each constraint joins the two nodes of a contact pair.
    EXPECT_EQ(file("compNodeMap.bin"),
              zlByteBuilder().i32(8).i32(0).i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(7).bytes());
    Reader map{file("compNodeMap.bin")};
    // The first number of the file sizes the list, and the loop then fills it from the numbers
    // that follow.
    QVector<int> sceneNode(map.next<int32_t>());
    for (int& node : sceneNode)
        node = map.next<int32_t>();
    for (int i = 0; i < 4; ++i) {
        const zlIndexPair& p = primal->pairs[static_cast<size_t>(i)];
        // A position outside the map becomes -1 instead of stopping the test, and the constraint
        // is then reported as not found.
        const QPair<int, int> joined(sceneNode.value(p.first, -1), sceneNode.value(p.second, -1));
        bool found = false;
        for (int c = 0; c < scene().complexNodes.size() && !found; ++c)
            for (const zlComplexNodePair& pair : scene().complexNodes.at(c).pairs)
                found = found || joined == qMakePair(pair.nodeA, pair.nodeB);
        EXPECT_TRUE(found) << "constraint " << i;
    }
    // Hole 0's fastener bounds constraint 0 from the other side: (4, 0), -(-0.5) - 0.2.
    EXPECT_EQ(file("constrIdxVecForce.bin"), zlByteBuilder().i32(10).raw(pairs).i32(4).i32(0).bytes());
    zlByteBuilder gaps;
    for (int i = 0; i < 4; ++i)
        gaps.f64(-0.5);
    // Hole 1 holds a drill, so only one bound is added to the four constraints: 5 gaps here, and
    // 10 integers in the pair file. The 0.2 is a float widened to double, which gives 0.5 -
    // 0.200000003 = 0.299999997; a double 0.2 would differ in its bytes.
    EXPECT_EQ(file("gapVecForce.bin"),
              zlByteBuilder().i32(1).i32(5).raw(gaps.bytes()).f64(0.5 - static_cast<double>(0.2f)).bytes());
    EXPECT_EQ(file("gapVec.bin"), zlByteBuilder().i32(4).raw(gaps.bytes()).bytes());

    // K = 100 I per plate.
    zlByteBuilder rigidity;
    rigidity.i32(4).i32(4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rigidity.f64(r == c ? 100.0 : 0.0);
    EXPECT_EQ(file("rigMatr_0.bin"), rigidity.bytes());
    EXPECT_EQ(file("rigMatr_1.bin"), rigidity.bytes());
    EXPECT_FALSE(exists("rigMatr_2.bin"));
    // Both factors must be in memory before they are dereferenced below.
    ASSERT_TRUE(primal->factors.packed() && primal->factors.inverse());
    EXPECT_EQ(file("cholMatr.bin"), matrixBytes(*primal->factors.packed()));
    // For the 8 nodes the packed factor holds 8 x 11 / 2 = 44 values, fewer than the 64 of a full
    // square.
    EXPECT_EQ(primal->factors.packed()->values.size(), 8u * 11u / 2u);
    EXPECT_EQ(file("icholMatr.bin"), matrixBytes(*primal->factors.inverse()));

    // The derived problems' matrices were freed again; loaded here they are what was written.
    EXPECT_TRUE(dual->blocks.empty());
    EXPECT_TRUE(relative->blocks.empty());
    ASSERT_TRUE(dual->loadCachedMatrices());
    // The dual problem has one rigidity block for the whole net but a flexibility block for each
    // plate, while the relative problem has a rigidity block for each plate.
    ASSERT_EQ(dual->blocks.size(), 1u);
    EXPECT_EQ(file("rigMatrD_0.bin"), matrixBytes(*dual->blocks[0]));
    ASSERT_EQ(dual->flexBlocks.size(), 2u);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(file(QString("flexD_%1.bin").arg(k)),
                  matrixBytes(*dual->flexBlocks[static_cast<size_t>(k)]));
    EXPECT_EQ(file("cholMatrD.bin"), matrixBytes(*dual->factors.packed()));
    EXPECT_EQ(file("icholMatrD.bin"), matrixBytes(*dual->factors.inverse()));
    ASSERT_TRUE(relative->loadCachedMatrices());
    ASSERT_EQ(relative->blocks.size(), 2u);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(file(QString("rigMatrR_%1.bin").arg(k)),
                  matrixBytes(*relative->blocks[static_cast<size_t>(k)]));
    EXPECT_EQ(file("cholMatrR.bin"), matrixBytes(*relative->factors.packed()));
    EXPECT_EQ(file("icholMatrR.bin"), matrixBytes(*relative->factors.inverse()));

    EXPECT_EQ(file("fastHoles.slv"), "0 \r\n");
    EXPECT_EQ(file("drillHoles.slv"), "1 \r\n");
    EXPECT_EQ(file("selectedHoles.slv"), "0 \r\n");
    // The drill's 300 on part 0 at node 3; nothing on part 1.
    EXPECT_EQ(file("drillData.bin"),
              zlByteBuilder().i32(1).i32(1).f32(3000.0f).i32(1).i32(3).f64(1.0).bytes());
    // Each hole sits on a node of plate 0, paired with plate 1's node of its complex node; the
    // installed fastener's 1000 N times 10, the drill's hole no fastener load.
    EXPECT_EQ(file("holeForce.bin"), zlByteBuilder()
                                         .i32(2)
                                         .raw(holeBytes(0, 10, 10, 10000.0f, 0, 4, 0))
                                         .raw(holeBytes(1, 20, 20, 0.0f, 3, 7, 3))
                                         .bytes());
    // Each complex node has one entry: its position, the number of its constraints, then their
    // indices. Here the complex node at position j has the single constraint j.
    zlByteBuilder constraints;
    constraints.i32(4);
    for (int j = 0; j < 4; ++j)
        constraints.i32(j).i32(1).i32(j);
    EXPECT_EQ(file("nodeConstraints.bin"), constraints.bytes());

    // The export must leave the nodes' fixture forces as it found them, since the user goes on
    // working with the same scene.
    for (int i = 0; i < scene().nodes.size(); ++i)
        EXPECT_EQ(scene().node(i).fixtureForce, loads[i]) << "node " << i;

    // The size check of the whole-program test on these files, whole and one byte short.
    for (const QString& name : QDir(out).entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        // This tests the checker itself: it must accept each real file and refuse a binary one
        // that lacks its last byte. The .slv lists are text and are left out of the second half.
        EXPECT_TRUE(zlBinaryModelFiles::fits(name, file(name)));
        if (name.endsWith(".bin")) {
            EXPECT_FALSE(zlBinaryModelFiles::fits(name, file(name).chopped(1)));
        }
    }
}

TEST_F(BinaryModelExport, LibraryLoadsAndADrillOnTwoParts)
{
    installDrill({300.0f, -200.0f});
    exportTo(out, 1);
    // The message does not end the export: the drill file and the hole file after it are still
    // expected in full.
    EXPECT_EQ(critical(), QStringList{"Drill is applied to two or more parts"});
    // Each loaded part adds its force, a node count, the node and its weight. The two numbers in
    // front are 1 and 1 as in the file of a single loaded part, so they do not tell how many parts
    // follow. The force of -200 is written as its size times ten, 2000.
    EXPECT_EQ(file("drillData.bin"), zlByteBuilder()
                                         .i32(1)
                                         .i32(1)
                                         .f32(3000.0f)
                                         .i32(1)
                                         .i32(3)
                                         .f64(1.0)
                                         .f32(2000.0f)
                                         .i32(1)
                                         .i32(7)
                                         .f64(1.0)
                                         .bytes());
    // Both holes take the library's 1000 N of their default fastener.
    EXPECT_EQ(file("holeForce.bin"), zlByteBuilder()
                                         .i32(2)
                                         .raw(holeBytes(0, 10, 10, 10000.0f, 0, 4, 0))
                                         .raw(holeBytes(1, 20, 20, 10000.0f, 3, 7, 3))
                                         .bytes());
}

TEST_F(BinaryModelExport, WithoutDerivedCachesOneWarningEach)
{
    exportTo(out);
    EXPECT_EQ(host->messages.size(), 2);
    EXPECT_EQ(host->messages.value(0).text, "Dual problem does not exist and will not be exported");
    EXPECT_TRUE(
        host->messages.value(1).text.startsWith("Relative problem does not exist and will not be exported. "
                                                "To create relative problem check it in Customise-Solvers"));
    for (const char* name : {"rigMatrD_0.bin", "flexD_0.bin", "cholMatrD.bin", "icholMatrD.bin",
                             "rigMatrR_0.bin", "cholMatrR.bin", "icholMatrR.bin"})
        EXPECT_FALSE(exists(name)) << name;
    // constrIdxVecD.bin is expected although the dual matrices are missing: the pair list is held
    // by the problem itself and needs no cache.
    for (const char* name : {"constrIdxVecD.bin", "icholMatr.bin", "holeForce.bin", "drillData.bin",
                             "selectedHoles.slv", "nodeConstraints.bin"})
        EXPECT_TRUE(exists(name)) << name;
}

TEST_F(BinaryModelExport, NoHolesAndNoFolder)
{
    // An empty folder name stands for a cancelled folder dialog, after which nothing may be
    // written.
    exportTo(QString());
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    // The links are cut before the holes are deleted, so that no hole still refers to its fastener
    // when it is destroyed. qDeleteAll leaves the dangling pointers in the list, which is why
    // clear() must follow.
    for (zlHoleTerm* hole : scene().holes)
        hole->perforationStructure = nullptr;
    qDeleteAll(scene().holes);
    scene().holes.clear();
    exportTo(out);
    const QByteArray pairs = zlByteBuilder().i32(0).i32(4).i32(1).i32(5).i32(2).i32(6).i32(3).i32(7).bytes();
    EXPECT_EQ(file("constrIdxVecForce.bin"), zlByteBuilder().i32(8).raw(pairs).bytes());
    EXPECT_EQ(file("gapVecForce.bin").left(8), zlByteBuilder().i32(1).i32(4).bytes());
    // The two leading integers take 8 bytes and the four gaps 32, so 40 bytes leave no room for a
    // fastener's bound.
    EXPECT_EQ(file("gapVecForce.bin").size(), 8 + 4 * 8);
    EXPECT_EQ(file("holeForce.bin"), zlByteBuilder().i32(0).bytes());
    EXPECT_EQ(file("drillData.bin"), zlByteBuilder().i32(0).bytes());
    for (const char* name : {"fastHoles.slv", "drillHoles.slv", "selectedHoles.slv"}) {
        EXPECT_TRUE(exists(name)) << name;
        EXPECT_EQ(file(name), QByteArray("\r\n")) << name;
    }
}

TEST_F(BinaryModelExport, UnknownLibraryNameEndsWithAnEmptyHoleFile)
{
    // The name matters only because the loads are then taken from the library, choice 1: the
    // lookup of this hole's default fastener finds nothing.
    scene().holes[1]->setDefaultFastenerName("NoSuchFastener");
    exportTo(out, 1);
    EXPECT_EQ(critical(),
              QStringList{"Error: forces in some fasteners cannot be written. Check names in library "
                          "and fasteners. Do not use this export"});
    // Existence is tested apart from the content, because an empty result alone would not show
    // that the file was created. The files checked after it come later in the export and must be
    // absent.
    EXPECT_TRUE(exists("holeForce.bin"));
    EXPECT_EQ(file("holeForce.bin"), QByteArray());
    for (const char* name : {"fastHoles.slv", "drillData.bin", "nodeConstraints.bin"})
        EXPECT_FALSE(exists(name)) << name;
}

TEST_F(BinaryModelExport, FailuresStopBeforeTheFile)
{
    // Each case damages the freshly opened project, and the two file names then fix the point
    // where the export stops: the first must be there, the second must not.
    struct Case {
        const char* name;
        std::function<void(BinaryModelExport&)> arrange;
        const char* message;
        const char* lastWritten; // null: nothing
        const char* notWritten;
    };
    const Case cases[] = {
        {"a file that cannot be written", [](BinaryModelExport& t) { QDir().mkpath(t.out + "/gapVec.bin"); },
         "Cannot write \"gapVec.bin\": Is a directory", "gapVecForce.bin", "rigMatr_0.bin"},
        {"the dual's pair list shorter than the primal's",
         [](BinaryModelExport& t) {
             // The primal problem has 4 constraints, so a list of 3 is one too short to be written
             // beside it.
             t.scene().calculation->findProblem(t.net->index, 1, false, 0)->pairs.resize(3);
         },
         "Constraint list of the dual problem is shorter than that of the primal problem", "constrIdxVec.bin",
         "constrIdxVecD.bin"},
        {"the relative's pair list shorter than the primal's",
         [](BinaryModelExport& t) {
             t.scene().calculation->findProblem(t.net->index, 0, false, 1)->pairs.clear();
         },
         "Constraint list of the relative problem is shorter than that of the primal problem",
         "constrIdxVecD.bin", "constrIdxVecR.bin"},
        {"a cache file the export would replace",
         [](BinaryModelExport& t) {
             // The factor file is copied to the name the export will write, and the factors are
             // then pointed at that copy, so writing the file would destroy its own source. The
             // refusal is expected before the first file of all, although cholMatr.bin comes late
             // in the order.
             QFile::copy(t.primal->factors.files().chol().path(), t.out + "/cholMatr.bin");
             t.primal->factors.nameInit(zlOutsidePath(t.out + "/cholMatr.bin"),
                                        t.primal->factors.files().invChol());
             t.primal->factors.disown();
         },
         "Cannot write \"cholMatr.bin\": the export reads it", nullptr, "constrIdxVec.bin"},
        {"factors that cannot be read",
         [](BinaryModelExport& t) {
             // The folder "missing" is never created, so neither factor can be loaded. The
             // rigidity blocks come earlier in the order and are already written by then.
             t.primal->factors.nameInit(zlOutsidePath(t.out + "/missing/chol"),
                                        zlOutsidePath(t.out + "/missing/ichol"));
             t.primal->factors.disown();
         },
         "Cannot read the factors of the contact problem: cholMatr.bin and icholMatr.bin are not written",
         "rigMatr_1.bin", "cholMatr.bin"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new opening and a new folder for each case keep the damage and the files of one case
        // out of the next.
        reopen(QString("failure%1").arg(run++));
        c.arrange(*this);
        // This is read after the damage is done, so that where a copied factor file lies in the
        // folder, its bytes are the ones that must survive the export.
        const QByteArray before = file("cholMatr.bin");
        exportTo(out);
        EXPECT_EQ(critical(), QStringList{c.message});
        if (c.lastWritten) {
            EXPECT_TRUE(exists(c.lastWritten));
        }
        EXPECT_FALSE(exists(c.notWritten));
        EXPECT_EQ(file("cholMatr.bin"), before);
        EXPECT_FALSE(exists("holeForce.bin"));
    }
}

TEST_F(BinaryModelExport, HoleAndComplexNodeFaults)
{
    // Unlike the failures above, these faults are reported and the export still runs to its last
    // file.
    struct Case {
        const char* name;
        std::function<void(BinaryModelExport&)> arrange;
        QStringList messages;
    };
    const Case cases[] = {
        {"a hole off every node: told at the search and again when written",
         [](BinaryModelExport& t) { t.scene().holes[1]->startPositions.clear(); },
         {"Hole is not decomposed at nodes", "Hole is not decomposed at nodes",
          "Hole is not prolonged to the last part"}},
        {"a complex node whose pair is no constraint",
         [](BinaryModelExport& t) {
             // The pair was (2, 6). As (2, 5) it joins nodes of two different complex nodes, so
             // the complex node of nodes 2 and 6 finds no constraint, while that of nodes 1 and 5
             // still finds its own at index 1.
             t.primal->pairs[2] = {2, 5};
         },
         {"Complex node has no QP constraints"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(QString("fault%1").arg(run++));
        c.arrange(*this);
        exportTo(out);
        EXPECT_EQ(critical(), c.messages);
        EXPECT_FALSE(file("holeForce.bin").isEmpty());
        EXPECT_TRUE(exists("nodeConstraints.bin"));
    }
    // The last case's entry at position 2 names no constraint.
    zlByteBuilder constraints;
    // After the count of 4 the entries read (0, 1, 0), (1, 1, 1), (2, 0) and (3, 1, 3). An entry
    // without constraints is two integers long instead of three, so the file has to be read in
    // order.
    constraints.i32(4).i32(0).i32(1).i32(0).i32(1).i32(1).i32(1).i32(2).i32(0).i32(3).i32(1).i32(3);
    EXPECT_EQ(file("nodeConstraints.bin"), constraints.bytes());
}

// In a 3D scene the export still writes the primal problem of one degree of freedom per node:
// the fastener pairs extend its pair list in its numbering, and compNodeMap.bin maps every pair
// of both lists to the two nodes of a contact pair.
TEST_F(BinaryModelExport, ThreeDSceneReadBackAgainstThePrimal)
{
    // The project of the fixture is replaced by a 3D one in the same folder and opened again.
    // reopen() still looks up the primal problem of one degree of freedom per node, which is the
    // one compared here.
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    o.threeD = true;
    o.holeNodes = {0, 3};
    ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
    projectPath = zlExampleProjectPath(o, projectDir);
    reopen("bin3D");
    scene().problem3D = true;
    // The 3D problem must exist too; otherwise the export would have no other problem to choose
    // and the test would show nothing.
    ASSERT_NE(scene().calculation->findProblem(net->index, 0, true, 0), nullptr);
    exportTo(out);
    EXPECT_TRUE(critical().isEmpty()) << critical().value(0).toStdString();

    Reader map{file("compNodeMap.bin")};
    QVector<int> sceneNode(map.next<int32_t>());
    for (int& node : sceneNode)
        node = map.next<int32_t>();
    // The map ends after 8 entries, one for each node. Three degrees of freedom per node would
    // have needed 24.
    EXPECT_TRUE(map.atEnd());
    EXPECT_EQ(sceneNode, QVector<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    // Both orders are accepted because a fastener's pair is the reverse of its contact constraint:
    // (4, 0) against (0, 4).
    auto joinsAContactPair = [&](int a, int b) {
        const QPair<int, int> joined(sceneNode.value(a, -1), sceneNode.value(b, -1));
        for (const zlComplexNode& c : scene().complexNodes)
            for (const zlComplexNodePair& pair : c.pairs)
                if (joined == qMakePair(pair.nodeA, pair.nodeB) ||
                    joined == qMakePair(pair.nodeB, pair.nodeA))
                    return true;
        return false;
    };

    // The two files are read in step, a pair from one and its gap from the other. Their headers
    // must agree: 2 x (4 + 2) = 12 integers of pairs against 6 gaps.
    Reader pairs{file("constrIdxVecForce.bin")};
    Reader gaps{file("gapVecForce.bin")};
    const int cnum = primal->cnum;
    ASSERT_EQ(cnum, 4);
    ASSERT_EQ(pairs.next<int32_t>(), 2 * (cnum + 2));
    ASSERT_EQ(gaps.next<int32_t>(), 1);
    ASSERT_EQ(gaps.next<int32_t>(), cnum + 2);
    for (int c = 0; c < cnum; ++c) {
        const int a = pairs.next<int32_t>();
        const int b = pairs.next<int32_t>();
        EXPECT_EQ(a, primal->pairs[size_t(c)].first);
        EXPECT_EQ(b, primal->pairs[size_t(c)].second);
        EXPECT_TRUE(joinsAContactPair(a, b)) << "constraint " << c;
        EXPECT_EQ(gaps.next<double>(), primal->gaps[size_t(c)]);
    }
    // Each fastener bounds the constraint of its hole's complex node from the other side:
    // holes at grid nodes 0 and 3 give (4, 0) and (7, 3), each with -(-0.5) - 0.2.
    const int expected[2][2] = {{4, 0}, {7, 3}};
    for (int q = 0; q < 2; ++q) {
        SCOPED_TRACE(q);
        const int a = pairs.next<int32_t>();
        const int b = pairs.next<int32_t>();
        EXPECT_EQ(a, expected[q][0]);
        EXPECT_EQ(b, expected[q][1]);
        EXPECT_TRUE(joinsAContactPair(a, b));
        // The contact constraint is searched by its swapped pair: (4, 0) leads to constraint 0 and
        // (7, 3) to constraint 3. The assertion below keeps -1 from being used as an index.
        int reversed = -1;
        for (int c = 0; c < cnum; ++c)
            if (primal->pairs[size_t(c)].first == b && primal->pairs[size_t(c)].second == a)
                reversed = c;
        ASSERT_GE(reversed, 0);
        EXPECT_EQ(gaps.next<double>(), -primal->gaps[size_t(reversed)] - static_cast<double>(0.2f));
    }
    EXPECT_TRUE(pairs.atEnd());
    EXPECT_TRUE(gaps.atEnd());
    // The two bounds start at byte 8 + 8 x 4 = 40. They are compared with literal numbers here, so
    // the check does not depend on the problem's own gaps as the loop above does.
    EXPECT_EQ(
        file("gapVecForce.bin").mid(8 + 8 * cnum),
        zlByteBuilder().f64(0.5 - static_cast<double>(0.2f)).f64(0.5 - static_cast<double>(0.2f)).bytes());
}

using BinaryModelHoleLists = zlWindowTest;

TEST_F(BinaryModelHoleLists, AscendingEachFollowedByABlankAndTheListByALineEnd)
{
    // This test sets up its own window because the fixture above insists on exactly two holes. The
    // 4 x 4 grid has 16 nodes, enough for ten holes.
    buildProjectWindow();
    host->passOn = true;
    zlExampleOptions o;
    o.gridSize = 4;
    o.holeNodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
    ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(o, projectDir)));
    zlNetScene& s = *window->scene();
    ASSERT_EQ(s.holes.size(), 10);
    // The holes are selected out of order, yet the list must come out by index as 3 7 9.
    for (int h : {9, 3, 7})
        s.holes[h]->selected = true;
    const QString out = temp.filePath("bin");
    QDir().mkpath(out);
    host->folderAnswers.enqueue(out);
    host->choices.enqueue(0);
    window->onActionExportBinModel();
    EXPECT_EQ(zlReadFileBytes(out + "/selectedHoles.slv"), "3 7 9 \r\n");
    EXPECT_EQ(zlReadFileBytes(out + "/fastHoles.slv"), "0 1 2 3 4 5 6 7 8 9 \r\n");
    EXPECT_EQ(zlReadFileBytes(out + "/drillHoles.slv"), "\r\n");
}

} // namespace
