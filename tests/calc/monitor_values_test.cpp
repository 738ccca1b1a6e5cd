// Monitor values from the net's node loads and the monitor report.
#include "net_scene_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace
{

// Checks how monitor values follow from node loads and how they are reported. setLoads changes a
// copy of a scene node and writes it back through setNode; updateMonitorValues then combines the
// loads with each point's coefficients, and reportMonitor writes the points to a text file. Both
// work on the monitorPoints of the scene.
void setLoads(zlNetScene& scene, int node, zlV3d normal, zlV3d fixture, zlV3d reaction)
{
    zlNetNode n = scene.node(node);
    n.normal = normal;
    n.fixtureForce = fixture;
    n.reactionForce = reaction;
    scene.setNode(node, n);
}

} // namespace

TEST(MonitorValues, SumsOfCoefficientsTimesNormalLoads)
{
    zlNetSceneFixture f;
    zlNetScene& scene = f.scene;
    f.addNodes(0, 0, 1, 1); // scene node 0, part 0
    f.addNodes(0, 1, 1, 2); // scene nodes 1, 2, part 1
    // Node 1: -10 (0.5) - 2 = -7; node 2: -10 (0.25) - 1 = -3.5.
    setLoads(scene, 1, {0, 0, 1}, {0, 0, 0.5f}, {0, 0, 2});
    setLoads(scene, 2, {1, 0, 0}, {0.25f, 9, 9}, {1, 5, 5});
    setLoads(scene, 0, {1, 0, 0}, {1, 0, 0}, {0, 0, 0});
    zlMonitorPointSet& set = scene.monitorPoints;
    for (int k = 0; k < 5; ++k)
        set.addNew(zlMP_ROD);
    // Coefficients run node by node, four per node for a rod, from the part's first node.
    // Component 0 is 1 (-7) + 0.5 (-3.5) = -8.75; component 3 is 4 (-7) - 2 (-3.5) = -21.
    set.at(0)->partIndex = 1;
    set.at(0)->coefficients = {1, 2, 3, 4, 0.5f, 0, 0, -2};
    set.at(1)->partIndex = 1;
    set.at(1)->coefficients = {1, 2, 3, 4, 0.5f, 0}; // short: the missing ones count 0
    // No part: the values become 0 despite the coefficients.
    set.at(2)->partIndex = -1;
    set.at(2)->coefficients = {1, 1, 1, 1};
    set.at(3)->partIndex = 1; // no coefficients: unchanged
    // Recognisable values, to show that the update leaves them alone.
    set.at(3)->fillComponents();
    set.at(4)->partIndex = 0;
    set.at(4)->coefficients = {2, 0, 0, 0};

    scene.updateMonitorValues(&f.net(0));
    EXPECT_EQ(set.at(0)->values, (std::vector<float>{-8.75f, -14.0f, -21.0f, -21.0f}));
    EXPECT_EQ(set.at(1)->values, (std::vector<float>{-8.75f, -14.0f, -21.0f, -28.0f}));
    EXPECT_EQ(set.at(2)->values, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(set.at(3)->values, (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(set.at(4)->values, (std::vector<float>{-20.0f, 0, 0, 0}));
}

TEST(MonitorReport, OneLinePerPointWithTheCheckedComponents)
{
    zlNetSceneFixture f;
    zlMonitorPointSet& set = f.scene.monitorPoints;
    set.addNew(zlMP_NODE);
    zlMonitorPointBase& p1 = *set.at(0);
    p1.name = "P1";
    p1.position = zlV3d(1, 2, 3);
    p1.values[0] = 1.0f;
    p1.values[6] = 0.0f;
    set.addNew(zlMP_ROD);
    zlMonitorPointBase& r = *set.at(1);
    r.name = "R";
    r.position = zlV3d(1.5f, -1, 3);
    r.values = {-0.000125f, 2, 3, 4};
    // Pairs of kind and component. A point prints only the pairs of its own kind, and {1, 0}
    // matches no point here.
    f.host.checkedComponents = {{0, 0}, {0, 6}, {3, 0}, {1, 0}};

    const QString name = f.dir.filePath("report.txt");
    EXPECT_TRUE(f.scene.reportMonitor(zlChosenOnCommandLine(name)));
    const QByteArray expected =
        "P1  1.00  2.00  3.00  Translation in global x direction = 1.000000e+00  Reaction force in global x "
        "direction = 0.000000e+00\r\n"
        "R  1.50  -1.00  3.00  Axial stress component = -1.250000e-04\r\n";
    EXPECT_EQ(zlReadFileBytes(name), expected);

    // Same file name: the shorter report must replace the longer one completely.
    f.host.checkedComponents.clear();
    f.scene.reportMonitor(zlChosenOnCommandLine(name));
    EXPECT_EQ(zlReadFileBytes(name), QByteArray("P1  1.00  2.00  3.00\r\nR  1.50  -1.00  3.00\r\n"));

    set.clear();
    f.scene.reportMonitor(zlChosenOnCommandLine(name));
    EXPECT_EQ(zlReadFileBytes(name), QByteArray());
    // A folder that does not exist makes the report return false.
    EXPECT_FALSE(f.scene.reportMonitor(zlChosenOnCommandLine(f.dir.filePath("no/such/folder.txt"))));
}
