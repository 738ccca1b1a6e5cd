// Replacing a changed project, driven as a user drives the window (keys and menus through the X
// server): Ctrl+O and a recent entry ask to save a project whose fasteners, stages or gaps were
// changed, through the undo stack or not, before anything else, and ask nothing for one as its
// files hold it.
#include "examples/example_project.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "qt_print.h"
#include "real_input.h"
#include "real_input_window.h"

#include "window_fixture.h"
#include "window_passing_host.h"
#include <QDir>

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace
{

class OpenPromptsRealInputGl : public zlRealInputWindowTest
{
  protected:
    // A project of 5 x 5 nodes per plate with five empty holes, shown in a window, and beside it
    // a second project whose five holes hold fasteners: its installed-fixtures file is a
    // fastening file for the first.
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_REAL_INPUT();
        startSettings();
        zlExampleOptions empty;
        empty.installFasteners = false;
        ASSERT_TRUE(zlWriteExampleProject(empty, projectDir));
        project = zlExampleProjectPath(empty, projectDir);
        const QString fastened = temp.path() + "/fastened";
        ASSERT_TRUE(zlWriteExampleProject(zlExampleOptions(), fastened));
        other = zlExampleProjectPath(zlExampleOptions(), fastened);
        fasteningFile = fastened + "/example_fixinst.dat";
        holeList = temp.path() + "/holes.slv";
        gapFile = temp.path() + "/gaps.dat";
        ASSERT_TRUE(writeFile(holeList, "1 3 "));
        ASSERT_TRUE(writeGapsOfOneValue(projectDir + "/example_initgap0.dat", gapFile));

        showWindow();
    }

    static bool writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // The gap file with every gap (the last token of a node row, not of a "key = value" line)
    // 0.3 mm.
    static bool writeGapsOfOneValue(const QString& from, const QString& to)
    {
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray out;
        for (const QByteArray& line : in.readAll().split('\n')) {
            QList<QByteArray> tokens = line.simplified().split(' ');
            if (tokens.size() == 3 && tokens.at(1) != "=")
                tokens.last() = "0.3";
            out += tokens.join(' ') + "\r\n";
        }
        return writeFile(to, out);
    }

    // The action chosen with the mouse: its menu's title in the menu bar, then its item.
    void chooseFromMenu(QAction* action) { zlChooseFromMenu(*window, action); }

    // A tool button of the main tool bar clicked with the mouse.
    void clickToolButton(QAction* action)
    {
        QWidget* button = window->getHorToolBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->text().toStdString();
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        ASSERT_TRUE(zlRealClick(button->mapToGlobal(button->rect().center())));
        zlSettleInput();
    }

    QString project;
    QString other;
    QString fasteningFile;
    QString holeList;
    QString gapFile;
};

} // namespace

// Each change made through the window's own actions, then the other project opened by Ctrl+O and
// by its recent entry: the save question comes before the open exactly when the project changed.
TEST_F(OpenPromptsRealInputGl, OpenAndRecentEntryAskBeforeReplacingAChangedProject)
{
    zlToolBar* tb = window->getHorToolBar();
    struct Change {
        const char* name;
        std::function<void()> make; // empty: nothing changed
        bool asks;
    };
    const Change changes[] = {
        {"nothing changed", {}, false},
        {"a fastening file loaded",
         [&] {
             host->fileAnswers.enqueue(fasteningFile);
             chooseFromMenu(tb->actLoadFastenings);
             ASSERT_EQ(window->scene()->fixtureCount(), 5);
         },
         true},
        {"a hole list loaded",
         [&] {
             host->fileAnswers.enqueue(holeList);
             chooseFromMenu(tb->actLoadFastenings);
             ASSERT_EQ(window->scene()->fixtureCount(), 2);
         },
         true},
        {"a stage made",
         [&] {
             clickToolButton(tb->actCreateNewStage);
             ASSERT_EQ(window->scene()->stages.size(), 2);
         },
         true},
        {"initial gaps loaded",
         [&] {
             host->fileAnswers.enqueue(gapFile);
             chooseFromMenu(tb->actLoadGapFromTxt);
             ASSERT_FLOAT_EQ(window->scene()->complexNodes.at(0).pairs.at(0).initialGap, 0.3f);
         },
         true},
    };
    enum Road { KEYS, RECENT };
    for (const Road road : {KEYS, RECENT}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(road == KEYS ? "Ctrl+O, " : "recent entry, ") + change.name);
            ASSERT_TRUE(window->onActionOpenProject(project));
            zlSettleInput();
            if (change.make)
                change.make();
            host->questions.clear();
            host->messages.clear();
            host->saveAnswers.clear();
            host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask
            if (road == KEYS) {
                host->fileAnswers.enqueue(other);
                ASSERT_TRUE(zlRealKey(*window, "ctrl+o"));
                zlSettleInput();
                ASSERT_TRUE(host->fileAnswers.isEmpty()) << "the open dialog was not asked";
            } else {
                zlSetSettingRecentFiles({other});
                window->updateRecentFileActions();
                chooseFromMenu(window->recentFileActions().at(0));
            }
            ASSERT_NE(window->scene(), nullptr);
            EXPECT_EQ(window->scene()->projectFilePath, other);
            QStringList asked;
            for (const auto& q : host->questions)
                asked << q.title + " / " + q.text;
            EXPECT_EQ(asked.join('\n').toStdString(),
                      change.asks ? "Save project / Save changes to \"example.zlt\" in \"" +
                                        projectDir.toStdString() + "\"?"
                                  : "");
        }
    }
    // Remove fastenings goes through the undo stack.
    ASSERT_TRUE(window->onActionOpenProject(other));
    zlSettleInput();
    chooseFromMenu(tb->actRemoveFastenings);
    ASSERT_EQ(window->scene()->fixtureCount(), 0);
    host->questions.clear();
    host->saveAnswers.clear();
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
    host->fileAnswers.enqueue(project);
    ASSERT_TRUE(zlRealKey(*window, "ctrl+o"));
    zlSettleInput();
    ASSERT_EQ(host->questions.size(), 1);
    EXPECT_EQ(host->questions.at(0).title, "Save project");
}

// Ctrl+O on a changed project whose save is refused (a folder stands where its stages go): Save
// stops the open before its file dialog, and the project stays open with its changes.
TEST_F(OpenPromptsRealInputGl, ARefusedSaveKeepsTheProjectAndItsChanges)
{
    ASSERT_TRUE(window->onActionOpenProject(project));
    zlSettleInput();
    host->fileAnswers.enqueue(fasteningFile);
    chooseFromMenu(window->getHorToolBar()->actLoadFastenings);
    ASSERT_EQ(window->scene()->fixtureCount(), 5);
    ASSERT_TRUE(QDir().mkpath(projectDir + "/example_stages.bin"));
    host->fileDialogs.clear();
    host->messages.clear();
    host->saveAnswers.clear();
    host->saveAnswers.enqueue(zlSAVE_ANSWER_SAVE);
    host->fileAnswers.enqueue(other);
    ASSERT_TRUE(zlRealKey(*window, "ctrl+o"));
    zlSettleInput();
    EXPECT_TRUE(host->fileDialogs.isEmpty()) << "the open went on to its file dialog";
    ASSERT_NE(window->scene(), nullptr);
    EXPECT_EQ(window->scene()->projectFilePath, project);
    EXPECT_EQ(window->scene()->fixtureCount(), 5) << "the changes were lost";
    EXPECT_FALSE(host->messages.isEmpty()) << "the refusal was not told";
}
