// What a save of a generated two-plate project leaves behind: the extended attributes of its
// files, the file and reason a failed save names, and the target folder of a failed save as.
#include "calc/stage.h"
#include "examples/example_project.h"
#include "extended_attributes.h"
#include "file_size_limit.h"
#include "foundation/file_bytes.h"
#include "foundation/file_steps.h"
#include "foundation/message_tables.h"
#include "log_capture.h"
#include "open_with_library.h"
#include "other_user.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>

namespace
{

// Every file and folder under the folder, each file with a checksum of its bytes.
QStringList contents(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        entries
            << (QFileInfo(path).isDir()
                    ? name + QStringLiteral("/")
                    : name + QLatin1Char(' ') +
                          QCryptographicHash::hash(zlReadFileBytes(path), QCryptographicHash::Md5).toHex());
    }
    entries.sort();
    return entries;
}

ino_t inodeOf(const QString& fileName)
{
    struct stat s = {};
    return ::stat(QFile::encodeName(fileName).constData(), &s) == 0 ? s.st_ino : 0;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts a folder in place of the file the scene names; returns the file.
std::function<QString(zlNetScene&)> folderInTheWay(const std::function<QString(zlNetScene&)>& file)
{
    return [file](zlNetScene& s) {
        const QString name = file(s);
        QFile::remove(name);
        QDir().mkpath(name);
        return name;
    };
}

// Appends a row to the first initial-gap file of the scene; returns the file.
std::function<QString(zlNetScene&)> gapRowAppended(const QByteArray& row)
{
    return [row](zlNetScene& s) {
        const QString gap = s.project.initialGapFiles[0];
        zlWriteFileBytes(gap, zlReadFileBytes(gap) + row);
        return gap;
    };
}

class SaveOutcomes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        options.gridSize = 3;
        options.twoNets = true;
    }

    // A project of its own in the named folder, opened and saved once, so that it names every
    // side file; then changed (a gap, a removed fastener) for the next save to carry.
    QString openSavedProject(const QString& name)
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        if (!zlWriteExampleProject(options, folder))
            return QString();
        const QString path = zlExampleProjectPath(options, folder);
        if (zlOpenWithLibrary(scene, path) != 0 || scene->saveProject(path, 0) != 0 ||
            zlOpenWithLibrary(scene, path) != 0)
            return QString();
        scene->complexNodes.update(0, [](zlComplexNode& c) { c.pairs[0].initialGap = 0.875f; });
        scene->removeFixtureAt(0, false);
        return path;
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    zlExampleOptions options;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

// A save in place keeps a user attribute of the installed-fixtures file and the access list of
// the project file, byte for byte: on files replaced by new ones, or, where the file system
// refuses to give a new file such attributes, on the files rewritten in place. Either way the
// project opens with what was saved.
TEST_F(SaveOutcomes, SaveKeepsTheExtendedAttributesOfItsFiles)
{
    const QString missing = zlExtendedAttributesMissing(dir.path());
    if (!missing.isEmpty())
        GTEST_SKIP() << qPrintable(missing);
    const struct {
        const char* what;
        bool refused;
    } rows[] = {{"attributes a new file takes", false}, {"attributes the file system refuses to give", true}};
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = openSavedProject(QStringLiteral("row%1").arg(number++));
        ASSERT_FALSE(path.isEmpty());
        const QString fixtures = scene->project.fixtureInstalledFile;
        ASSERT_TRUE(zlSetFileAttribute(fixtures, "user.study", "plate study 7"));
        ASSERT_TRUE(zlSetFileAttribute(path, "system.posix_acl_access",
                                       zlAccessListWithUser(06, 04, 04, zlTEST_SAVER)));
        const QByteArray accessList = zlFileAttribute(path, "system.posix_acl_access");
        const ino_t projectInode = inodeOf(path);
        const ino_t fixturesInode = inodeOf(fixtures);
        const float gap = scene->complexNodes.at(0).pairs.at(0).initialGap;
        const int fixtureCount = scene->currentStageObject()->termCount();

        int status = 0;
        {
            const zlRefusedAttributes refused(row.refused);
            status = scene->saveProject(path, 0);
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(zlFileAttribute(fixtures, "user.study"), QByteArray("plate study 7"));
        EXPECT_EQ(zlFileAttribute(path, "system.posix_acl_access"), accessList);
        EXPECT_EQ(inodeOf(path) == projectInode, row.refused);
        EXPECT_EQ(inodeOf(fixtures) == fixturesInode, row.refused);
        ASSERT_EQ(zlOpenWithLibrary(scene, path), 0);
        EXPECT_EQ(scene->complexNodes.at(0).pairs.at(0).initialGap, gap);
        EXPECT_EQ(scene->currentStageObject()->termCount(), fixtureCount);
    }
}

// A failed save registers the user's file at fault, never a temporary file of the writer, and
// why; a gap file that fails the gap copies is named by its own path.
TEST_F(SaveOutcomes, FailedSaveNamesTheFileAndWhy)
{
    struct Row {
        const char* what;
        // Makes the save fail; returns the file expected to be named.
        std::function<QString(zlNetScene&)> prepare;
        rlim_t sizeLimit; // for the save; 0: none
        QString reason;
        const char* logLine; // null: the log itself is past the limit
    };
    const Row rows[] = {
        {"a side file past the file-size limit", [](zlNetScene& s) { return s.project.fixtureInstalledFile; },
         40, systemText(EFBIG), nullptr},
        {"a missing initial-gap file",
         [](zlNetScene& s) {
             const QString gap = s.project.initialGapFiles[1];
             QFile::rename(gap, gap + QStringLiteral(".away"));
             return gap;
         },
         0, QStringLiteral("the initial-gap file \"%1\" could not be read: no such file"),
         "An error occurred during writing gap fields for all nets"},
        {"an initial-gap file with a broken row", gapRowAppended("12 x 0.5\r\n"), 0,
         QStringLiteral("the row \"12 x 0.5\" is not two node ids and a finite gap"),
         "An error occurred during writing gap fields for all nets"},
        {"an initial-gap file with a gap that is not finite", gapRowAppended("12 13 nan\r\n"), 0,
         QStringLiteral("the row \"12 13 nan\" is not two node ids and a finite gap"),
         "An error occurred during writing gap fields for all nets"},
        {"a folder in the way of the stage file",
         [](zlNetScene& s) {
             const QString stages = s.project.operationStagesFile;
             QFile::remove(stages);
             QDir().mkpath(stages);
             return stages;
         },
         0, systemText(EISDIR), "An error occurred during writing stages"},
        {"a folder in the way of the installed-fixtures file",
         folderInTheWay([](zlNetScene& s) { return s.project.fixtureInstalledFile; }), 0, systemText(EISDIR),
         "An error occurred during writing installed fixtures"},
        {"a folder in the way of the fastener map",
         folderInTheWay([](zlNetScene& s) { return s.project.fasteningMapFile; }), 0, systemText(EISDIR),
         "An error occurred during writing fastener map"},
        {"a folder in the way of the fastener-hole links",
         folderInTheWay([](zlNetScene& s) { return s.project.fastenerHoleLinksFile; }), 0, systemText(EISDIR),
         "An error occurred during writing fastener-hole links"},
        {"a folder in the way of the fixture library", folderInTheWay([](zlNetScene& s) {
             return QFileInfo(s.project.fixtureInstalledFile).path() + QStringLiteral("/fixlib.dat");
         }),
         0, systemText(EISDIR), "An error occurred during writing fixture library"},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = openSavedProject(QStringLiteral("row%1").arg(number++));
        ASSERT_FALSE(path.isEmpty());
        const QString file = row.prepare(*scene);
        programLog.clear();
        zlWriteFailures failures;
        int status = 0;
        {
            zlFileSizeLimit limit(row.sizeLimit ? row.sizeLimit : RLIM_INFINITY);
            status = scene->saveProject(path, 0);
        }
        EXPECT_EQ(status, 12);
        EXPECT_EQ(zlErrorFileName(), file);
        // A reason that names the file has it at "%1".
        EXPECT_EQ(zlErrorReason(),
                  row.reason.contains(QLatin1String("%1")) ? row.reason.arg(file) : row.reason);
        for (const QString& line : failures.lines())
            EXPECT_FALSE(line.contains(QStringLiteral("/.zl"))) << qPrintable(line);
        if (row.logLine) {
            EXPECT_TRUE(programLog.text().contains(QString::fromLatin1(row.logLine) + QStringLiteral("\r\n")))
                << qPrintable(programLog.text());
        }
    }
}

// A save as that fails after copying the project's input files into the target folder takes the
// copies back: an empty folder stays empty, and one that held files (one of them an input's
// copy already) holds just those. The failure is a folder in the way of the new stage file.
TEST_F(SaveOutcomes, FailedSaveAsLeavesTheTargetFolderAsItWas)
{
    const QString path = openSavedProject(QStringLiteral("project"));
    ASSERT_FALSE(path.isEmpty());
    const QString partModel = scene->project.partPaths[0];
    const QStringList project = contents(dir.filePath(QStringLiteral("project")));
    const struct {
        const char* what;
        bool heldFiles;
    } rows[] = {{"an empty folder", false}, {"a folder that held files", true}};
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString target = dir.filePath(QStringLiteral("copy%1").arg(number++));
        ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/renamed_stages.bin")));
        if (row.heldFiles) {
            zlWriteFileBytes(target + QStringLiteral("/notes.txt"), "kept\r\n");
            ASSERT_TRUE(QFile::copy(partModel, target + '/' + QFileInfo(partModel).fileName()));
        }
        const QStringList before = contents(target);
        EXPECT_EQ(scene->saveProject(target + QStringLiteral("/renamed.zlt"), 1), 12);
        EXPECT_EQ(zlErrorFileName(), target + QStringLiteral("/renamed_stages.bin"));
        EXPECT_EQ(contents(target), before);
        EXPECT_EQ(contents(dir.filePath(QStringLiteral("project"))), project);
        EXPECT_EQ(scene->project.partPaths[0], partModel);
    }
}

// A save as whose target folder holds an input of the project at the name of a file the save
// writes stops before writing anything, names that file and why, and takes back the copies it made.
TEST_F(SaveOutcomes, SaveAsStopsBeforeWritingOverAnInput)
{
    const struct {
        const char* what;
        const char* name; // of the second net's structure file, moved into the target folder
    } rows[] = {
        {"the installed-fixtures file", "renamed_fixinst.dat"},
        {"the fastener map", "renamed_fastmap.dat"},
        {"the fastener-hole links", "renamed_fasthole.dat"},
        {"the stage file", "renamed_stages.bin"},
        {"the fixture library", "fixlib.dat"},
        {"the project file", "renamed.zlt"},
        {"the second net's gap file", "renamed_initgap1.dat"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = openSavedProject(QStringLiteral("row%1").arg(number));
        ASSERT_FALSE(path.isEmpty());
        const QString target = dir.filePath(QStringLiteral("copy%1").arg(number++));
        const QString input = target + QLatin1Char('/') + QLatin1String(row.name);
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_TRUE(QFile::rename(scene->project.netStructureFiles[1], input));
        scene->project.netStructureFiles[1] = input;
        const QStringList before = contents(target);
        programLog.clear();
        EXPECT_EQ(scene->saveProject(target + QStringLiteral("/renamed.zlt"), 1), 12);
        EXPECT_EQ(zlErrorFileName(), input);
        // The box says why, not only the log.
        EXPECT_EQ(zlErrorReason(),
                  QStringLiteral("it is an input of the project, which a Save As never writes "
                                 "over: save the copy under another name or in another folder"));
        EXPECT_TRUE(programLog.text().contains(QStringLiteral("Save as would write over the input file \"") +
                                               input + QStringLiteral("\"\r\n")))
            << qPrintable(programLog.text());
        EXPECT_EQ(contents(target), before);
    }
}

// A save as whose copy of a part model is swapped for a link by another process while it copies
// is refused with words that say so, and nothing is written through the link.
TEST_F(SaveOutcomes, SaveAsWhoseCopyIsSwappedForALinkSaysSo)
{
    const QString path = openSavedProject(QStringLiteral("project"));
    ASSERT_FALSE(path.isEmpty());
    const QString target = dir.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(target));
    const QString copied = target + '/' + QFileInfo(scene->project.partPaths[0]).fileName();
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.txt"));
    zlWriteFileBytes(elsewhere, "the user's own file\n");
    bool swapped = false;
    zlSetWriteStepHook([&](const char*) {
        struct stat standing = {};
        if (!swapped && ::lstat(QFile::encodeName(copied).constData(), &standing) == 0 &&
            S_ISREG(standing.st_mode)) {
            swapped = true;
            QFile::remove(copied);
            QFile::link(elsewhere, copied);
        }
        return true;
    });
    const int status = scene->saveProject(target + QStringLiteral("/renamed.zlt"), 1);
    zlSetWriteStepHook(nullptr);
    ASSERT_TRUE(swapped);
    EXPECT_NE(status, 0);
    EXPECT_EQ(zlErrorFileName(), copied);
    EXPECT_EQ(zlErrorReason(),
              QStringLiteral("it was replaced by a link while the project was copied; nothing was written "
                             "through the link: save again"));
    EXPECT_EQ(zlReadFileBytes(elsewhere), QByteArray("the user's own file\n"));
}

// A save as whose target folder gets, as the copy of an input or part model the project keeps in
// a sub-folder, a file at the name of a file the save writes stops before writing anything: the
// save would write over the copy just made (or found there), and the copy would name a side file in
// its place. It names that file and takes back the copies it made.
TEST_F(SaveOutcomes, SaveAsStopsBeforeWritingOverACopyItMade)
{
    const struct {
        const char* what;
        bool model;       // the first part model, else the second net's structure file, renamed
        const char* name; // in a sub-folder of the project's folder, and so of its copy
        bool there;       // the target folder holds the input's bytes under that name already
    } rows[] = {
        {"an input at the name of the installed-fixtures file", false, "renamed_fixinst.dat", false},
        {"an input at the name of the fastener map", false, "renamed_fastmap.dat", false},
        {"an input at the name of the fastener-hole links", false, "renamed_fasthole.dat", false},
        {"an input at the name of the stage file", false, "renamed_stages.bin", false},
        {"an input at the name of the fixture library", false, "fixlib.dat", false},
        {"an input at the name of the project file", false, "renamed.zlt", false},
        {"an input at the name of the second net's gap file", false, "renamed_initgap1.dat", false},
        {"a part model at the name of the project file", true, "renamed.zlt", false},
        {"a part model at the name of the installed-fixtures file", true, "renamed_fixinst.dat", false},
        {"an input whose copy is there already, at the name of the stage file", false, "renamed_stages.bin",
         true},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = openSavedProject(QStringLiteral("own%1").arg(number));
        ASSERT_FALSE(path.isEmpty());
        QString& named = row.model ? scene->project.partPaths[0] : scene->project.netStructureFiles[1];
        const QString input = QFileInfo(path).path() + QStringLiteral("/inputs/") + QLatin1String(row.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(input).path()));
        ASSERT_TRUE(QFile::rename(named, input));
        named = input;
        const QString target = dir.filePath(QStringLiteral("owncopy%1").arg(number++));
        ASSERT_TRUE(QDir().mkpath(target));
        const QString copy = target + QLatin1Char('/') + QLatin1String(row.name);
        if (row.there) {
            ASSERT_TRUE(QFile::copy(input, copy));
        }
        const QStringList before = contents(target);
        programLog.clear();
        EXPECT_EQ(scene->saveProject(target + QStringLiteral("/renamed.zlt"), 1), 12);
        EXPECT_EQ(zlErrorFileName(), copy);
        const QString kind = row.model ? QStringLiteral("part model") : QStringLiteral("input file");
        EXPECT_EQ(zlErrorReason(),
                  QStringLiteral("the copy of the %1 \"%2\" has this name").arg(kind, input));
        EXPECT_TRUE(
            programLog.text().contains(QStringLiteral("Save as would write over \"%1\", the copy of the "
                                                      "%2 \"%3\"\r\n")
                                           .arg(copy, kind, input)))
            << qPrintable(programLog.text());
        EXPECT_EQ(contents(target), before);
    }
}
