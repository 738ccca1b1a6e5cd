// Clicks, checks and edits on the real trees of the example project, one table of cases: what
// each changes in the scene, the trees it rebuilds, the redraws, the Calculate button, the
// indicator spheres and the force histogram it opens.
#include "workspace_fixture.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/monitor_points.h"
#include "calc/stage.h"
#include "dialogs/monitor_components.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_widget.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>

namespace
{

// The item whose column-0 texts, from the top, start with the given texts; null when none.
QTreeWidgetItem* findItem(const QTreeWidget* tree, const QStringList& path)
{
    // A null item stands for the invisible root, so the first step searches the top-level rows and
    // each later step the children of the row matched before it. An empty path returns null.
    QTreeWidgetItem* item = nullptr;
    for (const QString& step : path) {
        QTreeWidgetItem* found = nullptr;
        const int n = item ? item->childCount() : tree->topLevelItemCount();
        // The first row with the prefix wins. A short step such as "Plate" would take the topmost
        // plate, so steps need enough text to tell siblings apart.
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
            if (c->text(0).startsWith(step))
                found = c;
        }
        // There is no way back to a later sibling with the same prefix: once a branch lacks the
        // next step, the search ends.
        if (!found)
            return nullptr;
        item = found;
    }
    return item;
}

// CHECK and UNCHECK only set the box, which the tree reports as a changed item. The _AND_CLICK
// forms add a mouse click on the row, for trees whose handlers listen to clicks.
enum Action { CLICK, RIGHT_CLICK, CHECK, UNCHECK, CHECK_AND_CLICK, UNCHECK_AND_CLICK, EDIT };

// An aggregate filled by position. Steps other than EDIT leave out the last two members and get
// their defaults.
struct Step {
    int tree; // 0 geometry, 1 monitor, 2 FFE, 3 hole, 4 operations, 5 best fit, 6 InitGap, 7 probe
    QStringList item;
    Action action;
    QString text = QString(); // EDIT: the new text
    // Read by EDIT alone; the check actions work on column 0.
    int column = 0;
};

} // namespace

// One fixture object serves the whole table. The functions of a case are not members, so they
// receive it as an argument and can reach only what is public here.
class Clicks : public zlWorkspaceTest
{
  public:
    // The cases of the table reach the fixture.
    using zlWindowTest::host;
    using zlWindowTest::window;
    using zlWorkspaceTest::click;
    using zlWorkspaceTest::s;
    using zlWorkspaceTest::work;

    // The order of the array is the numbering that Step::tree uses, so a new tree goes at the end.
    // The index is not checked and must lie in 0 to 7.
    QTreeWidget* tree(int i) const
    {
        QTreeWidget* trees[] = {work->m_treeGeometry, work->m_treeMonitor,   work->m_treeFFE,
                                work->m_treeHole,     work->m_treeOperation, work->m_treeBestFit,
                                work->m_treeInitGap,  work->m_treeProbe};
        return trees[i];
    }

    // Runs a step on the shown tree; false when the item is missing.
    bool run(const Step& step)
    {
        QTreeWidget* t = tree(step.tree);
        showTree(t);
        // Looked up again for every step, because a handler may rebuild its tree and delete the
        // items an earlier step used.
        QTreeWidgetItem* item = findItem(t, step.item);
        if (!item)
            return false;
        switch (step.action) {
        case CLICK:
            click(t, item);
            break;
        case RIGHT_CLICK:
            click(t, item, Qt::RightButton);
            break;
        case CHECK:
        case UNCHECK:
            // Setting the state a plain item already has emits no signal, so a step reaches the
            // handler only when it really changes the box.
            item->setCheckState(0, step.action == CHECK ? Qt::Checked : Qt::Unchecked);
            break;
        case CHECK_AND_CLICK:
        case UNCHECK_AND_CLICK:
            // A click on the box: the tree toggles it, then reports the click.
            item->setCheckState(0, step.action == CHECK_AND_CLICK ? Qt::Checked : Qt::Unchecked);
            click(t, item);
            break;
        case EDIT:
            // Writes the text straight into the item without opening an editor; the tree reports
            // it as a changed item in that column.
            item->setText(step.column, step.text);
            break;
        }
        // Lets events posted by the handlers run before the caller compares redraw counts and
        // scene state.
        QApplication::processEvents();
        return true;
    }

    // One best-fit point A at (1, 2, 3) with gap 0.5 and one extra node X at (4, 5, 6) with gap
    // 0.75 for the slot part 1, shown.
    void showBestFitPoints()
    {
        // Both counts must add up to the size of bestFitPoints: the stencil nodes come first and
        // the extra nodes after them, so "Extra node 0" is bestFitPoints[1] here. The tree is
        // built last, from the finished data.
        s->slotParts = {1};
        s->numStencilNodes = 1;
        s->numAddNodes = 1;
        s->bestFitPoints = {zlPoint("A", 1.0f, 2.0f, 3.0f, 0.5f), zlPoint("X", 4.0f, 5.0f, 6.0f, 0.75f)};
        s->showBestFitPoints = true;
        work->buildBestFitTree();
    }

    // The sphere of an indicator list: colour, radius and place.
    static void expectSphere(const zlGlGeo* geo, const QColor& colour, float radius, const zlV3d& at)
    {
        // The fatal check below leaves only this helper. The calling case runs on, so it must not
        // rely on the sphere having been found.
        const auto* sphere = dynamic_cast<const zlGlSphere*>(geo);
        ASSERT_TRUE(sphere);
        // The sphere keeps its colour as fractions of 1, so 240 is held as about 0.941. Converting
        // back lets the cases state colours in the usual 0 to 255.
        EXPECT_EQ(QColor::fromRgbF(sphere->color[0], sphere->color[1], sphere->color[2]), colour);
        EXPECT_FLOAT_EQ(sphere->radius, radius);
        EXPECT_EQ(sphere->slices, 16);
        // Elements 12 to 14 of a column-major 4 x 4 matrix are its translation, which is the
        // centre of the sphere.
        EXPECT_EQ(sphere->modelMatrix.m[12], at.x);
        EXPECT_EQ(sphere->modelMatrix.m[13], at.y);
        EXPECT_EQ(sphere->modelMatrix.m[14], at.z);
    }
};

// Opens the project afresh for each row of the table, applies the row's preparation, counts the
// redraws over its steps and only then calls its expectations. A new case needs just a new row.
TEST_F(Clicks, HandlersOnTheRealTrees)
{
    struct Case {
        const char* name;
        // Runs after the project is open but before the redraw count is taken, so redraws it
        // causes are not charged to the steps.
        std::function<void(Clicks&)> prepare; // may be empty
        QVector<Step> steps;
        // A negative number skips the comparison.
        int redraws; // redraws of the steps
        // Runs after the redraws have been compared, so it may go on clicking and editing without
        // upsetting the count.
        std::function<void(Clicks&)> expect;
        QString histogram = QString(); // the title of the histogram opened, empty for none
    };
    // One set of options for every case: the second net supplies "Multinet_1", the monitor option
    // the monitor point rows.
    zlExampleOptions twoNetsAndMonitor;
    twoNetsAndMonitor.twoNets = true;
    twoNetsAndMonitor.monitor = true;

    const Case cases[] = {
        {"one net shown at a time",
         {},
         {{0, {"Calculation nets", "Multinet_1"}, CHECK}, {0, {"Calculation nets", "Base net"}, CHECK}},
         -1,
         [](Clicks& t) {
             // Checking "Base net" as the second step has to clear "Multinet_1", as at most one
             // net is shown. Net 0 is the base net, and -1 means that none is shown.
             EXPECT_EQ(t.s->shownNet, 0);
             EXPECT_EQ(findItem(t.tree(0), {"Calculation nets", "Multinet_1"})->checkState(0), Qt::Unchecked);
             findItem(t.tree(0), {"Calculation nets", "Base net"})->setCheckState(0, Qt::Unchecked);
             EXPECT_EQ(t.s->shownNet, -1);
         }},
        {"a hidden part disables its neighbours, whose changes then do nothing",
         {},
         {{0, {"Parts", "Plate0"}, UNCHECK}, {0, {"Parts", "Plate0", "Plate1"}, UNCHECK}},
         1,
         [](Clicks& t) {
             EXPECT_FALSE(t.s->partVisible[0]);
             // Being disabled stops the user but not setCheckState, so the second step still
             // changes the box. That the handler ignores it shows in the neighbour list, still
             // {1}, and in one redraw instead of two.
             EXPECT_TRUE(findItem(t.tree(0), {"Parts", "Plate0", "Plate1"})->isDisabled());
             EXPECT_EQ(t.s->partItems[0].keys, std::vector<int32_t>{1});
         }},
        {"a neighbour unchecked and checked again",
         {},
         {{0, {"Parts", "Plate0", "Plate1"}, UNCHECK}},
         1,
         [](Clicks& t) {
             EXPECT_TRUE(t.s->partItems[0].keys.empty());
             // The pair is listed under both parts. This goes in from the side of Plate1, whose
             // list names its neighbour by index, here part 0.
             findItem(t.tree(0), {"Parts", "Plate1", "Plate0"})->setCheckState(0, Qt::Checked);
             EXPECT_EQ(t.s->partItems[1].keys, std::vector<int32_t>{0});
         }},
        {"rendering options",
         {},
         {{0, {"Rendering options", "Lines"}, CHECK},
          {0, {"Rendering options", "Nodes"}, CHECK},
          {0, {"Directional rose"}, UNCHECK},
          {0, {"Coordinate grid"}, CHECK},
          {0, {"Projected points"}, CHECK}},
         5,
         [](Clicks& t) {
             // 6 is 2 | 4, so both bits must be set, whatever the other bits hold.
             EXPECT_EQ(t.s->displayFlags & 6, 6);
             EXPECT_EQ(t.window->view()->showAxesGizmo, 0);
             EXPECT_EQ(t.window->view()->axesGizmoActive, 0);
             EXPECT_TRUE(t.s->showCoordinateGrid);
             EXPECT_TRUE(t.s->showProjectedPoints);
         }},
        {"monitor points unchecked together, a kind hidden",
         {},
         {{1, {"Monitor points"}, UNCHECK}, {1, {"MP_2D"}, UNCHECK}},
         3, // each of the two point items unchecked redraws, the "Monitor points" item itself not
         [](Clicks& t) {
             EXPECT_FALSE(t.window->monitorPointChecked(0));
             EXPECT_FALSE(t.window->monitorPointChecked(1));
             // The kind flags are indexed by dimension: hiding MP_2D clears entry 2 and leaves
             // entry 1 as it was. Its redraw is the third one counted, after those of the two
             // points.
             EXPECT_FALSE(t.s->monitorKindVisible[2]);
             EXPECT_TRUE(t.s->monitorKindVisible[1]);
         }},
        {"a monitor point highlighted alone",
         {},
         {{1, {"Monitor points", "Plate1Centre"}, CLICK}},
         1,
         [](Clicks& t) {
             EXPECT_EQ(t.s->monitorPoints.at(0)->selected, 0);
             EXPECT_EQ(t.s->monitorPoints.at(1)->selected, 1);
             // A click on a kind row, which stands for no single point, drops the highlight. The
             // result of run() is not looked at here, so a missing row would show only through the
             // next expectation.
             t.run({1, {"MP_NODE"}, CLICK});
             EXPECT_EQ(t.s->monitorPoints.at(1)->selected, 0);
         }},
        {"fixture visibility and colouring",
         {},
         {{2, {"Inlay FFE", "Fasteners visible"}, UNCHECK_AND_CLICK},
          {2, {"Color by", "Diameter"}, CHECK_AND_CLICK},
          {2, {"ExampleFastener"}, UNCHECK_AND_CLICK}},
         3,
         [](Clicks& t) {
             EXPECT_FALSE(t.s->typeVisible[zlTermFastener]);
             EXPECT_TRUE(t.s->fastenerColorByDiameter);
             // The colour choices exclude each other: while one is checked its siblings are
             // disabled, so changing over means unchecking the first.
             EXPECT_TRUE(findItem(t.tree(2), {"Color by", "Tension"})->isDisabled());
             EXPECT_FALSE(t.s->fastenerLibrary.findByName("ExampleFastener")->shown);
         }},
        {"hole colour modes",
         {},
         {{3, {"Color by", "Initial eccentricity"}, CHECK_AND_CLICK}},
         1,
         [](Clicks& t) {
             EXPECT_EQ(t.s->holeColorMode, 1);
             EXPECT_TRUE(findItem(t.tree(3), {"Color by", "Residual"})->isDisabled());
             EXPECT_TRUE(findItem(t.tree(3), {"Color by", "Initial tangential"})->isDisabled());
             t.run({3, {"Color by", "Initial eccentricity"}, UNCHECK_AND_CLICK});
             // With no box checked the mode is 3, not 0, and the sibling rows can be chosen again.
             EXPECT_EQ(t.s->holeColorMode, 3);
             EXPECT_FALSE(findItem(t.tree(3), {"Color by", "Residual"})->isDisabled());
         }},
        {"a hole item focuses its hole, a group hides its holes",
         {},
         {{3, {"Diameter = 3.2", "Hole02"}, CLICK}, {3, {"Diameter = 3.2"}, UNCHECK_AND_CLICK}},
         2,
         [](Clicks& t) {
             // The group click clears the focus the hole click set.
             EXPECT_FALSE(t.s->hole(2)->treePicked);
             // Hole 0 belongs to the 3.2 group, so unchecking the group clears its flag even
             // though only the group row was touched.
             EXPECT_EQ(t.s->holeFlags.at(0), 0);
             t.run({3, {"Diameter = 3.2", "Hole03"}, CLICK});
             // Focus is exclusive: of the five holes only the one clicked last may be marked.
             for (int h = 0; h < 5; ++h)
                 EXPECT_EQ(t.s->hole(h)->treePicked, h == 3) << h;
         }},
        {"a right click on a fastener opens its hole's force histogram",
         {},
         {{2, {"ExampleFastener", "Hole02"}, RIGHT_CLICK}},
         1,
         {},
         "Distribution of forces in fastener #2 (Hole#2)"},
        {"a right click on a group or a visibility item opens nothing",
         {},
         {{2, {"ExampleFastener"}, RIGHT_CLICK}, {2, {"Inlay FFE", "Fasteners visible"}, RIGHT_CLICK}},
         1, // the group has no parent: no redraw
         {}},
        {"fastener identifiers above 200000 act as fastener items",
         [](Clicks& t) {
             // Adds F1 to F19 behind the existing fastener, enough entries to push the row
             // identifiers of the last one past 200000.
             for (int k = 1; k < 20; ++k)
                 t.s->fastenerLibrary.addNew(zlTermFastener)->name = QString("F%1").arg(k);
             // Only a fastener in use gives a hole row, so the term in hole 3 takes the name F19.
             // The tree must be rebuilt afterwards to show it.
             t.s->currentStageObject()->termAt(3)->name = "F19";
             t.work->buildFastenerTree();
         },
         {{2, {"F19", "Hole03"}, CLICK}, {2, {"F19", "Hole03"}, RIGHT_CLICK}},
         2,
         [](Clicks& t) {
             EXPECT_EQ(findItem(t.tree(2), {"F19", "Hole03"})->data(0, Qt::UserRole).toInt(), 200003);
             // Unlike a click in the hole tree, one on a fastener row redraws without giving any
             // hole the focus.
             for (int h = 0; h < 5; ++h)
                 EXPECT_FALSE(t.s->hole(h)->treePicked);
         },
         "Distribution of forces in fastener #3 (Hole#3)"},
        {"the external load of a stage that is not current",
         [](Clicks& t) {
             // The copy lands at index 1 and stage 0 stays current, so the click below addresses a
             // stage other than the current one.
             t.s->copyStage(0);
             t.s->stages.at(1)->name = "Copy";
             t.work->buildStageTree();
             // Drops the reports made while preparing, so that the list checked later holds those
             // of the click alone.
             t.host->calculateStates.clear();
         },
         {{4, {"Copy", "External load"}, CLICK}},
         0,
         [](Clicks& t) {
             EXPECT_TRUE(t.s->stages.at(1)->externalLoad);
             EXPECT_FALSE(t.s->stages.at(0)->externalLoad);
             EXPECT_EQ(t.s->currentStage, 0);
             // Exactly one report is expected; a second one for the same click would fail here.
             EXPECT_EQ(t.host->calculateStates, QList<int>{zlCALC_NEEDED});
             EXPECT_TRUE(t.s->calculationNeeded);
             // Rebuilt: the row shows the flag.
             EXPECT_EQ(findItem(t.tree(4), {"Copy", "External load"})->checkState(0), Qt::Checked);
         }},
        {"a part row whose name holds \"load\" leaves the external load alone",
         [](Clicks& t) {
             t.s->project.partNames[0] = "Payload_skin";
             t.s->stages.at(0)->name = "First";
             t.work->buildStageTree();
             t.s->setCalculationNeeded(false);
             // Cleared after setCalculationNeeded, so that a report made by that call is not taken
             // for one of the click.
             t.host->calculateStates.clear();
         },
         {{4, {"First", "Payload_skin"}, CLICK}},
         0,
         [](Clicks& t) {
             EXPECT_FALSE(t.s->stages.at(0)->externalLoad);
             EXPECT_TRUE(t.host->calculateStates.isEmpty());
             EXPECT_FALSE(t.s->calculationNeeded);
             EXPECT_EQ(findItem(t.tree(4), {"First", "External load"})->checkState(0), Qt::Unchecked);
         }},
        {"a stage row makes its stage current",
         [](Clicks& t) {
             t.s->copyStage(0);
             t.s->stages.at(1)->name = "Copy";
             // Emptying the copy makes the two stages differ, so the fastener tree shows which of
             // them it was built from.
             t.s->stages.at(1)->clearTerms();
             t.work->buildStageTree();
         },
         {{4, {"Copy"}, CLICK}},
         1,
         [](Clicks& t) {
             EXPECT_EQ(t.s->currentStage, 1);
             EXPECT_TRUE(findItem(t.tree(4), {"Copy"})->isSelected());
             // The fastener tree now shows the empty stage.
             EXPECT_FALSE(findItem(t.tree(2), {"ExampleFastener"}));
         }},
        {"best fit: a gap value that is no number is put back, a number is stored",
         [](Clicks& t) { t.showBestFitPoints(); },
         {{5, {"Modify gap", "Extra node 0", "gap value"}, EDIT, "abc", 1}},
         0,
         [](Clicks& t) {
             QTreeWidgetItem* gap = findItem(t.tree(5), {"Modify gap", "Extra node 0", "gap value"});
             // Text that does not parse is replaced by the stored value, so the row reads 0.75
             // again and the data never sees "abc".
             EXPECT_EQ(gap->text(1), QString("0.75"));
             gap->setText(1, "0.25");
             // The extra node follows the single stencil node, so its row writes entry 1. Entry 0
             // must keep its 0.5.
             EXPECT_EQ(t.s->bestFitPoints.at(1).value, 0.25f);
             EXPECT_EQ(t.s->bestFitPoints.at(0).value, 0.5f);
         }},
        {"best fit: a point and an extra node shown by spheres",
         [](Clicks& t) {
             t.s->ballScale = 2.0f;
             t.showBestFitPoints();
             // Rows inside a collapsed branch have no rectangle in the view, so the branches are
             // opened before a click is aimed at one.
             t.work->m_treeBestFit->expandAll();
         },
         {{5, {"Show BestFit", "BF point 0"}, CLICK}},
         0,
         [](Clicks& t) {
             ASSERT_EQ(t.s->markers.size(), 1);
             // Scene axes are the model axes turned by one place: x takes the model's y, y its z
             // and z its x. Point A at (1, 2, 3) is therefore drawn at (2, 3, 1).
             expectSphere(t.s->markers.at(0), QColor(240, 120, 60), 8.0f, zlV3d(2.0f, 3.0f, 1.0f));
             t.run({5, {"Modify gap", "Extra node 0"}, CLICK});
             // Still one marker: the second click replaces the sphere of the first and does not
             // add to it.
             ASSERT_EQ(t.s->markers.size(), 1);
             expectSphere(t.s->markers.at(0), QColor(60, 120, 240), 6.0f, zlV3d(5.0f, 6.0f, 4.0f));
         }},
        {"a master edit recomputes the slaves, a slave edit nothing",
         [](Clicks& t) {
             // Slaves on the line of the two masters at 0.2 and 0.8 of the way.
             zlAddStgSet(*t.s, 0, 1,
                         {zlPoint("M1", 0, 0, 0, 1.0f), zlPoint("M2", 10, 0, 0, 2.0f),
                          zlPoint("S1", 2, 5, 0, 0.0f), zlPoint("S2", 8, 5, 0, 0.0f)},
                         2, {1, 2});
             t.work->buildInitGapTree();
         },
         {{6, {"Plate0 and Plate1", "Master points", "M1"}, EDIT, "3", 1}},
         3, // the edit, and each slave row whose shown value is rewritten
         [](Clicks& t) {
             // The set was added last, so back() finds it whatever sets the project brought along.
             const zlStgPointSet& set = *t.s->stgPointSets.back();
             EXPECT_EQ(set.masterPoint(0).value, 3.0f);
             // 0.8 * 3 + 0.2 * 2 and 0.2 * 3 + 0.8 * 2.
             EXPECT_EQ(findItem(t.tree(6), {"Plate0 and Plate1", "Slave points", "S1"})->text(1),
                       QString("2.8"));
             EXPECT_EQ(findItem(t.tree(6), {"Plate0 and Plate1", "Slave points", "S2"})->text(1),
                       QString("2.2"));
             // Typing into a slave overrides its own value only: S1 becomes 7 while S2 keeps the
             // 2.2 computed from the masters.
             findItem(t.tree(6), {"Plate0 and Plate1", "Slave points", "S1"})->setText(1, "7");
             EXPECT_EQ(set.slavePoint(0).value, 7.0f);
             EXPECT_FLOAT_EQ(set.slavePoint(1).value, 2.2f);
             // Column 0 holds the name and column 1 the value, so the edited column decides what
             // is stored.
             findItem(t.tree(6), {"Plate0 and Plate1", "Master points", "M2"})->setText(0, "Renamed");
             EXPECT_EQ(set.masterPoint(1).name, QString("Renamed"));
         }},
        {"a master point of a shown set gets a sphere, of a hidden set none",
         [](Clicks& t) {
             t.s->stgBallScale = 10.0f;
             zlAddStgSet(*t.s, 0, 1, {zlPoint("M1", 1, 2, 3, 1.0f)}, 1);
             zlAddStgSet(*t.s, 0, 1, {zlPoint("H1", 4, 5, 6, 1.0f)}, 1);
             // Hides the set of H1, which was added last. The flag is set before the tree is built
             // and the row clicked.
             t.s->stgPointSetVisible.back() = 0;
             t.work->buildInitGapTree();
             t.work->m_treeInitGap->expandAll();
         },
         {{6, {"Plate0 and Plate1", "Master points", "M1"}, CLICK}},
         1,
         [](Clicks& t) {
             ASSERT_EQ(t.s->stgMarkers.size(), 1u);
             expectSphere(t.s->stgMarkers.at(0), QColor(60, 120, 240), 11.0f, zlV3d(2.0f, 3.0f, 1.0f));
             const int before = t.work->redrawCount;
             // Reached by position, as both sets carry the caption "Plate0 and Plate1" and
             // findItem would stop at the first. The path is second set, master group, first
             // point.
             QTreeWidgetItem* hidden = t.work->m_treeInitGap->topLevelItem(1)->child(0)->child(0);
             t.click(t.work->m_treeInitGap, hidden);
             // The one sphere left is that of M1: clicking a hidden set neither adds a marker, nor
             // clears the old one, nor redraws.
             EXPECT_EQ(t.s->stgMarkers.size(), 1u);
             EXPECT_EQ(t.work->redrawCount, before);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous window and its host first, so that no check, focus, message or stage
        // carries over into the next case.
        host.reset();
        window.reset();
        open(twoNetsAndMonitor);
        // A fatal failure inside open() returns only from open(), so it has to be asked for here
        // before work and s are used.
        if (HasFatalFailure())
            return;
        // Every hole has a force file of three values.
        QDir().mkpath(temp.path() + "/project/gaps_TEST/Forces_histograms");
        for (int h = 0; h < 5; ++h) {
            QFile f(temp.path() +
                    QString("/project/gaps_TEST/Forces_histograms/forces_in_hole_%1.txt").arg(h));
            // The file is closed, and its content written out, when f goes out of scope at the end
            // of each pass, before any step can read it.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1.5\t2 3");
        }
        if (c.prepare)
            c.prepare(*this);
        // Declared before the driver, whose callback holds a reference to it, so it is destroyed
        // after the driver.
        QStringList titles;
        std::unique_ptr<zlModalDriver> driver;
        if (!c.histogram.isEmpty()) {
            // A modal dialog blocks the step that opens it until it is closed. The driver must
            // therefore be armed beforehand; it notes the title and rejects the dialog so that
            // run() can return.
            driver = std::make_unique<zlModalDriver>();
            driver->then([&titles](QWidget* w) {
                titles << w->windowTitle();
                static_cast<QDialog*>(w)->reject();
            });
        }
        const int before = work->redrawCount;
        for (const Step& step : c.steps) {
            // A missing row ends the whole test, not just this case, since later steps would act
            // on a state that was never reached.
            ASSERT_TRUE(run(step)) << step.item.join("/").toStdString();
        }
        if (c.redraws >= 0) {
            EXPECT_EQ(work->redrawCount - before, c.redraws);
        }
        if (c.expect)
            c.expect(*this);
        // Released before the titles are compared, so its callback can add nothing more.
        driver.reset();
        // Compares the whole list: a case with a histogram must open exactly one, with this title.
        EXPECT_EQ(titles, c.histogram.isEmpty() ? QStringList() : QStringList{c.histogram});
    }
}

// One check box can stand for several components, so the lookup has to map a component to its
// entry before it reads the box.
TEST_F(Clicks, MonitorComponentCheckedReadsTheEntryOfTheComponent)
{
    zlExampleOptions o;
    o.monitor = true;
    open(o);
    // Kind 1 is the second top-level row. Its first two children are not component entries, so
    // entry 9 is child 2 + 9 = 11.
    QTreeWidgetItem* solid = work->m_treeMonitor->topLevelItem(1);
    // Entry 9 of the 3D kind covers components 9, 10 and 11.
    solid->child(2 + 9)->setCheckState(0, Qt::Checked);
    for (int component : {9, 10, 11})
        EXPECT_TRUE(zlMonitorComponentChecked(1, component)) << component;
    // 8 and 12 lie just outside the range of the checked entry and show that it does not spill
    // over to its neighbours.
    EXPECT_FALSE(zlMonitorComponentChecked(1, 8));
    EXPECT_FALSE(zlMonitorComponentChecked(1, 12));
    // For kind 0 the test touches no box: component 6 is checked and 5 unchecked as the tree was
    // built.
    EXPECT_TRUE(zlMonitorComponentChecked(0, 6));
    EXPECT_FALSE(zlMonitorComponentChecked(0, 5));
    // A component number beyond the entries answers false.
    EXPECT_FALSE(zlMonitorComponentChecked(1, 40));
    EXPECT_TRUE(window->monitorComponentChecked(1, 10));
    // Once the trees are cleared no item answers, and nothing reads a deleted one.
    work->clearTrees();
    EXPECT_FALSE(zlMonitorComponentChecked(1, 10));
    EXPECT_FALSE(window->monitorPointChecked(0));
    EXPECT_FALSE(window->monitorItemChecked(0, 0));
    // These two calls carry no expectation: on cleared trees they only have to return.
    work->updateMonitorValues();
    work->invertMonitorPointChecks();
}
