// The result tables of the save command on the tiny example (2 x 2 nodes per plate at 10 mm, holes
// at grid nodes 0 and 3 with "ExampleFastener"), with gaps, displacements and the fasteners'
// installation force (1000, as a stiffness correction leaves it) set by hand.
#include "example_scene.h"
#include "file_size_limit.h"
#include "qt_print.h"

#include "calc/fixture_terms.h"
#include "mainwindow/result_tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace
{

class ResultTables : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        o.holeNodes = {0, 3};
        ASSERT_TRUE(p.open(o));
        zlNetScene& s = *p.scene;
        ASSERT_EQ(s.nodes.size(), 8);
        ASSERT_EQ(s.complexNodes.size(), 4);
        ASSERT_EQ(s.holes.size(), 2);
        // First-pair gaps of the four contact points, in list order.
        const float gaps[4] = {0.0f, 0.5f, 1e-6f, -0.125f};
        for (int k = 0; k < 4; ++k) {
            zlComplexNode c = s.subAreaRecord(k);
            ASSERT_FALSE(c.pairs.isEmpty());
            c.pairs.first().computedGap = gaps[k];
            s.setSubAreaRecord(k, c);
        }
        // The installation force a stiffness correction leaves in the fasteners.
        for (zlHoleTerm* h : s.holes) {
            ASSERT_NE(h->perforationStructure, nullptr);
            static_cast<zlFixtureTerm*>(h->perforationStructure)->forceAbs = 1000.0f;
        }
        // Plate 0's first node moves down, plate 1's up; node 1 gets a tilted normal.
        setNode(0, {0.0f, 0.0f, -0.25f}, {0.0f, 0.0f, 1.0f});
        setNode(4, {0.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 1.0f});
        setNode(1, {1.0f, 2.0f, 5.0f}, {0.6f, 0.8f, 0.0f});
    }
    void setNode(int i, const zlV3d& displacement, const zlV3d& normal)
    {
        p.scene->nodes.update(i, [&](zlNetNode& n) {
            n.displacement = displacement;
            n.normal = normal;
        });
    }

    zlExampleScene p;
};

const QByteArray kGaps = "X1 Y1 Z1 X2 Y2 Z2 Gap\r\n"
                         "10 10 0 10 10 0 0\r\n"
                         "20 10 0 20 10 0 0.5\r\n"
                         "10 20 0 10 20 0 1e-06\r\n"
                         "20 20 0 20 20 0 -0.125\r\n";
// Node 1: 1 x 0.6 + 2 x 0.8 = 2.2.
const QByteArray kNodes = "X1 Y1 Z1 Disp\r\n"
                          "10 10 0 -0.25\r\n"
                          "20 10 0 2.2\r\n"
                          "10 20 0 0\r\n"
                          "20 20 0 0\r\n"
                          "10 10 0 0.25\r\n"
                          "20 10 0 0\r\n"
                          "10 20 0 0\r\n"
                          "20 20 0 0\r\n";

TEST_F(ResultTables, TablesByHand)
{
    // Stiffness 0: the force of a fastened hole is forceAbs / 10.
    EXPECT_EQ(zlHoleResultTable(*p.scene).toStdString(), "Hole_index X Y Z Gap Force\r\n"
                                                         "0 10 10 0 0 100\r\n"
                                                         "1 20 20 0 -0.125 100\r\n");
    EXPECT_EQ(zlAllGapsTable(*p.scene).toStdString(), kGaps.toStdString());
    EXPECT_EQ(zlAllNodesTable(*p.scene).toStdString(), kNodes.toStdString());
}

TEST_F(ResultTables, ForcesAndMissingRows)
{
    struct Case {
        const char* name;
        float stiffness;
        bool emptySecondHole;
        int firstHoleComplexNode;
        QByteArray table;
    };
    // With stiffness S and gap g: (g x S + 1000) / 10, halves away from zero. Hole 1 (gap
    // -0.125): S = 40 gives 99.5, rounded to 100; S = 80 gives 99.
    const Case cases[] = {
        {"stiffness 30", 30.0f, false, 0,
         "Hole_index X Y Z Gap Force\r\n0 10 10 0 0 100\r\n1 20 20 0 -0.125 100\r\n"},
        {"stiffness 40, a half", 40.0f, false, 0,
         "Hole_index X Y Z Gap Force\r\n0 10 10 0 0 100\r\n1 20 20 0 -0.125 100\r\n"},
        {"stiffness 80", 80.0f, false, 0,
         "Hole_index X Y Z Gap Force\r\n0 10 10 0 0 100\r\n1 20 20 0 -0.125 99\r\n"},
        {"first hole without complex node", 0.0f, false, -1,
         "Hole_index X Y Z Gap Force\r\n1 20 20 0 -0.125 100\r\n"},
        {"first hole on another contact point", 0.0f, false, 1,
         "Hole_index X Y Z Gap Force\r\n0 10 10 0 0.5 100\r\n1 20 20 0 -0.125 100\r\n"},
        // Last: the fastener of hole 1 is removed for good.
        {"hole without fastener", 0.0f, true, 0,
         "Hole_index X Y Z Gap Force\r\n0 10 10 0 0 100\r\n1 20 20 0 -0.125 0\r\n"},
    };
    zlNetScene& s = *p.scene;
    const QVector<int32_t> kept = s.hole(0)->netComplexNodes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.stiffness = c.stiffness;
        s.hole(0)->netComplexNodes = kept;
        s.hole(0)->netComplexNodes[0] = c.firstHoleComplexNode;
        if (c.emptySecondHole && s.hole(1)->perforationStructure) {
            ASSERT_TRUE(s.removeFixtureAt(s.fixtureIndex(s.hole(1)->perforationStructure), false));
        }
        EXPECT_EQ(zlHoleResultTable(s).toStdString(), c.table.toStdString());
    }
}

TEST_F(ResultTables, SaveAppendsThreeFiles)
{
    const QString named = p.path("results.dat");
    ASSERT_TRUE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named)));
    ASSERT_TRUE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named)));
    const QByteArray holes = zlHoleResultTable(*p.scene);
    EXPECT_EQ(zlReadFileBytes(named), holes + holes);
    EXPECT_EQ(zlReadFileBytes(p.path("results_allGaps.dat")), kGaps + kGaps);
    EXPECT_EQ(zlReadFileBytes(p.path("results_allNodes.dat")), kNodes + kNodes);
    EXPECT_TRUE(p.host.messages.isEmpty());
}

// A table that does not fit on the disk (a file-size limit just above the older files) is taken
// back off its file: each file keeps exactly its older tables, and each is reported.
TEST_F(ResultTables, AnAppendThatDoesNotFitIsTakenBack)
{
    const QString named = p.path("results.dat");
    const QString names[3] = {named, p.path("results_allGaps.dat"), p.path("results_allNodes.dat")};
    const QByteArray older(300, 'o');
    for (const QString& name : names)
        zlWriteFileBytes(name, older);
    bool saved = true;
    {
        zlFileSizeLimit limit(older.size() + 10);
        saved = zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named));
    }
    EXPECT_FALSE(saved);
    for (const QString& name : names)
        EXPECT_EQ(zlReadFileBytes(name), older) << name.toStdString();
    QStringList texts;
    for (const auto& m : p.host.messages)
        texts << m.text;
    const QString tooLarge = ": " + QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_EQ(texts, QStringList({"Cannot write \"results.dat\"" + tooLarge,
                                  "Cannot write \"results_allGaps.dat\"" + tooLarge,
                                  "Cannot write \"results_allNodes.dat\"" + tooLarge}));
}

TEST_F(ResultTables, SideFileNames)
{
    const struct {
        const char* named;
        const char* gaps;
        const char* nodes;
    } cases[] = {
        {"out/run.dat", "out/run_allGaps.dat", "out/run_allNodes.dat"},
        {"out/results", "out/res_allGaps.dat", "out/res_allNodes.dat"},
        {"a.txt", "a_allGaps.dat", "a_allNodes.dat"},
        {"a.tx", "_allGaps.dat", "_allNodes.dat"},
        {"abc", "_allGaps.dat", "_allNodes.dat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zlAllGapsFileName(c.named), c.gaps) << c.named;
        EXPECT_EQ(zlAllNodesFileName(c.named), c.nodes) << c.named;
    }
    // A name without extension: the side files still lose four characters.
    const QString named = p.path("results");
    ASSERT_TRUE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named)));
    EXPECT_EQ(zlReadFileBytes(p.path("res_allGaps.dat")), kGaps);
    EXPECT_EQ(zlReadFileBytes(p.path("res_allNodes.dat")), kNodes);
}

TEST_F(ResultTables, ATableThatCannotBeWrittenIsReportedAndTheOthersAreWritten)
{
    // A folder stands where the named file would be.
    ASSERT_TRUE(QDir(p.dir.path()).mkdir("blocked.dat"));
    EXPECT_FALSE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(p.path("blocked.dat"))));
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).title, "Save data");
    EXPECT_EQ(p.host.messages.at(0).text,
              "Cannot write \"blocked.dat\": " + QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(zlReadFileBytes(p.path("blocked_allGaps.dat")), kGaps);
    EXPECT_EQ(zlReadFileBytes(p.path("blocked_allNodes.dat")), kNodes);

    p.host.messages.clear();
    EXPECT_FALSE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(p.path("missing/run.dat"))));
    QStringList texts;
    for (const auto& m : p.host.messages)
        texts << m.text;
    const QString missing = ": " + QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_EQ(texts,
              QStringList({"Cannot write \"run.dat\"" + missing, "Cannot write \"run_allGaps.dat\"" + missing,
                           "Cannot write \"run_allNodes.dat\"" + missing}));
}

// A save never appends to a file the open project reads, however the name reaches it; none of the
// three tables is written then.
TEST_F(ResultTables, FilesOfTheOpenProjectAreRefused)
{
    const QString folder = p.dir.path();
    ASSERT_TRUE(QFile::link(folder + "/example_initgap0.dat", folder + "/gaps_link.dat"));
    const QString cases[] = {
        folder + "/example.zlt",
        folder + "/./example_initgap0.dat",
        folder + "/../" + QDir(folder).dirName() + "/example_fastmap.dat",
        folder + "/example_netstruct0.txt",
        folder + "/rigidity_part1.bnr",
        folder + "/plate0.stl",
        folder + "/fixlib.dat",
        folder + "/example_fixinst.dat",
        folder + "/gaps_link.dat",
    };
    for (const QString& named : cases) {
        SCOPED_TRACE(named.toStdString());
        const QByteArray before = zlReadFileBytes(named);
        ASSERT_FALSE(before.isEmpty());
        p.host.messages.clear();
        EXPECT_FALSE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named)));
        ASSERT_EQ(p.host.messages.size(), 1);
        EXPECT_EQ(p.host.messages.at(0).title, "Save data");
        EXPECT_EQ(p.host.messages.at(0).text,
                  "Cannot write \"" + named + "\": it is a file of the open project");
        EXPECT_EQ(zlReadFileBytes(named), before);
        EXPECT_FALSE(QFile::exists(zlAllGapsFileName(named)));
        EXPECT_FALSE(QFile::exists(zlAllNodesFileName(named)));
    }
    // A new file beside them is written.
    p.host.messages.clear();
    EXPECT_TRUE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(folder + "/example_initgap0.txt")));
    EXPECT_TRUE(p.host.messages.isEmpty());
}

// Rows the tables leave out: a complex node without a second node or without a pair, a hole
// without a start position or without complex-node list; one log line each.
TEST_F(ResultTables, IncompleteRecordsAreLeftOutAndLogged)
{
    zlNetScene& s = *p.scene;
    zlComplexNode one = s.subAreaRecord(1);
    one.nodeIndices.resize(1);
    s.setSubAreaRecord(1, one);
    zlComplexNode bare = s.subAreaRecord(2);
    bare.pairs.clear();
    s.setSubAreaRecord(2, bare);
    s.hole(0)->startPositions.clear();
    s.hole(1)->netComplexNodes.clear();
    const QString before = p.log();
    EXPECT_EQ(zlAllGapsTable(s).toStdString(), "X1 Y1 Z1 X2 Y2 Z2 Gap\r\n"
                                               "10 10 0 10 10 0 0\r\n"
                                               "20 20 0 20 20 0 -0.125\r\n");
    EXPECT_EQ(zlHoleResultTable(s).toStdString(), "Hole_index X Y Z Gap Force\r\n");
    const QString lines = p.log().mid(before.size());
    EXPECT_EQ(lines.count("\r\n"), 4) << lines.toStdString();
}

} // namespace
