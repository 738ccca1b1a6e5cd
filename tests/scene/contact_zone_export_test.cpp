// The contact zone files (node list and constraint description) and the contact force cards.
#include "export_scene.h"
#include "fem/cfem_model.h"
#include "qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace
{

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Contact points of the node list, in scene order:
// 0: three nodes, pair 0 closed, pair 1 open: nodes a and b written;
// 1: one pair closed (1e-6): its last node shows initial gap 0;
// 2: closed, but its first node is the first node of point 3, which is visited first;
// 3: never computed: writes nothing, but takes its first node;
// 4: closed, its first node on no quadrangle of the net;
// 5: closed, in an inactive further net;
// 6: computed gap exactly 1e-5: not closed in the list.
struct ListScene : zlExportScene {
    ListScene() : zlExportScene({"skin", "rib", "stringer"})
    {
        zlCalcNet* net = base();
        auto* quad = new zlNetQuad;
        quad->id = 5;
        quad->net = net;
        net->appendQuad(quad);
        auto onQuad = [&](int node) {
            scene.nodes.update(node, [&](zlNetNode& n) { n.quads.append(quad); });
            return node;
        };
        const int a0 = onQuad(addNode(net, 0, 10, zlV3d(1, 2, 3)));
        const int b0 = addNode(net, 1, 20, zlV3d(1, 2, 3.5f), zlV3d(0, 0, -1));
        const int c0 = addNode(net, 2, 30, zlV3d(1, 2, 4), zlV3d(0, 1, 0));
        addPoint(net, {a0, b0, c0}, {0.0f, 0.25f}, {0.5f, 0.75f});
        const int a1 = onQuad(addNode(net, 0, 11, zlV3d(-1.5f, 0, 0)));
        const int b1 = addNode(net, 1, 21, zlV3d(-1.5f, 0, 0.125f));
        addPoint(net, {a1, b1}, {1e-6f}, {0.125f});
        const int shared = onQuad(addNode(net, 0, 12, zlV3d()));
        addPoint(net, {shared, addNode(net, 1, 22, zlV3d())}, {0.0f}, {0.1f});
        addPoint(net, {shared, addNode(net, 2, 32, zlV3d())}, {-1.0f}, {0.1f});
        addPoint(net, {addNode(net, 0, 13, zlV3d()), addNode(net, 1, 23, zlV3d())}, {0.0f}, {0.1f});
        zlCalcNet* further = addNet(false);
        const int f = onQuad(addNode(further, 0, 14, zlV3d()));
        further->appendQuad(new zlNetQuad(*quad));
        addPoint(further, {f, addNode(further, 1, 24, zlV3d())}, {0.0f}, {0.1f});
        addPoint(net, {onQuad(addNode(net, 0, 15, zlV3d())), addNode(net, 1, 25, zlV3d())}, {1e-5f}, {0.1f});
    }
};

const char* const kNodeList =
    "index_Complex_Node , full_Calculated_Gap\n"
    "\t bdfID \t  position ( x y z ) \t normal ( Nx Ny Nz ) \t gapInit\n"
    " cNodeInd = 1,  gap = 1e-06:\n"
    "\t 11      -1.500000e+00, 0.000000e+00, 0.000000e+00   0.00000e+00, 0.00000e+00, 1.00000e+00   0.125\n"
    "\t 21      -1.500000e+00, 0.000000e+00, 1.250000e-01   0.00000e+00, 0.00000e+00, 1.00000e+00   0\n"
    " cNodeInd = 0,  gap = 0.25:\n"
    "\t 10      1.000000e+00, 2.000000e+00, 3.000000e+00   0.00000e+00, 0.00000e+00, 1.00000e+00   0.5\n"
    "\t 20      1.000000e+00, 2.000000e+00, 3.500000e+00   0.00000e+00, 0.00000e+00, -1.00000e+00   0.75\n";

TEST(ContactZoneExport, NodeListGoldenFile)
{
    ListScene s;
    const QString path = s.path("zone.txt");
    ASSERT_TRUE(s.scene.exportContact(zlChosenOnCommandLine(path)));
    EXPECT_EQ(zlExportScene::read(path), crlf(kNodeList));
    ASSERT_TRUE(s.scene.exportContact(zlChosenOnCommandLine(path), zlSEARCH_LITERAL));
    EXPECT_EQ(zlExportScene::read(path), crlf(kNodeList));
    EXPECT_FALSE(s.scene.exportContact(zlChosenOnCommandLine(s.path("missing/zone.txt"))));
}

TEST(ContactZoneExport, ActiveFurtherNetPointIsListed)
{
    ListScene s;
    s.scene.netSet->nets[0]->active = true;
    const QString path = s.path("zone.txt");
    ASSERT_TRUE(s.scene.exportContact(zlChosenOnCommandLine(path)));
    EXPECT_TRUE(zlExportScene::read(path).contains(" cNodeInd = 5,  gap = 0:\r\n\t 14      "));
}

// Closed pairs of the active net: one with separate nodes (computed gap exactly 1e-5, closed
// here), one with coinciding nodes (direction = node A's normal), and points of another net.
struct NtcScene : zlExportScene {
    NtcScene()
    {
        zlCalcNet* net = base();
        addPoint(net,
                 {addNode(net, 0, 10, zlV3d(1, 2, 3)), addNode(net, 1, 20, zlV3d(1, 2, 5), zlV3d(0, 0, -1))},
                 {1e-5f}, {0.5f});
        addPoint(net, {addNode(net, 0, 40, zlV3d(0, 0, 1)), addNode(net, 1, 50, zlV3d(0, 0, 2))}, {0.5f},
                 {0.5f});
        addPoint(net, {addNode(net, 0, 30, zlV3d(), zlV3d(0, 0.6f, 0.8f)), addNode(net, 1, 40, zlV3d())},
                 {0.0f}, {0.0f});
        zlCalcNet* further = addNet(false);
        addPoint(further, {addNode(further, 0, 60, zlV3d()), addNode(further, 1, 70, zlV3d())}, {0.0f},
                 {0.0f});
    }
};

const char* const kHeader = "sidMPCADD = 3\n"
                            "sidSPCADD = 2\n"
                            "sidLOAD = 54\n"
                            "sidFORCE = 50\n"
                            "sidSPC1 = 8\n"
                            "deflection = 55.55\n";

TEST(ContactZoneExport, ConstraintDescriptionGoldenFile)
{
    NtcScene s;
    ASSERT_TRUE(s.scene.exportContactNtc(zlChosenOnCommandLine(s.path("deck.BDF"))));
    EXPECT_EQ(zlExportScene::read(s.path("deck.ntc")),
              crlf(kHeader) + crlf("lastIndexMPC = 2\n"
                                   "firstIndMPC = -3\n"
                                   "1   gapInit = 0.5\n"
                                   "11   0   1  2  3  0  0  1\n"
                                   "21   1   1  2  5  0  0  -1\n"
                                   "5550000   -1   1  2  58.55  0  0  1\n"
                                   "2   gapInit = 0\n"
                                   "31   0   0  0  0  0  0.6  0.8\n"
                                   "41   1   0  0  0  0  0  1\n"
                                   "5550001   -1   0  33.33  44.44  0  0.6  0.8\n"));
    EXPECT_FALSE(QFile::exists(s.path("deck.BDF")));

    // The active further net has one closed pair; a name without ".bdf" is kept.
    s.scene.netSet->nets[0]->active = true;
    ASSERT_TRUE(s.scene.exportContactNtc(zlChosenOnCommandLine(s.path("plain.txt"))));
    EXPECT_TRUE(zlExportScene::read(s.path("plain.txt"))
                    .startsWith(crlf(kHeader) + crlf("lastIndexMPC = 1\n"
                                                     "firstIndMPC = 0\n"
                                                     "1   gapInit = 0\n")));
    EXPECT_FALSE(s.scene.exportContactNtc(zlChosenOnCommandLine(s.path("missing/deck.bdf"))));

    // Only the file's own name changes: the deck goes beside the chosen name, also in a folder
    // whose name holds ".bdf".
    ASSERT_TRUE(QDir().mkpath(s.path("models.bdf")));
    ASSERT_TRUE(s.scene.exportContactNtc(zlChosenOnCommandLine(s.path("models.bdf/deck.bdf"))));
    EXPECT_TRUE(QFile::exists(s.path("models.bdf/deck.ntc")));
}

TEST(ContactZoneExport, ConstraintDescriptionWithoutClosedPair)
{
    zlExportScene s;
    s.addPoint(s.base(), {s.addNode(s.base(), 0, 1, zlV3d()), s.addNode(s.base(), 1, 2, zlV3d())}, {0.1f},
               {0.0f});
    ASSERT_TRUE(s.scene.exportContactNtc(zlChosenOnCommandLine(s.path("a.bdf"))));
    EXPECT_EQ(zlExportScene::read(s.path("a.ntc")),
              crlf(kHeader) + crlf("lastIndexMPC = 0\nfirstIndMPC = 3\n"));
}

// An exchange mesh of one quadrangle at z = 1 with grid ids 101..104.
void addMesh(zlNetScene& scene)
{
    zlProjectionMesh mesh;
    mesh.addNode(zlV3d(0, 0, 1));
    mesh.addNode(zlV3d(10, 0, 1));
    mesh.addNode(zlV3d(10, 10, 1));
    mesh.addNode(zlV3d(0, 10, 1));
    mesh.addElement({1, 2, 3, 4});
    mesh.setGridIds({101, 102, 103, 104});
    scene.cfemModel = std::make_unique<zlCfemModel>();
    scene.cfemModel->setMesh(mesh);
}

// A file that does not take every byte (the device is full) fails both contact zone exports.
TEST(ContactZoneExport, ShortWritesFail)
{
    ListScene s;
    EXPECT_FALSE(s.scene.exportContact(zlChosenOnCommandLine("/dev/full")));
    NtcScene t;
    ASSERT_TRUE(QFile::link("/dev/full", t.path("deck.ntc")));
    EXPECT_FALSE(t.scene.exportContactNtc(zlChosenOnCommandLine(t.path("deck.bdf"))));
}

TEST(ContactForces, CardsOnExactGridHits)
{
    zlExportScene s;
    addMesh(s.scene);
    auto forces = [&](int node, zlV3d f, zlV3d r) {
        s.scene.nodes.update(node, [&](zlNetNode& n) {
            n.fixtureForce = f;
            n.reactionForce = r;
        });
    };
    // On grid 102 twice, inside the element (no grid), on grid 104 without force.
    forces(s.addNode(s.base(), 0, 1, zlV3d(10, 0, 1)), zlV3d(1, 0, 0), zlV3d(0, 0, 0.5f));
    forces(s.addNode(s.base(), 1, 2, zlV3d(10, 0, 1)), zlV3d(), zlV3d(0, 2, 0));
    forces(s.addNode(s.base(), 0, 3, zlV3d(5, 5, 1)), zlV3d(1, 1, 1), zlV3d());
    s.addNode(s.base(), 0, 4, zlV3d(0, 10, 1));
    EXPECT_EQ(s.scene.exportContactForces(),
              crlf("LOAD     54      1.      1.       1\n"
                   "FORCE*  1               102             0               1.0             \n"
                   "*       -1.000000e+01   0.000000e+00    -5.000000e-01   \n"
                   "FORCE*  1               102             0               1.0             \n"
                   "*       0.000000e+00    -2.000000e+00   0.000000e+00    \n"));
    EXPECT_EQ(s.scene.exportContactForces(zlSEARCH_LITERAL), s.scene.exportContactForces(zlSEARCH_INDEXED));

    zlExportScene none;
    addMesh(none.scene);
    none.addNode(none.base(), 0, 1, zlV3d(0, 10, 1));
    EXPECT_EQ(none.scene.exportContactForces(), crlf("LOAD     54      1.      1.       1\n"));
}

} // namespace
