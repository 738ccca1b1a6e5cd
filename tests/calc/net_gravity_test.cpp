// Gravity of the nets: matrices by part name, the gravity loads of a primal problem and the
// gravity list through the scene.
#include "byte_builder.h"
#include "log_capture.h"
#include "net_scene_fixture.h"
#include "test_files.h"

#include "solvers/quadratic_problem.h"

#include <gtest/gtest.h>

namespace
{

zlGravityMatrix matrix(int part, bool is3D, const QVector<QPair<int, QVector<float>>>& nodes)
{
    zlGravityMatrix m;
    m.partIndex = part;
    m.is3D = is3D;
    for (const auto& n : nodes) {
        zlGravityNodeForces forces;
        forces.count = n.second.size();
        forces.nodeNumber = n.first;
        forces.values = n.second;
        m.nodes.append(forces);
    }
    return m;
}

class NetGravity : public ::testing::Test
{
  protected:
    QString log() const { return programLog.text(); }

    zlNetSceneFixture f;
    zlLogCapture programLog; // last: started once the rest is built
};

} // namespace

TEST_F(NetGravity, LoadsOfOneAndThreeValues)
{
    // Node id 4 of part 0 with one value, node id 7 of part 1 with three: the first value is
    // subtracted times the factor, the others replace the entries that follow.
    f.scene.problem3D = true;
    f.addNodes(0, 0, 4, 1);
    f.addNodes(0, 1, 7, 1, true);
    zlCalcNet& net = f.net(0);
    net.gravityMatrices = {matrix(0, true, {{5, {0.5f}}}), matrix(1, true, {{8, {1.25f, -2.0f, 3.5f}}}),
                           matrix(1, false, {{8, {100.0f}}})};
    zlQuadraticProblem p;
    p.linearTerm = {10.0, 20.0, 30.0, 40.0};
    EXPECT_EQ(net.applyGravityLoads(p, 2.0f), 0);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{9.0, 17.5, -2.0, 3.5}));
    EXPECT_EQ(log(), "");
}

TEST_F(NetGravity, NodeWithoutValuesStopsWithSeven)
{
    f.addNodes(0, 0, 4, 1);
    f.addNodes(0, 1, 7, 1);
    f.addNodes(0, 0, 5, 1);
    zlCalcNet& net = f.net(0);
    net.gravityMatrices = {matrix(0, false, {{5, {0.5f}}}), matrix(1, false, {{8, {1.0f}}})};
    zlQuadraticProblem p;
    p.linearTerm = {10.0, 20.0, 30.0};
    EXPECT_EQ(net.applyGravityLoads(p, 1.0f), 7);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{10.0, 20.0, 30.0})) << "a miss changes no load";
    EXPECT_EQ(log(), "Error: could not find gravity forces for node = 6\r\n\r\n");

    // The first node without values leaves the whole vector as it was.
    net.gravityMatrices.clear();
    p.linearTerm = {1.0, 2.0, 3.0};
    EXPECT_EQ(net.applyGravityLoads(p, 1.0f), 7);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST_F(NetGravity, ValuesPastTheLoadVectorStopWithSeven)
{
    f.addNodes(0, 0, 1, 2);
    zlCalcNet& net = f.net(0);
    net.gravityMatrices = {matrix(0, false, {{2, {1.0f}}, {3, {1.0f, 2.0f}}})};
    zlQuadraticProblem p;
    p.linearTerm = {5.0, 6.0};
    EXPECT_EQ(net.applyGravityLoads(p, 1.0f), 7);
    EXPECT_EQ(p.linearTerm, (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(log(), "Error: gravity forces pass the end of the loads for node = 3\r\n\r\n");
}

// The node lookup through the index gives what a scan of the entries gives: the first entry of
// a number that occurs twice, nothing for a number that is absent.
TEST(GravityMatrixIndex, SameEntriesAsTheScan)
{
    const zlGravityMatrix literal =
        matrix(0, false, {{4, {1.0f}}, {9, {2.0f}}, {4, {3.0f}}, {-1, {4.0f}}, {0, {5.0f}}, {9, {6.0f}}});
    zlGravityMatrix indexed = literal;
    indexed.indexNodes();
    ASSERT_EQ(indexed.nodePositions.size(), 4);
    for (int number = -2; number <= 10; ++number) {
        SCOPED_TRACE(number);
        const zlGravityNodeForces* a = literal.find(number);
        const zlGravityNodeForces* b = indexed.find(number);
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a) {
            EXPECT_EQ(a - literal.nodes.constData(), b - indexed.nodes.constData());
        }
    }
    EXPECT_EQ(indexed.find(4)->values, QVector<float>{1.0f});
    EXPECT_EQ(indexed.find(9)->values, QVector<float>{2.0f});
    EXPECT_EQ(indexed.find(5), nullptr);
}

TEST_F(NetGravity, ListThroughTheScene)
{
    // Two movable parts, one net: the list's files are read for net 0 by part name.
    f.addNodes(0, 0, 1, 1);
    zlByteBuilder bytes;
    bytes.text("g").i32(1).i32(0).i32(0).i32(1).i32(2).f32(-0.75f);
    zlWriteFileBytes(f.dir.filePath("GravMatrWing_0.bnr"), bytes.bytes());
    zlWriteFileBytes(f.dir.filePath("GravMatrSkin_0.bnr"), bytes.bytes());
    zlWriteFileBytes(f.dir.filePath("list.txt"), "Direction = 0 0 -1\r\nValue = 9.81\r\n"
                                                 "GravityMatrix =GravMatrWing_0.bnr\r\n"
                                                 "GravityMatrix =GravMatrSkin_0.bnr\r\n");
    const zlV3d g = f.scene.loadGravityFiles(zlChosenOnCommandLine(f.dir.filePath("list.txt")));
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    EXPECT_EQ(g.z, -9.81f);
    const QVector<zlGravityMatrix>& m = f.net(0).gravityMatrices;
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].partIndex, 1);
    EXPECT_EQ(m[1].partIndex, 0);
    QVector<float> values;
    EXPECT_TRUE(f.net(0).gravityValues(0, 2, values));
    EXPECT_EQ(values, QVector<float>{-0.75f});

    // A net index the project does not have.
    zlWriteFileBytes(f.dir.filePath("list1.txt"), "Direction = 0 0 -1\r\nValue = 9.81\r\n"
                                                  "GravityMatrix =GravMatrWing_1.bnr\r\n");
    const zlV3d none = f.scene.loadGravityFiles(zlChosenOnCommandLine(f.dir.filePath("list1.txt")));
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_TRUE(log().endsWith("Error loading gravity file: net index = 1, numNets = 1\r\n\r\n"));
    EXPECT_EQ(f.net(0).gravityMatrices.size(), 2) << "net 0 keeps its matrices";
}

TEST_F(NetGravity, PartOfAnAssemblyNameIsNoPart)
{
    auto* assembly = new zlPartGroup("Box");
    assembly->kind = zlGROUP_ASSEMBLY;
    assembly->index = 0;
    f.scene.groups.append(assembly);
    zlByteBuilder bytes;
    bytes.text("g").i32(0).i32(0).i32(0);
    zlWriteFileBytes(f.dir.filePath("GravMatrBox.bnr"), bytes.bytes());
    zlWriteFileBytes(f.dir.filePath("GravMatrWing.bnr"), bytes.bytes());
    EXPECT_EQ(f.net(0).readGravityMatrices(zlOutsidePaths({f.dir.filePath("GravMatrBox.bnr")}), 0, 1), 1);
    EXPECT_EQ(f.host.messages.size(), 1);
    EXPECT_EQ(f.net(0).readGravityMatrices(zlOutsidePaths({f.dir.filePath("GravMatrWing.bnr")}), 0, 1), 0);
    EXPECT_EQ(f.net(0).gravityMatrices[0].partIndex, 1);
}
