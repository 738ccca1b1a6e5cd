// The statistics records of the verification runs: cumulative class counts, the slot-group
// blocks and table lines, the per-pair node files and the results histogram with its file.
#include "contact_scene.h"
#include "log_capture.h"
#include "test_files.h"
#include "verification/verify_statistics.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace
{

// "    " + the value, n times.
QString repeated(const QString& value, int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("    ") + value;
    return text;
}

// Parts 0 "WING_left", 1 "Upper_Triform", 2 "CWB_2"; complex nodes of single pairs whose
// computed gaps the tests set.
struct StatScene : zlContactScene {
    QTemporaryDir dir;

    StatScene()
    {
        host.folder = dir.path();
        scene.project.partNames[0] = QStringLiteral("WING_left");
        scene.project.partNames[1] = QStringLiteral("Upper_Triform");
        scene.project.partNames[2] = QStringLiteral("CWB_2");
    }
    // A contact point between parts a and b at x; returns its index.
    int point(int a, int b, float x)
    {
        const zlV3d p(x, 0.0f, 0.0f);
        const int na = addNode(a, scene.nodes.size() + 1, false, 0, p);
        const int nb = addNode(b, scene.nodes.size() + 1, false, 0, p);
        return addComplexNode({na, nb}, {1.0f});
    }
    void setComputed(const QVector<float>& gaps)
    {
        int i = 0;
        for (int c = 0; c < scene.complexNodes.size(); ++c)
            scene.complexNodes.update(c, [&](zlComplexNode& r) {
                for (zlComplexNodePair& p : r.pairs)
                    p.computedGap = gaps.value(i++);
            });
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString text(const QString& name) const { return QString::fromLatin1(zlReadFileBytes(file(name))); }
};

TEST(CountCumulative, ValuesAtOrBelowEachBound)
{
    const QVector<float> bounds = {0.1f, 0.3f, 1.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        QVector<float> values;
        QVector<int> counts;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{0.1f, 0.2f, 0.3f, 5.0f}, {1, 3, 3, 1}}, // a bound itself counts at that bound
        {{-0.4f, nan}, {1, 1, 1, 0}},             // negative: every bound; NaN: nowhere
        {{1.0f, 1.0001f}, {0, 0, 1, 1}},
    };
    QVector<int> totals = {7}; // grows to K + 1
    QVector<int> expectedTotals = {7, 0, 0, 0};
    for (const Case& c : cases) {
        QVector<int> counts = {9, 9};
        zlCountCumulative(c.values, bounds, counts, totals);
        EXPECT_EQ(counts, c.counts);
        for (int k = 0; k < 4; ++k)
            expectedTotals[k] += c.counts[k];
    }
    EXPECT_EQ(totals, expectedTotals);
}

TEST(SlotStatistics, AllSlotsBlockAndTableLine)
{
    StatScene t;
    for (int k = 0; k < 3; ++k)
        t.point(0, 1, 10.0f * k);
    ASSERT_EQ(t.scene.gapClassBounds.size(), 57);
    zlSlotStatistics all(&t.scene, false);

    // 0.005 lies at or below 0.01, 0.015 at or below 0.02 on, 2.5 above every bound.
    t.setComputed({0.005f, 0.015f, 2.5f});
    all.addSample();
    all.writeSampleLine(t.scene.ownFilesFolder()->file("info.txt"), QStringLiteral("s1.bin"));
    EXPECT_EQ(t.text("info.txt"),
              " s1.bin All_slots N = 3\r\n" + repeated("33.33", 1) + repeated("66.67", 56) + "\r\n");

    // A negative gap lies at or below every bound.
    t.setComputed({-0.3f, 0.005f, 3.0f});
    all.addSample();
    QVector<int> expected(58, 4);
    expected[0] = 3;
    expected[57] = 2;
    EXPECT_EQ(all.totalCounts, expected);
    all.writeTableLines(t.scene.ownFilesFolder()->file("table.txt"));
    EXPECT_EQ(t.text("table.txt"),
              "      All_slots   " + repeated("50.00", 1) + repeated("66.67", 56) + "\r\n");

    // A slot record that took no value writes "nan" for its shares.
    zlSlotStatistics none(&t.scene, QStringLiteral("cwb"), QStringLiteral("wing"), false);
    none.addSample();
    none.writeTableLines(t.scene.ownFilesFolder()->file("none.txt"));
    EXPECT_EQ(t.text("none.txt"), "      cwb/wing" + repeated("nan", 57) + "\r\n");
}

TEST(SlotStatistics, NamedPairTakesEitherOrderIgnoringCase)
{
    StatScene t;
    t.point(0, 1, 0.0f);                     // WING_left / Upper_Triform
    t.point(1, 0, 10.0f);                    // the other way round
    t.point(2, 1, 20.0f);                    // CWB_2 / Upper_Triform
    const int single = t.point(0, 1, 30.0f); // one part id left: nothing
    t.scene.complexNodes.update(single, [](zlComplexNode& r) { r.partIds.resize(1); });
    t.setComputed({0.1f, 0.2f, 0.3f, 0.4f});

    const struct {
        QString first, second;
        QVector<float> gaps;
    } cases[] = {
        {"wing", "triform", {0.1f, 0.2f}},
        {"TRIFORM", "Wing", {0.1f, 0.2f}},
        {"cwb", "triform", {0.3f}},
        {"wing", "buttstrap", {}},
    };
    for (const auto& c : cases) {
        zlSlotStatistics group(&t.scene, c.first, c.second, false);
        group.addSample();
        EXPECT_EQ(group.gaps, c.gaps) << qPrintable(c.first + "/" + c.second);
    }
    zlSlotStatistics all(&t.scene, false);
    all.addSample();
    EXPECT_EQ(all.gaps, (QVector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(SlotStatistics, HolesLineAndOneLogAppendPerSample)
{
    StatScene t;
    const int a = t.point(0, 1, 0.0f);
    const int b = t.point(0, 1, 10.0f);
    const int c = t.point(0, 1, 20.0f);
    t.addHole({0, 1}, a);
    t.addHole({0, 1}, b)->perforationStructure = t.scene.holes.first(); // filled: skipped
    t.addHole({0, 1}, c);
    t.scene.gapClassBounds = {0.1f, 0.5f};
    t.setComputed({0.05f, 0.3f, 0.7f});
    // The selection leaves the third point out.
    t.scene.selectedSubAreas = {a, b};
    t.scene.subAreaSelectionOn = true;

    zlLogCapture log;
    zlSlotStatistics all(&t.scene, true);
    all.addSample();
    EXPECT_EQ(all.gaps, (QVector<float>{0.05f, 0.3f}));
    EXPECT_EQ(all.holeGaps, (QVector<float>{0.05f}));
    EXPECT_EQ(log.text(), " Hole0\r\n Hole1\r\n Hole2\r\n");
    all.writeTableLines(t.scene.ownFilesFolder()->file("table.txt"));
    EXPECT_EQ(t.text("table.txt"), "      All_slots       50.00    100.00\r\n"
                                   "Holes_All_slots       100.00    100.00\r\n");
}

TEST(SlotStatistics, EmptyRecordWritesNothing)
{
    StatScene t;
    t.point(0, 1, 0.0f);
    zlSlotStatistics empty;
    empty.addSample();
    empty.writeSampleLine(t.scene.ownFilesFolder()->file("info.txt"), QStringLiteral("s.bin"));
    empty.writeTableLines(t.scene.ownFilesFolder()->file("table.txt"));
    EXPECT_FALSE(QFileInfo::exists(t.file("info.txt")));
    EXPECT_FALSE(QFileInfo::exists(t.file("table.txt")));
}

TEST(NodeVerification, SharesMeansAndMaximaWrittenAsSampleFiles)
{
    StatScene t;
    const int a = t.point(0, 1, 0.0f);
    const int b = t.point(0, 1, 10.0f);
    t.point(0, 1, 20.0f); // not selected: 0 in every file
    t.scene.selectedSubAreas = {a, b};
    t.scene.subAreaSelectionOn = true;
    t.scene.addStage(QStringLiteral("s"));
    t.scene.setCurrentStage(0);

    const QString folder = t.file("cloud");
    const QString nodes = folder + "/Verify in nodes/";
    ASSERT_TRUE(QDir().mkpath(folder)); // the folder of the samples, which the user chose
    for (int run = 0; run < 3; ++run) {
        zlNodeVerification record(&t.scene, t.scene.chosenTarget(zlChosenOnCommandLine(folder)));
        EXPECT_TRUE(QDir(nodes).exists());
        EXPECT_EQ(record.runNumber, run);
        // Pair a: 0.07 then -0.5 (adds nothing, the sample counts); pair b: 0.35 then 0.15.
        t.setComputed({0.07f, 0.35f, 9.0f});
        record.addSample();
        t.setComputed({-0.5f, 0.15f, 9.0f});
        record.addSample();
        record.writeFiles();
    }
    const struct {
        const char* name;
        QVector<float> values;
    } files[] = {
        {"Perc b=0.05", {0.5f, 1.0f}}, {"Perc b=0.1", {0.0f, 1.0f}}, {"Perc b=0.2", {0.0f, 0.5f}},
        {"Perc b=0.3", {0.0f, 0.5f}},  {"Perc b=0.4", {0.0f, 0.0f}}, {"Mean", {0.035f, 0.25f}},
        {"Max", {0.07f, 0.35f}},
    };
    for (int run = 0; run < 3; ++run)
        for (const auto& f : files) {
            const QString path = nodes + "Ver" + QString::number(run) + " " + f.name + " numFE=0.bin";
            const zlGapSample sample = t.scene.gapSampleList(zlOutsidePath(path));
            ASSERT_EQ(sample.size(), 3) << qPrintable(path);
            EXPECT_FLOAT_EQ(sample[0][0], f.values[0]) << f.name;
            EXPECT_FLOAT_EQ(sample[1][0], f.values[1]) << f.name;
            EXPECT_EQ(sample[2][0], 0.0f) << f.name;
        }
    EXPECT_EQ(QDir(nodes).entryList(QDir::Files).size(), 21);
}

TEST(VerifyResults, FileOfTheHistogramAndItsReader)
{
    StatScene t;
    zlVerifyResults results(QStringLiteral("ignored"));
    EXPECT_EQ(results.resultsFile, t.dir.path() + "/gaps_TEST/Verify_results/results_data.txt");
    results.addSample({0.0f, 1.0f, -0.2f}); // the negative value is skipped
    results.write(t.scene);

    const QByteArray bytes = zlReadFileBytes(results.resultsFile);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "1 1 2\r");
    EXPECT_FALSE(bytes.endsWith('\n'));
    const QList<QByteArray> centres = lines[1].trimmed().split(' ');
    const QList<QByteArray> counts = lines[2].split(' ');
    EXPECT_EQ(centres.size(), 202);
    ASSERT_EQ(counts.size(), 203); // each count followed by a blank
    // Class limits q_k = k (2.01 / 202) - 0.01, entry i counting q_i < v <= q_(i+1): 0 lies in
    // entry 1 (q1 = -0.0000495), 1.0 in entry 101 ((1 + 0.01) / (2.01 / 202) = 101.5).
    for (int i = 0; i < 202; ++i)
        EXPECT_EQ(counts[i], (i == 1 || i == 101) ? QByteArray("1") : QByteArray("0")) << i;
    EXPECT_EQ(centres[0], "-0.00502475");

    zlVerifyResults back;
    ASSERT_TRUE(back.read(t.scene));
    EXPECT_EQ(back.count, 2.0f);
    EXPECT_EQ(back.sum, 1.0f);
    EXPECT_EQ(back.sumSquares, 1.0f);
    ASSERT_EQ(back.histogram.size(), 202);
    EXPECT_EQ(back.histogram[101].second, 1.0f);

    // 202 centres against 201 counts.
    QList<QByteArray> cut = lines;
    cut[2] = counts.mid(0, 201).join(' ');
    zlWriteFileBytes(results.resultsFile, cut.join('\n'));
    EXPECT_FALSE(back.read(t.scene));
    zlWriteFileBytes(results.resultsFile, "1 2\r\n0.5\r\n1");
    EXPECT_FALSE(back.read(t.scene));
    // Centres and counts that agree but are not the record's 202 classes.
    for (const int classes : {1, 201, 203, 4000}) {
        QByteArray centreLine, countLine;
        for (int i = 0; i < classes; ++i) {
            centreLine += "0.5 ";
            countLine += "1 ";
        }
        zlWriteFileBytes(results.resultsFile, "1 1 2\r\n" + centreLine + "\r\n" + countLine);
        EXPECT_FALSE(back.read(t.scene)) << classes;
    }
}

} // namespace
