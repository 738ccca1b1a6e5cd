// The workspace as a user drives it: stages copied, renamed, made current and loaded through the
// trees, computed, saved and opened again.
#include "workspace_fixture.h"

#include "calc/stage.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QLineEdit>

// One project is carried through the whole session, so each step works on the rows and the scene
// the step before left behind. The stage edits go through the tree, and their effect is read both
// from the tree's items and from the scene. After the load the same tree widget is checked again,
// which shows that the window refills it from the file.
class WorkspaceEndToEnd : public zlWorkspaceTest
{
};

TEST_F(WorkspaceEndToEnd, StagesThroughTheTreesSurviveSaveAndOpen)
{
    open(zlExampleOptions());
    zlWinTreeOperation* tree = work->m_treeOperation;
    showTree(tree);

    rightPress(tree, tree->topLevelItem(0), "Copy");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    {
        // The action is queued before the menu pick, because Rename blocks in its dialog until the
        // queued lines have typed the name and pressed Return.
        zlModalDriver driver;
        driver.then([](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>("m_name");
            ASSERT_TRUE(edit);
            QTest::keyClicks(edit, "Torqued");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        rightPress(tree, tree->topLevelItem(1), "Rename");
    }
    ASSERT_EQ(tree->topLevelItem(1)->text(0), QString("Torqued"));

    click(tree, tree->topLevelItem(1));
    EXPECT_EQ(s->currentStage, 1);
    ASSERT_TRUE(tree->topLevelItem(1)->isSelected());
    tree->expandAll();
    QTreeWidgetItem* load = tree->topLevelItem(1)->child(tree->topLevelItem(1)->childCount() - 1);
    ASSERT_EQ(load->text(0), QString("External load"));
    click(tree, load);
    EXPECT_TRUE(s->stages.at(1)->externalLoad);
    EXPECT_EQ(tree->topLevelItem(1)->child(6)->checkState(0), Qt::Checked);

    ASSERT_TRUE(window->onActionCalculate());
    // Queued ahead of the save, so that a question asked on the way finds its answer.
    host->answers.enqueue(true);
    ASSERT_TRUE(window->onActionSaveProject());

    ASSERT_EQ(window->loadProject(projectPath), 0);
    // The pointer is taken again after the load, so that the checks below read the scene the
    // window holds now.
    s = window->scene();
    ASSERT_EQ(s->stages.size(), 2);
    EXPECT_EQ(s->currentStage, 1);
    EXPECT_EQ(s->stages.at(1)->name, QString("Torqued"));
    EXPECT_EQ(s->stages.at(1)->termCount(), 5);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QString("Torqued"));
    EXPECT_TRUE(tree->topLevelItem(1)->isSelected());
    EXPECT_FALSE(tree->topLevelItem(0)->isSelected());
}
