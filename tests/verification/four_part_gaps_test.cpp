// The random gaps of the skin, splice, bar and corners structure on a hand-built scene: which
// pair gets which field, the complex nodes left alone, the cloud and the refused structures.
#include "calc/calc_net.h"
#include "foundation/random.h"
#include "scene/net_scene.h"
#include "test_scene.h"
#include "verification/four_part_gaps.h"
#include "verification/gap_generation.h"
#include "verification/random_gap_field.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Five contact points: skin-splice-bar, skin-bar, splice-bar (no skin), skin-splice-corners and
// skin-corners; initial gaps 0.5 and 0.6 along each chain, 0.9 for the one without skin.
struct FourPartScene : zlTestScene {
    zlCalcNet* net = nullptr;
    QVector<zlV3d> skinPoints, splicePoints; // as the field sees them: (x, z, y)

    // A part's number is its place in the list, so the chains below speak of 0 skin, 1 splice, 2
    // bar and 3 corners. The refusal test passes other lists and gets the same five chains.
    explicit FourPartScene(const QStringList& names = {"skin", "splice", "bar", "corners"})
        : zlTestScene(names.size())
    {
        nameParts(names);
        for (int p = 0; p < names.size(); ++p)
            scene.project.partNames[p] = names.at(p);
        addSubArea(0, {0, 1, 2, 3});
        net = addNet(true);
        // Neighbours in a chain form a pair: {0, 1, 3} gives skin-splice and splice-corners. Chain
        // 2, without skin, stands in the middle, so that an index counted over chains instead of
        // skin points goes wrong in chains 3 and 4.
        const QVector<QVector<int>> chains{{0, 1, 2}, {0, 2}, {1, 2}, {0, 1, 3}, {0, 3}};
        int id = 0;
        for (int c = 0; c < chains.size(); ++c) {
            QVector<int> nodes;
            for (int part : chains[c]) {
                // Part 1 of chain 3 lies at (31, 3, 113), which the field has to see as (31, 113,
                // 3).
                const zlV3d position(10.0f * c + part, 3.0f * part, 40.0f * c - 7.0f * part);
                nodes << addNode(net, zlTestNode(part, id++, position));
                if (part == 0)
                    skinPoints << zlV3d(position.x, position.z, position.y);
                // The splice node of chain 2 is no field point because no skin lies there; chains
                // 0 and 3 give the two points.
                if (part == 1 && chains[c].contains(0))
                    splicePoints << zlV3d(position.x, position.z, position.y);
            }
            addPoint(net, nodes, {}, c == 2 ? QVector<float>{0.9f} : QVector<float>{0.5f, 0.6f});
        }
        host.folder = dir.path();
    }

    zlGapSample gaps() const
    {
        zlGapSample s;
        scene.initialGaps(s);
        return s;
    }
};

// isotropic keeps its default, so clouds of these values are named by g=2.0 and al=0.0100 without
// a beta.
zlGapGeneratorParams fourPartParams(int n, bool cloud)
{
    zlGapGeneratorParams p;
    p.numTests = n;
    p.cloud = cloud;
    p.alpha = 0.01f;
    p.beta = 0.01f;
    p.amplitude = 2.0f;
    return p;
}

class FourPartGaps : public ::testing::Test
{
  protected:
    // The seed and the random state outlive a test. Without this reset the 555 fixed below would
    // still be set when the next test runs.
    void TearDown() override
    {
        zlFixRandomSeed(-1);
        zlSetRandomState(1);
    }
};

TEST_F(FourPartGaps, SpliceGapsAddUpToTheSkinField)
{
    FourPartScene s;
    zlFixRandomSeed(555);
    ASSERT_TRUE(zlGenerateFourPartGaps(s.scene, fourPartParams(1, false)));

    // The two fields drawn from the same seed over the skin and the splice points.
    zlSetRandomState(555);
    // The skin field has to be drawn first and the splice field has to go on from the state it
    // leaves, so the state is set once for both.
    QVector<float> f1, f2;
    zlRandomGapField(s.skinPoints, 0.01f, 0.01f, 2.0f, f1);
    zlRandomGapField(s.splicePoints, 0.01f, 0.01f, 2.0f, f2);
    ASSERT_EQ(f1.size(), 4);
    ASSERT_EQ(f2.size(), 2);

    // f1 is the sum of a chain's gaps and f2 its first gap, so the second is f1 - f2. Chain 3 uses
    // skin point 2, because chain 2 took no index.
    const zlGapSample g = s.gaps();
    EXPECT_EQ(g[0], (QVector<float>{f2[0], f1[0] - f2[0]})); // skin-splice, splice-bar
    EXPECT_NEAR(g[0][0] + g[0][1], f1[0], 1e-6f);
    EXPECT_EQ(g[1], QVector<float>{f1[1]});                  // skin-bar, no splice
    EXPECT_EQ(g[2], QVector<float>{0.9f});                   // no skin: unchanged, no index used
    EXPECT_EQ(g[3], (QVector<float>{f2[1], f1[2] - f2[1]})); // skin-splice, splice-corners
    EXPECT_EQ(g[4], QVector<float>{f1[3]});                  // skin-corners
    EXPECT_TRUE(s.scene.calculationNeeded);
    EXPECT_EQ(s.host.calculateCalls, 1);
}

TEST_F(FourPartGaps, CloudWritesItsSamplesAndPutsTheGapsBack)
{
    FourPartScene s;
    const zlGapSample before = s.gaps();
    ASSERT_TRUE(zlGenerateFourPartGaps(s.scene, fourPartParams(2, true)));
    EXPECT_EQ(s.gaps(), before);
    const QString folder = s.path("gaps_TEST/randgap_for_S19_g=2.0_al=0.0100_n=2");
    // Each sample leaves a binary file and a text listing. The binary one has an entry for all
    // five contact points, the unchanged one included.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(s.scene.gapSampleList(zlOutsidePath(folder + QString("/testGap_%1.bin").arg(k))).size(), 5);
        EXPECT_TRUE(QFile::exists(folder + QString("/txt_testGap%1_initgap_net0.dat").arg(k)));
    }
    EXPECT_EQ(s.host.calculateCalls, 0);

    ASSERT_TRUE(zlGenerateFourPartGaps(s.scene, fourPartParams(0, true)));
    const QDir empty(s.path("gaps_TEST/randgap_for_S19_g=2.0_al=0.0100_n=0"));
    EXPECT_TRUE(empty.exists());
    EXPECT_EQ(empty.entryList(QDir::Files), QStringList{"seed.txt"});
    // The same cloud again goes to a folder of its own.
    ASSERT_TRUE(zlGenerateFourPartGaps(s.scene, fourPartParams(2, true)));
    EXPECT_EQ(s.scene.gapSampleList(zlOutsidePath(folder + "_2/testGap_1.bin")).size(), 5);
}

TEST_F(FourPartGaps, CloudFolderNames)
{
    zlGapGeneratorParams p;
    p.amplitude = 5.0f;
    p.alpha = 0.0025f;
    p.beta = 0.0025f;
    p.numTests = 200;
    EXPECT_EQ(zlFourPartCloudName(p), QString("randgap_for_S19_g=5.0_al=0.0025_n=200"));
    p.isotropic = false;
    p.beta = 0.5f;
    p.numTests = 10;
    EXPECT_EQ(zlFourPartCloudName(p), QString("randgap_for_S19_g=5.0_al=0.0025_bet=0.5000_n=10"));
}

TEST_F(FourPartGaps, OtherStructuresAreRefusedWithoutASample)
{
    // Each list breaks one condition: the case of a name, a fifth part, a missing part.
    const QStringList structures[] = {{"Skin", "splice", "bar", "corners"},
                                      {"skin", "splice", "bar", "corners", "extra"},
                                      {"skin", "splice", "bar"}};
    for (const QStringList& names : structures) {
        FourPartScene s(names);
        const zlGapSample before = s.gaps();
        EXPECT_FALSE(zlGenerateFourPartGaps(s.scene, fourPartParams(2, true)))
            << names.join(",").toStdString();
        EXPECT_EQ(s.gaps(), before);
        const QDir folder(s.path("gaps_TEST/randgap_for_S19_g=2.0_al=0.0100_n=2"));
        // The list is also empty when the folder does not exist, so the check holds whether or not
        // the refusal comes before the folder is made.
        EXPECT_TRUE(folder.entryList({"*.bin", "*.dat"}, QDir::Files).isEmpty());
    }
    zlTestScene bare(4);
    EXPECT_FALSE(zlGenerateFourPartGaps(bare.scene, fourPartParams(1, false)));
}

} // namespace
