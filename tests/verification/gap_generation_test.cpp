// The random gap generator's operations on a hand-built slot: cloud folder names, parameter
// lists, the generated cloud against the reference fields, the single field, the modulations
// and the samples that cannot be written.
#include "calc/calc_net.h"
#include "file_size_limit.h"
#include "foundation/outside_path.h"
#include "foundation/random.h"
#include "foundation/run_guard.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "reader_words.h"
#include "scene/net_scene.h"
#include "slot_scene.h"
#include "test_files.h"
#include "verification/gap_generation.h"
#include "verification/random_gap_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace
{

// The slot lies between parts 0 and 1, named P1 and P2 in the folder names below. Amplitude, alpha
// and isotropy stay at their defaults, which show up there as g=5. and a=0.0025.
zlGapGeneratorParams slotParams(int numTests, bool cloud)
{
    zlGapGeneratorParams p;
    p.upPart = 0;
    p.lowPart = 1;
    p.numTests = numTests;
    p.cloud = cloud;
    return p;
}

class GapGeneration : public ::testing::Test
{
  protected:
    // A fixed seed stays in force across runs, which several tests rely on, so it has to be taken
    // back here before another test draws.
    void TearDown() override
    {
        zlFixRandomSeed(-1);
        zlSetRandomState(1);
    }
};

TEST(GapGenerationNames, CloudFolderNames)
{
    // The expected name depends on the part names and on each parameter here; terms is passed on
    // its own because it is no member of the generator's parameters.
    struct Case {
        const char* up;
        const char* low;
        float amplitude, alpha, beta;
        bool isotropic;
        int n, terms;
        const char* expected;
        bool addToInitial = false;
    };
    // A whole amplitude keeps its point, 5 becoming "5.", and alpha has three decimals unless it
    // needs a fourth: 0.01 gives 0.010, 0.0025 stays. Beta appears only in the anisotropic row,
    // and the number of terms only where it is 300 and not 200.
    const Case cases[] = {
        {"P1", "P2", 5.0f, 0.0025f, 0.0025f, true, 200, 200, "randGap_P1_P2_g=5._a=0.0025_n = 200"},
        {"P1", "P2", 2.5f, 0.01f, 0.02f, false, 100, 300,
         "randGap_P1_P2_g=2.5_a=0.010_b=0.020_n = 100_niter=300"},
        // Part names stay whole, so that Part10/Part20 and Part1/Part2 keep apart; path
        // separators become '_'.
        {"ski0_n", "a/../b\\c", 1.0f, 0.5f, 0.5f, true, 3, 200, "randGap_ski0_n_a_.._b_c_g=1._a=0.500_n = 3"},
        {"Part10", "Part20", 1.0f, 0.5f, 0.5f, true, 3, 200, "randGap_Part10_Part20_g=1._a=0.500_n = 3"},
        {"Part1", "Part2", 1.0f, 0.5f, 0.5f, true, 3, 200, "randGap_Part1_Part2_g=1._a=0.500_n = 3"},
        // Fields added to the slot's current gaps make another cloud.
        {"P1", "P2", 5.0f, 0.0025f, 0.0025f, true, 200, 200, "randGap_P1_P2_g=5._a=0.0025_n = 200_mod", true},
    };
    for (const Case& c : cases) {
        zlGapGeneratorParams p;
        p.amplitude = c.amplitude;
        p.alpha = c.alpha;
        p.beta = c.beta;
        p.isotropic = c.isotropic;
        p.numTests = c.n;
        p.addToInitial = c.addToInitial;
        EXPECT_EQ(zlRandomGapCloudName(c.up, c.low, p, c.terms), QString(c.expected)) << c.expected;
    }
    // The series folders write alpha with a decimal comma and count the terms in hundreds: 200
    // terms end in n=2, 300 in n=3.
    EXPECT_EQ(zlVerifySeriesFolderName(2.0f, 0.0025f, 200), QString("randGap_al=0,0025_g=2_n=2"));
    EXPECT_EQ(zlVerifySeriesFolderName(1.0f, 0.01f, 300), QString("randGap_al=0,010_g=1_n=3"));
    EXPECT_EQ(zlShortNumber(0.00001f), QString("1e-05"));
    EXPECT_EQ(zlShortNumber(0.125f), QString("0.125"));
}

TEST(GapGenerationNames, ParameterLists)
{
    using Runs = QVector<QPair<float, float>>;
    // An empty why means the text was accepted, even if it holds no run; a filled one goes with an
    // empty run list, since damage on one line discards the good lines before it too.
    struct Case {
        QByteArray text;
        // Chooses how lines are parted. Texts with CR LF appear with both settings below and have
        // to give the same runs, so neither a stray CR nor an empty line may count as a value.
        bool splitAtCr;
        Runs runs;
        int numTests;
        QString why = QString(); // after `"f"`'s line: `line N of "f"...`
    };
    // In a grid each G is combined with each alpha, G in the outer loop: 1, 2 and 0.01, 0.02 give
    // four runs. The same four numbers written as pairs give two.
    const Runs grid{{1, 0.01f}, {1, 0.02f}, {2, 0.01f}, {2, 0.02f}};
    const Runs pairs{{1, 0.01f}, {2, 0.02f}};
    const QString dExponent = " is not a number: a D exponent is not read, an E exponent is";
    const Case cases[] = {
        {"G = 1, 2\nalpha = 0.01 0.02", false, grid, 0},
        // A final line break leaves an empty line, which is dropped: still the grid.
        {"G = 1, 2\nalpha = 0.01 0.02\n", false, grid, 0},
        {"G = 1, 2\r\nalpha = 0.01 0.02\r\n\r\n", true, grid, 0},
        {"1 0.01\n2 0.02\n", false, pairs, 0},
        {"1 0.01\r\n2 0.02", false, pairs, 0},
        {"1 0.01\r\n2 0.02\r\n\r\n", true, pairs, 0},
        {"1 0.01\n=, ;\n2 0.02\n", false, pairs, 0},
        // A header of words adds no pair; words label a grid line.
        {"G alpha\n1 0.01\n2 0.02\n", false, pairs, 0},
        {"G values = 1, 2\nalpha = 0.01 0.02\n", false, grid, 0},
        {"numTest = 300\r\n1;0.01\r\n", true, {{1, 0.01f}}, 300},
        {"", false, {}, 0},
        // A pair cut inside its last number cannot be told; one cut before its alpha can.
        {"1 0.01\n2 0.0", false, {{1, 0.01f}, {2, 0.0f}}, 0},
        {"1 0.01\n2", false, {}, 0, "line 2 of \"f\": its pair holds no alpha after G 2"},
        {"1 0.01\n2 ", false, {}, 0, "line 2 of \"f\": its pair holds no alpha after G 2"},
        // A pair short of its alpha, or with a word for it, would shift every later pair.
        {"1 0.01\n2\n3 0.03\n", false, {}, 0, "line 2 of \"f\": its pair holds no alpha after G 2"},
        {"1 0.01\n3 x\n", false, {}, 0, "line 2 of \"f\", field alpha: \"x\" is not a number"},
        // A number that is none, or not finite, is damage: the list gives no run.
        {"1 0.01\n2 0.0x\n", false, {}, 0, "line 2 of \"f\", field alpha: \"0.0x\" is not a number"},
        {"G = 1, 2e\nalpha = 0.01", false, {}, 0, "line 1 of \"f\", field G: \"2e\" is not a number"},
        {"1 0.01\n2 2D-2\n", false, {}, 0, "line 2 of \"f\", field alpha: \"2D-2\"" + dExponent},
        {"\xEF\xBB\xBF"
         "1 0.01\n",
         false,
         {},
         0,
         QString::fromLatin1("line 1 of \"f\", field G: \"\xEF\xBB\xBF"
                             "1\" is not a number: the text starts with "
                             "a byte-order mark (EF BB BF), which no 8-bit text holds")},
        {"numTest = 3x\n1 0.01\n",
         false,
         {},
         0,
         "line 1 of \"f\", field numTest: \"3x\" is not a whole number"},
        {"1 0.01\n2 nan\n", false, {}, 0, "line 2 of \"f\", field alpha: \"nan\" is not a finite number"},
        {"G = 1, inf\nalpha = 0.01 0.02",
         false,
         {},
         0,
         "line 1 of \"f\", field G: \"inf\" is not a finite number"},
        {"G = 1\nalpha = 1e999",
         false,
         {},
         0,
         "line 2 of \"f\", field alpha: \"1e999\" is beyond the range of a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        const zlGapParameterList list = zlReadGapParameterList("f", c.text, c.splitAtCr);
        EXPECT_EQ(list.runs, c.runs);
        EXPECT_EQ(list.numTests, c.numTests);
        // Damage is told through why alone; refusedRuns stays 0 for it and is kept for grids that
        // are too large, as checked below.
        EXPECT_EQ(list.refusedRuns, 0);
        EXPECT_EQ(list.why, c.why);
    }
    // A grid is bounded before its runs are made: 100 x 100 is taken, 100 x 101 refused.
    for (const int alphas : {100, 101}) {
        QByteArray text = "G =";
        for (int k = 0; k < 100; ++k)
            text += " " + QByteArray::number(k + 1);
        // The alphas are made by appending digits, so 0.01, 0.010 and 0.0100 are all in the list.
        // They are equal numbers and still count as separate runs: 100 x 100 has to give the full
        // 10000.
        text += "\nalpha =";
        for (int k = 0; k < alphas; ++k)
            text += " 0.0" + QByteArray::number(k + 1);
        const zlGapParameterList list = zlReadGapParameterList("f", text, false);
        // One alpha more makes 100 x 101 = 10100. The list then comes back without a run, and
        // refusedRuns carries the size asked for, so that the caller can name it in its message.
        EXPECT_EQ(list.runs.size(), alphas == 100 ? 10000 : 0) << alphas;
        EXPECT_EQ(list.refusedRuns, alphas == 100 ? 0 : 10100) << alphas;
    }
}

TEST_F(GapGeneration, CollectsPointsWithAxesAndShear)
{
    SlotScene s;
    zlGapGeneratorParams p = slotParams(1, false);
    // Record and node are copies, so the moved node has to be handed back with setNode. Its
    // coordinates 1, 2, 3 all differ, which makes every exchange of axes visible.
    zlComplexNode record = s.scene.subAreaRecord(3);
    zlNetNode node = s.scene.node(record.nodeIndices.at(0));
    node.position = zlV3d(1, 2, 3);
    s.scene.setNode(record.nodeIndices.at(0), node);

    struct Case {
        int axes;
        double angle1, angle2;
        zlV3d expected;
    };
    // 45 degrees shear x by y and then y by the sheared x.
    const Case cases[] = {{zlGAP_AXES_XY, 0, 0, zlV3d(1, 2, 3)},   {zlGAP_AXES_XZ, 0, 0, zlV3d(1, 3, 2)},
                          {zlGAP_AXES_YZ, 0, 0, zlV3d(2, 3, 1)},   {zlGAP_AXES_XY, 45, 0, zlV3d(3, 2, 3)},
                          {zlGAP_AXES_XY, 0, -45, zlV3d(1, 1, 3)}, {zlGAP_AXES_XZ, 45, 45, zlV3d(4, 7, 2)}};
    for (const Case& c : cases) {
        p.axes = c.axes;
        p.angle1 = c.angle1;
        p.angle2 = c.angle2;
        // A new collection for each case, so that the count of four cannot include points of the
        // case before.
        zlGapFieldPoints field;
        ASSERT_TRUE(zlCollectGapPoints(s.scene, p, field));
        // Of the scene's six contact points four belong to the slot between parts 0 and 1; the
        // moved one comes last. The gaps are collected in the same order and depend on neither
        // axes nor angles.
        ASSERT_EQ(field.points.size(), 4);
        EXPECT_NEAR(field.points[3].x, c.expected.x, 1e-5);
        EXPECT_NEAR(field.points[3].y, c.expected.y, 1e-5);
        EXPECT_NEAR(field.points[3].z, c.expected.z, 1e-5);
        EXPECT_EQ(field.gaps, (QVector<float>{0.1f, 0.2f, 0.1f * 3, 0.4f}));
    }
    p.lowPart = 2; // P1 and P3 share no contact point
    zlGapFieldPoints none;
    EXPECT_FALSE(zlCollectGapPoints(s.scene, p, none));
}

TEST_F(GapGeneration, CloudSamplesAreTheReferenceFieldsAndTheGapsStay)
{
    // One row per sample, one column per slot point. The three rows come in turn from the single
    // seed 4321, so an extra or missing draw between samples changes the later rows while the
    // first still fits.
    const float expected[3][4] = {{-4.79238844f, -4.78936052f, -4.94431496f, -5.00144529f},
                                  {0.54202652f, 0.578405321f, 0.591122329f, 0.649504125f},
                                  {0.563894451f, 0.459085912f, 0.534060478f, 0.415215164f}};
    SlotScene s;
    const zlGapSample before = s.gaps();
    zlFixRandomSeed(4321);
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(3, true)));
    EXPECT_EQ(s.gaps(), before);

    const QString folder = s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 200").replace("200", "3");
    for (int i = 0; i < 3; ++i) {
        const zlGapSample sample =
            s.scene.gapSampleList(zlOutsidePath(folder + QString("/testGap_%1.bin").arg(i)));
        ASSERT_EQ(sample.size(), 6) << i;
        // The tolerance is relative, 1e-5 of the expected value, because the rows differ in size
        // by about a factor of ten.
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(sample[j][0], expected[i][j], 1e-5 * std::fabs(expected[i][j])) << i << " " << j;
        // Contact points 4 and 5 lie outside the slot. A sample still stores them, with the gaps
        // the scene had before the run.
        EXPECT_EQ(sample[4][0], 0.7f);
        EXPECT_EQ(sample[5][0], 0.8f);
        EXPECT_TRUE(QFile::exists(folder + QString("/txtgap%1_initgap_net0.dat").arg(i)));
    }
    EXPECT_FALSE(QFile::exists(folder + "/testGap_3.bin"));
    // Progress 256 * i / 3 before each sample, between one start and one stop.
    using Call = QPair<int, int>;
    // The division is in whole numbers: 256 * 1 / 3 = 85 and 256 * 2 / 3 = 170. The bar is not set
    // to 256 at the end; the stop call closes it.
    EXPECT_EQ(s.host.progressCalls, (QList<Call>{{zlPROGRESS_START, 0},
                                                 {zlPROGRESS_SET, 0},
                                                 {zlPROGRESS_SET, 85},
                                                 {zlPROGRESS_SET, 170},
                                                 {zlPROGRESS_STOP, 0}}));
    EXPECT_TRUE(s.host.messages.isEmpty());
    // A cloud only writes files and puts the gaps back, so no calculation is started, unlike the
    // single field further down.
    EXPECT_EQ(s.host.calculateCalls, 0);
}

TEST_F(GapGeneration, ModulationAddsTheGapsOfApplyToEachSample)
{
    // The same seed twice: the fields alone, then added to the gaps the slot had at Apply.
    SlotScene s;
    // These gaps are the summand for every sample. If each field were added to the result of the
    // one before, sample 1 would hold both fields and miss the expected sum.
    const zlGapSample base = s.gaps();
    const QString folder = s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 2/");
    zlGapGeneratorParams p = slotParams(2, true);
    zlFixRandomSeed(99);
    ASSERT_TRUE(zlGenerateGaps(s.scene, p));
    QVector<zlGapSample> fields;
    for (int i = 0; i < 2; ++i)
        fields << s.scene.gapSampleList(zlOutsidePath(folder + QString("testGap_%1.bin").arg(i)));
    // The fixed seed still holds for the second run, so it draws the same two fields, and any
    // difference between the clouds comes from the added gaps.
    p.addToInitial = true;
    ASSERT_TRUE(zlGenerateGaps(s.scene, p));
    EXPECT_EQ(s.gaps(), base);
    const QString modulated = s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 2_mod/");
    for (int i = 0; i < 2; ++i) {
        const zlGapSample sum =
            s.scene.gapSampleList(zlOutsidePath(modulated + QString("testGap_%1.bin").arg(i)));
        ASSERT_EQ(fields[i].size(), 6);
        ASSERT_EQ(sum.size(), 6);
        // Exact equality is possible because the expected value is the same single-precision sum
        // of the stored field and the gap at the start.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(sum[j][0], fields[i][j][0] + base[j][0]) << i << " " << j;
        // A point outside the slot has no field and must not get its own gap added either: 0.7
        // stays and does not become 1.4.
        EXPECT_EQ(sum[4][0], 0.7f);
    }
}

TEST_F(GapGeneration, NoTestsMakeTheFolderAndNoSample)
{
    SlotScene s;
    const zlGapSample before = s.gaps();
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(0, true)));
    const QDir folder(s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 0"));
    EXPECT_TRUE(folder.exists());
    // The seed is written even when nothing is drawn, so it is the one file here.
    EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"seed.txt"});
    EXPECT_EQ(s.gaps(), before);
}

TEST_F(GapGeneration, ANewCloudKeepsTheOlderOnesAndItsSeed)
{
    // The same parameters three times, the seed fixed: three folders, each with the seed, and
    // the seed draws the same samples again.
    SlotScene s;
    zlFixRandomSeed(4321);
    // The three calls are alike; only the folders that exist already make the second and third go
    // to _2 and _3.
    for (int run = 0; run < 3; ++run)
        ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(2, true)));
    const QString base = "randGap_P1_P2_g=5._a=0.0025_n = 2";
    const QStringList folders = {base, base + "_2", base + "_3"};
    EXPECT_EQ(QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), folders);
    for (const QString& folder : folders) {
        const QString path = s.path("gaps_TEST/" + folder);
        EXPECT_EQ(zlReadFileBytes(path + "/seed.txt"), QByteArray("seed = 4321\r\n")) << folder.toStdString();
        // The files are compared byte by byte with those of the first folder. Were an older cloud
        // overwritten or the seed not applied anew at each run, the folder list or these bytes
        // would differ.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(zlReadFileBytes(path + QString("/testGap_%1.bin").arg(i)),
                      zlReadFileBytes(s.path("gaps_TEST/" + base + QString("/testGap_%1.bin").arg(i))))
                << folder.toStdString() << " " << i;
    }
    // A plain file of the name counts as taken too.
    s.write("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 1", "x");
    // The name without a number is held by a file here, so the cloud has to go to _2, and the file
    // must keep its content.
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(1, true)));
    EXPECT_TRUE(QFile::exists(s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 1_2/testGap_0.bin")));
    EXPECT_EQ(zlReadFileBytes(s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 1")), QByteArray("x"));
}

TEST_F(GapGeneration, OneFieldChangesOnlyTheSlotAndCalculates)
{
    SlotScene s;
    // Cleared first, so that a true found after the run can only have been set by it.
    s.scene.calculationNeeded = false;
    zlFixRandomSeed(4321);
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(1, false)));
    const zlGapSample after = s.gaps();
    // With the same seed the single field equals sample 0 of the cloud test above; here it stays
    // in the scene instead of going to a file.
    EXPECT_NEAR(after[0][0], -4.79238844f, 1e-5 * 4.8);
    EXPECT_NEAR(after[3][0], -5.00144529f, 1e-5 * 5.0);
    EXPECT_EQ(after[4][0], 0.7f);
    EXPECT_EQ(after[5][0], 0.8f);
    EXPECT_TRUE(s.scene.calculationNeeded);
    EXPECT_EQ(s.host.calculateCalls, 1);
    // With cloud switched off no folder is made, not even one holding the seed.
    EXPECT_TRUE(QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(GapGeneration, PartNamesCannotLeaveTheTestFolder)
{
    // Two names that would climb out of gaps_TEST if they were used as paths. The slash becomes
    // '_', and the dots that remain are only part of one longer folder name: "a/../b" gives
    // "a_.._b".
    SlotScene s({"a/../b", "..", "P3"});
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(1, true)));
    const QStringList made = QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(made, QStringList{"randGap_a_.._b_.._g=5._a=0.0025_n = 1"});
    EXPECT_TRUE(QFile::exists(s.path("gaps_TEST/") + made.first() + "/testGap_0.bin"));
    // The folder above is listed as well: anything written one level too high would appear beside
    // gaps_TEST.
    EXPECT_EQ(QDir(s.path("")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"gaps_TEST"});
}

TEST_F(GapGeneration, SamplesThatCannotBeWrittenAreCountedInOneMessage)
{
    SlotScene s;
    const zlGapSample before = s.gaps();
    // A plain file where the test folder should be is the user's: it is moved aside, the box says
    // so, and the samples are written into a real folder.
    ASSERT_TRUE(QDir(s.path("gaps_TEST")).removeRecursively());
    // The file takes the very name the run needs for its folder. The run has to succeed all the
    // same, with the file's content kept under the new name.
    s.write("gaps_TEST", "x");
    ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(3, true)));
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages[0].title, QString("Generate"));
    EXPECT_EQ(s.host.messages[0].text,
              "\"" + s.path("gaps_TEST") +
                  "\" was a file, not a folder of the program's own; it was moved aside as "
                  "\"gaps_TEST.moved-aside\"");
    EXPECT_EQ(zlReadFileBytes(s.path("gaps_TEST.moved-aside")), QByteArray("x"));
    const QString folder = s.path("gaps_TEST/randGap_P1_P2_g=5._a=0.0025_n = 3/");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo(folder + QString("testGap_%1.bin").arg(i)).isFile()) << i;
    EXPECT_EQ(s.gaps(), before);

    // A disk that fills while a cloud is written: each sample is named, and none is left cut
    // short or under a temporary name.
    ASSERT_TRUE(QDir(s.path("gaps_TEST")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(s.path("gaps_TEST")));
    {
        // The limit holds only inside this block, so the checks after it run without it. Every
        // sample is larger than 20 and fails with EFBIG.
        zlFileSizeLimit full(20);
        // The result is true although no sample could be written: the failures are told in the
        // message and do not end the run.
        ASSERT_TRUE(zlGenerateGaps(s.scene, slotParams(3, true)));
    }
    // The host still keeps the message of the first run, so the new one is number 1. All three
    // failures share it, each with its file and the system's reason.
    ASSERT_EQ(s.host.messages.size(), 2);
    EXPECT_TRUE(s.host.messages[1].text.startsWith("3 gap samples could not be written\n"));
    EXPECT_EQ(s.host.messages[1].text.count(".bin\": " + QString::fromLocal8Bit(std::strerror(EFBIG))), 3);
    const QStringList clouds = QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(clouds.size(), 1);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_TRUE(QDir(s.path("gaps_TEST/") + clouds.first())
                    .entryList({"*.bin", ".*"}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// Writes two source samples (slot gaps 1.0 + i and 2.0 + i) into the folder.
QStringList writeSourceCloud(SlotScene& s, const QString& folder)
{
    QDir().mkpath(folder);
    const zlGapSample base = s.gaps();
    // The order of these names depends on the rule: by character code "B" comes before "a",
    // ignoring case "a_sample.bin" comes first. The modulations have to follow the second rule,
    // which decides the field each sample gets.
    QStringList names{"B_sample.bin", "a_sample.bin"};
    for (int k = 0; k < 2; ++k) {
        zlGapSample sample = base;
        for (int j = 0; j < 4; ++j)
            sample[j][0] = 1.0f + k + j;
        // Saving takes the gaps from the scene, so each sample is set there first. The old gaps
        // are restored after the loop, or the tests would start from the second sample.
        s.scene.setInitialGaps(sample);
        EXPECT_TRUE(s.scene.saveRandomGapToBinFile(zlOutsidePath(folder + "/" + names[k]), true));
    }
    s.scene.setInitialGaps(base);
    return names;
}

TEST_F(GapGeneration, ModulatingACloudAddsOneFieldPerSampleInNameOrder)
{
    SlotScene s;
    const QString cloud = s.path("cloud");
    const QStringList names = writeSourceCloud(s, cloud);
    const zlGapSample before = s.gaps();
    s.host.folderAnswers.enqueue(cloud);
    // Yes keeps the amplitude and alpha of the parameters, as the folder name G=5 a=0.0025 shows.
    // No leads to the question for a tolerance in the next test.
    s.host.answers.enqueue(true);
    // The state is set here, not a fixed seed: the fields have to follow from the current state,
    // so that the same state set again below draws them a second time.
    zlSetRandomState(777);
    ASSERT_TRUE(zlModulateExistingGaps(s.scene, slotParams(1, true)));
    EXPECT_EQ(s.gaps(), before);
    EXPECT_EQ(s.host.folderDialogs.at(0).title, QString("Choose Directory with initial gaps"));
    EXPECT_EQ(s.host.questions.at(0).title, QString("Modulate existing gaps"));

    // The fields drawn in turn from the same state: "a_sample" first (names ignoring case).
    zlSetRandomState(777);
    // The slot's four points as the field sees them, in the scene's order. Another order would
    // give other values, since the expected fields are drawn over this list.
    QVector<zlV3d> points{zlV3d(0, 0, 0), zlV3d(20, 0, 0), zlV3d(0, 30, 0), zlV3d(15, 45, 0)};
    const QString out = cloud + "/Mod P1_P2, G=5 a=0.0025";
    // Positions in names: 1 is "a_sample.bin", which takes the first field, and 0 is
    // "B_sample.bin", which takes the second.
    const int order[2] = {1, 0};
    for (int k : order) {
        QVector<float> f;
        zlRandomGapField(points, 0.0025f, 0.0025f, 5.0f, f);
        const zlGapSample sample = s.scene.gapSampleList(zlOutsidePath(out + "/" + names[k]));
        ASSERT_EQ(sample.size(), 6) << k;
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(sample[j][0], (1.0f + k + j) + f[j]) << k << " " << j;
        EXPECT_EQ(sample[4][0], 0.7f);
        QString stem = names[k];
        stem.remove(".bin");
        EXPECT_TRUE(QFile::exists(out + "/txt" + stem + "_initgap_net0.dat"));
    }
}

TEST_F(GapGeneration, ModulatingByToleranceNamesItsFolder)
{
    SlotScene s;
    const QString cloud = s.path("cloud");
    writeSourceCloud(s, cloud);
    s.host.folderAnswers.enqueue(cloud);
    s.host.answers.enqueue(false);
    // The tolerance gives the amplitude, half of it: 0.25 becomes G=0.125. Alpha is then 0.02 and
    // not the 0.0025 of the parameters.
    s.host.doubleAnswers.enqueue(0.25);
    ASSERT_TRUE(zlModulateExistingGaps(s.scene, slotParams(1, true)));
    EXPECT_TRUE(QFile::exists(cloud + "/Mod P1_P2, G=0.125(Tol=0.25),a=0.02/a_sample.bin"));

    // Cancelled answers end it with false.
    s.host.folderAnswers.enqueue(cloud);
    s.host.answers.enqueue(false);
    // Here a folder is chosen and No answered, but the tolerance gets no answer. The call after it
    // finds no folder answer either and ends at the first question.
    EXPECT_FALSE(zlModulateExistingGaps(s.scene, slotParams(1, true)));
    EXPECT_FALSE(zlModulateExistingGaps(s.scene, slotParams(1, true)));
}

TEST_F(GapGeneration, ModulatingOverAlphasPutsTheGapsBackAndRefusesAStepOfZero)
{
    SlotScene s;
    const QString cloud = s.path("cloud");
    const QStringList names = writeSourceCloud(s, cloud);
    const zlGapSample before = s.gaps();
    s.host.folderAnswers.enqueue(cloud);
    // The answers are taken in this order: amplitude, first alpha, last alpha, step. From 0.01 in
    // steps of 0.01 up to 0.025 there are two passes, 0.01 and 0.02; 0.03 would lie past the end.
    for (double v : {0.15, 0.01, 0.025, 0.01})
        s.host.doubleAnswers.enqueue(v);
    ASSERT_TRUE(zlModulateWithDiffAlpha(s.scene, slotParams(1, true)));
    EXPECT_EQ(s.gaps(), before);
    for (const char* folder : {"/Mod G=0.15,a from 0.01 to 0.01", "/Mod G=0.15,a from 0.01 to 0.02"})
        for (const QString& name : names) {
            EXPECT_TRUE(QFile::exists(cloud + folder + "/" + name)) << folder;
            // This listing keeps the whole file name, ".bin" included, behind "tmp_", while the
            // plain modulation drops the ending and puts "txt" in front.
            EXPECT_TRUE(QFile::exists(cloud + folder + "/tmp_" + name + "_initgap_net0.dat")) << folder;
        }
    EXPECT_FALSE(QDir(cloud + "/Mod G=0.15,a from 0.01 to 0.03").exists());

    s.host.folderAnswers.enqueue(cloud);
    // With a step of 0 alpha would stay at 0.01 and not reach 0.05, so the call has to return
    // false instead of starting passes.
    for (double v : {0.15, 0.01, 0.05, 0.0})
        s.host.doubleAnswers.enqueue(v);
    EXPECT_FALSE(zlModulateWithDiffAlpha(s.scene, slotParams(1, true)));
}

// A host that presses Stop when the run sets its bar for the stopAt-th time (1-based).
struct StopAtBar : zlScriptedHost {
    // Counting starts at 1, so -1 matches no call and the run goes through without a Stop.
    int stopAt = -1;
    int sets = 0;
    void progress(zlProgressKind kind, int value) override
    {
        // Start and stop calls are not counted, because the kind is tested before sets is raised.
        // The request is a global flag that the run looks at itself, so the sample in hand may
        // still be finished.
        if (kind == zlPROGRESS_SET && ++sets == stopAt)
            arrangeStopRequested = true;
        zlScriptedHost::progress(kind, value);
    }
};

// A run over samples that writes a cloud, ended by a source sample that cannot be read or by Stop:
// one box says which sample and why, or how far the run came, and in either case which samples it
// wrote and where. The modulations read the two source samples in name order ignoring case,
// "a_sample.bin" first; the bar is set before each sample is read (after its Stop is looked at
// when generating).
TEST_F(GapGeneration, ARunEndedEarlySaysWhichSamplesItWroteWhere)
{
    enum Run { modulate, overAlphas, generate };
    const QString pass1 = "/Mod G=0.15,a from 0.01 to 0.01";
    const QString pass2 = "/Mod G=0.15,a from 0.01 to 0.02";
    const struct {
        const char* name;
        Run run;
        const char* cut; // the source sample cut short, or none
        // How far the run comes depends on where it looks at the flag. The modulations look after
        // setting the bar, so Stop at set 2 leaves one sample; generation looks before, so the
        // second sample is still written and two are counted.
        int stopAt;      // the bar's set at which Stop is pressed, or none
        const char* title;
        // For the alphas the count runs over both passes, 2 x 2 = 4. Stop at set 4 leaves three
        // samples, two in the folder of the finished pass and one in that of the second, and the
        // text names both folders.
        QString text; // "%C": the source cloud; "%R": the reader's words; "%G": the generated cloud
    } cases[] = {
        {"modulation, second sample cut", modulate, "B_sample.bin", -1, "Modulate gaps",
         "The cloud is not modulated whole: sample \"B_sample.bin\" cannot be read, after 1 of 2 samples: "
         "%R\r\nThe gap sample written before it is in \"%C/Mod P1_P2, G=5 a=0.0025\"."},
        {"modulation, first sample cut", modulate, "a_sample.bin", -1, "Modulate gaps",
         "The cloud is not modulated whole: sample \"a_sample.bin\" cannot be read, after 0 of 2 samples: "
         "%R\r\nNo gap sample is written in \"%C/Mod P1_P2, G=5 a=0.0025\"."},
        {"modulation, Stop before the second sample", modulate, nullptr, 2, "Modulate gaps",
         "Interrupted by user: 1 of 2 samples done\r\nThe gap sample written before it is in \"%C/Mod P1_P2, "
         "G=5 a=0.0025\"."},
        {"modulation over alphas, second sample cut", overAlphas, "B_sample.bin", -1, "Modulate gaps",
         "The cloud is not modulated whole: sample \"B_sample.bin\" cannot be read, after 1 of 4 samples: "
         "%R\r\nThe gap sample written before it is in \"%C" +
             pass1 + "\"."},
        {"modulation over alphas, Stop in the second pass", overAlphas, nullptr, 4, "Modulate gaps",
         "Interrupted by user: 3 of 4 samples done\r\nThe gap samples of a pass done are in \"%C" + pass1 +
             "\".\r\nThe gap sample written before it is in \"%C" + pass2 + "\"."},
        {"cloud generation, Stop during the second sample", generate, nullptr, 2, "Generate gaps",
         "Interrupted by user: 2 of 3 samples done\r\nThe 2 gap samples written before it are in \"%G\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SlotScene s;
        const QString cloud = s.path("cloud");
        writeSourceCloud(s, cloud);
        if (c.cut) {
            QFile file(cloud + "/" + c.cut);
            // Half a file can be opened but not read to its end. The failure therefore comes when
            // its turn comes, after any earlier sample has been written.
            ASSERT_TRUE(file.resize(file.size() / 2));
        }
        const zlGapSample before = s.gaps();
        // A new host for each case starts its count of sets at 0 and has no old messages. The
        // run's questions and boxes are expected here and not at s.host.
        StopAtBar host;
        host.folder = s.dir.path();
        host.stopAt = c.stopAt;
        host.folderAnswers.enqueue(cloud);
        host.answers.enqueue(true);
        // Answers for all three kinds of run are queued; a run takes those it asks for, and the
        // rest go with the host at the end of the case.
        for (double v : {0.15, 0.01, 0.025, 0.01})
            host.doubleAnswers.enqueue(v);
        QString generated;
        switch (c.run) {
        case modulate:
            EXPECT_FALSE(zlModulateExistingGaps(s.scene, slotParams(1, true)));
            break;
        case overAlphas:
            EXPECT_FALSE(zlModulateWithDiffAlpha(s.scene, slotParams(1, true)));
            break;
        case generate:
            // The third argument receives the folder of the cloud, which stands for %G in the
            // expected text. It is filled although the run returns false.
            EXPECT_FALSE(zlGenerateGaps(s.scene, slotParams(3, true), &generated));
            EXPECT_EQ(QDir(generated).entryList({"*.bin"}), (QStringList{"testGap_0.bin", "testGap_1.bin"}));
            break;
        }
        // The flag is global and would stop the next case at once if it stayed set.
        arrangeStopRequested = false;
        // An early end has to restore the gaps just as a full run does, whichever sample was
        // loaded last.
        EXPECT_EQ(s.gaps(), before);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages.first().title, c.title);
        EXPECT_TRUE(zlTextWithReason(host.messages.first().text,
                                     QString(c.text).replace("%C", cloud).replace("%G", generated)))
            << qPrintable(host.messages.first().text);
        // The mark of a running run has to be released on the early ways out as well.
        EXPECT_FALSE(zlRunInProgress());
    }
}

// A list that gives no run, cannot be read or holds a value that is no finite number generates
// nothing and says so, in a box titled with the dialog's caption.
TEST_F(GapGeneration, SeriesWithoutRunsSaySoAndDoNothing)
{
    SlotScene s;
    zlGapGeneratorParams p = slotParams(1, true);
    // A pipe without a writer can block a reader for good, so the series has to recognise it
    // before reading.
    const QString pipe = s.path("pipe.txt");
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, pipe));
    const QString empty = s.write("empty.txt", "");
    const QString nan = s.write("nan.txt", "1 0.01\n2 nan\n");
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 6 bytes for the first line, the zero, and 7 more make 14.
    const QString nul = s.write("nul.txt", QByteArray("1 0.5\n\0 2 0.7\n", 14));
    const struct {
        QString file;
        QString said;
    } rows[] = {
        {empty, "No run read from \"" + empty + "\""},
        {pipe, "Cannot read \"" + pipe + "\": it is a pipe, not a regular file"},
        {nan, "Cannot read \"" + nan + "\": line 2 of \"" + nan +
                  "\", field alpha: \"nan\" is not a finite number. Nothing is generated."},
        {nul, "Cannot read \"" + nul + "\": line 2 of \"" + nul + "\" holds a zero byte: it is no text"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        s.host.messages.clear();
        // Queued twice, since the two series calls below each ask for a file.
        s.host.fileAnswers.enqueue(row.file);
        s.host.fileAnswers.enqueue(row.file);
        ::alarm(60); // a series that waits on the pipe is ended here, and the test with it
        EXPECT_FALSE(zlGenerateGapSeries(s.scene, p));
        EXPECT_FALSE(zlVerifyGapSeries(s.scene));
        ::alarm(0);
        // Both calls have to give the same words for the same file; only the title differs, being
        // the caption of the file dialog each one opens.
        ASSERT_EQ(s.host.messages.size(), 2);
        EXPECT_EQ(s.host.messages[0].title + " / " + s.host.messages[0].text,
                  "Open file with list of (G, Alpha) values / " + row.said);
        EXPECT_EQ(s.host.messages[1].title + " / " + s.host.messages[1].text,
                  "Open File with Gaps for Stg Points... / " + row.said);
    }
    EXPECT_TRUE(QDir(s.path("gaps_TEST")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // No file chosen.
    s.host.messages.clear();
    // The queue is empty now, which stands for a cancelled dialog. That is no error, so no box may
    // appear.
    EXPECT_FALSE(zlGenerateGapSeries(s.scene, p));
    EXPECT_FALSE(zlVerifyGapSeries(s.scene));
    EXPECT_TRUE(s.host.messages.isEmpty());
    // A grid of 200 x 200 runs is refused with a word before anything is generated.
    QByteArray grid = "G =";
    for (int k = 0; k < 200; ++k)
        grid += " " + QByteArray::number(k + 1);
    // mid(3) takes everything after "G =", so the 200 numbers serve as alphas too and the grid
    // asks for 200 x 200 = 40000 runs.
    grid += "\nalpha =" + grid.mid(3);
    s.host.fileAnswers.enqueue(s.write("grid.txt", grid));
    EXPECT_FALSE(zlGenerateGapSeries(s.scene, p));
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages[0].text,
              "The list asks for 40000 runs; at most 10000 are allowed. Nothing is generated.");
    EXPECT_TRUE(QDir(s.path("gaps_TEST")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(GapGeneration, SeriesRunsOneCloudPerRunAndKeepsTheLastValues)
{
    SlotScene s;
    // A grid of two by two, so four runs with one sample each. The last of them is G 2 with alpha
    // 0.02.
    s.host.fileAnswers.enqueue(s.write("list.txt", "G = 1, 2\nalpha = 0.01 0.02\n"));
    zlGapGeneratorParams p = slotParams(1, true);
    ASSERT_TRUE(zlGenerateGapSeries(s.scene, p));
    const QStringList made = QDir(s.path("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(made, (QStringList{"randGap_P1_P2_g=1._a=0.010_n = 1", "randGap_P1_P2_g=1._a=0.020_n = 1",
                                 "randGap_P1_P2_g=2._a=0.010_n = 1", "randGap_P1_P2_g=2._a=0.020_n = 1"}));
    // The series writes each run's values into the caller's parameters and leaves the last ones
    // there. Beta, which the list does not give, follows alpha.
    EXPECT_EQ(p.amplitude, 2.0f);
    EXPECT_EQ(p.alpha, 0.02f);
    EXPECT_EQ(p.beta, 0.02f);
}

} // namespace
