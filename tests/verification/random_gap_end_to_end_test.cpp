// The random gap generator on a generated two-plate project with the real driver: a cloud from
// Apply that the verification of fastener sets reads and computes, and one field from Apply
// that the Calculate after it computes.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "computing_host.h"
#include "examples/example_project.h"
#include "foundation/random.h"
#include "scene/net_scene.h"
#include "test_files.h"
#include "test_scene.h"
#include "verification/random_gap_dialog.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Runs the gap generator dialog against a real project in a temporary folder and checks both what
// it writes to disk and what it leaves in the scene. SetUp opens a two-plate example and points
// the host at the same folder and scene, so answers, messages and calculate calls from the dialog
// land in one place. Each test then clicks Apply and compares the scene's initial gaps, read
// through gaps(), with those taken earlier or with files under gaps_TEST. The random seed is fixed
// for the length of a test, so the drawn fields repeat from run to run.
class RandomGapEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        host.folder = dir.path();
        host.temp = dir.path();
        host.scene = &scene;
        zlExampleOptions options;
        options.gridSize = 6;
        options.partNames = QStringList{"upper", "lower"};
        // A fatal failure here makes googletest skip the test body, so the tests can rely on an
        // open project with at least one fixture.
        ASSERT_EQ(zlOpenTestExample(scene, options, dir.path(), true), 0);
        ASSERT_GT(scene.fixtureCount(), 0);
        QDir().mkpath(dir.filePath("gaps_TEST"));
        zlFixRandomSeed(2024);
    }
    void TearDown() override { zlFixRandomSeed(-1); }

    zlGapSample gaps() const
    {
        zlGapSample s;
        scene.initialGaps(s);
        return s;
    }

    // Declared first and so destroyed last: the scene and the host are gone before the folder is
    // removed.
    QTemporaryDir dir;
    zlComputingHost host;
    zlNetScene scene;
};

TEST_F(RandomGapEndToEnd, ACloudFromApplyIsVerified)
{
    const zlGapSample before = gaps();
    zlWinDialogGenerateGap dialog(&scene);
    ASSERT_EQ(dialog.m_lowPart->count(), 1);
    dialog.m_spinNumTestsGap->setValue(3);
    dialog.m_buttonBox->button(QDialogButtonBox::Apply)->click();
    // The test sets only the count, 3; the amplitude 5 and alpha 0.0025 in the name are the values
    // the dialog starts with.
    const QString cloud = dir.filePath("gaps_TEST/randGap_upper_lower_g=5._a=0.0025_n = 3");
    // The one box says where the cloud is.
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).text, "The cloud of 3 initial gaps is generated in\r\n" + cloud);
    // A cloud goes to files only: the scene keeps its gaps and no Calculate is started.
    EXPECT_EQ(gaps(), before);
    EXPECT_EQ(host.calculateCalls, 0);

    ASSERT_EQ(QDir(cloud).entryList({"*.bin"}, QDir::Files),
              (QStringList{"testGap_0.bin", "testGap_1.bin", "testGap_2.bin"}));
    for (const QString& name : QDir(cloud).entryList({"*.bin"}, QDir::Files)) {
        const zlGapSample sample = scene.gapSampleList(zlOutsidePath(cloud + "/" + name));
        ASSERT_EQ(sample.size(), before.size());
        // Same number of records as the project's sample but other values, so a file that merely
        // repeats the current gaps would fail.
        EXPECT_NE(sample, before);
    }
    ASSERT_TRUE(scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false));
    const QString table = QString::fromLatin1(zlReadFileBytes(dir.filePath("gaps_TEST/__verify_TABLE.txt")));
    EXPECT_TRUE(table.contains("numFast = " + QString::number(scene.fixtureCount()) + "\r\n"));
    // The verification reads the cloud's samples through this scene, and the project's own gaps
    // must be back in place afterwards.
    EXPECT_EQ(gaps(), before);
}

TEST_F(RandomGapEndToEnd, TheVerificationSeriesVerifiesTheCloudsItNames)
{
    zlWinDialogGenerateGap dialog(&scene);
    dialog.m_spinNumTestsGap->setValue(2);
    dialog.m_buttonBox->button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(host.messages.size(), 1); // where the cloud is
    // Emptied so that the check after the series sees only messages the series itself raised.
    host.messages.clear();
    // The series looks for its own names: amplitude 2 and 3 with alpha 0.0025 over 200 tests.
    ASSERT_TRUE(QDir().rename(dir.filePath("gaps_TEST/randGap_upper_lower_g=5._a=0.0025_n = 2"),
                              dir.filePath("gaps_TEST/randGap_al=0,0025_g=2_n=2")));
    const QString list = dir.filePath("series.txt");
    zlWriteFileBytes(list, "numTest = 200\r\nG = 2 3\r\nalpha = 0.0025\r\n");
    // Queued before the call, because the dialog takes the path of the series file from the host's
    // answers.
    host.fileAnswers.enqueue(list);
    bool verified = false;
    // The assertion covers only whether the slot was found by name and invoked; the slot's own
    // result arrives in verified, which starts as false.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(&dialog, "onVerifyWithDiffParameters", Q_RETURN_ARG(bool, verified)));
    EXPECT_TRUE(verified);
    EXPECT_TRUE(host.messages.isEmpty()); // the folder of amplitude 3 is skipped silently
    const QString table = QString::fromLatin1(zlReadFileBytes(dir.filePath("gaps_TEST/__verify_TABLE.txt")));
    EXPECT_TRUE(table.contains("numFast = " + QString::number(scene.fixtureCount()) + "\r\n"));
}

TEST_F(RandomGapEndToEnd, OneFieldFromApplyIsComputed)
{
    const zlGapSample before = gaps();
    zlWinDialogGenerateGap dialog(&scene);
    // Without the cloud option Apply puts a single field into the scene and computes it once, so
    // no calculation is left pending.
    dialog.m_chkCloudGaps->setChecked(false);
    dialog.m_buttonBox->button(QDialogButtonBox::Apply)->click();
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(host.calculateCalls, 1);
    EXPECT_FALSE(scene.calculationNeeded);
    const zlGapSample after = gaps();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    // Every pair of the slot carries a field value; the computation gave every pair a gap.
    for (const zlComplexNode& record : scene.complexNodes)
        for (const zlComplexNodePair& pair : record.pairs) {
            EXPECT_TRUE(std::isfinite(pair.initialGap));
            EXPECT_GE(pair.computedGap, 0.0f);
        }
    EXPECT_TRUE(std::isfinite(scene.maxComputedGap));
    // No subfolder means that no cloud was written along the way.
    EXPECT_TRUE(QDir(dir.filePath("gaps_TEST")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
