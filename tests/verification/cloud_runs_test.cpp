// The runs over a folder of gap samples with the solver model in place: forces per sample, the
// slave list of fastener sets, pictures per sample, the verification of fastener sets and of a
// fastening order, how each ends early and how Stop ends each between two samples.
#include "arrange/arrange_progress.h"
#include "calc/calc_net_set.h"
#include "calc/fastener_library.h"
#include "calc/stage.h"
#include "contact_scene.h"
#include "fake_compute_seam.h"
#include "file_size_limit.h"
#include "foundation/file_steps.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "foundation/write_failure_text.h"
#include "foundation/write_failures.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "reader_words.h"
#include "scene/gl_scene.h"
#include "script/script_manager.h"
#include "test_files.h"
#include "verification/sample_cloud.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <omp.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The model's forces with the per-hole statistics that the driver keeps: a filled hole's force is
// max(0, g - delta) x the closing at its own point, rounded (the points lie a reach apart, so a
// fixture closes only its own point).
struct ForceSeam : zlFakeComputeSeam {
    QVector<int> failing; // solves (1-based) that fail alone, counting nothing
    bool ownBar = false;  // each solve shows a bar of its own: 0, 128, 256
    // A failing solve tells its failure as the computations do (a box, out of a run over samples).
    QString tells;
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        if (ownBar) {
            zlProgressScope bar;
            for (int v : {0, 128, 256})
                bar.set(v);
        }
        if (failing.contains(solves + 1)) {
            ++solves;
            if (!tells.isEmpty())
                zlTellSolveFailure(zlMESSAGE_WARNING, QStringLiteral("Warning"), tells, tells);
            return {};
        }
        const QVector<QPair<float, float>> groups = zlFakeComputeSeam::calculateForces(calc, netIndex, delta);
        zlNetScene& scene = *calc.scene;
        zlCalcNet& net = *scene.netByIndex(netIndex);
        const int holes = scene.holes.size();
        net.holeForces.fill(0.0f, holes);
        for (int k = 0; k < holes; ++k) {
            const zlHoleTerm* hole = scene.holes.at(k);
            if (!hole->perforationStructure)
                continue;
            const int c = hole->netComplexNodes.value(0);
            const float g = scene.complexNodes.at(c).pairs.first().initialGap;
            net.holeForces[k] = std::round(std::max(0.0f, g - delta) * closing);
        }
        for (int k = 0; k < holes; ++k) {
            net.holeForceSums[k] += net.holeForces[k];
            net.holeForceRuns[k] += 1;
            net.holeForceMaxima[k] = std::max(net.holeForceMaxima[k], net.holeForces[k]);
        }
        return groups;
    }
};

// A host whose Calculate computes the active net and calls a hook first; from the call failAt
// on (1-based) it computes nothing and reports the failure.
struct CalcHost : zlScriptedHost {
    zlNetScene* scene = nullptr;
    std::function<void()> onCalculate;
    int failAt = -1;
    bool calculate() override
    {
        ++calculateCalls;
        if (onCalculate)
            onCalculate();
        if (failAt > 0 && calculateCalls >= failAt)
            return false;
        if (scene)
            scene->netSet->computeActive();
        return true;
    }
};

// Points k = 0 .. n - 1 at x = 10 k between parts 0 and 1 (initial gap 1), a hole of size 3.2
// at each with the default fastener "F" (diameter 3.2) of the library; the model closes 0.5 at
// a pivot and nothing 10 away. Samples go into "cloud".
struct CloudScene : zlContactScene {
    QTemporaryDir dir;
    CalcHost calcHost; // after the base's host: the current one
    ForceSeam seam;
    zlQMZScriptManager manager;
    QString cloud;

    explicit CloudScene(int points = 4) : zlContactScene(2)
    {
        calcHost.folder = dir.path();
        calcHost.scene = &scene;
        manager.setScene(&scene);
        cloud = dir.filePath(QStringLiteral("cloud"));
        QDir().mkpath(cloud);
        QDir().mkpath(dir.filePath(QStringLiteral("gaps_TEST")));
        scene.project.partNames[0] = QStringLiteral("P0");
        scene.project.partNames[1] = QStringLiteral("P1");
        holeRow(points, 1.0f, 0.0f);
        seam.closing = 0.5f;
        seam.reach = 10.0f;
        scene.setComputeSeam(&seam);
    }
    ~CloudScene() { manager.setScene(nullptr); }

    void setGaps(const QVector<float>& gaps)
    {
        zlGapSample sample;
        for (float g : gaps)
            sample.append(QVector<float>{g});
        scene.setInitialGaps(sample);
    }
    // Writes a sample of the point gaps into the cloud.
    void sample(const QString& name, const QVector<float>& gaps)
    {
        zlGapSample before;
        scene.initialGaps(before);
        setGaps(gaps);
        ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + name), true));
        scene.setInitialGaps(before);
    }
    zlGapSample gaps() const
    {
        zlGapSample s;
        scene.initialGaps(s);
        return s;
    }
    void fill(int h) { ASSERT_TRUE(scene.fillHoleWithDefault(scene.fixtureCount(), h)); }
    QVector<int> filledHoles() const
    {
        QVector<int> list;
        for (int i = 0; i < scene.fixtureCount(); ++i)
            list.append(static_cast<const zlFixtureTerm*>(scene.fixture(i))->holeIndex);
        return list;
    }
    QString out(const QString& name) const { return dir.filePath("gaps_TEST/" + name); }
    QString text(const QString& path) const { return QString::fromLatin1(zlReadFileBytes(path)); }
    void slaves(const QByteArray& bytes) { zlWriteFileBytes(out("__slavesList.txt"), bytes); }
    QStringList titles() const
    {
        QStringList list;
        for (const zlScriptedHost::Entry& e : calcHost.messages)
            list.append(e.title + ": " + e.text);
        return list;
    }
};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gaps that no sample holds, so that a put-back is seen bit for bit.
const QVector<float> kBefore = {0.1f, 0.2f, 0.3f, 0.4f};

TEST(ForcesForCloud, HistoryHoleFilesAndTable)
{
    CloudScene t;
    t.fill(0);
    t.fill(2);
    t.sample("s1.bin", {5, 1, 9, 1});  // forces: hole 0 round(4 x 0.5) = 2, hole 2 4
    t.sample("s2.bin", {11, 1, 3, 1}); // 5 and 1
    t.sample("s3.bin", {1, 1, 7, 1});  // 0 and 3
    t.setGaps(kBefore);
    QList<QPair<int, int>> progress;
    const auto record = [&progress](int op, int value) { progress.append({op, value}); };
    const QString results = t.dir.filePath("res");

    QDir().mkpath(t.out("Forces_histograms"));
    zlWriteFileBytes(t.out("Forces_histograms/forces_in_hole_9.txt"), "old"); // emptied first
    ASSERT_TRUE(t.scene.calculateForcesForCloud(record, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    t.scene.problem3D = true;
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));

    const QString block = "\r\n\r\nNEW TEST:\r\n" + t.cloud +
                          "\r\nDelta = 1%1\r\nNumFast = 2\r\nd 3.2  \r\n"
                          "s1.bin  4.000\r\ns2.bin  5.000\r\ns3.bin  3.000\r\n";
    EXPECT_EQ(t.text(t.out("_forces_INFO.txt")), block.arg("") + block.arg(", Tau = 0.2"));
    const QStringList holeFiles = {"2 5 5 ", "0 0 0 ", "4 4 4 ", "0 0 0 "};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t.text(t.out("Forces_histograms/forces_in_hole_%1.txt").arg(k)), holeFiles[k]) << k;
    EXPECT_EQ(QDir(t.out("Forces_histograms")).entryList(QDir::Files).size(), 4);
    // Means over the three samples: (2 + 5 + 0) / 3 and (4 + 1 + 3) / 3; an uncovered hole 0.
    EXPECT_EQ(t.text(results + ".txt"), "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n"
                                        "0       0       0       0       2.33333       5\r\n"
                                        "1       10       0       0       0       0\r\n"
                                        "2       20       0       0       2.66667       4\r\n"
                                        "3       30       0       0       0       0\r\n");
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{0, 0}, {2, 85}, {2, 170}, {2, 256}, {1, 0}}));
    // The box says what was written where.
    const QString written = "\r\nMean and maximum forces per hole: \"" + results +
                            ".txt\"\r\nForces per sample: \"" + t.out("_forces_INFO.txt") +
                            "\"\r\nForces per hole and sample: \"" + t.out("Forces_histograms") + "\"";
    EXPECT_EQ(t.titles(),
              (QStringList{"Calculate forces for cloud of gaps: Forces are calculated" + written,
                           "Calculate forces for cloud of gaps: Forces are calculated" + written}));
}

// The bars of the solves inside the samples are the run's one bar: each solve's 0 .. 256 fills
// its sample's third of it, and the bar never starts again or goes back.
TEST(ForcesForCloud, OneBarOverTheWholeRun)
{
    CloudScene t;
    t.fill(0);
    for (const char* name : {"s1.bin", "s2.bin", "s3.bin"})
        t.sample(name, {5, 1, 9, 1});
    t.seam.ownBar = true;
    const auto toHost = [&t](int op, int value) { t.calcHost.progress(zlProgressKind(op), value); };
    ASSERT_TRUE(
        t.scene.calculateForcesForCloud(toHost, t.cloud, zlChosenOnCommandLine(t.dir.filePath("res")), 1.0f));
    // Sample k's solve at v shows (256 k + v) / 3; the run's own marks 85, 170, 256 after each.
    EXPECT_EQ(t.calcHost.progressCalls, (QList<QPair<int, int>>{{0, 0},
                                                                {2, 0},
                                                                {2, 42},
                                                                {2, 85},
                                                                {2, 85},
                                                                {2, 85},
                                                                {2, 128},
                                                                {2, 170},
                                                                {2, 170},
                                                                {2, 170},
                                                                {2, 213},
                                                                {2, 255},
                                                                {2, 256},
                                                                {1, 0}}));
}

TEST(ForcesForCloud, FailedSamplesAreSkippedEverywhere)
{
    // Four samples, the first and the third fail: the header comes with the second, the log,
    // the hole files and the table hold the two computed samples alone, and the box counts both.
    CloudScene t;
    t.fill(0);
    t.fill(2);
    t.sample("s1.bin", {5, 1, 9, 1});
    t.sample("s2.bin", {11, 1, 3, 1}); // hole 0 round(10 x 0.5) = 5, hole 2 1
    t.sample("s3.bin", {1, 1, 7, 1});
    t.sample("s4.bin", {3, 1, 5, 1}); // 1 and 2
    t.seam.failing = {1, 3};
    const QString results = t.dir.filePath("res.txt");
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    EXPECT_EQ(t.text(t.out("_forces_INFO.txt")), "\r\n\r\nNEW TEST:\r\n" + t.cloud +
                                                     "\r\nDelta = 1\r\nNumFast = 2\r\nd 3.2  \r\n"
                                                     "s2.bin  5.000\r\ns4.bin  2.000\r\n");
    const QStringList holeFiles = {"5 5 ", "0 0 ", "1 2 ", "0 0 "};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t.text(t.out("Forces_histograms/forces_in_hole_%1.txt").arg(k)), holeFiles[k]) << k;
    EXPECT_EQ(t.text(results), "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n"
                               "0       0       0       0       3       5\r\n"
                               "1       10       0       0       0       0\r\n"
                               "2       20       0       0       1.5       2\r\n"
                               "3       30       0       0       0       0\r\n");
    EXPECT_EQ(t.titles(),
              QStringList{"Calculate forces for cloud of gaps: Forces are calculated\r\n"
                          "Samples computed: 2, failed: 2\r\n\"s1.bin\": no result was computed\r\n"
                          "\"s3.bin\": no result was computed\r\nMean and maximum forces per hole: \"" +
                          results + "\"\r\nForces per sample: \"" + t.out("_forces_INFO.txt") +
                          "\"\r\nForces per hole and sample: \"" + t.out("Forces_histograms") + "\""});
    EXPECT_EQ(t.calcHost.messageKinds, QList<int>{zlMESSAGE_WARNING});
}

// Every sample fails: the box says that the run failed and why the first sample did, and names no
// file; the table is not written, the log has no block of the run, and the hole files of the run
// before stay as they were.
TEST(ForcesForCloud, EverySampleFailedIsAFailedRunThatWritesNothing)
{
    CloudScene t;
    t.fill(0);
    for (const char* name : {"s1.bin", "s2.bin", "s3.bin"})
        t.sample(name, {5, 1, 9, 1});
    t.setGaps(kBefore);
    t.seam.failing = {1, 2, 3};
    // Each sample's failure is told as the computations tell one: the run's box is the only one.
    t.seam.tells = "Fastener forces were not computed. The solver did not converge.";
    QDir().mkpath(t.out("Forces_histograms"));
    zlWriteFileBytes(t.out("Forces_histograms/forces_in_hole_0.txt"), "7 ");
    const QString results = t.dir.filePath("res.txt");
    EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    EXPECT_EQ(
        t.titles(),
        QStringList{"Calculate forces for cloud of gaps: Forces are not calculated: all 3 "
                    "samples failed.\r\n\"s1.bin\": Fastener forces were not computed. The solver did not "
                    "converge.\r\n\"s2.bin\": Fastener forces were not computed. The solver did not "
                    "converge.\r\n\"s3.bin\": Fastener forces were not computed. The solver did not "
                    "converge."});
    EXPECT_EQ(t.calcHost.messageKinds, QList<int>{zlMESSAGE_WARNING});
    EXPECT_FALSE(QFileInfo::exists(results));
    EXPECT_FALSE(QFileInfo::exists(t.out("_forces_INFO.txt")));
    EXPECT_EQ(QDir(t.out("Forces_histograms")).entryList(QDir::Files), QStringList{"forces_in_hole_0.txt"});
    EXPECT_EQ(t.text(t.out("Forces_histograms/forces_in_hole_0.txt")), "7 ");
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
}

TEST(ForcesForCloud, ResultsNameAndUnwritableTable)
{
    const struct {
        const char* given;
        const char* written;
    } cases[] = {{"r", "r.txt"}, {"r.TXT", "r.TXT.txt"}, {"r.txt.old", "r.txt.old"}, {"r.txt", "r.txt"}};
    // A fastener in the hole, so that the sample has forces to tabulate.
    for (const auto& c : cases) {
        CloudScene t(1);
        t.fill(0);
        t.sample("s.bin", {1});
        ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud,
                                                    zlChosenOnCommandLine(t.dir.filePath(c.given)), 0.5f));
        EXPECT_TRUE(QFileInfo::exists(t.dir.filePath(c.written))) << c.given;
    }
    CloudScene t(1);
    t.fill(0);
    t.sample("s.bin", {1});
    const QString lost = t.dir.filePath("no/such/folder/r.txt");
    EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(lost), 0.5f));
    EXPECT_EQ(t.titles(), QStringList{"Calculate forces for cloud of gaps: Cannot write \"" + lost +
                                      "\"\n\nThese files could not be written:\n\"" + lost +
                                      "\": " + systemText(ENOENT)});
}

// A disk that fills during a second run: the final message names every file not written, the
// information file keeps what it had and the results table of the first run stays whole.
TEST(ForcesForCloud, FilesNotWrittenAreNamedAndTheTableStaysWhole)
{
    CloudScene t;
    t.fill(0);
    t.sample("s1.bin", {5, 1, 9, 1});
    t.sample("s2.bin", {11, 1, 3, 1});
    const QString results = t.dir.filePath("res.txt");
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    const QByteArray table = zlReadFileBytes(results);
    const QByteArray info = zlReadFileBytes(t.out("_forces_INFO.txt"));
    ASSERT_GT(table.size(), 64);
    ASSERT_GT(info.size(), 64);
    t.calcHost.messages.clear();
    {
        zlFileSizeLimit full(64);
        EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    }
    const QString tooLarge = ": " + systemText(EFBIG);
    EXPECT_EQ(t.titles(),
              QStringList{"Calculate forces for cloud of gaps: Cannot write \"" + results +
                          "\"\n\nThese files could not be written:\n\"" + t.out("_forces_INFO.txt") + "\"" +
                          tooLarge + "\n\"" + results + "\"" + tooLarge});
    EXPECT_EQ(zlReadFileBytes(results), table);
    EXPECT_EQ(zlReadFileBytes(t.out("_forces_INFO.txt")), info);
    EXPECT_EQ(t.text(t.out("Forces_histograms/forces_in_hole_0.txt")),
              "2 5 "); // round(4 x 0.5), round(10 x 0.5)
}

// A pipe at the name of the information file: the run is not held up by it, and its box names
// the file once, among those not written, not among those written.
TEST(ForcesForCloud, AnInformationFileNotWrittenIsNamedOnceAsSuch)
{
    CloudScene t;
    t.fill(0);
    t.sample("s1.bin", {5, 1, 9, 1});
    const QString info = t.out("_forces_INFO.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(info).constData(), 0644), 0);
    ::alarm(60); // a run that waits on the pipe is ended here, and the test with it
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud,
                                                zlChosenOnCommandLine(t.dir.filePath("res.txt")), 1.0f));
    ::alarm(0);
    ASSERT_EQ(t.calcHost.messages.size(), 1);
    const QString text = t.calcHost.messages.at(0).text;
    EXPECT_EQ(text.count(info), 1) << qPrintable(text);
    EXPECT_FALSE(text.contains("Forces per sample:")) << qPrintable(text);
    EXPECT_TRUE(text.contains("\n\nThese files could not be written:\n\"" + info + "\": "))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("\r\nForces per hole and sample: \"" + t.out("Forces_histograms") + "\""))
        << qPrintable(text);
}

// The hole files of a run replace the older ones only as a whole set on disk: a second run on a
// disk that fills keeps every hole file of the first and names the one that did not fit.
TEST(ForcesForCloud, HoleFilesOfAFailedRunLeaveTheOlderOnes)
{
    CloudScene t;
    t.fill(0);
    t.fill(2);
    t.sample("s1.bin", {5, 1, 9, 1});
    t.sample("s2.bin", {11, 1, 3, 1});
    const QString results = t.dir.filePath("res.txt");
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    // Hole 0: round(4 x 0.5), round(10 x 0.5); hole 2: round(8 x 0.5), its largest so far.
    const QStringList older = {"2 5 ", "0 0 ", "4 4 ", "0 0 "};
    const QString hole = t.out("Forces_histograms/forces_in_hole_%1.txt");
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(t.text(hole.arg(k)), older[k]) << k;
    t.sample("s3.bin", {1, 1, 7, 1});
    t.calcHost.messages.clear();
    {
        zlFileSizeLimit full(2);
        EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(t.text(hole.arg(k)), older[k]) << k;
    EXPECT_EQ(QDir(t.out("Forces_histograms")).entryList(QDir::Files | QDir::Hidden).size(), 4);
    ASSERT_EQ(t.titles().size(), 1);
    EXPECT_TRUE(t.titles().at(0).contains("\n\"" + hole.arg(0) + "\": " + systemText(EFBIG)));
}

// A sample file cut in the middle (a copy or a disk that failed), at its place in the cloud.
void cutSample(const QString& path)
{
    const QByteArray whole = zlReadFileBytes(path);
    ASSERT_GT(whole.size(), 8);
    zlWriteFileBytes(path, whole.left(whole.size() / 2));
}

// A sample that cannot be read ends the forces run: its box says which sample, why, after how
// many, that no table is written and which files the run wrote or replaced before it. Cut at the
// first sample, the files of the complete run before stay as they were.
TEST(ForcesForCloud, ACutSampleEndsTheRunAndTheBoxSaysWhatWasWritten)
{
    const struct {
        const char* name;
        const char* cut;
        int computed;
    } cases[] = {{"cut second sample", "s2.bin", 1}, {"cut first sample", "s1.bin", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudScene t;
        t.fill(0);
        t.sample("s1.bin", {5, 1, 1, 1});
        t.sample("s2.bin", {7, 1, 1, 1});
        t.sample("s3.bin", {5, 1, 1, 1});
        const QString results = t.dir.filePath("r.txt");
        ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
        const QByteArray table = zlReadFileBytes(results);
        const QString info = t.out("_forces_INFO.txt");
        const QString infoBefore = t.text(info);
        const QString hole0 = t.out("Forces_histograms/forces_in_hole_0.txt");
        ASSERT_EQ(t.text(hole0), "2 3 3 "); // round(4 x 0.5), round(6 x 0.5)
        t.calcHost.messages.clear();
        t.calcHost.messageKinds.clear();
        t.setGaps(kBefore);
        cutSample(t.cloud + "/" + c.cut);

        EXPECT_FALSE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
        EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
        EXPECT_EQ(zlReadFileBytes(results), table) << "no table of the cut run";
        QString expected =
            QString("Forces are not calculated for the whole cloud: sample \"%1\" cannot be read, "
                    "after %2 of 3 samples: %R\r\nNo table of mean and maximum forces is "
                    "written.")
                .arg(c.cut)
                .arg(c.computed);
        if (c.computed == 0) {
            expected += "\r\nNothing else is written: the files of the run before stay as they were.";
            EXPECT_EQ(t.text(info), infoBefore);
            EXPECT_EQ(t.text(hole0), "2 3 3 ");
        } else {
            expected += "\r\nThe forces of the sample computed are appended to \"" + info +
                        "\"\r\nThe hole force files in \"" + t.out("Forces_histograms") +
                        "\" are replaced by those of the sample computed";
            EXPECT_TRUE(t.text(info).endsWith("d 3.2  \r\ns1.bin  2.000\r\n"));
            EXPECT_EQ(t.text(hole0), "2 ");
        }
        ASSERT_EQ(t.calcHost.messages.size(), 1);
        EXPECT_EQ(t.calcHost.messages.at(0).title, "Calculate forces for cloud of gaps");
        EXPECT_TRUE(zlTextWithReason(t.calcHost.messages.at(0).text, expected))
            << qPrintable(t.calcHost.messages.at(0).text);
        EXPECT_EQ(t.calcHost.messageKinds, QList<int>{zlMESSAGE_WARNING});
    }
}

// Of many samples that fail, the box names the first three with why and says where the others
// are: in the program log, each with why.
TEST(ForcesForCloud, FailedSamplesBeyondTheFirstFewAreInTheLog)
{
    CloudScene t;
    zlProgramLog().startFile(t.dir.path());
    zlProgramLog().writeLine("Forces for cloud of gaps test");
    const QString log = zlProgramLog().fileName();
    t.fill(0);
    for (int k = 1; k <= 6; ++k)
        t.sample(QString("s%1.bin").arg(k), {5, 1, 1, 1});
    t.seam.failing = {1, 2, 3, 5, 6};
    t.seam.tells = "The solve ran out of steps.";
    const QString results = t.dir.filePath("r.txt");
    ASSERT_TRUE(t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 1.0f));
    const QString text = t.calcHost.messages.value(0).text;
    EXPECT_TRUE(text.startsWith(
        "Forces are calculated\r\nSamples computed: 1, failed: 5\r\n"
        "\"s1.bin\": The solve ran out of steps.\r\n\"s2.bin\": The solve ran out of steps.\r\n"
        "\"s3.bin\": The solve ran out of steps.\r\nThe other 2 failed samples and why are "
        "in the program log \"" +
        log + "\"\r\nMean and maximum forces per hole: "))
        << qPrintable(text);
    const QString logged = QString::fromLatin1(zlReadFileBytes(log));
    for (int k : {1, 2, 3, 5, 6})
        EXPECT_TRUE(logged.contains(
            QString("Forces for cloud of gaps: \"s%1.bin\" gave no result: The solve ran out of steps.\r\n")
                .arg(k)))
            << k;
    EXPECT_FALSE(logged.contains("s4.bin gave no result"));
    zlProgramLog().reset();
}

TEST(SlavesList, LinesSetsAndInstallation)
{
    CloudScene t(8);
    QStringList lines = {"kept"};
    int sets = 0;
    zlReadSlavesList(t.out(""), lines, sets, t.scene);
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(lines, QStringList{"kept"});

    t.fill(1);
    t.slaves(QByteArray("No fasteners\r\n3,5;5 word 7 8\r\n\r\n5 6\n"));
    zlReadSlavesList(t.out(""), lines, sets, t.scene);
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(lines, (QStringList{"3,5;5 word 7 8", "5 6"}));
    EXPECT_EQ(t.scene.fixtureCount(), 0); // the flag line removed every fixture

    EXPECT_TRUE(zlInstallSlaveSet(lines, 0, t.scene));
    EXPECT_EQ(t.filledHoles(), (QVector<int>{3, 5, 7})); // 8 is no hole
    // The second set stops at hole 5, filled by the first; hole 6 stays empty.
    EXPECT_FALSE(zlInstallSlaveSet(lines, 1, t.scene));
    EXPECT_EQ(t.filledHoles(), (QVector<int>{3, 5, 7}));

    t.slaves("yes\n2\n");
    zlReadSlavesList(t.out(""), lines, sets, t.scene);
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(t.scene.fixtureCount(), 3);
}

TEST(ScreenshotsForCloud, IncompleteDefaultFastenersComputeNothing)
{
    CloudScene t;
    t.sample("s1.bin", {1, 1, 1, 1});
    t.slaves("1\n");
    t.scene.defaultFasteners[0].fastenerName = QStringLiteral("missing");
    t.setGaps(kBefore);
    t.scene.saveScreenshotsForCloud(zlChosenOnCommandLine(t.cloud));
    EXPECT_EQ(t.calcHost.assignDialogCalls, 1);
    EXPECT_EQ(t.calcHost.calculateCalls, 0);
    EXPECT_EQ(t.seam.solves, 0);
    EXPECT_EQ(t.scene.fixtureCount(), 0);
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
    EXPECT_EQ(t.titles(),
              QStringList{"Save list of screenshots: The pictures are not saved: not every hole has "
                          "a default fastener of the fastening library, and the fastener sets of "
                          "the slave list need them. Nothing is written."});
}

// The cloud of the verification tests with the bounds 0.1, 0.5 and 1: s1 {0.55, 0.05, 0.3, 2},
// s2 0.55 everywhere.
struct VerifyScene : CloudScene {
    VerifyScene()
    {
        scene.gapClassBounds = {0.1f, 0.5f, 1.0f};
        sample("s1.bin", {0.55f, 0.05f, 0.3f, 2.0f});
        sample("s2.bin", {0.55f, 0.55f, 0.55f, 0.55f});
        setGaps(kBefore);
    }
    // The table after its header lines.
    QString summaries() const
    {
        const QString table = text(out("__verify_TABLE.txt"));
        return table.mid(table.indexOf("numFast"));
    }
};

TEST(VerifyArrangementFolder, SummariesPerFastenerSet)
{
    VerifyScene t;
    t.slaves("0\n2\n");
    ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
    // Without fixtures: at or below 0.1: 1 of 8 values, 0.5: 2, 1: 7.
    const QString first = "numFast = 0\r\n"
                          "      All_slots       12.50    25.00    87.50\r\n"
                          "Holes_All_slots       12.50    25.00    87.50\r\n";
    const QString table = t.text(t.out("__verify_TABLE.txt"));
    EXPECT_EQ(table, "\r\n" + t.cloud +
                         "\r\nNumber of fasteners sets to install is 2\r\n"
                         "BoundGaps:  0.1      0.5      1      \r\n" +
                         first + t.summaries().mid(first.size()));
    EXPECT_EQ(t.filledHoles(), (QVector<int>{0, 2}));
    EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
    EXPECT_EQ(t.calcHost.progressCalls.last(), qMakePair(1, 0));
    EXPECT_EQ(t.calcHost.progressCalls.at(t.calcHost.progressCalls.size() - 2), qMakePair(2, 256));

    // Each summary equals a run of one set with the same fixtures.
    VerifyScene u;
    for (const QVector<int>& fill : {QVector<int>{}, {0}, {2}}) {
        for (int h : fill)
            u.fill(h);
        ASSERT_TRUE(u.scene.verifyArrangementFolder(zlChosenOnCommandLine(u.cloud), 0, true));
    }
    const QString header = "\r\n" + u.cloud + "\r\nBoundGaps:  0.1      0.5      1      \r\n";
    QString single = u.text(u.out("__verify_TABLE.txt"));
    EXPECT_EQ(single.count(header), 3);
    EXPECT_EQ(t.summaries(), single.remove(header));
    // With hole 0 filled, 0.55 closes to 0.05 at point 0 of both samples.
    EXPECT_TRUE(single.contains("numFast = 1\r\n      All_slots       37.50    50.00    87.50\r\n"
                                "Holes_All_slots       16.67    33.33    83.33\r\n"));
    // Every sample block per set: 2 samples x 3 sets, besides the header.
    EXPECT_EQ(t.text(t.out("__verify_INFO.txt")).count(" All_slots N = "), 6);
}

TEST(VerifyArrangementFolder, StructureGroupsOnlyWithAllFourKinds)
{
    const struct {
        QStringList names;
        bool groups;
    } cases[] = {
        {{"WING_1", "triform_cwb_buttstrap"}, true},
        {{"wing_cwb", "Triform"}, false},
    };
    for (const auto& c : cases) {
        VerifyScene t;
        t.scene.project.partNames[0] = c.names[0];
        t.scene.project.partNames[1] = c.names[1];
        ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, false));
        const QString table = t.summaries();
        EXPECT_EQ(table.contains("      wing/triform    "), c.groups) << qPrintable(c.names.join(","));
        EXPECT_EQ(table.contains("      cwb/buttstrap    "), c.groups);
        EXPECT_FALSE(table.contains("Holes_"));
    }
}

// The last box of a verification of two samples that the second ended: the sample, why (one that
// cannot be read in the reader's words, a computation without words of its own) and what was
// written before it; an unreadable sample gives that box alone.
void expectEndedAtTheSecondSample(const CloudScene& t, bool unreadable)
{
    const QString written =
        "\r\nWritten before it: the run's header and the line of the sample computed in \"" +
        t.out("__verify_INFO.txt") + "\"; the run's header in \"" + t.out("__verify_TABLE.txt") + "\".";
    EXPECT_TRUE(
        zlTextWithReason(t.titles().value(t.titles().size() - 1),
                         "Verification: The verification failed: " +
                             QString(unreadable ? "sample \"s2.bin\" cannot be read, after 1 of 2 samples: %R"
                                                : "the computation of sample \"s2.bin\" failed, after 1 of 2 "
                                                  "samples: it computed nothing") +
                             written))
        << qPrintable(t.titles().join("\n"));
    if (unreadable) {
        EXPECT_EQ(t.titles().size(), 1);
    }
}

TEST(VerifyArrangementFolder, RefusalsAndEarlyEnds)
{
    {
        CloudScene t;
        zlWriteFileBytes(t.cloud + "/a.BIN", "x");
        EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
        EXPECT_EQ(t.titles(),
                  QStringList{"Choose folder: Cannot read gap from folder:\r\n\"" + t.cloud + "\""});
        EXPECT_TRUE(t.calcHost.progressCalls.isEmpty());
    }
    {
        VerifyScene t;
        t.slaves("1\n");
        t.scene.defaultFasteners[0].fastenerName = QStringLiteral("missing");
        EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
        EXPECT_FALSE(QFileInfo::exists(t.out("__verify_TABLE.txt")));
        EXPECT_FALSE(QFileInfo::exists(t.out("__verify_INFO.txt")));
        EXPECT_EQ(t.calcHost.progressCalls, (QList<QPair<int, int>>{{0, 0}, {1, 0}}));
    }
    // Ending at the second sample: an unreadable file, a failing solve, a failing Calculate in
    // the rainbow texture mode (which computes through the window's Calculate): no block of the
    // second sample, which would repeat the first one's gaps.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        VerifyScene t;
        if (kind == 0)
            zlWriteFileBytes(t.cloud + "/s2.bin", "not a sample");
        else if (kind == 1)
            t.seam.failAt = 2;
        if (kind == 2) {
            t.scene.textureMode = zlTEXTURE_RAINBOW;
            t.calcHost.failAt = 2;
        }
        const zlGapSample before = t.gaps();
        EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
        EXPECT_EQ(t.gaps(), before);
        EXPECT_EQ(t.text(t.out("__verify_INFO.txt")).count(" s1.bin All_slots N = 4\r\n"), 1);
        EXPECT_FALSE(t.text(t.out("__verify_INFO.txt")).contains(" s2.bin "));
        EXPECT_FALSE(t.text(t.out("__verify_TABLE.txt")).contains("numFast"));
        EXPECT_EQ(t.calcHost.progressCalls.last(), qMakePair(1, 0));
        // The sample ends the run with a box that says so, at which sample, why and what was
        // written before it.
        expectEndedAtTheSecondSample(t, kind == 0);
    }
}

// A project without a test folder gets one with the tables; a disk that fills during a run ends
// it with a box naming the files not written, and the results record stays whole.
TEST(VerifyArrangementFolder, TablesWithoutATestFolderAndFilesNotWritten)
{
    VerifyScene t;
    ASSERT_TRUE(QDir(t.out("")).removeRecursively());
    ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
    EXPECT_TRUE(t.text(t.out("__verify_TABLE.txt")).contains("numFast = 0\r\n"));
    EXPECT_TRUE(t.text(t.out("__verify_INFO.txt")).contains(" s2.bin All_slots N = 4\r\n"));
    const QString record = t.out("Verify_results/results_data.txt");
    const QByteArray results = zlReadFileBytes(record);
    EXPECT_FALSE(results.isEmpty());
    EXPECT_TRUE(t.titles().isEmpty());

    zlWriteFileBytes(t.out("__verify_TABLE.txt"), QByteArray(100, 't'));
    zlWriteFileBytes(t.out("__verify_INFO.txt"), QByteArray(100, 'i'));
    {
        zlFileSizeLimit full(64);
        ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
    }
    const QString tooLarge = ": " + systemText(EFBIG);
    EXPECT_EQ(t.titles(),
              QStringList{"Verification: The verification has ended: \"" + t.cloud +
                          "\"\n\nThese files could not be written:\n\"" + t.out("__verify_TABLE.txt") + "\"" +
                          tooLarge + "\n\"" + t.out("__verify_INFO.txt") + "\"" + tooLarge + "\n\"" + record +
                          "\"" + tooLarge});
    EXPECT_EQ(zlReadFileBytes(t.out("__verify_TABLE.txt")), QByteArray(100, 't'));
    EXPECT_EQ(zlReadFileBytes(t.out("__verify_INFO.txt")), QByteArray(100, 'i'));
    EXPECT_EQ(zlReadFileBytes(record), results);
}

TEST(VerifyGapArrange, CalculateAfterEachInstallationButTheLast)
{
    CloudScene t(8);
    t.sample("s1.bin", {1, 1, 1, 1, 1, 1, 1, 1});
    t.sample("s2.bin", {2, 2, 2, 2, 2, 2, 2, 2});
    t.fill(1); // removed before every sample
    zlWriteFileBytes(t.dir.filePath("order.slv"), "3 7\n5 word 6");
    t.calcHost.fileAnswers.enqueue(t.dir.filePath("order.slv"));
    QVector<int> seen;
    QVector<int> last; // the fixtures at the last Calculate
    t.calcHost.onCalculate = [&] {
        last = t.filledHoles();
        seen.append(last.size());
    };
    t.scene.gapClassBounds = {0.1f, 0.6f, 1.0f};
    t.setGaps({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    const zlGapSample before = t.gaps();
    ASSERT_TRUE(t.scene.verifyGapArrange(t.cloud));
    EXPECT_EQ(seen, (QVector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(last, (QVector<int>{3, 7, 5}));
    // The run puts the stage it found back, outside the undo stack as it changed it.
    EXPECT_EQ(t.filledHoles(), QVector<int>{1});
    EXPECT_EQ(t.gaps(), before);
    // s1: 0.5 at holes 3, 5, 7 and 1 at the five others; s2: 1.5 and 2. Of 16 values 3 lie at
    // or below 0.6 and 8 at or below 1.
    const QString table = t.text(t.out("__verify_TABLE.txt"));
    EXPECT_EQ(table, "\r\n" + t.cloud +
                         "\r\nBoundGaps:  0.1      0.6      1      \r\n"
                         "numFast = 3\r\n0.00   18.75   50.00   \r\n");
    // Per sample: the title padded to 16, " N = 8" to 12, then the cumulative shares of the
    // four classes.
    const QString pad(10, ' ');
    EXPECT_EQ(t.text(t.out("__verify_INFO.txt")),
              "\r\n" + t.cloud + "\r\nBoundGaps:  0.1      0.6      1      \r\n" + " s1.bin" + pad +
                  " N = 8" + QString(6, ' ') + "\r\n" + pad + "    0.00    37.50    100.00    100.00\r\n" +
                  " s2.bin" + pad + " N = 8" + QString(6, ' ') + "\r\n" + pad +
                  "    0.00    0.00    0.00    100.00\r\n");
}

// The model, noting the thread count in force at each solve.
struct ThreadsSeen : ForceSeam {
    QVector<int> seen;
    bool computeNet(zlCalcNetSet& set, zlCalcNet* net) override
    {
        seen.append(omp_get_max_threads());
        return ForceSeam::computeNet(set, net);
    }
    QVector<QPair<float, float>> calculateForces(zlCalculation& calc, int netIndex, float delta) override
    {
        seen.append(omp_get_max_threads());
        return ForceSeam::calculateForces(calc, netIndex, delta);
    }
};

// Every sample of a verification or force run solves with the thread count of the solver
// settings; the count in force before is back after the run.
TEST(CloudRunThreads, SamplesSolveWithTheSettingsThreadCount)
{
    const struct {
        const char* name;
        std::function<bool(CloudScene&)> run;
    } runs[] = {
        {"fastening order",
         [](CloudScene& t) {
             zlWriteFileBytes(t.dir.filePath("o.slv"), "1 3");
             t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
             return t.scene.verifyGapArrange(t.cloud);
         }},
        {"fastener sets",
         [](CloudScene& t) {
             return t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true);
         }},
        {"forces",
         [](CloudScene& t) {
             return t.scene.calculateForcesForCloud(nullptr, t.cloud,
                                                    zlChosenOnCommandLine(t.dir.filePath("res")), 1.0f);
         }},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        CloudScene t;
        t.fill(0);
        t.sample("s1.bin", {1, 1, 1, 1});
        t.sample("s2.bin", {2, 2, 2, 2});
        ThreadsSeen seam;
        seam.closing = t.seam.closing;
        seam.reach = t.seam.reach;
        t.scene.setComputeSeam(&seam);
        const int before = omp_get_max_threads();
        const int wanted = before == 3 ? 2 : 3;
        t.calcHost.solverThreadSetting = wanted;
        EXPECT_TRUE(r.run(t));
        ASSERT_GE(seam.seen.size(), 2);
        EXPECT_EQ(seam.seen, QVector<int>(seam.seen.size(), wanted));
        EXPECT_EQ(omp_get_max_threads(), before);
    }
}

TEST(VerifyGapArrange, FasteningFiles)
{
    const struct {
        QByteArray text;
        bool done;
        QVector<int> filled;
        QString message;
    } cases[] = {
        {"3;5", true, {3}, ""},
        {"", true, {}, ""},
        {"2 8", false, {}, "ERROR: Wrong hole numbers to insert FFE. Check zelt_qmz/testSLV.slv.\r"},
    };
    for (const auto& c : cases) {
        CloudScene t(8);
        t.sample("s1.bin", {1, 1, 1, 1, 1, 1, 1, 1});
        zlWriteFileBytes(t.dir.filePath("o.slv"), c.text);
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        QVector<int> computed; // the fixtures at the final Calculate
        t.calcHost.onCalculate = [&] { computed = t.filledHoles(); };
        EXPECT_EQ(t.scene.verifyGapArrange(t.cloud), c.done) << c.text.constData();
        EXPECT_EQ(computed, c.filled);
        EXPECT_TRUE(t.filledHoles().isEmpty());
        EXPECT_EQ(t.titles(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(t.seam.solves, c.done ? 1 : 0);
    }
    CloudScene t;
    t.sample("s1.bin", {1, 1, 1, 1});
    t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.txt"));
    t.calcHost.fileAnswers.enqueue(t.dir.filePath("gone.slv"));
    // A pipe the user chose is not waited on.
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, t.dir.filePath("pipe.slv")));
    t.calcHost.fileAnswers.enqueue(t.dir.filePath("pipe.slv"));
    EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
    EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
    ::alarm(60); // a run that waits on the pipe is ended here, and the test with it
    EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
    ::alarm(0);
    EXPECT_EQ(t.titles(), (QStringList{"ERROR: Wrong file format.\r",
                                       "ERROR: Cannot open \"" + t.dir.filePath("gone.slv") + "\"",
                                       "ERROR: Cannot open \"" + t.dir.filePath("pipe.slv") + "\""}));
}

// A hole of the order whose default fastener the library does not hold refuses the run in words
// before anything is written or computed; so does a slave list whose sets need default fasteners
// the table does not give, when the verification of fastener sets starts.
TEST(VerifyGapArrange, AHoleWithoutItsDefaultFastenerIsRefusedInWords)
{
    const struct {
        const char* name;
        QString fastener; // hole 1's default fastener
        QString why;
    } cases[] = {
        {"not in the library", "Missing",
         "the default fastener \"Missing\" of hole 1 is not in the fastening library"},
        {"none", "", "hole 1 has no default fastener"},
        {"a name of odd characters", "M%2\n",
         "the default fastener \"M%2\\n\" of hole 1 is not in the fastening library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CloudScene t;
        t.sample("s1.bin", {1, 1, 1, 1});
        t.setGaps(kBefore);
        t.scene.holes[1]->setDefaultFastenerName(c.fastener);
        zlWriteFileBytes(t.dir.filePath("o.slv"), "0 1");
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
        EXPECT_EQ(t.titles(), QStringList{"Verification: The verification is not run: " + c.why +
                                          ". Nothing is written."});
        EXPECT_EQ(t.calcHost.messageKinds, QList<int>{zlMESSAGE_WARNING});
        EXPECT_FALSE(QFileInfo::exists(t.out("__verify_INFO.txt")));
        EXPECT_FALSE(QFileInfo::exists(t.out("__verify_TABLE.txt")));
        EXPECT_EQ(t.seam.solves, 0);
        EXPECT_TRUE(t.filledHoles().isEmpty());
        EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
    }
    CloudScene t;
    t.sample("s1.bin", {1, 1, 1, 1});
    t.slaves("1\n");
    t.scene.defaultFasteners[0].fastenerName = QStringLiteral("missing");
    EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
    EXPECT_EQ(t.calcHost.assignDialogCalls, 1);
    EXPECT_EQ(t.titles(),
              QStringList{"Verification: The verification is not run: not every hole has a default "
                          "fastener of the fastening library, and the fastener sets of the slave list "
                          "need them. Nothing is written."});
    EXPECT_FALSE(QFileInfo::exists(t.out("__verify_INFO.txt")));
    EXPECT_EQ(t.seam.solves, 0);
}

TEST(VerifyGapArrange, TangentialLineAndEarlyEnds)
{
    {
        CloudScene t;
        t.sample("s1.bin", {1, 1, 1, 1});
        t.scene.problem3D = true;
        zlWriteFileBytes(t.dir.filePath("o.slv"), "0");
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        t.scene.gapClassBounds = {0.6f};
        ASSERT_TRUE(t.scene.verifyGapArrange(t.cloud));
        // No 3D node: no tangential value, a share of nothing.
        EXPECT_TRUE(
            t.text(t.out("__verify_TABLE.txt")).endsWith("numFast = 1\r\n25.00   \r\nTangGaps  nan   \r\n"));
    }
    for (int kind = 0; kind < 2; ++kind) {
        CloudScene t;
        t.sample("s1.bin", {1, 1, 1, 1});
        t.sample("s2.bin", {1, 1, 1, 1});
        if (kind == 0)
            zlWriteFileBytes(t.cloud + "/s2.bin", "bad");
        zlWriteFileBytes(t.dir.filePath("o.slv"), "0 1");
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        t.setGaps(kBefore);
        if (kind == 1)
            t.calcHost.onCalculate = [&] {
                if (t.calcHost.calculateCalls == 3) // the first solve of the second sample
                    t.seam.failAt = t.seam.solves + 1;
            };
        EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
        EXPECT_EQ(t.gaps(), (zlGapSample{{0.1f}, {0.2f}, {0.3f}, {0.4f}}));
        EXPECT_TRUE(t.text(t.out("__verify_INFO.txt")).contains(" s1.bin "));
        EXPECT_FALSE(t.text(t.out("__verify_INFO.txt")).contains(" s2.bin "));
        EXPECT_FALSE(t.text(t.out("__verify_TABLE.txt")).contains("numFast"));
        EXPECT_EQ(t.calcHost.progressCalls.last(), qMakePair(1, 0));
        expectEndedAtTheSecondSample(t, kind == 0);
    }
}

namespace
{

// The runs over a cloud that write reports, run as the window runs them.
enum CloudRun { forces, verifyFolder, verifyOrder };

// Runs one of them over the test's cloud (forces into the table results); whether it ended done.
bool runOverCloud(VerifyScene& t, CloudRun run, const QString& results)
{
    switch (run) {
    case forces:
        t.fill(0); // a sample without forces has no line
        return t.scene.calculateForcesForCloud(nullptr, t.cloud, zlChosenOnCommandLine(results), 0.1f);
    case verifyFolder:
        return t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true);
    case verifyOrder:
        return t.scene.verifyGapArrange(t.cloud);
    }
    return true;
}

} // namespace

TEST(RunsOverSamples, StopEndsTheRunBetweenTwoSamples)
{
    // Stop (the flag the run's progress display sets) is pressed during the first solve of the
    // second of three samples: that sample is finished, the third is not begun. The files hold
    // the finished samples' lines, no summary is written, the gaps are back to the bit and one
    // box says how far the run came and which files it wrote or replaced.
    const char* const kVerifiedTwo =
        "Written before it: the run's header and the lines of the 2 samples computed "
        "in \"%T/__verify_INFO.txt\"; the run's header in \"%T/__verify_TABLE.txt\".";
    const struct {
        const char* name;
        CloudRun run;
        int stopAt; // the first solve of the second sample
        const char* file;
        const char* sampleLine; // "%1": the sample's name
        const char* title;
        const char* written; // "%T": the project's gaps_TEST
    } cases[] = {
        {"forces over a cloud", forces, 2, "_forces_INFO.txt", "\n%1", "Calculate forces for cloud of gaps",
         "No table of mean and maximum forces is written.\r\nThe forces of the 2 samples computed are "
         "appended to \"%T/_forces_INFO.txt\"\r\nThe hole force files in \"%T/Forces_histograms\" are "
         "replaced by "
         "those of the 2 samples computed"},
        {"verification", verifyFolder, 2, "__verify_INFO.txt", " %1 All_slots", "Verify arrangement",
         kVerifiedTwo},
        // Two holes in order: a Calculate after the first, the solve and a Calculate after the last.
        {"verification in order", verifyOrder, 4, "__verify_INFO.txt", " %1 ",
         "Verify arrangement in FFE order", kVerifiedTwo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VerifyScene t;
        t.sample("s3.bin", {1, 1, 1, 1});
        t.setGaps(kBefore);
        const zlGapSample before = t.gaps();
        zlWriteFileBytes(t.dir.filePath("o.slv"), "0 1");
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        t.seam.hookAt = c.stopAt;
        t.seam.hook = [] { arrangeStopRequested = true; };
        arrangeStopRequested = true; // left from an earlier run: cleared when this one starts
        const QString results = t.dir.filePath("r.txt");
        const bool done = runOverCloud(t, c.run, results);
        EXPECT_FALSE(done);
        const QString lines = t.text(t.out(c.file));
        EXPECT_TRUE(lines.contains(QString(c.sampleLine).arg("s1.bin")));
        EXPECT_TRUE(lines.contains(QString(c.sampleLine).arg("s2.bin")));
        EXPECT_FALSE(lines.contains("s3.bin"));
        EXPECT_FALSE(QFileInfo::exists(results));
        EXPECT_FALSE(t.text(t.out("__verify_TABLE.txt")).contains("numFast"));
        EXPECT_EQ(t.gaps(), before);
        EXPECT_EQ(t.titles(),
                  QStringList{QString(c.title) + ": Interrupted by user: 2 of 3 samples done\r\n" +
                              QString(c.written).replace("%T", t.dir.filePath("gaps_TEST"))});
        EXPECT_EQ(t.calcHost.runStates, (QList<QPair<bool, bool>>{{true, true}, {false, false}}));
        EXPECT_FALSE(zlRunInProgress());
    }
    arrangeStopRequested = false;
}

// A disk that takes no byte (every write of the run fails, as on a full disk) while a run is
// stopped after its second sample: no report is left behind empty, and the box claims nothing was
// written into them.
TEST(RunsOverSamples, AFullDiskLeavesNoEmptyReportAndTheBoxSaysNothingWasWritten)
{
    const struct {
        const char* name;
        CloudRun run;
        int stopAt; // the first solve of the second sample
        const char* title;
        const char* written;
    } cases[] = {
        {"forces over a cloud", forces, 2, "Calculate forces for cloud of gaps", nullptr},
        {"verification", verifyFolder, 2, "Verify arrangement", "Nothing was written before it."},
        {"verification in order", verifyOrder, 4, "Verify arrangement in FFE order",
         "Nothing was written before it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VerifyScene t;
        t.sample("s3.bin", {1, 1, 1, 1});
        t.setGaps(kBefore);
        zlWriteFileBytes(t.dir.filePath("o.slv"), "0 1");
        t.calcHost.fileAnswers.enqueue(t.dir.filePath("o.slv"));
        t.seam.hookAt = c.stopAt;
        t.seam.hook = [] { arrangeStopRequested = true; };
        const QString results = t.dir.filePath("r.txt");
        zlSetWriteStepHook([](const char* step) {
            if (std::strcmp(step, "write") != 0)
                return true;
            errno = ENOSPC;
            return false;
        });
        const bool done = runOverCloud(t, c.run, results);
        zlSetWriteStepHook(nullptr);
        arrangeStopRequested = false;
        EXPECT_FALSE(done);
        for (const char* report : {"__verify_INFO.txt", "__verify_TABLE.txt", "_forces_INFO.txt"})
            EXPECT_FALSE(QFileInfo::exists(t.out(report))) << report;
        // The Stop's box, besides the box of the files not written.
        const QString stop = QString(c.title) + ": Interrupted by user: 2 of 3 samples done\r\n";
        QString box;
        for (const QString& title : t.titles())
            if (title.startsWith(stop))
                box = title;
        ASSERT_FALSE(box.isEmpty()) << qPrintable(t.titles().join("\n"));
        if (c.written) {
            EXPECT_TRUE(box.contains(QString(c.written))) << qPrintable(box);
        }
        EXPECT_FALSE(box.contains("Written before it")) << qPrintable(box);
        EXPECT_FALSE(box.contains(" are appended to ")) << qPrintable(box);
    }
}

// Stop in the second fastener set of a verification: the box names, besides the lines and the
// tables written, the results record the first set replaced and where its node records are.
TEST(RunsOverSamples, StopInTheSecondFastenerSetSaysWhatTheFirstWrote)
{
    VerifyScene t;
    t.sample("s3.bin", {1, 1, 1, 1});
    t.slaves("0\n");
    t.seam.hookAt = 5; // the second sample of the second set
    t.seam.hook = [] { arrangeStopRequested = true; };
    EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(t.cloud), 0, true));
    arrangeStopRequested = false;
    EXPECT_EQ(t.titles(),
              QStringList{"Verify arrangement: Interrupted by user: 5 of 6 samples done\r\nWritten before "
                          "it: the run's header and the lines of the 5 samples computed in \"" +
                          t.out("__verify_INFO.txt") +
                          "\"; the run's header and the tables of the fastener set done in \"" +
                          t.out("__verify_TABLE.txt") + "\". The results record \"" +
                          t.out("Verify_results/results_data.txt") +
                          "\" is that of the last fastener set done; the node records of the set "
                          "done are in \"" +
                          t.cloud + "/Verify in nodes\"."});
    EXPECT_EQ(t.text(t.out("__verify_TABLE.txt")).count("numFast"), 1);
    EXPECT_TRUE(QFileInfo::exists(t.out("Verify_results/results_data.txt")));
    EXPECT_EQ(QDir(t.cloud + "/Verify in nodes").entryList({"Ver0 *"}, QDir::Files).size(), 7);
}

} // namespace

// Every box of the verification and every list of files not written shows a name as data: quoted,
// its line feed and ESC escaped, so that a name cannot break the text's lines nor reach a terminal
// as a command. The failures are still found by the name as it was given.
TEST(ShownNames, QuotedAndEscapedInEveryText)
{
    const QString odd = QStringLiteral("o\n\x1b");
    const QString shownOdd = QStringLiteral("o\\n\\x1b\"");
    struct Row {
        const char* what;
        const char* ending; // of the name: o, LF, ESC, then this
        // The text shown for the name (a folder or file in dir), and what stands around it.
        std::function<QString(CloudScene& t, const QString& name)> shown;
        QString before;
        QString after;
    };
    const QVector<Row> rows = {
        {"an empty folder to verify", "",
         [](CloudScene& t, const QString& name) {
             QDir().mkpath(name);
             EXPECT_FALSE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(name), 0, true));
             return t.titles().value(0);
         },
         "Choose folder: Cannot read gap from folder:\r\n", ""},
        {"an empty folder to verify an order over", "",
         [](CloudScene& t, const QString& name) {
             QDir().mkpath(name);
             EXPECT_FALSE(t.scene.verifyGapArrange(name));
             return t.titles().value(0);
         },
         "Choose folder: Cannot  read gap from folder:\r\n", ""},
        {"an order file that cannot be opened", ".slv",
         [](CloudScene& t, const QString& name) {
             t.sample("s1.bin", {1, 1, 1, 1});
             t.calcHost.fileAnswers.enqueue(name);
             EXPECT_FALSE(t.scene.verifyGapArrange(t.cloud));
             return t.titles().value(0);
         },
         "ERROR: Cannot open ", ""},
        {"the files a run could not write, and the run's last failure", "",
         [](CloudScene&, const QString& name) {
             zlWriteFailures failures;
             zlFailedWrite(name, nullptr, QStringLiteral("full"));
             EXPECT_EQ(failures.reason(name), "full");
             EXPECT_EQ(zlWriteFailureReason(name), "full");
             EXPECT_TRUE(failures.failedAtOrBelow(name));
             return failures.appendedTo(QStringLiteral("M")) + QStringLiteral("|") + zlLastWriteFailure();
         },
         "M\n\nThese files could not be written:\n", ": full|"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CloudScene t;
        const QString name = t.dir.filePath(odd + row.ending);
        const QString quoted = "\"" + t.dir.path() + "/o\\n\\x1b" + row.ending + "\"";
        QString expected = row.before + quoted + row.after;
        if (QString(row.after).endsWith("|"))
            expected += quoted + ": full";
        EXPECT_EQ(row.shown(t, name), expected);
    }
    // A verification that ends with files not written names its folder so.
    VerifyScene t;
    const QString cloud = t.dir.filePath(odd);
    ASSERT_TRUE(QDir().rename(t.cloud, cloud));
    ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, true));
    zlWriteFileBytes(t.out("__verify_TABLE.txt"), QByteArray(100, 't'));
    {
        zlFileSizeLimit full(64);
        ASSERT_TRUE(t.scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, true));
    }
    EXPECT_TRUE(t.titles().value(0).startsWith("Verification: The verification has ended: \"" + t.dir.path() +
                                               "/" + shownOdd + "\n\nThese files could not be written:\n\"" +
                                               t.out("__verify_TABLE.txt") + "\": "))
        << qPrintable(t.titles().join("\n"));
}
