// Inputs of a project that cannot be read (a pipe, a device link, a folder, a file past the size
// bound, a line past the line bound): the open names each side input in one box with its reason,
// an open that cannot go on says the true reason, and a save that would read one refuses at once,
// naming it, before anything is written.
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "foundation/shown_text.h"
#include "log_capture.h"
#include "odd_inputs.h"
#include "open_with_library.h"
#include "qt_print.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

const zlOddInput kOddKinds[] = {zlODD_PIPE, zlODD_DEVICE, zlODD_FOLDER, zlODD_SPARSE, zlODD_LONG_LINE};

// Every entry under the folder with a digest of its bytes (a regular file) or "odd", by its path
// relative to it; the calculation caches, which the open writes on its own time, are left out.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name.contains(QLatin1String("calc_tmp")))
            continue;
        const QFileInfo info(path);
        const bool plain = info.isFile() && !info.isSymLink() && info.size() < 65536;
        files << name + QStringLiteral(" ") +
                     (plain ? QString::fromLatin1(
                                  QCryptographicHash::hash(zlReadFileBytes(path), QCryptographicHash::Md5)
                                      .toHex())
                            : QStringLiteral("odd"));
    }
    files.sort();
    return files;
}

class UnreadInputs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.filePath("project");
        zlSetErrorFileName(QString());
        zlSetErrorReason(QString());
        options.gridSize = 3;
        QDir().mkpath(dir.filePath("project"));
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        path = zlExampleProjectPath(options, dir.filePath("project"));
        // A coordinate grid of one line, named by the project too.
        zlWriteFileBytes(file("example_grid.txt"), "NumLines 1\r\nA 0 0 0\r\nA 10 0 0\r\n");
        zlWriteFileBytes(path, zlReadFileBytes(path) + "CoordinateGrid = example_grid.txt\r\n");
    }
    QString file(const QString& name) const { return dir.filePath("project/" + name); }
    int open() { return zlOpenWithLibrary(scene, path); }

    // Small bounds: the odd files stay small, the example's own files are far inside them.
    const zlInputLimitsScope limits{4096, 1 << 20};
    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    zlExampleOptions options;
    QString path;
    std::unique_ptr<zlNetScene> scene;
};

} // namespace

TEST_F(UnreadInputs, AnOpenOfReadableInputsShowsNoBox)
{
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(scene->fixtureCount(), 3);
    EXPECT_EQ(scene->gridLabels, QStringList({"A"}));
}

TEST_F(UnreadInputs, EachSideInputThatCannotBeReadIsNamedWithItsReasonInOneBox)
{
    const QString inputs[] = {"example_fixinst.dat", "example_fastHole.dat", "fixlib.dat",
                              "example_grid.txt"};
    const QByteArray project = zlReadFileBytes(path);
    for (const QString& input : inputs) {
        for (const zlOddInput kind : kOddKinds) {
            SCOPED_TRACE(input.toStdString() + " " + std::to_string(kind));
            ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
            zlWriteFileBytes(path, project);
            ASSERT_TRUE(zlMakeOddInput(kind, file(input)));
            host.messages.clear();
            ASSERT_EQ(open(), 0);
            EXPECT_EQ(host.messageTexts("Inputs not read"),
                      QStringList({"These files of the project cannot be read; the project is opened "
                                   "without them:\n\"" +
                                   file(input) + "\": " + zlOddInputReason(kind, file(input))}));
            EXPECT_EQ(host.messages.size(), 1);
            EXPECT_EQ(scene->fixtureCount(), input == "example_fixinst.dat" ? 0 : 3);
            EXPECT_EQ(scene->gridLabels.size(), input == "example_grid.txt" ? 0 : 1);
            zlRemoveOddInput(file(input));
        }
    }
}

TEST_F(UnreadInputs, AnOpenThatCannotGoOnSaysTheTrueReason)
{
    const QByteArray project = zlReadFileBytes(path);
    const struct {
        const char* input;
        zlOddInput kind;
        int status;
    } cases[] = {
        {"example.zlt", zlODD_SPARSE, zlLoadCannotOpenFile},
        {"example.zlt", zlODD_LONG_LINE, zlLoadCannotOpenFile},
        {"example_initgap0.dat", zlODD_SPARSE, zlLoadInitialGapRead},
        {"example_initgap0.dat", zlODD_LONG_LINE, zlLoadInitialGapRead},
        {"example_initgap0.dat", zlODD_PIPE, zlLoadInitialGapRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.kind));
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        zlWriteFileBytes(path, project);
        ASSERT_TRUE(zlMakeOddInput(c.kind, file(c.input)));
        zlSetErrorFileName(QString());
        zlSetErrorReason(QString());
        EXPECT_EQ(open(), c.status);
        EXPECT_EQ(zlErrorFileName(), file(c.input));
        EXPECT_EQ(zlErrorReason(), zlOddInputReason(c.kind, file(c.input)));
        zlRemoveOddInput(file(c.input));
    }
}

TEST_F(UnreadInputs, APartModelTooLargeForAModelSaysSo)
{
    // A sparse file one byte past what a model may hold: nothing of it is read.
    QFile model(file("plate1.stl"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly) && model.resize(qint64(0x7fffffff) - 7));
    model.close();
    EXPECT_EQ(open(), zlLoadCannotOpenFile);
    EXPECT_EQ(zlErrorFileName(), file("plate1.stl"));
    EXPECT_EQ(zlErrorReason(), QStringLiteral("it is larger than 2147483639 bytes"));
}

TEST_F(UnreadInputs, ASaveThatWouldReadAnOddInputRefusesNamingItBeforeAnythingIsWritten)
{
    // The project names a stencil file; made odd before the open, the open does not use it.
    zlWriteFileBytes(path, zlReadFileBytes(path) + "InitGapStencil = initGapStencil.bin\r\n");
    const struct {
        const char* odd;    // made odd, in the project's folder or the copy's
        bool beforeOpen;    // made before the open (else between the open and the save)
        int mode;           // 0 save in place, 1 save as into "copy"
        const char* named;  // the file the refusal names
        const char* prefix; // what the reason says before the reader's words
        zlOddInput kind;
    } cases[] = {
        {"copy/rigidity_part0.bnr", true, 1, "copy/rigidity_part0.bnr", "", zlODD_PIPE},
        {"copy/example_initgap0.dat", true, 1, "copy/example_initgap0.dat", "", zlODD_PIPE},
        {"copy/plate0.stl", true, 1, "copy/plate0.stl", "", zlODD_PIPE},
        {"copy/example_netstruct0.txt", true, 1, "copy/example_netstruct0.txt", "", zlODD_DEVICE},
        {"project/initGapStencil.bin", true, 1, "project/initGapStencil.bin",
         "the initial gap stencil file \"%1\" could not be read: ", zlODD_PIPE},
        {"project/example_initgap0.dat", false, 0, "project/example_initgap0.dat",
         "the initial-gap file \"%1\" could not be read: ", zlODD_PIPE},
        {"project/example_initgap0.dat", false, 0, "project/example_initgap0.dat",
         "the initial-gap file \"%1\" could not be read: ", zlODD_DEVICE},
        {"project/example_initgap0.dat", false, 0, "project/example_initgap0.dat",
         "the initial-gap file \"%1\" could not be read: ", zlODD_SPARSE},
    };
    const QByteArray project = zlReadFileBytes(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.odd + std::string(" ") + std::to_string(c.kind));
        QDir(dir.filePath("copy")).removeRecursively();
        QDir().mkpath(dir.filePath("copy"));
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        zlWriteFileBytes(path, project);
        QFile::remove(file("initGapStencil.bin"));
        const QString odd = dir.filePath(c.odd);
        if (c.beforeOpen) {
            ASSERT_TRUE(zlMakeOddInput(c.kind, odd));
        }
        ASSERT_EQ(open(), 0);
        if (!c.beforeOpen) {
            ASSERT_TRUE(zlMakeOddInput(c.kind, odd));
        }
        const QStringList before = snapshot(dir.path());
        zlSetErrorFileName(QString());
        zlSetErrorReason(QString());
        const QString target = c.mode == 1 ? dir.filePath("copy/example.zlt") : path;
        EXPECT_NE(scene->saveProject(target, c.mode), 0);
        const QString named = dir.filePath(c.named);
        EXPECT_EQ(zlErrorFileName(), named);
        const QString prefix = *c.prefix ? QString::fromLatin1(c.prefix).arg(named) : QString();
        EXPECT_EQ(zlErrorReason(), prefix + zlOddInputReason(c.kind, named));
        EXPECT_EQ(snapshot(dir.path()), before);
        zlRemoveOddInput(odd);
    }
}

// A stencil that is a link out of the project (to a device) is an input from outside that the open
// could not read: a save as goes on without it, copies nothing of it and says so.
TEST_F(UnreadInputs, ASaveAsLeavesOutAnOutsideStencilItCouldNotRead)
{
    zlWriteFileBytes(path, zlReadFileBytes(path) + "InitGapStencil = initGapStencil.bin\r\n");
    ASSERT_TRUE(zlMakeOddInput(zlODD_DEVICE, file("initGapStencil.bin")));
    ASSERT_EQ(open(), 0);
    QDir().mkpath(dir.filePath("copy"));
    host.messages.clear();
    ASSERT_EQ(scene->saveProject(dir.filePath("copy/example.zlt"), zlNetScene::SAVE_AS), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy/initGapStencil.bin")));
    EXPECT_FALSE(zlReadFileBytes(dir.filePath("copy/example.zlt")).contains("InitGapStencil"));
    EXPECT_EQ(
        host.messageTexts(QStringLiteral("Save project as")),
        QStringList(QStringLiteral("These files from outside the folder %1 of the project were not read at "
                                   "the open and are not copied into the copy:\n%2 (%3)")
                        .arg(zlQuotedName(dir.filePath("project")), zlQuotedName("initGapStencil.bin"),
                             zlQuotedName("/dev/zero"))));
    zlRemoveOddInput(file("initGapStencil.bin"));
}

TEST_F(UnreadInputs, CachesFolderMovedAsideAtAnOpenIsSaidInTheWindow)
{
    const QString own = file("calc_tmp");
    zlWriteFileBytes(own, "a file of the user\r\n");
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(host.messageTexts("Open project"),
              QStringList({"\"" + own +
                           "\" was a file, not a folder of the program's own; it was moved aside as "
                           "\"calc_tmp.moved-aside\""}));
    EXPECT_EQ(zlReadFileBytes(own + ".moved-aside"), QByteArray("a file of the user\r\n"));
}

TEST_F(UnreadInputs, GapFolderMovedAsideAtAComputationIsSaidInTheWindow)
{
    const QString own = file("calc_gap");
    zlWriteFileBytes(own, "a file of the user\r\n");
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(scene->netSet->computeAndSave());
    EXPECT_EQ(host.messageTexts("Calculation"),
              QStringList({"\"" + own +
                           "\" was a file, not a folder of the program's own; it was moved aside as "
                           "\"calc_gap.moved-aside\""}));
    EXPECT_EQ(zlReadFileBytes(own + ".moved-aside"), QByteArray("a file of the user\r\n"));
}

// Every side file the open reads is judged by its reader: one whose content its reader refused is
// named with the reader's words among the inputs not read, and the project opens without it; a
// monitor matrix refused part-way gives none of its points, where the open used to keep the points
// read before the fault and say nothing.
TEST_F(UnreadInputs, ASideFileWhoseReaderRefusedItsContentIsNamedWithTheReadersWords)
{
    options.monitor = true;
    const struct {
        const char* what;
        const char* input;
        const char* named; // inserted after the line of the project file that holds "after"
        const char* after;
        std::function<QByteArray(const QByteArray&)> spoil;
        QString words; // "@" for the file's path
    } cases[] = {
        {"a monitor coefficient nan", "example_monitor0.txt", "", "",
         [](const QByteArray& b) { return QByteArray(b).insert(b.indexOf("0 0 0.") + 4, "nan "); }, ""},
        {"a monitor matrix cut before its last count", "example_monitor0.txt", "", "",
         [](const QByteArray& b) { return b.chopped(3); },
         "line 39 of @: the file ends before its field count"},
        {"a monitor matrix emptied", "example_monitor0.txt", "", "",
         [](const QByteArray&) { return QByteArray(); },
         "line 1 of @: the file ends before its field CalcNetNumNodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
        QByteArray project = zlReadFileBytes(path);
        if (*c.after) {
            const int at = project.indexOf(c.after);
            ASSERT_GE(at, 0);
            project.insert(at + static_cast<int>(qstrlen(c.after)), c.named);
        }
        zlWriteFileBytes(path, project);
        const QByteArray whole = zlReadFileBytes(file(c.input));
        const QByteArray spoilt = c.spoil(whole);
        zlWriteFileBytes(file(c.input), spoilt);
        QString words = QString(c.words).replace('@', "\"" + file(c.input) + "\"");
        if (words.isEmpty()) // the line of the first "nan"
            words = QStringLiteral("line %1 of \"%2\", field coefficient: \"nan\" is not a finite number")
                        .arg(spoilt.left(spoilt.indexOf("nan")).count('\n') + 1)
                        .arg(file(c.input));
        host.messages.clear();
        ASSERT_EQ(open(), 0);
        EXPECT_EQ(
            host.messageTexts("Inputs not read"),
            QStringList({QStringLiteral("These files of the project cannot be read; the project is opened "
                                        "without them:\n\"") +
                         file(c.input) + "\": " + words}));
        EXPECT_EQ(scene->unreadAtOpen, QStringList({file(c.input)}));
        // None of the points of a matrix refused.
        EXPECT_EQ(scene->monitorPoints.size(), 0);
    }
}

// A monitor matrix whose last line has no line end is whole: every coefficient its order counts
// is there. The open reads its points with no box, where it used to refuse the matrix as cut.
TEST_F(UnreadInputs, AMonitorMatrixWithoutItsFinalLineEndIsRead)
{
    options.monitor = true;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
    const QByteArray whole = zlReadFileBytes(file("example_monitor0.txt"));
    ASSERT_TRUE(whole.endsWith("\r\n"));
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(scene->monitorPoints.size(), 2);
    zlWriteFileBytes(file("example_monitor0.txt"), whole.chopped(2));
    host.messages.clear();
    scene.reset();
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(host.messages.isEmpty()) << qPrintable(host.messages.value(0).text);
    EXPECT_TRUE(scene->unreadAtOpen.isEmpty());
    EXPECT_EQ(scene->monitorPoints.size(), 2);
}

// A flexibility file of another order than its block (a 1D file listed beside 3D rigidity blocks)
// is the format's fallback, not an input not read: the block is inverted from the rigidity with
// the log line that says so, and the open names nothing.
TEST_F(UnreadInputs, AFlexibilityFileOfAnotherOrderIsInvertedFromTheRigidityWithItsLogLine)
{
    QByteArray project = zlReadFileBytes(path);
    const QByteArray after = "RigidityMatrix2 = rigidity_part1.bnr";
    ASSERT_GE(project.indexOf(after), 0);
    project.insert(project.indexOf(after) + after.size(), "\r\nNetFlex1 = example_flex0.bnr");
    zlWriteFileBytes(path, project);
    // Order 2 where the block's is 9: 8 bytes of header and 4 values.
    zlWriteFileBytes(file("example_flex0.bnr"), QByteArray(8 + 8 * 4, '\0'));
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(host.messageTexts("Inputs not read").isEmpty());
    EXPECT_TRUE(scene->unreadAtOpen.isEmpty());
    EXPECT_EQ(programLog.lines().filter("File " + file("example_flex0.bnr")).size(), 1)
        << qPrintable(programLog.text());
    EXPECT_TRUE(programLog.text().contains(
        "File " + file("example_flex0.bnr") +
        "\r\n contains not correct flexibility matrix, rigidity matrix is inversed"))
        << qPrintable(programLog.text());
}

// The stage file and the stencil have boxes of their own; an open without them is not the
// project's either.
TEST_F(UnreadInputs, ARefusedStencilFileCountsAsAnInputNotRead)
{
    zlWriteFileBytes(path, zlReadFileBytes(path) + "InitGapStencil = initGapStencil.bin\r\n");
    zlWriteFileBytes(file("initGapStencil.bin"), QByteArray("\x01\x00", 2));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(host.messageTexts("Read init gap stencil").size(), 1);
    EXPECT_EQ(scene->unreadAtOpen, QStringList({file("initGapStencil.bin")}));
}

// A part model its reader refused fails the open with the reader's words, where it used to say
// only "Cannot open file".
TEST_F(UnreadInputs, ARefusedPartModelSaysWhyAndWhere)
{
    QByteArray model = zlReadFileBytes(file("plate1.stl"));
    ASSERT_GT(model.size(), 134);
    const float nan = std::nanf("");
    model.replace(84 + 12, 4, QByteArray(reinterpret_cast<const char*>(&nan), 4)); // the first corner's x
    zlWriteFileBytes(file("plate1.stl"), model);
    EXPECT_EQ(open(), zlLoadCannotOpenFile);
    EXPECT_EQ(zlErrorFileName(), file("plate1.stl"));
    EXPECT_EQ(zlErrorReason(),
              "byte 96 of \"" + file("plate1.stl") + "\", field corner: nan is not a finite number");
}

// The monitor matrix of a further net is read when a computation first finds that net active: one
// its reader refuses is told then with the reader's words, and the net has no monitor point, where
// the computation used to log its name alone.
TEST_F(UnreadInputs, AFurtherNetsRefusedMonitorMatrixIsToldByTheComputationThatReadsIt)
{
    options.monitor = true;
    options.twoNets = true;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.filePath("project")));
    const QString matrix = file("example_monitor1.txt");
    QByteArray bytes = zlReadFileBytes(matrix);
    ASSERT_FALSE(bytes.isEmpty());
    bytes.chop(3); // cut before its last count
    const int lastLine = bytes.count('\n') + 1;
    zlWriteFileBytes(matrix, bytes);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(scene->monitorPoints.size(), 2);
    host.messages.clear();
    scene->netSet->nets[0]->active = true;
    EXPECT_TRUE(scene->netSet->computeAndSave());
    EXPECT_EQ(host.messageTexts("Calculation"),
              QStringList({"The monitor matrices of net 1 cannot be read: \"" + matrix + "\": line " +
                           QString::number(lastLine) + " of \"" + matrix +
                           "\": the file ends before its field count"}));
    EXPECT_EQ(scene->monitorPoints.size(), 0);
}
