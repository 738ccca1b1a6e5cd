// Stages in the scene: the current stage, adding, deleting and copying.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "scripted_host.h"

#include <gtest/gtest.h>

namespace
{

// Checks that the scene's current stage index, the stages' own current flags and the hole links
// stay in step while stages are added, chosen, deleted and copied. Each test starts with three
// stages on a three-part project, the last one current. Fixtures are inserted into and read from
// the current stage, so a test has to choose the stage first. The scripted host records the
// calculation states reported to it.
class SceneStages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Must precede addStage: a new stage takes the parts that the project counts at that
        // moment.
        scene.project.partCount = 3;
        for (const char* name : {"S0", "S1", "S2"})
            scene.addStage(QString::fromLatin1(name));
        // Drops what the setup reported, so a test sees only the effects of its own calls.
        host.calculateStates.clear();
    }

    // Reads each stage's own flag, which is stored apart from scene.currentStage and has to agree
    // with it.
    QVector<bool> currentFlags() const
    {
        QVector<bool> flags;
        for (const zlStage* s : scene.stages)
            flags.append(s->current);
        return flags;
    }

    zlScriptedHost host;
    zlNetScene scene;
};

TEST_F(SceneStages, AddMakesTheStageCurrentWithEveryPart)
{
    EXPECT_EQ(scene.currentStage, 2);
    EXPECT_EQ(currentFlags(), QVector<bool>({false, false, true}));
    EXPECT_EQ(scene.stages.at(2)->partIndices, QVector<int32_t>({0, 1, 2}));
    EXPECT_EQ(scene.stages.at(0)->name, "S0");
}

TEST_F(SceneStages, SetCurrentFlagsOnlyThatStage)
{
    // Cleared first, so that the check below proves setCurrentStage sets it.
    scene.calculationNeeded = false;
    scene.setCurrentStage(1);
    EXPECT_EQ(scene.currentStage, 1);
    EXPECT_EQ(currentFlags(), QVector<bool>({false, true, false}));
    EXPECT_TRUE(scene.calculationNeeded);
    EXPECT_EQ(host.calculateStates, QList<int>({1}));
    // -1 is a valid choice meaning no stage; the fixture queries then find nothing.
    scene.setCurrentStage(-1);
    EXPECT_EQ(currentFlags(), QVector<bool>({false, false, false}));
    EXPECT_EQ(scene.fixtureCount(), 0);
}

TEST_F(SceneStages, DeletingTheCurrentStageMakesStageZeroCurrent)
{
    scene.holes.append(new zlHoleTerm);
    scene.setCurrentStage(0);
    zlFastenerTerm fastener;
    ASSERT_TRUE(scene.installFixtureInHole(fastener, 0));
    scene.setCurrentStage(2);
    scene.relinkHolesAndFixtures();
    // The fastener lives in stage 0 while stage 2 is current, so relinking leaves the hole empty.
    EXPECT_EQ(scene.holes.at(0)->perforationStructure, nullptr);
    ASSERT_TRUE(scene.deleteStage(2));
    EXPECT_EQ(scene.stages.size(), 2);
    // Stage 0 takes over, not the neighbouring stage 1.
    EXPECT_EQ(scene.currentStage, 0);
    EXPECT_EQ(currentFlags(), QVector<bool>({true, false}));
    // The links follow the new current stage.
    EXPECT_EQ(scene.holes.at(0)->perforationStructure, scene.fixture(0));
}

TEST_F(SceneStages, DeletingTheLastStageLeavesNone)
{
    ASSERT_TRUE(scene.deleteStage(0));
    // The remaining stages move up, so index 0 names the next one each time.
    ASSERT_TRUE(scene.deleteStage(0));
    ASSERT_TRUE(scene.deleteStage(0));
    EXPECT_EQ(scene.currentStage, -1);
    EXPECT_EQ(scene.fixtureCount(), 0);
    EXPECT_EQ(scene.fixture(0), nullptr);
    EXPECT_FALSE(scene.deleteStage(0));
}

// A copy keeps terms, parts and gravity, and takes a name of its own: a stage of the same name as
// another could not be told from it in the stage tree.
TEST_F(SceneStages, CopyKeepsTermsPartsAndGravityUnderANameOfItsOwn)
{
    scene.setCurrentStage(1);
    zlStage* source = scene.stages.at(1);
    // Differs from the default {0, 1, 2} in content and order, so a list refilled from the project
    // would be noticed.
    source->partIndices = {2, 0};
    source->setGravityFileName(QStringLiteral("g.bnr"));
    source->gravity = zlV3d(0.0f, 0.0f, -9.81f);
    zlClampTerm clamp;
    zlProbeTerm probe;
    zlBlackFixTerm blackFix;
    blackFix.diameter = 6.5f;
    blackFix.name = QStringLiteral("BF");
    ASSERT_TRUE(scene.insertFixture(clamp, 0));
    ASSERT_TRUE(scene.insertFixture(blackFix, 1));
    ASSERT_TRUE(scene.insertFixture(probe, 2));
    host.calculateStates.clear();
    // Reset after the inserts, so that the checks below show that copying alone asks for no
    // calculation.
    scene.calculationNeeded = false;

    ASSERT_TRUE(scene.copyStage(1));
    ASSERT_EQ(scene.stages.size(), 4);
    const zlStage* copy = scene.stages.at(3);
    EXPECT_EQ(copy->name, "S1 (copy)");
    EXPECT_FALSE(copy->current);
    // Unlike addStage, copyStage leaves the current stage as it was.
    EXPECT_EQ(scene.currentStage, 1);
    EXPECT_EQ(copy->partIndices, QVector<int32_t>({2, 0}));
    EXPECT_EQ(copy->gravityFileName(), "g.bnr");
    EXPECT_EQ(copy->gravity, zlV3d(0.0f, 0.0f, -9.81f));
    ASSERT_EQ(copy->termCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The copy has term objects of its own; only their contents match.
        EXPECT_NE(copy->termAt(i), source->termAt(i));
        EXPECT_EQ(copy->termAt(i)->type, source->termAt(i)->type);
    }
    const auto* bf = dynamic_cast<const zlFixtureTerm*>(copy->termAt(1));
    ASSERT_NE(bf, nullptr);
    EXPECT_EQ(bf->name, "BF");
    EXPECT_EQ(bf->diameter, 6.5f);
    EXPECT_FALSE(scene.calculationNeeded);
    EXPECT_TRUE(host.calculateStates.isEmpty());
    // Each further copy takes the next free name; a copy of a copy names that one.
    ASSERT_TRUE(scene.copyStage(1));
    // Stage 3 is "S1 (copy)", so its whole name is the base for the new suffix.
    ASSERT_TRUE(scene.copyStage(3));
    ASSERT_TRUE(scene.copyStage(1));
    EXPECT_EQ(scene.stages.at(4)->name, "S1 (copy 2)");
    EXPECT_EQ(scene.stages.at(5)->name, "S1 (copy) (copy)");
    EXPECT_EQ(scene.stages.at(6)->name, "S1 (copy 3)");
    // Seven stages now exist, so 6 is the last valid index.
    EXPECT_FALSE(scene.copyStage(7));
}

} // namespace
