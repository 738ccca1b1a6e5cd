// The Nastran deck of contact constraints: golden decks of tiny scenes, the deck read back by the
// bulk-data reader, the direction rule of "wing" parts, the tangential passes and the set lists.
#include "export_scene.h"
#include "fem/bdf_model.h"
#include "fem/bdf_reader.h"
#include "fem/cfem_model.h"
#include "qt_print.h"
#include "solvers/quadratic_problem.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

QByteArray deckOf(const zlNetScene& scene, int* points = nullptr, zlSearchForm form = zlSEARCH_INDEXED)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int n = scene.writeContactBdf(buffer, form);
    if (points)
        *points = n;
    return buffer.data();
}

QByteArray crlf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// A card as "NAME:field|field|..." up to its last non-empty field.
QStringList cards(const zlBdfReader& reader, const QString& name)
{
    QStringList out;
    for (const auto& card : reader.records()) {
        if (card->name() != name)
            continue;
        QStringList texts;
        for (int k = 0; k < card->fieldCount(); ++k)
            texts << card->textAt(k);
        while (!texts.isEmpty() && texts.last().isEmpty())
            texts.removeLast();
        out << texts.join('|');
    }
    return out;
}

void addExchangeMpc(zlNetScene& scene, const QVector<int>& setIds)
{
    auto model = std::make_unique<zlBdfModel>();
    for (int id : setIds) {
        auto mpc = std::make_unique<zlFemConnectorMPC>();
        mpc->id = id;
        mpc->terms.push_back({100 + id, 1});
        mpc->coefficients.push_back(1.0f);
        model->mpcConnectors.push_back(std::move(mpc));
    }
    if (!scene.cfemModel)
        scene.cfemModel = std::make_unique<zlCfemModel>();
    scene.cfemModel->setModel(std::move(model));
}

// One closed pair between "skin" and "rib" (initial gap 0.5), and points that add nothing: a
// pair not closed, a pair never computed, a closed pair of an inactive further net.
struct OnePair : zlExportScene {
    OnePair()
    {
        zlCalcNet* net = base();
        const int a = addNode(net, 0, 10, zlV3d(1, 2, 3));
        const int b = addNode(net, 1, 20, zlV3d(1, 2, 3.5f));
        addPoint(net, {a, b}, {0.0f}, {0.5f});
        addPoint(net, {addNode(net, 0, 11, zlV3d()), addNode(net, 1, 21, zlV3d())}, {2e-5f}, {0.1f});
        addPoint(net, {addNode(net, 0, 12, zlV3d()), addNode(net, 1, 22, zlV3d())}, {-1.0f}, {0.1f});
        zlCalcNet* further = addNet(false);
        addPoint(further, {addNode(further, 0, 13, zlV3d()), addNode(further, 1, 23, zlV3d())}, {0.0f},
                 {0.1f});
    }
};

const char* const kOnePairDeck = "$ Multipoint Constraints of Group : \n"
                                 "MPCADD  3       1       \n"
                                 "$ MPC Constraints for Points : \n"
                                 "MPC     1       11      3       -1.0000 11      2       0.0000  \n"
                                 "                11      1       0.0000  21      1       0.0000  \n"
                                 "                21      2       0.0000  21      3       1.0000  \n"
                                 "                5550000 3        1.     \n"
                                 "$ Additional nodes for MPC : \n"
                                 "GRID    5550000         1.0000  2.0000  13.0000 \n"
                                 "$ Loads for Load Case : MPC\n"
                                 "SPCADD  2       8       52      \n"
                                 "$ Dummy Force Required to Activate the Enforced Displacements\n"
                                 "FORCE   50      5550000               0..57735  .57735  .57735  \n"
                                 "$ Enforced Displacements for Load Set : MPC\n"
                                 "SPCD    54      5550000 1       0.0000  5550000 2       0.0000  \n"
                                 "SPCD    54      5550000 3       -0.5000 \n"
                                 "$ Displacement Constraints of Load Set : MPC\n"
                                 "SPC1    52      123456  5550000 \n"
                                 "SPC1    8       123456  5550000 \n"
                                 "ENDDATA\n";

TEST(ContactBdf, OneClosedPairGoldenDeck)
{
    OnePair s;
    int points = -1;
    EXPECT_EQ(deckOf(s.scene, &points), crlf(kOnePairDeck));
    EXPECT_EQ(points, 1);
    // A second call numbers its grid points from the same first id.
    EXPECT_EQ(deckOf(s.scene), crlf(kOnePairDeck));
    EXPECT_EQ(s.scene.firstNewId, 5550000);
}

// Two closed pairs: "skin"-"rib" with differing normals (their mean), and a pair whose first part
// is "wing box" (node A's normal, whose z component is zero: the order 2, 3, 1); one exchange
// MPC record of set 7, so the new sets start at 8.
struct TwoPairs : zlExportScene {
    TwoPairs() : zlExportScene({"skin", "rib", "wing box"})
    {
        zlCalcNet* net = base();
        const int a1 = addNode(net, 0, 10, zlV3d(1, 2, 3));
        const int b1 = addNode(net, 1, 20, zlV3d(1, 2, 3.5f), zlV3d(0, 0.6f, 0.8f));
        addPoint(net, {a1, b1}, {0.0f}, {0.5f});
        const int a2 = addNode(net, 2, 30, zlV3d(0, 0, 0), zlV3d(1, 0, 0));
        const int b2 = addNode(net, 1, 40, zlV3d(0, 0, 0));
        addPoint(net, {a2, b2}, {-1e-5f}, {0.0f});
        addExchangeMpc(scene, {7});
    }
};

const char* const kTwoPairsDeck = "$ Multipoint Constraints of Group : \n"
                                  "MPCADD  3       7       8       9       \n"
                                  "MPC     7       107     1       1.0000  \n"
                                  "$ MPC Constraints for Points : \n"
                                  "MPC     8       11      3       -0.9487 11      2       -0.3162 \n"
                                  "                11      1       0.0000  21      1       0.0000  \n"
                                  "                21      2       0.3162  21      3       0.9487  \n"
                                  "                5550000 3        1.     \n"
                                  "MPC     9       31      2       0.0000  31      3       0.0000  \n"
                                  "                31      1       -1.0000 41      1       1.0000  \n"
                                  "                41      2       0.0000  41      3       0.0000  \n"
                                  "                5550001 3        1.     \n"
                                  "$ Additional nodes for MPC : \n"
                                  "GRID    5550000         1.0000  5.1623  12.4868 \n"
                                  "GRID    5550001         10.0000 0.0000  0.0000  \n"
                                  "$ Loads for Load Case : MPC\n"
                                  "SPCADD  2       8       52      \n"
                                  "$ Dummy Force Required to Activate the Enforced Displacements\n"
                                  "FORCE   50      5550000               0..57735  .57735  .57735  \n"
                                  "$ Enforced Displacements for Load Set : MPC\n"
                                  "SPCD    54      5550000 1       0.0000  5550000 2       0.0000  \n"
                                  "SPCD    54      5550000 3       -0.5000 \n"
                                  "SPCD    54      5550001 1       0.0000  5550001 2       0.0000  \n"
                                  "SPCD    54      5550001 3       0.0000  \n"
                                  "$ Displacement Constraints of Load Set : MPC\n"
                                  "SPC1    52      123456  5550000 THRU    5550001 \n"
                                  "SPC1    8         3     5550000 THRU    5550001 \n"
                                  "ENDDATA\n";

TEST(ContactBdf, TwoClosedPairsWithExchangeMpcGoldenDeck)
{
    TwoPairs s;
    int points = -1;
    EXPECT_EQ(deckOf(s.scene, &points), crlf(kTwoPairsDeck));
    EXPECT_EQ(points, 2);
}

TEST(ContactBdf, DeckReadBackByTheBulkDataReader)
{
    TwoPairs s;
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(deckOf(s.scene)));
    EXPECT_EQ(cards(reader, "GRID"), QStringList({"5550000||1.|5.1623|12.4868", "5550001||10.|0.|0."}));
    EXPECT_EQ(cards(reader, "MPC"),
              QStringList({"7|107|1|1.",
                           "8|11|3|-0.9487|11|2|-0.3162|11|1|0.|21|1|0.|21|2|0.3162|21|3|0.9487|5550000|3|1.",
                           "9|31|2|0.|31|3|0.|31|1|-1.|41|1|1.|41|2|0.|41|3|0.|5550001|3|1."}));
    EXPECT_EQ(cards(reader, "SPC1"),
              QStringList({"52|123456|5550000|THRU|5550001", "8|3|5550000|THRU|5550001"}));
    // The set cards, the dummy force and the enforced displacements are no model records.
    EXPECT_EQ(reader.unrecognizedText(),
              QString::fromLatin1(crlf("MPCADD  3       7       8       9\n"
                                       "SPCADD  2       8       52\n"
                                       "FORCE   50      5550000               0..57735  .57735  .57735\n"
                                       "SPCD    54      5550000 1       0.0000  5550000 2       0.0000\n"
                                       "SPCD    54      5550000 3       -0.5000\n"
                                       "SPCD    54      5550001 1       0.0000  5550001 2       0.0000\n"
                                       "SPCD    54      5550001 3       0.0000\n"
                                       "ENDDATA\n")));
}

TEST(ContactBdf, NoClosedPairStillEndsTheDeck)
{
    OnePair s;
    s.scene.complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].computedGap = 0.5f; });
    int points = -1;
    EXPECT_EQ(deckOf(s.scene, &points), QByteArray("ENDDATA\r\n"));
    EXPECT_EQ(points, 0);
}

// A device that does not take every byte (a read-only buffer, a full disk) fails the deck.
TEST(ContactBdf, RefusedWritesFail)
{
    OnePair s;
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_EQ(s.scene.writeContactBdf(readOnly), -1);
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    EXPECT_EQ(s.scene.writeContactBdf(full), -1);
    // Also the deck without a closed pair.
    s.scene.complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].computedGap = 0.5f; });
    EXPECT_EQ(s.scene.writeContactBdf(readOnly), -1);
}

TEST(ContactBdf, WingPartsChooseTheDirection)
{
    struct Case {
        const char* first;
        const char* second;
        const char* grid; // node A at the origin: the grid lies at 10 x the direction
    };
    // Normals: node A (1, 0, 0), node B (0, 1, 0); their mean (0.7071, 0.7071, 0).
    const Case cases[] = {
        {"wing", "rib", "5550000||10.|0.|0."},
        {"rib", "outer wing", "5550000||0.|10.|0."},
        {"wing", "wing", "5550000||10.|0.|0."},
        {"Wing", "WING", "5550000||7.0711|7.0711|0."},
    };
    for (const Case& c : cases) {
        zlExportScene s({c.first, c.second});
        const int a = s.addNode(s.base(), 0, 1, zlV3d(), zlV3d(1, 0, 0));
        const int b = s.addNode(s.base(), 1, 2, zlV3d(), zlV3d(0, 1, 0));
        s.addPoint(s.base(), {a, b}, {0.0f}, {0.0f});
        zlBdfReader reader;
        ASSERT_TRUE(reader.read(deckOf(s.scene)));
        EXPECT_EQ(cards(reader, "GRID"), QStringList({c.grid})) << c.first << " / " << c.second;
    }
}

// The 3D option with two closed pairs of 3D nodes: each gives its normal point and the
// tangential points whose relative solution entries differ from the tangential gap (0.2) by at
// most 1e-5. The first pair's tangent (1, 0, 0) gives components 1 and 2 with large direction
// components, the second pair's tangent (0, 1, 0) gives them with zero ones.
struct ThreePasses : zlExportScene {
    explicit ThreePasses(double secondLast = 0.2)
    {
        scene.problem3D = true;
        zlCalcNet* net = base();
        const int a1 = addNode(net, 0, 10, zlV3d(0, 0, 0), zlV3d(0, 0, 1), zlV3d(1, 0, 0), true);
        const int b1 = addNode(net, 1, 20, zlV3d(0, 0, 1), zlV3d(0, 0, 1), zlV3d(1, 0, 0), true);
        const int a2 = addNode(net, 0, 30, zlV3d(5, 0, 0), zlV3d(0, 0, 1), zlV3d(0, 1, 0), true);
        const int b2 = addNode(net, 1, 40, zlV3d(5, 0, 1), zlV3d(0, 0, 1), zlV3d(0, 1, 0), true);
        addPoint(net, {a1, b1}, {0.0f}, {0.25f});
        addPoint(net, {a2, b2}, {0.0f}, {0.5f});
        scene.calculation->createProblem(0, true);
        // Entries: a1 0-2, b1 3-5, a2 6-8, b2 9-11.
        scene.calculation->findProblem(0, 0, true, 0)->solution = {0, 0.3, -0.1, 0, 0.1, 0.1,
                                                                   0, 0.5, 0.2,  0, 0.3, secondLast};
    }
};

TEST(ContactBdf, ThreePassesWriteTheSlidingTangentialPoints)
{
    ThreePasses s(0.0);
    int points = 0;
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(deckOf(s.scene, &points)));
    // Pair 1: normal; t = 1 (D = 0.2 > 0: value -0.2); t = 2 (D = -0.2: value 0.2), direction
    // n x t = (0, 1, 0). Pair 2: normal; t = 1 (D = 0.2), direction (0, 1, 0) with x = 0: order
    // 3, 1, 2; t = 2 (D = 0.2) with direction (-1, 0, 0) and y = 0: order 3, 2, 1.
    EXPECT_EQ(points, 6);
    EXPECT_EQ(cards(reader, "MPC"),
              QStringList({"1|11|3|-1.|11|2|0.|11|1|0.|21|1|0.|21|2|0.|21|3|1.|5550000|3|1.",
                           "2|11|1|-1.|11|2|0.|11|3|0.|21|1|1.|21|2|0.|21|3|0.|5550001|1|1.",
                           "3|11|2|-1.|11|3|0.|11|1|0.|21|1|0.|21|2|1.|21|3|0.|5550002|2|1.",
                           "4|31|3|-1.|31|2|0.|31|1|0.|41|1|0.|41|2|0.|41|3|1.|5550003|3|1.",
                           "5|31|3|0.|31|1|0.|31|2|-1.|41|1|0.|41|2|1.|41|3|0.|5550004|1|1.",
                           "6|31|3|0.|31|2|0.|31|1|1.|41|1|-1.|41|2|0.|41|3|0.|5550005|2|1."}));
    const QString text = QString::fromLatin1(deckOf(s.scene));
    // The enforced displacement is the value negated.
    for (const char* line : {"SPCD    54      5550001 1       0.2000  5550001 2       0.0000  \r\n",
                             "SPCD    54      5550002 1       0.0000  5550002 2       -0.2000 \r\n",
                             "SPCD    54      5550003 3       -0.5000 \r\n",
                             "SPCD    54      5550005 1       0.0000  5550005 2       0.2000  \r\n"})
        EXPECT_TRUE(text.contains(line)) << line;

    // Off the tangential gap by more than 1e-5: no tangential point for that direction.
    ThreePasses off(0.0 - 2e-5);
    deckOf(off.scene, &points);
    EXPECT_EQ(points, 5);
}

TEST(ContactBdf, TangentialPassesNeedSolutionEntries)
{
    // No 3D problem: only the normal points.
    ThreePasses s;
    s.scene.calculation->findProblem(0, 0, true, 0)->solution.clear();
    int points = 0;
    deckOf(s.scene, &points);
    EXPECT_EQ(points, 2);
    // Node b2 on a fixed part is missing from the computation list.
    ThreePasses fixed;
    fixed.scene.fixedParts = {1};
    deckOf(fixed.scene, &points);
    EXPECT_EQ(points, 2);
}

TEST(ContactBdf, EightPairsBreakTheSetListsAndRangeTheSpc1)
{
    zlExportScene s;
    for (int k = 0; k < 8; ++k) {
        const int a = s.addNode(s.base(), 0, 100 + k, zlV3d(float(k), 0, 0));
        const int b = s.addNode(s.base(), 1, 200 + k, zlV3d(float(k), 0, 0));
        s.addPoint(s.base(), {a, b}, {0.0f}, {0.125f * k});
    }
    s.scene.firstNewId = 900;
    const QByteArray bare = deckOf(s.scene);
    EXPECT_TRUE(
        bare.startsWith(crlf("$ Multipoint Constraints of Group : \n"
                             "MPCADD  3       1       2       3       4       5       6       7       \n"
                             "        8       \n"
                             "$ MPC Constraints for Points : \n"
                             "MPC     1       101     3       -1.0000 101     2       0.0000  \n")));
    EXPECT_TRUE(bare.endsWith(crlf("SPCD    54      907     1       0.0000  907     2       0.0000  \n"
                                   "SPCD    54      907     3       -0.8750 \n"
                                   "$ Displacement Constraints of Load Set : MPC\n"
                                   "SPC1    52      123456  900     THRU    907     \n"
                                   "SPC1    8         3     900     THRU    907     \n"
                                   "ENDDATA\n")));

    // Seven exchange sets and eight new ones: 7 + 8 ids, so the last line is one of blanks.
    addExchangeMpc(s.scene, {4, 2, 9, 1, 3, 5, 6});
    const QByteArray withExchange = deckOf(s.scene);
    EXPECT_TRUE(withExchange.startsWith(
        crlf("$ Multipoint Constraints of Group : \n"
             "MPCADD  3       4       2       9       1       3       5       6       \n"
             "        10      11      12      13      14      15      16      17      \n"
             "        \n"
             "MPC     4       104     1       1.0000  \n")));
    zlBdfReader reader;
    ASSERT_TRUE(reader.read(withExchange));
    EXPECT_EQ(cards(reader, "MPC").size(), 15);
    EXPECT_EQ(cards(reader, "GRID").size(), 8);
    EXPECT_EQ(cards(reader, "MPC").at(14),
              "17|108|3|-1.|108|2|0.|108|1|0.|208|1|0.|208|2|0.|208|3|1.|907|3|1.");
}

TEST(ContactBdf, IndexedComputationListEqualsTheScan)
{
    ThreePasses s;
    EXPECT_EQ(deckOf(s.scene, nullptr, zlSEARCH_INDEXED), deckOf(s.scene, nullptr, zlSEARCH_LITERAL));
    TwoPairs t;
    EXPECT_EQ(deckOf(t.scene, nullptr, zlSEARCH_INDEXED), deckOf(t.scene, nullptr, zlSEARCH_LITERAL));
}

} // namespace
