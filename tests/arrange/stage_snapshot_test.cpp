// The snapshot of the current stage: terms and clearance records restored field by field after
// the stage was cleared and refilled, and the holes linked to the restored terms.
#include "calc/fixture_terms.h"
#include "calc/stage_snapshot.h"
#include "contact_scene.h"

#include <gtest/gtest.h>

namespace
{

// Fills the given term and returns the same object, typed as a fixture. Only the name, hole,
// diameter and force differ between calls, so these are what tell two restored fixtures apart.
zlFixtureTerm* fixtureTerm(zlThroughConnectionTerm* term, int hole, float diameter, float force)
{
    // The cast is not checked at run time: the argument must really be a zlFixtureTerm, as the
    // rivet and the fastener passed below are.
    auto* f = static_cast<zlFixtureTerm*>(term);
    f->holeIndex = hole;
    f->diameter = diameter;
    f->forceN = force;
    f->color = 0xff112233u;
    f->sliping = true;
    f->name = QStringLiteral("T") + QString::number(hole);
    f->partIndices = {0, 1};
    f->startPositions = {zlV3d(1, 2, 3), zlV3d(4, 5, 6)};
    f->endPositions = {zlV3d(7, 8, 9), zlV3d(1, 1, 1)};
    f->normal = zlV3d(0, 0, 1);
    return f;
}

TEST(StageSnapshot, RestoresTermsRecordsAndHoleLinks)
{
    zlContactScene t;
    t.addHole({0, 1}, -1);
    t.addHole({0, 1}, -1);
    zlStage* stage = t.scene.addStage(QStringLiteral("s"));
    t.scene.setCurrentStage(0);
    stage->addTerm(fixtureTerm(new zlRivetTerm, 0, 4.8f, 0.0f));
    // The clamp stands between the two fixtures and sets no hole index, so term positions and hole
    // indices differ from here on: the fastener of hole 1 is term 2.
    auto* clamp = new zlClampTerm;
    clamp->name = QStringLiteral("Clamp01");
    clamp->partIndices = {0, 1};
    clamp->forces = {zlV3d(1, 0, 0), zlV3d(0, -2, 0)};
    clamp->result = 12.5f;
    clamp->thickness = 3.0f;
    stage->addTerm(clamp);
    stage->addTerm(fixtureTerm(new zlFastenerTerm, 1, 6.35f, 1000.0f));
    // Three terms but two records: the clamp has none. The check also guards the at(1) calls that
    // follow.
    ASSERT_EQ(stage->holeClearances().size(), 2);
    // Only the second record is changed, so records restored in the wrong order would show. The
    // numbers are exact binary fractions and can be compared with EXPECT_EQ.
    stage->holeClearances().at(1)->shift1 = 0.125;
    stage->holeClearances().at(1)->shift2 = -0.5;
    stage->holeClearances().at(1)->clearance = 0.25;
    stage->holeClearances().at(1)->sliding = false;
    t.scene.relinkHolesAndFixtures();

    const zlStageSnapshot snapshot(t.scene);
    EXPECT_EQ(snapshot.termCount(), 3);
    // What a run leaves behind: the stage cleared (the holes still point at the deleted terms)
    // and refilled with something else.
    stage->clearTerms();
    // One term on hole 0 with another diameter: a restore that appended to the stage would end
    // with four terms instead of three.
    stage->addTerm(fixtureTerm(new zlFastenerTerm, 0, 9.0f, 5.0f));
    // Lowered here so that the check after the restore proves that restore raises it.
    t.scene.calculationNeeded = false;
    ASSERT_TRUE(snapshot.restore(t.scene));

    ASSERT_EQ(stage->termCount(), 3);
    const auto* rivet = dynamic_cast<const zlRivetTerm*>(stage->termAt(0));
    const auto* restoredClamp = dynamic_cast<const zlClampTerm*>(stage->termAt(1));
    const auto* fastener = dynamic_cast<const zlFastenerTerm*>(stage->termAt(2));
    // A dynamic_cast gives null for a term of another class, so this checks the concrete classes
    // and their order before the pointers are used.
    ASSERT_TRUE(rivet && restoredClamp && fastener);
    EXPECT_EQ(rivet->type, zlTermRivet);
    EXPECT_EQ(rivet->name, QStringLiteral("T0"));
    EXPECT_EQ(rivet->holeIndex, 0);
    EXPECT_EQ(rivet->diameter, 4.8f);
    EXPECT_TRUE(rivet->sliping);
    EXPECT_EQ(rivet->startPositions.at(1).y, 5.0f);
    EXPECT_EQ(rivet->endPositions.at(0).z, 9.0f);
    EXPECT_EQ(restoredClamp->type, zlTermClamp);
    EXPECT_EQ(restoredClamp->name, QStringLiteral("Clamp01"));
    ASSERT_EQ(restoredClamp->forces.size(), 2);
    EXPECT_EQ(restoredClamp->forces.at(1).y, -2.0f);
    EXPECT_EQ(restoredClamp->result, 12.5f);
    EXPECT_EQ(restoredClamp->thickness, 3.0f);
    EXPECT_EQ(fastener->type, zlTermFastener);
    EXPECT_EQ(fastener->holeIndex, 1);
    EXPECT_EQ(fastener->diameter, 6.35f);
    EXPECT_EQ(fastener->forceN, 1000.0f);
    EXPECT_EQ(fastener->color, 0xff112233u); // a rivet takes the colour of its kind

    const QVector<zlHoleClearance*>& records = stage->holeClearances();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0)->hole, 0);
    EXPECT_EQ(records.at(0)->shift1, 0.0);
    EXPECT_EQ(records.at(1)->hole, 1);
    EXPECT_EQ(records.at(1)->shift1, 0.125);
    EXPECT_EQ(records.at(1)->shift2, -0.5);
    EXPECT_EQ(records.at(1)->clearance, 0.25);
    EXPECT_FALSE(records.at(1)->sliding);

    // Compares addresses: the holes must point at the very objects now in the stage, with hole 1
    // at term 2 because the clamp is term 1.
    EXPECT_EQ(t.scene.hole(0)->perforationStructure, stage->termAt(0));
    EXPECT_EQ(t.scene.hole(1)->perforationStructure, stage->termAt(2));
    EXPECT_TRUE(t.scene.calculationNeeded);

    // The snapshot keeps its own copies: a second restore gives the same stage again.
    stage->clearTerms();
    ASSERT_TRUE(snapshot.restore(t.scene));
    EXPECT_EQ(stage->termCount(), 3);
    EXPECT_EQ(stage->holeClearances().size(), 2);
}

TEST(StageSnapshot, NothingWithoutACurrentStage)
{
    zlContactScene t;
    // Taken before the scene has any stage. The stage added afterwards is current, so the refused
    // restore is due to the empty snapshot and not to a lack of a target.
    const zlStageSnapshot empty(t.scene);
    EXPECT_TRUE(empty.isEmpty());
    t.scene.addStage(QStringLiteral("s"));
    t.scene.setCurrentStage(0);
    EXPECT_FALSE(empty.restore(t.scene));
}

} // namespace
