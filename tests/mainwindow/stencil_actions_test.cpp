// The stg data and stencil actions on the generated 3 x 3 example with point sets made in the
// test: the loading-mode box by the master point names, the ".stg" files byte for byte, a file
// that cannot be written, and the accumulated messages of failing stencil reads.
#include "example_scene.h"
#include "qt_print.h"
#include "test_files.h"

#include "initgap/stg_point_set.h"
#include "mainwindow/stencil_actions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace
{

class StencilActions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 3;
        ASSERT_TRUE(p.open(o));
    }
    // A set of the part pair with the points (node, x, y, z, name, value) and master numbers.
    zlStgPointSet& addSet(int a, int b, const std::vector<zlStgPoint>& points, const QVector<int>& masters)
    {
        auto set = std::make_unique<zlStgPointSet>();
        set->partA = a;
        set->partB = b;
        set->allocatePoints(static_cast<int>(points.size()));
        for (int i = 0; i < static_cast<int>(points.size()); ++i)
            set->setPoint(i, points.at(i));
        for (int m : masters)
            set->appendMaster(m);
        p.scene->stgPointSets.push_back(std::move(set));
        return *p.scene->stgPointSets.back();
    }
    static zlStgPoint point(int node, float x, float y, float z, const char* name, float value = 0.0f)
    {
        zlStgPoint s;
        s.node = node;
        s.x = x;
        s.y = y;
        s.z = z;
        s.name = QString::fromLatin1(name);
        s.value = value;
        return s;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& m : p.host.messages)
            out << m.title + " / " + m.text;
        return out;
    }

    zlExampleScene p;
};

TEST_F(StencilActions, LoadingModeBoxByMasterNames)
{
    zlReadStgDataByDialog(*p.scene, p.path(QString()));
    // The warning says where a template comes from.
    EXPECT_EQ(messages(),
              QStringList({"Error / There is no stg template\r\nRead a \".stg\" template file first: "
                           "Gap > \"Reset stg template\"."}));

    const struct {
        std::vector<const char*> masterNames; // one set per name list entry
        QStringList buttons;
        QString text;
        int abSet;
    } cases[] = {
        {{"P1", "P2"}, {}, {}, 0},
        {{"C1", "D1"},
         {"Standard loading", "Auto C/D", "Cancel"},
         "There are A, B, C and D points in stg template.",
         0},
        {{"B1", "A1"},
         {"Standard loading", "Auto A/B", "Cancel"},
         "There are A and B points in stg template.",
         1},
        {{"A1", "C1"},
         {"Standard loading", "Auto A/B", "Auto C/D", "Auto A/B/C/D", "Mix A/B and C/D", "Cancel"},
         "There are A, B, C and D points in stg template.",
         0},
    };
    for (const auto& c : cases) {
        p.scene->stgPointSets.clear();
        p.host.questions.clear();
        p.host.fileDialogs.clear();
        for (const char* name : c.masterNames)
            addSet(0, 1, {point(-1, 0, 0, 0, name)}, {1});
        const zlStgLoadingChoice choice = zlStgLoadingModes(*p.scene);
        EXPECT_EQ(choice.abSet, c.abSet);
        zlReadStgDataByDialog(*p.scene, p.path(QString())); // Cancel, or the file dialog cancelled
        if (c.buttons.isEmpty()) {
            EXPECT_TRUE(p.host.questions.isEmpty());
            ASSERT_EQ(p.host.fileDialogs.size(), 1);
            EXPECT_EQ(p.host.fileDialogs.at(0).title, "Open file with gaps for stg Points...");
            continue;
        }
        ASSERT_EQ(p.host.questions.size(), 1);
        EXPECT_EQ(p.host.questions.at(0).title, "Loading gap to stg points");
        EXPECT_EQ(p.host.questions.at(0).text, c.text);
        EXPECT_EQ(p.host.choiceAnswers.last(), c.buttons);
        EXPECT_EQ(p.host.choiceTexts.last().title, "Please, choose the loading mode:");
        EXPECT_TRUE(
            p.host.choiceTexts.last().text.startsWith("Information about the required file format:\r\n"));
        EXPECT_TRUE(p.host.choiceTexts.last().text.endsWith(
            "\r\n\r\nReminder: outside the designated area the initial gap values will NOT change"));
        EXPECT_TRUE(p.host.fileDialogs.isEmpty()); // Cancel ends the slot
    }
}

TEST_F(StencilActions, StencilFilesByPartPair)
{
    zlNetNode n0 = p.scene->node(0);
    n0.id = 7;
    p.scene->setNode(0, n0);
    zlNetNode n4 = p.scene->node(4);
    n4.id = 501;
    p.scene->setNode(4, n4);
    zlStgPointSet& first = addSet(0, 1,
                                  {point(0, 1, 2, 3, "M1", 0.5f), point(4, 0, -1.5f, 0.25f, "S 2", -0.25f),
                                   point(-1, 10, 0, 0, "M3", 1.5f)},
                                  {1, 3});
    zlStgQuadrangle q;
    q.corners = {{1, 2, 3, 1}};
    first.quadrangles.append(q);
    addSet(2, 3, {point(99999, 0, 0, 0, "X", 0.125f)}, {1});

    p.host.fileAnswers.enqueue(p.path("stencil.stg"));
    EXPECT_TRUE(zlSaveGapStencilByDialog(*p.scene, p.path(QString())));
    const QByteArray head =
        "method = 1\r\nnumSlots = 1\r\nnumPoints = 0 : pivotPart slotPart x y z Nx Ny Nz\r\n";
    EXPECT_EQ(zlReadFileBytes(p.path("stencil_0_1.stg")),
              head + "slotParts1 = 0 1\r\nnumStencilNodes = 3 : n nodeID x y z GAP point_name\r\n"
                     " 1  7  1.000000e+00 2.000000e+00 3.000000e+00  0.5  \t M1\r\n"
                     " 2  -501  0.000000e+00 -1.500000e+00 2.500000e-01  -0.25  \t S 2\r\n"
                     " 3  1  1.000000e+01 0.000000e+00 0.000000e+00  1.5  \t M3\r\n"
                     "\r\nNumQuadrangles = 1\r\n1  2  3  1  \r\n");
    // A node outside the node list is written as id 1.
    EXPECT_EQ(zlReadFileBytes(p.path("stencil_2_3.stg")),
              head + "slotParts1 = 2 3\r\nnumStencilNodes = 1 : n nodeID x y z GAP point_name\r\n"
                     " 1  1  0.000000e+00 0.000000e+00 0.000000e+00  0.125  \t X\r\n"
                     "\r\nNumQuadrangles = 0\r\n");
    EXPECT_TRUE(messages().isEmpty());

    // The second set's file cannot be written: its box; the first set's file stays.
    ASSERT_TRUE(QDir().mkpath(p.path("blocked_2_3.stg")));
    p.host.fileAnswers.enqueue(p.path("blocked"));
    EXPECT_FALSE(zlSaveGapStencilByDialog(*p.scene, p.path(QString())));
    EXPECT_EQ(messages(), QStringList({"Save Current stencil... / Cannot write \"blocked_2_3.stg\": " +
                                       QString::fromLocal8Bit(std::strerror(EISDIR))}));
    EXPECT_EQ(zlReadFileBytes(p.path("blocked_0_1.stg")), zlReadFileBytes(p.path("stencil_0_1.stg")));
}

// The blocks name the folder the dialog started in as data: quoted, a line feed, an escape and a
// mark that turns the direction shown escaped, a "%1" kept.
TEST_F(StencilActions, FailingStencilReadsAccumulateTheirBlocks)
{
    const QString folder = p.path(QString()) + QStringLiteral("o\n\x1b%1") + QChar(0x202e);
    const QString shown = "\"" + p.path(QString()) + "o\\n\\x1b%1\\u202e\"";
    p.host.fileListAnswers.enqueue({p.path("a.stg"), p.path("b.stg")});
    int rebuilds = 0;
    zlResetGapWithStencilByDialog(*p.scene, folder, [&rebuilds] { ++rebuilds; });
    const QString first = shown + "\r\nCan't open file : \r\n\"a.stg\"\r\nno such file\r\n";
    EXPECT_EQ(messages(), QStringList({"Error reading stg file / " + first,
                                       "Error reading stg file / " + first +
                                           "\r\nCan't open file : \r\n\"b.stg\"\r\nno such file\r\n"}));
    EXPECT_EQ(rebuilds, 0);
}

// A stencil file refused at a line: the box names the line and says what is wrong with it.
TEST_F(StencilActions, AStencilRefusedAtALineSaysTheFault)
{
    zlWriteFileBytes(p.path("bad.stg"), "method = 0\r\nnumSlots = 1\r\nnumPoints = x\r\n");
    p.host.fileListAnswers.enqueue({p.path("bad.stg")});
    zlResetGapWithStencilByDialog(*p.scene, p.path(QString()), [] {});
    EXPECT_EQ(messages(),
              QStringList({"Error reading gap file / Can't read file :\r\n\"bad.stg\"   at line : 3\r\n"
                           "its numPoints is no whole number\r\n"}));
}

// A stencil file that gives nothing (empty, or its head lines alone) is told by its name.
TEST_F(StencilActions, AStencilOfNothingIsTold)
{
    zlWriteFileBytes(p.path("empty.stg"), "");
    zlWriteFileBytes(p.path("head.stg"),
                     "method = 0\r\nnumSlots = 0\r\nnumPoints = 0 : pivotPart slotPart\r\n");
    p.host.fileListAnswers.enqueue({p.path("empty.stg"), p.path("head.stg")});
    int rebuilds = 0;
    zlResetGapWithStencilByDialog(*p.scene, p.path(QString()), [&rebuilds] { ++rebuilds; });
    EXPECT_EQ(messages(), QStringList({"Error reading stg file / No stencil read from \"empty.stg\"",
                                       "Error reading stg file / No stencil read from \"head.stg\""}));
    EXPECT_EQ(rebuilds, 0);
}

} // namespace
