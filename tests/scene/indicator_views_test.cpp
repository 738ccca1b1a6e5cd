// The indicator views: hole and net-node normals, trial nodes and measurement points with the
// verification quadrangle; sizes, colours, places and counts of their spheres and tubes, and
// what empties the lists.
#include "calc/fixture_terms.h"
#include "expect_xyz.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "view3d/gl_shapes.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace
{

// Model coordinates go to display order by a cyclic shift, so (1, 2, 3) becomes (2, 3, 1). Pivots,
// node positions and node normals are in model order and pass through here; the hole normals of
// the fixture are already in display order and must not be shifted again.
zlV3d display(const zlV3d& p)
{
    return zlV3d(p.y, p.z, p.x);
}

// QList::value gives null past the end and qobject_cast gives null for an item of another type, so
// both cases end in the null check of expectSphere instead of a crash.
const zlGlSphere* sphereAt(const QList<zlGlGeo*>& list, int i)
{
    return qobject_cast<const zlGlSphere*>(list.value(i));
}

// Elements 12 to 14 of the column-major 4 x 4 matrix hold its translation, which is the centre of
// the sphere.
zlV3d placeOf(const zlGlSphere* s)
{
    return zlV3d(s->modelMatrix.m[12], s->modelMatrix.m[13], s->modelMatrix.m[14]);
}

// The float channels become a QColor again so that they compare with the integer colours of the
// tests. Alpha is included, so a colour given as three numbers also demands full opacity.
QColor colorOf(const zlGlGeo* g)
{
    return QColor::fromRgbF(g->color[0], g->color[1], g->color[2], g->color[3]);
}

// The ASSERT leaves only this helper, so the calling test goes on with its next sphere after a
// null one.
void expectSphere(const zlGlSphere* s, const zlV3d& at, float radius, int slices, const QColor& color)
{
    ASSERT_NE(s, nullptr);
    zlExpectNearXyz(placeOf(s), at, 1e-5);
    EXPECT_FLOAT_EQ(s->radius, radius);
    EXPECT_EQ(s->slices, slices);
    EXPECT_EQ(colorOf(s), color);
    EXPECT_FALSE(s->pickTriangles.empty());
}

void expectTube(const zlGlGeoLine* t, const zlV3d& start, const zlV3d& end, float radius, const QColor& color)
{
    ASSERT_NE(t, nullptr);
    // A tube runs from its local origin to -length on the local z axis. Mapping both ends through
    // the matrix therefore checks place, direction and length together.
    zlExpectNearXyz(t->line.modelMatrix.mapPoint(zlV3d(0, 0, 0)), start, 1e-4);
    zlExpectNearXyz(t->line.modelMatrix.mapPoint(zlV3d(0, 0, -t->line.length)), end, 1e-4);
    EXPECT_FLOAT_EQ(t->line.startRadius, radius);
    EXPECT_FLOAT_EQ(t->line.endRadius, radius);
    EXPECT_EQ(t->line.segments, 8);
    EXPECT_EQ(t->line.vertexCount, 16);
    EXPECT_EQ(t->lineColor, color);
}

// Each test starts from this scene, calls one view and compares the marker and indicator lists
// with values worked out from the numbers set here. The host is declared before the scene, so it
// exists first and is destroyed last.
class IndicatorViews : public ::testing::Test
{
  protected:
    // Holes with pivots (0, 0, 0), (3, 4, 0) and (1, 2, 3) and display normals; four nodes in
    // three complex nodes (the last without nodes), node 3 on part 1.
    IndicatorViews()
    {
        // The first two pivots are 5 apart. With the fastener scale of 2 this gives the normal
        // length 10 that the tests expect, so moving either pivot changes their expected values.
        const zlV3d pivots[3] = {zlV3d(0, 0, 0), zlV3d(3, 4, 0), zlV3d(1, 2, 3)};
        const zlV3d normals[3] = {zlV3d(0, 1, 0), zlV3d(1, 0, 0), zlV3d(0, 0.6f, 0.8f)};
        for (int i = 0; i < 3; ++i) {
            auto* h = new zlHoleTerm;
            h->pivotPosition = pivots[i];
            h->normal = normals[i];
            scene.holes.append(h);
        }
        const zlV3d positions[4] = {zlV3d(1, 0, 0), zlV3d(0, 1, 0), zlV3d(5, 6, 7), zlV3d(2, 2, 2)};
        for (int n = 0; n < 4; ++n) {
            zlNetNode node;
            node.position = positions[n];
            node.normal = zlV3d(0, 0, 1);
            node.partIndex = n == 3 ? 1 : 0;
            scene.nodes.append(node);
        }
        zlComplexNode a, b, empty;
        a.nodeIndices = {2, 3};
        b.nodeIndices = {1};
        scene.complexNodes.append(a);
        scene.complexNodes.append(b);
        scene.complexNodes.append(empty);
        scene.fastenerScale = 2.0f;
        // The corners follow the edge of a unit square in order, so joining neighbours gives its
        // outline without a diagonal.
        scene.gapQuadCorners = {zlV3d(0, 0, 0), zlV3d(1, 0, 0), zlV3d(1, 1, 0), zlV3d(0, 1, 0)};
    }

    // Something in every list that a view empties.
    void fillLists()
    {
        // The scene gets the raw pointers while the fixture keeps only QPointers to the same
        // objects. A second call overwrites those, so the earlier objects have to be checked
        // before it.
        old1 = new zlGlSphere;
        old2 = new zlGlSphere;
        oldTube = new zlGlGeoLine;
        scene.markers.append(old1);
        scene.stgMarkers.push_back(old2);
        scene.indicatorLines.push_back(oldTube);
    }
    void expectOldListsDeleted() const
    {
        // A QPointer turns null when its object is destroyed, which tells deletion from mere
        // removal from a list. Only stgMarkers is also checked for being empty, because the views
        // may have refilled the other two lists by now.
        EXPECT_TRUE(old1.isNull());
        EXPECT_TRUE(old2.isNull());
        EXPECT_TRUE(oldTube.isNull());
        EXPECT_TRUE(scene.stgMarkers.empty());
    }

    zlScriptedHost host;
    zlNetScene scene;
    QPointer<zlGlSphere> old1, old2;
    QPointer<zlGlGeoLine> oldTube;
};

} // namespace

TEST_F(IndicatorViews, HoleNormals)
{
    fillLists();
    scene.showHoleNormals();
    expectOldListsDeleted();
    // L = |(0, 0, 0) - (3, 4, 0)| x 2 = 10, t = L x 2 x 0.05 = 1.
    ASSERT_EQ(scene.indicatorLines.size(), 3u);
    ASSERT_EQ(scene.markers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const zlHoleTerm* h = scene.holes.at(i);
        const zlV3d foot = display(h->pivotPosition);
        // The normal is added after the shift of the pivot. For the second hole the foot is (4, 0,
        // 3) and the tip (14, 0, 3). The sphere at the foot has twice the radius of the tube.
        expectTube(scene.indicatorLines[static_cast<size_t>(i)], foot, foot + h->normal * 10.0f, 1.0f,
                   QColor(255, 0, 0));
        expectSphere(sphereAt(scene.markers, i), foot, 2.0f, 16, QColor(255, 0, 255));
    }

    // Fewer than two holes: only emptied lists.
    delete scene.holes.takeLast();
    // One hole is left, so there is no second pivot to take a length from. takeLast only hands
    // back the pointer, which is why the hole is deleted here.
    delete scene.holes.takeLast();
    fillLists();
    scene.showHoleNormals();
    expectOldListsDeleted();
    EXPECT_TRUE(scene.markers.isEmpty());
    EXPECT_TRUE(scene.indicatorLines.empty());
}

TEST_F(IndicatorViews, NetNormalsOfVisibleParts)
{
    scene.partVisible[1] = false;
    fillLists();
    scene.showNetNormals();
    expectOldListsDeleted();
    // Nodes 2 and 1 in complex-node order; node 3 is on a hidden part.
    const int shown[2] = {2, 1};
    ASSERT_EQ(scene.indicatorLines.size(), 2u);
    ASSERT_EQ(scene.markers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const zlNetNode& n = scene.nodes.at(shown[i]);
        // Here the normal is in model order, so it is added before the shift: node 2 at (5, 6, 7)
        // has its tip at (5, 6, 17), shown at (6, 17, 5).
        expectTube(scene.indicatorLines[static_cast<size_t>(i)], display(n.position),
                   display(n.position + n.normal * 10.0f), 1.0f, QColor(0, 0, 255));
        expectSphere(sphereAt(scene.markers, i), display(n.position), 2.0f, 16, QColor(255, 0, 255));
    }
    scene.partVisible[1] = true;
    // With part 1 visible, nodes 2, 3 and 1 are shown. The count of 3 also proves that the two
    // spheres of the previous call were replaced and not added to.
    scene.showNetNormals();
    EXPECT_EQ(scene.markers.size(), 3);

    // Fewer than two holes: nothing.
    delete scene.holes.takeLast();
    delete scene.holes.takeLast();
    // The nodes are still there, but the length of their normals comes from the first two holes,
    // so this view too draws nothing with a single hole.
    scene.showNetNormals();
    EXPECT_TRUE(scene.markers.isEmpty());
    EXPECT_TRUE(scene.indicatorLines.empty());
}

TEST_F(IndicatorViews, TrialNodesWithAndWithoutQuadrangle)
{
    // The spheres follow the order of this selection: entry 1 leads to node 1, entry 2 is the
    // empty complex node and falls back to node 0, entry 0 leads to node 2, and entry 9 is
    // skipped.
    scene.selectedSubAreas = {1, 2, 0, 9};
    scene.subAreaSelectionOn = true;
    scene.subAreaMarkerColor = QColor(1, 2, 3);
    fillLists();
    scene.showTrialNodes(0.5f, true);
    expectOldListsDeleted();
    // At each complex node's first node, the scene's first node for the empty one; index 9 names
    // no complex node.
    ASSERT_EQ(scene.markers.size(), 3);
    const int at[3] = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
        expectSphere(sphereAt(scene.markers, i), display(scene.nodes.at(at[i]).position), 3.0f, 16,
                     QColor(1, 2, 3));
    ASSERT_EQ(scene.indicatorLines.size(), 4u);
    // The modulo closes the outline: for k = 3 the tube runs from corner 3 back to corner 0.
    for (int k = 0; k < 4; ++k)
        expectTube(scene.indicatorLines[static_cast<size_t>(k)], display(scene.gapQuadCorners.at(k)),
                   display(scene.gapQuadCorners.at((k + 1) % 4)), 1.0f, QColor(0, 0, 255));

    // Without the flag the four tubes of the previous call must go as well, while the spheres are
    // built anew.
    scene.showTrialNodes(0.5f, false);
    EXPECT_EQ(scene.markers.size(), 3);
    EXPECT_TRUE(scene.indicatorLines.empty());

    // Only three corners read: spheres, no outline.
    scene.gapQuadCorners.removeLast();
    scene.showTrialNodes(0.5f, true);
    EXPECT_EQ(scene.markers.size(), 3);
    EXPECT_TRUE(scene.indicatorLines.empty());

    scene.subAreaSelectionOn = false;
    fillLists();
    scene.showTrialNodes(0.5f, true);
    expectOldListsDeleted();
    EXPECT_TRUE(scene.markers.isEmpty());
}

TEST_F(IndicatorViews, MeasurementPoints)
{
    scene.selectedSubAreas = {0};
    scene.subAreaSelectionOn = true;
    scene.subAreaMarkerColor2 = QColor(9, 8, 7);
    // The marker balls are in model order, so (1, 2, 3) is expected at (2, 3, 1) below.
    scene.subAreaMarkerBalls = {{zlV3d(1, 2, 3), 0.5f}, {zlV3d(-1, 0, 4), 0.5f}};

    fillLists();
    scene.showMeasurementPoints(0.5f, false);
    expectOldListsDeleted();
    ASSERT_EQ(scene.markers.size(), 2);
    expectSphere(sphereAt(scene.markers, 0), zlV3d(2, 3, 1), 6.0f, 4, QColor(9, 8, 7));
    expectSphere(sphereAt(scene.markers, 1), zlV3d(0, 4, -1), 6.0f, 4, QColor(9, 8, 7));
    EXPECT_TRUE(scene.indicatorLines.empty());

    // The complex nodes that are not trial nodes, and the outline.
    scene.showMeasurementPoints(0.5f, true);
    // The flag swaps the marker balls for nodes and does not add to them, so the count stays 2.
    // With complex node 0 selected, complex nodes 1 and 2 remain, the latter empty and so placed
    // at node 0.
    ASSERT_EQ(scene.markers.size(), 2);
    expectSphere(sphereAt(scene.markers, 0), display(scene.nodes.at(1).position), 4.0f, 16,
                 QColor(64, 128, 255));
    expectSphere(sphereAt(scene.markers, 1), display(scene.nodes.at(0).position), 4.0f, 16,
                 QColor(64, 128, 255));
    EXPECT_EQ(scene.indicatorLines.size(), 4u);

    for (bool withNodes : {false, true}) {
        scene.subAreaSelectionOn = false;
        scene.showMeasurementPoints(0.5f, withNodes);
        EXPECT_TRUE(scene.markers.isEmpty());
        EXPECT_TRUE(scene.indicatorLines.empty());
        scene.subAreaSelectionOn = true;
        // Selection switched on but empty must show as little as selection switched off. The
        // selection is restored at the end of the pass so that the second flag value starts from
        // the same state.
        scene.selectedSubAreas.clear();
        scene.showMeasurementPoints(0.5f, withNodes);
        EXPECT_TRUE(scene.markers.isEmpty());
        scene.selectedSubAreas = {0};
    }
}

TEST_F(IndicatorViews, ClearIndicatorsDeletesBothSphereLists)
{
    fillLists();
    // One sphere sits in markers and the other in stgMarkers, so both lists have to be emptied for
    // the two pointers to turn null.
    scene.clearIndicators();
    EXPECT_TRUE(old1.isNull());
    EXPECT_TRUE(old2.isNull());
    EXPECT_TRUE(scene.markers.isEmpty());
    EXPECT_TRUE(scene.stgMarkers.empty());
    // Tubes are not spheres.
    EXPECT_FALSE(oldTube.isNull());
    EXPECT_EQ(scene.indicatorLines.size(), 1u);
}
