// The add and select commands on a small project: journal texts, what redo and undo change, the
// trees, repaints and Calculate states they report, and what happens when the scene changed
// outside the undo stack in between.
#include "command_scene.h"
#include "script/add_commands.h"

#include <gtest/gtest.h>

namespace
{

const QList<int> kStageFastenerProbe = {zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE};
const QList<int> kStageFastener = {zlTREE_STAGE, zlTREE_FASTENER};

class AddCommands : public ::testing::Test
{
  protected:
    zlCommandScene s;
};

// ---- clamp and probe ----

TEST_F(AddCommands, ClampAtSharedNodeJournalsItsPointsAndUndoRemovesIt)
{
    s.install(0);
    s.install(1);
    s.append(zlTermProbe);
    const QStringList before = s.state();
    s.clearRecords();

    auto* command = new zlCommandAddClampProbe(zlTermClamp, 0, 0, zlV3d(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(command->text(), QStringLiteral("Add clamp/probe"));
    s.stack.push(command);
    const QString added =
        QStringLiteral("AddClampProbe(\"FIXTURE_CLAMP\", 3, \"Normal(0, 0, 1)\", "
                       "\"Points(Vector3(1, 2, 3), Vector3(1, 2, 3))\", \"Indices(0, 1)\");");
    EXPECT_EQ(s.journalLines(), QStringList{added});
    ASSERT_EQ(s.scene.fixtureCount(), 4);
    const zlThroughConnectionTerm* clamp = s.scene.fixture(3);
    EXPECT_NE(dynamic_cast<const zlClampTerm*>(clamp), nullptr);
    EXPECT_EQ(clamp->partIndices, (QVector<int32_t>{0, 1}));
    EXPECT_EQ(clamp->netComplexNodes, (QVector<int32_t>{0, -1}));
    EXPECT_EQ(clamp->normal, zlV3d(0.0f, 0.0f, 1.0f)); // the node's normal, not the picked one
    const QString firstClamp = zlCommandScene::describe(clamp);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastenerProbe);
    EXPECT_EQ(s.host.repaintCalls, 1);
    EXPECT_EQ(s.host.calculateStates.last(), 1);
    EXPECT_TRUE(s.scene.calculationNeeded);

    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteClampProbe(3);"));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastenerProbe);
    EXPECT_EQ(s.host.repaintCalls, 1);
    EXPECT_EQ(s.host.calculateStates.last(), 1);

    s.stack.redo();
    EXPECT_EQ(s.lastLine(), added);
    ASSERT_EQ(s.scene.fixtureCount(), 4);
    EXPECT_EQ(zlCommandScene::describe(s.scene.fixture(3)), firstClamp);
}

TEST_F(AddCommands, SecondClampAtANodeIsRefusedAProbeThereIsNot)
{
    s.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, 2, zlV3d()));
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.scene.fixture(0)->startPositions,
              (QVector<zlV3d>{zlV3d(4.0f, 5.0f, 6.0f), zlV3d(4.0f, 5.0f, 6.0f)}));
    s.clearRecords();
    const int lines = s.journalLines().size();

    auto* second = new zlCommandAddClampProbe(zlTermClamp, 0, 2, zlV3d());
    s.stack.push(second);
    EXPECT_EQ(second->addedIndex(), -1);
    EXPECT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.journalLines().size(), lines);
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
    EXPECT_EQ(s.host.repaintCalls, 0);

    const QStringList before = s.state();
    s.stack.undo(); // removes nothing
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteClampProbe(-1);"));

    s.stack.push(new zlCommandAddClampProbe(zlTermProbe, 0, 2, zlV3d()));
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_NE(dynamic_cast<const zlProbeTerm*>(s.scene.fixture(1)), nullptr);
    EXPECT_TRUE(s.lastLine().startsWith(QStringLiteral("AddClampProbe(\"FIXTURE_PROBE\", 1, ")));
}

TEST_F(AddCommands, ClampPickedOnAnotherNetGetsNoParts)
{
    s.stack.push(new zlCommandAddClampProbe(zlTermClamp, 1, 0, zlV3d()));
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_TRUE(s.scene.fixture(0)->partIndices.isEmpty());
    EXPECT_EQ(s.scene.fixture(0)->netComplexNodes, (QVector<int32_t>{-1, 0}));
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddClampProbe(\"FIXTURE_CLAMP\", 0, \"Normal(0, 0, 1)\", "
                                           "\"Points()\", \"Indices()\");"));
}

// The clamp was deleted by a script between redo and undo: undo removes nothing else, even
// though another term now stands at the old position.
TEST_F(AddCommands, ClampRemovedOutsideTheStackIsNotLookedFor)
{
    s.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, 0, zlV3d()));
    s.scene.removeFixtureAt(0, false);
    s.append(zlTermProbe);
    const QStringList before = s.state();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteClampProbe(-1);"));
    s.stack.redo();
    EXPECT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_EQ(s.lastLine().left(38), QStringLiteral("AddClampProbe(\"FIXTURE_CLAMP\", 1, \"Nor"));
}

// ---- selection ----

TEST_F(AddCommands, SelectingHolesJournalsTheirOldStatesAndTouchesNoTree)
{
    auto* command = new zlCommandSelectSet({2, 5}, 1, true);
    EXPECT_EQ(command->text(), QStringLiteral("Select group of fixtures/holes"));
    s.stack.push(command);
    EXPECT_EQ(s.lastLine(),
              QStringLiteral("SelectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", "
                             "\"SelectedIndicies(2, 5)\", \"OldSelectedStates(false, false)\");"));
    EXPECT_TRUE(s.scene.holes.at(2)->selected);
    EXPECT_TRUE(s.scene.holes.at(5)->selected);
    EXPECT_FALSE(s.scene.holes.at(3)->selected);
    EXPECT_EQ(s.host.selectionModes, QList<int>{1});
    s.stack.undo();
    EXPECT_EQ(s.lastLine(),
              QStringLiteral("DeselectSet(\"SELECTION_MODE_HOLE_GROUP\", \"Select\", "
                             "\"DeselectedIndicies(2, 5)\", \"OldSelectedStates(false, false)\");"));
    EXPECT_FALSE(s.scene.holes.at(2)->selected);
    EXPECT_FALSE(s.scene.holes.at(5)->selected);
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
    EXPECT_TRUE(s.host.calculateStates.isEmpty());
    EXPECT_EQ(s.host.repaintCalls, 0);
    EXPECT_EQ(s.host.selectionModes, (QList<int>{1, 1}));
}

TEST_F(AddCommands, UnselectingStageTermsRestoresMixedFlags)
{
    for (int k = 0; k < 4; ++k)
        s.install(k);
    s.scene.fixture(1)->selected = true;
    s.scene.fixture(3)->selected = true;
    s.scene.holes.at(1)->selected = true; // mode 2 addresses stage terms, not holes
    const QStringList before = s.state();
    auto* command = new zlCommandSelectSet({3, 0, 1, 9}, 2, false);
    EXPECT_EQ(command->text(), QStringLiteral("Unselect group of fixtures/holes"));
    s.stack.push(command);
    EXPECT_EQ(command->oldStates(), (QVector<bool>{false, true, true}));
    EXPECT_EQ(s.lastLine(), QStringLiteral("SelectSet(\"SELECTION_MODE_FFE_GROUP\", \"Deselect\", "
                                           "\"SelectedIndicies(3, 0, 1, 9)\", "
                                           "\"OldSelectedStates(false, true, true)\");"));
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(s.scene.fixture(k)->selected);
    EXPECT_TRUE(s.scene.holes.at(1)->selected);
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    s.stack.redo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("SelectSet(\"SELECTION_MODE_FFE_GROUP\", \"Deselect\", "
                                           "\"SelectedIndicies(3, 0, 1, 9)\", "
                                           "\"OldSelectedStates(false, true, true)\");"));
}

TEST_F(AddCommands, EmptySelectionJournalsEmptyLiterals)
{
    s.stack.push(new zlCommandSelectSet({}, 3, true));
    EXPECT_EQ(s.lastLine(), QStringLiteral("SelectSet(\"SELECTION_MODE_PROBE_GROUP\", \"Select\", "
                                           "\"SelectedIndicies()\", \"OldSelectedStates()\");"));
}

// Terms removed by a script after the selection: undo restores what is still there and reads no
// state it did not keep.
TEST_F(AddCommands, SelectionUndoneAfterTheListChangedOutside)
{
    s.install(0);
    s.install(1);
    s.stack.push(new zlCommandSelectSet({0, 1}, 0, true));
    s.scene.removeFixtureAt(0, false);
    s.stack.undo();
    EXPECT_FALSE(s.scene.fixture(0)->selected);
    s.stack.redo();
    s.install(2);
    s.install(3);
    s.stack.undo(); // one state kept, two terms addressed now
    EXPECT_FALSE(s.scene.fixture(0)->selected);
}

// ---- one fixture into one hole ----

TEST_F(AddCommands, FixtureIntoAHoleAndBack)
{
    s.install(0);
    s.install(1);
    s.append(zlTermClamp);
    const QStringList before = s.state();
    s.clearRecords();
    auto* command = new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(0), 4, 0);
    EXPECT_EQ(command->text(), QStringLiteral("Add fixture unit A"));
    s.stack.push(command);
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFFE(\"A\", 3, 0, 4);"));
    ASSERT_EQ(s.scene.fixtureCount(), 4);
    EXPECT_EQ(s.fixtureAt(3)->holeIndex, 4);
    EXPECT_EQ(s.scene.holes.at(4)->perforationStructure, s.scene.fixture(3));
    EXPECT_EQ(s.host.treeRebuilds, kStageFastener);
    EXPECT_EQ(s.host.repaintCalls, 1);
    EXPECT_EQ(s.host.calculateStates.last(), 1);
    const QStringList after = s.state();

    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFE(3);"));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.host.treeRebuilds, QList<int>{zlTREE_FASTENER});
    EXPECT_EQ(s.host.repaintCalls, 1);
    s.stack.redo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFFE(\"A\", 3, 0, 4);"));
    EXPECT_EQ(s.state(), after);
}

// A filled hole takes nothing: the journal says -1 and undo removes no unrelated fixture.
TEST_F(AddCommands, FixtureIntoAFilledHoleAddsAndRemovesNothing)
{
    s.install(4);
    s.append(zlTermProbe);
    const QStringList before = s.state();
    auto* command = new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(1), 4, 1);
    s.stack.push(command);
    EXPECT_EQ(command->addedIndex(), -1);
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFFE(\"B\", -1, 1, 4);"));
    EXPECT_EQ(s.state(), before);
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFE(-1);"));
    EXPECT_EQ(s.state(), before);

    s.stack.push(new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(1), 42, 1)); // no such hole
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFFE(\"B\", -1, 1, 42);"));
}

TEST_F(AddCommands, FixtureRemovedOutsideBeforeUndo)
{
    s.stack.push(new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(2), 3, 2));
    ASSERT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.scene.fixture(0)->type, zlTermRivet);
    s.scene.removeFixtureAt(0, false);
    s.append(zlTermClamp);
    const QStringList before = s.state();
    s.stack.undo();
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFE(-1);"));
}

// ---- the selected holes ----

TEST_F(AddCommands, DefaultFastenersABAJournalTwoStatements)
{
    s.install(3); // a filled selected hole is not touched
    s.scene.fixture(0)->name = QStringLiteral("kept");
    for (int h : {1, 3, 6, 8})
        s.scene.holes[h]->selected = true;
    const QStringList before = s.state();
    s.clearRecords();

    auto* command = new zlCommandAddFFEToSelected();
    EXPECT_EQ(command->text(), QStringLiteral("Insert FFE into selected holes"));
    s.stack.push(command);
    EXPECT_EQ(command->holeIndices(), (QVector<int>{1, 6, 8}));
    ASSERT_EQ(s.scene.fixtureCount(), 4);
    EXPECT_EQ(s.scene.fixture(1)->name, QStringLiteral("A"));
    EXPECT_EQ(s.scene.fixture(2)->name, QStringLiteral("B"));
    EXPECT_EQ(s.fixtureAt(2)->diameter, 6.0f);
    EXPECT_EQ(s.scene.fixture(3)->name, QStringLiteral("A"));
    EXPECT_EQ(s.fixtureAt(3)->holeIndex, 8);
    const QStringList lines = s.journalLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("AddFFEToSelected(\"A\", \"Fixture(diameter: 5, ")));
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral("ConnectionTerm(type: FIXTURE_FASTENER, name: A, ")));
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("\", \"HoleIndices(1, 8)\");")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("AddFFEToSelected(\"B\", \"Fixture(diameter: 6, ")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("\", \"HoleIndices(6)\");")));
    EXPECT_EQ(lines.at(2), QString()); // the text ends in CR LF, and the journal adds one
    EXPECT_EQ(s.host.treeRebuilds, kStageFastener);
    EXPECT_EQ(s.host.repaintCalls, 0);
    EXPECT_EQ(s.host.calculateStates.last(), 1);
    const QStringList after = s.state();

    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSelected(\"NONAME\", \"HoleIndices(1, 6, 8)\");"));
    EXPECT_EQ(s.state(), before);
    s.stack.redo();
    EXPECT_EQ(s.state(), after);
}

TEST_F(AddCommands, HoleWithoutDefaultFastenerIsListedButStaysEmpty)
{
    s.scene.holes[2]->setDefaultFastenerName(QString());
    s.scene.holes[2]->selected = true;
    s.stack.push(new zlCommandAddFFEToSelected());
    EXPECT_EQ(s.scene.fixtureCount(), 0);
    EXPECT_EQ(s.journalLines(), QStringList{QString()}); // an empty text makes an empty line
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSelected(\"NONAME\", \"HoleIndices(2)\");"));
}

TEST_F(AddCommands, MissingLibraryFastenerStopsTheSelectedFill)
{
    for (int h : {0, 5, 7})
        s.scene.holes[h]->selected = true;
    s.scene.holes[5]->setDefaultFastenerName(QStringLiteral("nowhere"));
    s.clearRecords();
    auto* command = new zlCommandAddFFEToSelected();
    s.stack.push(command);
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("NOTIFICATION: "));
    EXPECT_EQ(s.host.messages.at(0).text, QStringLiteral("There are no fasteners for some holes\r\n"));
    EXPECT_EQ(s.host.messageKinds.at(0), zlMESSAGE_WARNING);
    EXPECT_EQ(s.scene.fixtureCount(), 1); // hole 0 filled before the stop
    EXPECT_EQ(command->holeIndices(), (QVector<int>{0, 5}));
    EXPECT_TRUE(s.journalLines().isEmpty());
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
    s.stack.undo();
    EXPECT_EQ(s.scene.fixtureCount(), 0);
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSelected(\"NONAME\", \"HoleIndices(0, 5)\");"));
}

TEST_F(AddCommands, RivetTemplateIntoSelectedHoles)
{
    s.scene.holes[4]->selected = true;
    s.scene.holes[9]->selected = true;
    zlRivetTerm rivet;
    rivet.name = QStringLiteral("R");
    rivet.diameter = 4.0f;
    s.stack.push(new zlCommandAddFFEToSelected(&rivet));
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_NE(dynamic_cast<zlRivetTerm*>(s.scene.fixture(0)), nullptr);
    EXPECT_EQ(s.fixtureAt(1)->holeIndex, 9);
    const QStringList lines = s.journalLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("AddFFEToSelected(\"R\", \"Fixture(diameter: 4, ")));
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("\", \"HoleIndices(4, 9)\");")));
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSelected(\"R\", \"HoleIndices(4, 9)\");"));
    EXPECT_EQ(s.scene.fixtureCount(), 0);
}

// ---- a set of holes ----

TEST_F(AddCommands, ArrangementSetFillsWithDefaultsAndAsksForCalculate)
{
    s.append(zlTermProbe);
    const QStringList before = s.state();
    s.clearRecords();
    auto* command = new zlCommandAddFFEToSet({4, 9});
    EXPECT_EQ(command->text(), QStringLiteral("Insert FFE into set of holes"));
    s.stack.push(command);
    EXPECT_EQ(s.lastLine(), QStringLiteral("AddFFEToSet(\"HoleIndices(4, 9)\");"));
    ASSERT_EQ(s.scene.fixtureCount(), 3);
    EXPECT_EQ(s.scene.fixture(1)->name, QStringLiteral("A"));
    EXPECT_EQ(s.scene.fixture(2)->name, QStringLiteral("B"));
    EXPECT_EQ(s.host.calculateStates.last(), zlCALC_NEEDED);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastener);
    EXPECT_EQ(s.host.repaintCalls, 0);
    const QStringList after = s.state();
    s.clearRecords();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSet(\"HoleIndices(4, 9)\");"));
    EXPECT_EQ(s.state(), before);
    EXPECT_EQ(s.host.calculateStates.last(), 1);
    EXPECT_EQ(s.host.treeRebuilds, kStageFastener);
    s.clearRecords();
    s.stack.redo();
    EXPECT_EQ(s.state(), after);
    EXPECT_EQ(s.host.calculateStates.last(), zlCALC_NEEDED);
}

// A hole of the set that held a fixture before keeps it after undo, also when the redo stopped
// at a hole without library fastener.
TEST_F(AddCommands, ArrangementSetUndoRemovesOnlyWhatItFilled)
{
    s.install(3);
    s.scene.holes[8]->setDefaultFastenerName(QStringLiteral("nowhere"));
    const QStringList before = s.state();
    s.clearRecords();
    s.stack.push(new zlCommandAddFFEToSet({2, 3, 8, 9}));
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages.at(0).title, QStringLiteral("NOTIFICATION: "));
    EXPECT_EQ(s.host.messages.at(0).text, QStringLiteral("There are no fasteners for some holes.\r\n"));
    EXPECT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_TRUE(s.journalLines().isEmpty());
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSet(\"HoleIndices(2)\");"));
    EXPECT_EQ(s.state(), before);
}

// A fixture of the set deleted outside, and the hole filled again by a script: undo leaves the
// new fixture alone; a hole removed outside is skipped by the next redo.
TEST_F(AddCommands, ArrangementSetAfterChangesOutsideTheStack)
{
    s.stack.push(new zlCommandAddFFEToSet({1, 2}));
    ASSERT_EQ(s.scene.fixtureCount(), 2);
    s.scene.removeFixtureAt(0, false);
    zlRivetTerm rivet;
    rivet.name = QStringLiteral("X");
    s.scene.installFixtureInHole(rivet, 1);
    const QStringList before = s.state();
    s.stack.undo();
    EXPECT_EQ(s.lastLine(), QStringLiteral("DeleteFFEFromSet(\"HoleIndices(2)\");"));
    EXPECT_EQ(s.scene.fixtureCount(), 1);
    EXPECT_EQ(s.fixtureAt(0)->holeIndex, 1);
    EXPECT_NE(s.state(), before);

    auto* command = new zlCommandAddFFEToSet({5, 12});
    s.stack.push(command);
    EXPECT_EQ(s.scene.fixtureCount(), 2);
    EXPECT_TRUE(s.host.messages.isEmpty());
}

// ---- no open project ----

TEST_F(AddCommands, NoSceneNothingHappens)
{
    s.manager.setScene(nullptr);
    s.stack.push(new zlCommandAddClampProbe(zlTermClamp, 0, 0, zlV3d()));
    s.stack.push(new zlCommandSelectSet({1}, 1, true));
    s.stack.push(new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(0), 1, 0));
    s.stack.push(new zlCommandAddFFEToSelected());
    s.stack.push(new zlCommandAddFFEToSet({1}));
    s.stack.undo();
    s.stack.undo();
    s.stack.undo();
    s.stack.undo();
    s.stack.undo();
    EXPECT_TRUE(s.journalLines().isEmpty());
    EXPECT_EQ(s.scene.fixtureCount(), 0);
    EXPECT_FALSE(s.scene.holes.at(1)->selected);
    EXPECT_TRUE(s.host.treeRebuilds.isEmpty());
}

} // namespace
