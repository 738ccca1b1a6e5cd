// The shown window without a project, before the first one and after Close project: its title
// names no project, the range fields show no results, the Calculate button is idle and nothing
// offers to save. Driven through the tool bar's button and the File menu with mouse clicks.
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"

#include "qt_print.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace
{

const char* const kIdle = "background-color: rgb(196, 196, 196);";

class NoProjectGl : public zlWindowTest
{
  protected:
    zlToolBar* tb() const { return window->getHorToolBar(); }

    // What the window shows: title, Min, Max and Bound, the Calculate button's look.
    QStringList shown() const
    {
        return {window->windowTitle(), window->minField()->text(), window->maxField()->text(),
                window->boundField()->text(), tb()->calcButton()->styleSheet()};
    }

    // "Save project as..." chosen with the mouse in the File menu; whether a file was asked for.
    bool saveAsAsksForAFile()
    {
        QMenu* file = nullptr;
        for (QAction* a : window->menuBar()->actions())
            if (a->menu() && a->menu()->actions().contains(tb()->actSaveProjectAs))
                file = a->menu();
        if (!file) {
            ADD_FAILURE() << "no menu holds Save project as";
            return false;
        }
        file->popup(window->mapToGlobal(QPoint(40, 40)));
        if (!QTest::qWaitForWindowExposed(file)) {
            ADD_FAILURE() << "the File menu does not show";
            return false;
        }
        const int dialogs = host->fileDialogs.size();
        host->fileAnswers.enqueue(projectDir + "/copy.zlt");
        QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier,
                          file->actionGeometry(tb()->actSaveProjectAs).center());
        QCoreApplication::processEvents();
        file->hide();
        const bool asked = host->fileDialogs.size() > dialogs;
        host->fileAnswers.clear();
        return asked;
    }
};

} // namespace

TEST_F(NoProjectGl, BeforeAProjectAndAfterCloseTheWindowShowsNone)
{
    buildProjectWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QStringList none = {"ZELT Simulator", "0", "1", "0.5", kIdle};

    EXPECT_EQ(shown(), none);
    EXPECT_FALSE(tb()->actSaveProjectAs->isEnabled());
    EXPECT_FALSE(saveAsAsksForAFile());

    const QString path = zlExampleProjectPath(zlExampleOptions(), projectDir);
    ASSERT_TRUE(zlWriteExampleProject(zlExampleOptions(), projectDir));
    window->onActionOpenProject(path);
    ASSERT_NE(window->scene(), nullptr);
    QCoreApplication::processEvents();
    // The project shows: its name in the title, the range of its results.
    EXPECT_EQ(window->windowTitle(), "ZELT Simulator: example.zlt");
    EXPECT_NE(window->maxField()->text(), "1");
    EXPECT_TRUE(tb()->actSaveProjectAs->isEnabled());
    // An edit leaves results to calculate: the button turns green.
    window->setCalculateState(zlCALC_NEEDED);
    EXPECT_NE(tb()->calcButton()->styleSheet(), kIdle);

    host->choices.enqueue(1); // the close prompt: Close
    QTest::mouseClick(tb()->widgetForAction(tb()->actCloseProject), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->scene(), nullptr);
    EXPECT_EQ(shown(), none);
    EXPECT_FALSE(tb()->actSaveProjectAs->isEnabled());
    EXPECT_FALSE(saveAsAsksForAFile());
    EXPECT_FALSE(QFile::exists(projectDir + "/copy.zlt"));
    // A change reported without a project does not ask for a calculation.
    window->setCalculateState(zlCALC_NEEDED);
    EXPECT_EQ(tb()->calcButton()->styleSheet(), kIdle);
    // Nothing to save: the Save as slot asks for no file either.
    EXPECT_FALSE(window->onActionSaveProjectAs());
    EXPECT_TRUE(host->fileDialogs.isEmpty());
}
