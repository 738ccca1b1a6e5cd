// The window's gap file actions on the tiny example (2 x 2 node pairs, uniform gaps): gap net text
// files saved and loaded with their boxes, gap sample files loaded and saved, statistics, the
// cloud of computed gaps, the translated gap file byte for byte, the hole shifts and the
// hole-shift generator dialog.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "mainwindow/gap_file_actions.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "verification/hole_shift_dialog.h"

#include "file_size_limit.h"
#include "foundation/outside_path.h"
#include "foundation/shown_text.h"
#include "modal_driver.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "reader_words.h"
#include "scripted_host.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace
{

const QString kNoSuchFolder = QString::fromLocal8Bit(std::strerror(ENOENT));

// The save error box naming the files that could not be written, each "name: reason" line with
// the name quoted.
QString unsaved(const QStringList& lines)
{
    QStringList quoted;
    for (const QString& line : lines) {
        const int cut = line.indexOf(": ");
        quoted << "\"" + line.left(cut) + "\"" + line.mid(cut);
    }
    return "Error while saving to file / Can't save gap file\n\nThese files could not be written:\n" +
           quoted.join('\n');
}

TEST(GapFileBaseName, CutsTheLastDotOfTheFilePart)
{
    const struct {
        const char* name;
        const char* base;
    } cases[] = {{"/p/run.txt", "/p/run"},
                 {"/p/run", "/p/run"},
                 {"/p/run.a.txt", "/p/run.a"},
                 {"/p/a.b/run", "/p/a.b/run"},
                 {"run.", "run"}};
    for (const auto& c : cases)
        EXPECT_EQ(zlGapFileBaseName(c.name), QString(c.base)) << c.name;
}

TEST(HoleShifts, LinesOfEightNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shifts.txt");
    zlWriteFileBytes(path, "1 2 3 4 5 6 7 8\r\n"
                           "1 2 3 4 5 6 7\n"
                           "\t0.5\t-1  2 3 4 5 6 7 9 10\n"
                           "\n"
                           "-0 2 3 4 5 6 7 8");
    QVector<zlHoleShiftRow> rows;
    ASSERT_TRUE(zlReadHoleShifts(zlOutsidePath(path), rows));
    const QVector<zlHoleShiftRow> expected = {
        {1, 2, 3, 4, 5, 6, 7, 8}, {0.5, -1, 2, 3, 4, 5, 6, 7}, {0, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(rows, expected);
    // A value that is not finite or beyond a double refuses the file, named with its line and
    // field; the rows stay as they were. It used to pass as a shift.
    for (const char* spoilt : {"nan", "-inf", "1e999"}) {
        SCOPED_TRACE(spoilt);
        zlWriteFileBytes(path, QByteArray("1 2 3 4 5 6 7 8\r\n1 2 ") + spoilt + " 4 5 6 7 8\r\n");
        QString why;
        EXPECT_FALSE(zlReadHoleShifts(zlOutsidePath(path), rows, &why));
        EXPECT_EQ(why, "line 2 of \"" + path + "\", field 3: \"" + spoilt +
                           (QByteArray(spoilt) == "1e999" ? "\" is beyond the range of a double"
                                                          : "\" is not a finite number"));
        EXPECT_EQ(rows, expected);
    }
    // Nothing there, or a pipe (never waited on), cannot be opened.
    EXPECT_FALSE(zlReadHoleShifts(zlOutsidePath(dir.filePath("missing.txt")), rows));
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, dir.filePath("pipe.txt")));
    ::alarm(60); // a read that waits on the pipe is ended here, and the test with it
    EXPECT_FALSE(zlReadHoleShifts(zlOutsidePath(dir.filePath("pipe.txt")), rows));
    ::alarm(0);
}

// A file of hole shifts is read as the release before read it, or refused in words: a last line
// without its line end is whole with its eight numbers and cut with fewer; a word, which read as
// 0, a D exponent, a byte-order mark and a zero byte are told; the rows stay as they were.
TEST(HoleShifts, EveryVariantIsReadOrRefusedInWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shifts.txt");
    const QByteArray text = "1 2 3 4 5 6 7 8\r\n0.5 -1 2 3 4 5 6 7.25\r\n";
    const zlHoleShiftRow first{1, 2, 3, 4, 5, 6, 7, 8};
    const QVector<zlHoleShiftRow> both{first, {0.5, -1, 2, 3, 4, 5, 6, 7.25}};
    const QVector<zlHoleShiftRow> kept{{9, 9, 9, 9, 9, 9, 9, 9}};
    const struct {
        const char* name;
        QByteArray text;
        QVector<zlHoleShiftRow> rows; // read, or kept when refused
        const char* words;            // null: read; "@" for the file
    } cases[] = {
        {"whole", text, both, nullptr},
        {"no final line end", text.chopped(2), both, nullptr},
        {"LF", QByteArray(text).replace("\r\n", "\n"), both, nullptr},
        {"a final blank line", text + "\r\n", both, nullptr},
        {"cut inside its last number", text.chopped(3), {first, {0.5, -1, 2, 3, 4, 5, 6, 7.2}}, nullptr},
        {"cut a field short", text.chopped(7), kept,
         "line 2 of @: it has no line end: the file ends inside it"},
        {"cut at a line end", text.left(17), {first}, nullptr},
        {"a word", QByteArray(text).replace("1 2 3", "1 2 x"), kept,
         "line 1 of @, field 3: \"x\" is not a number"},
        {"a D exponent", QByteArray(text).replace("7.25", "7.25D0"), kept,
         "line 2 of @, field 8: \"7.25D0\" is not a number: a D exponent is not read, an E exponent is"},
        {"a byte-order mark", "\xEF\xBB\xBF" + text, kept,
         "line 1 of @, field 1: \"\xEF\xBB\xBF"
         "1\" is not a number: the text starts with a byte-order mark (EF "
         "BB BF), which no 8-bit text holds"},
        {"a zero byte", QByteArray(text).replace("5 6", QByteArray("5\0 6", 4)), kept,
         "line 1 of @ holds a zero byte: it is no text"},
        {"empty", "", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlWriteFileBytes(path, c.text);
        QVector<zlHoleShiftRow> rows = kept;
        QString why;
        EXPECT_EQ(zlReadHoleShifts(zlOutsidePath(path), rows, &why), !c.words);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(why, c.words ? QString::fromLatin1(c.words).replace('@', "\"" + path + "\"") : QString());
    }
}

class GapFileActions : public zlWindowTest
{
  protected:
    void SetUp() override { buildProjectWindow(); }

    // The tiny example with the nets (one, two, or three with a copy of the second net) and
    // fasteners or not, laid out further by lay (handed the project file's path), opened by the
    // window; a project open before is left as it is.
    void open(int nets = 1, bool fasteners = true, const std::function<void(const QString&)>& lay = {})
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        o.twoNets = nets > 1;
        o.installFasteners = fasteners;
        ASSERT_TRUE(zlWriteExampleProject(o, projectDir));
        const QString path = zlExampleProjectPath(o, projectDir);
        if (nets == 3) {
            QByteArray project = zlReadFileBytes(path);
            const QByteArray from = "CalcNetStructure = example_netstruct1.txt";
            const QByteArray to = "InitialGap = example_initgap1.dat\r\n";
            const int a = project.indexOf(from);
            const int b = project.indexOf(to, a) + to.size();
            ASSERT_TRUE(a > 0 && b > a);
            project.insert(b, project.mid(a, b - a));
            project.replace("NetNumber = 2", "NetNumber = 3");
            zlWriteFileBytes(path, project);
        }
        if (lay)
            lay(path);
        host->saveAnswers.enqueue(zlSAVE_ANSWER_DONT_SAVE);
        ASSERT_TRUE(window->onActionOpenProject(path));
        host->saveAnswers.clear();
        ASSERT_NE(window->scene(), nullptr);
        shape.clear();
        scene().initialGaps(shape);
        ASSERT_EQ(shape.size(), 4 * nets); // the complex nodes of every net
        clearHost();
    }
    void clearHost()
    {
        host->messages.clear();
        host->messageKinds.clear();
        host->calculateStates.clear();
        host->progressCalls.clear();
        host->fileDialogs.clear();
        host->folderDialogs.clear();
    }
    zlNetScene& scene() { return *window->scene(); }
    zlToolBar& bar() { return *window->getHorToolBar(); }
    QString at(const QString& name) const { return projectDir + "/" + name; }
    // A gap sample file with every initial gap set to value; the scene's gaps are kept.
    QString sample(const QString& folder, const QString& name, float value)
    {
        QDir().mkpath(at(folder));
        zlGapSample kept;
        scene().initialGaps(kept);
        zlGapSample s = shape;
        for (auto& node : s)
            node.fill(value);
        scene().setInitialGaps(s);
        const QString path = at(folder + "/" + name);
        EXPECT_TRUE(scene().saveRandomGapToBinFile(zlOutsidePath(path), true));
        scene().setInitialGaps(kept);
        return path;
    }
    zlGapSample initialGaps()
    {
        zlGapSample g;
        scene().initialGaps(g);
        return g;
    }
    zlGapSample uniform(float value) const
    {
        zlGapSample s = shape;
        for (auto& node : s)
            node.fill(value);
        return s;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& m : host->messages)
            out << m.title + " / " + m.text;
        return out;
    }
    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    zlGapSample shape;
};

TEST_F(GapFileActions, NothingWithoutAProject)
{
    for (auto slot : {&zlWinMain::onActionLoadGapFromTxt, &zlWinMain::onActionSaveInitGapToFile,
                      &zlWinMain::onActionSaveCurrentGapToFile, &zlWinMain::onActionLoadGapFromBin,
                      &zlWinMain::onActionSaveGapToBin, &zlWinMain::onActionLoadStatisticFromBin,
                      &zlWinMain::onActionSaveCloudOfGaps, &zlWinMain::onActionTranslateGaps,
                      &zlWinMain::onActionReadTangGap})
        (window.get()->*slot)();
    EXPECT_TRUE(host->fileDialogs.isEmpty());
    EXPECT_TRUE(host->folderDialogs.isEmpty());
    EXPECT_TRUE(host->messages.isEmpty());
}

TEST_F(GapFileActions, TextFilesOfEveryNet)
{
    open(3);
    QDir().mkpath(at("gaps_TEST"));
    const struct {
        QAction* zlToolBar::*action;
        const char* chosen;
        QStringList written;
    } cases[] = {
        {&zlToolBar::actSaveInitGapToFile,
         "out/run.txt",
         {"run_initgap_net0.txt", "run_initgap_net1.txt", "run_initgap_net2.txt"}},
        {&zlToolBar::actSaveCurrentGapToFile, "cur/run", {"run_net0.txt", "run_net1.txt", "run_net2.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QDir().mkpath(QFileInfo(at(c.chosen)).path());
        host->fileAnswers.enqueue(at(c.chosen));
        (bar().*c.action)->setEnabled(true);
        (bar().*c.action)->trigger();
        ASSERT_EQ(host->fileDialogs.size(), 1);
        EXPECT_EQ(host->fileDialogs.first().title, "Save gap to txt ...");
        EXPECT_EQ(host->fileDialogs.first().text, projectDir + "/gaps_TEST/");
        EXPECT_EQ(filesIn(QFileInfo(at(c.chosen)).path()), c.written);
        host->fileDialogs.clear();
    }
    // A folder that is not there: the first net fails, one box.
    host->fileAnswers.enqueue(at("none/run.txt"));
    window->onActionSaveInitGapToFile();
    EXPECT_EQ(messages(), QStringList({unsaved({at("none/run_initgap_net0.txt: ") + kNoSuchFolder})}));
    EXPECT_EQ(host->messageKinds, QList<int>({zlMESSAGE_CRITICAL}));
}

TEST_F(GapFileActions, TextFileIntoTheBaseNet)
{
    open();
    const QByteArray head = "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
    zlWriteFileBytes(at("good.txt"), head + "1  5 0.125\r\n2  6 0.25\r\n3  7 0.375\r\n4  8 0.5\r\n");
    zlWriteFileBytes(at("short.txt"), head + "1  5\r\n");
    const struct {
        const char* file;
        QString message;
        int kind;
    } cases[] = {
        {"short.txt", "Can't read gap from txt / Format error", zlMESSAGE_WARNING},
        {"missing.txt", "Can't read gap from txt / Cannot open file", zlMESSAGE_WARNING},
        {"good.txt", "Read gap from txt / Initial gap is loaded successfully", zlMESSAGE_INFO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        clearHost();
        bar().actSaveInitGapToFile->setEnabled(false);
        host->fileAnswers.enqueue(at(c.file));
        bar().actLoadGapFromTxt->trigger();
        ASSERT_EQ(host->fileDialogs.size(), 1);
        EXPECT_EQ(host->fileDialogs.first().title, "Load init gap from ...");
        EXPECT_EQ(host->fileDialogs.first().text, projectDir);
        EXPECT_EQ(messages(), QStringList({c.message}));
        EXPECT_EQ(host->messageKinds, QList<int>({c.kind}));
        EXPECT_EQ(host->calculateStates, QList<int>({zlCALC_NEEDED}));
        EXPECT_TRUE(scene().calculationNeeded);
        EXPECT_EQ(bar().actSaveInitGapToFile->isEnabled(), c.kind == zlMESSAGE_INFO);
    }
    QVector<float> values;
    for (const auto& node : initialGaps())
        values += node;
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, QVector<float>({0.125f, 0.25f, 0.375f, 0.5f}));
}

TEST_F(GapFileActions, TextFolderForSeveralNets)
{
    open(2);
    const QByteArray gaps = zlReadFileBytes(at("example_initgap0.dat"));
    const struct {
        const char* folder;
        QStringList files;
        QStringList messages;
    } cases[] = {
        {"few",
         {"a_initgap0.txt"},
         {"Can't read gap from txt / Number of input files is less than number of multinets",
          "Can't read gap from txt / Number of files is not enough"}},
        {"gap",
         {"a_initgap0.txt", "a_initgap7.txt"},
         {"Can't read gap from txt / Initial gap for one of multinets doesn't exist",
          "Can't read gap from txt / File doesn't exist"}},
        {"all",
         {"a_initgap0.txt", "a_initgap1.txt"},
         {"Read gap from txt / Initial gap is loaded successfully"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        clearHost();
        QDir().mkpath(at(c.folder));
        for (const QString& f : c.files)
            zlWriteFileBytes(at(c.folder) + "/" + f, gaps);
        host->folderAnswers.enqueue(at(c.folder));
        bar().actLoadGapFromTxt->trigger();
        ASSERT_EQ(host->folderDialogs.size(), 1);
        EXPECT_EQ(host->folderDialogs.first().title, "Open Directory with txt gaps...");
        EXPECT_EQ(messages(), c.messages);
    }
}

// With the fastener map named outside the project's folder (a name leading out, one climbing out of
// a sub-folder, a link to a folder outside), the gap files loaded for several nets are copied into
// the project's folder itself, never beside the map: nothing is made outside the project, the nets
// name the copies, and the box says where they went.
TEST_F(GapFileActions, TextFolderCopiesNothingOutsideTheProject)
{
    const QString outside = temp.filePath("maps");
    const struct {
        const char* what;
        const char* map; // the project file's "FasteningMap"
        const char* lay; // where the map lies, from the project's folder
    } rows[] = {
        {"a name leading out", "../maps/example_fastmap.dat", "../maps/example_fastmap.dat"},
        {"a name climbing out of a sub-folder", "sub/../../maps/example_fastmap.dat",
         "../maps/example_fastmap.dat"},
        {"a link to a folder outside", "out/example_fastmap.dat", "../maps/example_fastmap.dat"},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(outside).removeRecursively();
        open(2, true, [&](const QString& path) {
            ASSERT_TRUE(QDir().mkpath(at("sub")) && QDir().mkpath(outside));
            QFile::remove(at("out"));
            ASSERT_TRUE(QFile::link(outside, at("out")));
            ASSERT_TRUE(QFile::rename(at("example_fastmap.dat"), at(row.lay)));
            QByteArray project = zlReadFileBytes(path);
            project.replace("FasteningMap = example_fastmap.dat", QByteArray("FasteningMap = ") + row.map);
            zlWriteFileBytes(path, project);
        });
        const QString map = scene().project.fasteningMapFile;
        ASSERT_EQ(map, at(row.map));
        // Gap files of a name of their own in each row, in a folder the user chose.
        const QString chosen = temp.filePath(QStringLiteral("chosen%1").arg(number));
        const QString prefix = QStringLiteral("r%1_").arg(number++);
        ASSERT_TRUE(QDir().mkpath(chosen));
        for (const char* net : {"initgap0.txt", "initgap1.txt"})
            zlWriteFileBytes(chosen + "/" + prefix + net, zlReadFileBytes(at("example_initgap0.dat")));
        const QStringList there = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        host->folderAnswers.enqueue(chosen);
        bar().actLoadGapFromTxt->trigger();

        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList("example_fastmap.dat"));
        EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), there);
        const QStringList copies = {at(prefix + "initgap0.txt"), at(prefix + "initgap1.txt")};
        EXPECT_EQ(scene().project.initialGapFiles, copies);
        for (const QString& copy : copies)
            EXPECT_EQ(zlReadFileBytes(copy), zlReadFileBytes(at("example_initgap0.dat")));
        EXPECT_EQ(messages(), QStringList("Read gap from txt / Initial gap is loaded successfully\n"
                                          "The fastener map " +
                                          zlQuotedName(map) +
                                          " lies outside the project's folder: the gap files were copied "
                                          "into the project's folder instead, as " +
                                          zlQuotedName(copies[0]) + ", " + zlQuotedName(copies[1]) +
                                          ", which the project names from now on"));
        clearHost();
    }
}

// "Save gap to bin" takes a name picked inside the project as a file of its folder: a link there to
// a file of the user's elsewhere is refused, never written through, and with the project's folder
// moved and another folder's link at its path, the file goes into the folder the project holds.
TEST_F(GapFileActions, SaveGapToBinInsideTheProjectGoesThroughItsFolder)
{
    open();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString theirs = elsewhere.filePath("samples/theirs.bin");
    QDir().mkpath(elsewhere.filePath("samples"));
    zlWriteFileBytes(theirs, "theirs");
    QDir().mkpath(at("samples"));
    ASSERT_TRUE(QFile::link(theirs, at("samples/lnk.bin")));
    host->fileAnswers.enqueue(at("samples/lnk.bin"));
    bar().actSaveGapToBin->trigger();
    EXPECT_EQ(zlReadFileBytes(theirs), QByteArray("theirs"));
    EXPECT_EQ(messages(),
              QStringList({unsaved({at("samples/lnk.bin: it is a link that leads out of the project's "
                                       "folder, to \"") +
                                    theirs +
                                    "\"; the program writes the files of a project only inside its "
                                    "folder"})}));

    clearHost();
    ASSERT_TRUE(QDir().rename(projectDir, projectDir + ".moved"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), projectDir));
    host->fileAnswers.enqueue(at("samples/new.bin"));
    bar().actSaveGapToBin->trigger();
    const QStringList there = QDir(elsewhere.filePath("samples")).entryList(QDir::Files);
    const bool held = QFileInfo::exists(projectDir + ".moved/samples/new.bin");
    ASSERT_TRUE(QFile::remove(projectDir));
    ASSERT_TRUE(QDir().rename(projectDir + ".moved", projectDir));
    EXPECT_EQ(there, QStringList({"theirs.bin"}));
    EXPECT_TRUE(held);
    EXPECT_EQ(scene().gapSampleList(zlOutsidePath(at("samples/new.bin"))), initialGaps());
}

TEST_F(GapFileActions, SampleFilesAndTheirFolder)
{
    open();
    const QString s = sample("samples", "s.bin", 0.75f);
    host->fileAnswers.enqueue(s);
    bar().actLoadGapFromBin->trigger();
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(window->gapFolder, at("samples"));
    EXPECT_EQ(initialGaps(), uniform(0.75f));
    EXPECT_TRUE(bar().actSaveInitGapToFile->isEnabled());
    // The computation ran and the results are shown.
    EXPECT_FALSE(scene().calculationNeeded);
    EXPECT_EQ(host->calculateStates.last(), zlCALC_CURRENT);

    // A failed save still moves the folder; a folder that is gone is not offered.
    clearHost();
    host->fileAnswers.enqueue(at("gone/x.bin"));
    bar().actSaveGapToBin->trigger();
    EXPECT_EQ(host->fileDialogs.first().text, at("samples"));
    EXPECT_EQ(messages(), QStringList({unsaved({at("gone/x.bin: ") + kNoSuchFolder})}));
    EXPECT_EQ(window->gapFolder, at("gone"));
    host->fileAnswers.enqueue(at("samples/saved.bin"));
    bar().actSaveGapToBin->trigger();
    EXPECT_EQ(host->fileDialogs.at(1).text, projectDir);
    EXPECT_EQ(window->gapFolder, at("samples"));
    EXPECT_EQ(scene().gapSampleList(zlOutsidePath(at("samples/saved.bin"))), uniform(0.75f));
    // A disk that fills during the save: the file saved before stays whole, the box says why.
    clearHost();
    const QByteArray saved = zlReadFileBytes(at("samples/saved.bin"));
    {
        zlFileSizeLimit full(8);
        host->fileAnswers.enqueue(at("samples/saved.bin"));
        bar().actSaveGapToBin->trigger();
    }
    EXPECT_EQ(
        messages(),
        QStringList({unsaved({at("samples/saved.bin: ") + QString::fromLocal8Bit(std::strerror(EFBIG))})}));
    EXPECT_EQ(zlReadFileBytes(at("samples/saved.bin")), saved);

    // A file that is no sample of this scene: the reader's box only, the gaps stay.
    clearHost();
    zlWriteFileBytes(at("samples/bad.bin"), "abc");
    host->fileAnswers.enqueue(at("samples/bad.bin"));
    bar().actLoadGapFromBin->trigger();
    EXPECT_EQ(messages(),
              QStringList({"Error / Cannot read gap from file:\r\n\"" + at("samples/bad.bin") +
                           "\"\r\nbyte 0 of \"" + at("samples/bad.bin") +
                           "\", field contact point count: the file ends inside a record (4 bytes "
                           "wanted, 3 left)"}));
    EXPECT_EQ(initialGaps(), uniform(0.75f));

    // Statistics that do not read.
    clearHost();
    host->fileAnswers.enqueue(at("samples/bad.bin"));
    bar().actLoadStatisticFromBin->trigger();
    EXPECT_EQ(host->fileDialogs.first().title, "Load gap from bin...");
    EXPECT_EQ(messages(), QStringList({"Error / Can't read statistics from this file"}));

    // A compact file: the four complete complex nodes, each with its one pair at 0.375.
    QByteArray compact;
    const int32_t count = 4, pairs = 1;
    const float value = 0.375f;
    compact.append(reinterpret_cast<const char*>(&count), 4);
    for (int k = 0; k < 4; ++k) {
        compact.append(reinterpret_cast<const char*>(&pairs), 4);
        compact.append(reinterpret_cast<const char*>(&value), 4);
    }
    QDir().mkpath(at("stats"));
    zlWriteFileBytes(at("stats/compact.bin"), compact);
    clearHost();
    bar().resultTypeBox()->setEnabled(false);
    host->fileAnswers.enqueue(at("stats/compact.bin"));
    bar().actLoadStatisticFromBin->trigger();
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(window->gapFolder, at("stats"));
    EXPECT_EQ(initialGaps(), uniform(0.375f));
    EXPECT_TRUE(bar().resultTypeBox()->isEnabled());
    EXPECT_FALSE(scene().calculationNeeded);
}

TEST_F(GapFileActions, CloudOfComputedGaps)
{
    // Without fasteners nothing moves: every computed gap is the sample's initial gap.
    open(1, false);
    // A folder of no sample is told, and nothing is made.
    QDir().mkpath(at("empty"));
    host->folderAnswers << at("empty") << at("out0/deep");
    bar().actSaveCloudOfGaps->trigger();
    EXPECT_EQ(messages(),
              QStringList({"Save cloud of current gaps / No gap sample read from \"" + at("empty") + "\""}));
    EXPECT_TRUE(host->progressCalls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(at("out0")));

    sample("in", "a.bin", 0.25f);
    sample("in", "B.bin", 0.5f);
    zlWriteFileBytes(at("in/notes.txt"), "x");
    clearHost();
    host->folderAnswers << at("in") << at("out");
    bar().actSaveCloudOfGaps->trigger();
    ASSERT_EQ(host->folderDialogs.size(), 2);
    EXPECT_EQ(host->folderDialogs.at(0).title, "Choose folder with initial gaps");
    EXPECT_EQ(host->folderDialogs.at(1).title, "Choose output folder");
    EXPECT_EQ(filesIn(at("out")),
              QStringList({"B_gap1.bin", "B_gap1_net0.dat", "a_gap0.bin", "a_gap0_net0.dat"}));
    EXPECT_EQ(scene().gapSampleList(zlOutsidePath(at("out/a_gap0.bin"))), uniform(0.25f));
    EXPECT_EQ(scene().gapSampleList(zlOutsidePath(at("out/B_gap1.bin"))), uniform(0.5f));
    EXPECT_TRUE(host->progressCalls.contains(qMakePair(int(zlPROGRESS_SET), 128)));
    EXPECT_EQ(host->progressCalls.first(), qMakePair(int(zlPROGRESS_START), 0));
    EXPECT_EQ(host->progressCalls.last(), qMakePair(int(zlPROGRESS_STOP), 0));
    EXPECT_TRUE(messages().isEmpty());

    // The first sample's result cannot be written (a folder stands in its place): one box, the
    // run ends there and the progress display still stops.
    QDir().mkpath(at("blocked/a_gap0.bin"));
    clearHost();
    host->folderAnswers << at("in") << at("blocked");
    bar().actSaveCloudOfGaps->trigger();
    EXPECT_EQ(messages(),
              QStringList({unsaved({at("blocked/a_gap0.bin: it is a folder, not a regular file")})}));
    EXPECT_EQ(filesIn(at("blocked")), QStringList());
    EXPECT_EQ(host->progressCalls.last(), qMakePair(int(zlPROGRESS_STOP), 0));

    // A sample that cannot be read ends the run: one box names it, why, after how many, and where
    // the samples before it went.
    zlWriteFileBytes(at("in/c.bin"), "cut");
    clearHost();
    host->folderAnswers << at("in") << at("part");
    bar().actSaveCloudOfGaps->trigger();
    EXPECT_EQ(filesIn(at("part")),
              QStringList({"B_gap1.bin", "B_gap1_net0.dat", "a_gap0.bin", "a_gap0_net0.dat"}));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        zlTextWithReason(messages().at(0), "Save cloud of current gaps / The cloud is not saved whole: "
                                           "sample \"c.bin\" cannot be read, after 2 of 3 samples: %R\r\nThe "
                                           "gaps of the samples before it are in \"" +
                                               at("part") + "\""))
        << qPrintable(messages().at(0));
    EXPECT_EQ(host->progressCalls.last(), qMakePair(int(zlPROGRESS_STOP), 0));
}

// The translated file's bytes: count, constraint count, then one block of minus the gaps per
// sample; a constant sample v gives cnum copies of -v.
QByteArray translated(const QVector<float>& values, int cnum)
{
    QByteArray bytes;
    auto put = [&bytes](const void* p, int size) { bytes.append(static_cast<const char*>(p), size); };
    const int32_t head[2] = {static_cast<int32_t>(values.size()), cnum};
    put(head, 8);
    for (float v : values)
        for (int k = 0; k < cnum; ++k) {
            const double d = -static_cast<double>(v);
            put(&d, 8);
        }
    return bytes;
}

TEST_F(GapFileActions, TranslatedGapFile)
{
    open();
    // Four node pairs, one constraint each.
    const int cnum = 4;
    QDir().mkpath(at("none"));
    host->folderAnswers.enqueue(at("none"));
    bar().actTranslateGaps->trigger();
    EXPECT_EQ(host->folderDialogs.first().title, "Open Directory with gaps...");
    EXPECT_EQ(host->folderDialogs.first().text, projectDir);
    EXPECT_EQ(messages(), QStringList({"Error / Can't read gaps from this folder"}));
    EXPECT_TRUE(QFileInfo(at("none/translate")).isDir());

    QVector<float> values;
    for (int i = 0; i < 12; ++i) {
        values << 0.125f * static_cast<float>(i + 1);
        sample("twelve", QString("s%1.bin").arg(i, 2, 10, QChar('0')), values.last());
    }
    clearHost();
    host->folderAnswers.enqueue(at("twelve"));
    bar().actTranslateGaps->trigger();
    const QByteArray bytes = zlReadFileBytes(at("twelve/translate/gaps_12.bin"));
    EXPECT_EQ(bytes.size(), 8 + 12 * cnum * 8);
    EXPECT_EQ(bytes, translated(values, cnum));
    EXPECT_EQ(filesIn(at("twelve/translate")), QStringList({"gaps_12.bin"}));
    // A disk that fills part-way through a second translation leaves the first file whole.
    for (const int limit : {0, 100}) {
        clearHost();
        host->folderAnswers.enqueue(at("twelve"));
        {
            zlFileSizeLimit full(static_cast<rlim_t>(limit));
            bar().actTranslateGaps->trigger();
        }
        EXPECT_EQ(messages(), QStringList({unsaved({at("twelve/translate/gaps_12.bin: ") +
                                                    QString::fromLocal8Bit(std::strerror(EFBIG))})}))
            << limit;
        EXPECT_EQ(zlReadFileBytes(at("twelve/translate/gaps_12.bin")), bytes) << limit;
        EXPECT_EQ(filesIn(at("twelve/translate")), QStringList({"gaps_12.bin"}));
    }

    // A sample that does not read: no file whose count disagrees with its blocks.
    sample("broken", "a.bin", 0.5f);
    zlWriteFileBytes(at("broken/b.bin"), "xx");
    sample("broken", "c.bin", 0.5f);
    clearHost();
    host->folderAnswers.enqueue(at("broken"));
    bar().actTranslateGaps->trigger();
    EXPECT_TRUE(filesIn(at("broken/translate")).isEmpty());
    // One box: the sample, why, after how many, and that no file is written.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(zlTextWithReason(messages().at(0),
                                 "Translate gaps / No file is written: sample \"b.bin\" cannot be "
                                 "read, after 1 of 3 samples: %R"))
        << qPrintable(messages().at(0));

    // A target that cannot be written (a folder of its name) is reported, not passed over.
    QDir().mkpath(at("blocked/translate/gaps_1.bin"));
    sample("blocked", "a.bin", 0.5f);
    clearHost();
    host->folderAnswers.enqueue(at("blocked"));
    bar().actTranslateGaps->trigger();
    EXPECT_EQ(
        messages(),
        QStringList({unsaved({at("blocked/translate/gaps_1.bin: it is a folder, not a regular file")})}));
    EXPECT_TRUE(QFileInfo(at("blocked/translate/gaps_1.bin")).isDir());
}

TEST_F(GapFileActions, RunsOverSamplesPutTheInitialGapsBack)
{
    // Each run loads every sample as the initial gaps; after it, whether it went through or
    // stopped at an unreadable sample, the project's own gaps (0.5 everywhere) are back.
    struct Case {
        const char* name;
        bool cloud; // "Save cloud of current gaps", else "Export Init gaps for cluster version"
        const char* folder;
    };
    const Case cases[] = {{"cloud, whole", true, "good"},
                          {"cloud, unreadable second sample", true, "broken"},
                          {"translate, whole", false, "good"},
                          {"translate, unreadable second sample", false, "broken"}};
    open();
    const zlGapSample before = initialGaps();
    ASSERT_EQ(before, uniform(0.5f));
    sample("good", "a.bin", 0.25f);
    sample("good", "b.bin", 0.75f);
    sample("broken", "a.bin", 0.25f);
    zlWriteFileBytes(at("broken/b.bin"), "xx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHost();
        host->folderAnswers << at(c.folder);
        if (c.cloud)
            host->folderAnswers << at(QString("out_") + c.folder);
        (c.cloud ? bar().actSaveCloudOfGaps : bar().actTranslateGaps)->trigger();
        EXPECT_TRUE(host->folderAnswers.isEmpty());
        EXPECT_EQ(initialGaps(), before);
        EXPECT_TRUE(scene().calculationNeeded);
    }
}

TEST_F(GapFileActions, HoleShiftsAndTheirGenerator)
{
    open();
    host->fileAnswers.enqueue(at("missing.txt"));
    bar().actReadTangGap->trigger();
    EXPECT_EQ(host->fileDialogs.first().title, "Open file with hole shifts...");
    EXPECT_EQ(messages(),
              QStringList({"Load tangential gaps from file / Can't read gaps from this file: no such file"}));

    zlWriteFileBytes(at("shifts.txt"), "1 2 3 4 5 6 7 8\r\n");
    const zlGapSample before = initialGaps();
    clearHost();
    host->fileAnswers.enqueue(at("shifts.txt"));
    bar().actReadTangGap->trigger();
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(initialGaps(), before);

    QWidget* parent = nullptr;
    QString title;
    {
        zlModalDriver driver;
        driver.then([&](QWidget* w) {
            title = w->windowTitle();
            parent = w->parentWidget();
            EXPECT_NE(qobject_cast<zlWinDialogGenerateHoleShift*>(w), nullptr);
            EXPECT_TRUE(zlClickButtonByText(w, "Close"));
        });
        bar().actGenTangGap->trigger();
    }
    EXPECT_EQ(title, "Hole shift generator");
    EXPECT_EQ(parent, window.get());
    EXPECT_TRUE(window->findChildren<zlWinDialogGenerateHoleShift*>().isEmpty());
}

} // namespace

namespace
{

// The window with the tiny example: K = 100 I per plate (no coupling between nodes), gaps 0.5,
// one fastener of diameter 3.2 and force 1000 in the hole at node 0 (node ids 1 and 5 at
// x = y = 10). Its pull closes the gap at node 0 and moves no other node.
TEST_F(GapFileActions, EndToEnd)
{
    open();
    const QStringList inputs = {sample("samples", "start.bin", 0.25f),
                                sample("three", "s0.bin", 0.25f),
                                sample("three", "s1.bin", 0.5f),
                                sample("three", "s2.bin", 1.0f),
                                sample("other", "s0.bin", 0.5f),
                                sample("other", "s1.bin", 0.5f),
                                sample("other", "s2.bin", 0.5f),
                                at("example.zlt"),
                                at("example_initgap0.dat"),
                                at("forces.txt")};
    zlWriteFileBytes(at("forces.txt"), "3.2\r\n-12.5\r\n");
    QVector<QByteArray> before;
    for (const QString& f : inputs)
        before << zlReadFileBytes(f);

    // A sample loaded: Calculate runs.
    host->fileAnswers.enqueue(inputs.at(0));
    bar().actLoadGapFromBin->trigger();
    EXPECT_FALSE(scene().calculationNeeded);
    EXPECT_EQ(initialGaps(), uniform(0.25f));

    // The computed gaps as text: the fastened node closed, the others at the sample's gap.
    QDir().mkpath(at("cur"));
    host->fileAnswers.enqueue(at("cur/run.txt"));
    bar().actSaveCurrentGapToFile->trigger();
    EXPECT_EQ(QString::fromLatin1(zlReadFileBytes(at("cur/run_net0.txt"))),
              QString("SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n"
                      "1  5 10  10  0  10  10  0  0\r\n"
                      "2  6 20  10  0  20  10  0  0.25\r\n"
                      "3  7 10  20  0  10  20  0  0.25\r\n"
                      "4  8 20  20  0  20  20  0  0.25\r\n"
                      "\r\n"));

    // Three samples translated: blocks of minus each sample's gap over the four constraints.
    host->folderAnswers.enqueue(at("three"));
    bar().actTranslateGaps->trigger();
    EXPECT_EQ(zlReadFileBytes(at("three/translate/gaps_3.bin")), translated({0.25f, 0.5f, 1.0f}, 4));

    // Two folders compared: 0.25 against 0.5 gives L2 = sqrt(4 x 0.0625) / 5 = 0.1.
    host->folderAnswers << at("three") << at("other");
    bar().actCompareGaps->trigger();
    EXPECT_EQ(QString::fromLatin1(zlReadFileBytes(at("gaps_TEST/gaps_comparison_log.txt"))),
              "New comparison:\r\n" + at("three") + "\r\n" + at("other") +
                  "\r\nFileName  L2_norm  Linf_norm  DeltaMax  DeltaMin  Max1  Max2  Min1  Min2\r\n"
                  "s0.bin  0.1  0.25  0.25    0.25  0.25  0.5  0.25  0.5\r\n"
                  "s1.bin  0  0  0    0  0.5  0.5  0.5  0.5\r\n"
                  "s2.bin  0.2  0.5  0.5    0.5  1  0.5  1  0.5\r\n"
                  "Summary:\r\n0.2  0.5  0.5    0.5  1  0.5  0.25  0.5\r\n\r\n");

    // Forces by diameter: -12.5 rounds half away from zero.
    host->answers.enqueue(true);
    host->fileAnswers.enqueue(at("forces.txt"));
    bar().actLoadForcesForDiam->trigger();
    ASSERT_EQ(scene().fixtureCount(), 1);
    EXPECT_EQ(static_cast<const zlFixtureTerm*>(scene().fixture(0))->forceN, -13.0f);
    EXPECT_TRUE(scene().calculationNeeded);

    EXPECT_TRUE(host->messages.isEmpty()) << messages().join("\n").toStdString();
    for (int i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(zlReadFileBytes(inputs.at(i)), before.at(i)) << inputs.at(i).toStdString();
}

} // namespace
