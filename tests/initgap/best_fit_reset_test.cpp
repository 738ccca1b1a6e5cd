// The reset of initial gaps from best-fit data: which pairs change, the reference position, the
// quadrangle that serves it, the start value, the calculation state and the "BestFit/" copies.
#include "best_fit_test_scene.h"

#include <QDir>

#include <gtest/gtest.h>

namespace
{

// Best-fit points: the square [0, 8]^2 with the values x/8 + y/4 (quadrangle 1), beside it the
// square [8, 16] x [0, 8] whose far corners carry 10 (quadrangle 2), a quadrangle over the first
// square with the value 7 everywhere (after the first, so never reached inside it), and one at
// x = 100 whose corners lie on one line seen along z (the interpolation fails there).
struct ResetScene : zlBestFitTestScene {
    int nextId = 11;

    ResetScene()
    {
        scene.bestFitPoints = {
            zlMakeStgPoint(0, 0, 0, 0),   zlMakeStgPoint(8, 0, 0, 1),   zlMakeStgPoint(8, 8, 0, 3),
            zlMakeStgPoint(0, 8, 0, 2),   zlMakeStgPoint(16, 0, 0, 10), zlMakeStgPoint(16, 8, 0, 10),
            zlMakeStgPoint(0, 0, 0, 7),   zlMakeStgPoint(8, 0, 0, 7),   zlMakeStgPoint(8, 8, 0, 7),
            zlMakeStgPoint(0, 8, 0, 7),   zlMakeStgPoint(100, 0, 0, 1), zlMakeStgPoint(100, 1, 0, 2),
            zlMakeStgPoint(100, 2, 5, 3), zlMakeStgPoint(100, 3, 5, 4)};
        scene.gapQuadrangles = {{{1, 2, 3, 4}}, {{2, 5, 6, 3}}, {{7, 8, 9, 10}}, {{11, 12, 13, 14}}};
        scene.numStencilNodes = 14;
        scene.numQuadrangles = 4;
        scene.slotParts = {0, 1};
    }

    // A complex node of the base net over nodes of the parts at the positions, every pair with
    // initial gap 0.77 and computed gap 0.3; pairs: the number of pairs (default one per node
    // pair).
    int addContact(const QVector<int>& parts, const QVector<zlV3d>& positions, int pairs = -1)
    {
        zlComplexNode c;
        c.subAreaId = 0;
        c.net = base;
        for (int k = 0; k < parts.size(); ++k) {
            const int n = addNetNode(base, parts[k], positions[k], nextId++);
            c.appendNode(n);
            c.appendPart(parts[k]);
        }
        const int pairCount = pairs >= 0 ? pairs : parts.size() - 1;
        for (int k = 0; k < pairCount; ++k) {
            zlComplexNodePair p;
            p.nodeA = c.nodeIndices[k];
            p.nodeB = c.nodeIndices[k + 1];
            p.initialGap = 0.77f;
            p.computedGap = 0.3f;
            c.pairs.append(p);
        }
        c.ownIndex = scene.complexNodes.size();
        const int i = scene.complexNodes.append(c);
        base->complexNodeIndices().append(i);
        return i;
    }

    zlComplexNodePair pair(int d, int l) const { return scene.complexNodes.at(d).pairs.at(l); }
};

// The thirteen contact points of the reset test, complex node 12 on the degenerate quadrangle.
void addContacts(ResetScene& t)
{
    const zlV3d up(0, 0, 0.5f);
    t.addContact({0, 1}, {zlV3d(2, 4, 0), zlV3d(2, 4, 0) + up});                 // 0 inside square 1
    t.addContact({1, 0}, {zlV3d(6, 6, 1), zlV3d(4, 2, 0)});                      // 1 pivot node second
    t.addContact({0, 2}, {zlV3d(2, 2, 0), zlV3d(2, 2, 1)});                      // 2 a third part
    t.addContact({2, 0, 1}, {zlV3d(20, 20, 0), zlV3d(1, 1, 0), zlV3d(1, 1, 1)}); // 3 third part first
    t.addContact({0, 1}, {zlV3d(-4, 6, 0), zlV3d(-4, 6, 1)});                    // 4 left of square 1
    t.addContact({0, 1}, {zlV3d(20, 4, 0), zlV3d(20, 4, 1)});                    // 5 right of square 2
    t.addContact({2, 0, 1, 1}, {zlV3d(50, 50, 0), zlV3d(2, 2, 0), zlV3d(6, 6, 1), zlV3d(7, 7, 1)}); // 6
    t.addContact({1, 1}, {zlV3d(0, 8, 1), zlV3d(8, 0, 1)});                       // 7 no pivot node
    t.addContact({0, 1, 0}, {zlV3d(1, 1, 0), zlV3d(1, 1, 1), zlV3d(3, 3, 0)}, 1); // 8 one pair short
    for (int d = 9; d < 12; ++d)
        t.addContact({2, 2}, {zlV3d(1, 1, 0), zlV3d(1, 1, 1)});       // 9 - 11 not best-fit parts
    t.addContact({0, 1}, {zlV3d(100, 0.5f, 0), zlV3d(100, 0.5f, 1)}); // 12 degenerate quadrangle
}

} // namespace

TEST(BestFitReset, PairsBetweenTheBestFitPartsTakeTheNegatedGap)
{
    ResetScene t;
    addContacts(t);
    t.scene.calculationNeeded = false;
    t.scene.resetGapWithBestFit();

    struct Expected {
        int d;
        int l;
        float initial; // 0.77 with computed gap 0.3: unchanged
    };
    const Expected expected[] = {
        {0, 0, -1.25f},                  // 2/8 + 4/4
        {1, 0, -1.0f},                   // at the pivot node (4, 2), not at (6, 6)
        {2, 0, 0.77f},                   // pivot and a third part
        {3, 0, 0.77f},                   // third part and pivot
        {3, 1, -0.375f},                 // 1/8 + 1/4
        {4, 0, -1.0f},                   // square 1 extrapolated: -4/8 + 6/4
        {5, 0, -14.0f},                  // square 2 extrapolated: 1 + 12 (9/8) + 4 (1/4) - 48 (1/32)
        {6, 0, 0.77f},   {6, 1, -0.75f}, // at the pivot node (2, 2)
        {6, 2, -0.75f},                  // no pivot node in the pair: still (2, 2)
        {7, 0, -2.0f},                   // the first node (0, 8)
        {8, 0, -0.375f}, {9, 0, 0.77f},  {11, 0, 0.77f}, {12, 0, -0.012f}, // the start value 0.001 x 12
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "complex node " << e.d << " pair " << e.l);
        const zlComplexNodePair p = t.pair(e.d, e.l);
        EXPECT_FLOAT_EQ(p.initialGap, e.initial);
        EXPECT_EQ(p.computedGap, e.initial == 0.77f ? 0.3f : -1.0f);
    }
    EXPECT_EQ(t.scene.complexNodes.at(8).pairs.size(), 1) << "no pair is added";
    EXPECT_TRUE(t.scene.calculationNeeded);
    ASSERT_FALSE(t.host.calculateStates.isEmpty());
    EXPECT_EQ(t.host.calculateStates.last(), 1);
}

TEST(BestFitReset, WithoutSlotPartsEveryPairIsPassedOver)
{
    ResetScene t;
    addContacts(t);
    t.scene.slotParts.clear();
    t.scene.resetGapWithBestFit();
    for (const zlComplexNode& c : t.scene.complexNodes)
        for (const zlComplexNodePair& p : c.pairs) {
            EXPECT_EQ(p.initialGap, 0.77f);
            EXPECT_EQ(p.computedGap, 0.3f);
        }
}

TEST(BestFitReset, CopiesTheNetGapFilesIntoTheBestFitFolder)
{
    ResetScene t;
    t.addContact({0, 1}, {zlV3d(2, 4, 0), zlV3d(2, 4, 1)}); // node ids 11 and 12
    const QString source =
        t.write(QStringLiteral("net0.dat"), "SubAreaId = 0\r\n11 12 0.77\r\n13 14 0.5\r\n");
    t.scene.project.initialGapFiles = QStringList{source};
    t.scene.projectFilePath = t.path(QStringLiteral("proj.zlt"));
    const QString copy = t.path(QStringLiteral("BestFit/BestFit_initgap0.dat"));

    t.scene.resetGapWithBestFit();
    EXPECT_FALSE(QFile::exists(copy)) << "the folder is not created";

    ASSERT_TRUE(QDir(t.dir.path()).mkdir(QStringLiteral("BestFit")));
    // Results current before the reset: their displacements do not belong to the new gaps, so
    // the copy carries none and reads back as needing a computation.
    for (int i = 0; i < t.scene.nodes.size(); ++i)
        t.scene.nodes.update(i, [](zlNetNode& n) { n.displacement = zlV3d(0, 0, 0.25f); });
    t.scene.calculationNeeded = false;
    t.scene.resetGapWithBestFit();
    EXPECT_EQ(zlReadFileBytes(copy), QByteArray("SubAreaId = 0\r\n11  12  -1.25\r\n13 14 0.5\r\n"));
    EXPECT_EQ(zlReadFileBytes(source), QByteArray("SubAreaId = 0\r\n11 12 0.77\r\n13 14 0.5\r\n"));
}

TEST(BestFitReset, GapFileReadAndResetEndToEnd)
{
    ResetScene t;
    t.scene.clearBestFit();
    const QString file =
        t.write(QStringLiteral("g.bfg"),
                zlCrlf({QStringLiteral(" numBestFitNodes = 4"), QStringLiteral(" partsIndex = 0  1"),
                        QStringLiteral(" n nodeID x y z GAP name"), QStringLiteral("  1  0  0  0  0  0.5  A"),
                        QStringLiteral("  2  0  8  0  0  0.5  B"), QStringLiteral("  3  0  8  8  0  1.5  C"),
                        QStringLiteral("  4  0  0  8  0  1.5  D"), QStringLiteral(" numAddNodes = 0"),
                        QStringLiteral(" QuadranglesBF = 1"), QStringLiteral("  1  2  3  4"),
                        QStringLiteral(" QuadranglesAdd = 0")}));
    ASSERT_EQ(t.scene.readBestFitGapFile(zlOutsidePath(file)), 0);
    t.addContact({1, 0}, {zlV3d(3, 2, 1), zlV3d(3, 2, 0)});
    t.scene.resetGapWithBestFit();
    EXPECT_FLOAT_EQ(t.pair(0, 0).initialGap, -0.75f); // 0.5 + 2/8
}
