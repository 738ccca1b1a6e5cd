// The window's dialog launchers on the tiny example: each opens its dialog over the window and
// repaints after it closed; the keys Ctrl+M, Alt+M and Ctrl+K reach the same dialogs. The monitor
// report, the screenshots of a folder and the user manual with their conditions.
#include "dialogs/about_dialog.h"
#include "dialogs/customize_balls.h"
#include "dialogs/default_fasteners_dialog.h"
#include "dialogs/rigid_motion.h"
#include "mainwindow/dialog_launchers.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/force_generator_dialog.h"
#include "verification/random_gap_dialog.h"
#include "verification/win_dialog_plot.h"
#include "view3d/gl_widget.h"

#include "modal_driver.h"
#include "scripted_host.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>

namespace
{

// Starts its tests with the tiny example open in a window, and adds helpers to show that window,
// find a menu action by its text and send a key press.
class DialogLaunchers : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        // The window must exist before the example can be opened into it. A failed ASSERT in SetUp
        // keeps the test body from running.
        buildProjectWindow();
        ASSERT_TRUE(openTinyExample());
    }

    // The window shown without its 3D view (the offscreen platform has no OpenGL for it), so
    // that forced repaints count.
    void showWindow()
    {
        // Only the 3D view is taken out; another central widget stays, so a second call removes
        // nothing.
        if (window->centralWidget() == window->view())
            window->takeCentralWidget();
        window->show();
        // Delivers the queued show and paint events now, so that they are not still waiting when a
        // test starts comparing repaint counts.
        QApplication::processEvents();
    }

    // The window's own action of a menu text.
    QAction* menuAction(const QString& text)
    {
        // The search covers nested children and compares the full text, mnemonic sign included:
        // "&About" matches, "About" would not. The first match wins, and a missing one gives
        // nullptr.
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // sendEvent delivers the press synchronously and leaves ownership with the caller, so an event
    // on the stack will do. A dialog that the key opens therefore runs inside this call.
    static void sendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &press);
    }
};

// Tells whether the widget is a Dialog or derived from it. As a plain function, each instance can
// be stored in the isExpected member of a case.
template <class Dialog> bool is(QWidget* w)
{
    return qobject_cast<Dialog*>(w) != nullptr;
}

TEST_F(DialogLaunchers, EachOpensItsDialogOverTheWindowAndRepaintsAfter)
{
    showWindow();
    zlToolBar* tb = window->getHorToolBar();
    zlWinMain* w = window.get();
    // One way to open a dialog, the class it should have, and whether the launcher repaints the
    // window once the dialog is closed.
    struct Case {
        const char* name;
        std::function<void()> launch;
        std::function<bool(QWidget*)> isExpected;
        bool repaintAfter;
    };
    // The same dialog class appears under several triggers on purpose: zlCustomizeBalls by method,
    // Ctrl+M and Alt+M, zlRigidMotion by method and Ctrl+K. The last two rows expect no forced
    // repaint.
    const Case cases[] = {
        {"random gap generator", [tb] { tb->actTestFastenersGap->trigger(); }, is<zlWinDialogGenerateGap>,
         true},
        {"random force generator", [tb] { tb->actTestFastenersForce->trigger(); },
         is<zlWinDialogTestFastenersForce>, true},
        {"default fasteners", [tb] { tb->actDefaultFasteners->trigger(); }, is<zlWinDialogDefaultFasteners>,
         true},
        {"scale page", [w] { w->onActionEditBalls(); }, is<zlCustomizeBalls>, true},
        {"rigid motion", [w] { w->onRigidMotionRemove(); }, is<zlRigidMotion>, true},
        {"Ctrl+M", [w] { sendKey(w, Qt::Key_M, Qt::ControlModifier); }, is<zlCustomizeBalls>, true},
        {"Alt+M", [w] { sendKey(w, Qt::Key_M, Qt::AltModifier); }, is<zlCustomizeBalls>, true},
        {"Ctrl+K", [w] { sendKey(w, Qt::Key_K, Qt::ControlModifier); }, is<zlRigidMotion>, true},
        {"plot statistics", [tb] { tb->actPrintPlot->trigger(); }, is<zlWinDialogPlot>, false},
        {"about", [this] { menuAction("&About")->trigger(); }, is<zlDlgAbout>, false},
    };
    // The "about" case uses the action without a check of its own, so its presence is settled
    // before the loop.
    ASSERT_NE(menuAction("&About"), nullptr);
    // The window may already own dialogs, so the later check compares with this count and not with
    // zero.
    const int dialogsBefore = window->findChildren<QDialog*>().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting values of the flags and of parent are the failing ones: if no dialog opens,
        // the checks after the launch report it.
        bool expected = false;
        bool modal = false;
        QWidget* parent = nullptr;
        int repaintsWhileOpen = -1;
        {
            // The step must be queued before the launch, because the launcher does not return
            // until its dialog has ended; the step runs meanwhile and closes it.
            zlModalDriver driver;
            driver.then([&](QWidget* dialog) {
                expected = c.isExpected(dialog);
                modal = dialog->isModal();
                parent = dialog->parentWidget();
                // Taken while the dialog is still open, so repaints before that moment do not
                // count. With 5 here, a later 6 means the launcher repainted after closing, and a
                // later 5 means it did not.
                repaintsWhileOpen = zlWinMain::forcedRepaintCount;
                static_cast<QDialog*>(dialog)->reject();
            });
            c.launch();
            // A step still pending would mean that the launcher opened no dialog.
            EXPECT_EQ(driver.pending(), 0);
        }
        EXPECT_TRUE(expected);
        EXPECT_TRUE(modal);
        EXPECT_EQ(parent, window.get());
        EXPECT_EQ(zlWinMain::forcedRepaintCount > repaintsWhileOpen, c.repaintAfter);
        // The dialog was destroyed when its launcher returned.
        EXPECT_EQ(window->findChildren<QDialog*>().size(), dialogsBefore);
    }
}

// Runs the monitor report through a cancelled dialog, a good path, a path in a folder that does
// not exist, and a closed project, then compares the file and the messages.
TEST_F(DialogLaunchers, ReportMonitorWritesOnlyANamedFileOfAnOpenProject)
{
    const QString report = projectDir + "/monitor.txt";
    // An empty answer stands for a cancelled dialog; messages holds the expected "title / text"
    // lines, none by default.
    struct Case {
        const char* name;
        bool closeFirst;
        QString answer;
        bool written;
        QStringList messages = {};
    };
    // The last case closes the project.
    const Case cases[] = {{"cancelled", false, QString(), false},
                          {"named", false, report, true},
                          {"unwritable",
                           false,
                           projectDir + "/no/such/monitor.txt",
                           false,
                           {"Error / Cannot write \"" + projectDir +
                            "/no/such/monitor.txt\": " + QString::fromLocal8Bit(std::strerror(ENOENT))}},
                          {"named, no project", true, report, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the report left by the "named" case would make the later cases look as if
        // they had written it.
        QFile::remove(report);
        if (c.closeFirst) {
            // The scene being null afterwards confirms that the project is closed before the
            // report is asked for.
            host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
            window->onActionCloseProject();
            ASSERT_EQ(window->scene(), nullptr);
        }
        host->fileDialogs.clear();
        host->messages.clear();
        // The case without a project also supplies a valid path, so its missing file comes from
        // the closed project and not from a cancelled dialog.
        if (!c.answer.isEmpty())
            host->fileAnswers.enqueue(c.answer);
        window->onActionReportMonitor();
        // The file dialog is expected once in each case, even with no project open.
        ASSERT_EQ(host->fileDialogs.size(), 1);
        EXPECT_EQ(host->fileDialogs[0].title, "Save Report Monitor...");
        EXPECT_EQ(host->fileDialogs[0].text, "");
        EXPECT_EQ(QFile::exists(report), c.written);
        QStringList seen;
        for (const auto& m : host->messages)
            seen << m.title + " / " + m.text;
        // The whole list is compared, so a stray message also fails the cases that expect none.
        EXPECT_EQ(seen, c.messages);
    }
}

TEST_F(DialogLaunchers, ListOfScreenshotsStartsInTheTestFolderWhenItExists)
{
    // The run without the folder has to come first, since the folder made in the second run stays
    // on disk.
    for (bool testFolder : {false, true}) {
        SCOPED_TRACE(testFolder);
        if (testFolder) {
            ASSERT_TRUE(QDir().mkpath(projectDir + "/gaps_TEST"));
        }
        host->folderDialogs.clear();
        window->getHorToolBar()->actSaveListOfScreenshots->trigger();
        ASSERT_EQ(host->folderDialogs.size(), 1);
        EXPECT_EQ(host->folderDialogs[0].title, "Choose Directory with initial gaps");
        // The start folder ends in a slash only when it is the test folder.
        EXPECT_EQ(host->folderDialogs[0].text, testFolder ? projectDir + "/gaps_TEST/" : projectDir);
    }
    host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE); // should it ask to save: Don't save
    window->onActionCloseProject();
    host->folderDialogs.clear();
    window->onActionSaveListOfScreenshots();
    // With no project open, not even the folder dialog appears, unlike the monitor report.
    EXPECT_TRUE(host->folderDialogs.isEmpty());
}

TEST_F(DialogLaunchers, UserManualIsHandedToTheDesktopOnlyWhenItExists)
{
    // The desktop's file URLs go to a browser's source (a slot taking the URL) in place of a viewer.
    QTextBrowser recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "setSource");
    // Counts the URLs that reach the browser, which shows whether a document was handed over at
    // all.
    QSignalSpy opened(&recorder, &QTextBrowser::sourceChanged);
    const QString program = temp.path() + "/program";
    const QString manual = program + "/help/Simulator_user_manual.pdf";
    ASSERT_EQ(zlUserManualPath(program), manual);

    // With no file at the path, the call returns false and hands nothing over.
    EXPECT_FALSE(zlOpenUserManual(program));
    EXPECT_EQ(opened.count(), 0);

    ASSERT_TRUE(QDir().mkpath(program + "/help"));
    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty file is enough here, as the check is for existence and not for content.
    f.close();
    EXPECT_TRUE(zlOpenUserManual(program));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(recorder.source(), QUrl::fromLocalFile(manual));

    // A batch run (this test platform) opens nothing, from the tool bar or the menu.
    // Beside this test program there is no manual: both say where it is expected.
    ASSERT_FALSE(
        QFileInfo::exists(QCoreApplication::applicationDirPath() + "/help/Simulator_user_manual.pdf"));
    host->messages.clear();
    window->getHorToolBar()->actHelp->trigger();
    menuAction("Help topics")->trigger();
    // The count is still the 1 from the direct call above, so neither the tool bar nor the menu
    // handed over a document.
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(host->messages.size(), 2);
    for (const auto& m : host->messages) {
        EXPECT_EQ(m.title, "Help");
        EXPECT_EQ(m.text, "No user manual is installed. It is expected at\n" +
                              QCoreApplication::applicationDirPath() + "/help/Simulator_user_manual.pdf");
    }
    // URL handlers apply to the whole process, so this one is removed before other tests run.
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace
