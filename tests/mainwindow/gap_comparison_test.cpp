// The gap comparison on the generated 3 x 3 example (nine complex nodes of one pair each): the
// numbers of one file pair worked out by hand, and the log blocks of folders of sample files with
// constant gaps, byte for byte.
#include "example_scene.h"
#include "qt_print.h"
#include "test_files.h"

#include "foundation/outside_path.h"
#include "mainwindow/gap_comparison.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace
{

TEST(GapComparisonNumbers, PairsByHand)
{
    const struct {
        QVector<QVector<float>> a;
        QVector<QVector<float>> b;
        int count;
        QString numbers;
    } cases[] = {
        // N = 1: sqrt(4) / (1 + 1) = 1, the largest difference 2.
        {{{3}}, {{1}}, 1, "1  2  2    2  3  1  3  1"},
        {{{1, 2}, {3}}, {{1, 2}, {3}}, 3, "0  0  0    0  3  3  1  1"},
        // Lists pair up to the shorter one: (4, 1) and (0, 0); sqrt(9) / 3 = 1.
        {{{4, 9}, {0}}, {{1}, {0, 7}}, 2, "1  3  3    0  4  1  0  0"},
    };
    for (const auto& c : cases) {
        const zlGapComparisonStats s = zlCompareGapSamples(c.a, c.b);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(zlGapComparisonNumbers(s), c.numbers);
    }
}

class GapComparison : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 3;
        ASSERT_TRUE(p.open(o));
        p.scene->initialGaps(shape);
        ASSERT_EQ(shape.size(), 9);
        for (const auto& node : shape)
            ASSERT_EQ(node.size(), 1);
        log = p.path("gaps_comparison_log.txt");
    }
    // A sample file in the folder with every gap set to value.
    void sample(const QString& folder, const QString& name, float value)
    {
        QDir().mkpath(p.path(folder));
        zlGapSample s = shape;
        for (auto& node : s)
            node.fill(value);
        p.scene->setInitialGaps(s);
        ASSERT_TRUE(p.scene->saveRandomGapToBinFile(zlOutsidePath(p.path(folder) + "/" + name), true));
    }
    QString logText() const
    {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QString header(const QString& first, const QString& second) const
    {
        return "New comparison:\r\n" + p.path(first) + "\r\n" + p.path(second) +
               "\r\nFileName  L2_norm  Linf_norm  DeltaMax  DeltaMin  Max1  Max2  Min1  Min2\r\n";
    }
    int compare(const QString& first, const QString& second)
    {
        return zlCompareGapFolders(*p.scene, p.path(first), p.path(second), log);
    }

    zlExampleScene p;
    zlGapSample shape;
    QString log;
};

TEST_F(GapComparison, FolderPairsReferenceModeAndAppending)
{
    sample("one", "s1.bin", 0.5f);
    sample("one", "S2.bin", 0.25f);
    sample("two", "r1.bin", 0.5f);
    sample("two", "r2.bin", 0.75f);
    sample("ref", "ref.bin", 0.5f);
    EXPECT_EQ(compare("one", "two"), zlGAP_COMPARISON_DONE);
    // s1 against r1: identical. S2 against r2: nine differences of 0.5, sqrt(9 * 0.25) / 10.
    const QString block1 = header("one", "two") + "s1.bin  0  0  0    0  0.5  0.5  0.5  0.5\r\n" +
                           "S2.bin  0.15  0.5  0.5    0.5  0.25  0.75  0.25  0.75\r\n" +
                           "Summary:\r\n0.15  0.5  0.5    0.5  0.5  0.75  0.25  0.5\r\n\r\n";
    EXPECT_EQ(logText(), block1);
    // Every file against the one reference: sqrt(9 * 0.0625) / 10 for S2.
    EXPECT_EQ(compare("one", "ref"), zlGAP_COMPARISON_DONE);
    const QString block2 = header("one", "ref") + "s1.bin  0  0  0    0  0.5  0.5  0.5  0.5\r\n" +
                           "S2.bin  0.075  0.25  0.25    0.25  0.25  0.5  0.25  0.5\r\n" +
                           "Summary:\r\n0.075  0.25  0.25    0.25  0.5  0.5  0.25  0.5\r\n\r\n";
    EXPECT_EQ(logText(), block1 + block2);
    EXPECT_EQ(p.host.progressCalls.first(), qMakePair(int(zlPROGRESS_START), 0));
    EXPECT_EQ(p.host.progressCalls.last().first, int(zlPROGRESS_STOP));
}

TEST_F(GapComparison, DifferentCountsAndUnreadableSamples)
{
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        sample("three", name, 0.5f);
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin"})
        sample("four", name, 0.5f);
    EXPECT_EQ(compare("three", "four"), zlGAP_COMPARISON_COUNTS_DIFFER);
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).title + " / " + p.host.messages.at(0).text,
              "Warning / Different number of gaps in two folders");
    EXPECT_FALSE(QFile::exists(log));
    // A sample that does not read ends the block after the lines before it, without a summary.
    zlWriteFileBytes(p.path("four/b.bin"), QByteArray("junk"));
    QFile::remove(p.path("four/d.bin"));
    p.host.progressCalls.clear();
    p.host.messages.clear();
    EXPECT_EQ(compare("three", "four"), zlGAP_COMPARISON_UNREADABLE);
    EXPECT_EQ(logText(), header("three", "four") + "a.bin  0  0  0    0  0.5  0.5  0.5  0.5\r\n");
    EXPECT_EQ(p.host.progressCalls.last().first, int(zlPROGRESS_STOP));
    // The box says where the comparison ended, why (in the reader's words) and what the log holds.
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).title, "Compare gaps");
    const QString ended = p.host.messages.at(0).text;
    const QString head = "The comparison ended after 1 of 3 samples: \"" + p.path("four/b.bin") +
                         "\" cannot be read as a gap sample of the project: ";
    const QString tail = "\r\nThe samples compared are in \"" + log + "\"";
    EXPECT_TRUE(ended.startsWith(head) && ended.endsWith(tail) && ended.size() > head.size() + tail.size())
        << qPrintable(ended);
    // Ended at the first sample, it compared nothing and names no log.
    zlWriteFileBytes(p.path("three/a.bin"), QByteArray("junk"));
    EXPECT_EQ(compare("three", "four"), zlGAP_COMPARISON_UNREADABLE);
    ASSERT_EQ(p.host.messages.size(), 2);
    const QString first = "The gaps are not compared: \"" + p.path("three/a.bin") +
                          "\" cannot be read as a gap sample of the project: ";
    EXPECT_TRUE(p.host.messages.at(1).text.startsWith(first) &&
                !p.host.messages.at(1).text.contains("\r\n") &&
                p.host.messages.at(1).text.size() > first.size())
        << qPrintable(p.host.messages.at(1).text);
}

// A folder that holds no sample compares nothing and says so, whichever of the two it is.
TEST_F(GapComparison, AFolderOfNoSampleIsTold)
{
    sample("one", "s1.bin", 0.5f);
    QDir().mkpath(p.path("empty"));
    for (const auto& pair : {std::make_pair("empty", "one"), std::make_pair("one", "empty")}) {
        SCOPED_TRACE(pair.first);
        p.host.messages.clear();
        EXPECT_EQ(compare(pair.first, pair.second), zlGAP_COMPARISON_UNREADABLE);
        ASSERT_EQ(p.host.messages.size(), 1);
        EXPECT_EQ(p.host.messages.at(0).title + " / " + p.host.messages.at(0).text,
                  "Compare gaps / No gap sample read from \"" + p.path("empty") + "\"");
    }
    EXPECT_FALSE(QFile::exists(log));
}

// A log that cannot be written (a folder stands at its name): the comparison says so in a box
// that names the log and why, and does not report itself done.
TEST_F(GapComparison, ALogNotWrittenIsNamedInABox)
{
    sample("one", "s1.bin", 0.5f);
    sample("two", "r1.bin", 0.5f);
    ASSERT_TRUE(QDir().mkpath(log));
    EXPECT_EQ(compare("one", "two"), zlGAP_COMPARISON_UNWRITTEN);
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.at(0).title, "Compare gaps");
    const QString text = p.host.messages.at(0).text;
    EXPECT_TRUE(text.startsWith("The comparison of \"" + p.path("one") + "\" and \"" + p.path("two") +
                                "\" is not written whole into \"" + log +
                                "\"\n\nThese files could not be written:\n\"" + log + "\": "))
        << qPrintable(text);
    EXPECT_EQ(p.host.messageKinds.value(0), int(zlMESSAGE_WARNING));
}

// A link a colleague put at a sample's name in the project, to a sample of another folder, is not
// followed: the block ends at it as at a sample that does not read.
TEST_F(GapComparison, ALinkAtASampleOfTheProjectIsNotFollowed)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const char* name : {"a.bin", "b.bin"})
        sample("one", name, 0.5f);
    sample("two", "a.bin", 0.5f);
    ASSERT_TRUE(p.scene->saveRandomGapToBinFile(zlOutsidePath(other.filePath("b.bin")), true));
    ASSERT_EQ(::symlink(QFile::encodeName(other.filePath("b.bin")).constData(),
                        QFile::encodeName(p.path("two/b.bin")).constData()),
              0);
    EXPECT_EQ(compare("one", "two"), zlGAP_COMPARISON_UNREADABLE);
    EXPECT_EQ(logText(), header("one", "two") + "a.bin  0  0  0    0  0.5  0.5  0.5  0.5\r\n");
}

} // namespace
