// The delete, clear and modify commands on a small project: journal texts, what redo and undo
// change, the trees and repaints they report, kind replacement on type changes, and what happens
// when the scene changed outside the undo stack in between.
#include "command_scene.h"
#include "script/edit_commands.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

namespace
{

const QList<int> kAllTrees = {zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE};
const QList<int> kStageFastenerProbe = {zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE};
const QList<int> kFastenerHoleProbe = {zlTREE_FASTENER, zlTREE_HOLE, zlTREE_PROBE};

class EditCommands : public ::testing::Test
{
  protected:
    zlCommandScene s;
};

// The base record of the fastener "A" that zlCommandScene::install puts into hole h (size 5) as
// stage term i: hole normals (0, 0, 1) become fixture normals (1, 0, 0).
QString baseRecord(const QString& name, int i, int h)
{
    const QString x = QString::number(10 * h);
    const QString points = QStringLiteral("Vector3(%1, 0, 0), Vector3(%1, 0, -1)").arg(x);
    return name + QStringLiteral(
                      "(type: FIXTURE_FASTENER, name: A, index: %1, subAreaIndex: 0, pivotPartIndex: -1, "
                      "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined geometry "
                      "type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(1, 0, 0), PartIndices(0, 1), "
                      "StartPositions(%2), EndPositions(%2))")
                      .arg(i)
                      .arg(points);
}

QString fixtureRecord(int i, int h)
{
    return QStringLiteral(
               "Fixture(diameter: 5, length: 10, forceX: 0, forceY: 0, forceZ: 0, forceN: 0, forceT: 0, "
               "forceAbs: 0, result: 0, thickness: 0, holeIndex: %1, rigidity: 0, sliping: 0, "
               "partIndex: -1, ")
               .arg(h) +
           baseRecord(QStringLiteral("ConnectionTerm"), i, h) + QStringLiteral(")");
}

// ---- one term ----

TEST_F(EditCommands, DeletedFastenerComesBackAtTheEnd)
{
    s.install(0);
    zlThroughConnectionTerm* fastener = s.install(1);
    s.append(zlTermProbe);
    s.clearRecords();
    auto* command = new zlCommandDelFixture(fastener);
    EXPECT_EQ(command->text(), QStringLiteral("Delete fixture"));
    s.stack.push(command);
    const QString deleted = QStringLiteral("DeleteFixture(\"FIXTURE_FASTENER\", \"") +
                            baseRecord(QStringLiteral("Fixture"), 1, 1) + QStringLiteral("\");");
    EXPECT_EQ(s.journalLines(), QStringList{deleted});
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_EQ(s.scene.holes.at(1)->perforationStructure, nullptr);
    EXPECT_EQ(s.host.treeRebuilds, kAllTrees);
    EXPECT_EQ(s.host.repaintCalls, 0);
    EXPECT_EQ(s.host.calculateStates.last(), 1);

    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFixture(\"FIXTURE_FASTENER\", 1, \"") +
                                baseRecord(QStringLiteral("Fixture"), 1, 1) + QStringLiteral("\");"));
    ASSERT_EQ(s.scene.fixtureCount(), 3);
    zlThroughConnectionTerm* back = s.scene.fixture(2);
    EXPECT_EQ(s.scene.holes.at(1)->perforationStructure, back);
    EXPECT_EQ(s.host.treeRebuilds, kAllTrees);

    s.stack.redo(); // deletes that very term, now the last one
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_EQ(s.scene.fixture(1)->type, zlTermProbe);
    EXPECT_EQ(s.scene.holes.at(1)->perforationStructure, nullptr);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFixture(\"FIXTURE_FASTENER\", \"") +
                                baseRecord(QStringLiteral("Fixture"), 2, 1) + QStringLiteral("\");"));
}

// The removal of a hole that holds a fixture is refused: undo puts no second copy in.
TEST_F(EditCommands, RefusedHoleDeletionIsNotUndone)
{
    s.install(0);
    const QStringList before = s.state();
    s.stack.push(new zlCommandDelFixture(s.scene.holes.at(0)));
    EXPECT_TRUE(s.lastLine().startsWith(
        QStringLiteral("DeleteFixture(\"FIXTURE_HOLE\", \"Fixture(type: FIXTURE_HOLE, "
                       "name: H0, ")));
    EXPECT_EQ(s.state(), before);
    const int lines = s.journalLines().size();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.journalLines().size(), lines);

    s.stack.push(new zlCommandDelFixture(s.scene.holes.at(9)));
    EXPECT_EQ(s.scene.holes.size(), 9);
    s.stack.undo();
    ASSERT_EQ(s.scene.holes.size(), 10);
    EXPECT_EQ(s.scene.holes.last()->startPositions, (QVector<zlV3d>{zlV3d(90, 0, 0), zlV3d(90, 0, -1)}));
    EXPECT_TRUE(s.lastLine().startsWith(
        QStringLiteral("AddFixture(\"FIXTURE_HOLE\", -1, \"Fixture(type: FIXTURE_HOLE, "
                       "name: H9, ")));
}

// The term given is deleted, not an equal one before it. Deleted by a script before the
// command's redo ran again, it is not looked for, and the following undo puts nothing back.
TEST_F(EditCommands, DeletionOfATermGoneOutsideTheStack)
{
    zlThroughConnectionTerm* first = s.append(zlTermClamp);
    zlThroughConnectionTerm* clamp = s.append(zlTermClamp);
    clamp->name = first->name; // equal terms: the command still takes the one it was given
    clamp->index = first->index;
    s.stack.push(new zlCommandDelFixture(clamp));
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.scene.fixture(0), first);
    s.stack.undo();
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    s.scene.removeFixtureAt(1, false); // the restored clamp, removed by a script
    const QStringList before = s.state();
    s.stack.redo();
    EXPECT_EQ(s.state(), before);
    const int lines = s.journalLines().size();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.journalLines().size(), lines);
}

// ---- sets ----

TEST_F(EditCommands, FixtureSetDeletedFromTheHighestPositionDown)
{
    for (int h = 0; h < 4; ++h)
        s.install(h);
    s.append(zlTermClamp);
    for (int h = 5; h < 8; ++h)
        s.install(h);
    const QStringList before = s.state();
    const QVector<zlThroughConnectionTerm*> kept = {
        s.scene.fixture(0), s.scene.fixture(2), s.scene.fixture(3), s.scene.fixture(5), s.scene.fixture(6)};
    s.clearRecords();
    auto* command = new zlCommandDelFixtureSet({4, 1, 7});
    EXPECT_EQ(command->text(), QStringLiteral("Delete fixtures set"));
    EXPECT_EQ(command->indices(), (QVector<int>{1, 4, 7}));
    s.stack.push(command);
    ASSERT_EQ(s.scene.fixtureCount(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(s.scene.fixture(k), kept.at(k));
    const QString line = s.lastLine();
    EXPECT_TRUE(line.startsWith(
        QStringLiteral(
            "DeleteFixtureSet(\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_CLAMP, FIXTURE_FASTENER)\", "
            "\"Indices(1, 4, 7)\", \"Fixtures(") +
        fixtureRecord(1, 1) +
        QStringLiteral(", Fixture(result: 3.4e+38, thickness: 0, ConnectionTerm(type: "
                       "FIXTURE_CLAMP, name: Clamp05, index: 4, ")));
    EXPECT_TRUE(
        line.endsWith(QStringLiteral("holeIndex: 7, rigidity: 0, sliping: 0, partIndex: -1, "
                                     "ConnectionTerm(type: FIXTURE_FASTENER, name: B, index: 7, "
                                     "subAreaIndex: 0, pivotPartIndex: -1, pivotCellIndex: -1, "
                                     "uTexCoord: -1, vTexCoord: -1, geometryType: Undefined geometry type, "
                                     "fieldMask: 0, PivotPosition(0, 0, 0), Normal(1, 0, 0), "
                                     "PartIndices(0, 1), StartPositions(Vector3(70, 0, 0), "
                                     "Vector3(70, 0, -1)), EndPositions(Vector3(70, 0, 0), "
                                     "Vector3(70, 0, -1)))))\");")));
    EXPECT_EQ(s.host.treeRebuilds, kStageFastenerProbe);
    EXPECT_EQ(s.host.repaintCalls, 0);
    const QStringList after = s.state();

    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(),
              QStringLiteral("AddFixtureSet") + line.mid(QStringLiteral("DeleteFixtureSet").size()));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastenerProbe);
    s.stack.redo();
    EXPECT_EQ(s.state(), after);
    EXPECT_EQ(s.lastLine(), line);
}

// Positions that name no term any more are skipped, and both statements list only what went.
TEST_F(EditCommands, FixtureSetWithPositionsGoneOutside)
{
    s.install(0);
    s.install(1);
    s.stack.push(new zlCommandDelFixtureSet({1, 5}));
    EXPECT_TRUE(s.lastLine().startsWith(
        QStringLiteral("DeleteFixtureSet(\"FixtureTypes(FIXTURE_FASTENER)\", \"Indices(1)\", ")));
    s.stack.undo();
    EXPECT_EQ(s.scene.fixtureCount(), 2);
}

// Removing hole 7 lowers the fixture of hole 8 to 7, removing hole 2 lowers the fixtures of
// holes 5 and 8 again; hole 5 holds a fixture and stays. Undo inserts 2 and 7 back and the
// fixtures return to holes 5 and 8.
TEST_F(EditCommands, HolesSetKeepsTheFixturesInTheirHoles)
{
    s.install(5);
    s.install(8);
    const QStringList before = s.state();
    s.clearRecords();
    auto* command = new zlCommandDelHolesSet({7, 5, 2});
    EXPECT_EQ(command->text(), QStringLiteral("Delete holes set"));
    s.stack.push(command);
    ASSERT_EQ(s.scene.holes.size(), 8);
    EXPECT_EQ(s.fixtureAt(0)->holeIndex, 4);
    EXPECT_EQ(s.fixtureAt(1)->holeIndex, 6);
    EXPECT_EQ(s.scene.holes.at(4)->name, QStringLiteral("H5"));
    EXPECT_TRUE(s.lastLine().startsWith(QStringLiteral(
        "DeleteHolesSet(\"FIXTURE_HOLE\", \"Indices(2, 7)\", \"Holes(Hole(gap: -1, size: 5, nullptr, "
        "Orientations(), ConnectionTerm(type: FIXTURE_HOLE, name: H2, ")));
    EXPECT_TRUE(s.lastLine().contains(QStringLiteral("Hole(gap: -1, size: 6, nullptr, Orientations(), "
                                                     "ConnectionTerm(type: FIXTURE_HOLE, name: H7, ")));
    EXPECT_EQ(s.host.treeRebuilds, QList<int>{zlTREE_HOLE});
    EXPECT_TRUE(s.host.calculateStates.contains(1));

    s.clearRecords();
    s.stack.undo();
    EXPECT_TRUE(s.lastLine().startsWith(QStringLiteral("AddHolesSet(\"FIXTURE_HOLE\", \"Indices(2, 7)\", ")));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.scene.holes.at(5)->perforationStructure, s.scene.fixture(0));
    EXPECT_EQ(s.host.treeRebuilds, QList<int>{zlTREE_HOLE});
}

TEST_F(EditCommands, ClearingHolesSavesTheFixturesByHoleIndex)
{
    s.install(9);
    s.install(2);
    s.append(zlTermProbe);
    s.clearRecords();
    auto* command = new zlCommandClearHolesSet({9, 2, 5});
    EXPECT_EQ(command->text(), QStringLiteral("Clear holes set"));
    s.stack.push(command);
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    const QString line = s.lastLine();
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("ClearHolesSet(\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_FASTENER)\", "
                                       "\"Indices(2, 5, 9)\", \"Fixtures(Fixture(diameter: 5, ")));
    EXPECT_LT(line.indexOf(QStringLiteral("holeIndex: 2")), line.indexOf(QStringLiteral("holeIndex: 9")));
    EXPECT_EQ(s.host.treeRebuilds, QList<int>{zlTREE_HOLE});

    s.stack.undo();
    EXPECT_EQ(s.lastLine(),
              QStringLiteral("FillHolesSet") + line.mid(QStringLiteral("ClearHolesSet").size()));
    ASSERT_EQ(s.scene.fixtureCount(), 3);
    EXPECT_EQ(s.fixtureAt(1)->holeIndex, 2);
    EXPECT_EQ(s.fixtureAt(2)->holeIndex, 9);
    EXPECT_EQ(s.scene.holes.at(2)->perforationStructure, s.scene.fixture(1));
    EXPECT_EQ(s.scene.holes.at(9)->perforationStructure, s.scene.fixture(2));
    EXPECT_EQ(s.scene.holes.at(5)->perforationStructure, nullptr);
}

TEST_F(EditCommands, DeleteAllAndRestore)
{
    s.install(0);
    s.append(zlTermProbe);
    const QStringList before = s.state();
    s.clearRecords();
    auto* command = new zlCommandDelAllFixtures();
    EXPECT_EQ(command->text(), QStringLiteral("Delete all fixtures"));
    s.stack.push(command);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteAllFixtures();"));
    EXPECT_EQ(s.scene.fixtureCount(), 0);
    EXPECT_EQ(s.scene.holes.size(), 10);
    EXPECT_EQ(s.scene.holes.at(0)->perforationStructure, nullptr);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastenerProbe);
    EXPECT_EQ(s.host.repaintCalls, 0);
    EXPECT_EQ(s.host.calculateStates.last(), 1);

    s.stack.undo();
    const QString restore =
        QStringLiteral("RestoreAllFixtures(\"FixtureTypes(FIXTURE_FASTENER, FIXTURE_PROBE)\", \"Fixtures(") +
        fixtureRecord(0, 0) +
        QStringLiteral(
            ", Fixture(result: 3.4e+38, ConnectionTerm(type: FIXTURE_PROBE, name: Probe02, index: 1, "
            "subAreaIndex: -1, pivotPartIndex: -1, pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, "
            "geometryType: Undefined geometry type, fieldMask: 0, PivotPosition(0, 0, 0), "
            "Normal(0, 0, 1), PartIndices(0, 1), StartPositions(Vector3(1, 2, 3), Vector3(1, 2, 3)), "
            "EndPositions(Vector3(1, 2, 3), Vector3(1, 2, 3)))))\");");
    EXPECT_EQ(s.lastLine(), restore);
    EXPECT_EQ(s.state(), before);
    s.stack.redo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteAllFixtures();"));
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), restore);
    EXPECT_EQ(s.state(), before);
}

// ---- one term modified ----

TEST_F(EditCommands, FastenerEditedIntoARivetAndBack)
{
    s.install(0);
    s.install(1);
    s.append(zlTermClamp);
    const QStringList before = s.state();
    zlRivetTerm edited;
    edited.copyFrom(*s.scene.fixture(1));
    edited.type = zlTermRivet;
    edited.diameter = 7.0f;
    s.clearRecords();
    auto* command = new zlCommandModFixture(1, edited);
    EXPECT_EQ(command->text(), QStringLiteral("Modify fixture unit A"));
    s.stack.push(command);
    ASSERT_NE(dynamic_cast<zlRivetTerm*>(s.scene.fixture(1)), nullptr);
    EXPECT_EQ(s.fixtureAt(1)->diameter, 7.0f);
    EXPECT_EQ(s.fixtureAt(1)->holeIndex, 1);
    EXPECT_EQ(s.scene.holes.at(1)->perforationStructure, s.scene.fixture(1));
    EXPECT_TRUE(s.lastLine().startsWith(
        QStringLiteral("ModifyFixture(1, \"FIXTURE_RIVET\", \"Fixture(diameter: 7, length: 10, ")));
    EXPECT_EQ(s.host.treeRebuilds, kFastenerHoleProbe);
    EXPECT_EQ(s.host.repaintCalls, 0);
    const QStringList after = s.state();

    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_NE(dynamic_cast<zlFastenerTerm*>(s.scene.fixture(1)), nullptr);
    EXPECT_EQ(s.lastLine(), QStringLiteral("RollbackFixture(1, \"FIXTURE_FASTENER\", \"") +
                                fixtureRecord(1, 1) + QStringLiteral("\");"));
    EXPECT_EQ(s.host.treeRebuilds, (QList<int>{zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE}));
    EXPECT_EQ(s.host.repaintCalls, 1);
    s.stack.redo();
    EXPECT_EQ(s.state(), after);
}

TEST_F(EditCommands, ClampEditJournalsAClampRecord)
{
    s.append(zlTermClamp);
    zlClampTerm edited;
    edited.copyFrom(*s.scene.fixture(0));
    edited.thickness = 2.0f;
    s.stack.push(new zlCommandModFixture(0, edited));
    EXPECT_TRUE(s.lastLine().startsWith(QStringLiteral(
        "ModifyFixture(0, \"FIXTURE_CLAMP\", \"Clamp(result: 3.4e+38, thickness: 2, ConnectionTerm(type: "
        "FIXTURE_CLAMP, name: Clamp01, ")));
    EXPECT_EQ(static_cast<zlClampTerm*>(s.scene.fixture(0))->thickness, 2.0f);
}

// The edited term was removed by a script before undo: nothing else is rolled back.
TEST_F(EditCommands, EditedTermGoneBeforeUndo)
{
    s.install(0);
    s.install(1);
    zlFastenerTerm edited;
    edited.copyFrom(*s.scene.fixture(0));
    edited.diameter = 3.0f;
    s.stack.push(new zlCommandModFixture(0, edited));
    s.scene.removeFixtureAt(0, false);
    const QStringList before = s.state();
    const int lines = s.journalLines().size();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.journalLines().size(), lines);
}

// ---- sets modified ----

TEST_F(EditCommands, LoadedForcesJournalMask512)
{
    s.install(1);
    s.append(zlTermClamp);
    s.append(zlTermProbe);
    s.install(6);
    const QStringList before = s.state();
    zlDrillTerm working;
    working.type = zlTermFastener;
    working.forceN = 250.0f;
    working.diameter = 9.0f; // not in the mask
    s.clearRecords();
    auto* command = new zlCommandModiFixtureSet({3, 0}, 0x200, working);
    EXPECT_EQ(command->text(), QStringLiteral("Modify fixture FFE set"));
    s.stack.push(command);
    EXPECT_EQ(s.lastLine(),
              QStringLiteral(
                  "ModifyFixtureSet(\"FIXTURE_RIVET\", 512, \"Fixture(diameter: 9, length: 10, forceX: 0, "
                  "forceY: 0, forceZ: 0, forceN: 250, forceT: 0, forceAbs: 0, result: 0, thickness: 0, "
                  "holeIndex: -1, rigidity: 0, sliping: 0, partIndex: -1, ConnectionTerm(type: "
                  "FIXTURE_FASTENER, name: NONAME, index: -1, subAreaIndex: -1, pivotPartIndex: -1, "
                  "pivotCellIndex: -1, uTexCoord: -1, vTexCoord: -1, geometryType: Undefined geometry "
                  "type, fieldMask: 0, PivotPosition(0, 0, 0), Normal(0, 0, 1), PartIndices(), "
                  "StartPositions(), EndPositions()))\", \"Indices(0, 3)\");"));
    for (int i : {0, 3}) {
        EXPECT_EQ(s.fixtureAt(i)->forceN, 250.0f);
        EXPECT_EQ(s.fixtureAt(i)->forceX, 250.0f);
        EXPECT_EQ(s.fixtureAt(i)->forceZ, 0.0f);
        EXPECT_NE(s.fixtureAt(i)->diameter, 9.0f);
    }
    EXPECT_EQ(s.host.treeRebuilds, kFastenerHoleProbe);
    const QStringList after = s.state();

    s.clearRecords();
    s.stack.undo();
    EXPECT_TRUE(
        s.lastLine().startsWith(QStringLiteral("RollbackFixtureSet(\"FIXTURE_RIVET\", \"Fixtures(Fixture(")));
    EXPECT_TRUE(s.lastLine().endsWith(QStringLiteral(")\", \"Indices(0, 3)\");")));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.host.treeRebuilds, kFastenerHoleProbe);
    EXPECT_EQ(s.host.repaintCalls, 0);
    s.stack.redo();
    EXPECT_EQ(s.state(), after);
}

// Mask 0x4: fasteners become rivets that keep their other values, their holes included.
TEST_F(EditCommands, TypeChangeReplacesTheKindBothWays)
{
    s.install(0);
    s.install(5);
    s.scene.fixture(1)->name = QStringLiteral("second");
    const QStringList before = s.state();
    zlDrillTerm working;
    working.type = zlTermRivet;
    working.diameter = 2.0f;
    s.stack.push(new zlCommandModiFixtureSet({0, 1}, 0x4, working));
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(dynamic_cast<zlRivetTerm*>(s.scene.fixture(i)), nullptr);
        EXPECT_EQ(s.scene.fixture(i)->type, zlTermRivet);
    }
    EXPECT_EQ(s.fixtureAt(0)->holeIndex, 0);
    EXPECT_EQ(s.fixtureAt(1)->holeIndex, 5);
    EXPECT_EQ(s.fixtureAt(1)->diameter, 6.0f);
    EXPECT_EQ(s.scene.fixture(1)->name, QStringLiteral("second"));
    EXPECT_EQ(s.scene.holes.at(5)->perforationStructure, s.scene.fixture(1));
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_NE(dynamic_cast<zlFastenerTerm*>(s.scene.fixture(1)), nullptr);
}

// Per-part values change only for the parts both terms have, and nothing is read past the
// working term's lists.
TEST_F(EditCommands, PerPartValuesOnlyWhereBothTermsHaveThem)
{
    zlDrillTerm drill;
    drill.name = QStringLiteral("D");
    drill.forceN = 4.0f;
    s.scene.installFixtureInHole(drill, 3);
    ASSERT_EQ(static_cast<zlDrillTerm*>(s.scene.fixture(0))->normalForces, (QVector<float>{4.0f, 0.0f}));
    zlDrillTerm working;
    working.partIndices = {1, 0};
    working.normalForces = {30.0f}; // none for part 0
    working.diameter = 8.0f;
    s.stack.push(new zlCommandModiFixtureSet({0}, 0x200 | 0x2, working));
    auto* changed = static_cast<zlDrillTerm*>(s.scene.fixture(0));
    EXPECT_EQ(changed->normalForces, (QVector<float>{4.0f, 30.0f}));
    EXPECT_EQ(changed->diameter, 8.0f);
    s.stack.undo();
    EXPECT_EQ(static_cast<zlDrillTerm*>(s.scene.fixture(0))->normalForces, (QVector<float>{4.0f, 0.0f}));
    EXPECT_EQ(s.fixtureAt(0)->diameter, 1.0f);

    // A clamp's force takes the working force's normal component along its own normal.
    zlThroughConnectionTerm* clamp = s.append(zlTermClamp);
    static_cast<zlClampTerm*>(clamp)->forces = {zlV3d(1, 1, 1), zlV3d(2, 2, 2)};
    clamp->normal = zlV3d(0, 1, 0);
    zlClampTerm workingClamp;
    workingClamp.partIndices = {1, 3};
    workingClamp.normal = zlV3d(0, 0, 2);
    workingClamp.forces = {zlV3d(5, 5, 18), zlV3d(8, 8, 8)};
    auto* command = new zlCommandModiFixtureSet({1}, 0x200, workingClamp);
    EXPECT_EQ(command->text(), QStringLiteral("Modify fixture clamp set"));
    s.stack.push(command);
    EXPECT_EQ(static_cast<zlClampTerm*>(s.scene.fixture(1))->forces,
              (QVector<zlV3d>{zlV3d(1, 1, 1), zlV3d(0, 9, 0)}));
    EXPECT_TRUE(s.lastLine().startsWith(
        QStringLiteral("ModifyFixtureSet(\"FIXTURE_CLAMP\", 512, \"Clamp(result: 3.4e+38, thickness: 0, ")));
    EXPECT_TRUE(s.lastLine().endsWith(QStringLiteral("\", \"Indices(1)\");")));
    s.stack.undo();
    EXPECT_EQ(static_cast<zlClampTerm*>(s.scene.fixture(1))->forces,
              (QVector<zlV3d>{zlV3d(1, 1, 1), zlV3d(2, 2, 2)}));
}

TEST_F(EditCommands, HoleSizeFiveToSixScalesMarkersAndMovesTheDefaultFastener)
{
    zlHoleTerm* hole = s.scene.holes.at(3);
    auto* cone = new zlGlCone;
    cone->build(zlV3d(), zlV3d(0.0f, 0.3f, 0.0f), 2.0f);
    hole->markers.append(cone); // the hole owns it
    EXPECT_EQ(hole->defaultFastenerName(), QStringLiteral("A"));
    zlHoleTerm working;
    working.size = 6.0f;
    s.clearRecords();
    auto* command = new zlCommandModiFixtureSet({3}, 0x2, working);
    EXPECT_EQ(command->text(), QStringLiteral("Modify holes set"));
    s.stack.push(command);
    EXPECT_EQ(hole->size, 6.0f);
    EXPECT_FLOAT_EQ(cone->radius, 2.4f);
    EXPECT_EQ(hole->defaultFastenerName(), QStringLiteral("B"));
    EXPECT_TRUE(
        s.scene.defaultFasteners.at(s.scene.findDefaultFastenerByDiameter(6.0f)).holeIndices.contains(3));
    EXPECT_FALSE(
        s.scene.defaultFasteners.at(s.scene.findDefaultFastenerByDiameter(5.0f)).holeIndices.contains(3));
    EXPECT_TRUE(s.lastLine().startsWith(QStringLiteral(
        "ModifyFixtureSet(\"FIXTURE_HOLE\", 2, \"Hole(gap: -1, size: 6, nullptr, Orientations(), ")));
    EXPECT_TRUE(s.lastLine().endsWith(QStringLiteral("\", \"Indices(3)\");")));
    EXPECT_EQ(s.host.treeRebuilds, kFastenerHoleProbe);

    s.stack.undo();
    EXPECT_EQ(hole->size, 5.0f);
    EXPECT_FLOAT_EQ(cone->radius, 2.0f); // the markers go back with the size
    EXPECT_EQ(hole->defaultFastenerName(), QStringLiteral("A"));
    EXPECT_TRUE(
        s.lastLine().startsWith(QStringLiteral("RollbackFixtureSet(\"FIXTURE_HOLE\", \"Fixtures(Fixture(gap: "
                                               "-1, size: 5, nullptr, Orientations(), ")));
    s.stack.redo();
    EXPECT_FLOAT_EQ(cone->radius, 2.4f);
}

TEST_F(EditCommands, HoleNameAndPositions)
{
    zlHoleTerm* hole = s.scene.holes.at(4);
    zlMatrix4f identity;
    hole->orientations = {identity, identity};
    const QStringList before = s.state();
    const QVector<zlMatrix4f> orientations = hole->orientations;
    zlHoleTerm working;
    working.name = QStringLiteral("Renamed");
    working.startPositions = {zlV3d(1, 1, 1)};
    working.endPositions = {zlV3d(2, 2, 2)};
    zlMatrix4f moved;
    moved.m[12] = 7.0f;
    moved.m[13] = 8.0f;
    moved.m[14] = 9.0f;
    moved.m[0] = 5.0f; // not a translation element
    working.orientations = {moved};
    s.stack.push(new zlCommandModiFixtureSet({4}, 0x10 | 0x40, working));
    EXPECT_EQ(hole->name, QStringLiteral("Renamed"));
    EXPECT_EQ(hole->startPositions, (QVector<zlV3d>{zlV3d(1, 1, 1), zlV3d(40, 0, -1)}));
    EXPECT_EQ(hole->endPositions, (QVector<zlV3d>{zlV3d(2, 2, 2), zlV3d(40, 0, -1)}));
    EXPECT_EQ(hole->orientations.at(0).m[12], 7.0f);
    EXPECT_EQ(hole->orientations.at(0).m[14], 9.0f);
    EXPECT_EQ(hole->orientations.at(0).m[0], identity.m[0]);
    EXPECT_EQ(hole->orientations.at(1).m[12], identity.m[12]);
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(hole->orientations.at(0).m[12], orientations.at(0).m[12]);
}

TEST_F(EditCommands, ProbeSetChangesNothingButJournals)
{
    s.append(zlTermProbe);
    const QStringList before = s.state();
    zlDrillTerm working;
    working.type = zlTermProbe;
    working.forceN = 5.0f;
    s.stack.push(new zlCommandModiFixtureSet({0}, 0x200 | 0x2 | 0x4, working));
    EXPECT_EQ(s.state(), before);
    EXPECT_TRUE(
        s.lastLine().startsWith(QStringLiteral("ModifyFixtureSet(\"FIXTURE_RIVET\", 518, \"Fixture(")));
}

// A term of the set removed by a script between redo and undo is skipped; the others go back.
TEST_F(EditCommands, SetUndoneAfterATermWentOutside)
{
    s.install(0);
    s.install(1);
    zlDrillTerm working;
    working.type = zlTermRivet;
    s.stack.push(new zlCommandModiFixtureSet({0, 1}, 0x4, working));
    s.scene.removeFixtureAt(1, false);
    s.stack.undo();
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_NE(dynamic_cast<zlFastenerTerm*>(s.scene.fixture(0)), nullptr);
    s.stack.redo();
    EXPECT_TRUE(s.lastLine().endsWith(QStringLiteral("\"Indices(0)\");")));
}

// ---- no open project ----

TEST_F(EditCommands, NoSceneOnlyTheStatementsThatComeFirst)
{
    zlThroughConnectionTerm* fastener = s.install(0);
    auto* deletion = new zlCommandDelFixture(fastener);
    s.manager.setScene(nullptr);
    s.stack.push(deletion);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFixture(\"FIXTURE_FASTENER\", \"") +
                                baseRecord(QStringLiteral("Fixture"), 0, 0) + QStringLiteral("\");"));
    s.stack.undo();
    EXPECT_EQ(s.journalLines().size(), 1);
    EXPECT_EQ(s.scene.fixtureCount(), 1);

    zlDrillTerm working;
    s.stack.push(new zlCommandDelFixtureSet({0}));
    s.stack.push(new zlCommandDelHolesSet({1}));
    s.stack.push(new zlCommandClearHolesSet({0}));
    s.stack.push(new zlCommandDelAllFixtures());
    s.stack.push(new zlCommandModFixture(0, working));
    s.stack.push(new zlCommandModiFixtureSet({0}, 0x2, working));
    EXPECT_EQ(s.journalLines().size(), 1);
    for (int k = 0; k < 6; ++k)
        s.stack.undo();
    EXPECT_EQ(
        s.journalLines(),
        (QStringList{s.journalLines().first(),
                     QStringLiteral("RollbackFixtureSet(\"FIXTURE_RIVET\", \"Fixtures()\", \"Indices()\");"),
                     QStringLiteral("RestoreAllFixtures(\"FixtureTypes()\", \"Fixtures()\");"),
                     QStringLiteral("FillHolesSet(\"FixtureTypes()\", \"Indices(0)\", \"Fixtures()\");"),
                     QStringLiteral("AddHolesSet(\"FIXTURE_HOLE\", \"Indices()\", \"Holes()\");"),
                     QStringLiteral("AddFixtureSet(\"FixtureTypes()\", \"Indices()\", \"Fixtures()\");")}));
    EXPECT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.scene.holes.size(), 10);
}

} // namespace

// ---- the journal ----

// A statement the journal cannot write (its file on a full device) shows one box and ends the
// journal: the commands after it go on without a box and without a journal.
TEST_F(EditCommands, FailedJournalLineShowsOneBoxAndStopsTheJournal)
{
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    s.install(1);
    s.install(2);
    ASSERT_TRUE(QFile::remove(s.journal.fileName()));
    ASSERT_TRUE(QFile::link("/dev/full", s.journal.fileName()));
    s.stack.push(new zlCommandDelFixture(s.scene.fixture(0)));
    s.stack.push(new zlCommandDelFixture(s.scene.fixture(0)));
    EXPECT_EQ(s.scene.fixtureCount(), 0);
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("Error writing script log"));
    EXPECT_EQ(s.host.messages.at(0).text, QStringLiteral("Cannot write string in log"));
    EXPECT_TRUE(s.journal.fileName().isEmpty());
}
