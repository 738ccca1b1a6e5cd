// The neighbour items of the model tree on a scene of three parts that share one sub-area: the
// neighbour a part shows its results against disables the neighbours that share a sub-area with
// both.
#include "dialogs/win_work.h"
#include "scene/net_scene.h"
#include "scene/part_group.h"
#include "test_scene.h"
#include "view3d/gl_widget.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

TEST(WorkspaceNeighbours, CheckedNeighbourDisablesThePartsSharedWithIt)
{
    zlTestScene t(3);
    t.nameParts({"A", "B", "C"});
    t.addSubArea(0, {0, 1, 2});
    for (int p = 0; p < 3; ++p) {
        t.scene.groups.at(p)->subAreas = {3}; // the sub-area's record follows the three parts'
        t.scene.project.partNames[p] = t.scene.groups.at(p)->name;
    }
    // The view shows the test scene without owning it, also when an assertion ends the test.
    struct BorrowedScene {
        zlGlWidget view{nullptr};
        explicit BorrowedScene(zlNetScene* s) { view.scene = s; }
        ~BorrowedScene() { view.scene = nullptr; }
    } shown(&t.scene);
    {
        zlWinWork work(nullptr, &shown.view);
        work.buildModelTree();
        QTreeWidgetItem* a = work.m_partItems[0];
        ASSERT_TRUE(a);
        ASSERT_EQ(a->childCount(), 2);
        QTreeWidgetItem* ab = a->child(0);
        QTreeWidgetItem* ac = a->child(1);
        EXPECT_EQ(ab->text(0), QString("B"));
        EXPECT_EQ(ac->text(0), QString("C"));
        // The open checks A's first neighbour: A against B; C shares the sub-area with both.
        EXPECT_EQ(t.scene.partItems[0].keys, std::vector<int32_t>{1});
        EXPECT_TRUE(ac->isDisabled());
        EXPECT_FALSE(ab->isDisabled());

        ab->setCheckState(0, Qt::Unchecked);
        EXPECT_TRUE(t.scene.partItems[0].keys.empty());
        EXPECT_FALSE(ac->isDisabled());

        ac->setCheckState(0, Qt::Checked);
        EXPECT_EQ(t.scene.partItems[0].keys, std::vector<int32_t>{2});
        EXPECT_TRUE(ab->isDisabled());

        // A part hidden: its neighbours go off, and are back with it.
        a->setCheckState(0, Qt::Unchecked);
        EXPECT_FALSE(t.scene.partVisible[0]);
        EXPECT_TRUE(ac->isDisabled());
        a->setCheckState(0, Qt::Checked);
        EXPECT_FALSE(ac->isDisabled());
        // Enabled again, C's item reacts as checked and takes B's item off once more.
        EXPECT_TRUE(ab->isDisabled());
        EXPECT_EQ(t.scene.partItems[0].keys, std::vector<int32_t>{2});
    }
}
