// Two users of one project, each in his own window: the other's save holds the project's folder
// while this window saves. The save waits for it, tells no interrupted save, and then writes
// nothing over it without the user's word: the window asks (Save As..., Replace their save,
// Cancel), and without a user the question takes Cancel and the save is refused in those words.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/file_steps.h"
#include "foundation/host.h"
#include "foundation/project_folder.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "script/add_commands.h"

#include "child_process.h"
#include "holder_words.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <cerrno>
#include <memory>

#include <omp.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The pipes between the test and the other user's process.
int g_opened[2] = {-1, -1};  // he opened the project and placed his fastener
int g_save[2] = {-1, -1};    // he saves now
int g_holding[2] = {-1, -1}; // his save holds the folder and its journal, claimed and empty
int g_go[2] = {-1, -1};      // his save goes on
bool g_toldGo = false;

// The window's lock call: the first refusal of a lock (of the folder, or of a journal) is the
// window's save meeting the other's; his save then goes on, while the window's waits.
int lockLettingTheOtherGoOn(int fd, int operation)
{
    const int locked = ::flock(fd, operation);
    const int error = errno;
    if (locked != 0 && error == EWOULDBLOCK && !g_toldGo) {
        g_toldGo = true;
        zlWriteByte(g_go[1], 'g');
    }
    errno = error;
    return locked;
}

class TwoUsersSave : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        zlExampleOptions options;
        options.installFasteners = false;
        ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
        path = zlExampleProjectPath(options, projectDir);
        for (int* pipe : {g_opened, g_save, g_holding, g_go})
            ASSERT_EQ(::pipe(pipe), 0);
    }
    void TearDown() override
    {
        zlSetLockCall(nullptr);
        if (other > 0) {
            ::kill(other, SIGKILL);
            ::waitpid(other, nullptr, 0);
        }
        for (int* pipe : {g_opened, g_save, g_holding, g_go})
            for (int end : {0, 1})
                if (pipe[end] >= 0)
                    ::close(pipe[end]);
        zlWindowTest::TearDown();
    }

    // The other user, in a process of his own started before this one opens the project: he opens
    // it, puts a fastener into hole 0 and, when told, saves it in place, stopping once his save
    // holds the folder and its journal until he may go on.
    void startTheOther()
    {
        other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::close(g_opened[0]);
            ::close(g_save[1]);
            ::close(g_holding[0]);
            ::close(g_go[1]);
            omp_set_num_threads(1);
            std::unique_ptr<zlNetScene> scene = std::make_unique<zlNetScene>();
            zlFastenerTerm fastener;
            fastener.name = QStringLiteral("ExampleFastener");
            if (scene->openProject(path) != 0 || !scene->installFixtureInHole(fastener, 0))
                ::_exit(90);
            zlWriteByte(g_opened[1], 'o');
            zlReadByte(g_save[0]);
            const QByteArray journal =
                QFile::encodeName(projectDir + "/." + QFileInfo(path).fileName() + ".zljournal");
            bool held = false;
            zlSetWriteStepHook([&](const char*) {
                struct stat status = {};
                if (!held && ::stat(journal.constData(), &status) == 0) {
                    held = true;
                    zlWriteByte(g_holding[1], 'h');
                    zlReadByte(g_go[0]);
                }
                return true;
            });
            ::_exit(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE));
        }
        ::close(g_opened[1]);
        g_opened[1] = -1;
        ::close(g_holding[1]);
        g_holding[1] = -1;
        ASSERT_EQ(zlReadByte(g_opened[0]), 'o') << "the other user did not open the project";
    }

    // The other saves; the test goes on once his save holds the folder.
    void theOtherSaves()
    {
        zlWriteByte(g_save[1], 's');
        ASSERT_EQ(zlReadByte(g_holding[0]), 'h') << "the other user's save did not hold the folder";
        zlSetLockCall(lockLettingTheOtherGoOn);
    }

    int theOtherEnded()
    {
        int status = 0;
        while (::waitpid(other, &status, 0) < 0 && errno == EINTR) {
        }
        other = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The holes that hold a fixture in the project as its files on disk hold it now.
    static QList<int> filledHolesOnDisk(const QString& project)
    {
        zlNetScene scene;
        QList<int> filled;
        if (scene.openProject(project) != 0)
            return {-1};
        for (int i = 0; i < scene.fixtureCount(); ++i)
            filled << static_cast<const zlFixtureTerm*>(scene.fixture(i))->holeIndex;
        return filled;
    }

    QString path;
    pid_t other = -1;
};

} // namespace

// Every box answered with its default: the other's fastener is on the disk after both, this
// window was asked and keeps its work; then each other answer does what it says.
TEST_F(TwoUsersSave, TheOthersSaveIsKeptUntilTheUserSaysOtherwise)
{
    startTheOther();
    ASSERT_EQ(window->loadProject(path), 0);
    window->undoStack()->push(new zlCommandAddFFEToSet({1}));
    ASSERT_EQ(window->scene()->fixtureCount(), 1);
    theOtherSaves();

    host->messages.clear();
    host->answers.enqueue(true); // "Save project": Yes; the question that follows takes its default
    EXPECT_FALSE(window->onActionSaveProject());
    EXPECT_EQ(theOtherEnded(), 0);
    // His save put a file of its own at the name: its owner and time are told, not taken for whoever saved.
    const QString why = "\"" + path + "\" was replaced by a file of " + zlTestUserName(::geteuid()) +
                        "'s, last changed at " + QFileInfo(path).lastModified().toString("HH:mm");
    // His save was waited for, not taken for an interrupted one.
    ASSERT_EQ(host->waitedFor.size(), 1);
    EXPECT_TRUE(
        host->waitedFor.at(0).startsWith("the project folder is locked exclusively, as a save locks it"))
        << host->waitedFor.at(0).toStdString();
    ASSERT_EQ(host->choiceTexts.size(), 1);
    EXPECT_EQ(host->choiceAnswers.at(0), QStringList({"Save As\u2026", "Replace their save", "Cancel"}));
    EXPECT_EQ(host->choiceKinds.at(0), zlCHOICE_WARNING);
    EXPECT_EQ(host->messageLines(),
              QStringList{"Cannot save project / Not saved: " + why + "; nothing was written over it"});
    EXPECT_TRUE(window->projectDiffersFromFiles());
    EXPECT_EQ(window->scene()->fixtureCount(), 1);
    EXPECT_EQ(filledHolesOnDisk(path), QList<int>{0});

    // Save As...: the work goes into a copy, and the project still differs from its own files.
    const QString copyDir = temp.path() + "/copy";
    ASSERT_TRUE(QDir().mkpath(copyDir));
    host->answers.enqueue(true);
    host->choices.enqueue(0);
    host->fileAnswers.enqueue(copyDir + "/mine.zlt");
    EXPECT_TRUE(window->onActionSaveProject());
    EXPECT_EQ(filledHolesOnDisk(copyDir + "/mine.zlt"), QList<int>{1});
    EXPECT_EQ(filledHolesOnDisk(path), QList<int>{0});
    EXPECT_TRUE(window->projectDiffersFromFiles());

    // Replace their save: the project takes this window's work.
    host->answers.enqueue(true);
    host->choices.enqueue(1);
    EXPECT_TRUE(window->onActionSaveProject());
    EXPECT_FALSE(window->projectDiffersFromFiles());
    EXPECT_EQ(filledHolesOnDisk(path), QList<int>{1});
    // A save after it goes on as any other.
    window->undoStack()->push(new zlCommandAddFFEToSet({2}));
    const int asked = host->choiceTexts.size();
    host->answers.enqueue(true);
    EXPECT_TRUE(window->onActionSaveProject());
    EXPECT_EQ(host->choiceTexts.size(), asked);
    EXPECT_EQ(filledHolesOnDisk(path), QList<int>({1, 2}));
}
