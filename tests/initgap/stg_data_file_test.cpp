// Gaps at stg points from text files: the loading modes, their row checks and boxes, the outputs
// of every sample and the masters restored afterwards.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "initgap/stg_data_file.h"
#include "initgap_test_scene.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace
{

// Records the master values of every set at each interpolation and writes a marker sample file.
struct RecordingWriter : zlStgSampleWriter {
    // One flat list per interpolation, sets in scene order and then masters in set order. An
    // expected list in a test therefore runs on from one set into the next.
    QVector<QVector<float>> interpolated;
    QStringList samples;
    void interpolateInitialGap(zlNetScene& scene) override
    {
        QVector<float> values;
        // This must walk the sets just as DataScene::masters() does, since tests compare its lists
        // directly with the masters taken before a run.
        for (const auto& set : scene.stgPointSets)
            for (int j = 0; j < set->masters.size(); ++j)
                values.append(set->masterPoint(j).value);
        interpolated.append(values);
    }
    void saveGapSample(zlNetScene&, const zlFileTarget& bin) override
    {
        samples.append(bin.path());
        // Some file has to exist at the path, because the tests look for the sample on disk as
        // well as in the list of paths.
        zlWriteFileBytes(bin.path(), QByteArray("sample"));
    }
};

// A scene with a scripted host, an active net and a recording writer. A test adds sets, queues the
// answers the host will need, calls run() and then inspects the writer, the host and the masters.
struct DataScene : zlInitGapTestScene {
    RecordingWriter writer;
    // The pairs handed to the progress callback, in the order of the calls.
    QList<QPair<int, int>> progress;

    DataScene()
    {
        // The host's folder is the temporary one, so the output tree and the start folder of the
        // file dialog both lie inside it.
        host.folder = dir.path();
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
        auto* net = new zlCalcNet;
        net->scene = &scene;
        net->index = 0;
        net->active = true;
        // The base net takes ownership of the raw pointer here, so it must not be deleted
        // elsewhere.
        scene.netSet->baseNet.reset(net);
    }

    // A set of the parts whose masters are named by the sides and valued 100 + position; a
    // slave point 0 at the middle of the first two masters.
    zlStgPointSet& addSet(int a, int b, const QStringList& sides)
    {
        auto* set = new zlStgPointSet;
        set->partA = a;
        set->partB = b;
        // One point more than there are sides: index 0 is the slave and index i + 1 the master of
        // sides[i].
        set->allocatePoints(sides.size() + 1);
        set->setPoint(0, zlMakeStgPoint(0.5f, 0, 0));
        set->appendSlave(1);
        for (int i = 0; i < sides.size(); ++i) {
            // The name is the side letter plus the position, so {"A", "A", "B"} gives A0, A1 and
            // B2, valued 100, 101 and 102.
            set->setPoint(i + 1, zlMakeStgPoint(static_cast<float>(i), 0, 0, 100.0f + static_cast<float>(i),
                                                sides[i] + QString::number(i)));
            // Masters, slaves and corners are given as point numbers, which start at 1. The point
            // stored at index i + 1 thus has the number i + 2.
            set->appendMaster(i + 2);
        }
        zlStgQuadrangle q;
        // Number 1 is the slave, 2 and 3 are the first two masters, and the last corner is
        // repeated to fill the fourth place. With two masters the slave gets the value on their
        // line: midway between 100 and 101 that is 100.5. A set needs at least two sides for these
        // numbers to exist.
        q.corners = {{2, 1, 3, 3}};
        q.masters = {2, 3};
        set->appendQuadrangle(q);
        scene.appendStencilRecord(set);
        // The visibility flags are kept in a list beside the sets, so one flag is appended for one
        // set to keep the two lists equally long.
        scene.appendStencilFlag();
        return *set;
    }

    // Reads the live scene in the writer's order. Take it before run() to have something to check
    // the restored values against.
    QVector<float> masters() const
    {
        QVector<float> values;
        for (const auto& set : scene.stgPointSets)
            for (int j = 0; j < set->masters.size(); ++j)
                values.append(set->masterPoint(j).value);
        return values;
    }

    // Writes the text to a file under the temporary folder and loads it, returning the reader's
    // status. Progress and writer records are not cleared, so a second call on the same scene adds
    // to them.
    int run(const QString& name, const QString& text, int mode, int abSet = 0)
    {
        const QString path = dir.filePath(name);
        // The name may hold a subfolder, as in "test.old/run.txt", which has to exist before the
        // file can be written.
        QDir().mkpath(QFileInfo(path).path());
        // Latin-1 writes one byte per character, so a test can place exact bytes in the file, a
        // zero byte included.
        zlWriteFileBytes(path, text.toLatin1());
        return scene.readStgData(
            zlChosenOnCommandLine(path),
            [this](int kind, int value) { progress.append(qMakePair(kind, value)); }, mode, abSet, writer);
    }

    // The output folder is expected beside the data in the host's folder, even when the data file
    // lies in a subfolder of it.
    QString out(const QString& folder, const QString& file) const
    {
        return dir.filePath(QStringLiteral("gaps_TEST/") + folder + QStringLiteral("/") + file);
    }
};

// Gives the expected values a type that EXPECT_EQ can compare. The parentheses of the call also
// keep the commas of the list within one macro argument.
QVector<float> seq(std::initializer_list<float> v)
{
    return QVector<float>(v);
}

} // namespace

// The sets have 3 + 2 masters, so a line needs five values. The text mixes tabs, double spaces,
// both kinds of line end and a blank line, and still counts as three samples.
TEST(StgData, StandardLinesAreSamplesAndTheMastersComeBack)
{
    DataScene t;
    t.addSet(0, 1, {"A", "A", "B"});
    t.addSet(1, 2, {"A", "B"});
    const QVector<float> before = t.masters();
    ASSERT_EQ(t.run(QStringLiteral("run.txt"),
                    QStringLiteral("1 2 3 4 5\r\n\r\n0.1\t0.2  0.3 0.4 0.5\n6 7 8 9 -10\r\n"),
                    zlSTG_STANDARD),
              0);
    // Three samples and one more interpolation after the masters are put back.
    ASSERT_EQ(t.writer.interpolated.size(), 4);
    EXPECT_EQ(t.writer.interpolated[0], seq({1, 2, 3, 4, 5}));
    EXPECT_EQ(t.writer.interpolated[1], seq({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(t.writer.interpolated[2], seq({6, 7, 8, 9, -10}));
    EXPECT_EQ(t.writer.interpolated[3], before) << "the last interpolation is of the restored values";
    EXPECT_EQ(t.masters(), before);
    EXPECT_FLOAT_EQ(t.scene.stgPointSets[0]->point(0).value, 100.5f) << "slaves follow the restored masters";
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t.writer.samples[k],
                  t.out(QStringLiteral("run_lin"), QStringLiteral("initGap%1.bin").arg(k)));
        EXPECT_TRUE(QFileInfo::exists(
            t.out(QStringLiteral("run_lin"), QStringLiteral("txt_initGap%1_initgap_net0.dat").arg(k))))
            << k;
    }
    EXPECT_FALSE(QFileInfo::exists(t.out(QStringLiteral("run_lin"), QStringLiteral("initGap3.bin"))));
    // One report per sample, starting at 0 and rising by 85 for the three samples. The restoring
    // interpolation reports nothing.
    EXPECT_EQ(t.progress, (QList<QPair<int, int>>{{2, 0}, {2, 85}, {2, 170}}));
    EXPECT_TRUE(t.host.messages.isEmpty());
}

TEST(StgData, ALargeValueIsAskedForAndNoEndsTheRunWithTheMastersRestored)
{
    DataScene t;
    t.addSet(0, 1, {"A", "B"});
    const QVector<float> before = t.masters();
    // The answers are used up in the order of the questions and must be queued before the run,
    // which asks while it loads.
    t.host.answers.enqueue(true);
    t.host.answers.enqueue(false);
    EXPECT_EQ(t.run(QStringLiteral("big.txt"), QStringLiteral("12 1\n12 2\n3 4\n"), zlSTG_STANDARD), 4);
    // A yes holds for one value and is not remembered: the same 12 on the next line is asked for
    // again.
    ASSERT_EQ(t.host.questions.size(), 2);
    EXPECT_EQ(t.host.questions[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(
        t.host.questions[0].text,
        QStringLiteral("There is a value 12\r\nIt means that gap is bigger then 10 mm. Is it correct?\r\n"));
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(t.host.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(t.host.messages[0].text,
              QStringLiteral("Line 2 contains wrong amount of values, please correct the data file"));
    EXPECT_EQ(t.writer.interpolated.first(), seq({12, 1}));
    // Sample 0 had already changed the masters, so the early end also has to restore them and
    // interpolate once more.
    EXPECT_EQ(t.writer.interpolated.last(), before);
    EXPECT_EQ(t.masters(), before);
    EXPECT_TRUE(QFileInfo::exists(t.out(QStringLiteral("big_lin"), QStringLiteral("initGap0.bin"))));
    EXPECT_FALSE(QFileInfo::exists(t.out(QStringLiteral("big_lin"), QStringLiteral("initGap1.bin"))));
}

// Two lines make one sample, the A row and then the B row. For ten masters, rows of three are
// widened to five by repeating both end values: 1 2 3 becomes 1 1 2 3 3. Rows of five are taken as
// they are. The fifth line has no partner and is dropped without a count check, although it holds
// eleven values.
TEST(StgData, AutoABCompletesShortRowsAndIgnoresAnOddLastLine)
{
    DataScene t;
    t.addSet(0, 1, {"A", "A", "A", "A", "A", "B", "B", "B", "B", "B"});
    const QVector<float> before = t.masters();
    ASSERT_EQ(t.run(QStringLiteral("ab.txt"),
                    QStringLiteral("1 2 3\n4 5 6\n1 2 3 4 5\n6 7 8 9 10\n1 2 3 4 5 6 7 8 9 10 11\n"),
                    zlSTG_AUTO_AB),
              0);
    ASSERT_EQ(t.writer.interpolated.size(), 3);
    EXPECT_EQ(t.writer.interpolated[0], seq({1, 1, 2, 3, 3, 4, 4, 5, 6, 6}));
    EXPECT_EQ(t.writer.interpolated[1], seq({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(t.writer.interpolated[2], before);
    EXPECT_TRUE(t.host.messages.isEmpty());
}

// Completion adds one value at each end of both rows, four in all, so 3 + 3 values can serve ten
// masters. Here 1 + 1 values do not serve five masters, and 4 + 4 values are two short of ten,
// which no completion covers.
TEST(StgData, AutoABOfTooFewMastersOrValuesGetsTheWrongAmountBox)
{
    struct Case {
        const char* what;
        int masters;
        QString text;
    } cases[] = {
        {"five masters cannot be completed", 5, QStringLiteral("1\n2\n")},
        {"a row of 8 values for 10 masters", 10, QStringLiteral("1 2 3 4\n5 6 7 8\n")},
    };
    for (const Case& c : cases) {
        DataScene t;
        QStringList sides;
        // Half the masters, rounded down, go to side A: two A and three B for five masters.
        for (int i = 0; i < c.masters; ++i)
            sides << (i < c.masters / 2 ? QStringLiteral("A") : QStringLiteral("B"));
        t.addSet(0, 1, sides);
        const QVector<float> before = t.masters();
        EXPECT_EQ(t.run(QStringLiteral("ab.txt"), c.text, zlSTG_AUTO_AB), 4) << c.what;
        ASSERT_EQ(t.host.messages.size(), 1) << c.what;
        // The box names both lines, since the count is checked for the pair and not for a single
        // row.
        EXPECT_EQ(
            t.host.messages[0].text,
            QStringLiteral("Lines 1 and 2 contain wrong amount of values, please correct the data file"));
        EXPECT_EQ(t.masters(), before) << c.what;
    }
}

// The last argument names the A/B set, here set 0, which keeps its 100 to 105. The first line
// gives three C values to each other set, the second its share of D values: 4 / 2 = 2. Set 1 gets
// 1 2 3 and 7 8, set 2 gets 4 5 6 and 9 10.
TEST(StgData, AutoCDPutsThreeCValuesThenTheDValuesOnEveryOtherSet)
{
    DataScene t;
    t.addSet(0, 1, {"A", "A", "B", "B", "B", "B"});
    t.addSet(1, 2, {"C", "C", "C", "D", "D"});
    t.addSet(2, 3, {"C", "C", "C", "D", "D"});
    ASSERT_EQ(t.run(QStringLiteral("cd.txt"), QStringLiteral("1 2 3 4 5 6\n7 8 9 10\n"), zlSTG_AUTO_CD, 0),
              0);
    ASSERT_EQ(t.writer.interpolated.size(), 2);
    EXPECT_EQ(t.writer.interpolated[0], seq({100, 101, 102, 103, 104, 105, 1, 2, 3, 7, 8, 4, 5, 6, 9, 10}));
}

// The 6 + 3 values match the 4 + 5 masters in total, so the total is not what fails. The D line is
// shared out evenly, which needs the same number of masters in each of the other sets.
TEST(StgData, AutoCDRefusesOtherSetsOfUnequalMasterCounts)
{
    DataScene t;
    t.addSet(0, 1, {"A", "B"});
    t.addSet(1, 2, {"C", "C", "C", "D"});
    t.addSet(2, 3, {"C", "C", "C", "D", "D"});
    EXPECT_EQ(t.run(QStringLiteral("cd.txt"), QStringLiteral("1 2 3 4 5 6\n7 8 9\n"), zlSTG_AUTO_CD, 0), 4);
    ASSERT_EQ(t.host.messages.size(), 1);
    EXPECT_EQ(
        t.host.messages[0].text,
        QStringLiteral("Lines from 1 to 2 contain wrong amount of values, please correct the data file"));
}

// A sample is an A, a B, a C and a D line. Set 1 is the A/B set and takes 1 and 2, while set 0
// takes 3 4 5 and 6. The recorded list follows the scene order, so the C/D values come first. The
// fifth line begins an incomplete group and is ignored.
TEST(StgData, AutoABCDTakesFourLinesPerSample)
{
    DataScene t;
    t.addSet(0, 1, {"C", "C", "C", "D"});
    t.addSet(1, 2, {"A", "B"});
    ASSERT_EQ(t.run(QStringLiteral("abcd.txt"), QStringLiteral("1\n2\n3 4 5\n6\n7\n"), zlSTG_AUTO_ABCD, 1),
              0);
    ASSERT_EQ(t.writer.interpolated.size(), 2);
    EXPECT_EQ(t.writer.interpolated[0], seq({3, 4, 5, 6, 1, 2}));
}

// Two A/B lines from the first file and two C/D lines from the second make one sample, so four
// lines in each give two samples. The A/B set is set 0, the default of run().
TEST(StgData, MixReadsTheCDLinesFromASecondFile)
{
    DataScene t;
    t.addSet(0, 1, {"A", "B"});
    t.addSet(1, 2, {"C", "C", "C", "D"});
    const QString cd = t.dir.filePath(QStringLiteral("cd.txt"));
    zlWriteFileBytes(cd, "1 2 3\n4\n5 6 7\n8\n");
    // The second file is asked for through the host's dialog during the run, so its path must be
    // queued beforehand.
    t.host.fileAnswers.enqueue(cd);
    ASSERT_EQ(t.run(QStringLiteral("ab.txt"), QStringLiteral("10\n9\n8\n7\n"), zlSTG_MIX_AB_CD), 0);
    ASSERT_EQ(t.host.fileDialogs.size(), 1);
    EXPECT_EQ(t.host.fileDialogs[0].title, QStringLiteral("Open File with Gaps for Stg Points..."));
    EXPECT_EQ(t.host.fileDialogs[0].text, t.dir.path());
    ASSERT_EQ(t.writer.interpolated.size(), 3);
    EXPECT_EQ(t.writer.interpolated[0], seq({10, 9, 1, 2, 3, 4}));
    EXPECT_EQ(t.writer.interpolated[1], seq({8, 7, 5, 6, 7, 8}));

    // Different line counts: the box, the masters as they were.
    DataScene u;
    u.addSet(0, 1, {"A", "B"});
    u.addSet(1, 2, {"C", "C", "C", "D"});
    const QVector<float> before = u.masters();
    // Two C/D lines against four A/B lines leave the second sample without C/D values, so the
    // whole run is refused.
    zlWriteFileBytes(cd, "1 2 3\n4\n");
    u.host.fileAnswers.enqueue(cd);
    EXPECT_EQ(u.run(QStringLiteral("ab.txt"), QStringLiteral("10\n9\n8\n7\n"), zlSTG_MIX_AB_CD), 4);
    ASSERT_EQ(u.host.messages.size(), 1);
    EXPECT_EQ(u.host.messages[0].text,
              QStringLiteral("Number of A/B and C/D gaps don't match, please correct the data files"));
    EXPECT_EQ(u.masters(), before);

    // No second file.
    DataScene w;
    w.addSet(0, 1, {"A", "B"});
    // Nothing is queued, so the dialog yields no file and the run ends with status 1, as it does
    // for a file that cannot be read.
    EXPECT_EQ(w.run(QStringLiteral("ab.txt"), QStringLiteral("1\n2\n"), zlSTG_MIX_AB_CD), 1);
}

// The file's base name gets a suffix for interpolation kinds 0, 1 and 2, and none for any other
// kind, here 7.
TEST(StgData, OutputFolderIsNamedFromTheFileNameAndTheInterpolationKind)
{
    struct Case {
        int kind;
        const char* folder;
    } cases[] = {{0, "run_lin"}, {1, "run_trig"}, {2, "run_spline"}, {7, "run"}};
    for (const Case& c : cases) {
        DataScene t;
        t.addSet(0, 1, {"A", "B"});
        t.scene.interpolationKind = c.kind;
        // The dot in the folder name matters: cutting the whole path at its first dot would give
        // "test" instead of "run".
        ASSERT_EQ(t.run(QStringLiteral("test.old/run.txt"), QStringLiteral("1 2\n"), zlSTG_STANDARD), 0);
        EXPECT_TRUE(QFileInfo::exists(t.out(QLatin1String(c.folder), QStringLiteral("initGap0.bin"))))
            << c.folder;
    }
    // Two files of one dotted folder write apart.
    DataScene t;
    t.addSet(0, 1, {"A", "B"});
    // If the folder's dot ended the name, both files would write to one folder and the second run
    // would replace the first one's samples.
    ASSERT_EQ(t.run(QStringLiteral("test.old/a.txt"), QStringLiteral("1 2\n"), zlSTG_STANDARD), 0);
    ASSERT_EQ(t.run(QStringLiteral("test.old/b.txt"), QStringLiteral("1 2\n"), zlSTG_STANDARD), 0);
    EXPECT_TRUE(QFileInfo::exists(t.out(QStringLiteral("a_lin"), QStringLiteral("initGap0.bin"))));
    EXPECT_TRUE(QFileInfo::exists(t.out(QStringLiteral("b_lin"), QStringLiteral("initGap0.bin"))));
}

TEST(StgData, UnreadableFileNoSetsAndUnknownModes)
{
    DataScene t;
    RecordingWriter writer;
    EXPECT_EQ(t.scene.readStgData(zlChosenOnCommandLine(t.dir.filePath(QStringLiteral("none.txt"))), nullptr,
                                  0, 0, writer),
              1);
    // The file holds a good line; it is the scene that has no sets, which gives status 5.
    EXPECT_EQ(t.run(QStringLiteral("empty.txt"), QStringLiteral("1 2\n"), zlSTG_STANDARD), 5);
    t.addSet(0, 1, {"A", "B"});
    // Mode 9 is none of the loading modes. The run still succeeds and passes through the restoring
    // step, but applies no line.
    EXPECT_EQ(t.run(QStringLiteral("odd.txt"), QStringLiteral("1 2\n"), 9), 0);
    ASSERT_EQ(t.writer.interpolated.size(), 1) << "only the restoring interpolation";
    EXPECT_TRUE(t.writer.samples.isEmpty());
}

// A refused word leaves the output argument untouched, so x keeps its 7. An accepted value is
// stored, after a question to the host if it is large.
TEST(StgData, ParseRefusesTextAndNotANumber)
{
    zlScriptedHost host;
    float x = 7.0f;
    EXPECT_FALSE(parseStgGapValue(QStringLiteral("abc"), x));
    EXPECT_FALSE(parseStgGapValue(QStringLiteral("nan"), x));
    EXPECT_EQ(x, 7.0f);
    EXPECT_TRUE(parseStgGapValue(QStringLiteral("-1.5e-1"), x));
    EXPECT_FLOAT_EQ(x, -0.15f);
    EXPECT_TRUE(host.questions.isEmpty());
    // The limit applies to the size without the sign, so -10.5 is asked for too, while -0.15 was
    // not. With no answer queued the host says yes.
    EXPECT_TRUE(parseStgGapValue(QStringLiteral("-10.5"), x)) << "Yes by default";
    EXPECT_EQ(host.questions.size(), 1);
}

// A gaps file that gives no gap, or holds a word or a value that is not finite where a gap stands
// is refused with its file, line and field before any sample: no
// sample is written and the masters stay as they were. An empty file used to end the run as done.
TEST(StgData, AFileThatGivesNoGapOrHoldsNoNumberIsRefusedBeforeAnySample)
{
    const struct {
        const char* what;
        const char* text;
        const char* words; // "@" for the file
    } cases[] = {
        {"empty", "", "@: it is empty"},
        {"only line ends", "\r\n\r\n", "@: it holds no gap"},
        {"junk", "1 2\r\n#%& x\r\n", "line 2 of @, field 1: \"#%&\" is not a number"},
        {"nan", "1 2\r\n3 nan\r\n", "line 2 of @, field 2: \"nan\" is not a finite number"},
        {"1e999", "1e999 2\r\n", "line 1 of @, field 1: \"1e999\" is beyond the range of a float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataScene t;
        t.addSet(0, 1, {"A", "B"});
        const QVector<float> before = t.masters();
        // The error file name outlives a run, so it is cleared first; otherwise the name left by
        // an earlier case could pass for this one's.
        zlSetErrorFileName(QString());
        EXPECT_EQ(t.run(QStringLiteral("gaps.txt"), QString::fromLatin1(c.text), zlSTG_STANDARD),
                  zlLoadInvalidFormat);
        const QString file = t.dir.filePath(QStringLiteral("gaps.txt"));
        EXPECT_EQ(zlErrorFileName(), file);
        // The reason quotes the full path, which differs with each temporary folder, so the table
        // holds "@" in its place.
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + file + "\""));
        EXPECT_TRUE(t.writer.samples.isEmpty());
        EXPECT_TRUE(t.writer.interpolated.isEmpty());
        EXPECT_EQ(t.masters(), before);
        EXPECT_FALSE(QFileInfo::exists(t.dir.filePath(QStringLiteral("gaps_TEST/gaps_lin"))));
    }
}

// A gaps file is read as the release before read it, or refused in words: a last line without its
// line end is whole, its count checked against the masters as it is applied (one short of them is
// told); a word, a D exponent, a byte-order mark and a zero byte refuse the file before any sample.
TEST(StgData, EveryVariantOfAGapsFileIsReadOrRefusedInWords)
{
    const QByteArray text = "1 2\r\n3 4.5\r\n";
    const QVector<QVector<float>> both{seq({1, 2}), seq({3, 4.5f})};
    const struct {
        const char* name;
        QByteArray text;
        int status;
        QVector<QVector<float>> samples; // the masters of each sample
        // Null for a file that loads. A text beginning with a capital "Line" is expected in a box,
        // any other as the registered reason.
        const char* words;               // "@" for the file; the registered reason, or the box
    } cases[] = {
        {"whole", text, 0, both, nullptr},
        {"no final line end", text.chopped(2), 0, both, nullptr},
        {"LF", QByteArray(text).replace("\r\n", "\n"), 0, both, nullptr},
        {"a final blank line", text + "\r\n", 0, both, nullptr},
        {"cut inside its last number", text.chopped(3), 0, {seq({1, 2}), seq({3, 4})}, nullptr},
        {"cut a value short",
         text.left(6),
         zlLoadInvalidFormat,
         {seq({1, 2})},
         "Line 2 contains wrong amount of values, please correct the data file"},
        {"cut at a line end", text.left(5), 0, {seq({1, 2})}, nullptr},
        {"a word",
         QByteArray(text).replace("4.5", "4x"),
         zlLoadInvalidFormat,
         {},
         "line 2 of @, field 2: \"4x\" is not a number"},
        {"a D exponent",
         QByteArray(text).replace("4.5", "4.5D0"),
         zlLoadInvalidFormat,
         {},
         "line 2 of @, field 2: \"4.5D0\" is not a number: a D exponent is not read, an E exponent is"},
        {"a byte-order mark",
         "\xEF\xBB\xBF" + text,
         zlLoadInvalidFormat,
         {},
         "line 1 of @, field 1: \"\xEF\xBB\xBF"
         "1\" is not a number: the text starts with a byte-order mark "
         "(EF BB BF), which no 8-bit text holds"},
        {"a zero byte",
         QByteArray(text).replace("3 ", QByteArray("3\0", 2)),
         zlLoadCannotOpenFile,
         {},
         "line 2 of @ holds a zero byte: it is no text"},
        {"empty", "", zlLoadInvalidFormat, {}, "@: it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataScene t;
        t.addSet(0, 1, {"A", "B"});
        const QVector<float> before = t.masters();
        zlSetErrorReason(QString());
        // The size is passed along because a conversion from the bare pointer would stop at the
        // zero byte.
        EXPECT_EQ(t.run(QStringLiteral("gaps.txt"), QString::fromLatin1(c.text.constData(), c.text.size()),
                        zlSTG_STANDARD),
                  c.status);
        EXPECT_EQ(t.writer.samples.size(), c.samples.size());
        // The recorded list is longer than the samples by the restoring interpolation, so just the
        // leading entries are compared. The second bound keeps a failed run from reading past its
        // end.
        for (int k = 0; k < c.samples.size() && k < t.writer.interpolated.size(); ++k)
            EXPECT_EQ(t.writer.interpolated.at(k), c.samples.at(k)) << k;
        EXPECT_EQ(t.masters(), before);
        const QString file = "\"" + t.dir.filePath(QStringLiteral("gaps.txt")) + "\"";
        const QString words = c.words ? QString::fromLatin1(c.words).replace('@', file) : QString();
        const QStringList boxes = t.host.messageTexts(QStringLiteral("Error"));
        if (c.status == 0) {
            EXPECT_TRUE(boxes.isEmpty());
        } else if (words.startsWith("Line")) {
            EXPECT_EQ(boxes, QStringList({words}));
        } else {
            EXPECT_EQ(zlErrorReason(), words);
        }
    }
}
