// What counts as a change of a project: every edit through the window that changes what a save
// writes (the stage menu, the trees, the library and default-fastener editors, the settings kept in
// the project) leaves the project differing from its files, so that Close asks; what a save does
// not write (a computation, a solver setting, a stage's external load) asks nothing. A stage menu
// entry answered with Save at Close is there at the next open.
#include "workspace_fixture.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "dialogs/color_button.h"
#include "dialogs/customize_holes.h"
#include "dialogs/customize_interpolation.h"
#include "dialogs/customize_solver.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/fixture_select_dialog.h"
#include "dialogs/library_editor.h"
#include "mainwindow/tool_bar.h"

#include "modal_driver.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace
{

class ProjectChanges : public zlWorkspaceTest
{
  protected:
    // The example opened afresh in a new window, whose host passes the scene's calls on to it.
    void reopenWindow()
    {
        host.reset();
        window.reset();
        open(zlExampleOptions());
        host->passOn = true;
        tree = work->m_treeOperation;
        tree->expandAll();
        showTree(tree);
    }

    // Whether Close asks to save; the question is answered Cancel, so nothing else happens.
    bool closeAsks()
    {
        host->questions.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_CANCEL);
        window->getHorToolBar()->actCloseProject->trigger();
        return !host->questions.isEmpty();
    }

    // Save in place, answered Yes; the project then equals its files.
    void save()
    {
        host->answers.enqueue(true);
        ASSERT_TRUE(window->onActionSaveProject());
        ASSERT_FALSE(window->projectDiffersFromFiles());
    }

    // The stage menu's Rename of the stage of the row, typing the name and Return.
    void renameStage(int row, const QString& name)
    {
        zlModalDriver driver;
        driver.then([name](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>("m_name");
            ASSERT_TRUE(edit);
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        rightPress(tree, tree->topLevelItem(row), "Rename");
    }

    QStringList stageNames() const
    {
        QStringList names;
        for (const zlStage* stage : window->scene()->stages)
            names << stage->name;
        return names;
    }

    zlWinTreeOperation* tree = nullptr;
};

// A stage changed through the stage menu or the stage actions, then Close answered Save: the
// project is saved and the next open shows the stages as they were left.
TEST_F(ProjectChanges, StageEditsAreAskedForAtCloseAndSaved)
{
    struct Row {
        const char* what;
        std::function<void()> prepare; // then saved
        std::function<void()> act;
        QStringList names; // after the next open
        int current;
    };
    const Row rows[] = {
        {"Copy",
         nullptr,
         [this] { rightPress(tree, tree->topLevelItem(0), "Copy"); },
         {"Initial stage", "Initial stage (copy)"},
         0},
        {"Rename", nullptr, [this] { renameStage(0, "Clamping"); }, {"Clamping"}, 0},
        {"Rename of a copy",
         [this] { rightPress(tree, tree->topLevelItem(0), "Copy"); },
         [this] { renameStage(1, "Torqued"); },
         {"Initial stage", "Torqued"},
         1},
        {"Delete",
         [this] {
             rightPress(tree, tree->topLevelItem(0), "Copy");
             renameStage(1, "Second");
         },
         [this] {
             host->answers.enqueue(true);
             rightPress(tree, tree->topLevelItem(0), "Delete");
         },
         {"Second"},
         0},
        {"Create empty stage",
         nullptr,
         [this] { window->getHorToolBar()->actCreateNewStage->trigger(); },
         {"Initial stage", "EmptyStage"},
         1},
        {"another stage chosen",
         [this] { rightPress(tree, tree->topLevelItem(0), "Copy"); },
         [this] { click(tree, tree->topLevelItem(1)); },
         {"Initial stage", "Initial stage (copy)"},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reopenWindow();
        if (row.prepare) {
            row.prepare();
            save();
        }
        row.act();
        EXPECT_TRUE(window->projectDiffersFromFiles());
        host->questions.clear();
        host->saveAnswers.clear();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_SAVE);
        window->getHorToolBar()->actCloseProject->trigger();
        EXPECT_EQ(host->saveQuestions.size(), 1);
        EXPECT_EQ(window->scene(), nullptr);

        ASSERT_EQ(window->loadProject(projectPath), 0);
        EXPECT_EQ(stageNames().join(", ").toStdString(), row.names.join(", ").toStdString());
        EXPECT_EQ(window->scene()->currentStage, row.current);
        for (const zlStage* stage : window->scene()->stages)
            EXPECT_EQ(stage->termCount(), stage->name == "EmptyStage" ? 0 : 5) << qPrintable(stage->name);
    }
}

// Each edit of the window that changes what a save writes leaves the project differing from its
// files, and Close asks; an edit of what no save writes asks nothing.
TEST_F(ProjectChanges, EveryEditOfWhatASaveWritesAsksAtClose)
{
    const QString grid = temp.path() + "/grid.dat";
    zlWriteFileBytes(grid, "G1 0 0 0\r\nG1 10 0 0\r\n");
    auto library = [this](const std::function<void(zlWinDialogLibrary&)>& use) {
        zlWinDialogLibrary dialog(window.get());
        dialog.show();
        QApplication::processEvents();
        use(dialog);
        dialog.close();
    };
    auto newEntry = [library] { library([](zlWinDialogLibrary& d) { d.m_buttonNew->click(); }); };
    auto withStgSet = [this] {
        zlAddStgSet(*s, 0, 1,
                    {zlPoint("M1", 10, 10, 0, 0.5f), zlPoint("M2", 50, 10, 0, 0.5f),
                     zlPoint("M3", 50, 50, 0, 0.5f), zlPoint("M4", 10, 50, 0, 0.5f)},
                    4, {1, 2, 3, 4});
        work->buildInitGapTree();
    };
    auto master = [this](int j) { return work->m_treeInitGap->topLevelItem(0)->child(0)->child(j); };
    struct Row {
        const char* what;
        std::function<void()> prepare; // then saved
        std::function<void()> act;
        bool asks;
    };
    const Row rows[] = {
        {"stage menu: Copy", nullptr, [this] { rightPress(tree, tree->topLevelItem(0), "Copy"); }, true},
        {"stage menu: Rename", nullptr, [this] { renameStage(0, "Clamping"); }, true},
        {"stage menu: Delete", [this] { rightPress(tree, tree->topLevelItem(0), "Copy"); },
         [this] {
             host->answers.enqueue(true);
             rightPress(tree, tree->topLevelItem(1), "Delete");
         },
         true},
        {"Create empty stage", nullptr, [this] { window->getHorToolBar()->actCreateNewStage->trigger(); },
         true},
        {"library: New", nullptr, newEntry, true},
        {"library: Delete", newEntry,
         [library] {
             library([](zlWinDialogLibrary& d) {
                 d.m_tableFastener->onCellClicked(1, 0);
                 d.m_buttonDelete->click();
             });
         },
         true},
        {"library: Up", newEntry,
         [library] {
             library([](zlWinDialogLibrary& d) {
                 d.m_tableFastener->onCellClicked(1, 0);
                 d.m_buttonUp->click();
             });
         },
         true},
        {"library: a name typed, the editor left by Escape", nullptr,
         [library] {
             library([](zlWinDialogLibrary& d) {
                 d.m_tableFastener->onCellClicked(0, 0);
                 d.m_tableFastener->item(0, 0)->setText("Renamed");
                 QTest::keyClick(&d, Qt::Key_Escape);
             });
         },
         true},
        {"library: a colour chosen, the editor left by Escape", nullptr,
         [this, library] {
             host->colorAnswers.enqueue(QColor(1, 2, 3));
             library([](zlWinDialogLibrary& d) {
                 d.m_tableFastener->m_colorButtons.at(0)->click();
                 QTest::keyClick(&d, Qt::Key_Escape);
             });
         },
         true},
        {"default fasteners: another fastener picked",
         [this] {
             zlFixtureTerm* other = s->fastenerLibrary.addNew(zlTermFastener);
             other->name = "Other";
             other->diameter = 3.2f;
         },
         [this] {
             zlWinDialogDefaultFasteners dialog(window.get());
             dialog.onCellClicked(0, 1);
             zlModalDriver driver;
             driver.then([](QWidget* w) {
                 auto* picker = qobject_cast<zlWinDialogFixtureSelect*>(w);
                 ASSERT_TRUE(picker);
                 QList<QTreeWidgetItem*> found =
                     picker->m_treeElements->findItems("Other", Qt::MatchRecursive | Qt::MatchExactly);
                 ASSERT_FALSE(found.isEmpty());
                 picker->m_treeElements->setCurrentItem(found.first());
                 QTest::mouseClick(picker->m_buttonSelect, Qt::LeftButton);
             });
             dialog.onCellDoubleClicked(0, 1);
             ASSERT_EQ(s->defaultFasteners.at(0).fastenerName, QString("Other"));
         },
         true},
        {"initial-gap tree: a master point's gap typed", withStgSet,
         [master] { master(1)->setText(1, "0.75"); }, true},
        {"initial-gap tree: a master point renamed", withStgSet,
         [master] { master(2)->setText(0, "Corner"); }, true},
        {"settings: the quadrangle tolerance", nullptr,
         [] {
             zlCustomizeInterpolation page;
             page.m_quadSpinZ->setValue(page.m_quadSpinZ->value() + 0.5);
         },
         true},
        {"settings: the hole scale", nullptr,
         [] {
             zlCustomizeHoles page;
             page.m_spinScale->setValue(page.m_spinScale->value() + 0.25);
         },
         true},
        {"a coordinate grid loaded", nullptr,
         [this, grid] {
             host->fileAnswers.enqueue(grid);
             window->onActionLoadGrid();
         },
         true},
        // What no save writes.
        {"Calculate", nullptr, [this] { window->onActionCalculate(); }, false},
        {"settings: the solver's tangential gap", nullptr,
         [] {
             zlCustomizeSolver page;
             page.onTangGapChanged(0.25);
         },
         false},
        {"stage tree: the external load", nullptr,
         [this] {
             QTreeWidgetItem* stage = tree->topLevelItem(0);
             click(tree, stage->child(stage->childCount() - 1));
             ASSERT_TRUE(s->stages.at(0)->externalLoad);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reopenWindow();
        if (row.prepare) {
            row.prepare();
            save();
        }
        ASSERT_FALSE(window->projectDiffersFromFiles());
        row.act();
        EXPECT_EQ(window->projectDiffersFromFiles(), row.asks);
        EXPECT_EQ(closeAsks(), row.asks);
    }
}

} // namespace
