// The trees the builders fill from the example project and its variants, compared as text dumps
// with what the example holds: two plates of 5 x 5 nodes (50 nodes a net), five holes Hole00 ...
// Hole04 of size 3.2 on the middle row, each with an "ExampleFastener" of force 1000.
#include "workspace_fixture.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "dialogs/monitor_components.h"

#include <gtest/gtest.h>

namespace
{

// Joins a dump into one string, so that a failed comparison shows both trees line by line.
std::string text(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The first items of the FFE tree: the visibility items, all shown, and "Color by".
const QStringList kInlayFFE = {"Inlay FFE | #0 | SCN", "  Fasteners visible | #1 | CN | [x]",
                               "  Rivets visible | #0 | CN | [x]", "  Drills visible | #4 | CN | [x]",
                               "Color by | #10 | SCN"};

} // namespace

class Builders : public zlWorkspaceTest
{
};

// No builder is called in this test: the trees are compared as opening the project leaves them. In
// a dumped line the indentation is the depth, "#" precedes the item's number, the letters are its
// flags and the brackets its check state; N is absent where an item is disabled.
TEST_F(Builders, ExampleProjectWithMonitorPointsAndTwoNets)
{
    zlExampleOptions o;
    // Monitor points fill the monitor tree and enable its tab, and the second net adds the
    // "Multinet_1" line.
    o.monitor = true;
    o.twoNets = true;
    open(o);

    // Part 0 shows its first neighbour (checked); the other neighbour items start unchecked.
    EXPECT_EQ(text(zlDumpTree(work->m_treeGeometry)), text({
                                                          "Parts | SN | icon",
                                                          "  Plate0 | SCN | [x] | icon",
                                                          "    Plate1 | SCN | [x] | icon",
                                                          "  Plate1 | SCN | [x] | icon",
                                                          "    Plate0 | SCN | [ ] | icon",
                                                          "Calculation nets | SN | icon",
                                                          "  Base net 50 nodes | SCN | [ ] | icon",
                                                          "  Multinet_1 50 nodes | SCN | [ ] | icon",
                                                          "Rendering options | SN | icon",
                                                          "  Lines | SCN | [ ] | icon",
                                                          "  Nodes | SCN | [ ] | icon",
                                                          "Directional rose | SCN | [x] | icon",
                                                          "Coordinate grid | SCN | [ ] | icon",
                                                          "Projected points | SCN | [ ] | icon",
                                                      }));
    EXPECT_EQ(work->m_treeGeometry->headerItem()->text(0), QString("ZELT Model"));
    // The one neighbour item under Plate0 stands for part 1, the other plate.
    EXPECT_EQ(s->partItems[0].keys, std::vector<int32_t>{1});

    // The group has number 10000 and its rows count up from the same number, so the group and its
    // first row share it. The second test shows how the numbers move for a later library entry.
    EXPECT_EQ(text(zlDumpTree(work->m_treeFFE)),
              text(kInlayFFE + QStringList{
                                   "  Diameter | #11 | CN | [ ]",
                                   "  Tension | #12 | CN | [ ]",
                                   "ExampleFastener | #10000 | SCN | [x] | icon",
                                   "  Hole00, F = 1000 daN, D = 3.2 mm | #10000 | SCN | icon",
                                   "  Hole01, F = 1000 daN, D = 3.2 mm | #10001 | SCN | icon",
                                   "  Hole02, F = 1000 daN, D = 3.2 mm | #10002 | SCN | icon",
                                   "  Hole03, F = 1000 daN, D = 3.2 mm | #10003 | SCN | icon",
                                   "  Hole04, F = 1000 daN, D = 3.2 mm | #10004 | SCN | icon",
                               }));
    // The diameter group and its first hole share number 200000 in the same way, and the other
    // holes count up from there.
    EXPECT_EQ(text(zlDumpTree(work->m_treeHole)), text({
                                                      "Inlay Hole | #0 | SCN",
                                                      "  Holes visible | #5 | CN | [x]",
                                                      "Color by | #10 | SCN",
                                                      "  Residual eccentricity | #21 | CN | [ ]",
                                                      "  Initial eccentricity | #22 | CN | [ ]",
                                                      "  Initial tangential gap | #23 | CN | [ ]",
                                                      "Diameter = 3.2 | #200000 | SCN | [x]",
                                                      "  Hole00, D = 3.2 mm | #200000 | SCN | icon",
                                                      "  Hole01, D = 3.2 mm | #200001 | SCN | icon",
                                                      "  Hole02, D = 3.2 mm | #200002 | SCN | icon",
                                                      "  Hole03, D = 3.2 mm | #200003 | SCN | icon",
                                                      "  Hole04, D = 3.2 mm | #200004 | SCN | icon",
                                                  }));
    // Holes and fasteners are counted on separate lines that carry the same number, 1000, so the
    // number alone does not tell these two lines apart.
    EXPECT_EQ(text(zlDumpTree(work->m_treeOperation)), text({
                                                           "Initial stage | #0 | SN",
                                                           "  Plate0 | included in computations | #0 | N",
                                                           "  Plate1 | included in computations | #100 | N",
                                                           "  Number of holes | 5 | #1000 | N",
                                                           "  Number of fasteners | 5 | #1000 | N",
                                                           "  Number of drills | 0 | #2000 | N",
                                                           "  Number of rivets | 0 | #3000 | N",
                                                           "  External load | No load | #4000 | N | [ ]",
                                                       }));
    // The only stage is selected from the start, without a click.
    EXPECT_TRUE(work->m_treeOperation->topLevelItem(0)->isSelected());
    // The example has no clamps or probes, so these two trees hold just their visibility items.
    EXPECT_EQ(text(zlDumpTree(work->m_treeClamp)),
              text({"Inlay Clamps | #0 | SCN", "  Clamps visible | #2 | CN | [x]"}));
    EXPECT_EQ(text(zlDumpTree(work->m_treeProbe)),
              text({"Inlay Probe | #0 | SCN", "  Probes visible | #3 | CN | [x]"}));
    EXPECT_EQ(work->m_treeBestFit->topLevelItemCount(), 0); // no best-fit parts
    // Tab 7 is the Monitor tab, enabled here because the project has monitor points.
    EXPECT_TRUE(work->tabs()->isTabEnabled(7));
    // Two marks of finished trees are checked, one kept by the work area and one by the scene.
    EXPECT_TRUE(work->m_treesReady);
    EXPECT_TRUE(s->treesBuilt);

    // The monitor tree: per kind "Name", "Position" and the component items (12 for nodes, 28
    // for 3D, of which six stand for three components each); then the points of the example,
    // one node point per plate at (30, 30, 0).
    const QTreeWidget* m = work->m_treeMonitor;
    // Six kinds and the "Monitor points" item. This is an assertion that ends the test, because
    // the checks below index into these items.
    ASSERT_EQ(m->topLevelItemCount(), 7);
    // The 28 items of the 3D kind cover 40 components: 22 items stand for one each and six for
    // three each, 22 + 18 = 40.
    const int componentItems[6] = {12, 28, 28, 4, 10, 8};
    const char* kinds[6] = {"MP_NODE", "MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const QTreeWidgetItem* kind = m->topLevelItem(k);
        EXPECT_EQ(zlDumpItem(kind), QString(kinds[k]) + " | SCN | [x] | icon");
        // Two more than the component items, for "Name" and "Position" in front of them; entry e
        // is therefore child 2 + e.
        ASSERT_EQ(kind->childCount(), 2 + componentItems[k]);
        EXPECT_EQ(zlDumpItem(kind->child(0)), QString("Name | SCN | [x]"));
        // "Position" starts unchecked for nodes only, while "Name" starts checked for all six
        // kinds.
        EXPECT_EQ(zlDumpItem(kind->child(1)),
                  k == 0 ? QString("Position | SCN | [ ]") : QString("Position | SCN | [x]"));
        // Starts behind "Name" and "Position". Entries 6, 7 and 8 are children 8, 9 and 10, which
        // is the range tested for the checked state.
        for (int c = 2; c < kind->childCount(); ++c) {
            // Kind 0 starts with its three reaction forces (entries 6, 7, 8) checked.
            const bool on = k == 0 && c >= 8 && c <= 10;
            EXPECT_EQ(kind->child(c)->checkState(0), on ? Qt::Checked : Qt::Unchecked) << c;
        }
    }
    // The texts at both ends of the checked range confirm that it covers the x to z reaction
    // forces.
    EXPECT_EQ(m->topLevelItem(0)->child(8)->text(0), QString("Reaction force in global x direction"));
    EXPECT_EQ(m->topLevelItem(0)->child(10)->text(0), QString("Reaction force in global z direction"));
    // The 3D vector entries carry the text of their first component without its last word.
    EXPECT_EQ(m->topLevelItem(1)->child(2 + 9)->text(0),
              zlMonitorComponentDescription(1, 9).left(zlMonitorComponentDescription(1, 9).lastIndexOf(' ')));
    // Item 9 stands for components 9, 10 and 11, so item 10 begins at component 12.
    EXPECT_EQ(
        m->topLevelItem(1)->child(2 + 10)->text(0),
        zlMonitorComponentDescription(1, 12).left(zlMonitorComponentDescription(1, 12).lastIndexOf(' ')));
    // Items 9 to 11 take up components 9 to 17, so item 12 is component 18. It stands for that
    // component alone and keeps the whole text.
    EXPECT_EQ(m->topLevelItem(1)->child(2 + 12)->text(0), zlMonitorComponentDescription(1, 18));
    // The last item, 27, is component 39: the six items of three components each put it 6 * 2 = 12
    // ahead.
    EXPECT_EQ(m->topLevelItem(1)->child(2 + 27)->text(0), zlMonitorComponentDescription(1, 39));

    const QTreeWidgetItem* points = m->topLevelItem(6);
    EXPECT_EQ(zlDumpItem(points), QString("Monitor points | CN | [x]"));
    EXPECT_TRUE(points->isExpanded());
    // One point per plate; the first is then checked in full.
    ASSERT_EQ(points->childCount(), 2);
    const QTreeWidgetItem* p0 = points->child(0);
    EXPECT_EQ(zlDumpItem(p0), QString("Plate0Centre | CN | [x] | icon"));
    // Name, type and position come first, then one line for each of the twelve node components.
    ASSERT_EQ(p0->childCount(), 3 + 12);
    EXPECT_EQ(zlDumpItem(p0->child(0)), QString("Name | Plate0Centre | N"));
    EXPECT_EQ(zlDumpItem(p0->child(1)), QString("Type | MP_NODE | N"));
    EXPECT_EQ(zlDumpItem(p0->child(2)), QString("Position | ( 30 30 0 ) | N"));
    // The expected text is made from the values the scene holds, with eight decimals, so the check
    // is that each value stands on its own line and in this format.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(p0->child(3 + c)->text(1), QString::number(s->monitorPoints.at(0)->values[c], 'f', 8));
}

// Variants of the project's state, each rebuilt by its builder.
TEST_F(Builders, VariantsOfTheScene)
{
    open(zlExampleOptions());
    // Without monitor points the Monitor tab is off.
    EXPECT_FALSE(work->tabs()->isTabEnabled(7));

    {
        SCOPED_TRACE("library groups");
        // Entry 1 has no fastener: no group, but entry 2's group is still 10002. Rivets and drills
        // get visibility items only.
        s->fastenerLibrary.addNew(zlTermFastener)->name = "Unused";
        s->fastenerLibrary.addNew(zlTermFastener)->name = "Other";
        zlStage* stage = s->currentStageObject();
        // A fastener is put into a group by its name, so renaming this one, the fastener in
        // Hole04, moves it from "ExampleFastener" to "Other".
        stage->termAt(4)->name = "Other";
        auto* f = dynamic_cast<zlFixtureTerm*>(stage->termAt(4));
        // Force and diameter differ from those of the other fasteners, so the row shows whether
        // the text is taken from the fastener itself and how a fraction is written.
        f->forceN = 12.5f;
        f->diameter = 4.0f;
        zlThroughConnectionTerm* rivet = zlCreateTerm(zlTermRivet);
        // The rivet has the name of a library group too, and must still not appear under it.
        rivet->name = "Other";
        stage->addTerm(rivet);
        stage->addTerm(zlCreateTerm(zlTermDrill));
        // Checks "Tension" and disables "Diameter", so that the two colourings are not on
        // together.
        s->fastenerColorByTension = true;
        work->buildFastenerTree();
        // The group's number is 10000 plus the library entry, its rows start at 10000 * (entry +
        // 1). For entry 2 that gives 10002 for the group and 30000 + 4 = 30004 for the fastener at
        // position 4 of the stage.
        EXPECT_EQ(text(zlDumpTree(work->m_treeFFE)),
                  text(kInlayFFE + QStringList{
                                       "  Diameter | #11 | C | [ ]", // disabled while coloured by tension
                                       "  Tension | #12 | CN | [x]",
                                       "ExampleFastener | #10000 | SCN | [x] | icon",
                                       "  Hole00, F = 1000 daN, D = 3.2 mm | #10000 | SCN | icon",
                                       "  Hole01, F = 1000 daN, D = 3.2 mm | #10001 | SCN | icon",
                                       "  Hole02, F = 1000 daN, D = 3.2 mm | #10002 | SCN | icon",
                                       "  Hole03, F = 1000 daN, D = 3.2 mm | #10003 | SCN | icon",
                                       "Other | #10002 | SCN | [x] | icon",
                                       "  Hole04, F = 12.5 daN, D = 4 mm | #30004 | SCN | icon",
                                   }));
        // With an empty name the tree falls back to "Stage#" and the stage's index.
        s->stages.at(0)->name.clear();
        // With the flag, a gravity file name and a vector set, the load line is checked and shows
        // the three components instead of "No load".
        s->stages.at(0)->externalLoad = true;
        s->stages.at(0)->setGravityFileName("gravity.txt");
        s->stages.at(0)->gravity = zlV3d(1.0f, -9.81f, 0.0f);
        work->buildStageTree();
        // The rivet and the drill from above raise their own counts to 1, and the number of
        // fasteners stays 5.
        EXPECT_EQ(text(zlDumpTree(work->m_treeOperation)),
                  text({
                      "Stage#0 | #0 | SN",
                      "  Plate0 | included in computations | #0 | N",
                      "  Plate1 | included in computations | #100 | N",
                      "  Number of holes | 5 | #1000 | N",
                      "  Number of fasteners | 5 | #1000 | N",
                      "  Number of drills | 1 | #2000 | N",
                      "  Number of rivets | 1 | #3000 | N",
                      "  External load | Gravity (1; -9.81; 0) | #4000 | N | [x]",
                  }));
    }
    {
        SCOPED_TRACE("hole colour modes");
        // Rebuilds the tree and returns only the lines below "Color by", the second top-level
        // item, as the rest does not depend on the colour mode.
        auto colourItems = [&] {
            work->buildHoleTree();
            QStringList lines;
            const QTreeWidgetItem* colourBy = work->m_treeHole->topLevelItem(1);
            for (int c = 0; c < colourBy->childCount(); ++c)
                lines << zlDumpItem(colourBy->child(c));
            return text(lines);
        };
        // With no mode chosen, all three items are enabled, so that one of them can be picked.
        s->holeColorMode = zlHOLE_COLOR_NONE;
        EXPECT_EQ(colourItems(),
                  text({"Residual eccentricity | #21 | CN | [ ]", "Initial eccentricity | #22 | CN | [ ]",
                        "Initial tangential gap | #23 | CN | [ ]"}));
        // The chosen mode is checked and stays enabled, while the other two lose their N: it has
        // to be switched off before another can be picked.
        s->holeColorMode = zlHOLE_COLOR_INITIAL_ECCENTRICITY;
        EXPECT_EQ(colourItems(),
                  text({"Residual eccentricity | #21 | C | [ ]", "Initial eccentricity | #22 | CN | [x]",
                        "Initial tangential gap | #23 | C | [ ]"}));
        // The single flag of 0 unchecks the "Diameter = 3.2" group, which is top-level item 2
        // behind the visibility item and "Color by".
        s->holeFlags.assign(1, 0);
        work->buildHoleTree();
        EXPECT_EQ(work->m_treeHole->topLevelItem(2)->checkState(0), Qt::Unchecked);
    }
    {
        SCOPED_TRACE("best-fit points");
        // Two best-fit points and one extra node for the slot part 1.
        s->slotParts = {1};
        // These counts divide the one list of points set below: the first two become "BF point"
        // items, the third an extra node.
        s->numStencilNodes = 2;
        s->numAddNodes = 1;
        s->bestFitPoints = {zlPoint("A1", 1.0f, 2.0f, 3.0f, 0.5f), zlPoint("A2", 10.25f, -2.0f, 0.0f, 0.125f),
                            zlPoint("X", 4.0f, 5.0f, 6.0f, 0.75f)};
        // Node identifiers unlike the list positions show that "node ID" is not taken from the
        // index.
        s->bestFitPoints[0].node = 7;
        s->bestFitPoints[1].node = 8;
        s->bestFitPoints[2].node = 9;
        s->showBestFitPoints = true;
        work->buildBestFitTree();
        // Points are numbered 300000 plus their index in the whole list, so the extra node is 0 in
        // its group but 300002 in number. Its identifier line gives the index 2 instead of the
        // name "X". Only its gap value has the E flag, and that line carries the point's number
        // rather than 256. Coordinates have three decimals, padded to six characters.
        EXPECT_EQ(text(zlDumpTree(work->m_treeBestFit)),
                  text({
                      "Show BestFit points for Plate1 | #5 | CN | [x]",
                      "  BF point 0 | #300000 | SN",
                      "    identificator | A1 | #256 | SN",
                      "    node ID  | 7 | #256 | S",
                      "    position (x, y, z) | " + QString(" 1.000,  2.000,  3.000") + " | #256 | S",
                      "    gap value | 0.5 | #256 | S",
                      "  BF point 1 | #300001 | SN",
                      "    identificator | A2 | #256 | SN",
                      "    node ID  | 8 | #256 | S",
                      "    position (x, y, z) | 10.250, -2.000,  0.000 | #256 | S",
                      "    gap value | 0.125 | #256 | S",
                      "Modify gap for extra nodes | #0 | SCN",
                      "  Extra node 0 | #300002 | SN",
                      "    identificator |  index = 2 | #256 | SN",
                      "    node ID  | 9 | #256 | S",
                      "    position (x, y, z) |  4.000,  5.000,  6.000 | #256 | S",
                      "    gap value | 0.75 | #300002 | EN",
                  }));
    }
    {
        SCOPED_TRACE("stg point sets");
        // The first point becomes the master and the second the slave of a set between parts 0 and
        // 1.
        zlStgPointSet* set =
            zlAddStgSet(*s, 0, 1, {zlPoint("M1", 0, 0, 0, 1.23456789f), zlPoint("S1", 2, 5, 0, -100.0f)}, 1);
        // Clears the visibility of the set just added, which unchecks its "Plate0 and Plate1"
        // item.
        s->stgPointSetVisible.back() = 0;
        work->buildInitGapTree();
        // The point numbers run on from the master to the slave, 4000000 and 4000001. The value
        // 1.23456789 is shown with six significant digits, as 1.23457.
        EXPECT_EQ(text(zlDumpTree(work->m_treeInitGap)), text({
                                                             "Plate0 and Plate1 | #0 | CN | [ ]",
                                                             "  Master points | #1 | CN",
                                                             "    M1 | 1.23457 | 0 | 0 | 0 | #4000000 | SEN",
                                                             "  Slave points | #1 | CN",
                                                             "    S1 | -100 | 2 | 5 | 0 | #4000001 | SEN",
                                                         }));
        EXPECT_EQ(work->m_treeInitGap->columnCount(), 5);
        // The shown digits do not go back into the point.
        EXPECT_EQ(set->masterPoint(0).value, 1.23456789f);
    }
    {
        SCOPED_TRACE("no scene");
        window->replaceScene(nullptr);
        // Taken after the scene is gone, so the comparison below shows only what the builders do
        // to the tree.
        const QStringList before = zlDumpTree(work->m_treeFFE);
        // Without a scene each of these builders has to return and leave its tree as it is,
        // neither clearing nor refilling it.
        work->buildModelTree();
        work->buildFastenerTree();
        work->buildStageTree();
        work->buildBestFitTree();
        work->buildInitGapTree();
        work->buildHoleTree();
        work->buildProbeTree();
        EXPECT_EQ(zlDumpTree(work->m_treeFFE), before);
        // The stage tree keeps its one stage from the build above.
        EXPECT_EQ(work->m_treeOperation->topLevelItemCount(), 1);
        // A builder that returns early must not leave this flag set.
        EXPECT_FALSE(work->m_building);
    }
}
