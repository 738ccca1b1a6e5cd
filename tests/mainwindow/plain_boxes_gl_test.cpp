// The window's boxes and labels in an interactive run (a real display, the batch flag cleared) show
// what they are handed as data: a name from a received project, a colleague's program or the
// system, markup or control characters in it, is shown as it is, escaped, and hides nothing after
// it; a log that cannot be written is told in a box, once.
#include "examples/example_project.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "mainwindow/win_main.h"

#include "holder_words.h"
#include "modal_driver.h"
#include "qt_print.h"
#include "test_files.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>

#include <fcntl.h>
#include <sys/file.h>

namespace
{

// The initial gap file a received project names: a terminal's title set, the line erased, the
// cursor moved up, and markup that would hide what follows it in a box that took it as such.
const char kCraftedGap[] = "\x1b]2;OWNED\x07\x1b[2K\x1b[1A<b></b>gap.dat<!--";
// The same name as the boxes show it.
const char kShownGap[] = "\\x1b]2;OWNED\\x07\\x1b[2K\\x1b[1A<b></b>gap.dat<!--";

// What a box or dialog showed: its title, the text of each of its labels that shows one, and
// whether every such label shows plain text.
struct Shown {
    QString title;
    QStringList texts;
    bool plain = true;
};

Shown shownBy(QWidget* w)
{
    Shown shown;
    shown.title = w->windowTitle();
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        shown.texts << label->text();
        shown.plain = shown.plain && label->textFormat() == Qt::PlainText;
    }
    return shown;
}

class PlainBoxesGl : public zlWindowTest
{
  protected:
    void SetUp() override { ZL_SKIP_WITHOUT_WINDOW_SYSTEM(); }
    void TearDown() override
    {
        qputenv("ZELT_BATCH", "1");
        if (host)
            zlSetHost(host.get());
        zlWindowTest::TearDown();
        zlProgramLog().reset();
    }
    // The window built and made the host of the lower layers, as it is in a run with a user.
    void buildInteractiveWindow(const QString& tempPath)
    {
        qunsetenv("ZELT_BATCH");
        buildWindow(tempPath);
        projectDir = temp.path() + "/project";
        zlSetHost(window.get());
    }
    // Events processed for a while, as the window does between its steps.
    static void processFor(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The example project, its initial gap file named as a received project names it.
    QString receivedProject()
    {
        zlExampleOptions options;
        options.gridSize = 2;
        options.tiny = true;
        EXPECT_TRUE(zlWriteExampleProject(options, projectDir));
        const QString project = zlExampleProjectPath(options, projectDir);
        QByteArray text = zlReadFileBytes(project);
        const int at = text.indexOf("InitialGap = ");
        const int end = text.indexOf('\r', at);
        EXPECT_GT(at, 0);
        text.replace(at, end - at, QByteArray("InitialGap = ") + kCraftedGap);
        zlWriteFileBytes(project, text);
        return project;
    }
};

} // namespace

// "Error opening project" for an initial gap file that is not there: the whole text, the name in it
// escaped, and "(no such file)" after it.
TEST_F(PlainBoxesGl, ErrorOpeningProjectShowsTheNameAsData)
{
    buildInteractiveWindow(temp.path() + "/tmp");
    const QString project = receivedProject();
    Shown shown;
    zlModalDriver driver;
    driver.then([&](QWidget* w) {
        shown = shownBy(w);
        EXPECT_TRUE(zlClickButtonByText(w, "OK"));
    });
    EXPECT_FALSE(window->onActionOpenProject(project));
    EXPECT_EQ(shown.title, "Error opening project");
    EXPECT_TRUE(shown.plain) << qPrintable(shown.texts.join('|'));
    EXPECT_TRUE(shown.texts.contains("Read error: initial gap file \"" + projectDir + "/" + kShownGap +
                                     "\" (no such file)"))
        << qPrintable(shown.texts.join('|'));
}

// A colleague's process holds the project's folder, its program named with control characters and
// markup: the wait's box and the box of the open given up name him as the kernel does, the name
// escaped, and show it as plain text.
TEST_F(PlainBoxesGl, TheWaitNamesAColleagueAsData)
{
    buildInteractiveWindow(temp.path() + "/tmp");
    zlExampleOptions options;
    options.gridSize = 2;
    options.tiny = true;
    ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
    ASSERT_TRUE(zlSetAttributes(temp.path(), -1, -1, 0755));
    zlOtherHolder colleague;
    ASSERT_TRUE(colleague.start(
        true,
        [&] {
            const int fd =
                ::open(QFile::encodeName(projectDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        },
        "\x1b]2;x\x07\x1b[8m<b>"));
    const QString holder = colleague.who("\\x1b]2;x\\x07\\x1b[8m<b>");
    Shown waiting;
    Shown refused;
    zlModalDriver driver;
    driver.then([&](QWidget* w) {
        waiting = shownBy(w);
        EXPECT_TRUE(zlClickButtonByText(w, "Cancel"));
    });
    driver.then([&](QWidget* w) {
        refused = shownBy(w);
        EXPECT_TRUE(zlClickButtonByText(w, "OK"));
    });
    EXPECT_FALSE(window->onActionOpenProject(zlExampleProjectPath(options, projectDir)));
    colleague.stop();
    EXPECT_EQ(waiting.title, "Waiting for the project");
    EXPECT_TRUE(waiting.plain) << qPrintable(waiting.texts.join('|'));
    EXPECT_TRUE(waiting.texts.contains("The project folder is locked exclusively, as a save locks it, by " +
                                       holder + ".\nThe program waits until it is done; Cancel gives up."))
        << qPrintable(waiting.texts.join('|'));
    EXPECT_EQ(refused.title, "Open project");
    EXPECT_TRUE(refused.plain) << qPrintable(refused.texts.join('|'));
    const QString said = refused.texts.join('|');
    EXPECT_TRUE(said.contains("the project folder is locked exclusively, as a save locks it, by " + holder +
                              " (the wait was cancelled after "))
        << qPrintable(said);
    EXPECT_FALSE(said.contains(QChar(0x1b)));
}

// The log cannot be made where the temporary folder is a file: the window says so in one box, and
// no more for the lines after; the folder that cannot be made is named as the log's.
TEST_F(PlainBoxesGl, ALogThatIsNotWrittenIsToldOnce)
{
    const QString notAFolder = temp.path() + "/tmp";
    zlWriteFileBytes(notAFolder, "a file where the temporary folder should be\n");
    Shown shown;
    zlModalDriver driver;
    driver.then([&](QWidget* w) {
        shown = shownBy(w);
        EXPECT_TRUE(zlClickButtonByText(w, "OK"));
    });
    buildInteractiveWindow(notAFolder);
    zlProgramLog().writeLine(QStringLiteral("a line"));
    processFor(300);
    zlProgramLog().writeLine(QStringLiteral("another line"));
    processFor(300);
    EXPECT_EQ(driver.seenTitles, QStringList{"Program log"});
    EXPECT_TRUE(shown.plain);
    ASSERT_EQ(shown.texts.size(), 1) << qPrintable(shown.texts.join('|'));
    EXPECT_TRUE(shown.texts.first().startsWith("the program log \"" + notAFolder + "/zelt_simulator_"));
    EXPECT_TRUE(
        shown.texts.first().endsWith("\" is not written: its folder cannot be made (Not a directory)"))
        << qPrintable(shown.texts.first());
}
