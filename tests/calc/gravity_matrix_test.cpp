// Gravity matrix files and gravity lists: part names, node entries, log lines and failures.
#include "byte_builder.h"
#include "log_capture.h"
#include "scripted_host.h"
#include "test_files.h"

#include "calc/gravity_matrix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

namespace
{

// Two node entries: node 1 with one value, node 3 with three.
QByteArray gravityFile()
{
    // Layout: title, number of entries, two more integers that no test here looks at, then the
    // entries. An entry is its value count, its node number and that many floats, with the count
    // in front of the number.
    zlByteBuilder b;
    b.text("gravity title").i32(2).i32(17).i32(-4);
    b.i32(1).i32(1).f32(-0.5f);
    b.i32(3).i32(3).f32(1.25f).f32(2.5f).f32(-3.75f);
    return b.bytes();
}

class Gravity : public ::testing::Test
{
  protected:
    // Creates missing folders, since some names contain one ("g/list.txt"), and replaces a file of
    // the same name, which the tests that cut a file at each length rely on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        zlWriteFileBytes(path, bytes);
        return path;
    }
    QString log() const { return programLog.text(); }

    // Stands in for the model's lookup from part name to part index. -1 means that there is no
    // such part, as for "Tail" below.
    std::function<int(const QString&)> parts = [](const QString& name) {
        static const QMap<QString, int> known = {{"Skin", 0}, {"Wing", 1}, {"Rib", 2}};
        return known.value(name, -1);
    };

    QTemporaryDir m_dir;
    zlScriptedHost m_host;
    // Members are destroyed in reverse order, so the capture also ends first, while the folder and
    // the host still exist.
    zlLogCapture programLog; // last: started once the rest is built
};

} // namespace

// The name runs from "GravMatr" to the next "_" or ".", so "_3D_2" is no part of it. In the third
// case the folder contains "GravMatr" too, and the one in the file name counts. Without the
// prefix, or with nothing behind it, the name is empty.
TEST(GravityPartName, FromTheFileName)
{
    const QString cases[][2] = {
        {"GravMatrWing_3D_2.bnr", "Wing"},
        {"GravMatrWing.bnr", "Wing"},
        {"/data/GravMatrOld/GravMatrSkin_0.bnr", "Skin"},
        {"GravMatr_0.bnr", ""},
        {"Wing.bnr", ""},
        {"GravMatr", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zlGravityPartName(c[0]), c[1]) << c[0].toStdString();
}

TEST_F(Gravity, ReadsNodeEntriesWithPartAndForm)
{
    const QString wing3D = write("GravMatrWing_3D_2.bnr", gravityFile());
    const QString skin = write("GravMatrSkin.bnr", gravityFile());
    QVector<zlGravityMatrix> matrices(3); // emptied first
    // 0 and 2 are a half-open range of the list, so both files are read, and the matrices keep the
    // list's order.
    ASSERT_EQ(zlReadGravityMatrixFiles(zlOutsidePaths({wing3D, skin}), 0, 2, parts, matrices), 0);
    ASSERT_EQ(matrices.size(), 2);
    EXPECT_EQ(matrices[0].partIndex, 1);
    // Both files hold the same bytes: the form comes from "_3D" in the name alone.
    EXPECT_TRUE(matrices[0].is3D);
    EXPECT_EQ(matrices[1].partIndex, 0);
    EXPECT_FALSE(matrices[1].is3D);
    const QVector<zlGravityNodeForces>& nodes = matrices[0].nodes;
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].count, 1);
    EXPECT_EQ(nodes[0].nodeNumber, 1);
    EXPECT_EQ(nodes[0].values, (QVector<float>{-0.5f}));
    EXPECT_EQ(nodes[1].count, 3);
    EXPECT_EQ(nodes[1].nodeNumber, 3);
    EXPECT_EQ(nodes[1].values, (QVector<float>{1.25f, 2.5f, -3.75f}));

    const QString expected = "Started reading gravity matrix \"" + wing3D + "\" for part \"Wing\"\r\n\r\n" +
                             "Finished reading gravity matrix \"" + wing3D + "\" for part \"Wing\"\r\n\r\n" +
                             "Started reading gravity matrix \"" + skin + "\" for part \"Skin\"\r\n\r\n" +
                             "Finished reading gravity matrix \"" + skin + "\" for part \"Skin\"\r\n\r\n";
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(m_host.messages.isEmpty());
}

// Each case reads one good file and then fails on the second position. The status is 1, and the
// matrix already read remains, so a caller must go by the status and not by whether the list is
// empty.
TEST_F(Gravity, FailuresKeepWhatWasRead)
{
    const QString good = write("GravMatrWing_0.bnr", gravityFile());
    const QString plain = write("GravMatrWing_0.dat", gravityFile());
    const QString stranger = write("GravMatrTail_0.bnr", gravityFile());
    struct Case {
        QStringList list;
        // One past the last position to read. In the third case it exceeds the list of one file,
        // which is refused like a missing file.
        int end;
        bool warned;
    } cases[] = {
        {{good, plain}, 2, false},                                // no ".bnr"
        {{good, m_dir.filePath("GravMatrWing_9.bnr")}, 2, false}, // not readable
        {{good}, 2, false},                                       // past the list
        {{good, stranger}, 2, true},                              // no such part
    };
    for (const Case& c : cases) {
        m_host.messages.clear();
        QVector<zlGravityMatrix> matrices;
        EXPECT_EQ(zlReadGravityMatrixFiles(zlOutsidePaths(c.list), 0, c.end, parts, matrices), 1);
        EXPECT_EQ(matrices.size(), 1) << "the first file stays";
        // Only the unknown part is shown to the user; the other failures are reported by the
        // status alone.
        if (c.warned) {
            ASSERT_EQ(m_host.messages.size(), 1);
            EXPECT_EQ(m_host.messages[0].title, "Error");
            EXPECT_EQ(m_host.messages[0].text, "Problems with gravity matrices: no such part in the model");
        } else {
            EXPECT_TRUE(m_host.messages.isEmpty());
        }
    }
}

// A file broken off in the middle leaves no half-filled matrix behind, unlike the complete files
// before a failure in the test above. The full length is left out because it reads well.
TEST_F(Gravity, FileCutAtEveryLengthIsRefused)
{
    const QByteArray full = gravityFile();
    for (int length = 0; length < full.size(); ++length) {
        const QString path = write("GravMatrWing.bnr", full.left(length));
        QVector<zlGravityMatrix> matrices;
        EXPECT_EQ(zlReadGravityMatrixFiles(zlOutsidePaths({path}), 0, 1, parts, matrices), 1) << length;
        EXPECT_TRUE(matrices.empty());
    }
}

TEST_F(Gravity, CountsBeyondTheFileAreRefused)
{
    // An entry count or a value count far beyond the bytes held.
    const QByteArray entries =
        zlByteBuilder().text("t").i32(1 << 30).i32(0).i32(0).i32(1).i32(1).f32(1).bytes();
    // 1 << 29 floats are 2^31 bytes, one more than a signed 32-bit integer can hold. The count
    // therefore has to be checked against the bytes left before it is multiplied or used to
    // reserve memory.
    const QByteArray values =
        zlByteBuilder().text("t").i32(1).i32(0).i32(0).i32(1 << 29).i32(1).f32(1).bytes();
    // A negative count passes a check that looks just for too large values, so it needs its own
    // refusal.
    const QByteArray negative = zlByteBuilder().text("t").i32(1).i32(0).i32(0).i32(-1).i32(1).bytes();
    for (const QByteArray& bytes : {entries, values, negative}) {
        QVector<zlGravityMatrix> matrices;
        EXPECT_EQ(zlReadGravityMatrixFiles(zlOutsidePaths({write("GravMatrWing.bnr", bytes)}), 0, 1, parts,
                                           matrices),
                  1);
    }
}

namespace
{

// Records the files each net is given; the answer of the reader is set per net.
struct NetRecorder {
    // A net that was never read has no key, so the size of this map is the number of nets read.
    QMap<int, QStringList> given;
    // Nets without an entry answer 0, which means success.
    QMap<int, int> answers;
    zlGravityTarget target(int nets, int movableParts)
    {
        zlGravityTarget t;
        t.netCount = nets;
        t.movablePartCount = movableParts;
        // The lambda holds a pointer to this recorder, so the recorder must outlive the target and
        // stay where it is.
        t.readNet = [this](int net, const QStringList& files) {
            given[net] = files;
            return answers.value(net, 0);
        };
        return t;
    }
};

} // namespace

TEST_F(Gravity, ListGivesEveryNetItsFiles)
{
    // Mixed blanks and tabs, both kinds of line end, a blank line and an unknown line are all
    // accepted.
    const QString list = write("g/list.txt", "Direction = 0 \t0  -1\r\n"
                                             "Value = 9.81\r\n"
                                             "GravityMatrix =GravMatrSkin_0.bnr\r\n"
                                             "\r\n"
                                             "GravityMatrix =GravMatrWing_0.bnr\n"
                                             "ignored line\n");
    NetRecorder nets;
    // The result is the direction times the value: (0, 0, -1) * 9.81. File names are completed
    // with the folder of the list.
    const zlV3d g = zlLoadGravityList(zlOutsidePath(list), nets.target(1, 2));
    EXPECT_EQ(g.x, 0.0f);
    EXPECT_EQ(g.y, 0.0f);
    EXPECT_EQ(g.z, -9.81f);
    const QString folder = m_dir.filePath("g");
    // Checked before given[0] is used, because operator[] of a QMap inserts a missing key.
    ASSERT_EQ(nets.given.size(), 1);
    EXPECT_EQ(nets.given[0], QStringList({folder + "/GravMatrSkin_0.bnr", folder + "/GravMatrWing_0.bnr"}));
    EXPECT_EQ(log(), "");
}

TEST_F(Gravity, ListNetIndexFromTheName)
{
    // The integer after the last "_"; no "_" or no number counts as net 0; a later "Value" wins.
    const QString list = write("n.txt", "GravityMatrix =GravMatrA_2.bnr\n"
                                        "GravityMatrix =GravMatrB.bnr\n"
                                        "GravityMatrix =GravMatrC_x.bnr\n"
                                        "GravityMatrix = GravMatrD_1.bnr\n"
                                        "Value = 1\nValue = 2\n"
                                        "Direction = 1 2 3 4\n");
    NetRecorder nets;
    // The later value 2 is applied to the first three numbers of the direction, and the fourth is
    // ignored: (1, 2, 3) * 2 = (2, 4, 6).
    const zlV3d g = zlLoadGravityList(zlOutsidePath(list), nets.target(3, 1));
    EXPECT_EQ(g.x, 2.0f);
    EXPECT_EQ(g.y, 4.0f);
    EXPECT_EQ(g.z, 6.0f);
    const QString f = m_dir.path() + "/";
    // Files of one net keep the order of the list, even with a file of another net before them.
    EXPECT_EQ(nets.given[0], QStringList({f + "GravMatrB.bnr", f + "GravMatrC_x.bnr"}));
    EXPECT_EQ(nets.given[1], QStringList({f + " GravMatrD_1.bnr"}))
        << "the blank after '=' is part of the name";
    EXPECT_EQ(nets.given[2], QStringList({f + "GravMatrA_2.bnr"}));
}

// Any failure gives the zero vector; the log and the number of nets read tell how far it got. File
// type, net index and number of files are checked before the first net is read, so a bad index 5
// also keeps net 0 from being read. A missing value is noticed after the reading, hence one net
// read in the last case.
TEST_F(Gravity, ListFailures)
{
    struct Case {
        const char* text;
        int nets;
        // In the fourth logged case net 1 answers 1, so both nets have been asked by then.
        QMap<int, int> answers;
        QString logged;
        int netsRead;
    } cases[] = {
        {"Value = 9.81\nGravityMatrix =GravMatrW_0.bnr\n", 1, {}, "", 1}, // no direction: zero
        {"Direction = 0 0\nValue = 1\nGravityMatrix =GravMatrW_0.bnr\n", 1, {}, "", 0},
        {"Direction = 0 0 1\nValue = 1\nGravityMatrix =GravMatrW_0.dat\n",
         1,
         {},
         "Error loading gravity file: file type must be bnr\r\n\r\n",
         0},
        {"Direction = 0 0 1\nValue = 1\nGravityMatrix =GravMatrW_1.bnr\n",
         2,
         {},
         "Error loading gravity file: numMatr = 0, netMatr = 1\r\n\r\n",
         0},
        {"Direction = 0 0 1\nValue = 1\nGravityMatrix =GravMatrW_0.bnr\nGravityMatrix =GravMatrW_1.bnr\n",
         2,
         {{1, 1}},
         "Error loading gravity file: net index = 1, file number = 2\r\n\r\n",
         2},
        {"Direction = 0 0 1\nValue = 1\nGravityMatrix =GravMatrW_0.bnr\nGravityMatrix =GravMatrW_5.bnr\n",
         2,
         {},
         "Error loading gravity file: net index = 5, numNets = 2\r\n\r\n",
         0},
        {"Direction = 0 0 1\nValue = 1\nGravityMatrix =GravMatrW_-1.bnr\n",
         2,
         {},
         "Error loading gravity file: net index = -1, numNets = 2\r\n\r\n",
         0},
        {"Direction = 0 0 1\nGravityMatrix =GravMatrW_0.bnr\n",
         1,
         {},
         "Error loading gravity file: no gravity value\r\n\r\n",
         1},
    };
    int k = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("f%1.txt").arg(k++);
        // The log is compared as a whole, so text from the case before must go.
        programLog.clear();
        NetRecorder nets;
        nets.answers = c.answers;
        const zlV3d g = zlLoadGravityList(zlOutsidePath(write(name, c.text)), nets.target(c.nets, 1));
        EXPECT_EQ(g.x, 0.0f) << c.text;
        EXPECT_EQ(g.y, 0.0f) << c.text;
        EXPECT_EQ(g.z, 0.0f) << c.text;
        EXPECT_EQ(log(), c.logged) << c.text;
        EXPECT_EQ(nets.given.size(), c.netsRead) << c.text;
    }
    NetRecorder nets;
    const zlV3d g = zlLoadGravityList(zlOutsidePath(m_dir.filePath("none.txt")), nets.target(1, 1));
    EXPECT_EQ(g.z, 0.0f);
}

TEST_F(Gravity, ListWithMatrixFilesReadThroughTheNets)
{
    // The gravity matrices of a list file read for real, with the net's reader.
    write("m/GravMatrWing_0.bnr", gravityFile());
    write("m/GravMatrSkin_0.bnr", gravityFile());
    const QString list = write("m/list.txt", "Direction = 1 0 0\nValue = 2\n"
                                             "GravityMatrix =GravMatrWing_0.bnr\n"
                                             "GravityMatrix =GravMatrSkin_0.bnr\n");
    QVector<zlGravityMatrix> net0;
    zlGravityTarget target;
    target.netCount = 1;
    target.movablePartCount = 2;
    // Ignores the net index, as there is just one net, and passes the reader's status on, which
    // the list takes as the net's answer.
    target.readNet = [&](int, const QStringList& files) {
        return zlReadGravityMatrixFiles(zlOutsidePaths(files), 0, files.size(), parts, net0);
    };
    const zlV3d g = zlLoadGravityList(zlOutsidePath(list), target);
    EXPECT_EQ(g.x, 2.0f);
    ASSERT_EQ(net0.size(), 2);
    // Wing comes first because the list names it first, not because of its part index.
    EXPECT_EQ(net0[0].partIndex, 1);
    EXPECT_EQ(net0[1].partIndex, 0);
}

TEST_F(Gravity, ListCutAtEveryLengthReadsWithoutFault)
{
    // Every cut reads without a fault and gives either nothing or the full vector: a list that
    // ends after its "Value" line names no net and is complete.
    const QByteArray full = "Direction = 0 0 -1\r\nValue = 2\r\nGravityMatrix =GravMatrW_0.bnr\r\n";
    // The longest cut ends in ".bn". Two bytes less than the full size would already leave a
    // complete ".bnr" name, and the net would be read. A cut inside that line names a file of the
    // wrong type and gives zero; a cut right after "Value = 2" gives -2.
    for (int length = 0; length < full.size() - 2; ++length) {
        NetRecorder nets;
        const zlV3d g =
            zlLoadGravityList(zlOutsidePath(write("cut.txt", full.left(length))), nets.target(1, 1));
        EXPECT_TRUE(g.z == 0.0f || g.z == -2.0f) << length;
        EXPECT_TRUE(nets.given.isEmpty()) << length;
    }
    NetRecorder nets;
    EXPECT_EQ(zlLoadGravityList(zlOutsidePath(write("whole.txt", full)), nets.target(1, 1)).z, -2.0f);
}
