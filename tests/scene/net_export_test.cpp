// The net export per part: the part files with their nodes and results, the quadrangles in base
// order with replacements from further nets, local node numbers and file-safe part names.
#include "export_scene.h"
#include "foundation/message_tables.h"
#include "qt_print.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Part 0 "skin": four base nodes n0..n3 on base quadrangle 7 (2 x 2), node m on a contact point
// of further net 1, node k on a contact point of further net 2 only. Part 1 "a/../b": nodes x
// and y, no quadrangle. Net 1 refines quadrangle 7 to 3 columns x 2 rows (n0 m n1 / n2 x n3);
// net 2 (inactive) holds quadrangle 7 as 1 x 2 (k n0).
struct NetScene : zlExportScene {
    int n[4];
    int m, k, x, y;
    zlCalcNet* net1;
    zlCalcNet* net2;

    NetScene() : zlExportScene({"skin", "a/../b"})
    {
        zlCalcNet* net = base();
        for (int i = 0; i < 4; ++i)
            n[i] = addNode(net, 0, i + 1, zlV3d(float(i % 2), float(i / 2), 0));
        scene.nodes.update(n[0], [](zlNetNode& v) {
            v.displacement = zlV3d(0.5f, 0, 0);
            v.fixtureForce = zlV3d(0.1f, 0, 0);
            v.reactionForce = zlV3d(0, 0, 2);
        });
        x = addNode(net, 1, 1, zlV3d(0.5f, 0, 1));
        y = addNode(net, 1, 2, zlV3d(0.5f, 1, 1));
        auto* q = new zlNetQuad;
        q->id = 7;
        q->partIndex = 0;
        q->columns = 2;
        q->rows = 2;
        q->nodes = {n[0], n[1], n[2], n[3]};
        net->appendQuad(q);

        net1 = addNet(true);
        m = addNode(net1, 0, 5, zlV3d(0.5f, 0, 0));
        addPoint(net1, {m, x}, {0.0f}, {0.0f});
        auto* r = new zlNetQuad;
        r->id = 7;
        r->partIndex = 0;
        r->columns = 3;
        r->rows = 2;
        r->nodes = {n[0], m, n[1], n[2], x, n[3]};
        net1->appendQuad(r);

        net2 = addNet(false);
        k = addNode(net2, 0, 6, zlV3d(0, 0.5f, 0));
        addPoint(net2, {k, y}, {0.0f}, {0.0f});
        auto* p = new zlNetQuad;
        p->id = 7;
        p->partIndex = 0;
        p->columns = 1;
        p->rows = 2;
        p->nodes = {k, n[0]};
        net2->appendQuad(p);
    }
};

const char* const kSkinHead = "offset = 0.0   0.0   0.0\n"
                              "scale = 1\n"
                              "NumNets = 1\n"
                              "\n"
                              "NumNodes = 5\n"
                              "  NodeCoordinates and properties:\n"
                              "x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz\n"
                              "0   0   0   0.5   0   0   -1.0000000e+00   0.0000000e+00   0.0000000e+00   "
                              "0.0000000e+00   0.0000000e+00   -2.0000000e+00\n"
                              "1   0   0   0   0   0   0.0000000e+00   0.0000000e+00   0.0000000e+00   "
                              "0.0000000e+00   0.0000000e+00   0.0000000e+00\n"
                              "0   1   0   0   0   0   0.0000000e+00   0.0000000e+00   0.0000000e+00   "
                              "0.0000000e+00   0.0000000e+00   0.0000000e+00\n"
                              "1   1   0   0   0   0   0.0000000e+00   0.0000000e+00   0.0000000e+00   "
                              "0.0000000e+00   0.0000000e+00   0.0000000e+00\n"
                              "0.5   0   0   0   0   0   0.0000000e+00   0.0000000e+00   0.0000000e+00   "
                              "0.0000000e+00   0.0000000e+00   0.0000000e+00\n"
                              " NumPolys  1\n";

TEST(NetExport, PartFilesGolden)
{
    NetScene s;
    ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("out.net"))));
    // The refined quadrangle of the active net: x is of the other part (-1).
    EXPECT_EQ(zlExportScene::read(s.path("out_skin.net")), crlf(kSkinHead) + crlf(" NumNodesRed  2\n"
                                                                                  " NumNodesBlue  3\n"
                                                                                  "0\n4\n1\n2\n-1\n3\n"));
    // The part name cannot leave the folder; y, on a point of the inactive net 2 only, is left
    // out.
    EXPECT_EQ(zlExportScene::read(s.path("out_a_.._b.net")),
              crlf("offset = 0.0   0.0   0.0\n"
                   "scale = 1\n"
                   "NumNets = 1\n"
                   "\n"
                   "NumNodes = 1\n"
                   "  NodeCoordinates and properties:\n"
                   "x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz\n"
                   "0.5   0   1   0   0   0   0.0000000e+00   "
                   "0.0000000e+00   0.0000000e+00   0.0000000e+00   "
                   "0.0000000e+00   0.0000000e+00\n"
                   " NumPolys  0\n"));
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::Files), QStringList({"out_a_.._b.net", "out_skin.net"}));
    // A name without extension still loses four characters.
    ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("result"))));
    EXPECT_TRUE(QFile::exists(s.path("re_skin.net")));
}

TEST(NetExport, ReplacementQuadrangleByMode)
{
    NetScene s;
    // Net 1 inactive: selective mode keeps the base quadrangle; m is left out of the list.
    s.net1->active = false;
    ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("sel.net"))));
    EXPECT_TRUE(zlExportScene::read(s.path("sel_skin.net")).contains(crlf("NumNodes = 4\n")));
    EXPECT_TRUE(zlExportScene::read(s.path("sel_skin.net"))
                    .endsWith(crlf(" NumPolys  1\n NumNodesRed  2\n NumNodesBlue  2\n0\n1\n2\n3\n")));
    // Precise mode: the first further net in order replaces it, active or not.
    s.scene.multiNetMode = 1;
    ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("pre.net"))));
    EXPECT_TRUE(zlExportScene::read(s.path("pre_skin.net"))
                    .endsWith(crlf(" NumPolys  1\n NumNodesRed  2\n NumNodesBlue  3\n0\n-1\n1\n2\n-1\n3\n")));
    EXPECT_EQ(s.scene.activeQuad(7), s.net1->quads[0].get());
    s.scene.netSet->order = {1, 0};
    EXPECT_EQ(s.scene.activeQuad(7), s.net2->quads[0].get());
    EXPECT_EQ(s.scene.activeQuad(8), nullptr);
}

TEST(NetExport, PartNodesAndIndexedFormsEqualTheScans)
{
    NetScene s;
    EXPECT_EQ(s.scene.partNodes(0), QVector<int>({s.n[0], s.n[1], s.n[2], s.n[3], s.m}));
    EXPECT_EQ(s.scene.partNodes(1), QVector<int>({s.x}));
    s.net2->active = true;
    EXPECT_EQ(s.scene.partNodes(0), QVector<int>({s.n[0], s.n[1], s.n[2], s.n[3], s.m, s.k}));
    EXPECT_EQ(s.scene.partNodes(1), QVector<int>({s.x, s.y}));
    for (int mode : {0, 1})
        for (bool active1 : {false, true}) {
            s.scene.multiNetMode = mode;
            s.net1->active = active1;
            for (int part : {0, 1}) {
                EXPECT_EQ(s.scene.partNodes(part, zlSEARCH_INDEXED),
                          s.scene.partNodes(part, zlSEARCH_LITERAL));
                EXPECT_EQ(s.scene.activeQuad(7, zlSEARCH_INDEXED), s.scene.activeQuad(7, zlSEARCH_LITERAL));
            }
            ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("i.net")), zlSEARCH_INDEXED));
            ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("l.net")), zlSEARCH_LITERAL));
            EXPECT_EQ(zlExportScene::read(s.path("i_skin.net")), zlExportScene::read(s.path("l_skin.net")));
        }
}

// Part names that become one file-safe name, or differ in case only, get files of their own.
TEST(NetExport, CollidingPartNamesGetFilesOfTheirOwn)
{
    zlExportScene s({"Skin/1", "Skin_1", "skin_1", "rib"});
    ASSERT_TRUE(s.scene.exportNet(zlChosenOnCommandLine(s.path("out.net"))));
    EXPECT_EQ(QDir(s.dir.path()).entryList(QDir::Files),
              QStringList({"out_rib.net", "out_Skin_1.net", "out_Skin_1_2.net", "out_skin_1_3.net"}));
}

// A part file that does not take every byte fails the export and names the file.
TEST(NetExport, ShortWriteFails)
{
    NetScene s;
    ASSERT_TRUE(QFile::link("/dev/full", s.path("out_skin.net")));
    EXPECT_FALSE(s.scene.exportNet(zlChosenOnCommandLine(s.path("out.net"))));
    EXPECT_EQ(zlErrorFileName(), s.path("out_skin.net"));
    EXPECT_FALSE(s.scene.writeNetPart(zlChosenOnCommandLine(s.path("out_skin.net")), 0));
}

TEST(NetExport, PartFileThatCannotBeCreated)
{
    NetScene s;
    const QString name = s.path("missing/out.net");
    EXPECT_FALSE(s.scene.exportNet(zlChosenOnCommandLine(name)));
    EXPECT_EQ(zlErrorFileName(), s.path("missing/out_skin.net"));
    EXPECT_FALSE(s.scene.writeNetPart(zlChosenOnCommandLine(s.path("missing/part.net")), 0));
}

} // namespace
