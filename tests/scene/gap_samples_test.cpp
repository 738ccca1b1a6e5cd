// Gap sample files of the scene (full and compact), their writer, and folders of net
// initial-gap files.
#include "byte_builder.h"
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "initgap/init_gap_interpolation.h"
#include "log_capture.h"
#include "net_text_builder.h"
#include "odd_inputs.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"
#include "test_scene.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <unistd.h>

namespace
{

struct SampleScene : zlTestScene {
    zlLogCapture programLog; // last: started once the rest is built

    explicit SampleScene(int nets = 1)
    {
        scene.netSet = std::make_unique<zlCalcNetSet>(&scene);
        for (int i = 0; i < nets; ++i)
            addNet(false);
    }

    // Complex nodes with 2, 3 and 2 nodes (1, 2 and 1 pairs); the middle one incomplete (a
    // part -1) when asked.
    void addThree(bool middleIncomplete = false)
    {
        const int sizes[3] = {2, 3, 2};
        for (int c = 0; c < 3; ++c) {
            zlComplexNode r;
            r.net = scene.netByIndex(0);
            for (int k = 0; k < sizes[c]; ++k) {
                zlNetNode n;
                n.partIndex = k;
                n.id = 10 * c + k;
                r.appendNode(scene.nodes.append(n));
                r.appendPart(middleIncomplete && c == 1 && k == 2 ? -1 : k);
                if (k > 0) {
                    zlComplexNodePair p;
                    p.nodeA = r.nodeIndices.at(k - 1);
                    p.nodeB = r.nodeIndices.at(k);
                    p.initialGap = 0.5f + static_cast<float>(c) + 0.25f * static_cast<float>(k);
                    p.computedGap = -static_cast<float>(c + k);
                    r.pairs.append(p);
                }
            }
            scene.complexNodes.append(r);
        }
    }

    QVector<float> initialGaps() const
    {
        QVector<float> v;
        for (const zlComplexNode& r : scene.complexNodes)
            for (const zlComplexNodePair& p : r.pairs)
                v.append(p.initialGap);
        return v;
    }
};

// A sample file from counts and values: count, then per node its pair count and values.
QByteArray sampleBytes(const QVector<QVector<float>>& nodes, int count = -1)
{
    zlByteBuilder b;
    b.i32(count < 0 ? nodes.size() : count);
    for (const QVector<float>& n : nodes) {
        b.i32(n.size());
        for (float v : n)
            b.f32(v);
    }
    return b.bytes();
}

const QVector<QVector<float>> kSample = {{1.0f}, {2.0f, 3.0f}, {4.0f}};

// A sample that is not one of this scene is refused with words that name the fault and where
// it shows, where the readers used to say only "Cannot read gap from file".
TEST(GapSampleList, AcceptsOnlyFilesOfThisScene)
{
    SampleScene s;
    s.addThree();
    const QByteArray good = sampleBytes(kSample);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* words; // null: accepted; "@" for the file
    };
    const char* const notBin = "its name does not end in \"bin\": it is no gap sample";
    const Case cases[] = {
        {"a.bin", good, nullptr},
        {"samplebin", good, nullptr}, // only the last three characters count
        {"a.BIN", good, notBin},
        {"a.bin.txt", good, notBin},
        {"count.bin", sampleBytes(kSample, 2),
         "byte 4 of @: it holds the gaps of 2 contact points, the project has 3"},
        // second node one pair short
        {"pairs.bin", sampleBytes({{1.0f}, {2.0f}, {4.0f}}),
         "byte 16 of @: the contact point 2 has 1 pairs in it, 2 in the project"},
        // cut inside the last value
        {"short.bin", good.left(good.size() - 1),
         "byte 28 of @, field gap: 1 values cannot follow in the 3 bytes left"},
        // last value missing
        {"trailing.bin", good.left(good.size() - 4),
         "byte 28 of @, field gap: 1 values cannot follow in the 0 bytes left"},
        {"huge.bin", sampleBytes({{1.0f}}, 3) + QByteArray::fromHex("ffffff7f"),
         "byte 16 of @: the contact point 2 has 2147483647 pairs in it, 2 in the project"},
        {"nan.bin", sampleBytes({{1.0f}, {2.0f, std::nanf("")}, {4.0f}}),
         "byte 20 of @, field gap: nan is not a finite number"},
        // Bytes past the last record: a sample of another scene, or junk appended.
        {"longer.bin", good + QByteArray(4, '\0'), "byte 32 of @: 4 bytes follow its last contact point"},
        {"junk.bin", good + "junk", "byte 32 of @: 4 bytes follow its last contact point"},
        {"empty.bin", QByteArray(),
         "byte 0 of @, field contact point count: the file ends inside a record (4 bytes wanted, 0 left)"},
    };
    for (const Case& c : cases) {
        const QString path = s.write(QString::fromLatin1(c.name), c.bytes);
        zlSetErrorFileName(QString());
        EXPECT_EQ(s.scene.gapSampleList(zlOutsidePath(path)), c.words ? QVector<QVector<float>>() : kSample)
            << c.name;
        if (c.words) {
            EXPECT_EQ(zlErrorFileName(), path) << c.name;
            EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.words).replace('@', "\"" + path + "\""))
                << c.name;
        }
    }
    EXPECT_TRUE(
        s.scene.gapSampleList(zlOutsidePath(s.dir.filePath(QStringLiteral("missing.bin")))).isEmpty());
    EXPECT_EQ(zlErrorReason(), QStringLiteral("no such file"));
}

// What a colleague may put at a sample of a cloud in the project's folder, or at the cloud itself,
// once the scene holds the folder: the reader takes the held folder's own sample or nothing, never
// the bytes of the user's other folder, and never waits on a pipe.
struct CloudPlant {
    const char* what;
    // Puts it: project is the folder held, with its cloud "gaps_TEST/randGap_1" holding "s.bin";
    // other the user's other folder, with a cloud of the same name whose "s.bin" has other values.
    std::function<bool(const QString& project, const QString& other)> put;
    bool heldSampleRead; // the held folder's sample is read; else nothing
};

bool linkAt(const QString& name, const QString& target)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
}

const char* const kCloud = "/gaps_TEST/randGap_1";

const CloudPlant kCloudPlants[] = {
    {"a pipe at the sample's name",
     [](const QString& project, const QString&) {
         return zlMakeOddInput(zlODD_PIPE, project + kCloud + "/s.bin");
     },
     false},
    {"a link at the sample's name to the other folder's sample",
     [](const QString& project, const QString& other) {
         return QFile::remove(project + kCloud + "/s.bin") &&
                linkAt(project + kCloud + "/s.bin", other + kCloud + "/s.bin");
     },
     false},
    {"a relative link shipped at the sample's name",
     [](const QString& project, const QString&) {
         return QFile::remove(project + kCloud + "/s.bin") &&
                linkAt(project + kCloud + "/s.bin", "../../../other/gaps_TEST/randGap_1/s.bin");
     },
     false},
    {"the cloud moved aside and a link to the other folder's cloud at its name",
     [](const QString& project, const QString& other) {
         return QFile::rename(project + kCloud, project + kCloud + ".moved") &&
                linkAt(project + kCloud, other + kCloud);
     },
     false},
    {"the project's folder moved and a link to the other folder at its name",
     [](const QString& project, const QString& other) {
         return QFile::rename(project, project + ".moved") && linkAt(project, other);
     },
     true},
};

TEST(GapSampleList, ACloudOfTheProjectIsReadThroughTheFolderHeld)
{
    const QVector<QVector<float>> otherSample = {{5.0f}, {6.0f, 7.0f}, {8.0f}};
    for (const CloudPlant& plant : kCloudPlants) {
        SCOPED_TRACE(plant.what);
        SampleScene s;
        s.addThree(); // every complex node complete: the compact form is the full one
        const QString project = s.dir.filePath(QStringLiteral("project"));
        const QString other = s.dir.filePath(QStringLiteral("other"));
        for (const QString& folder : {project, other})
            ASSERT_TRUE(QDir().mkpath(folder + kCloud));
        s.write(QStringLiteral("project") + kCloud + "/s.bin", sampleBytes(kSample));
        s.write(QStringLiteral("other") + kCloud + "/s.bin", sampleBytes(otherSample));
        s.host.folder = project;
        ASSERT_TRUE(s.scene.ownFilesFolder()); // held from here on
        ASSERT_TRUE(plant.put(project, other));
        const QMap<QString, QByteArray> otherBefore = zlTreeOf(other);
        const QVector<float> before = s.initialGaps();
        const QString name = project + kCloud + "/s.bin";
        const zlInputTarget sample = s.scene.ownFileTarget(name);

        ::alarm(60); // a reader that waits on the pipe is ended here, and the test with it
        EXPECT_EQ(s.scene.gapSampleList(sample), plant.heldSampleRead ? kSample : QVector<QVector<float>>());
        EXPECT_EQ(s.scene.loadStatisticFromBin(sample, 0), plant.heldSampleRead);
        EXPECT_EQ(s.initialGaps(), plant.heldSampleRead ? QVector<float>({1, 2, 3, 4}) : before);
        s.scene.setInitialGaps({{0}, {0, 0}, {0}});
        EXPECT_EQ(s.scene.readGapFile(sample, true), plant.heldSampleRead);
        ::alarm(0);
        EXPECT_EQ(s.initialGaps(),
                  plant.heldSampleRead ? QVector<float>({1, 2, 3, 4}) : QVector<float>({0, 0, 0, 0}));
        QStringList said;
        for (const zlScriptedHost::Entry& e : s.host.messages)
            said << e.text;
        EXPECT_EQ(said.size(), plant.heldSampleRead ? 0 : 1);
        if (!plant.heldSampleRead) {
            EXPECT_TRUE(said.value(0).startsWith(QStringLiteral("Cannot read gap from file:\r\n\"") + name +
                                                 "\"\r\n"))
                << said.value(0).toStdString();
        }
        EXPECT_EQ(zlTreeOf(other), otherBefore);
    }
}

TEST(ReadGapFile, AppliesOrReportsTheFile)
{
    SampleScene s;
    s.addThree();
    const QString good = s.write(QStringLiteral("g.bin"), sampleBytes(kSample));
    s.scene.calculationNeeded = false;
    EXPECT_TRUE(s.scene.readGapFile(zlOutsidePath(good), true));
    EXPECT_EQ(s.initialGaps(), QVector<float>({1, 2, 3, 4}));
    EXPECT_TRUE(s.scene.calculationNeeded);
    EXPECT_EQ(s.host.calculateStates.last(), 1);
    EXPECT_TRUE(s.host.messages.isEmpty());

    const QString bad = s.write(QStringLiteral("b.bin"), sampleBytes(kSample, 4));
    EXPECT_FALSE(s.scene.readGapFile(zlOutsidePath(bad), false));
    EXPECT_TRUE(s.host.messages.isEmpty());
    EXPECT_FALSE(s.scene.readGapFile(zlOutsidePath(bad), true));
    ASSERT_EQ(s.host.messages.size(), 1);
    EXPECT_EQ(s.host.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(s.host.messages[0].text, QStringLiteral("Cannot read gap from file:\r\n\"") + bad +
                                           "\"\r\nbyte 4 of \"" + bad +
                                           "\": it holds the gaps of 4 contact points, the project has 3");
    EXPECT_EQ(s.initialGaps(), QVector<float>({1, 2, 3, 4}));
}

TEST(LoadStatisticFromBin, CompactFileFillsIncompleteNodesWithZeros)
{
    SampleScene s;
    s.addThree(true);
    // Two records: complex nodes 0 and 2.
    const QString compact = s.write(QStringLiteral("c.bin"), sampleBytes({{7.0f}, {9.0f}}));
    EXPECT_TRUE(s.scene.loadStatisticFromBin(zlOutsidePath(compact), 123));
    EXPECT_EQ(s.initialGaps(), QVector<float>({7, 0, 0, 9}));
    EXPECT_EQ(s.host.calculateStates.last(), 1);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case rejected[] = {
        {"samplebin", sampleBytes({{1.0f}, {2.0f}})}, // no ".bin"
        {"full.bin", sampleBytes(kSample)},           // three records for two complete nodes
        {"pairs.bin", sampleBytes({{1.0f}, {2.0f, 3.0f}})},
        {"short.bin", sampleBytes({{1.0f}, {2.0f}}).left(14)},
    };
    for (const Case& c : rejected) {
        EXPECT_FALSE(
            s.scene.loadStatisticFromBin(zlOutsidePath(s.write(QString::fromLatin1(c.name), c.bytes)), 0))
            << c.name;
        EXPECT_EQ(s.initialGaps(), QVector<float>({7, 0, 0, 9})) << c.name;
    }
    SampleScene empty;
    EXPECT_FALSE(empty.scene.loadStatisticFromBin(
        zlOutsidePath(empty.write(QStringLiteral("e.bin"), sampleBytes({}))), 0));
}

TEST(SaveRandomGapToBinFile, WritesWhatTheReaderTakesAndRefusesNaN)
{
    SampleScene s;
    s.addThree();
    const QString initial = s.dir.filePath(QStringLiteral("i.bin"));
    const QString computed = s.dir.filePath(QStringLiteral("c.bin"));
    ASSERT_TRUE(s.scene.saveRandomGapToBinFile(zlOutsidePath(initial), true));
    ASSERT_TRUE(s.scene.saveRandomGapToBinFile(zlOutsidePath(computed), false));
    EXPECT_EQ(zlReadFileBytes(initial), sampleBytes({{0.75f}, {1.75f, 2.0f}, {2.75f}}));
    EXPECT_EQ(zlReadFileBytes(computed), sampleBytes({{-1.0f}, {-2.0f, -3.0f}, {-3.0f}}));
    const QVector<float> before = s.initialGaps();
    s.scene.setInitialGaps({{0}, {0, 0}, {0}});
    ASSERT_TRUE(s.scene.readGapFile(zlOutsidePath(initial), false));
    EXPECT_EQ(s.initialGaps(), before);

    s.scene.complexNodes.update(
        1, [](zlComplexNode& r) { r.pairs[1].initialGap = std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_FALSE(s.scene.saveRandomGapToBinFile(zlOutsidePath(initial), true));
    EXPECT_FALSE(QFile::exists(initial));
    EXPECT_TRUE(QFile::exists(s.dir.filePath(QStringLiteral("i.bad"))));
    EXPECT_TRUE(s.programLog.text().contains(QStringLiteral("Error ocurred while saving gap to bin file \"") +
                                             initial + QStringLiteral("\", gap value is NAN")));

    // The sample writer of stg data files: interpolation and the initial-gap sample.
    s.scene.complexNodes.update(1, [](zlComplexNode& r) { r.pairs[1].initialGap = 6.0f; });
    zlSceneStgSampleWriter writer;
    writer.saveGapSample(s.scene, zlOutsidePath(s.dir.filePath(QStringLiteral("w.bin"))));
    EXPECT_EQ(s.scene.gapSampleList(zlOutsidePath(s.dir.filePath(QStringLiteral("w.bin")))),
              (QVector<QVector<float>>{{0.75f}, {1.75f, 6.0f}, {2.75f}}));
}

TEST(SaveRandomGapToBinFile, EveryNaNLoggedAndAnOlderBadFileReplaced)
{
    SampleScene s;
    s.addThree();
    const QString path = s.dir.filePath(QStringLiteral("a.bin"));
    const QString bad = s.dir.filePath(QStringLiteral("a.bad"));
    zlWriteFileBytes(bad, "older");
    zlWriteFileBytes(path, "older");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    s.scene.complexNodes.update(0, [&](zlComplexNode& r) { r.pairs[0].initialGap = nan; });
    s.scene.complexNodes.update(1, [&](zlComplexNode& r) { r.pairs[1].initialGap = nan; });
    EXPECT_FALSE(s.scene.saveRandomGapToBinFile(zlOutsidePath(path), true));
    EXPECT_FALSE(QFile::exists(path));
    // Every value is written, the NaNs included.
    const QByteArray bytes = zlReadFileBytes(bad);
    EXPECT_EQ(bytes.size(), 4 + 8 + 12 + 8);
    EXPECT_EQ(bytes.mid(8, 4), sampleBytes({{nan}}).mid(8, 4));
    const QString line = QStringLiteral("Error ocurred while saving gap to bin file \"") + path +
                         QStringLiteral("\", gap value is NAN\r\n\r\n");
    EXPECT_EQ(s.programLog.text().count(line), 2);
}

// Nets of two nodes each (part 0 id 1, part 1 id 2); the gap file of net i holds the row
// "1 2 (i + 0.5)".
struct FolderScene : SampleScene {
    explicit FolderScene(int nets) : SampleScene(nets)
    {
        for (int i = 0; i < nets; ++i) {
            zlCalcNet* net = scene.netByIndex(i);
            for (int part = 0; part < 2; ++part) {
                zlNetNode n;
                n.partIndex = part;
                n.id = part + 1;
                net->appendNode(scene.nodes.append(n));
            }
        }
        QDir().mkpath(dir.filePath(QStringLiteral("gaps")));
        QDir().mkpath(dir.filePath(QStringLiteral("project")));
        scene.project.fasteningMapFile = dir.filePath(QStringLiteral("project/p_fastmap.dat"));
    }
    void gapFile(const QString& name, float gap)
    {
        zlTestGapBlock block;
        block.subArea = 0;
        block.part1 = 0;
        block.part2 = 1;
        zlTestGapRow row;
        row.id1 = 1;
        row.id2 = 2;
        row.gap = gap;
        block.rows = {row};
        zlWriteFileBytes(dir.filePath(QStringLiteral("gaps/") + name), zlGapNetText({block}));
    }
    float netGap(int i) const
    {
        const zlCalcNet* net = scene.netByIndex(i);
        return net->complexNodeCount()
                   ? scene.complexNodes.at(net->complexNodeIndexAt(0)).pairs.at(0).initialGap
                   : -1.0f;
    }
};

TEST(LoadGapFromTxt, ElevenNetsTakeTheirOwnFiles)
{
    FolderScene s(11);
    // "a_initgap10" comes first in name order and holds "initgap1" followed by a digit.
    s.gapFile(QStringLiteral("a_initgap10.dat"), 10.5f);
    for (int i = 0; i < 10; ++i)
        s.gapFile(QStringLiteral("b_initgap%1.dat").arg(i), static_cast<float>(i) + 0.5f);
    s.scene.calculationNeeded = false;
    ASSERT_EQ(s.scene.loadGapFromTxt(s.dir.filePath(QStringLiteral("gaps"))), 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(s.netGap(i), static_cast<float>(i) + 0.5f) << i;
    EXPECT_TRUE(s.scene.calculationNeeded);
    EXPECT_EQ(s.scene.project.initialGapFiles.value(1),
              s.dir.filePath(QStringLiteral("project/b_initgap1.dat")));
    EXPECT_EQ(zlReadFileBytes(s.scene.project.initialGapFiles.value(10)),
              zlReadFileBytes(s.dir.filePath(QStringLiteral("gaps/a_initgap10.dat"))));
}

TEST(LoadGapFromTxt, TooFewOrMissingFilesAndReaderCodes)
{
    {
        FolderScene s(3);
        s.gapFile(QStringLiteral("x_initgap0.dat"), 0.5f);
        s.gapFile(QStringLiteral("x_initgap1.dat"), 1.5f);
        s.gapFile(QStringLiteral("other.dat"), 1.5f);
        EXPECT_EQ(s.scene.loadGapFromTxt(s.dir.filePath(QStringLiteral("gaps"))), 5);
        EXPECT_EQ(s.netGap(0), -1.0f);
    }
    {
        // As many candidates as nets, none for net 2: nets 0 and 1 are loaded first.
        FolderScene s(3);
        s.gapFile(QStringLiteral("x_initgap0.dat"), 0.5f);
        s.gapFile(QStringLiteral("x_initgap1.dat"), 1.5f);
        s.gapFile(QStringLiteral("x_initgap3.dat"), 3.5f);
        EXPECT_EQ(s.scene.loadGapFromTxt(s.dir.filePath(QStringLiteral("gaps"))), 6);
        EXPECT_EQ(s.netGap(0), 0.5f);
        EXPECT_EQ(s.netGap(1), 1.5f);
    }
    {
        // A node id the net does not have: the reader's 7.
        FolderScene s(1);
        zlWriteFileBytes(s.dir.filePath(QStringLiteral("gaps/initgap0.dat")),
                         "SubAreaId 0\r\nPartId1 0\r\nPartId2 1\r\n1 9 0.5\r\n");
        EXPECT_EQ(s.scene.loadGapFromTxt(s.dir.filePath(QStringLiteral("gaps"))), 7);
    }
    {
        // A different file of that name in the project folder is not taken for the one read.
        FolderScene s(1);
        s.gapFile(QStringLiteral("initgap0.dat"), 0.5f);
        zlWriteFileBytes(s.dir.filePath(QStringLiteral("project/initgap0.dat")), "other");
        EXPECT_EQ(s.scene.loadGapFromTxt(s.dir.filePath(QStringLiteral("gaps"))), 0);
        EXPECT_EQ(s.scene.project.initialGapFiles.value(0),
                  s.dir.filePath(QStringLiteral("gaps/initgap0.dat")));
        EXPECT_EQ(zlReadFileBytes(s.dir.filePath(QStringLiteral("project/initgap0.dat"))),
                  QByteArray("other"));
    }
}

} // namespace
