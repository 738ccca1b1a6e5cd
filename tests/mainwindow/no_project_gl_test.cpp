// The shown window without a project, before the first one and after Close project: its title
// names no project, the range fields show no results, the Calculate button is idle and nothing
// offers to save. Driven by clicks through the window system (xdotool on the virtual display):
// the tool bar's Close project button and the File menu's Save project as entry.
#include "examples/example_project.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"

#include "qt_print.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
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

    // A click of the left button at the middle of a widget's rectangle, through the window
    // system; false when the click could not be sent.
    static bool clickThroughWindowSystem(QWidget* widget, const QRect& rect)
    {
        const QPoint at = widget->mapToGlobal(rect.center());
        const int code =
            QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(at.x()),
                                                          QString::number(at.y()), "click", "1"});
        return code == 0;
    }

    // "Save project as..." chosen with the mouse in the File menu; whether a file was asked for.
    bool saveAsAsksForAFile()
    {
        QAction* fileEntry = nullptr;
        for (QAction* a : window->menuBar()->actions())
            if (a->menu() && a->menu()->actions().contains(tb()->actSaveProjectAs))
                fileEntry = a;
        if (!fileEntry) {
            ADD_FAILURE() << "no menu holds Save project as";
            return false;
        }
        QMenu* file = fileEntry->menu();
        EXPECT_TRUE(
            clickThroughWindowSystem(window->menuBar(), window->menuBar()->actionGeometry(fileEntry)));
        if (!QTest::qWaitFor([file] { return file->isVisible(); })) {
            ADD_FAILURE() << "the File menu does not open";
            return false;
        }
        const int dialogs = host->fileDialogs.size();
        host->fileAnswers.enqueue(projectDir + "/copy.zlt");
        EXPECT_TRUE(clickThroughWindowSystem(file, file->actionGeometry(tb()->actSaveProjectAs)));
        // An entry that can be chosen closes the menu; one that cannot leaves it open.
        const bool chosen = QTest::qWaitFor([file] { return !file->isVisible(); }, 2000);
        file->hide();
        QCoreApplication::processEvents();
        const bool asked = host->fileDialogs.size() > dialogs;
        EXPECT_EQ(asked, chosen);
        host->fileAnswers.clear();
        return asked;
    }
};

} // namespace

TEST_F(NoProjectGl, BeforeAProjectAndAfterCloseTheWindowShowsNone)
{
    ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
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

    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    QWidget* closeButton = tb()->widgetForAction(tb()->actCloseProject);
    ASSERT_TRUE(clickThroughWindowSystem(closeButton, closeButton->rect()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->scene() == nullptr; }));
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
