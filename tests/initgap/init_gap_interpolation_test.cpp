// The initial gaps of the contact pairs from the stg point sets: query rules, the fill of
// unreachable pairs, the linear-fallback warning, the copies of the net gap files, the pair
// lookup against its scan, and the opened stg point of a fastener leaving its hole.
#include "initgap/init_gap_interpolation.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "log_capture.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "solvers/quadratic_problem.h"
#include "stg_quadrangle.h"
#include "test_files.h"
#include "test_scene.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace
{

struct GapNets : zlTestScene {
    zlLogCapture programLog;
    std::vector<zlCalcNet*> nets;

    explicit GapNets(int netCount = 1)
    {
        scene.project.partNames[0] = QStringLiteral("skin");
        scene.project.partNames[1] = QStringLiteral("strap");
        scene.project.partNames[2] = QStringLiteral("frame");
        scene.project.absoluteDisplacements = true;
        for (int i = 0; i < netCount; ++i)
            nets.push_back(addNet(false));
    }

    int addNode(int part, int id, float x, float y, int net = 0)
    {
        return zlTestScene::addNode(nets[static_cast<size_t>(net)], zlTestNode(part, id, zlV3d(x, y, 0)));
    }

    // A complex node over the nodes in order with initial gaps, computed gaps 0.9.
    int addComplexNode(const QVector<int>& nodes, const QVector<float>& gaps, int subArea = 0, int net = 0)
    {
        const QVector<float> computed(qMax(0, nodes.size() - 1), 0.9f);
        return addPoint(nets[static_cast<size_t>(net)], nodes, computed, gaps, subArea);
    }

    // A contact point of parts a and b, the node of a at (xa, ya), that of b at (xb, yb).
    int addContact(int a, float xa, float ya, int b, float xb, float yb, float gap = 0.33f)
    {
        static int id = 1;
        const int na = addNode(a, id++, xa, ya);
        const int nb = addNode(b, id++, xb, yb);
        return addComplexNode({na, nb}, {gap});
    }

    // A set of the parts over the square [0, 4] x [0, 4] with the corner values (0,0), (4,0),
    // (4,4), (0,4); every corner a master named by names.
    zlStgPointSet& addSquareSet(int pivot, int slot, std::array<float, 4> values,
                                const QStringList& names = {QStringLiteral("M1"), QStringLiteral("M2"),
                                                            QStringLiteral("M3"), QStringLiteral("M4")})
    {
        return zlAppendStgQuadrangle(scene, pivot, slot, {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, values, names);
    }

    const zlComplexNodePair& pair(int c, int k = 0) const { return scene.complexNodes.at(c).pairs.at(k); }
    QString logText() const { return programLog.text(); }
};

// The gap x / 4 over the square: the value tells where the set was asked.
const std::array<float, 4> kRamp = {{0.0f, 1.0f, 1.0f, 0.0f}};

TEST(InterpolateInitialGap, QueryNodeByPivotAndFixedParts)
{
    struct Case {
        int pivot, slot;
        QVector<int> fixed;
        float expected; // node of part 1 at x = 1, node of part 2 at x = 3
    };
    const Case cases[] = {
        {1, 2, {}, 0.25f},     // pivot part 1: its node
        {2, 1, {}, 0.75f},     // pivot part 2: its node
        {2, 1, {2}, 0.25f},    // part 2 fixed: the node of the free part 1
        {1, 2, {1}, 0.75f},    // part 1 fixed: the node of part 2
        {1, 2, {1, 2}, 0.25f}, // both fixed: the pivot rule again
        {2, 1, {0}, 0.75f},    // a fixed part outside the pair changes nothing
    };
    for (const Case& t : cases) {
        GapNets s;
        s.scene.fixedParts = t.fixed;
        s.addSquareSet(t.pivot, t.slot, kRamp);
        const int c = s.addContact(1, 1, 2, 2, 3, 2);
        const int other = s.addContact(0, 1, 1, 1, 1, 1, 0.33f); // parts 0 and 1: no set
        s.scene.calculationNeeded = false;
        s.scene.interpolateInitialGap();
        EXPECT_NEAR(s.pair(c).initialGap, t.expected, 1e-5) << t.pivot << " fixed " << t.fixed.size();
        EXPECT_EQ(s.pair(c).computedGap, -1.0f);
        EXPECT_EQ(s.pair(other).initialGap, 0.33f);
        EXPECT_EQ(s.pair(other).computedGap, 0.9f);
        EXPECT_TRUE(s.scene.calculationNeeded);
        EXPECT_EQ(s.host.calculateStates.last(), 1);
    }
}

// Three contact points inside the square (gaps 1, 0.5, 1 from x / 4) and a fourth far off;
// an unreachable pair at (7, 8) takes their inverse-square mean.
TEST(InterpolateInitialGap, UnreachablePairTakesInverseSquareMean)
{
    GapNets s;
    s.scene.quadTolerance[0] = s.scene.quadTolerance[1] = s.scene.quadTolerance[2] = 0.1f;
    zlStgPointSet& set = s.addSquareSet(1, 2, kRamp);
    const float tol[3] = {0.1f, 0.1f, 0.1f};
    ASSERT_EQ(set.gapAt(zlV3d(7, 8, 0), 0, tol), -5000.0f);
    const int far = s.addContact(1, 7, 8, 2, 7, 8);
    s.addContact(1, 4, 4, 2, 4, 4);
    s.addContact(1, 2, 4, 2, 2, 4);
    s.addContact(1, 4, 1, 2, 4, 1);
    s.addContact(1, 0, 0, 2, 0, 0);
    s.scene.interpolateInitialGap();
    // Squared distances 25, 41 and 58 from (7, 8); (0, 0) at 113 is the fourth.
    const double w0 = 1.0 / 25, w1 = 1.0 / 41, w2 = 1.0 / 58;
    const double expected = (1.0 * w0 + 0.5 * w1 + 1.0 * w2) / (w0 + w1 + w2);
    EXPECT_NEAR(s.pair(far).initialGap, expected, 1e-6);
    EXPECT_EQ(s.pair(far).computedGap, -1.0f);
    EXPECT_FALSE(s.logText().contains(QStringLiteral("undefined")));
}

TEST(InterpolateInitialGap, QueryOnANeighbourTakesItsGap)
{
    GapNets s;
    s.scene.quadTolerance[0] = s.scene.quadTolerance[1] = s.scene.quadTolerance[2] = 0.1f;
    s.addSquareSet(1, 2, kRamp);
    // Two unreachable pairs at one place: the first is filled from the three contact points,
    // the second finds the first's node at distance 0 and takes its gap unchanged.
    const int far = s.addContact(1, 9, 9, 2, 9, 9);
    const int twin = s.addContact(1, 9, 9, 2, 9, 9);
    s.addContact(1, 4, 4, 2, 4, 4);
    s.addContact(1, 3, 4, 2, 3, 4);
    s.addContact(1, 4, 3, 2, 4, 3);
    s.scene.interpolateInitialGap();
    const double w0 = 1.0 / 50, w1 = 1.0 / 61, w2 = 1.0 / 61;
    EXPECT_NEAR(s.pair(far).initialGap, (1.0 * w0 + 0.75 * w1 + 1.0 * w2) / (w0 + w1 + w2), 1e-6);
    EXPECT_EQ(s.pair(twin).initialGap, s.pair(far).initialGap);
}

TEST(InterpolateInitialGap, PairWithoutNeighboursEndsUndefinedAndLogged)
{
    GapNets s;
    s.scene.quadTolerance[0] = s.scene.quadTolerance[1] = s.scene.quadTolerance[2] = 0.1f;
    s.addSquareSet(1, 2, kRamp);
    const int far = s.addContact(1, 9, 9, 2, 9, 9);
    s.addContact(1, 4, 4, 2, 4, 4); // only two nodes with a gap: never three
    s.addContact(1, 3, 4, 2, 3, 4);
    s.scene.interpolateInitialGap();
    EXPECT_EQ(s.pair(far).initialGap, -5000.0f);
    EXPECT_TRUE(s.logText().contains(QStringLiteral("undefined (-5000) for 1 contact pairs")));
}

TEST(InterpolateInitialGap, RelativeModeSearchesPartZeroAroundNodeA)
{
    GapNets s;
    s.scene.project.absoluteDisplacements = false;
    s.scene.quadTolerance[0] = s.scene.quadTolerance[1] = s.scene.quadTolerance[2] = 0.1f;
    s.addSquareSet(1, 0, kRamp); // pivot part 1: the lookup asks node B
    // Node A (part 0) at (7, 8), node B (part 1) at (0, 9): the fill measures from A.
    const int far = s.addContact(0, 7, 8, 1, 0, 9);
    s.addContact(0, 4, 4, 1, 4, 4);
    s.addContact(0, 2, 4, 1, 2, 4);
    s.addContact(0, 4, 1, 1, 4, 1);
    s.scene.interpolateInitialGap();
    const double w0 = 1.0 / 25, w1 = 1.0 / 41, w2 = 1.0 / 58;
    EXPECT_NEAR(s.pair(far).initialGap, (1.0 * w0 + 0.5 * w1 + 1.0 * w2) / (w0 + w1 + w2), 1e-6);
}

TEST(WarnLinearInterpolation, NamesTheFailingPairsInListOrder)
{
    GapNets s;
    s.scene.interpolationKind = 1;
    s.addSquareSet(0, 1, kRamp); // four masters: too few sides for a polynomial
    s.addSquareSet(1, 2, kRamp);
    zlStgPointSet& odd = s.addSquareSet(2, 7, kRamp); // part 7 has no name
    (void)odd;
    s.scene.warnLinearInterpolation();
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages[0].title, QStringLiteral("Interpolation type warning"));
    EXPECT_EQ(s.host.messages[0].text, QStringLiteral("LINEAR interpolation is used between: skin/strap, "
                                                      "strap/frame, frame/\r\nThere are no or not enough "
                                                      "special stg points"));
    s.host.messages.clear();
    s.scene.interpolationKind = 0;
    s.scene.warnLinearInterpolation();
    EXPECT_TRUE(s.host.messages.isEmpty());
}

// Two nets; in each a contact point of node ids 17 and 18 in sub-area 3 with initial gap 0.5.
struct DatNets : GapNets {
    DatNets() : GapNets(2)
    {
        for (int net = 0; net < 2; ++net) {
            const int a = addNode(1, 17, 0, 0, net);
            const int b = addNode(2, 18, 0, 0, net);
            addComplexNode({a, b}, {0.5f}, 3, net);
        }
        const QByteArray text = "PartId 1 2\r\nSubAreaId = 3\r\n17  18 0.25\r\n17 19 0.25\n\n18 17 0.125\r\n";
        for (int net = 0; net < 2; ++net) {
            const QString path = dir.filePath(QStringLiteral("in/net%1.dat").arg(net));
            QDir().mkpath(dir.filePath(QStringLiteral("in")));
            zlWriteFileBytes(path, text);
            scene.project.initialGapFiles.append(path);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
    }
    QString out(const QString& name) const { return dir.filePath(QStringLiteral("out/") + name); }
};

TEST(WriteInitGapDat, RewritesFoundRowsWithTheCurrentGaps)
{
    DatNets s;
    s.scene.calculationNeeded = false;
    ASSERT_TRUE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("out/")), QStringLiteral("P")));
    // With current results the base net carries the normal displacements; rows without a pair
    // (17 19, and 18 17: the order counts) stay as they were.
    EXPECT_EQ(
        zlReadFileBytes(s.out(QStringLiteral("P_initgap0.dat"))),
        QByteArray("PartId 1 2\r\nSubAreaId = 3\r\n17  18  0  0  0.5\r\n17 19 0.25\r\n18 17 0.125\r\n"));
    EXPECT_EQ(zlReadFileBytes(s.out(QStringLiteral("P_initgap1.dat"))),
              QByteArray("PartId 1 2\r\nSubAreaId = 3\r\n17  18  0.5\r\n17 19 0.25\r\n18 17 0.125\r\n"));

    // Normal (0, 0, 1) against displacement (0, 0, 0.25) and (1, 0, -3): 0.25 and -3; results
    // out of date leave the displacements out, as in every other net.
    s.scene.nodes.update(0, [](zlNetNode& n) { n.displacement = zlV3d(0, 0, 0.25f); });
    s.scene.nodes.update(1, [](zlNetNode& n) { n.displacement = zlV3d(1, 0, -3); });
    s.scene.complexNodes.update(0, [](zlComplexNode& r) { r.pairs[0].initialGap = 1.0f / 3.0f; });
    const struct {
        bool needed;
        const char* row;
    } cases[] = {{false, "17  18  0.25  -3  0.333333"}, {true, "17  18  0.333333"}};
    for (const auto& c : cases) {
        s.scene.calculationNeeded = c.needed;
        ASSERT_TRUE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("out/")), QString()));
        EXPECT_EQ(zlReadFileBytes(s.out(QStringLiteral("net0.dat"))),
                  QByteArray("PartId 1 2\r\nSubAreaId = 3\r\n") + c.row + "\r\n17 19 0.25\r\n18 17 0.125\r\n")
            << c.needed;
    }
}

TEST(WriteInitGapDat, InterpolationCopiesCarryNoDisplacementsOfOlderResults)
{
    // Results current before the interpolation: the gaps it sets are not computed yet, so the
    // copies in "BestFit/" leave the old displacements out and read back as needing a run.
    DatNets s;
    s.addSquareSet(1, 2, {{0.125f, 1.0f, 1.0f, 0.0f}});
    s.scene.projectFilePath = s.dir.filePath(QStringLiteral("proj.zlt"));
    ASSERT_TRUE(QDir().mkpath(s.dir.filePath(QStringLiteral("BestFit"))));
    for (int i = 0; i < s.scene.nodes.size(); ++i)
        s.scene.nodes.update(i, [](zlNetNode& n) { n.displacement = zlV3d(0, 0, 0.25f); });
    s.scene.calculationNeeded = false;
    s.scene.interpolateInitialGap();
    EXPECT_TRUE(s.scene.calculationNeeded);
    EXPECT_EQ(zlReadFileBytes(s.dir.filePath(QStringLiteral("BestFit/BestFit_initgap0.dat"))),
              QByteArray("PartId 1 2\r\nSubAreaId = 3\r\n17  18  0.125\r\n17 19 0.25\r\n18 17 0.125\r\n"));
}

TEST(WriteInitGapDat, BadRowLeavesEveryTargetAsItWas)
{
    DatNets s;
    zlWriteFileBytes(s.out(QStringLiteral("P_initgap0.dat")), "old 0\r\n");
    zlWriteFileBytes(s.out(QStringLiteral("P_initgap1.dat")), "old 1\r\n");
    zlWriteFileBytes(s.scene.project.initialGapFiles[1], "SubAreaId = 3\r\n17 x8 0.25\r\n");
    EXPECT_FALSE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("out/")), QStringLiteral("P")));
    EXPECT_EQ(zlReadFileBytes(s.out(QStringLiteral("P_initgap0.dat"))), QByteArray("old 0\r\n"));
    EXPECT_EQ(zlReadFileBytes(s.out(QStringLiteral("P_initgap1.dat"))), QByteArray("old 1\r\n"));
    EXPECT_EQ(QDir(s.dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 2);

    // In place: the source is the target; a bad row leaves it whole.
    const QByteArray source = zlReadFileBytes(s.scene.project.initialGapFiles[1]);
    EXPECT_FALSE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("in/")), QString()));
    EXPECT_EQ(zlReadFileBytes(s.scene.project.initialGapFiles[1]), source);

    // A missing folder or source: false.
    EXPECT_FALSE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("none/")), QStringLiteral("P")));
}

TEST(FindPairInitialGap, IndexAgreesWithTheScan)
{
    GapNets s(2);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> id(1, 12);
    std::uniform_int_distribution<int> area(0, 2);
    for (int k = 0; k < 300; ++k) {
        const int net = k % 2;
        const int a = s.addNode(1, id(rng), 0, 0, net);
        const int b = s.addNode(2, id(rng), 0, 0, net);
        const int c = s.addNode(0, id(rng), 0, 0, net);
        s.addComplexNode(k % 3 ? QVector<int>{a, b} : QVector<int>{a, b, c},
                         {static_cast<float>(k), static_cast<float>(-k)}, area(rng), net);
        s.scene.nodes.update(a, [k](zlNetNode& n) { n.displacement = zlV3d(0, 0, static_cast<float>(k)); });
    }
    int found = 0;
    for (int net = 0; net < 3; ++net) { // net 2 does not exist
        const zlPairGapIndex index(s.scene, net);
        for (int sa = -1; sa <= 3; ++sa)
            for (int a = 0; a <= 13; ++a)
                for (int b = 0; b <= 13; ++b) {
                    float g1 = 0, g2 = 0;
                    double a1 = 0, b1 = 0;
                    const bool hit = s.scene.findPairInitialGap(net, sa, a, b, g1, a1, b1);
                    int c = -1, k = -1;
                    ASSERT_EQ(index.find(sa, a, b, c, k), hit) << net << " " << sa << " " << a << " " << b;
                    if (!hit)
                        continue;
                    ++found;
                    const zlComplexNodePair& p = s.scene.complexNodes.at(c).pairs.at(k);
                    EXPECT_EQ(p.initialGap, g1);
                    EXPECT_EQ(static_cast<double>(s.scene.node(p.nodeA).displacement.z), a1);
                    g2 = p.initialGap;
                    EXPECT_EQ(g1, g2);
                }
    }
    EXPECT_GT(found, 100);

    // The copies, displacements included, agree byte for byte in both forms.
    s.scene.calculationNeeded = false;
    QString rows = QStringLiteral("SubAreaId = 1\r\n");
    for (int a = 1; a <= 12; ++a)
        for (int b = 1; b <= 12; ++b)
            rows += QStringLiteral("%1 %2 7\r\n").arg(a).arg(b);
    for (int net = 0; net < 2; ++net) {
        const QString path = s.dir.filePath(QStringLiteral("g%1.dat").arg(net));
        zlWriteFileBytes(path, rows.toLatin1());
        s.scene.project.initialGapFiles.append(path);
    }
    QDir().mkpath(s.dir.filePath(QStringLiteral("i")));
    QDir().mkpath(s.dir.filePath(QStringLiteral("l")));
    ASSERT_TRUE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("i/")), QStringLiteral("x"), nullptr,
                                        zlSEARCH_INDEXED));
    ASSERT_TRUE(s.scene.writeInitGapDat(s.dir.filePath(QStringLiteral("l/")), QStringLiteral("x"), nullptr,
                                        zlSEARCH_LITERAL));
    for (int net = 0; net < 2; ++net) {
        const QString name = QStringLiteral("/x_initgap%1.dat").arg(net);
        EXPECT_EQ(zlReadFileBytes(s.dir.filePath(QStringLiteral("i")) + name),
                  zlReadFileBytes(s.dir.filePath(QStringLiteral("l")) + name));
    }
}

// A fastener leaving hole "H1" in Stiffness mode opens the stg point of that hole: the master
// of that name becomes 10000, the gaps follow and the base net takes them.
TEST(UpdateAfterFixtureChange, OpensTheHolePointAndReloadsTheBaseNet)
{
    GapNets s;
    s.scene.stiffness = 1000.0f;
    s.addSquareSet(2, 1, {{0, 0, 0, 0}},
                   {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4")});
    const int c = s.addContact(1, 2, 2, 2, 2, 2, 0.1f);
    auto* hole = new zlHoleTerm;
    hole->name = QStringLiteral("H1");
    hole->partIndices = {1, 2};
    hole->startPositions = {zlV3d(2, 2, 0), zlV3d(2, 2, 0)};
    hole->endPositions = hole->startPositions;
    hole->netComplexNodes.append(c);
    s.scene.holes.append(hole);
    s.scene.addStage(QStringLiteral("Initial stage"));
    s.scene.setCurrentStage(0);
    auto* fastener = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    ASSERT_TRUE(s.scene.installFixtureInHole(*fastener, 0));
    delete fastener;
    s.scene.calculation->createProblem(0, false);
    zlQuadraticProblem* primal = s.scene.calculation->findProblem(0, 0, false, 0);
    ASSERT_NE(primal, nullptr);
    primal->gaps.assign(1, 7.0);

    ASSERT_TRUE(s.scene.removeFixtureAt(0, false));
    EXPECT_EQ(s.scene.stgPointSets[0]->masterPoint(0).value, 10000.0f);
    // The middle of the square: a quarter of the corner's value.
    EXPECT_NEAR(s.pair(c).initialGap, 2500.0f, 0.05f);
    ASSERT_EQ(primal->gaps.size(), 1u);
    EXPECT_EQ(primal->gaps[0], -static_cast<double>(s.pair(c).initialGap));
}

TEST(UpdateAfterFixtureChange, WithoutSetOfPartsOneAndTwoNothingChanges)
{
    GapNets s;
    s.scene.stiffness = 1000.0f;
    s.addSquareSet(0, 1, {{0, 0, 0, 0}},
                   {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4")});
    const int c = s.addContact(1, 2, 2, 2, 2, 2, 0.1f);
    auto* hole = new zlHoleTerm;
    hole->name = QStringLiteral("H1");
    hole->partIndices = {1, 2};
    hole->startPositions = {zlV3d(2, 2, 0), zlV3d(2, 2, 0)};
    hole->endPositions = hole->startPositions;
    hole->netComplexNodes.append(c);
    s.scene.holes.append(hole);
    s.scene.addStage(QStringLiteral("Initial stage"));
    s.scene.setCurrentStage(0);
    auto* fastener = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    ASSERT_TRUE(s.scene.installFixtureInHole(*fastener, 0));
    delete fastener;
    ASSERT_TRUE(s.scene.removeFixtureAt(0, false));
    EXPECT_EQ(s.scene.stgPointSets[0]->masterPoint(0).value, 0.0f);
    EXPECT_EQ(s.pair(c).initialGap, 0.1f);
}

} // namespace

namespace
{

// A seeded plate of contact points of parts 1 and 2 on a jittered grid with repeated
// positions; the set covers the lower rows only, so the upper ones are filled.
void buildPlate(GapNets& s, unsigned seed, int n)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    s.scene.quadTolerance[0] = s.scene.quadTolerance[1] = s.scene.quadTolerance[2] = 0.05f;
    auto& set = s.addSquareSet(1, 2, kRamp);
    for (int k = 0; k < 4; ++k) {
        zlStgPoint p = set.point(k);
        p.x *= 0.25f * static_cast<float>(n);
        p.y *= 0.15f * static_cast<float>(n);
        set.setPoint(k, p);
    }
    int id = 1;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Every seventh point sits exactly on the previous one: ties in distance.
            const bool twin = (r * n + c) % 7 == 3;
            const float x = twin ? static_cast<float>(c - 1) : static_cast<float>(c) + jitter(rng);
            const float y = twin ? static_cast<float>(r) : static_cast<float>(r) + jitter(rng);
            const int a = s.addNode(1, id++, x, y);
            const int b = s.addNode(2, id++, x, y + jitter(rng));
            s.addComplexNode({a, b}, {0.0f});
        }
}

TEST(InterpolateInitialGap, IndexedFillAgreesWithTheScans)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        {
            GapNets indexed, literal;
            for (GapNets* s : {&indexed, &literal}) {
                buildPlate(*s, seed, 14);
                if (seed == 3)
                    s->scene.fixedParts = {2};
            }
            indexed.scene.interpolateInitialGap(zlSEARCH_INDEXED);
            literal.scene.interpolateInitialGap(zlSEARCH_LITERAL);
            int filled = 0;
            for (int c = 0; c < indexed.scene.complexNodes.size(); ++c) {
                ASSERT_EQ(indexed.pair(c).initialGap, literal.pair(c).initialGap) << seed << " " << c;
                filled += indexed.pair(c).initialGap != -5000.0f ? 1 : 0;
            }
            EXPECT_EQ(filled, 14 * 14);
        }
    }
}

TEST(NodeRingSearch, NearestNodesAsTheRepeatedScanGivesThem)
{
    GapNets s;
    buildPlate(s, 9, 12);
    for (int c = 0; c < s.scene.complexNodes.size(); ++c)
        s.scene.complexNodes.update(c, [](zlComplexNode& r) { r.pairs[0].initialGap = 1.0f; });
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> coord(-5.0f, 17.0f);
    for (int part : {1, 2}) {
        const zlNodeRingSearch search(s.scene, *s.nets[0], part);
        for (int q = 0; q < 200; ++q) {
            // Some queries sit on nodes, some far outside the plate.
            const zlV3d p =
                q % 5 == 0 ? s.scene.node(q).position : zlV3d(coord(rng), coord(rng), q % 3 ? 0.0f : 4.0f);
            for (int count : {0, 2, 3, 6}) {
                EXPECT_EQ(search.nearest(p, count + 1), s.nets[0]->nearestNodesWithGap(count, p, part, 0))
                    << part << " " << q << " " << count;
            }
        }
    }
}

} // namespace
