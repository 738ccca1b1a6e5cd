// The window's S key, started inside a received project, meets what the project or a colleague put
// at the name of the picture "shot.png": the user's own keeps every byte, the key is done at once,
// and the program log says that the picture was not written. "Translate gaps", chosen from its menu
// with the mouse over a cloud of a received project, meets the same at the name of its own folder
// "translate": that is moved aside with a box, and the table goes into a real folder of its own.
#include "planted_names.h"

#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "mainwindow/tool_bar.h"
#include "real_input_window.h"
#include "scene/net_scene.h"

#include "foundation/app_settings.h"
#include "foundation/log.h"
#include "mainwindow/win_main.h"
#include "qt_print.h"
#include "test_files.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class ShotPlants : public ::testing::TestWithParam<zlPlant>
{
};

TEST_P(ShotPlants, TheUsersOwnKeepsEveryByteAndTheLogSaysThePictureWasNotWritten)
{
    const zlUserHome home;
    QTemporaryDir temp;
    QTemporaryDir project;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(project.path()));
    zlStartTestSettings(temp.path());
    {
        auto window = zlBuildTestWindow();
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(zlPlantAt(GetParam(), project.filePath("shot.png"), home, false));
        ::alarm(30); // a picture that waits on the pipe never ends: the test ends instead
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        ::alarm(0);
        EXPECT_TRUE(press.isAccepted());
        const QString log = QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName()));
        EXPECT_TRUE(log.contains("The file \"shot.png\" is not written: " +
                                 QString::fromLatin1(GetParam().ownRefusal)))
            << log.toStdString();
    }
    zlAppSettings()->clear();
    QDir::setCurrent(previous);
    EXPECT_TRUE(home.untouched()) << "the picture was written into the user's own";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShotPlants, ::testing::ValuesIn(kPlants));

class TranslatePlantsRealInputGl : public zlRealInputWindowTest, public ::testing::WithParamInterface<zlPlant>
{
  protected:
    // The example of 5 x 5 nodes per plate, opened in a shown window.
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_REAL_INPUT();
        startSettings();
        zlExampleOptions options;
        options.gridSize = 5;
        ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
        showWindow();
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(options, projectDir)));
        ASSERT_NE(window->scene(), nullptr);
        zlSettleInput();
    }
};

TEST_P(TranslatePlantsRealInputGl, TheUsersOwnKeepsEveryByteAndTheBoxSaysWhatWasMovedAside)
{
    const zlUserHome home;
    const QString cloud = projectDir + "/gaps_TEST/cloud";
    ASSERT_TRUE(QDir().mkpath(cloud));
    ASSERT_TRUE(window->scene()->saveRandomGapToBinFile(zlOutsidePath(cloud + "/s1.bin"), true));
    ASSERT_TRUE(zlPlantAt(GetParam(), cloud + "/translate", home, true));
    host->folderAnswers.enqueue(cloud);

    ::alarm(30); // a table that waits on a pipe never ends: the test ends instead
    zlChooseFromMenu(*window, window->getHorToolBar()->actTranslateGaps);
    ::alarm(0);

    EXPECT_TRUE(host->folderAnswers.isEmpty()) << "the folder dialog was not asked";
    EXPECT_TRUE(home.untouched()) << "the table was written into the user's own";
    QString said;
    for (const zlScriptedHost::Entry& e : host->messages)
        said += e.title + ": " + e.text + "\n";
    EXPECT_TRUE(said.contains("Translate gaps: \"" + cloud + "/translate\" was " + GetParam().asFolder +
                              ", not a folder of the program's own; it was moved aside as "
                              "\"translate.moved-aside\""))
        << said.toStdString();
    const QFileInfo made(cloud + "/translate");
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    EXPECT_FALSE(zlReadFileBytes(cloud + "/translate/gaps_1.bin").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, TranslatePlantsRealInputGl, ::testing::ValuesIn(kPlants));

} // namespace
