// A project whose inputs lie outside its folder, saved from the window: a save in place keeps every
// input the project names reachable (a coordinate grid loaded from outside is named where it lies,
// and read again at the next open), a Save As onto the project's own file saves it in place, a Save
// As leaves out an optional input that is missing and says so, and an absolute name in a project
// file is told as the name given.
#include "examples/example_project.h"
#include "foundation/shown_text.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QUndoStack>

#include <functional>

namespace
{

// A grid of two named lines, A of two points and B of one.
const QByteArray kTwoLines = "NumLines = 2\r\nA 0 1 2\r\nB 5 5 5\r\nA 1 1 2\r\n";

class OutsideInputsSaved : public zlWindowTest
{
  protected:
    void SetUp() override { buildProjectWindow(); }

    // The example of two nets with monitor matrices in "<row>/project"; the project file's path.
    QString layRow(const QString& row)
    {
        const QString folder = row + QStringLiteral("/project");
        zlExampleOptions o;
        o.gridSize = 3;
        o.twoNets = true;
        o.monitor = true;
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(zlWriteExampleProject(o, folder));
        return zlExampleProjectPath(o, folder);
    }
    // The project file gives the name where it named the file, or adds the line.
    static void name(const QString& path, const QByteArray& file, const QByteArray& given)
    {
        QByteArray project = zlReadFileBytes(path);
        const QByteArray before = project;
        project.replace(" " + file + "\r\n", " " + given + "\r\n");
        ASSERT_NE(project, before) << file.constData();
        zlWriteFileBytes(path, project);
    }
    // Opened by the window, the project open before left as it is; whether it opened.
    bool open(const QString& path)
    {
        host->folder = QFileInfo(path).absolutePath();
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        const bool opened = window->onActionOpenProject(path);
        host->saveAnswers.clear();
        return opened && window->scene();
    }
};

} // namespace

// Each input from outside the folder, Save, and the project opened again: the same input is read,
// and the project file names it where it lies. The grid the window took from outside since the open
// is said in the save's box, with the name the project gives it now.
TEST_F(OutsideInputsSaved, ASaveInPlaceKeepsEveryInputFromOutsideReachable)
{
    const struct {
        const char* what;
        bool loadGrid;     // the grid is loaded from outside once the project is open
        const char* named; // the project file's line after the save
        std::function<int(const zlNetScene&)> read;
        int expected; // what a reopen reads, counted by hand
    } rows[] = {
        {"a coordinate grid loaded from outside", true, "CoordinateGrid = ../grids/g.dat",
         [](const zlNetScene& s) { return int(s.gridLines.size()); }, 2},
        {"a monitor matrix named above the folder", false, "MonitorMatrix = ../shared/example_monitor0.txt",
         [](const zlNetScene& s) { return s.monitorPoints.size(); }, 2},
        {"fictitious fixations named above the folder", false, "FictitiousFixations = ../fixations.dat",
         [](const zlNetScene& s) { return QFileInfo(s.project.fictitiousFixationsFile).isFile() ? 1 : 0; },
         1},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowFolder = temp.filePath(QStringLiteral("row%1").arg(number++));
        const QString path = layRow(rowFolder);
        const QString folder = QFileInfo(path).absolutePath();
        ASSERT_TRUE(QDir().mkpath(rowFolder + "/shared"));
        ASSERT_TRUE(
            QFile::rename(folder + "/example_monitor0.txt", rowFolder + "/shared/example_monitor0.txt"));
        name(path, "example_monitor0.txt", "../shared/example_monitor0.txt");
        zlWriteFileBytes(rowFolder + "/fixations.dat", "the user's fixations\r\n");
        zlWriteFileBytes(path, zlReadFileBytes(path) + "FictitiousFixations = ../fixations.dat\r\n");
        ASSERT_TRUE(open(path));
        if (row.loadGrid) {
            ASSERT_TRUE(QDir().mkpath(rowFolder + "/grids"));
            zlWriteFileBytes(rowFolder + "/grids/g.dat", kTwoLines);
            host->fileAnswers.enqueue(rowFolder + "/grids/g.dat");
            window->onActionLoadGrid();
        }
        host->messages.clear();
        ASSERT_TRUE(window->onActionSaveProject()) << qPrintable(host->messageLines().join('\n'));
        const QByteArray saved = zlReadFileBytes(path);
        EXPECT_TRUE(saved.contains(QByteArray(row.named) + "\r\n")) << saved.constData();
        const QStringList told = host->messageTexts("Save project");
        // The grid, which the window took from outside since the open, is said with its new name.
        if (row.loadGrid) {
            EXPECT_EQ(told,
                      QStringList(QStringLiteral("These files from outside the folder %1 of the project are "
                                                 "named where they lie, not copied into the project:\n"
                                                 "%2 (%3)")
                                      .arg(zlQuotedName(folder), zlQuotedName("../grids/g.dat"),
                                           zlQuotedName(rowFolder + "/grids/g.dat"))));
        } else {
            EXPECT_EQ(told, QStringList());
        }
        ASSERT_TRUE(open(path));
        EXPECT_EQ(row.read(*window->scene()), row.expected);
        // A second save says nothing new: the project names the input as the first left it.
        host->messages.clear();
        ASSERT_TRUE(window->onActionSaveProject());
        EXPECT_EQ(host->messageTexts("Save project"), QStringList());
        EXPECT_TRUE(zlReadFileBytes(path).contains(QByteArray(row.named) + "\r\n"));
    }
}

// Save As onto the file of the open project saves the project in place, as Save does: no refusal,
// the edits are saved, and the window says so.
TEST_F(OutsideInputsSaved, SaveAsOntoTheProjectsOwnFileSavesItInPlace)
{
    const QString path = layRow(temp.filePath("own"));
    ASSERT_TRUE(open(path));
    const QByteArray gaps = zlReadFileBytes(QFileInfo(path).absolutePath() + "/example_initgap0.dat");
    window->scene()->complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
    host->messages.clear();
    host->fileAnswers.enqueue(path);
    EXPECT_TRUE(window->onActionSaveProjectAs()) << qPrintable(host->messageLines().join('\n'));
    EXPECT_EQ(host->messageTexts("Cannot save project"), QStringList());
    EXPECT_EQ(window->statusLine()->text(),
              "Saved \"example.zlt\" in \"" + QFileInfo(path).absolutePath() + "\"");
    EXPECT_NE(zlReadFileBytes(QFileInfo(path).absolutePath() + "/example_initgap0.dat"), gaps);
    ASSERT_TRUE(open(path));
    EXPECT_EQ(window->scene()->complexNodes.at(0).pairs.at(0).initialGap, 0.875f);
}

// A project that names an optional input (the coordinate grid, a monitor matrix, the fictitious
// fixations) that is missing opens without it; a Save As leaves it out, says so, and its copy opens.
TEST_F(OutsideInputsSaved, SaveAsLeavesOutAMissingOptionalInputAndSaysSo)
{
    const struct {
        const char* what;
        const char* line; // added to the project file, or the monitor matrix's name replaced
        const char* missing;
    } rows[] = {
        {"a coordinate grid", "CoordinateGrid = grid.dat", "grid.dat"},
        {"a monitor matrix", nullptr, "example_monitor1.txt"},
        {"fictitious fixations", "FictitiousFixations = fixations.dat", "fixations.dat"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowFolder = temp.filePath(QStringLiteral("missing%1").arg(number++));
        const QString path = layRow(rowFolder);
        const QString folder = QFileInfo(path).absolutePath();
        if (row.line)
            zlWriteFileBytes(path, zlReadFileBytes(path) + row.line + "\r\n");
        else
            ASSERT_TRUE(QFile::remove(folder + "/" + row.missing));
        ASSERT_TRUE(open(path));
        ASSERT_TRUE(QDir().mkpath(rowFolder + "/copy"));
        host->messages.clear();
        host->fileAnswers.enqueue(rowFolder + "/copy/renamed.zlt");
        EXPECT_TRUE(window->onActionSaveProjectAs()) << qPrintable(host->messageLines().join('\n'));
        EXPECT_EQ(host->messageTexts("Cannot save project"), QStringList());
        EXPECT_EQ(host->messageTexts("Save project as"),
                  QStringList(QStringLiteral("These files the project names are missing and were left out of "
                                             "the copy, which opens without them as the project does:\n%1")
                                  .arg(zlQuotedName(row.missing))));
        EXPECT_FALSE(QFileInfo::exists(rowFolder + "/copy/" + row.missing));
        EXPECT_TRUE(open(rowFolder + "/copy/renamed.zlt")) << qPrintable(host->messageLines().join('\n'));
    }
}

// An input the project needs that went missing since the open stops a Save As, which says it
// cannot read it, never that it cannot write it.
TEST_F(OutsideInputsSaved, SaveAsOfAMissingInputSaysItCannotBeRead)
{
    const QString rowFolder = temp.filePath("gone");
    const QString path = layRow(rowFolder);
    const QString structure = QFileInfo(path).absolutePath() + "/example_netstruct1.txt";
    ASSERT_TRUE(open(path));
    ASSERT_TRUE(QFile::remove(structure));
    ASSERT_TRUE(QDir().mkpath(rowFolder + "/copy"));
    host->messages.clear();
    host->fileAnswers.enqueue(rowFolder + "/copy/renamed.zlt");
    EXPECT_FALSE(window->onActionSaveProjectAs());
    EXPECT_EQ(host->messageLines(), QStringList("Cannot save project / Cannot read the project's input " +
                                                zlQuotedName(structure) + " (no such file)"));
}

// An absolute name in a project file is read below the project's folder, as every name it gives:
// where nothing is there, the open's words name it as given and say how to name it; a file there is
// read as before.
TEST_F(OutsideInputsSaved, AnAbsoluteNameIsToldAsTheProjectFileGivesIt)
{
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "a file below the folder at the name" : "nothing below the folder");
        const QString rowFolder = temp.filePath(there ? "absolute1" : "absolute0");
        const QString path = layRow(rowFolder);
        const QString folder = QFileInfo(path).absolutePath();
        const QString given = rowFolder + "/example_netstruct0.txt";
        ASSERT_TRUE(QFile::rename(folder + "/example_netstruct0.txt", given));
        name(path, "example_netstruct0.txt", given.toUtf8());
        if (there) {
            ASSERT_TRUE(QDir().mkpath(folder + rowFolder));
            ASSERT_TRUE(QFile::copy(given, folder + given));
        }
        host->messages.clear();
        EXPECT_EQ(open(path), there);
        if (there)
            continue;
        EXPECT_EQ(host->messageLines(),
                  QStringList("Error opening project / Cannot open file " + zlQuotedName(path) +
                              " (the project file names " + zlQuotedName(given) +
                              ", outside the project's folder; the program reads a project's files only "
                              "inside its folder (use a name relative to it))"));
    }
}
