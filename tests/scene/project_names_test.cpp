// A project whose inputs lie in sub-folders, above its folder or behind links: a save in place keeps
// the names its file gave them, the open and a save as name the files from outside the folder, and
// a save never writes through a second name a colleague gave one of its files in a shared folder.
#include "examples/example_project.h"
#include "foundation/journal_checks.h"
#include "foundation/message_tables.h"
#include "foundation/shown_text.h"
#include "log_capture.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QString kOutsideTitle = QStringLiteral("Files outside the project folder");

// The real name of a file or folder, links followed.
QString real(const QString& name)
{
    return QFileInfo(name).canonicalFilePath();
}

class ProjectNames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        previousData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        zlSetErrorFileName(QString());
        options.gridSize = 3;
        options.monitor = true;
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousData); }

    // A fresh example project in <row>/project; its path.
    QString project(const QString& row)
    {
        const QString folder = dir.filePath(row + QStringLiteral("/project"));
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(zlWriteExampleProject(options, folder));
        return zlExampleProjectPath(options, folder);
    }
    // Moves an input of the project to its new name (relative to the project's folder, folders
    // made for it) and gives the project file that name wherever it named the input.
    static void moveInput(const QString& projectPath, const QString& file, const QString& name)
    {
        const QString folder = QFileInfo(projectPath).absolutePath() + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + name).absolutePath()));
        ASSERT_TRUE(QFile::rename(folder + file, folder + name)) << qPrintable(name);
        renameInProject(projectPath, file, name);
    }
    // The project file names the input by the new name.
    static void renameInProject(const QString& projectPath, const QString& file, const QString& name)
    {
        QByteArray bytes = zlReadFileBytes(projectPath);
        const QByteArray before = bytes;
        bytes.replace(' ' + file.toLatin1() + "\r\n", ' ' + name.toLatin1() + "\r\n");
        ASSERT_NE(bytes, before) << qPrintable(file);
        zlWriteFileBytes(projectPath, bytes);
    }
    // Opens the project as the window does, with the folder of its path as the project folder.
    int open(const QString& path)
    {
        host.folder = QFileInfo(path).absolutePath();
        host.messages.clear();
        return zlOpenWithLibrary(scene, path);
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    QByteArray previousData;
    zlExampleOptions options;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

// Each input named in a sub-folder or above the folder is written back under that name by a save in
// place, and the saved project opens again from the same files.
TEST_F(ProjectNames, ASaveInPlaceKeepsTheNamesTheProjectFileGaveItsInputs)
{
    const struct {
        const char* what;
        const char* file; // as the example names it
        const char* name; // as the project file names it in the row
    } rows[] = {
        {"a part model in a sub-folder", "plate0.stl", "parts/plate0.stl"},
        {"a part model in a shared folder above", "plate1.stl", "../models/plate1.stl"},
        {"a net structure in a sub-folder", "example_netstruct0.txt", "nets/example_netstruct0.txt"},
        {"rigidity matrices above the folder", "rigidity_part1.bnr", "../shared/rigidity_part1.bnr"},
        {"a monitor matrix two folders down", "example_monitor0.txt", "results/monitor/example_monitor0.txt"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = project(QStringLiteral("row%1").arg(number++));
        moveInput(path, row.file, row.name);
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        ASSERT_EQ(open(path), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
        ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
        const QByteArray written = zlReadFileBytes(path);
        EXPECT_TRUE(written.contains(' ' + QByteArray(row.name) + "\r\n")) << written.constData();
        EXPECT_FALSE(written.contains(' ' + QByteArray(row.file) + "\r\n")) << written.constData();
        // Opened again: the input is read from where the project file names it.
        scene.reset();
        const int reopened = open(path);
        EXPECT_EQ(reopened, 0) << qPrintable(zlErrorText(reopened));
        if (reopened == 0) {
            const QStringList read = scene->partModelFiles() + scene->projectInputFiles();
            EXPECT_TRUE(read.contains(folder + row.name)) << qPrintable(read.join('\n'));
        }
        scene.reset();
    }
}

// The files a save writes (side files, initial gaps, the stencil) keep the names the project file
// gave them where those stay inside the folder; one named outside it, or in a sub-folder that is
// gone, is written into the folder under its file name, and the file outside is left as it was.
// The files hold what was saved: a changed initial gap opens again.
TEST_F(ProjectNames, ASaveInPlaceWritesItsSideFilesUnderTheirNames)
{
    const struct {
        const char* what;
        const char* key;             // the key of the project file that names it
        const char* file;            // as the example names it
        const char* name;            // as the project file names it in the row
        const char* written;         // as the saved project file names it
        bool folderGone;             // the sub-folder is removed after the open
        const char* added = nullptr; // the key of a file the example has not: an empty one is named
    } rows[] = {
        {"installed fixtures in a sub-folder", "FixtureInstalled", "example_fixinst.dat",
         "sides/example_fixinst.dat", "sides/example_fixinst.dat", false},
        {"the fastener map two folders down", "FasteningMap", "example_fastmap.dat",
         "sides/map/example_fastmap.dat", "sides/map/example_fastmap.dat", false},
        {"fastener-hole links above the folder", "FastenerHoleLinks", "example_fastHole.dat",
         "../shared/example_fastHole.dat", "example_fastHole.dat", false},
        {"installed fixtures in a sub-folder removed since the open", "FixtureInstalled",
         "example_fixinst.dat", "gone/example_fixinst.dat", "example_fixinst.dat", true},
        {"initial gaps in a sub-folder", "InitialGap", "example_initgap0.dat", "gaps/example_initgap0.dat",
         "gaps/example_initgap0.dat", false},
        {"initial gaps above the folder", "InitialGap", "example_initgap0.dat",
         "../shared/example_initgap0.dat", "example_initgap0.dat", false},
        {"an initial gap stencil in a sub-folder", "InitGapStencil", "example_stencil.bin",
         "sides/example_stencil.bin", "sides/example_stencil.bin", false, "InitGapStencil"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = project(QStringLiteral("side%1").arg(number++));
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        if (row.added) {
            // A stencil of no point sets: its count alone.
            zlWriteFileBytes(folder + row.file, QByteArray(4, '\0'));
            zlWriteFileBytes(path, zlReadFileBytes(path) + row.added + " = " + row.file + "\r\n");
        }
        moveInput(path, row.file, row.name);
        const QByteArray given = zlReadFileBytes(folder + row.name);
        ASSERT_EQ(open(path), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
        const int fixtures = scene->fixtureCount();
        if (row.folderGone) {
            ASSERT_TRUE(QDir(folder + QFileInfo(row.name).path()).removeRecursively());
        }
        scene->complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
        host.messages.clear();
        ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
        // A file read from outside the folder and now written into it from the window's state is
        // named, with the key and the file it names now: never said to be copied.
        const bool fromOutside = QByteArray(row.name).startsWith("../");
        EXPECT_EQ(host.messageTexts(QStringLiteral("Save project")),
                  fromOutside
                      ? QStringList(QStringLiteral("These keys named files from outside the folder %1 of the "
                                                   "project; each now names a file written from the window's "
                                                   "state into the project, and the file outside was left as "
                                                   "it was:\n%2, which named %3 (%4), now names %5")
                                        .arg(zlQuotedName(QFileInfo(path).absolutePath()), row.key,
                                             zlQuotedName(row.name), zlQuotedName(real(folder + row.name)),
                                             zlQuotedName(folder + row.written)))
                      : QStringList());
        const QByteArray saved = zlReadFileBytes(path);
        EXPECT_TRUE(saved.contains(" = " + QByteArray(row.written) + "\r\n")) << saved.constData();
        EXPECT_TRUE(QFileInfo(folder + row.written).isFile());
        if (QByteArray(row.name) != row.written) {
            if (row.folderGone) {
                EXPECT_FALSE(QFileInfo::exists(folder + row.name)) << "the sub-folder was made again";
            } else {
                EXPECT_EQ(zlReadFileBytes(folder + row.name), given) << "the file outside was written";
            }
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder + row.file)) << "written beside the project instead";
        }
        // Opened again, from the names the save wrote.
        scene.reset();
        const int reopened = open(path);
        EXPECT_EQ(reopened, 0) << qPrintable(zlErrorText(reopened));
        if (reopened == 0) {
            EXPECT_EQ(scene->fixtureCount(), fixtures);
            EXPECT_EQ(scene->complexNodes.at(0).pairs.at(0).initialGap, 0.875f);
        }
        scene.reset();
    }
}

// Two nets whose project file names one initial-gap file: a save in place writes each net's gaps to
// a file of its own, the second under the name a save gives it, and both open again.
TEST_F(ProjectNames, ASaveInPlaceGivesTwoNetsOfOneGapFileAFileEach)
{
    options.twoNets = true;
    const QString path = project(QStringLiteral("shared"));
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    ASSERT_TRUE(QFile::remove(folder + "example_initgap1.dat"));
    renameInProject(path, "example_initgap1.dat", "example_initgap0.dat");
    ASSERT_EQ(open(path), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
    const int last = scene->complexNodes.size() - 1;
    ASSERT_NE(scene->complexNodes.at(0).net, scene->complexNodes.at(last).net);
    scene->complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
    scene->complexNodes.update(last, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.625f; });
    ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
    const QByteArray saved = zlReadFileBytes(path);
    EXPECT_EQ(saved.count("InitialGap = example_initgap0.dat\r\n"), 1) << saved.constData();
    EXPECT_EQ(saved.count("InitialGap = example_initgap1.dat\r\n"), 1) << saved.constData();
    scene.reset();
    ASSERT_EQ(open(path), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
    EXPECT_EQ(scene->complexNodes.at(0).pairs.at(0).initialGap, 0.875f);
    EXPECT_EQ(scene->complexNodes.at(last).pairs.at(0).initialGap, 0.625f);
}

// The names the recovery of a stopped save takes for the project's own: the project file, the
// library, every name either save gives after the project file, and the files the project file on
// disk names for a save to write, in sub-folders too; nothing else.
TEST_F(ProjectNames, TheRecoveryKnowsEveryFileASaveWrites)
{
    const QString path = project(QStringLiteral("recovery"));
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    moveInput(path, "example_initgap0.dat", "gaps/net0.dat");
    moveInput(path, "example_fixinst.dat", "sides/fixtures.dat");
    zlWriteFileBytes(path, zlReadFileBytes(path) + "InitGapStencil = ../stencils/s.bin\r\n");
    const std::shared_ptr<zlProjectFolder> held = zlProjectFolder::open(QFileInfo(path).absolutePath());
    ASSERT_TRUE(held);
    const auto own = zlNetScene::savedFileNames(*held, path);
    const struct {
        const char* name;
        bool own;
    } rows[] = {
        {"example.zlt", true},
        {"fixlib.dat", true},
        {"gaps/net0.dat", true},
        {"sides/fixtures.dat", true},
        {"s.bin", true},
        {"example_fastmap.dat", true},
        {"example_fasthole.dat", true},
        {"example_fastHole.dat", true},
        {"example_stages.bin", true},
        {"example_fixinst.dat", true},
        {"example_initgap0.dat", true},
        {"example_initgap12.dat", true},
        {"example_initgap.dat", false},
        {"example_initgapx.dat", false},
        {"net0.dat", false},
        {"gaps/net1.dat", false},
        {"fixtures.dat", false},
        {"example_netstruct0.txt", false},
        {"rigidity_part0.bnr", false},
        {"other_initgap0.dat", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(own(QString::fromLatin1(row.name)), row.own) << row.name;
}

// The open names, in one box and the log, every input it read from outside the project's folder:
// through "../" or a link that leads out; a project of inputs inside its folder shows no box.
TEST_F(ProjectNames, TheOpenNamesTheInputsItReadFromOutsideTheFolder)
{
    const struct {
        const char* what;
        std::function<void(const QString& path)> lay; // lays the project's inputs out
        QStringList lines; // the box's lines after its first, "<row>" for the row's folder
    } rows[] = {
        {"every input inside, one in a sub-folder",
         [](const QString& path) { moveInput(path, "plate0.stl", "parts/plate0.stl"); },
         {}},
        {"a part model above the folder",
         [](const QString& path) { moveInput(path, "plate0.stl", "../models/plate0.stl"); },
         {"../models/plate0.stl (<row>/models/plate0.stl)"}},
        {"a monitor matrix named as a link to a file of the user",
         [](const QString& path) {
             const QString folder = QFileInfo(path).absolutePath();
             moveInput(path, "example_monitor0.txt", "../../secret.txt");
             ASSERT_TRUE(QFile::link("../../secret.txt", folder + "/secret.lnk"));
             renameInProject(path, "../../secret.txt", "secret.lnk");
         },
         {"secret.lnk (<dir>/secret.txt)"}},
        {"a link to the fastening library of another project and an input through a link inside",
         [](const QString& path) {
             const QString folder = QFileInfo(path).absolutePath();
             ASSERT_TRUE(QFile::rename(folder + "/fixlib.dat", folder + "/../fixlib.dat"));
             ASSERT_TRUE(QFile::link("../fixlib.dat", folder + "/fixlib.dat"));
             moveInput(path, "plate1.stl", "parts/plate1.stl");
             ASSERT_TRUE(QFile::link("parts/plate1.stl", folder + "/plate1.lnk"));
             renameInProject(path, "parts/plate1.stl", "plate1.lnk");
         },
         {"fixlib.dat (<row>/fixlib.dat)"}},
        {"a part model through a link that leaves the folder and comes back into it",
         [](const QString& path) {
             const QString folder = QFileInfo(path).absolutePath();
             const QString back = "../" + QFileInfo(folder).fileName() + "/plate1.stl";
             ASSERT_TRUE(QFile::link(back, folder + "/plate1.lnk"));
             renameInProject(path, "plate1.stl", "plate1.lnk");
         },
         {"plate1.lnk (<row>/project/plate1.stl)"}},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowName = QStringLiteral("open%1").arg(number++);
        const QString path = project(rowName);
        const QString rowFolder = real(dir.filePath(rowName));
        row.lay(path);
        programLog.clear();
        ASSERT_EQ(open(path), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
        if (row.lines.isEmpty()) {
            EXPECT_EQ(host.messageTexts(kOutsideTitle), QStringList());
            EXPECT_FALSE(programLog.text().contains("from outside its folder"));
            continue;
        }
        QString text = QStringLiteral("The project %1 reads these files from outside its folder %2:")
                           .arg(zlQuotedName(path), zlQuotedName(QFileInfo(path).absolutePath()));
        // Each line: the name as the project gives it, and the file it is, each quoted.
        for (QString line : row.lines) {
            line.replace("<row>", rowFolder).replace("<dir>", real(dir.path()));
            const int open = line.indexOf(" (");
            text += '\n' + zlQuotedName(line.left(open)) + " (" +
                    zlQuotedName(line.mid(open + 2).chopped(1)) + ')';
        }
        EXPECT_EQ(host.messageTexts(kOutsideTitle), QStringList(text));
        EXPECT_TRUE(programLog.text().contains(text)) << qPrintable(programLog.text());
    }
}

// A save as copies the inputs into its copy as before, with names that open there, and lists in
// its box the files it copied from outside the project's folder; none when all were inside.
TEST_F(ProjectNames, ASaveAsListsTheFilesItCopiedFromOutsideTheFolder)
{
    const struct {
        const char* what;
        bool outside; // a part model above the folder and a monitor matrix behind a link out
    } rows[] = {
        {"inputs from outside", true},
        {"every input inside, one in a sub-folder", false},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowName = QStringLiteral("copy%1").arg(number++);
        const QString path = project(rowName);
        const QString rowFolder = real(dir.filePath(rowName));
        const QString folder = QFileInfo(path).absolutePath();
        if (row.outside) {
            moveInput(path, "plate0.stl", "../models/plate0.stl");
            moveInput(path, "example_monitor0.txt", "../secret.txt");
            ASSERT_TRUE(QFile::link("../secret.txt", folder + "/secret.lnk"));
            renameInProject(path, "../secret.txt", "secret.lnk");
        } else {
            moveInput(path, "plate0.stl", "parts/plate0.stl");
        }
        ASSERT_EQ(open(path), 0);
        const QString copyFolder = dir.filePath(rowName + "/copy");
        ASSERT_TRUE(QDir().mkpath(copyFolder));
        const QString copy = copyFolder + "/renamed.zlt";
        host.messages.clear();
        ASSERT_EQ(scene->saveProject(copy, zlNetScene::SAVE_AS), 0);
        const QStringList shown = host.messageTexts(QStringLiteral("Save project as"));
        if (row.outside) {
            const QString text =
                QStringLiteral("These files from outside the folder %1 of the project were copied into the "
                               "copy:\n"
                               "%2 (%3) as %4\n"
                               "%5 (%6) as %7")
                    .arg(zlQuotedName(folder), zlQuotedName("secret.lnk"),
                         zlQuotedName(rowFolder + "/secret.txt"), zlQuotedName(copyFolder + "/secret.lnk"),
                         zlQuotedName("../models/plate0.stl"), zlQuotedName(rowFolder + "/models/plate0.stl"),
                         zlQuotedName(copyFolder + "/plate0.stl"));
            EXPECT_EQ(shown, QStringList(text));
            EXPECT_TRUE(programLog.text().contains(text));
        } else {
            EXPECT_EQ(shown, QStringList());
        }
        // The copy holds its inputs, named so that it opens, and reads nothing from outside.
        scene.reset();
        ASSERT_EQ(open(copy), 0) << qPrintable(zlErrorText(zlLoadCannotOpenFile));
        EXPECT_EQ(host.messageTexts(kOutsideTitle), QStringList());
        EXPECT_EQ(scene->project.partPaths[0], copyFolder + "/plate0.stl");
        scene.reset();
    }
}

// Inputs outside the project's folder that the open did not read (a stencil or a stage file it could
// not read, a coordinate grid it refused, fictitious fixations it never reads) are not pulled into
// the project. A save as copies none of them, its copy names no stencil, and its box names each as
// not copied. A save in place goes on naming the grid and the fixations where they lie, and the
// keys of the files it writes (the stencil, the stages) name the file written from the window's
// state in the folder, as for an input it read: its box says which key names which file now. A
// stencil named by a link in the folder that leads out, which no save replaces, is named where it
// lies, and the box says it was not copied. The user's files keep every byte.
TEST_F(ProjectNames, ASaveCopiesNoOutsideInputTheOpenDidNotRead)
{
    const QByteArray users = "the user's own file\r\n";
    const struct {
        const char* what;
        const char* line;    // added to the project file
        const char* written; // the key and the name it gives after a save in place; null: as given
    } rows[] = {
        {"a stencil that cannot be read", "InitGapStencil = ../victim.dat", "InitGapStencil = victim.dat"},
        {"a stencil through a link that leads out", "InitGapStencil = victim.lnk", nullptr},
        {"a stage file that cannot be read", "OperationStages = ../victim.dat",
         "OperationStages = victim.dat"},
        {"a coordinate grid that cannot be read", "CoordinateGrid = ../victim.dat", nullptr},
        {"fictitious fixations", "FictitiousFixations = ../victim.dat", nullptr},
    };
    int number = 0;
    for (const auto& row : rows) {
        for (const int mode : {zlNetScene::SAVE_IN_PLACE, zlNetScene::SAVE_AS}) {
            const bool inPlace = mode == zlNetScene::SAVE_IN_PLACE;
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(row.what, inPlace ? "in place" : "as").toStdString());
            const QString rowName = QStringLiteral("unread%1").arg(number++);
            const QString path = project(rowName);
            const QString folder = QFileInfo(path).absolutePath();
            const QString victim = dir.filePath(rowName + "/victim.dat");
            zlWriteFileBytes(victim, users);
            ASSERT_TRUE(QFile::link("../victim.dat", folder + "/victim.lnk"));
            zlWriteFileBytes(path, zlReadFileBytes(path) + row.line + "\r\n");
            ASSERT_EQ(open(path), 0);
            const QString copyFolder = dir.filePath(rowName + "/copy");
            ASSERT_TRUE(QDir().mkpath(copyFolder));
            const QString saved = inPlace ? path : copyFolder + "/renamed.zlt";
            host.messages.clear();
            ASSERT_EQ(scene->saveProject(saved, mode), 0) << qPrintable(zlErrorReason());

            EXPECT_EQ(zlReadFileBytes(victim), users);
            EXPECT_FALSE(QFileInfo::exists(copyFolder + "/victim.dat"));
            EXPECT_FALSE(QFileInfo::exists(copyFolder + "/victim.lnk"));
            const QByteArray written = zlReadFileBytes(saved);
            const QByteArray line(row.line);
            const QByteArray key = line.left(line.indexOf(" = "));
            const QByteArray given = line.mid(line.indexOf(" = ") + 3);
            const QString title = inPlace ? "Save project" : "Save project as";
            const QStringList shown = host.messageTexts(title);
            if (inPlace && row.written) {
                // The key names the file the save wrote into the folder, a regular file: the
                // user's file was not written through a link.
                const QByteArray now(row.written);
                const QString file = folder + '/' + QString::fromLatin1(now.mid(now.indexOf(" = ") + 3));
                EXPECT_TRUE(written.contains(now + "\r\n")) << written.constData();
                EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
                EXPECT_EQ(shown,
                          QStringList(QStringLiteral("These keys named files from outside the folder %1 "
                                                     "of the project; each now names a file written from "
                                                     "the window's state into the project, and the file "
                                                     "outside was left as it was:\n%2, which named %3 "
                                                     "(%4), not read at the open, now names %5")
                                          .arg(zlQuotedName(folder), QString::fromLatin1(key),
                                               zlQuotedName(QString::fromLatin1(given)),
                                               zlQuotedName(real(victim)), zlQuotedName(file))));
                scene.reset();
                continue;
            }
            EXPECT_FALSE(QFileInfo::exists(folder + "/victim.dat"));
            const bool stencil = key == "InitGapStencil";
            if (inPlace) {
                EXPECT_TRUE(written.contains(" = " + given + "\r\n")) << written.constData();
                if (!stencil) {
                    EXPECT_EQ(shown, QStringList());
                    scene.reset();
                    continue;
                }
            } else {
                EXPECT_FALSE(written.contains("InitGapStencil")) << written.constData();
            }
            EXPECT_EQ(
                shown,
                QStringList(QStringLiteral("These files from outside the folder %1 of the project "
                                           "were not read at the open and are not copied into %2:\n"
                                           "%3 (%4)")
                                .arg(zlQuotedName(folder), inPlace ? "the project" : "the copy",
                                     zlQuotedName(QString::fromLatin1(given)), zlQuotedName(real(victim)))));
            scene.reset();
        }
    }
}

// A project of stages whose installed fixtures the project file names outside the folder: the open
// reads the stages, not that file, and a save in place writes the window's fixtures into the folder.
// Its box says the key now names that file, written from the window's state, never that the user's
// file was copied; the user's file keeps its bytes.
TEST_F(ProjectNames, ASaveNeverSaysItCopiedAFileTheOpenDidNotRead)
{
    const QString path = project("staged");
    const QString folder = QFileInfo(path).absolutePath();
    // A first save gives the project its stage file.
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
    scene.reset();
    ASSERT_TRUE(zlReadFileBytes(path).contains("OperationStages = example_stages.bin\r\n"));
    const QString victim = dir.filePath("staged/victim.dat");
    const QByteArray users = "the user's own fixtures\r\n";
    zlWriteFileBytes(victim, users);
    renameInProject(path, "example_fixinst.dat", "../victim.dat");
    ASSERT_EQ(open(path), 0);
    host.messages.clear();
    ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0) << qPrintable(zlErrorReason());
    EXPECT_EQ(zlReadFileBytes(victim), users);
    EXPECT_TRUE(zlReadFileBytes(path).contains("FixtureInstalled = victim.dat\r\n"));
    EXPECT_EQ(
        host.messageTexts(QStringLiteral("Save project")),
        QStringList(QStringLiteral("These keys named files from outside the folder %1 of the project; each "
                                   "now names a file written from the window's state into the project, and "
                                   "the file outside was left as it was:\nFixtureInstalled, which named %2 "
                                   "(%3), now names %4")
                        .arg(zlQuotedName(folder), zlQuotedName("../victim.dat"), zlQuotedName(real(victim)),
                             zlQuotedName(folder + "/victim.dat"))));
}

// A stencil the open read through a link in the folder that leads out: no save writes through the
// link, so the project goes on naming it there, and the save's box says so rather than that it
// wrote the stencil.
TEST_F(ProjectNames, AKeyWhoseNameStillLeadsOutIsSaidToBeNamedWhereItLies)
{
    const QString path = project("linked");
    const QString folder = QFileInfo(path).absolutePath();
    const QString victim = dir.filePath("linked/victim.dat");
    // A stencil of no point sets: its count alone.
    zlWriteFileBytes(victim, QByteArray(4, '\0'));
    ASSERT_TRUE(QFile::link("../victim.dat", folder + "/victim.lnk"));
    zlWriteFileBytes(path, zlReadFileBytes(path) + "InitGapStencil = victim.lnk\r\n");
    ASSERT_EQ(open(path), 0);
    host.messages.clear();
    ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0) << qPrintable(zlErrorReason());
    EXPECT_TRUE(zlReadFileBytes(path).contains("InitGapStencil = victim.lnk\r\n"));
    EXPECT_TRUE(QFileInfo(folder + "/victim.lnk").isSymLink());
    EXPECT_EQ(zlReadFileBytes(victim), QByteArray(4, '\0'));
    EXPECT_EQ(
        host.messageTexts(QStringLiteral("Save project")),
        QStringList(QStringLiteral("These files from outside the folder %1 of the project are named where "
                                   "they lie, not copied into the project:\n%2 (%3)")
                        .arg(zlQuotedName(folder), zlQuotedName("victim.lnk"), zlQuotedName(real(victim)))));
}

// A colleague made a side file of a shared project a second name of a file of the user's outside
// it: the save replaces the name with a new file, and the user's file keeps its bytes. In a folder
// only the user may write, the file of several names is written in place as before.
TEST_F(ProjectNames, ASaveInASharedFolderDoesNotWriteThroughAHardLink)
{
    const struct {
        const char* what;
        mode_t folderBits;
        bool writtenThrough; // the outside file gets the new bytes
    } rows[] = {
        {"a folder only the user may write", 0755, true},
        {"a folder its group may write", 0775, false},
        {"a shared folder with the sticky bit", 01777, false},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString rowName = QStringLiteral("linked%1").arg(number++);
        const QString path = project(rowName);
        const QString folder = QFileInfo(path).absolutePath();
        const QString fixtures = folder + "/example_fixinst.dat";
        // A first save names every side file; the installed fixtures are then those of one fastener less.
        ASSERT_EQ(open(path), 0);
        ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
        const QByteArray mine = "the user's own notes\r\n";
        const QString outside = dir.filePath(rowName + "/notes.txt");
        zlWriteFileBytes(outside, mine);
        ASSERT_TRUE(QFile::remove(fixtures));
        ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(fixtures).constData()), 0);
        ASSERT_TRUE(zlSetAttributes(folder, -1, -1, row.folderBits));
        ASSERT_TRUE(scene->removeFixtureAt(0, false));
        programLog.clear();
        ASSERT_EQ(scene->saveProject(path, zlNetScene::SAVE_IN_PLACE), 0);
        const QByteArray written = zlReadFileBytes(fixtures);
        EXPECT_NE(written, mine);
        EXPECT_TRUE(written.startsWith("numFixtures=")) << written.left(40).constData();
        EXPECT_EQ(zlReadFileBytes(outside), row.writtenThrough ? written : mine);
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(fixtures).constData(), &status), 0);
        EXPECT_EQ(status.st_nlink, row.writtenThrough ? 2u : 1u);
        EXPECT_EQ(programLog.text().contains(
                      "\"" + fixtures +
                      "\" has 2 names in a folder other users may write: it is replaced by a new file"),
                  !row.writtenThrough)
            << qPrintable(programLog.text());
        ASSERT_TRUE(zlSetAttributes(folder, -1, -1, 0755));
        scene.reset();
    }
}

// Two inputs of one file name in two sub-folders cannot both be copied under that name: the save as
// refuses, naming both, and makes no copy, where it used to copy one and name it for both.
TEST_F(ProjectNames, ASaveAsRefusesTwoInputsOfOneFileName)
{
    const QString path = project(QStringLiteral("twins"));
    const QString folder = QFileInfo(path).absolutePath();
    moveInput(path, "plate0.stl", "left/plate.stl");
    moveInput(path, "plate1.stl", "right/plate.stl");
    ASSERT_EQ(open(path), 0);
    const QString copyFolder = dir.filePath("twins/copy");
    ASSERT_TRUE(QDir().mkpath(copyFolder));
    EXPECT_EQ(scene->saveProject(copyFolder + "/renamed.zlt", zlNetScene::SAVE_AS), zlLoadCannotCreateFile);
    EXPECT_EQ(zlErrorFileName(), copyFolder + "/plate.stl");
    EXPECT_EQ(zlErrorReason(),
              QStringLiteral("two inputs of the project have this name, %1/left/plate.stl and "
                             "%1/right/plate.stl, and the copy can hold only one")
                  .arg(folder));
    EXPECT_EQ(QDir(copyFolder).entryList(QDir::Files), QStringList());
}
