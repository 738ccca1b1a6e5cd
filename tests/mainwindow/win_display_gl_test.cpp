// The window's S key on a shown window: the 3D view's picture is saved as "shot.png" in the
// current folder.
#include "foundation/app_settings.h"
#include "mainwindow/win_main.h"
#include "view3d/gl_widget.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

TEST(WinDisplayGl, SKeySavesTheViewAsShotPng)
{
    QTemporaryDir temp;
    zlStartTestSettings(temp.path());
    {
        auto window = zlBuildTestWindow();
        window->show();
        QCoreApplication::processEvents();
        QFile::remove(QStringLiteral("shot.png"));

        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &press);
        EXPECT_TRUE(press.isAccepted());

        const QImage shot(QStringLiteral("shot.png"));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), window->view()->size() * window->view()->devicePixelRatio());
        // The view's background (200, 200, 255) fills the picture of a view without a scene.
        const QRgb middle = shot.pixel(shot.width() / 2, shot.height() / 2);
        EXPECT_EQ(qRed(middle), 200);
        EXPECT_EQ(qGreen(middle), 200);
        EXPECT_EQ(qBlue(middle), 255);
    }
    zlAppSettings()->clear();
}
