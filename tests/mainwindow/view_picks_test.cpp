// Picks in the window's 3D view: hover highlighting, selecting by the selection tools, clamps and
// probes placed on the geometry, the point read-out, the force histogram of a fastener, and the
// mouse that acts only while a project is open.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "dialogs/fastening_dialog.h"
#include "dialogs/fixture_select_dialog.h"
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "script/add_commands.h"
#include "script/edit_commands.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "modal_driver.h"
#include "qt_print.h"
#include "tool_choice.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>

#include <functional>
#include <set>
#include <vector>

namespace
{

using Indices = std::set<int>;

// The class of an undo command, as the tables name it; "" for none.
std::string commandName(const QUndoCommand* c)
{
    // The null test comes first because dynamic_cast of a null pointer gives null in every branch,
    // so an absent command would otherwise fall through to "other".
    if (!c)
        return "";
    // The first cast that succeeds decides the name, and dynamic_cast also accepts derived
    // classes. A command class that derives from another one in this chain must therefore be
    // tested before its base.
    if (dynamic_cast<const zlCommandSelectSet*>(c))
        return "SelectSet";
    if (dynamic_cast<const zlCommandAddFFE*>(c))
        return "AddFFE";
    if (dynamic_cast<const zlCommandAddFFEToSelected*>(c))
        return "AddFFEToSelected";
    if (dynamic_cast<const zlCommandAddClampProbe*>(c))
        return "AddClampProbe";
    if (dynamic_cast<const zlCommandDelFixture*>(c))
        return "DelFixture";
    if (dynamic_cast<const zlCommandModFixture*>(c))
        return "ModFixture";
    if (dynamic_cast<const zlCommandModiFixtureSet*>(c))
        return "ModiFixtureSet";
    if (dynamic_cast<const zlCommandDelHolesSet*>(c))
        return "DelHolesSet";
    // A command type that is not listed still gets a non-empty name, so a row that expects no
    // command fails on it instead of passing.
    return "other";
}

// Shared set-up for the pick tests. Pick ids follow one scheme throughout the tables: a small
// number is a hole index, 10000 plus an index is a fixture (10002 is fixture 2), and -1 is
// nothing. Most tests emit the view's signals themselves and then look at the scene, the undo
// stack and the dialogs, so what they test is the reaction to a pick, not the picking from pixels.
class ViewPicks : public zlWindowTest
{
  protected:
    void SetUp() override { buildProjectWindow(); }

    // The example opened by the window's Open action; null when it is not written or opened.
    zlNetScene* openExample(const zlExampleOptions& o)
    {
        // The project is written first and opened only if that worked. The scene is fetched after
        // the open, so a caller that opens again must take the new pointer and drop the old one.
        if (!zlWriteExampleProject(o, projectDir) ||
            !window->onActionOpenProject(zlExampleProjectPath(o, projectDir)))
            return nullptr;
        return window->scene();
    }

    // Two plates of 5 x 5 nodes 10 mm apart, holes 0 to 4 at x = 10 ... 50, y = 30; fasteners 0, 1
    // and 2 in holes 0, 1 and 2, holes 3 and 4 empty; holes 0 and 2 of 4.8 mm, the others of 3.2 mm;
    // fixture 3 a clamp at node (30, 50) and fixture 4 a probe at node (40, 50) of plate 0.
    zlNetScene* openPlates()
    {
        zlNetScene* s = openExample(zlExampleOptions());
        // The holes and fixtures are addressed by fixed index from here on, so an example of
        // another size is refused here instead of failing later in a confusing way.
        if (!s || s->holes.size() != 5 || s->fixtureCount() != 5)
            return nullptr;
        // The fixture index is looked up again for each hole, because a removal can shift the
        // indices of the fixtures behind it. Three fasteners remain, which is why the clamp and
        // the probe added below land at indices 3 and 4.
        for (int h : {4, 3}) {
            const int f = fixtureInHole(*s, h);
            if (f < 0 || !s->removeFixtureAt(f, false))
                return nullptr;
        }
        // Two distinct hole sizes give the identical-hole tools something to tell apart, {0, 2}
        // against {1, 3, 4}, and let the picker test see which size of a mixed selection is used.
        s->holes.at(0)->size = 4.8f;
        s->holes.at(2)->size = 4.8f;
        const zlCalcNet* net = s->netSet->activeNet();
        // Pushing a command on a QUndoStack runs its redo at once, so the clamp is in the scene
        // before the probe is added. The order of the two pushes fixes their indices, which the
        // tables use as picks 10003 and 10004.
        window->undoStack()->push(new zlCommandAddClampProbe(
            zlTermClamp, net->index, net->nearestNode(zlV3d(30, 50, 0), 0), zlV3d(0, 0, 1)));
        window->undoStack()->push(new zlCommandAddClampProbe(
            zlTermProbe, net->index, net->nearestNode(zlV3d(40, 50, 0), 0), zlV3d(0, 0, 1)));
        // Clearing the stack deletes the commands without undoing them: the clamp and the probe
        // stay, and the stack index restarts at 0. Tests can then compare the index with 0 or with
        // a value read just before a pick.
        window->undoStack()->clear();
        if (s->fixtureCount() != 5 || s->fixture(3)->type != zlTermClamp ||
            s->fixture(4)->type != zlTermProbe)
            return nullptr;
        return s;
    }

    // Finds the fixture that sits in hole h by scanning the list. Terms that are not a
    // zlFixtureTerm are skipped by the cast, and -1 means that the hole is empty.
    static int fixtureInHole(const zlNetScene& s, int h)
    {
        for (int i = 0; i < s.fixtureCount(); ++i) {
            const auto* f = dynamic_cast<const zlFixtureTerm*>(s.fixture(i));
            if (f && f->holeIndex == h)
                return i;
        }
        return -1;
    }

    // A tool of -1 means that no tool button is checked, as the "no tool" rows need.
    void useTool(int mode, int tool) { zlUseTool(*window, mode, tool); }

    // Writes one flag, given as a pointer to member, on all holes and fixtures. An index missing
    // from its set gets false, so each call replaces the earlier state completely and table rows
    // cannot leak into each other.
    static void setFlags(zlNetScene& s, const Indices& holes, const Indices& fixtures,
                         bool zlThroughConnectionTerm::*flag)
    {
        for (int i = 0; i < s.holes.size(); ++i)
            s.holes.at(i)->*flag = holes.count(i) > 0;
        for (int i = 0; i < s.fixtureCount(); ++i)
            s.fixture(i)->*flag = fixtures.count(i) > 0;
    }

    // The counterpart of setFlags: collects the indices whose flag is set, for holes or for
    // fixtures. With the flag on fixtures 0 and 2 it gives {0, 2}, which compares directly with a
    // table's expected set.
    static Indices flagged(const zlNetScene& s, bool holes, bool zlThroughConnectionTerm::*flag)
    {
        Indices out;
        const int count = holes ? s.holes.size() : s.fixtureCount();
        for (int i = 0; i < count; ++i) {
            const zlThroughConnectionTerm* t = holes ? s.holes.at(i) : s.fixture(i);
            if (t->*flag)
                out.insert(i);
        }
        return out;
    }

    // The command a pick pushed on the stack whose index was before; "" when none.
    std::string lastCommand(int before) const
    {
        // Uses index() and not count(), because undone commands still count until the next push.
        // The command executed last stands at index() - 1: if before is 0 and the pick pushes one
        // command, index() is 1 and command(0) is named.
        QUndoStack* stack = window->undoStack();
        return stack->index() > before ? commandName(stack->command(stack->index() - 1)) : "";
    }

    // The pick ray of a click straight down onto the model point (x, y) from above both plates
    // (up from below them), in display coordinates.
    static void rayAt(float x, float y, zlV3d& origin, zlV3d& direction, bool fromBelow = false)
    {
        // The direction goes through the same conversion as the origin, so both are in the same
        // axes. Results come back through references because clickGeo takes its two vectors by
        // non-const reference and needs named variables.
        origin = zlModelToDisplay(zlV3d(x, y, fromBelow ? -100.0f : 100.0f));
        direction = zlModelToDisplay(zlV3d(0.0f, 0.0f, fromBelow ? 1.0f : -1.0f));
    }
};

TEST_F(ViewPicks, HoverHighlightsThePickAndItsSelectedGroup)
{
    zlNetScene* s = openPlates();
    ASSERT_NE(s, nullptr);
    // Each row gives the selection before the hover, the pick and the highlight expected after it.
    // The whole selected group lights up only if the pick is itself selected and of the mode's
    // kind. With fixtures {0, 2, 3} selected in the fastener group, pick 10002 lights 0 and 2 but
    // not clamp 3, while the unselected 10001 lights alone.
    const struct {
        const char* what;
        int mode;
        Indices selectedHoles, selectedFixtures;
        int pick;
        Indices holes, fixtures;
    } cases[] = {
        {"hole, single", zlSELECTION_SINGLE, {}, {}, 1, {1}, {}},
        {"fixture, single", zlSELECTION_SINGLE, {}, {0, 2}, 10002, {}, {2}},
        {"selected fastener", zlSELECTION_FFE_GROUP, {}, {0, 2, 3}, 10002, {}, {0, 2}},
        {"unselected fastener", zlSELECTION_FFE_GROUP, {}, {0, 2}, 10001, {}, {1}},
        {"fastener in clamp group", zlSELECTION_CLAMP_GROUP, {}, {0, 3}, 10000, {}, {0}},
        {"selected clamp", zlSELECTION_CLAMP_GROUP, {}, {0, 3}, 10003, {}, {3}},
        {"selected probe", zlSELECTION_PROBE_GROUP, {}, {3, 4}, 10004, {}, {4}},
        {"selected hole", zlSELECTION_HOLE_GROUP, {1, 3}, {}, 3, {1, 3}, {}},
        {"unselected hole", zlSELECTION_HOLE_GROUP, {1, 3}, {}, 2, {2}, {}},
        {"hole id in fixture group", zlSELECTION_FFE_GROUP, {1, 3}, {0}, 3, {3}, {}},
        {"nothing", zlSELECTION_FFE_GROUP, {}, {0, 2}, -1, {}, {}},
        {"past the stage", zlSELECTION_FFE_GROUP, {}, {0}, 10005, {}, {}},
    };
    const int pushed = window->undoStack()->count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->selectionMode = c.mode;
        setFlags(*s, c.selectedHoles, c.selectedFixtures, &zlThroughConnectionTerm::selected);
        // Everything starts highlighted, so a row passes only if the handler also clears old
        // highlights. The "nothing" row would prove little if the flags were already off.
        setFlags(*s, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, &zlThroughConnectionTerm::highlighted);
        // The expectations follow directly, so they rely on the window handling the signal before
        // emit returns.
        emit window->view()->highlightNode(c.pick);
        EXPECT_EQ(flagged(*s, true, &zlThroughConnectionTerm::highlighted), c.holes);
        EXPECT_EQ(flagged(*s, false, &zlThroughConnectionTerm::highlighted), c.fixtures);
    }
    // Hovering is no edit: none of the rows may have left anything to undo.
    EXPECT_EQ(window->undoStack()->count(), pushed);
}

TEST_F(ViewPicks, ClicksSelectByTheSelectionTools)
{
    zlNetScene* s = openPlates();
    ASSERT_NE(s, nullptr);
    // An empty command means that the pick must push nothing and leave the selection as it was.
    // The identical tools work by hole size: picking hole 0 (4.8 mm) with {0, 1, 2} selected also
    // drops hole 2 and leaves {1}. A pick of another kind than the mode's group is ignored.
    const struct {
        const char* what;
        int mode, tool;
        Indices selectedHoles, selectedFixtures;
        int pick;
        std::string command;
        Indices holes, fixtures;
    } cases[] = {
        {"select hole", zlSELECTION_HOLE_GROUP, zlTOOL_SELECT_SINGLE, {1}, {}, 3, "SelectSet", {1, 3}, {}},
        {"unselect hole",
         zlSELECTION_HOLE_GROUP,
         zlTOOL_UNSELECT_SINGLE,
         {1, 3},
         {},
         1,
         "SelectSet",
         {3},
         {}},
        // holes 0 and 2 are the 4.8 mm ones
        {"select identical holes",
         zlSELECTION_HOLE_GROUP,
         zlTOOL_SELECT_IDENTICAL,
         {},
         {},
         2,
         "SelectSet",
         {0, 2},
         {}},
        {"unselect identical holes",
         zlSELECTION_HOLE_GROUP,
         zlTOOL_UNSELECT_IDENTICAL,
         {0, 1, 2},
         {},
         0,
         "SelectSet",
         {1},
         {}},
        {"fixture in hole group", zlSELECTION_HOLE_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 10001, "", {}, {}},
        {"no such hole", zlSELECTION_HOLE_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 7, "", {}, {}},
        {"select fastener",
         zlSELECTION_FFE_GROUP,
         zlTOOL_SELECT_SINGLE,
         {},
         {2},
         10001,
         "SelectSet",
         {},
         {1, 2}},
        {"clamp outside the group", zlSELECTION_FFE_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 10003, "", {}, {}},
        {"hole in fixture group", zlSELECTION_FFE_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 1, "", {}, {}},
        {"select clamp", zlSELECTION_CLAMP_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 10003, "SelectSet", {}, {3}},
        {"unselect probe",
         zlSELECTION_PROBE_GROUP,
         zlTOOL_UNSELECT_SINGLE,
         {},
         {3, 4},
         10004,
         "SelectSet",
         {},
         {3}},
        {"past the stage", zlSELECTION_PROBE_GROUP, zlTOOL_SELECT_SINGLE, {}, {}, 10005, "", {}, {}},
        // without a dialog answer the group edit and the single edits push nothing
        {"filled hole, no tool", zlSELECTION_SINGLE, -1, {}, {}, 0, "", {}, {}},
        {"filled hole, fastener tool", zlSELECTION_SINGLE, zlTOOL_ADD_FASTENER, {}, {}, 1, "", {}, {}},
        {"empty hole, point explore", zlSELECTION_SINGLE, zlTOOL_POINT_EXPLORE, {}, {}, 3, "", {}, {}},
        {"fixture, point explore", zlSELECTION_SINGLE, zlTOOL_POINT_EXPLORE, {}, {}, 10001, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useTool(c.mode, c.tool);
        // Without this check, a tool that failed to switch could let the rows that expect no
        // command pass for the wrong reason.
        ASSERT_EQ(window->getHorToolBar()->checkedToolIndex(), c.tool);
        // The flags are written after the tool change, so the row starts from its stated selection
        // whatever the change did to it.
        setFlags(*s, c.selectedHoles, c.selectedFixtures, &zlThroughConnectionTerm::selected);
        const int before = window->undoStack()->index();
        emit window->view()->selectNode(c.pick);
        EXPECT_EQ(lastCommand(before), c.command);
        // Exactly one command per successful pick, so that a single undo takes the whole pick
        // back.
        EXPECT_EQ(window->undoStack()->index(), before + (c.command.empty() ? 0 : 1));
        EXPECT_EQ(flagged(*s, true, &zlThroughConnectionTerm::selected), c.holes);
        EXPECT_EQ(flagged(*s, false, &zlThroughConnectionTerm::selected), c.fixtures);
        // Undo must bring back the exact earlier selection: "select hole" goes from {1, 3} back to
        // {1}. It also returns the stack index to its value before the row, and the next push
        // discards the undone command.
        if (!c.command.empty()) {
            window->undoStack()->undo();
            EXPECT_EQ(flagged(*s, true, &zlThroughConnectionTerm::selected), c.selectedHoles);
            EXPECT_EQ(flagged(*s, false, &zlThroughConnectionTerm::selected), c.selectedFixtures);
        }
    }
    EXPECT_TRUE(host->messages.isEmpty());
}

// Picks that open a dialog or the fastening picker, each on the plates opened afresh, the dialog
// driven as a user would.
TEST_F(ViewPicks, PicksThatEditOrInstallThroughDialogs)
{
    using Act = std::function<void(QWidget*)>;
    // An act receives the open dialog and must end it, because the emit that opened a modal dialog
    // does not return until the dialog closes.
    const Act escape = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
    // The returned lambda copies only the pointer, so button has to be a string that outlives the
    // call, such as the literals in the table.
    const auto press = [](const char* button) {
        return [button](QWidget* w) {
            EXPECT_TRUE(zlClickButtonByText(w, QString::fromLatin1(button))) << button;
        };
    };
    // The fastening dialog with its type box set to item 0 rivet, 1 fastener or 2 drill, then OK.
    const auto retype = [](int item) {
        // The cast gives null if some other dialog opened. ASSERT_NE then leaves only this lambda
        // and not the test, while the failure is still recorded.
        return [item](QWidget* w) {
            auto* dialog = qobject_cast<zlWinDialogFFEUpdate*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->m_comboType->setCurrentIndex(item);
            EXPECT_TRUE(zlClickButtonByText(w, QStringLiteral("OK")));
        };
    };
    // Declared ahead of the rows because chooseFirst writes it and a row's effect reads it, both
    // through a reference.
    QString pickerSize;
    // The picker's first element chosen; the hole size it was opened for kept.
    const Act chooseFirst = [&pickerSize](QWidget* w) {
        auto* picker = qobject_cast<zlWinDialogFixtureSelect*>(w);
        ASSERT_NE(picker, nullptr);
        // The size is copied out before the select button is clicked, so that it can still be
        // compared once the dialog is gone.
        pickerSize = picker->m_lineHoleSize->text();
        picker->m_treeElements->setCurrentItem(picker->m_treeElements->topLevelItem(0));
        QTest::mouseClick(picker->m_buttonSelect, Qt::LeftButton);
    };
    // The effect lambdas capture this variable by reference, not the scene it points to. The loop
    // assigns the newly opened scene to it for each row, so each effect looks at its own row's
    // scene.
    zlNetScene* s = nullptr;
    // Written in the form the loop builds from a host message, title and text joined by " / ". The
    // line break at the end is part of the expected text.
    const QString notice =
        QStringLiteral("NOTIFICATION: / Rivet or fastener can't be transformed into a drill\r\n");
    // Title and act belong together: both are null where no dialog may open. The command is the
    // one pushed, and effect checks the scene afterwards. Removing a single empty hole and
    // removing a single fastener both show up as DelFixture, whereas removing a selected group of
    // holes is a DelHolesSet.
    struct Row {
        const char* what;
        int mode, tool;
        Indices selectedHoles, selectedFixtures;
        int pick;
        const char* title; // the dialog that opens; null: none
        Act act;
        std::string command;
        std::function<bool()> effect;
        QString message = {};
    } rows[] = {
        {"empty hole, Remove",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         3,
         "Edit Hole",
         press("Remove"),
         "DelFixture",
         [&] { return s->holes.size() == 4; }},
        {"empty hole, nothing changed",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         3,
         "Edit Hole",
         press("Update"),
         "",
         [&] { return s->holes.size() == 5; }},
        {"fastener into a rivet",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         10001,
         "Edit Fastening",
         retype(0),
         "ModFixture",
         [&] { return s->fixture(1)->type == zlTermRivet && s->fixture(1)->name.startsWith("Reset_"); }},
        {"fastener into a drill",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         10001,
         "Edit Fastening",
         retype(2),
         "",
         [&] { return s->fixture(1)->type == zlTermFastener; },
         notice},
        {"fastener, Remove",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         10001,
         "Edit Fastening",
         press("Remove"),
         "DelFixture",
         [&] { return s->fixtureCount() == 4 && !s->holes.at(1)->perforationStructure; }},
        {"fastener, closed",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         10001,
         "Edit Fastening",
         escape,
         "",
         [&] { return s->fixtureCount() == 5; }},
        {"default fastener, no picker",
         zlSELECTION_SINGLE,
         zlTOOL_ADD_FASTENER,
         {},
         {},
         3,
         nullptr,
         nullptr,
         "AddFFE",
         [&] {
             // The hole must point at its new fastener, and the count must grow from 5 to 6. The
             // null test keeps the check from reading through an empty hole when nothing was
             // installed.
             const zlThroughConnectionTerm* f = s->holes.at(3)->perforationStructure;
             return f && f->type == zlTermFastener && s->fixtureCount() == 6;
         }},
        // the picker for 3.2 mm, the smaller of the selected 4.8 and 3.2; only the empty one of them
        // takes the rivet, and the clicked hole 4 is not selected
        {"rivet into the selected holes",
         zlSELECTION_HOLE_GROUP,
         zlTOOL_ADD_RIVET,
         {0, 3},
         {},
         4,
         "Select fastening element",
         chooseFirst,
         "AddFFEToSelected",
         [&] {
             // The size is compared as the text the picker shows, with three decimals. The last
             // condition makes sure that filled hole 0 kept its fastener although it was part of
             // the selection.
             const zlThroughConnectionTerm* r = s->holes.at(3)->perforationStructure;
             return pickerSize == "3.200" && r && r->type == zlTermRivet &&
                    !s->holes.at(4)->perforationStructure &&
                    s->holes.at(0)->perforationStructure->type == zlTermFastener;
         }},
        {"selected holes edited together",
         zlSELECTION_HOLE_GROUP,
         -1,
         {3, 4},
         {},
         3,
         "Edit Hole",
         press("Remove"),
         "DelHolesSet",
         [&] { return s->holes.size() == 3; }},
        {"unselected hole: no group edit",
         zlSELECTION_HOLE_GROUP,
         -1,
         {3, 4},
         {},
         2,
         nullptr,
         nullptr,
         "",
         [&] { return s->holes.size() == 5; }},
        {"selected fasteners edited together",
         zlSELECTION_FFE_GROUP,
         zlTOOL_FINISH_GROUP,
         {},
         {0, 1},
         10001,
         "Edit Fastening",
         press("OK"),
         "ModiFixtureSet",
         [&] { return s->fixtureCount() == 5; }},
        {"hidden clamps are not edited",
         zlSELECTION_SINGLE,
         -1,
         {},
         {},
         10003,
         nullptr,
         nullptr,
         "",
         [&] { return s->fixtureCount() == 5; }},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row gets the plates anew, because rows remove holes and fixtures and would
        // otherwise shift the ids that later rows pick. It also starts each row with an empty undo
        // stack.
        s = openPlates();
        ASSERT_NE(s, nullptr);
        // Gives chooseFirst an element to take: a 3.0 mm rivet, thinner than the 3.2 mm hole the
        // picker opens for. It is added per row because the library belongs to the scene just
        // opened.
        zlFixtureTerm* rivet = s->fastenerLibrary.addNew(zlTermRivet);
        rivet->name = QStringLiteral("R3");
        rivet->diameter = 3.0f;
        // Only the row with this exact text hides the clamps, so renaming that row means changing
        // the text here too. The std::string makes this a comparison of characters and not of
        // pointers.
        s->typeVisible[zlTermClamp] = std::string(r.what) != "hidden clamps are not edited";
        // Messages and picker size outlive a row, so leftovers of the previous one are dropped
        // before the pick.
        host->messages.clear();
        pickerSize.clear();
        useTool(r.mode, r.tool);
        setFlags(*s, r.selectedHoles, r.selectedFixtures, &zlThroughConnectionTerm::selected);
        const int before = window->undoStack()->index();
        {
            // The driver has to exist and know its act before the emit, since a modal dialog holds
            // up the emit until something answers it. The block ends the driver's life before the
            // next row makes its own.
            zlModalDriver driver;
            if (r.act)
                driver.then(r.act);
            emit window->view()->selectNode(r.pick);
            // The full list is compared, so a second dialog fails the row, and so does any dialog
            // where none is expected.
            EXPECT_EQ(driver.seenTitles, r.title ? QStringList{QString::fromLatin1(r.title)} : QStringList());
        }
        EXPECT_EQ(lastCommand(before), r.command);
        EXPECT_TRUE(r.effect());
        QStringList messages;
        // Joins each message as title and text, so one string comparison covers both, and an
        // unexpected extra message fails as well.
        for (const auto& m : host->messages)
            messages << m.title + " / " + m.text;
        EXPECT_EQ(messages, r.message.isEmpty() ? QStringList() : QStringList{r.message});
    }

    // With the clamp tool, a click on a clamp's glyph opens its dialog in place of adding one.
    s = openPlates();
    ASSERT_NE(s, nullptr);
    useTool(zlSELECTION_SINGLE, zlTOOL_ADD_CLAMP);
    zlModalDriver driver;
    driver.then(escape);
    zlV3d origin, direction;
    // The point (30, 50) is the node where openPlates placed clamp 3, so the ray runs straight
    // through its glyph.
    rayAt(30.0f, 50.0f, origin, direction);
    emit window->view()->clickGeo(origin, direction);
    EXPECT_EQ(driver.seenTitles, QStringList{"Edit Clamp"});
    EXPECT_EQ(s->fixtureCount(), 5);
    // The stack was empty after openPlates, so index 0 shows that neither a new clamp nor an edit
    // was pushed.
    EXPECT_EQ(window->undoStack()->index(), 0);
}

TEST_F(ViewPicks, ClampAndProbeToolsPlaceAtTheNearestNodeOfTheHitPart)
{
    zlNetScene* s = openPlates();
    ASSERT_NE(s, nullptr);
    // (31, 41) on the top face of plate 0 lies nearest to its node (30, 40).
    const struct {
        // The names in the scene follow from the count: five fixtures exist, the new one is the
        // sixth, hence "Clamp06" and "Probe06". Both rows can expect 06 only because each
        // placement is undone before the next row.
        const char* what;
        int tool;
        float x, y;
        std::string command;
        const char* name;      // the command's term
        const char* sceneName; // the scene's copy: the kind's default name, numbered by its place
    } cases[] = {
        {"clamp", zlTOOL_ADD_CLAMP, 31.0f, 41.0f, "AddClampProbe", "ClampNew", "Clamp06"},
        {"probe", zlTOOL_ADD_PROBE, 31.0f, 41.0f, "AddClampProbe", "ProbeNew", "Probe06"},
        {"off the plates", zlTOOL_ADD_CLAMP, 80.0f, 80.0f, "", nullptr, nullptr},
        {"no placing tool", zlTOOL_SELECT_SINGLE, 31.0f, 41.0f, "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useTool(zlSELECTION_SINGLE, c.tool);
        const int before = window->undoStack()->index();
        // The count before the click is also the index at which the added term will stand, 5 here.
        const int fixtures = s->fixtureCount();
        zlV3d origin, direction;
        rayAt(c.x, c.y, origin, direction);
        emit window->view()->clickGeo(origin, direction);
        EXPECT_EQ(lastCommand(before), c.command);
        if (c.command.empty()) {
            EXPECT_EQ(s->fixtureCount(), fixtures);
            continue;
        }
        // An assertion that ends the test, because the lines below read the fixture at this index.
        ASSERT_EQ(s->fixtureCount(), fixtures + 1);
        const auto* command = static_cast<const zlCommandAddClampProbe*>(
            window->undoStack()->command(window->undoStack()->index() - 1));
        // The command's own term keeps the plain name, while the copy in the scene is renamed by
        // its place. The two checks together show that they are separate objects.
        EXPECT_EQ(command->term()->name, QString::fromLatin1(c.name));
        const zlThroughConnectionTerm* added = s->fixture(fixtures);
        EXPECT_EQ(added->type, c.tool == zlTOOL_ADD_CLAMP ? zlTermClamp : zlTermProbe);
        EXPECT_EQ(added->name, QString::fromLatin1(c.sceneName));
        ASSERT_FALSE(added->startPositions.isEmpty());
        // The click at (31, 41) is about 1.4 mm from node (30, 40) and about 9 mm from the next
        // one, (40, 40). Exact comparison works because the node coordinates are whole numbers,
        // which a float holds exactly.
        EXPECT_EQ(added->startPositions.at(0).x, 30.0f);
        EXPECT_EQ(added->startPositions.at(0).y, 40.0f);
        EXPECT_EQ(added->startPositions.at(0).z, 0.0f);
        // The ray hits only plate 0, yet the placed term has to cover both plates.
        EXPECT_EQ(added->partIndices, (QVector<int32_t>{0, 1}));
        window->undoStack()->undo();
        EXPECT_EQ(s->fixtureCount(), fixtures);
    }

    // A hit part without a node on the active net adds nothing (the node index would be -1).
    useTool(zlSELECTION_SINGLE, zlTOOL_ADD_CLAMP);
    // Hands all nodes of plate 0 to plate 1. The plate's surface can still be hit, but a search
    // for its nearest node finds none. The loop changes a copy, so each node has to be written
    // back with setNode.
    for (int i = 0; i < s->nodes.size(); ++i) {
        zlNetNode n = s->node(i);
        if (n.partIndex == 0) {
            n.partIndex = 1;
            s->setNode(i, n);
        }
    }
    const int before = window->undoStack()->index();
    zlV3d origin, direction;
    rayAt(31.0f, 41.0f, origin, direction);
    emit window->view()->clickGeo(origin, direction);
    EXPECT_EQ(window->undoStack()->index(), before);
    EXPECT_EQ(s->fixtureCount(), 5);
}

TEST_F(ViewPicks, PointExploreReadsTheShownResultAtTheClick)
{
    // Tiny plates of 2 x 2 nodes (10, 10) ... (20, 20), stiffness 100 per node, gaps 0.5, the
    // fastener's 1000 N at node (10, 10): it closes the gap there, each plate moving 0.25 towards
    // the other, while every other node stays (the stiffness couples no nodes). Plate 1 hidden, the
    // clicks from below reach plate 0's contact face, where its net lies.
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    // Uses the plain example and not openPlates, which insists on five holes and adds a clamp and
    // a probe.
    zlNetScene* s = openExample(o);
    ASSERT_NE(s, nullptr);
    useTool(zlSELECTION_SINGLE, zlTOOL_POINT_EXPLORE);
    // With plate 1 visible, a ray from below would meet it before reaching plate 0.
    s->partVisible[1] = false;
    // Values between nodes are interpolated: halfway from the fastened node (0.25) to a free one
    // (0) gives 0.125. The gap at the fastened node is 0.5 - 0.25 - 0.25 = 0. A point on the plate
    // without a value reads "Cannot measure", while a click beside the plates leaves an empty
    // text.
    const struct {
        const char* what;
        int kind;
        float x, y;
        bool fromBelow;
        const char* text;
    } cases[] = {
        {"at the fastened node", zlRESULT_ABSOLUTE_DISPLACEMENT, 10.0f, 10.0f, true, "DisplAbs=0.250000 mm"},
        {"halfway to the next node", zlRESULT_ABSOLUTE_DISPLACEMENT, 15.0f, 10.0f, true,
         "DisplAbs=0.125000 mm"},
        {"at a free node", zlRESULT_ABSOLUTE_DISPLACEMENT, 20.0f, 20.0f, true, "DisplAbs=0.000000 mm"},
        {"gap at the fastened node", zlRESULT_GAP, 10.0f, 10.0f, true, "Gap=0.000000 mm"},
        {"initial gap", zlRESULT_INITIAL_GAP, 17.0f, 12.0f, true, "InGap=0.500000 mm"},
        // plate 0's outer face lies 2 mm off the net plane
        {"off the net on the plate", zlRESULT_ABSOLUTE_DISPLACEMENT, 15.0f, 15.0f, false, "Cannot measure"},
        {"a kind without a point value", zlRESULT_GEODESIC_DISTANCE, 10.0f, 10.0f, true, "Cannot measure"},
        {"off the plates", zlRESULT_ABSOLUTE_DISPLACEMENT, 50.0f, 50.0f, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->resultKind = c.kind;
        // A marker text that no row expects, so a handler that leaves the text alone fails, even
        // in the row whose result is empty.
        s->pickInfoText = QStringLiteral("before");
        zlV3d origin, direction;
        rayAt(c.x, c.y, origin, direction, c.fromBelow);
        emit window->view()->clickGeo(origin, direction);
        EXPECT_EQ(s->pickInfoText, QString::fromLatin1(c.text));
    }
    // Reading values is no edit, so no row may have put a command on the stack.
    EXPECT_EQ(window->undoStack()->count(), 0);
}

TEST_F(ViewPicks, RightClickOnAFastenerShowsItsHoleForceHistogram)
{
    zlNetScene* s = openPlates();
    ASSERT_NE(s, nullptr);
    // The folder and the file names must match what the window looks up for the open project, with
    // one file per hole index.
    const QString folder = projectDir + QStringLiteral("/gaps_TEST/Forces_histograms/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // All five holes get a file, so a missing histogram in the rivet or hole rows is due to the
    // kind of pick and not to missing data.
    for (int h = 0; h < 5; ++h) {
        QFile f(folder + QStringLiteral("forces_in_hole_%1.txt").arg(h));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("10 20 20 30");
    }
    // Changed directly on the scene to get a rivet in a hole that has a force file, which sets the
    // row for pick 10000 apart from the fastener row by type alone.
    s->fixture(0)->type = zlTermRivet;
    // Both numbers in the title count from 0: pick 10001 is fixture 1, which sits in hole 1. The
    // last row repeats that pick with the point tool checked, where no histogram is expected.
    const struct {
        const char* what;
        int tool;
        int pick;
        const char* title; // null: no histogram
    } cases[] = {
        {"fastener", -1, 10001, "Distribution of forces in fastener #1 (Hole#1)"},
        {"rivet", -1, 10000, nullptr},
        {"clamp", -1, 10003, nullptr},
        {"hole", -1, 1, nullptr},
        {"point explore", zlTOOL_POINT_EXPLORE, 10001, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useTool(zlSELECTION_SINGLE, c.tool);
        zlModalDriver driver;
        // A closing step is queued only where a histogram is expected, so that the dialog ends and
        // the emit can return.
        if (c.title)
            driver.then([](QWidget* w) { w->close(); });
        emit window->view()->selectFast(c.pick);
        if (c.title) {
            // Ends the test unless exactly one dialog was seen, because the next line reads the
            // first title.
            ASSERT_EQ(driver.seenTitles.size(), 1);
            EXPECT_EQ(driver.seenTitles.at(0), QString::fromLatin1(c.title));
        }
    }
}

TEST_F(ViewPicks, MouseActsOnlyWhileAProjectIsOpen)
{
    zlNetScene* s = openPlates();
    ASSERT_NE(s, nullptr);
    zlGlWidget* view = window->view();
    // Checked while the project is open, so the zeros expected later show a real change and not
    // flags that were never set.
    EXPECT_EQ(view->mouseClicksActive, 1);
    EXPECT_EQ(view->mouseMovesActive, 1);
    int picks = 0;
    // One lambda serves the three signals that carry an int. clickGeo passes two vectors and needs
    // its own below, and all of them add to the same counter.
    auto count = [&picks](int) { ++picks; };
    QObject::connect(view, &zlGlWidget::selectNode, count);
    QObject::connect(view, &zlGlWidget::selectFast, count);
    QObject::connect(view, &zlGlWidget::highlightNode, count);
    QObject::connect(view, &zlGlWidget::clickGeo, [&picks](zlV3d&, zlV3d&) { ++picks; });

    // The answer is queued before the close, because the question would come up during that call.
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    ASSERT_EQ(window->scene(), nullptr);
    EXPECT_EQ(view->mouseClicksActive, 0);
    EXPECT_EQ(view->mouseMovesActive, 0);
    // The window must forget the hovered item on closing, and -1 stands for nothing hovered.
    EXPECT_EQ(view->hoveredIndex, -1);

    // A hovered index left over would otherwise go out with the right button.
    view->hoveredIndex = 10001;
    // Press and release at the same point make a plain click without a drag. The release reports
    // no button still held, as Qt does once the last one is let go.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 40), button, button, Qt::NoModifier);
        // sendEvent delivers before it returns, so any signal the event causes is already counted
        // when the test checks the counter.
        QCoreApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 40), button, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
    }
    // A move with no button held is a hover, the movement that would otherwise look for something
    // to highlight.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    // One counter for all four signals: neither the clicks, the move nor the planted hover index
    // may have caused a pick.
    EXPECT_EQ(picks, 0);
}

} // namespace
