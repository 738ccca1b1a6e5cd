// The window's S key, started inside a received project, meets what the project or a colleague put
// at the name of the picture "shot.png": the user's own keeps every byte, the key is done at once,
// and the program log says that the picture was not written.
#include "planted_names.h"

#include "foundation/app_settings.h"
#include "foundation/log.h"
#include "mainwindow/win_main.h"
#include "qt_print.h"
#include "test_files.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QDir>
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
        EXPECT_TRUE(
            log.contains("The file shot.png is not written: " + QString::fromLatin1(GetParam().ownRefusal)))
            << log.toStdString();
    }
    zlAppSettings()->clear();
    QDir::setCurrent(previous);
    EXPECT_TRUE(home.untouched()) << "the picture was written into the user's own";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShotPlants, ::testing::ValuesIn(kPlants));

} // namespace
