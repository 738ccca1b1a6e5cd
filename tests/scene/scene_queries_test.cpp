// Queries of the part, assembly and sub-area records, the scene's accessors and its motion
// groups.
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "view3d/gl_shapes.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace
{

// Fills a scene's group, node and project lists by hand, without opening a project, and compares
// what its queries return. One helper appends part, assembly and sub-area records to a single
// group list, and a derived fixture preloads parts and sub-areas for the membership tests. As the
// kinds share that list, a record's position in it can differ from its own index, so expectations
// depend on the order of adding. The last tests cover the monitor points' balls and labels, with
// no GL context.
class SceneQueries : public ::testing::Test
{
  protected:
    // Appends in call order, so the position in scene.groups is the number of records already
    // there, while index counts within the kind. members names parts, but subAreas holds positions
    // in scene.groups. Nothing here links the two sides, so a test that needs both must fill both.
    zlPartGroup* add(const QString& name, int kind, int index, QVector<int> members = {},
                     QVector<int> subAreas = {}, const QString& mode = QString())
    {
        auto* g = new zlPartGroup(name);
        g->kind = kind;
        g->index = index;
        g->members = members;
        g->subAreas = subAreas;
        g->mode = mode;
        scene.groups.append(g);
        return g;
    }

    // Declared before the scene, so it is constructed first and destroyed after it.
    zlScriptedHost host;
    zlNetScene scene;
};

TEST_F(SceneQueries, NewRecord)
{
    const zlPartGroup g(QStringLiteral("P"));
    EXPECT_EQ(g.name, QStringLiteral("P"));
    // A new record has no kind yet; whoever creates one must set it, as add() does.
    EXPECT_EQ(g.kind, -1);
    EXPECT_TRUE(g.members.isEmpty() && g.subAreas.isEmpty() && g.mode.isEmpty());
    EXPECT_FALSE(g.hasLines);
}

TEST_F(SceneQueries, NamesAreExactAndFirstWins)
{
    add("Skin", zlGROUP_PART, 0);
    add("skin", zlGROUP_PART, 1);
    add("Skin", zlGROUP_PART, 2);
    // The duplicate at position 2 cannot be reached by name.
    EXPECT_EQ(scene.groupIndexByName("Skin"), 0);
    EXPECT_EQ(scene.groupIndexByName("skin"), 1);
    EXPECT_EQ(scene.groupIndexByName("SKIN"), -1);
    EXPECT_EQ(scene.groupByName("Skin"), scene.groups[0]);
    EXPECT_EQ(scene.groupByName("Rib"), nullptr);
}

TEST_F(SceneQueries, BodyCount)
{
    // Parts A, B, C; an assembly of A and B; C fixed: A and B count 2, the assembly -1, C 0.
    add("A", zlGROUP_PART, 0);
    add("B", zlGROUP_PART, 1);
    add("C", zlGROUP_PART, 2);
    add("AB", zlGROUP_ASSEMBLY, 0, {0, 1});
    scene.fixedParts = {2};
    EXPECT_EQ(scene.partCount(), 1);
    scene.fixedParts.clear();
    // With C free again it counts as a body: 3 parts - 1 for the assembly = 2.
    EXPECT_EQ(scene.partCount(), 2);
    add("S", zlGROUP_SUBAREA, 0, {0, 2});
    EXPECT_EQ(scene.partCount(), 2); // sub-areas count nothing
    EXPECT_EQ(scene.subAreaCount(), 1);
}

TEST_F(SceneQueries, PartNames)
{
    scene.project.partCount = 2;
    scene.project.partNames[0] = "Skin";
    scene.project.partNames[1] = "Rib";
    // The slot is filled but lies past partCount, so index 2 must still give an empty name.
    scene.project.partNames[2] = "beyond the count";
    EXPECT_EQ(scene.partName(0), QStringLiteral("Skin"));
    EXPECT_EQ(scene.partName(1), QStringLiteral("Rib"));
    EXPECT_TRUE(scene.partName(-1).isEmpty());
    EXPECT_TRUE(scene.partName(2).isEmpty());
    scene.project.partCount = 60; // beyond the slots: still no read outside them
    EXPECT_TRUE(scene.partName(55).isEmpty());
}

// Parts 0..7; sub-area 0 = {2, 5, 7}, sub-area 1 = {5, 7, 1}, sub-area 2 = {3}.
class SubAreas : public SceneQueries
{
  protected:
    void SetUp() override
    {
        // Parts go in first so that part p sits at position p; the sub-areas then land at
        // positions 8, 9 and 10.
        for (int p = 0; p < 8; ++p)
            add(QString("P%1").arg(p), zlGROUP_PART, p);
        add("S0", zlGROUP_SUBAREA, 0, {2, 5, 7});
        add("S1", zlGROUP_SUBAREA, 1, {5, 7, 1});
        add("S2", zlGROUP_SUBAREA, 2, {3});
        // Back references from parts to sub-areas, by position in the group list. They have to
        // agree with the member lists above: part 5 is in S0 and S1, hence {8, 9}.
        scene.groups[2]->subAreas = {8};
        scene.groups[5]->subAreas = {8, 9};
        scene.groups[7]->subAreas = {8, 9};
        scene.groups[1]->subAreas = {9};
        scene.groups[3]->subAreas = {10};
    }
};

TEST_F(SubAreas, PartsOfSubArea)
{
    // The members come back in stored order, not sorted.
    EXPECT_EQ(scene.partsOfSubArea(1), QVector<int>({5, 7, 1}));
    EXPECT_TRUE(scene.partsOfSubArea(-1).isEmpty());
    EXPECT_TRUE(scene.partsOfSubArea(3).isEmpty());
    EXPECT_EQ(scene.subAreaMemberCount(0), 3);
    EXPECT_EQ(scene.subAreaMemberCount(2), 1);
    // A missing sub-area gives -1, not 0, so check the result before using it as a size.
    EXPECT_EQ(scene.subAreaMemberCount(3), -1);
}

TEST_F(SubAreas, SubAreaOfParts)
{
    // The empty list is contained in any sub-area, so the first one is the answer.
    EXPECT_EQ(scene.subAreaOfParts({}), 0);
    // Sub-areas 0 and 1 both hold 5 and 7; the lower one wins.
    EXPECT_EQ(scene.subAreaOfParts({5, 7}), 0);
    // The order of the asked parts does not matter: sub-area 1 stores 5 before 1.
    EXPECT_EQ(scene.subAreaOfParts({1, 5}), 1);
    EXPECT_EQ(scene.subAreaOfParts({3}), 2);
    // Part 2 is only in sub-area 0 and part 1 only in sub-area 1; one sub-area has to hold them
    // all.
    EXPECT_EQ(scene.subAreaOfParts({2, 1}), -1);
    zlNetScene none;
    EXPECT_EQ(none.subAreaOfParts({}), -1);
}

TEST_F(SubAreas, NeighbourLists)
{
    struct Case {
        int part;
        // neighbours are all other parts of the part's sub-areas, in the order first met.
        // forGapGenerator keeps only those directly beside it in a member list: 7 follows 5 in
        // both lists and precedes 1 in sub-area 1, which gives {1, 5} and leaves out 2.
        QVector<int> neighbours, forGapGenerator;
    };
    const Case cases[] = {
        {5, {2, 7, 1}, {2, 7}}, // 7 is a neighbour in both sub-areas: once
        {2, {5, 7}, {5}},
        {7, {2, 5, 1}, {1, 5}}, // sorted ascending
        {1, {5, 7}, {7}},
        {3, {}, {}},
        {0, {}, {}}, // in no sub-area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene.neighbourParts(c.part), c.neighbours) << c.part;
        EXPECT_EQ(scene.partsForGapGenerator(c.part), c.forGapGenerator) << c.part;
    }
    // The other members of the sub-areas that hold both parts: sub-area 0 adds 2, sub-area 1 adds
    // 1.
    EXPECT_EQ(scene.partsForGeometryTree(5, 7), QVector<int>({2, 1}));
    EXPECT_EQ(scene.partsForGeometryTree(5, 1), QVector<int>({7}));
    // Parts 2 and 1 share the neighbours 5 and 7 but no sub-area, so the result is empty.
    EXPECT_TRUE(scene.partsForGeometryTree(2, 1).isEmpty());
    EXPECT_TRUE(scene.neighbourParts(40).isEmpty()); // no such record
}

TEST_F(SceneQueries, FixedPartNodes)
{
    zlNetNode n;
    n.partIndex = 1;
    scene.nodes.append(n);
    n.partIndex = 2;
    scene.nodes.append(n);
    scene.fixedParts = {2, 4};
    EXPECT_FALSE(scene.isFixedPartNode(0));
    EXPECT_TRUE(scene.isFixedPartNode(1));
    // Past the two nodes. Part 2 is fixed, so taking the argument for a part index would wrongly
    // give true here.
    EXPECT_FALSE(scene.isFixedPartNode(2));
    EXPECT_FALSE(scene.isFixedPartNode(-1));
}

TEST_F(SceneQueries, IndexedAccessorsOutsideTheirLists)
{
    zlComplexNode c;
    c.ownIndex = 0;
    c.subAreaId = 4;
    c.nodeIndices = {1, 2};
    scene.complexNodes.append(c);
    zlComplexNode copy = scene.subAreaRecord(0);
    copy.nodeIndices.append(3);
    EXPECT_EQ(scene.complexNodes.at(0).nodeIndices.size(), 2); // a copy with its own lists
    // Reading outside the list gives a blank record whose indices are -1, so callers can test
    // ownIndex.
    EXPECT_EQ(scene.subAreaRecord(1).ownIndex, -1);
    EXPECT_EQ(scene.subAreaRecord(-1).subAreaId, -1);
    // Writing outside the list is ignored, even one past the end: the setter replaces records and
    // never appends.
    scene.setSubAreaRecord(1, copy);
    scene.setSubAreaRecord(-1, copy);
    EXPECT_EQ(scene.complexNodes.size(), 1);
    scene.setSubAreaRecord(0, copy);
    EXPECT_EQ(scene.complexNodes.at(0).nodeIndices.size(), 3);

    zlFastenerHoleLink link;
    link.fastenerName = "HL10";
    scene.defaultFasteners.append(link);
    EXPECT_EQ(scene.defaultFastenerName(0), QStringLiteral("HL10"));
    EXPECT_TRUE(scene.defaultFastenerName(1).isEmpty());
    EXPECT_TRUE(scene.defaultFastenerName(-1).isEmpty());
    scene.gridLabels = QStringList{"X100"};
    EXPECT_EQ(scene.gridLabel(0), QStringLiteral("X100"));
    EXPECT_TRUE(scene.gridLabel(1).isEmpty());
    EXPECT_TRUE(scene.gridLabel(-1).isEmpty());

    scene.appendStencilFlag();
    scene.appendStencilFlag();
    EXPECT_EQ(scene.stgPointSetVisible, std::vector<uint8_t>({0, 0}));
}

TEST_F(SceneQueries, CompareNodesByPart)
{
    zlNetNode a, b;
    a.partIndex = 1;
    b.partIndex = 3;
    // The result is a bare sign, not the difference of the part indices, which would be -2.
    EXPECT_EQ(zlNetScene::compareNodesByPart(a, b), -1);
    EXPECT_EQ(zlNetScene::compareNodesByPart(b, a), 1);
    EXPECT_EQ(zlNetScene::compareNodesByPart(a, a), 0);
}

TEST_F(SceneQueries, MotionGroups)
{
    // No part carries a mode: no groups.
    add("A", zlGROUP_PART, 0, {}, {3});
    add("B", zlGROUP_PART, 1, {}, {3, 4});
    add("C", zlGROUP_PART, 2);
    add("S0", zlGROUP_SUBAREA, 0, {0, 1});
    // Index 2 at position 4, so that a mix-up of ids and positions shows.
    add("S2", zlGROUP_SUBAREA, 2, {1});
    EXPECT_TRUE(scene.motionGroups().empty());

    scene.groups[1]->mode = "Free";
    scene.groups[0]->mode = "Rigid";
    scene.groups[2]->mode = "Rigid";
    const std::vector<zlMotionGroup> groups = scene.motionGroups();
    // Groups follow the order of the parts, not the order in which modes were set. A and C stay
    // separate although both are Rigid.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, QStringLiteral("A"));
    EXPECT_EQ(groups[0].mode, QStringLiteral("Rigid"));
    // Despite its name the list holds sub-area ids: A's entry 3 is the position of S0, whose index
    // is 0.
    EXPECT_EQ(groups[0].partIndices, QVector<int>({0}));
    EXPECT_EQ(groups[1].mode, QStringLiteral("Free"));
    EXPECT_EQ(groups[1].partIndices, QVector<int>({0, 2})); // sub-area ids, not group indices
    EXPECT_EQ(groups[2].name, QStringLiteral("C"));
    EXPECT_TRUE(groups[2].partIndices.isEmpty()); // in no sub-area
}

} // namespace

namespace
{

TEST_F(SceneQueries, MonitorPointsWithoutBallGlyph)
{
    scene.monitorPoints.addNew(0);
    // A point exists, so -1 reports the missing glyph rather than an empty list.
    EXPECT_EQ(scene.drawMonitorPoints(), -1);
}

TEST_F(SceneQueries, MonitorPointBalls)
{
    // Points: kind 0 on part 1 (selected), kind 2 on part 3, kind 1 on part 1.
    const int kinds[3] = {0, 2, 1};
    const int parts[3] = {1, 3, 1};
    for (int k = 0; k < 3; ++k) {
        // addNew returns 0 here for each point, not its position, so the point is fetched by k.
        ASSERT_EQ(scene.monitorPoints.addNew(kinds[k]), 0);
        zlMonitorPointBase* p = scene.monitorPoints.at(k);
        p->partIndex = parts[k];
        p->position = zlV3d(float(k), 2.0f * float(k), 3.0f);
        p->selected = k == 0;
    }
    // One glyph serves all points and each draw overwrites its colour and matrix, so afterwards it
    // shows the last ball drawn.
    scene.ballGlyph = new zlGlSphere;
    EXPECT_EQ(scene.drawMonitorPoints(), 0); // no GL context: every draw gives 0
    // The last ball drawn was point 2: magenta at the model point (2, 4, 3), whose display
    // coordinates (y, z, x) are (4, 3, 2).
    EXPECT_EQ(scene.ballGlyph->color[0], 1.0f);
    EXPECT_EQ(scene.ballGlyph->color[1], 0.0f);
    // Elements 12 to 14 of the matrix are the translation.
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[12], 4.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[13], 3.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[14], 2.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[0], 1.0f);

    // Kind 1 hidden and part 3 hidden: only the selected point 0 is drawn, orange at the model
    // point (0, 0, 3), displayed at (0, 3, 0).
    scene.monitorKindVisible[1] = false;
    scene.partVisible[3] = false;
    scene.drawMonitorPoints();
    // Green tells the two colours apart: 0 in magenta, 127/255 in orange.
    EXPECT_EQ(scene.ballGlyph->color[1], 127.0f / 255.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[12], 0.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[13], 3.0f);
    EXPECT_EQ(scene.ballGlyph->modelMatrix.m[14], 0.0f);

    scene.createMonitorLabels();
    // Hidden points get labels too: two of the three are hidden at this moment.
    ASSERT_EQ(scene.monitorLabels.size(), 3);
    // QFont::family() gives the requested name, so this holds even where Arial is not installed.
    EXPECT_EQ(scene.monitorLabels[0]->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(scene.monitorLabels[0]->font().pointSize(), 14);
    EXPECT_EQ(scene.monitorLabels[0]->font().weight(), 75);
    EXPECT_TRUE(scene.monitorLabels[0]->autoFillBackground());
    EXPECT_EQ(scene.monitorLabels[0]->frameShape(), QFrame::StyledPanel);
}

} // namespace
