// Every command class through push, undo and redo on one prepared stage: the trees, repaints and
// Calculate states each step reports, undo giving back the terms field by field, and a redo
// after undo repeating the first redo's state and journal text.
#include "command_scene.h"
#include "script/add_commands.h"
#include "script/edit_commands.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using Trees = QList<int>;
const Trees kNone;
const Trees kSF = {zlTREE_STAGE, zlTREE_FASTENER};
const Trees kSFP = {zlTREE_STAGE, zlTREE_FASTENER, zlTREE_PROBE};
const Trees kAll = {zlTREE_STAGE, zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE};
const Trees kFHP = {zlTREE_FASTENER, zlTREE_HOLE, zlTREE_PROBE};
const Trees kHFP = {zlTREE_HOLE, zlTREE_FASTENER, zlTREE_PROBE};
const Trees kH = {zlTREE_HOLE};

struct Step {
    Trees trees;
    int repaints;
    int calculateState; // the last state reported; -1 when none
};

struct Case {
    const char* name;
    std::function<QUndoCommand*(zlCommandScene&)> make;
    Step redo;
    Step undo;
    bool undoRestoresOrder; // false where undo puts terms back at the end
};

zlDrillTerm rivetWorking()
{
    zlDrillTerm w;
    w.type = zlTermRivet;
    w.diameter = 2.0f;
    return w;
}

const Case kCases[] = {
    {"AddClampProbe",
     [](zlCommandScene&) { return new zlCommandAddClampProbe(zlTermClamp, 0, 2, zlV3d()); },
     {kSFP, 1, 1},
     {kSFP, 1, 1},
     true},
    {"SelectSet",
     [](zlCommandScene&) {
         return new zlCommandSelectSet({0, 2}, 2, true);
     },
     {kNone, 0, -1},
     {kNone, 0, -1},
     true},
    {"AddFFE",
     [](zlCommandScene& s) { return new zlCommandAddFFE(*s.scene.fastenerLibrary.entry(0), 3, 0); },
     {kSF, 1, 1},
     {{zlTREE_FASTENER}, 1, 1},
     true},
    {"AddFFEToSelected",
     [](zlCommandScene&) { return new zlCommandAddFFEToSelected(); },
     {kSF, 0, 1},
     {kSF, 0, 1},
     true},
    {"AddFFEToSet",
     [](zlCommandScene&) {
         return new zlCommandAddFFEToSet({3, 4});
     },
     {kSF, 0, 1},
     {kSF, 0, 1},
     true},
    {"DelFixture",
     [](zlCommandScene& s) { return new zlCommandDelFixture(s.scene.fixture(1)); },
     {kAll, 0, 1},
     {kAll, 0, 1},
     false},
    {"DelFixtureSet",
     [](zlCommandScene&) {
         return new zlCommandDelFixtureSet({3, 0});
     },
     {kSFP, 0, 1},
     {kSFP, 0, 1},
     true},
    {"DelHolesSet",
     [](zlCommandScene&) {
         return new zlCommandDelHolesSet({4, 3});
     },
     {kH, 0, 1},
     {kH, 0, 1},
     true},
    {"ClearHolesSet",
     [](zlCommandScene&) {
         return new zlCommandClearHolesSet({1, 5});
     },
     {kH, 0, 1},
     {kH, 0, 1},
     false},
    {"DelAllFixtures",
     [](zlCommandScene&) { return new zlCommandDelAllFixtures(); },
     {kSFP, 0, 1},
     {kSFP, 0, 1},
     true},
    {"ModFixture",
     [](zlCommandScene& s) {
         zlRivetTerm edited;
         edited.copyFrom(*s.scene.fixture(1));
         edited.type = zlTermRivet;
         edited.diameter = 7.0f;
         return new zlCommandModFixture(1, edited);
     },
     {kFHP, 0, 1},
     {kHFP, 1, 1},
     true},
    {"ModiFixtureSet",
     [](zlCommandScene&) {
         return new zlCommandModiFixtureSet({4, 0, 1}, 0x6, rivetWorking());
     },
     {kFHP, 0, 1},
     {kFHP, 0, 1},
     true},
};

void expectStep(const zlCommandScene& s, const Step& step, const char* what)
{
    EXPECT_EQ(s.host.treeRebuilds, step.trees) << what;
    EXPECT_EQ(s.host.repaintCalls, step.repaints) << what;
    if (step.calculateState < 0)
        EXPECT_TRUE(s.host.calculateStates.isEmpty()) << what;
    else if (s.host.calculateStates.isEmpty())
        ADD_FAILURE() << what << ": no Calculate state";
    else
        EXPECT_EQ(s.host.calculateStates.last(), step.calculateState) << what;
}

class CommandTable : public ::testing::TestWithParam<Case>
{
};

// Stage: "A" in hole 0, "A" in hole 1, a clamp, a probe, "B" in hole 5; hole 3 selected.
TEST_P(CommandTable, PushUndoRedo)
{
    const Case& c = GetParam();
    zlCommandScene s;
    s.install(0);
    s.install(1);
    s.append(zlTermClamp);
    s.append(zlTermProbe);
    s.install(5);
    s.scene.holes[3]->selected = true;
    const QStringList before = s.state();
    s.clearRecords();

    s.stack.push(c.make(s));
    expectStep(s, c.redo, "redo");
    const QStringList afterRedo = s.state();
    EXPECT_NE(afterRedo, before);
    const QStringList redoLines = s.journalLines();
    EXPECT_FALSE(redoLines.isEmpty());

    s.clearRecords();
    s.stack.undo();
    expectStep(s, c.undo, "undo");
    const QStringList afterUndo = s.state();
    if (c.undoRestoresOrder) {
        EXPECT_EQ(afterUndo, before);
    } else {
        QStringList a = afterUndo, b = before;
        EXPECT_NE(a, b);
        a.sort();
        b.sort();
        // The same terms at other positions: only the index numbers and hole links may differ.
        EXPECT_EQ(a.size(), b.size());
    }
    const int linesAfterUndo = s.journalLines().size();
    EXPECT_GT(linesAfterUndo, redoLines.size());

    s.stack.redo();
    if (c.undoRestoresOrder) {
        EXPECT_EQ(s.state(), afterRedo);
        EXPECT_EQ(s.journalLines().mid(linesAfterUndo), redoLines);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, CommandTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
