// Saving a generated two-plate project in place and under a new name, then opening it again:
// the same holes, fixtures, stages, links, gaps and project lists; the input files untouched;
// a save failing part-way changes nothing of the previous save.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "log_capture.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "small_disk.h"
#include "stage_lines.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), zlReadFileBytes(path));
    }
    return files;
}

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// What a save must keep, in comparable form.
QStringList sceneState(const zlNetScene& s)
{
    QStringList out;
    for (const zlHoleTerm* h : s.holes) {
        QString line =
            QStringLiteral("hole %1 %2 %3").arg(h->name).arg(double(h->size)).arg(h->defaultFastenerName());
        for (int k = 0; k < h->partIndices.size(); ++k)
            line += QStringLiteral(" %1@%2,%3,%4")
                        .arg(h->partIndices[k])
                        .arg(double(h->startPositions[k].x))
                        .arg(double(h->startPositions[k].y))
                        .arg(double(h->startPositions[k].z));
        out << line;
    }
    out += zlStageLines(s);
    for (const zlFastenerHoleLink& e : s.defaultFasteners)
        out << QStringLiteral("link %1 %2").arg(double(e.diameter)).arg(e.fastenerName);
    for (const zlComplexNode& c : s.complexNodes)
        for (const zlComplexNodePair& p : c.pairs)
            out << QStringLiteral("gap %1 %2 %3 %4")
                       .arg(s.node(p.nodeA).id)
                       .arg(s.node(p.nodeB).id)
                       .arg(double(p.initialGap))
                       .arg(c.net ? c.net->index : -1);
    const zlProjectDescription& d = s.project;
    for (int i = 0; i < d.partCount; ++i)
        out << QStringLiteral("part ") + d.partNames[i] + " " + fileName(d.partPaths[i]);
    auto names = [&](const char* key, const QStringList& list) {
        QStringList n;
        for (const QString& f : list)
            n << fileName(f);
        out << QString::fromLatin1(key) + " " + n.join(',');
    };
    names("structure", d.netStructureFiles);
    names("rigidity", d.rigidityMatrixFiles);
    names("rigidity3D", d.rigidityMatrix3DFiles);
    names("body", d.bodyMatrixFiles);
    names("flex", d.netFlexFiles);
    names("monitor", d.monitorMatrixFiles);
    out << QStringLiteral("nets %1 absolute %2").arg(d.netCount).arg(d.absoluteDisplacements);
    return out;
}

class SaveProject : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        zlSetErrorFileName(QString());
        options.gridSize = 3;
        options.twoNets = true;
        options.monitor = true;
        QDir().mkpath(dir.filePath("project"));
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        path = zlExampleProjectPath(options, dir.filePath("project"));
        ASSERT_EQ(open(path), 0);
    }

    int open(const QString& p) { return zlOpenWithLibrary(scene, p); }
    // Changes a save has to carry: a gap, a removed fastener, a second stage.
    void change()
    {
        scene->complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
        ASSERT_TRUE(scene->removeFixtureAt(0, false));
        scene->addStage(QStringLiteral("Second"));
        scene->setCurrentStage(0);
    }
    QString logText() const { return programLog.text(); }

    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    zlExampleOptions options;
    QString path;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

TEST_F(SaveProject, SaveInPlaceReopensTheSameScene)
{
    change();
    const QStringList state = sceneState(*scene);
    ASSERT_EQ(scene->saveProject(path, 0), 0);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(sceneState(*scene), state);
    EXPECT_TRUE(state.contains(QStringLiteral("stage Second")));
    EXPECT_EQ(scene->complexNodes.at(0).pairs.at(0).initialGap, 0.875f);
    // No temporary file is left.
    for (const QString& name : QDir(dir.filePath("project")).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.startsWith(".")) << name.toStdString();
}

TEST_F(SaveProject, SaveAsIntoANewFolderCopiesTheInputsAndReopens)
{
    change();
    const QStringList state = sceneState(*scene);
    const QMap<QString, QByteArray> inputs = snapshot(dir.filePath("project"));
    QDir().mkpath(dir.filePath("copy"));
    const QString target = dir.filePath("copy/renamed.zlt");
    ASSERT_EQ(scene->saveProject(target, 1), 0);
    EXPECT_EQ(snapshot(dir.filePath("project")), inputs);
    EXPECT_EQ(scene->project.partPaths[0], dir.filePath("copy/plate0.stl"));
    // The side-file members keep the old names.
    EXPECT_EQ(fileName(scene->project.fixtureInstalledFile), QStringLiteral("example_fixinst.dat"));
    const QStringList written = QDir(dir.filePath("copy")).entryList(QDir::Files);
    for (const char* name :
         {"renamed.zlt", "renamed_fixinst.dat", "renamed_fastmap.dat", "renamed_fasthole.dat",
          "renamed_stages.bin", "renamed_initgap0.dat", "renamed_initgap1.dat", "fixlib.dat", "plate0.stl",
          "plate1.stl", "example_netstruct0.txt", "rigidity_part0.bnr", "example_monitor1.txt"})
        EXPECT_TRUE(written.contains(QString::fromLatin1(name))) << name;

    ASSERT_EQ(open(target), 0);
    EXPECT_EQ(sceneState(*scene), state);
    // A save in place of the copy writes its files under its own names.
    ASSERT_EQ(scene->saveProject(target, 0), 0);
    EXPECT_EQ(snapshot(dir.filePath("project")), inputs);
}

TEST_F(SaveProject, SaveAsIntoItsOwnFolderCopiesNothing)
{
    const QMap<QString, QByteArray> before = snapshot(dir.filePath("project"));
    const QString partPath = scene->project.partPaths[1];
    const QString target = dir.filePath("project/other.zlt");
    ASSERT_EQ(scene->saveProject(target, 1), 0);
    EXPECT_EQ(scene->project.partPaths[1], partPath);
    const QMap<QString, QByteArray> after = snapshot(dir.filePath("project"));
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    QStringList added;
    // The caches of the open project, given to the copy, are no project files.
    for (const QString& name : after.keys())
        if (!before.contains(name) && !name.startsWith(QStringLiteral("calc_tmp/")))
            added << name;
    EXPECT_EQ(added, QStringList({"other.zlt", "other_fasthole.dat", "other_fastmap.dat", "other_fixinst.dat",
                                  "other_initgap0.dat", "other_initgap1.dat", "other_stages.bin"}));
    const QStringList state = sceneState(*scene);
    ASSERT_EQ(open(target), 0);
    EXPECT_EQ(sceneState(*scene), state);
}

// A save rewrites the gap files and a save as copies the matrices: neither opens on new factors
// or flexibility blocks (the log's factorisation and inversion lines), and the results on the
// caches, in the primal and the dual form, carry the bits of the results on the first open's.
TEST_F(SaveProject, SavedAndSavedAsProjectsReopenOnTheirCaches)
{
    auto results = [this]() {
        std::vector<double> out;
        for (const int form : {0, 1}) {
            scene->problemType = form;
            scene->calculationNeeded = true;
            EXPECT_TRUE(scene->netSet->computeNet(scene->netSet->baseNet.get())) << "form " << form;
            for (const zlComplexNode& c : scene->complexNodes)
                for (const zlComplexNodePair& p : c.pairs)
                    out.push_back(p.computedGap);
        }
        return out;
    };
    const std::vector<double> first = results();
    EXPECT_TRUE(logText().contains("\nchol | size:")) << "the first open factorises";

    const QString copy = dir.filePath("copy/renamed.zlt");
    QDir().mkpath(dir.filePath("copy"));
    struct Step {
        const char* what;
        QString save;
        int mode;
        QString folder;
    } steps[] = {{"save", path, 0, dir.path()}, {"save as", copy, 1, dir.filePath("copy")}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(scene->saveProject(step.save, step.mode), 0);
        programLog.clear();
        host.folder = step.folder;
        ASSERT_EQ(open(step.save), 0);
        EXPECT_EQ(results(), first);
        EXPECT_FALSE(logText().contains("chol | size:")) << logText().toStdString();
        EXPECT_FALSE(logText().contains("rigidity matrix is inversed")) << logText().toStdString();
    }
    // The copy's caches are its own files from now on: rebuilding them leaves the first's.
    const QString firstFactor = dir.filePath("calc_tmp/_init_chol_0_");
    const QByteArray factor = zlReadFileBytes(firstFactor);
    ASSERT_FALSE(factor.isEmpty());
    ASSERT_TRUE(QFile::remove(dir.filePath("copy/calc_tmp/_init_ichol_0_")));
    ASSERT_EQ(open(copy), 0);
    EXPECT_TRUE(logText().contains("chol | size:"));
    EXPECT_EQ(zlReadFileBytes(firstFactor), factor);
    struct stat links = {};
    ASSERT_EQ(::stat(QFile::encodeName(firstFactor).constData(), &links), 0);
    EXPECT_EQ(links.st_nlink, 1u);
}

TEST_F(SaveProject, FailurePartWayLeavesThePreviousSave)
{
    ASSERT_EQ(scene->saveProject(path, 0), 0);
    change();
    const QMap<QString, QByteArray> before = snapshot(dir.filePath("project"));
    // The stage file, written late in the save, cannot be replaced: a folder holds its name.
    const QString stageFile = scene->project.operationStagesFile;
    ASSERT_FALSE(stageFile.isEmpty());
    ASSERT_TRUE(QFile::rename(stageFile, stageFile + ".away"));
    ASSERT_TRUE(QDir().mkpath(stageFile));
    EXPECT_EQ(scene->saveProject(path, 0), 12);
    EXPECT_EQ(zlErrorFileName(), stageFile);
    EXPECT_TRUE(logText().contains(QStringLiteral("An error occurred during writing stages\r\n")));
    ASSERT_TRUE(QDir(stageFile).removeRecursively());
    ASSERT_TRUE(QFile::rename(stageFile + ".away", stageFile));
    EXPECT_EQ(snapshot(dir.filePath("project")), before);

    // An unreadable initial-gap source fails the gap copies after other files were staged.
    QFile::rename(scene->project.initialGapFiles[1], scene->project.initialGapFiles[1] + ".away");
    const QMap<QString, QByteArray> withoutGap = snapshot(dir.filePath("project"));
    EXPECT_EQ(scene->saveProject(path, 0), 12);
    EXPECT_TRUE(
        logText().contains(QStringLiteral("An error occurred during writing gap fields for all nets\r\n")));
    EXPECT_EQ(snapshot(dir.filePath("project")), withoutGap);
}

TEST_F(SaveProject, SaveAsStopsAtAnotherFileOfAnInputsName)
{
    QDir().mkpath(dir.filePath("copy"));
    zlWriteFileBytes(dir.filePath("copy/rigidity_part1.bnr"), "another file");
    const QString partPath = scene->project.partPaths[0];
    EXPECT_EQ(scene->saveProject(dir.filePath("copy/renamed.zlt"), 1), 12);
    EXPECT_EQ(zlErrorFileName(), dir.filePath("copy/rigidity_part1.bnr"));
    EXPECT_EQ(QDir(dir.filePath("copy")).entryList(QDir::Files), QStringList({"rigidity_part1.bnr"}));
    EXPECT_EQ(zlReadFileBytes(dir.filePath("copy/rigidity_part1.bnr")), QByteArray("another file"));
    EXPECT_EQ(scene->project.partPaths[0], partPath);

    // Under the name of one of its inputs: nothing is written over it.
    const QMap<QString, QByteArray> before = snapshot(dir.filePath("project"));
    EXPECT_EQ(scene->saveProject(dir.filePath("project/example.zlt"), 1), 12);
    EXPECT_EQ(snapshot(dir.filePath("project")), before);
}

// A save as whose copies of the project's files cannot be made names the file and says why in
// the system's words, as its box shows them: a folder the saver may not write, and a full disk.
TEST_F(SaveProject, SaveAsCopiesThatFailSayWhy)
{
    auto saveAs = [this](const QString& folder, int error) {
        if (scene->saveProject(folder + "/renamed.zlt", 1) == 0)
            return 1;
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        if (!zlErrorFileName().startsWith(folder + "/") || zlErrorReason() != reason) {
            std::fprintf(stderr, "%s (%s)\n", qPrintable(zlErrorFileName()), qPrintable(zlErrorReason()));
            return 2;
        }
        return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter("renamed").isEmpty() ? 0 : 3;
    };
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(zlSetAttributes(locked, zlTEST_OWNER, zlTEST_OWNER, 0755));
    // The saver has a private state folder of his own, as his home folder would hold it.
    const QString saverData = dir.filePath("saver-data");
    ASSERT_TRUE(QDir().mkpath(saverData));
    ASSERT_TRUE(zlSetAttributes(saverData, -1, -1, 0777));
    const int asSaver = zlAsSaver([&] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(saverData));
        return saveAs(locked, EACCES);
    });
    if (asSaver != zlNoOtherUser) {
        EXPECT_EQ(asSaver, 0) << "folder without write permission";
    }

    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const int full =
        zlOnSmallDisk(disk, 64, [&] { return zlFillDisk(disk + "/filler") ? saveAs(disk, ENOSPC) : 9; });
    if (full != zlNoSmallDisk) {
        EXPECT_EQ(full, 0) << "full disk";
    }
    if (asSaver == zlNoOtherUser || full == zlNoSmallDisk)
        GTEST_SKIP() << "not every case could be made here (run as root)";
}

namespace
{

// Who owns a file and who may use it, or that it is a link.
QString attributes(const QString& fileName)
{
    struct stat s = {};
    if (::lstat(QFile::encodeName(fileName).constData(), &s) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(s.st_mode))
        return QStringLiteral("link");
    return QStringLiteral("%1:%2 %3")
        .arg(s.st_uid)
        .arg(s.st_gid)
        .arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// Every entry of the folder (its sub-folders left out) with its attributes.
QStringList folderState(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        out << name + ' ' + attributes(folder + '/' + name);
    return out;
}

} // namespace

// A save keeps the project's files as their users had them: Save As writes under the longest
// base name whose side files fit the system's 255 bytes; a save in place by a member of the
// group that shares another user's project, of writable files in a folder the saver may not
// write, and of a side file that is a link leaves every file with its group and bits, its owner
// where the saver may give it (the shared project's files become the saver's), a link a link, no file more or
// less, and the project opens with what was saved. The rows of a user who is not root run in a child that
// takes the ids of no account.
TEST_F(SaveProject, SaveKeepsTheFilesAsTheirUsersHadThem)
{
    ASSERT_TRUE(zlSetAttributes(dir.path(), -1, -1, 0755));
    const uid_t self = static_cast<uid_t>(-1);
    const gid_t own = static_cast<gid_t>(-1);
    struct Row {
        const char* what;
        bool saveAs;     // under a base name of 242 bytes in a new folder; else in place
        bool bySaver;    // saved by the saver, a member of the shared group; else by the test
        bool linkedFile; // the installed-fixtures file is a link into a sub-folder
        uid_t owner;     // of every file of the project and its folder
        gid_t group;
        mode_t bits;
        mode_t folderBits;
        bool ownerBecomesSaver = false; // the files replaced take the saver for their owner
    };
    const Row rows[] = {
        {"save as under a base name of 242 bytes", true, false, false, self, own, 0644, 0755},
        {"another owner's project shared with the saver's group", false, true, false, zlTEST_OWNER,
         zlTEST_SHARED_GROUP, 0664, 0775, true},
        {"writable files in a folder the saver may not write", false, true, false, zlTEST_OWNER, zlTEST_OWNER,
         0666, 0755},
        {"an installed-fixtures file that is a link", false, false, true, self, own, 0640, 0755},
    };
    QStringList skipped;
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = dir.filePath(QStringLiteral("row%1").arg(number++));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(zlWriteExampleProject(options, folder));
        const QString project = zlExampleProjectPath(options, folder);
        // A first save names every side file of the project.
        ASSERT_EQ(open(project), 0);
        ASSERT_EQ(scene->saveProject(project, 0), 0);
        if (row.linkedFile) {
            const QString fixtures = scene->project.fixtureInstalledFile;
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/real")));
            ASSERT_TRUE(QFile::rename(fixtures, folder + QStringLiteral("/real/") + fileName(fixtures)));
            ASSERT_TRUE(QFile::link(QStringLiteral("real/") + fileName(fixtures), fixtures));
        }
        bool prepared = true;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            prepared = prepared && zlSetAttributes(folder + '/' + name, row.owner, row.group, row.bits);
        if (!prepared || !zlSetAttributes(folder, row.owner, row.group, row.folderBits)) {
            skipped << QString::fromLatin1(row.what);
            continue;
        }
        ASSERT_EQ(open(project), 0);
        change();
        const QStringList state = sceneState(*scene);
        const QString real = folder + QStringLiteral("/real");
        const QStringList before = folderState(folder) + folderState(real);

        const QString copy = folder + QStringLiteral("/copy/");
        const QString base(242, QLatin1Char('b'));
        const QString target = row.saveAs ? copy + base + QStringLiteral(".zlt") : project;
        if (row.saveAs) {
            ASSERT_TRUE(QDir().mkpath(copy));
        }
        auto save = [this, &row, &target]() { return scene->saveProject(target, row.saveAs ? 1 : 0); };
        // The saver has a private state folder of his own, as his home folder would hold it.
        const QString saverData = dir.filePath(QStringLiteral("saver-data"));
        QDir().mkpath(saverData);
        zlSetAttributes(saverData, -1, -1, 0777);
        const int status = row.bySaver ? zlAsSaver([&]() {
            qputenv("XDG_DATA_HOME", QFile::encodeName(saverData));
            return save();
        })
                                       : save();
        if (status == zlNoOtherUser) {
            skipped << QString::fromLatin1(row.what);
            continue;
        }
        EXPECT_EQ(status, 0);
        const QStringList after = folderState(folder) + folderState(real);
        if (row.ownerBecomesSaver) {
            // The files the save wrote are the saver's now, with their group and bits; the rest
            // stay as they were.
            ASSERT_EQ(after.size(), before.size());
            for (int i = 0; i < before.size(); ++i) {
                QString taken = before[i];
                taken.replace(QStringLiteral(" %1:").arg(zlTEST_OWNER),
                              QStringLiteral(" %1:").arg(zlTEST_SAVER));
                EXPECT_TRUE(after[i] == before[i] || after[i] == taken) << after[i].toStdString();
            }
            EXPECT_TRUE(
                after.contains(fileName(project) +
                               QStringLiteral(" %1:%2 0664").arg(zlTEST_SAVER).arg(zlTEST_SHARED_GROUP)));
        } else {
            EXPECT_EQ(after, before);
        }
        if (row.saveAs) {
            const QStringList written = QDir(copy).entryList(QDir::Files | QDir::Hidden);
            for (const char* side : {".zlt", "_fixinst.dat", "_fastmap.dat", "_fasthole.dat", "_stages.bin",
                                     "_initgap0.dat", "_initgap1.dat"})
                EXPECT_TRUE(written.contains(base + QString::fromLatin1(side))) << side;
            for (const QString& name : written)
                EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        }
        const int reopened = open(target);
        EXPECT_EQ(reopened, 0);
        if (reopened == 0) {
            EXPECT_EQ(sceneState(*scene), state);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not run, since the test cannot take the ids of another user (run it as root): "
                     << qPrintable(skipped.join(QStringLiteral("; ")));
}
