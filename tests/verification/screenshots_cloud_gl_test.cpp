// The picture run over a folder of gap samples on a generated project shown in a view on a
// virtual display: one picture per sample and pass, the set of the slave list installed before
// the second pass.
#include "calc/calc_net_set.h"
#include "computing_host.h"
#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "test_files.h"
#include "view3d/gl_widget.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

TEST(ScreenshotsForCloudGl, OnePicturePerSampleAndPass)
{
    QTemporaryDir dir;
    zlComputingHost host;
    host.folder = dir.path();
    zlExampleOptions options;
    options.installFasteners = false;
    const QString project = zlExampleProjectPath(options, dir.path());
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlGlWidget view;
    {
        zlNetScene scene(&view);
        host.scene = &scene;
        ASSERT_EQ(scene.openProject(project), 0);
        ASSERT_TRUE(scene.loadLibrary(project));
        ASSERT_TRUE(scene.checkDefaultFastenerTable());
        view.setBackgroundColor(QColor(200, 200, 255));
        view.resize(300, 300);
        view.show();
        view.scene = &scene;
        view.fitToScene();

        const QString cloud = dir.filePath("cloud");
        QDir().mkpath(cloud);
        QDir().mkpath(dir.filePath("gaps_TEST"));
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
        zlWriteFileBytes(dir.filePath("gaps_TEST/__slavesList.txt"), "0 1\r\n");

        scene.saveScreenshotsForCloud(cloud);
        EXPECT_EQ(host.calculateCalls, 6);
        EXPECT_EQ(scene.fixtureCount(), 2);
        const QStringList shots = QDir(cloud + "/screenshots").entryList({"*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(shots.size(), 6) << qPrintable(shots.join(","));
        for (const char* name : {"a", "b", "c"})
            EXPECT_EQ(shots.filter(QString(name) + "_scrsht").size(), 2) << name;
        for (const QString& shot : shots)
            EXPECT_EQ(QImage(cloud + "/screenshots/" + shot).size(), view.size()) << qPrintable(shot);
        EXPECT_TRUE(host.messages.isEmpty());
        view.scene = nullptr;
    }
}

} // namespace
