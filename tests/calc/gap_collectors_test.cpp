// The gap and slip collectors over a net's contact points: selection filter, excluded part,
// appending against refilling, and the 3D slips.
#include "calc/selection_filter.h"
#include "contact_scene.h"

#include <gtest/gtest.h>

namespace
{

// Contact point 0 (sub-area 0): parts 0-1-2, gaps 0.1 and 0.2; contact point 1 (sub-area 1):
// parts 0-1, gap 0.3; contact point 2 (sub-area 1): a node without part against part 1,
// gap 0.4. Node displacements in the plane give slips 3 (point 0: |(3,0,0)-(0,0,0)| and
// |(0,0,0)-(0,1,0)|, largest 3) and 5 (point 1).
struct CollectorScene : zlContactScene {
    CollectorScene()
    {
        const int a = addNode(0, 1, true), b = addNode(1, 2, true), c = addNode(2, 3, true);
        const int d = addNode(0, 4, true), e = addNode(1, 5, true);
        const int f = addNode(-1, 6, false), g = addNode(1, 7, false);
        setDisplacement(a, zlV3d(3, 0, 7)); // the normal part (z) does not slip
        setDisplacement(c, zlV3d(0, 1, 0));
        setDisplacement(d, zlV3d(0, 4, 0));
        setDisplacement(e, zlV3d(3, 0, 0));
        const int p0 = addComplexNode({a, b, c}, {0, 0}, 0);
        const int p1 = addComplexNode({d, e}, {0}, 1);
        const int p2 = addComplexNode({f, g}, {0}, 1);
        setGaps(p0, {0.1f, 0.2f});
        setGaps(p1, {0.3f});
        setGaps(p2, {0.4f});
    }
    void setDisplacement(int node, zlV3d u)
    {
        zlNetNode n = scene.node(node);
        n.displacement = u;
        scene.setNode(node, n);
    }
    void setGaps(int record, const QVector<float>& gaps)
    {
        scene.complexNodes.update(record, [&](zlComplexNode& c) {
            for (int k = 0; k < gaps.size(); ++k)
                c.pairs[k].computedGap = gaps[k];
        });
    }
};

TEST(GapCollectors, CollectGapsFiltersAndAppends)
{
    CollectorScene t;
    const struct {
        bool selectionOn;
        QVector<int> selected;
        int excluded;
        QVector<float> expected;
    } cases[] = {
        {false, {}, -5, {0.1f, 0.2f, 0.3f, 0.4f}},
        {false, {}, 2, {0.1f, 0.3f, 0.4f}},  // pair 1-2 leaves
        {false, {}, -1, {0.1f, 0.2f, 0.3f}}, // the node without part is "part -1"
        // The selection names complex nodes by their own index, not by sub-area.
        {true, {2}, 0, {0.4f}},
        {true, {0, 2}, -5, {0.1f, 0.2f, 0.4f}},
        {true, {7, 2}, -5, {0.4f}}, // a number that names no complex node selects nothing
        {true, {}, -5, {}},         // selection on, nothing selected
    };
    for (const auto& c : cases) {
        t.scene.subAreaSelectionOn = c.selectionOn;
        t.scene.selectedSubAreas = c.selected;
        QVector<float> gaps;
        t.net->collectGaps(gaps, c.excluded);
        EXPECT_EQ(gaps, c.expected);
        // A second call appends the same values again.
        t.net->collectGaps(gaps, c.excluded);
        EXPECT_EQ(gaps, c.expected + c.expected);
    }
}

TEST(GapCollectors, SelectionFilterAnswersLikeTheListScan)
{
    zlContactScene t;
    t.generate(300, 11u, false);
    std::mt19937 rng(5u);
    std::uniform_int_distribution<int> pick(-3, 310);
    for (int round = 0; round < 4; ++round) {
        t.scene.subAreaSelectionOn = round != 3;
        t.scene.selectedSubAreas.clear();
        for (int k = 0; k < 40 * round; ++k)
            t.scene.selectedSubAreas.append(pick(rng));
        const zlSelectionFilter filter(t.scene);
        for (int c = -3; c <= 310; ++c)
            ASSERT_EQ(filter.takes(c), zlSelectionFilter::takesLiteral(t.scene, c)) << round << " " << c;
    }
}

TEST(GapCollectors, GapsAndSlipsStartEmptyAndNeedThe3DForm)
{
    CollectorScene t;
    QVector<float> gaps = {9}, slips = {9};
    t.scene.problem3D = false;
    t.net->collectGapsAndTangentialDisplacements(gaps, slips);
    EXPECT_EQ(gaps, (QVector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_TRUE(slips.isEmpty());
    t.scene.problem3D = true;
    t.net->collectGapsAndTangentialDisplacements(gaps, slips);
    EXPECT_EQ(gaps, (QVector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(slips, (QVector<float>{3, 3, 5})); // once per counted pair of the contact point
}

} // namespace
