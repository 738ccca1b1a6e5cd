// The picture run over a folder of gap samples on a generated project shown in a view on a
// virtual display: one picture per sample and pass, the set of the slave list installed before
// the second pass.
#include "calc/calc_net_set.h"
#include "computing_host.h"
#include "examples/example_project.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "reader_words.h"
#include "scene/net_scene.h"
#include "test_files.h"
#include "view3d/gl_widget.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>

#include <unistd.h>

namespace
{

// The example without fasteners written into the folder; the path of its project file, empty when
// it is not written.
QString writeExample(const QString& folder)
{
    zlExampleOptions options;
    options.installFasteners = false;
    return zlWriteExampleProject(options, folder) ? zlExampleProjectPath(options, folder) : QString();
}

// The example written into a temporary folder, the host's project folder.
struct ExampleFolder {
    QTemporaryDir dir;
    zlComputingHost host;
    QString project;
    ExampleFolder()
    {
        host.folder = dir.path();
        project = writeExample(dir.path());
    }
};

TEST(ScreenshotsForCloudGl, OnePicturePerSampleAndPass)
{
    ExampleFolder example;
    ASSERT_FALSE(example.project.isEmpty());
    const QTemporaryDir& dir = example.dir;
    zlComputingHost& host = example.host;
    const QString& project = example.project;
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

        scene.saveScreenshotsForCloud(zlChosenOnCommandLine(cloud));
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

// A run that writes pictures into a "screenshots" folder of the program's own: the sample folder's
// for the pictures over a cloud, the project's for the picture saved from the view.
struct PictureRun {
    const char* what;
    // The folder, below the project's, whose "screenshots" the run writes in.
    const char* in;
    std::function<void(zlNetScene&, zlComputingHost&, const QString& project)> run;
};

void PrintTo(const PictureRun& run, std::ostream* out)
{
    *out << run.what;
}

const PictureRun kPictureRuns[] = {
    {"pictures over a cloud", "cloud",
     [](zlNetScene& scene, zlComputingHost&, const QString& project) {
         scene.saveScreenshotsForCloud(zlChosenOnCommandLine(project + "/cloud"));
     }},
    {"a picture of the view", "",
     [](zlNetScene& scene, zlComputingHost& host, const QString& project) {
         host.fileAnswers.enqueue(project + "/screenshots/scrsht00.png");
         EXPECT_TRUE(scene.saveScreenshot(*scene.fileToWrite(project), QString()));
     }},
};

// The example opened in the scene and shown in the view, as the window shows a project.
::testing::AssertionResult openAndShow(zlNetScene& scene, zlComputingHost& host, zlGlWidget& view,
                                       const QString& path)
{
    host.scene = &scene;
    if (scene.openProject(path) != 0 || !scene.loadLibrary(path))
        return ::testing::AssertionFailure() << "the example does not open";
    view.resize(200, 200);
    view.show();
    view.scene = &scene;
    view.fitToScene();
    return ::testing::AssertionSuccess();
}

// A sample that cannot be read ends the run: its one box says which sample, why and after how
// many, and how many pictures the run saved before it and where.
TEST(ScreenshotsForCloudGl, ACutSampleEndsTheRunSayingWhatItSaved)
{
    ExampleFolder example;
    zlComputingHost& host = example.host;
    zlGlWidget view;
    {
        zlNetScene scene(&view);
        ASSERT_TRUE(openAndShow(scene, host, view, example.project));

        const QString cloud = example.dir.filePath("cloud");
        QDir().mkpath(cloud);
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
        const QByteArray whole = zlReadFileBytes(cloud + "/c.bin");
        zlWriteFileBytes(cloud + "/c.bin", whole.left(whole.size() / 2));

        scene.saveScreenshotsForCloud(zlChosenOnCommandLine(cloud));
        EXPECT_EQ(host.calculateCalls, 2);
        EXPECT_EQ(QDir(cloud + "/screenshots").entryList({"*.png"}, QDir::Files).size(), 2);
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_EQ(host.messages.first().title, "Save list of screenshots");
        EXPECT_TRUE(
            zlTextWithReason(host.messages.first().text,
                             "The pictures are not saved for the whole cloud: sample \"c.bin\" cannot be "
                             "read, after 2 of 3 samples: %R\r\nThe 2 pictures saved before it are in \"" +
                                 cloud + "/screenshots\"."))
            << qPrintable(host.messages.first().text);
        view.scene = nullptr;
    }
}

// Whether the link is absolute (a colleague's, put after the open) or relative (shipped in the
// project).
class ScreenshotsLink : public ::testing::TestWithParam<std::tuple<PictureRun, bool>>
{
};

// A link at "screenshots" is moved aside and said, the pictures go into a real folder made in its
// place, and the folder the link leads to keeps every byte.
TEST_P(ScreenshotsLink, TheOtherFolderKeepsEveryByte)
{
    const PictureRun& run = std::get<0>(GetParam());
    const bool relative = std::get<1>(GetParam());
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    const QString other = dir.filePath("other");
    ASSERT_TRUE(QDir().mkpath(project + "/cloud") && QDir().mkpath(other));
    zlWriteFileBytes(other + "/scrsht00.png", "the user's");
    zlWriteFileBytes(other + "/a_scrsht00.png", "the user's");
    zlWriteFileBytes(other + "/.hidden", "the user's");
    zlComputingHost host;
    host.folder = project;
    const QString path = writeExample(project);
    ASSERT_FALSE(path.isEmpty());
    zlGlWidget view;
    {
        zlNetScene scene(&view);
        ASSERT_TRUE(openAndShow(scene, host, view, path));
        ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(project + "/cloud/a.bin"), true));

        const QString above = QString(run.in).isEmpty() ? project : project + "/" + run.in;
        const QString at = above + "/screenshots";
        const QByteArray target = QFile::encodeName(relative ? QDir(above).relativeFilePath(other) : other);
        ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(at).constData()), 0);
        const QMap<QString, QByteArray> before = zlTreeOf(other);

        run.run(scene, host, project);

        EXPECT_EQ(zlTreeOf(other), before) << "the run wrote in the folder the link leads to";
        EXPECT_TRUE(QFileInfo(at + ".moved-aside").isSymLink());
        EXPECT_TRUE(QFileInfo(at).isDir() && !QFileInfo(at).isSymLink());
        EXPECT_EQ(QDir(at).entryList({"*.png"}, QDir::Files).size(), 1);
        QString said;
        for (const zlScriptedHost::Entry& e : host.messages)
            said += e.title + ": " + e.text + "\n";
        EXPECT_TRUE(said.contains("\"" + at +
                                  "\" was a link, not a folder of the program's own; it was moved aside as " +
                                  "\"screenshots.moved-aside\""))
            << said.toStdString();
        view.scene = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenshotsLink,
                         ::testing::Combine(::testing::ValuesIn(kPictureRuns), ::testing::Bool()));

class ScreenshotsSwapped : public ::testing::TestWithParam<PictureRun>
{
};

// The project's folder swapped, once open, for a link to the user's other copy (a colleague renames
// it and puts the link at its name): the pictures go into the "screenshots" of the folder the open
// holds, and the other copy keeps every byte.
TEST_P(ScreenshotsSwapped, TheOtherCopyKeepsEveryByte)
{
    const PictureRun& run = GetParam();
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    const QString moved = dir.filePath("project.moved");
    const QString other = dir.filePath("other");
    zlComputingHost host;
    host.folder = project;
    QString path;
    for (const QString& folder : {other, project}) {
        ASSERT_TRUE(QDir().mkpath(folder + "/cloud"));
        path = writeExample(folder);
        ASSERT_FALSE(path.isEmpty());
    }
    zlGlWidget view;
    {
        zlNetScene scene(&view);
        ASSERT_TRUE(openAndShow(scene, host, view, path));
        // The same sample in both copies: the cloud's samples are found in either.
        for (const QString& folder : {project, other})
            ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(folder + "/cloud/a.bin"), true));
        const QMap<QString, QByteArray> before = zlTreeOf(other);
        ASSERT_TRUE(QDir().rename(project, moved) && QFile::link(other, project));

        run.run(scene, host, project);

        EXPECT_EQ(zlTreeOf(other), before) << "the run wrote in the user's other copy";
        const QString held = QString(run.in).isEmpty() ? moved : moved + "/" + run.in;
        EXPECT_EQ(QDir(held + "/screenshots").entryList({"*.png"}, QDir::Files).size(), 1);
        view.scene = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ScreenshotsSwapped, ::testing::ValuesIn(kPictureRuns));

} // namespace
