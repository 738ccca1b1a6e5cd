// The project file: malformed files, the reader's edge cases, the writer's bytes and projects
// written and read back.
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "scene/saved_names.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Two parts in one sub-area, absolute, one net: everything a file needs before its net blocks.
const QByteArray kHead = "NumParts = 2, 5550000\r\n"
                         "A a.stl\r\n"
                         "B b.stl\r\n"
                         "\r\n"
                         "AssemblyNumber = 0\r\n"
                         "SubAreaNumber = 1\r\n"
                         "S\r\n"
                         "NumPartsInSubArea = 2\r\n"
                         "A, B, \r\n"
                         "DispCalc = Absolute\r\n"
                         "NetNumber = 1\r\n";
// The reader is expected to give exact line numbers in its reasons, so the lines of these three
// blocks count: 11 in the head, 5 here and 3 in the trailer. A line added to one of them moves the
// numbers that DamagedNumbersAreRefusedWithTheLineAndTheField expects. Other tests cut or replace
// parts of this text by searching for it, for instance "NumMatrices = 2", and QByteArray::replace
// leaves the text as it is when it finds nothing.
const QByteArray kNet = "CalcNetStructure = n.txt\r\n"
                        "NumMatrices = 2\r\n"
                        "RigidityMatrix1 = ra.bnr\r\n"
                        "RigidityMatrix2 = rb.bnr\r\n"
                        "InitialGap = g.dat\r\n";
// The tolerances must stay last and end in a one-digit number: a test drops the last 4 bytes, a
// blank, "1" and the line end, to get a file that stops inside the line "QuadTolerance = 10 10".
const QByteArray kTrailer = "FasteningMap = m.dat\r\n"
                            "FixtureInstalled = f.dat\r\n"
                            "QuadTolerance = 10 10 1\r\n";

// Each test gets its own folder, host and scene. Most tests put bytes together from the blocks
// above, pass them to read() and look at the scene it leaves. Only the project file has to exist:
// the matrix, gap and part files it names are not written by these tests, because readProjectFile
// is checked for the names it takes and not for what the named files hold.
class ProjectFile : public ::testing::Test
{
  protected:
    // A fatal failure here keeps the test body from running. Without a folder dir.path() would be
    // empty and path("p.zlt") would give "/p.zlt", at the root of the disk.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The folder and the name are joined by a plain "/", with no cleaning of the result, because
    // the tests compare these strings character by character with the paths the reader builds.
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Writes the bytes as a project file and reads it into a new scene.
    int read(const QByteArray& bytes, const QString& name = QStringLiteral("p.zlt"))
    {
        zlWriteFileBytes(path(name), bytes);
        // A new scene for each read keeps values of an earlier file, such as tolerances or fixed
        // parts, out of the next result. The old scene is deleted here, so references and group
        // pointers taken from it must not be used after another read().
        scene = std::make_unique<zlNetScene>();
        // Cleared after the scene is built, so that only what the read itself causes is left in
        // the list. The error logs are not cleared here; a test that reads in a loop and checks
        // them clears them itself.
        host.calculateStates.clear();
        return scene->readProjectFile(path(name));
    }

    // Members are destroyed from the last to the first: the scene goes while the host and the
    // folder still exist, and the folder with its files goes last. Keep this order when adding
    // members.
    QTemporaryDir dir;
    zlScriptedHost host;
    std::unique_ptr<zlNetScene> scene;
};

TEST_F(ProjectFile, WellFormedFileReads)
{
    // A fatal check, because a refused file may leave the scene half filled and the checks below
    // would then only add noise.
    ASSERT_EQ(read(kHead + kNet + kTrailer), 0);
    const zlProjectDescription& d = scene->project;
    EXPECT_EQ(d.partCount, 2);
    EXPECT_EQ(d.partNames[0], "A");
    EXPECT_EQ(d.partPaths[1], path("b.stl"));
    EXPECT_TRUE(d.absoluteDisplacements);
    EXPECT_EQ(d.netCount, 1);
    EXPECT_EQ(d.netStructureFiles, QStringList({path("n.txt")}));
    // The matrix files of all nets lie in one flat list, net after net. netMatrixCounts tells how
    // many belong to each net, here 2 for the only one.
    EXPECT_EQ(d.rigidityMatrixFiles, QStringList({path("ra.bnr"), path("rb.bnr")}));
    EXPECT_EQ(d.initialGapFiles, QStringList({path("g.dat")}));
    EXPECT_EQ(d.fasteningMapFile, path("m.dat"));
    EXPECT_EQ(d.fixtureInstalledFile, path("f.dat"));
    // A trailer key that the file does not hold leaves its name empty and is no error.
    EXPECT_EQ(d.fastenerHoleLinksFile, QString());
    EXPECT_EQ(scene->netMatrixCounts, QVector<int>({2}));
    // The groups stand in the order parts, assemblies, sub-areas: 2 parts + 0 assemblies + 1
    // sub-area = 3, so the sub-area is group 2. The size is checked fatally because at() needs a
    // valid index. The subAreas of a part hold such positions in the groups list, hence {2} and
    // not the sub-area's own number 0.
    ASSERT_EQ(scene->groups.size(), 3);
    EXPECT_EQ(scene->groups.at(2)->kind, zlGROUP_SUBAREA);
    EXPECT_EQ(scene->groups.at(2)->members, QVector<int>({0, 1}));
    EXPECT_EQ(scene->groups.at(0)->subAreas, QVector<int>({2}));
    EXPECT_EQ(scene->groups.at(1)->subAreas, QVector<int>({2}));
    EXPECT_TRUE(host.errorLogs.isEmpty());
}

// Every malformed file: its status, no "Error log" box, a reason, and that the project file is the
// one the status text names.
TEST_F(ProjectFile, MalformedFiles)
{
    // The status tells three kinds of failure apart: 1 for a file without a single word, 3 for a
    // net block that ends properly but names fewer matrices than NumMatrices counts, and 4 for a
    // wrong word, a wrong number or an early end.
    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
    };
    // A good beginning up to the assembly count, so that the cases built on it fail at the
    // sub-areas and not before.
    const QByteArray assemblies = "NumParts = 2\r\nA a.stl\r\nB b.stl\r\nAssemblyNumber = 0\r\n";
    // The head cut just before DispCalc. Each case adds its own continuation, which makes the
    // first wrong word the one the case is named after.
    const QByteArray noDisp = kHead.left(kHead.indexOf("DispCalc"));
    const Case cases[] = {
        {"only separators", " ,=\r\n\t", 1},
        {"first token not NumParts", "Parts = 2\r\n" + kHead.mid(kHead.indexOf("A a.stl")), 4},
        {"more than 50 parts", "NumParts = 51\r\n", 4},
        {"negative part count", "NumParts = -1\r\nAssemblyNumber = 0\r\n", 4},
        {"file ends inside the part lines", "NumParts = 2\r\nA a.stl\r\nB", 4},
        {"no AssemblyNumber", "NumParts = 1\r\nA a.stl\r\nSubAreaNumber = 0\r\n", 4},
        {"negative assembly count", "NumParts = 1\r\nA a.stl\r\nAssemblyNumber = -2\r\n", 4},
        {"assembly without NumPartsInAssembly",
         "NumParts = 2\r\nA a.stl\r\nB b.stl\r\nAssemblyNumber = 1\r\nAs\r\nNumParts = 2\r\nA, B\r\n", 4},
        {"assembly members past the end",
         "NumParts = 1\r\nA a.stl\r\nAssemblyNumber = 1\r\nAs\r\nNumPartsInAssembly = 3\r\nA", 4},
        {"no SubAreaNumber", assemblies + "DispCalc = Absolute\r\n", 4},
        {"sub-area without NumPartsInSubArea", assemblies + "SubAreaNumber = 1\r\nS\r\nMembers = 1\r\nA\r\n",
         4},
        {"no DispCalc", noDisp + "NetNumber = 1\r\n", 4},
        {"DispCalc neither Absolute nor Relative", noDisp + "DispCalc = Both\r\nNetNumber = 1\r\n", 4},
        {"no NetNumber", noDisp + "DispCalc = Absolute\r\nNets = 1\r\n", 4},
        {"NetNumber 0", noDisp + "DispCalc = Absolute\r\nNetNumber = 0\r\n" + kTrailer, 4},
        {"net without CalcNetStructure",
         kHead + "NetStructure = n.txt\r\n" + kNet.mid(kNet.indexOf("NumMatrices")), 4},
        {"negative NumMatrices",
         kHead + "CalcNetStructure = n.txt\r\nNumMatrices = -1\r\nInitialGap = g.dat\r\n", 4},
        {"more fixed parts than matrices",
         kHead +
             "CalcNetStructure = n.txt\r\nNumMatrices = 1\r\nRigidityMatrix1 = FixedPartA\r\n"
             "RigidityMatrix2 = FixedPartB\r\nInitialGap = g.dat\r\n" +
             kTrailer,
         4},
        {"a huge NumMatrices",
         kHead +
             "CalcNetStructure = n.txt\r\nNumMatrices = 2000000000\r\nRigidityMatrix1 = ra.bnr\r\nInitialGap "
             "= g.dat\r\n" +
             kTrailer,
         3},
        {"unknown key among the matrices",
         kHead + "CalcNetStructure = n.txt\r\nNumMatrices = 2\r\nRigidityMatrix1 = ra.bnr\r\nStiffMatrix2 = "
                 "rb.bnr\r\n",
         4},
        {"no InitialGap after the matrices",
         kHead + "CalcNetStructure = n.txt\r\nNumMatrices = 1\r\nRigidityMatrix1 = ra.bnr\r\nGap = g.dat\r\n",
         4},
        {"file ends inside the matrices",
         kHead + "CalcNetStructure = n.txt\r\nNumMatrices = 2\r\nRigidityMatrix1", 4},
        {"file ends after a trailer key", kHead + kNet + "FasteningMap", 4},
        {"fewer matrix files than counted",
         kHead +
             "CalcNetStructure = n.txt\r\nNumMatrices = 3\r\nRigidityMatrix1 = ra.bnr\r\nInitialGap = "
             "g.dat\r\n" +
             kTrailer,
         3},
    };
    // In the loop a stale result could hide a failure, so both the error logs and the registered
    // file name are reset before each read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.errorLogs.clear();
        // A wrong name is registered first: if a refusal did not register the project file, the
        // status text would end with "other" and the last check of the loop would fail.
        zlSetErrorFileName(QStringLiteral("other"));
        EXPECT_EQ(read(c.bytes), c.status);
        // No box: the reason is registered for the message of the open.
        EXPECT_TRUE(host.errorLogs.isEmpty());
        // Three forms are accepted: the early end with the file's name, a reason that begins with
        // the line, and the words for an empty file. The exact words of some of them are checked
        // in MalformedFileReasons.
        const QString reason = zlErrorReason();
        EXPECT_TRUE(reason == "\"" + path("p.zlt") + "\": the file ends too early" ||
                    reason.startsWith("line ") || reason == "the file is empty")
            << qPrintable(reason);
        // zlErrorText gets only the status, so the name in its text can come only from what the
        // read registered.
        EXPECT_TRUE(zlErrorText(c.status).endsWith(" \"" + path("p.zlt") + "\""))
            << qPrintable(zlErrorText(c.status));
    }
}

// The reason says where the reading stopped: the word (counted from 1) that is wrong, or the end.
TEST_F(ProjectFile, MalformedFileReasons)
{
    const struct {
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"Parts = 2\r\n", "line 1 of @: wrong or unexpected \"Parts\" at word 1"},
        {"NumParts = 1\r\nA a.stl\r\nSubAreaNumber = 0\r\n",
         "line 3 of @: wrong or unexpected \"SubAreaNumber\" at word 5"},
        {"NumParts = 2\r\nA a.stl\r\nB\r\n", "@: the file ends too early"},
        {"NumParts = 2\r\nA a.stl\r\nB", "line 3 of @: it has no line end: the file ends inside it"},
        {"NumParts = 51\r\n", "line 1 of @, field NumParts: 51 is not within 0 to 50"},
        {"NumParts = x\r\n", "line 1 of @, field NumParts: \"x\" is not a whole number"},
        {"   \r\n", "the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The status is only checked to be a failure because it differs between the cases: the
        // blank file gives 1, the others 4.
        EXPECT_NE(read(c.bytes), 0);
        EXPECT_EQ(zlErrorReason(), QString(c.reason).replace('@', "\"" + path("p.zlt") + "\""));
        EXPECT_EQ(zlErrorFileName(), path("p.zlt"));
    }
}

// Numbers that are not finite, beyond their type or no numbers refuse the file with their line and
// field (lines 1 to 11 the head, 12 to 16 the net, 17 to 19 the trailer).
TEST_F(ProjectFile, DamagedNumbersAreRefusedWithTheLineAndTheField)
{
    const struct {
        QByteArray bytes;
        const char* reason; // "@" for the file's name
    } cases[] = {
        {kHead + kNet + "FasteningMap = m.dat\r\nFixtureInstalled = f.dat\r\nQuadTolerance = nan 10 1\r\n",
         "line 19 of @, field QuadTolerance: \"nan\" is not a finite number"},
        {kHead + kNet + "FasteningMap = m.dat\r\nFixtureInstalled = f.dat\r\nQuadTolerance = 10 inf 1\r\n",
         "line 19 of @, field QuadTolerance: \"inf\" is not a finite number"},
        {kHead + kNet + "FasteningMap = m.dat\r\nFixtureInstalled = f.dat\r\nQuadTolerance = 10 10 1e999\r\n",
         "line 19 of @, field QuadTolerance: \"1e999\" is beyond the range of a float"},
        {kHead + kNet + kTrailer + "Stiffness = nan\r\n",
         "line 20 of @, field Stiffness: \"nan\" is not a finite number"},
        {kHead + QByteArray(kNet).replace("NumMatrices = 2", "NumMatrices = x") + kTrailer,
         "line 13 of @, field NumMatrices: \"x\" is not a whole number"},
        {QByteArray(kHead).replace("NetNumber = 1", "NetNumber = 1e3") + kNet + kTrailer,
         "line 11 of @, field NetNumber: \"1e3\" is not a whole number"},
        {kHead + kNet + kTrailer.left(kTrailer.size() - 4),
         "line 19 of @: it has no line end: the file ends inside it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // All these cases give 4, the numbers beyond their range and the line cut at its end
        // included. A value that is no number is therefore refused and not read as 0.
        EXPECT_EQ(read(c.bytes), 4);
        EXPECT_EQ(zlErrorFileName(), path("p.zlt"));
        EXPECT_EQ(zlErrorReason(), QString::fromLatin1(c.reason).replace('@', "\"" + path("p.zlt") + "\""));
    }
    // A key after the first tolerance is no tolerance: y and z keep 10 and 1, and the key is read.
    ASSERT_EQ(read(kHead + kNet + "FasteningMap = m.dat\r\nQuadTolerance = 2.5\r\nStiffness = 12.5\r\n"), 0);
    // The word Stiffness ends the tolerances, whereas "nan" and "inf" in the cases above are
    // refused as damaged numbers. This file has no FixtureInstalled line either and is still
    // accepted.
    EXPECT_EQ(scene->quadTolerance[0], 2.5f);
    EXPECT_EQ(scene->quadTolerance[1], 10.0f);
    EXPECT_EQ(scene->quadTolerance[2], 1.0f);
    EXPECT_EQ(scene->stiffness, 12.5f);
}

TEST_F(ProjectFile, MissingFileIsStatusOne)
{
    // The scene is made by hand because read() would first write the file that has to be missing.
    scene = std::make_unique<zlNetScene>();
    // A file that cannot be opened shares status 1 with a file without words, so the status alone
    // does not tell them apart.
    EXPECT_EQ(scene->readProjectFile(path("none.zlt")), 1);
    EXPECT_EQ(zlErrorText(1), "Cannot open file \"" + path("none.zlt") + "\"");
    EXPECT_TRUE(host.errorLogs.isEmpty());
}

TEST_F(ProjectFile, FirstLineWithOneValue)
{
    QByteArray bytes = kHead + kNet + kTrailer;
    // Without a second value the id is 5550000, the same number that the head names. Tests that
    // read the unchanged head can therefore not tell a read id from the default; the 77 below can.
    bytes.replace("NumParts = 2, 5550000", "NumParts = 2");
    ASSERT_EQ(read(bytes), 0);
    EXPECT_EQ(scene->firstNewId, 5550000);
    EXPECT_EQ(scene->project.partNames[0], "A");

    // An integer as the first part's name is taken as the id.
    bytes.replace("NumParts = 2\r\nA a.stl", "NumParts = 2\r\n77 a.stl x.stl");
    // Line ends separate words just as blanks do, so the word after the part count may stand on
    // the next line. "77 a.stl x.stl" is read as the id 77, the part name a.stl and the path
    // x.stl. A first part whose name is a whole number therefore needs the id written before it.
    ASSERT_EQ(read(bytes), 0);
    EXPECT_EQ(scene->firstNewId, 77);
    EXPECT_EQ(scene->project.partNames[0], "a.stl");
    EXPECT_EQ(scene->project.partPaths[0], path("x.stl"));
}

TEST_F(ProjectFile, PartFlagsAreReadAndWrittenBack)
{
    QByteArray bytes = kHead + kNet + kTrailer;
    // The words after the part's path are optional and told apart by what they are: a.lef sets
    // hasLines, while Free or Rigid becomes the group's mode. Part B has a mode and no line file,
    // which shows that the one does not need the other.
    bytes.replace("A a.stl\r\n", "A a.stl a.lef Free\r\n");
    bytes.replace("B b.stl\r\n", "B b.stl Rigid\r\n");
    ASSERT_EQ(read(bytes), 0);
    EXPECT_TRUE(scene->groups.at(0)->hasLines);
    EXPECT_EQ(scene->groups.at(0)->mode, "Free");
    // freePart is the position of the part marked Free, here part A at 0.
    EXPECT_EQ(scene->freePart, 0);
    EXPECT_FALSE(scene->groups.at(1)->hasLines);
    EXPECT_EQ(scene->groups.at(1)->mode, "Rigid");
    EXPECT_EQ(scene->project.partPaths[1], path("b.stl"));

    ASSERT_EQ(scene->writeProjectFile(zlOutsidePath(path("w.zlt")),
                                      zlSavedNames::saveAs(scene->project, path("w.zlt"), {})),
              0);
    const QByteArray written = zlReadFileBytes(path("w.zlt"));
    // The search text begins and ends with line ends, so it fails if the writer adds, drops or
    // moves a word on either part line, not only if a flag is lost.
    EXPECT_TRUE(written.contains("\r\nA a.stl a.lef Free\r\nB b.stl Rigid\r\n\r\n")) << written.constData();
    // Read into another scene, so that a value can be there only because it came through the file.
    zlNetScene back;
    ASSERT_EQ(back.readProjectFile(path("w.zlt")), 0);
    EXPECT_EQ(back.freePart, 0);
    EXPECT_EQ(back.groups.at(0)->mode, "Free");
    EXPECT_TRUE(back.groups.at(0)->hasLines);
    EXPECT_EQ(back.groups.at(1)->mode, "Rigid");
}

TEST_F(ProjectFile, MembersAndAssemblies)
{
    // NumPartsInAssembly = 3 counts the words to read, not the parts found: "Nobody" uses up one
    // of the three and is dropped, which leaves A and B. The comma and blank after the last member
    // are separators and give no further member.
    const QByteArray bytes = "NumParts = 3\r\nA a.stl\r\nB b.stl\r\nC c.stl\r\n"
                             "AssemblyNumber = 1\r\nAB\r\nNumPartsInAssembly = 3\r\nA, Nobody, B, \r\n"
                             "SubAreaNumber = 2\r\nS0\r\nNumPartsInSubArea = 2\r\nB, C, \r\n"
                             "S1\r\nNumPartsInSubArea = 2\r\nA, C, \r\n"
                             "DispCalc = Absolute\r\nNetNumber = 1\r\n" +
                             kNet + kTrailer;
    ASSERT_EQ(read(bytes), 0);
    ASSERT_EQ(scene->groups.size(), 6);
    // With 3 parts the assembly is group 3 and the sub-areas are groups 4 and 5. The index field
    // starts again at 0 for each kind, so it is not a position in the groups list.
    const zlPartGroup* ab = scene->groups.at(3);
    EXPECT_EQ(ab->kind, zlGROUP_ASSEMBLY);
    EXPECT_EQ(ab->index, 0);
    EXPECT_EQ(ab->members, QVector<int>({0, 1}));
    EXPECT_EQ(scene->groups.at(4)->index, 0);
    EXPECT_EQ(scene->groups.at(5)->index, 1);
    // What members holds depends on the kind of group: for an assembly or a sub-area its parts,
    // for a part the assemblies it belongs to. C is in no assembly and has an empty list, but it
    // lies in both sub-areas and so has {4, 5}.
    EXPECT_EQ(scene->groups.at(0)->members, QVector<int>({3}));
    EXPECT_EQ(scene->groups.at(1)->members, QVector<int>({3}));
    EXPECT_EQ(scene->groups.at(2)->members, QVector<int>());
    EXPECT_EQ(scene->groups.at(2)->subAreas, QVector<int>({4, 5}));
    EXPECT_EQ(scene->groups.at(0)->subAreas, QVector<int>({5}));
    EXPECT_EQ(scene->project.assemblyCount, 1);
    EXPECT_EQ(scene->project.subAreaCount, 2);
}

TEST_F(ProjectFile, FixedPartsAnd3DMatrices)
{
    const QByteArray bytes =
        "NumParts = 4\r\nA a.stl\r\nB b.stl\r\nC c.stl\r\nD_E d.stl\r\n"
        "AssemblyNumber = 0\r\nSubAreaNumber = 0\r\nDispCalc = Absolute\r\nNetNumber = 1\r\n"
        "CalcNetStructure = n.txt\r\nNumMatrices = 6\r\n"
        "RigidityMatrix1 = ra.bnr\r\nRigidityMatrix2 = rb.bnr\r\n"
        "RigidityMatrix3 = FixedPartC\r\nRigidityMatrix4 = FixedPartC_7\r\n"
        "RigidityMatrix5 = FixedPartD_E\r\n"
        "RigidityMatrix6 = ra_3D.bnr\r\nNetFlex1 = fa.txt\r\nNetFlex2 = FixedPartC\r\n"
        "InitialGap = g.dat\r\n" +
        kTrailer;
    ASSERT_EQ(read(bytes), 0);
    // C once (its two values name the same group); "D_E" is cut to "D" and not found.
    EXPECT_EQ(scene->fixedParts, QVector<int>({2}));
    // Of the 6 counted matrices the 3 fixed-part values and the one 3D matrix are taken off, which
    // leaves ra.bnr and rb.bnr. All three fixed values are taken off, although two name the same
    // part and one names no part that exists. The NetFlex lines are not part of the count.
    EXPECT_EQ(scene->netMatrixCounts, QVector<int>({6 - 3 - 1}));
    EXPECT_EQ(scene->project.rigidityMatrixFiles, QStringList({path("ra.bnr"), path("rb.bnr")}));
    // The 3D matrix stands under the same kind of key as the others and is set apart by its value,
    // ra_3D.bnr.
    EXPECT_EQ(scene->project.rigidityMatrix3DFiles, QStringList({path("ra_3D.bnr")}));
    // A fixed part has no flexibility file: its NetFlex value is read and passed over, so this
    // list has no entry that lines up with the fixed part.
    EXPECT_EQ(scene->project.netFlexFiles, QStringList({path("fa.txt")}));
    EXPECT_TRUE(host.errorLogs.isEmpty());
}

TEST_F(ProjectFile, TrailerValues)
{
    const QByteArray bytes =
        kHead + kNet +
        "Unknown = u.dat\r\nFictitiousFixations = ff.dat\r\nFasteningMap = m.dat\r\n"
        "FixtureInstalled = f.dat\r\nMyFastenerHoleLinks = l.dat\r\nInitGapStencil = s.bin\r\n"
        "OperationStages = st.bin\r\nStiffness = 12.5\r\nQuadTolerance = 2.5\r\n";
    // The trailer keys may come in any order, and an unknown key is passed over together with its
    // value.
    ASSERT_EQ(read(bytes), 0);
    const zlProjectDescription& d = scene->project;
    EXPECT_EQ(d.fictitiousFixationsFile, path("ff.dat"));
    // The key in the file is MyFastenerHoleLinks, so this key is recognised inside a longer word.
    // A new key that contains an existing one could be taken for it.
    EXPECT_EQ(d.fastenerHoleLinksFile, path("l.dat"));
    EXPECT_EQ(d.initGapStencilFile, path("s.bin"));
    EXPECT_EQ(d.operationStagesFile, path("st.bin"));
    EXPECT_EQ(scene->stiffness, 12.5f);
    // The single tolerance is followed by the end of the file and not by a key; y and z keep their
    // defaults of 10 and 1 here too.
    EXPECT_EQ(scene->quadTolerance[0], 2.5f);
    EXPECT_EQ(scene->quadTolerance[1], 10.0f);
    EXPECT_EQ(scene->quadTolerance[2], 1.0f);
    // No grid named: the grid file is the project folder itself, and is not written back.
    EXPECT_EQ(d.coordinateGridFile, dir.path() + QLatin1Char('/'));
    ASSERT_EQ(scene->writeProjectFile(zlOutsidePath(path("w.zlt")),
                                      zlSavedNames::saveAs(scene->project, path("w.zlt"), {})),
              0);
    EXPECT_FALSE(zlReadFileBytes(path("w.zlt")).contains("CoordinateGrid"));
}

TEST_F(ProjectFile, BackslashFolders)
{
    // A path without "/" takes its folder up to the last "\"; the file lives in the run folder.
    const QString name = QStringLiteral("zelt_project_file_test\\sub\\p.zlt");
    // Where "\" is an ordinary character of a file name, as on Linux, this makes one file with a
    // long name and no folders. It is written without path(), whose "/" would take the reader down
    // the other way of finding the folder.
    zlWriteFileBytes(name, kHead + kNet + kTrailer);
    zlNetScene s;
    EXPECT_EQ(s.readProjectFile(name), 0);
    // The file lies outside the temporary folder, so it has to be removed here. The read is
    // checked with EXPECT and not ASSERT so that a failure still reaches this line.
    QFile::remove(name);
    EXPECT_EQ(s.project.partPaths[0], "zelt_project_file_test\\sub\\a.stl");
    EXPECT_EQ(s.project.fasteningMapFile, "zelt_project_file_test\\sub\\m.dat");
}

// A two-part project with one sub-area and one net, written from fields set by hand.
TEST_F(ProjectFile, WrittenBytes)
{
    zlNetScene s;
    zlProjectDescription& d = s.project;
    d.partCount = 2;
    d.partNames[0] = "Skin";
    d.partNames[1] = "Frame";
    d.partPaths[0] = "/x/skin.stl";
    d.partPaths[1] = "/x/frame.stl";
    // The groups are built as the reader would leave them. Both parts name sub-area 2 before it is
    // appended, which is right only because exactly two groups come before it; a third part would
    // make it 3.
    for (int k = 0; k < 2; ++k) {
        auto* g = new zlPartGroup(d.partNames[k]);
        g->kind = zlGROUP_PART;
        g->index = k;
        g->subAreas = {2};
        s.groups.append(g);
    }
    // Only the flag is set, no file name: the writer makes frame.lef from frame.stl.
    s.groups.at(1)->hasLines = true;
    auto* area = new zlPartGroup(QStringLiteral("Joint"));
    area->kind = zlGROUP_SUBAREA;
    area->index = 0;
    area->members = {0, 1};
    s.groups.append(area);
    d.subAreaCount = 1;
    d.absoluteDisplacements = true;
    d.netCount = 1;
    d.netStructureFiles = QStringList({"/x/net0.txt"});
    d.rigidityMatrixFiles = QStringList({"/x/k0.bnr", "/x/k1.bnr"});
    d.coordinateGridFile = "/x/grid.txt";
    // Needed by the writer to know how many entries of the flat matrix list belong to the net; it
    // must agree with the two names given above.
    s.netMatrixCounts = {2};
    s.firstNewId = 6000000;
    // The three values cover the number forms of the writer: a short decimal, an exact binary
    // fraction and a small number that goes out with an exponent, as 1e-07.
    s.quadTolerance[0] = 2.5f;
    s.quadTolerance[1] = 0.125f;
    s.quadTolerance[2] = 1e-7f;
    ASSERT_EQ(
        s.writeProjectFile(zlOutsidePath(path("two.zlt")), zlSavedNames::saveAs(s.project, "/y/two.zlt", {})),
        0);
    // Names of input files go out without their folder, while the gap, map, fixture, hole link and
    // stage files take new names from the base "two", although none of them was set above. The
    // file is written into the test's folder but the names were made for /y/two.zlt, and no trace
    // of /y is left in the bytes. Stiffness, fictitious fixations and a stencil were not set and
    // get no line.
    const QByteArray expected = "NumParts = 2, 6000000\r\n"
                                "Skin skin.stl\r\n"
                                "Frame frame.stl frame.lef\r\n"
                                "\r\n"
                                "AssemblyNumber = 0\r\n"
                                "SubAreaNumber = 1\r\n"
                                "Joint\r\n"
                                "NumPartsInSubArea = 2\r\n"
                                "Skin, Frame, \r\n"
                                "DispCalc = Absolute\r\n"
                                "NetNumber = 1\r\n"
                                "CalcNetStructure = net0.txt\r\n"
                                "NumMatrices = 2\r\n"
                                "RigidityMatrix1 = k0.bnr\r\n"
                                "RigidityMatrix2 = k1.bnr\r\n"
                                "InitialGap = two_initgap0.dat\r\n"
                                "FasteningMap = two_fastmap.dat\r\n"
                                "FixtureInstalled = two_fixinst.dat\r\n"
                                "FastenerHoleLinks = two_fasthole.dat\r\n"
                                "OperationStages = two_stages.bin\r\n"
                                "CoordinateGrid = grid.txt\r\n"
                                "QuadTolerance = 2.5 0.125 1e-07\r\n";
    EXPECT_EQ(zlReadFileBytes(path("two.zlt")), expected);
    // The writer does not create a missing folder; it gives up with status 1.
    EXPECT_EQ(s.writeProjectFile(zlOutsidePath(dir.path() + "/missing/two.zlt"),
                                 zlSavedNames::saveAs(s.project, "/y/two.zlt", {})),
              1);
}

// Side-file names are written so that they read back: Latin-1 bytes as before when every name
// fits, UTF-8 behind its three-byte mark when one does not; a Latin-1 file of an older project
// still reads its accented names.
TEST_F(ProjectFile, SideFileNamesOutsideLatin1ReadBack)
{
    // The byte F4 is "ô" in Latin-1 and is not valid UTF-8 before "l". Without the mark at the
    // start the file is read as Latin-1, and the name comes out as "Tôle". In these literals the
    // character after a hex escape must not be a hex digit, or it would become part of the escape.
    ASSERT_EQ(read(kHead + kNet +
                   "FasteningMap = T\xF4le_fastmap.dat\r\n"
                   "FixtureInstalled = f.dat\r\nQuadTolerance = 10 10 1\r\n"),
              0);
    EXPECT_EQ(scene->project.fasteningMapFile, path(QString::fromUtf8("T\xC3\xB4le_fastmap.dat")));
    const struct {
        const char* base;
        // "Tôle" is stored with one byte for "ô", though the base is given here as UTF-8. The
        // other two bases do not fit Latin-1, so their stored bytes equal the UTF-8 of the base.
        const char* bytes; // how the map's name is stored
        bool marked;
    } cases[] = {
        {"T\xC3\xB4le", "T\xF4le_fastmap.dat", false},
        {"\xD0\xBA\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F", "\xD0\xBA\xD0\xBE\xD0\xBF\xD0\xB8\xD1\x8F_fastmap.dat",
         true},
        {"\xE6\x8E\xA5\xE5\x90\x88", "\xE6\x8E\xA5\xE5\x90\x88_fastmap.dat", true},
    };
    for (const auto& c : cases) {
        const QString base = QString::fromUtf8(c.base);
        SCOPED_TRACE(base.toStdString());
        const QString out = path(base + ".zlt");
        // The scene read above is saved under each base in turn. The side-file names come from the
        // base given to saveAs, so the map is no longer called after the file that was read.
        ASSERT_EQ(scene->writeProjectFile(zlOutsidePath(out), zlSavedNames::saveAs(scene->project, out, {})),
                  0);
        const QByteArray bytes = zlReadFileBytes(out);
        // The mark has to stand directly before NumParts. The reader must skip it, or the first
        // word would not be NumParts and the file would be refused.
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBFNumParts = 2"), c.marked);
        EXPECT_EQ(bytes.startsWith("NumParts = 2"), !c.marked);
        EXPECT_TRUE(bytes.contains(QByteArray("FasteningMap = ") + c.bytes + "\r\n"));
        zlNetScene back;
        ASSERT_EQ(back.readProjectFile(out), 0);
        EXPECT_EQ(back.project.fasteningMapFile, path(base + "_fastmap.dat"));
        EXPECT_EQ(back.project.fixtureInstalledFile, path(base + "_fixinst.dat"));
        EXPECT_EQ(back.project.initialGapFiles, QStringList(path(base + "_initgap0.dat")));
        // The names in plain letters must read the same with and without the mark.
        EXPECT_EQ(back.project.partNames[1], QStringLiteral("B"));
    }
}

// Reads a file back and compares what the description, groups and fixed parts hold.
void expectSameProject(const zlNetScene& a, const zlNetScene& b)
{
    // The gap, map and fixture file names are not compared, because a save under a new base
    // renames them and they differ by design between the two scenes; roundTrip checks the gap
    // names itself. Paths are compared in full, so both project files must lie in the same folder.
    const zlProjectDescription& x = a.project;
    const zlProjectDescription& y = b.project;
    EXPECT_EQ(x.partCount, y.partCount);
    for (int k = 0; k < x.partCount; ++k) {
        EXPECT_EQ(x.partNames[k], y.partNames[k]);
        EXPECT_EQ(x.partPaths[k], y.partPaths[k]);
    }
    EXPECT_EQ(x.assemblyCount, y.assemblyCount);
    EXPECT_EQ(x.subAreaCount, y.subAreaCount);
    EXPECT_EQ(x.absoluteDisplacements, y.absoluteDisplacements);
    EXPECT_EQ(x.netCount, y.netCount);
    EXPECT_EQ(x.netStructureFiles, y.netStructureFiles);
    EXPECT_EQ(x.rigidityMatrixFiles, y.rigidityMatrixFiles);
    EXPECT_EQ(x.rigidityMatrix3DFiles, y.rigidityMatrix3DFiles);
    EXPECT_EQ(x.bodyMatrixFiles, y.bodyMatrixFiles);
    EXPECT_EQ(x.netFlexFiles, y.netFlexFiles);
    EXPECT_EQ(x.monitorMatrixFiles, y.monitorMatrixFiles);
    EXPECT_EQ(x.gravityMatrixFiles, y.gravityMatrixFiles);
    EXPECT_EQ(x.fictitiousFixationsFile, y.fictitiousFixationsFile);
    EXPECT_EQ(x.initGapStencilFile, y.initGapStencilFile);
    EXPECT_EQ(a.netMatrixCounts, b.netMatrixCounts);
    EXPECT_EQ(a.fixedParts, b.fixedParts);
    EXPECT_EQ(a.freePart, b.freePart);
    EXPECT_EQ(a.firstNewId, b.firstNewId);
    // Floats are compared exactly: the text written must have enough digits to give the same float
    // again.
    EXPECT_EQ(a.stiffness, b.stiffness);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a.quadTolerance[k], b.quadTolerance[k]);
    // The loop below uses the same index in both lists, so a difference in size has to stop it. A
    // fatal check in a helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (int g = 0; g < a.groups.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(a.groups.at(g)->name, b.groups.at(g)->name);
        EXPECT_EQ(a.groups.at(g)->kind, b.groups.at(g)->kind);
        EXPECT_EQ(a.groups.at(g)->index, b.groups.at(g)->index);
        EXPECT_EQ(a.groups.at(g)->members, b.groups.at(g)->members);
        EXPECT_EQ(a.groups.at(g)->subAreas, b.groups.at(g)->subAreas);
        EXPECT_EQ(a.groups.at(g)->mode, b.groups.at(g)->mode);
        EXPECT_EQ(a.groups.at(g)->hasLines, b.groups.at(g)->hasLines);
    }
}

// Writes the scene's project beside the file it came from and reads it back.
void roundTrip(const zlNetScene& scene, const QString& folder, const QString& base)
{
    // The folder must be the one the scene's own paths lie in. The file holds bare names, and the
    // reader puts the folder of the new file before them.
    const QString out = folder + QLatin1Char('/') + base + ".zlt";
    ASSERT_EQ(scene.writeProjectFile(zlOutsidePath(out), zlSavedNames::saveAs(scene.project, out, {})), 0);
    zlNetScene back;
    ASSERT_EQ(back.readProjectFile(out), 0);
    expectSameProject(scene, back);
    // value() gives an empty string where the list is too short, so a missing gap name shows as a
    // failed comparison and not as an index out of range.
    for (int i = 0; i < scene.project.netCount; ++i)
        EXPECT_EQ(back.project.initialGapFiles.value(i),
                  folder + "/" + base + "_initgap" + QString::number(i) + ".dat");
}

// The fixed part's value carries a suffix, so that a name holding "_" survives the reader's cut.
TEST_F(ProjectFile, TwoBodiesAndAFixedPartReadBack)
{
    // The reader cuts a fixed value at its last "_": "FixedPartFrame_1_1" gives Frame_1 and
    // "FixedPartC_1" gives C. Written without the suffix, "FixedPartFrame_1" would be cut to Frame
    // and the part would not be found.
    for (const char* name : {"C", "Frame_1"}) {
        SCOPED_TRACE(name);
        const QByteArray fixedName(name);
        const QByteArray bytes =
            "NumParts = 3\r\nA a.stl\r\nB b.stl\r\n" + fixedName +
            " c.stl\r\n"
            "AssemblyNumber = 0\r\nSubAreaNumber = 1\r\nS\r\nNumPartsInSubArea = 3\r\nA, B, " +
            fixedName +
            ", \r\n"
            "DispCalc = Absolute\r\nNetNumber = 1\r\n"
            "CalcNetStructure = n.txt\r\nNumMatrices = 3\r\n"
            "RigidityMatrix1 = ra.bnr\r\nRigidityMatrix2 = rb.bnr\r\nRigidityMatrix3 = FixedPart" +
            fixedName + "_1\r\nInitialGap = g.dat\r\n" + kTrailer;
        ASSERT_EQ(read(bytes), 0);
        // partCount() leaves out the fixed part: 3 parts in the file, 2 with matrices of their
        // own.
        EXPECT_EQ(scene->partCount(), 2);
        ASSERT_EQ(scene->fixedParts.size(), 1);
        EXPECT_EQ(scene->groups.at(scene->fixedParts.at(0))->name, QString::fromLatin1(fixedName));
        ASSERT_EQ(scene->writeProjectFile(zlOutsidePath(path("w.zlt")),
                                          zlSavedNames::saveAs(scene->project, path("w.zlt"), {})),
                  0);
        const QByteArray written = zlReadFileBytes(path("w.zlt"));
        // The writer adds the fixed part to the count again, 2 + 1 = 3, and puts it after the
        // matrix files with a running key number.
        EXPECT_TRUE(
            written.contains("NumMatrices = 3\r\nRigidityMatrix1 = ra.bnr\r\nRigidityMatrix2 = rb.bnr\r\n"
                             "RigidityMatrix3 = FixedPart" +
                             fixedName + "_1\r\nInitialGap = w_initgap0.dat\r\n"))
            << written.constData();
        roundTrip(*scene, dir.path(), "w");
    }
}

// Names that hold a word separator of the file (blank, tab, "=", ",", a line end) are written
// between quotes, their own quotes doubled, and read back whole; a project saved under such a
// name finds its side files again.
TEST_F(ProjectFile, NamesWithSeparatorsReadBack)
{
    // These bytes are compared below with what the writer makes, so they must keep its order of
    // keys and its choice of what to quote: "B" and "k1.bnr" hold no separator and stay bare. For
    // a fixed part the quotes go round the whole value, prefix and suffix included, and not only
    // round the name.
    const QByteArray bytes = "NumParts = 3, 5550000\r\n"
                             "\"Outer skin\" \"outer skin.stl\" \"outer skin.lef\"\r\n"
                             "B b.stl\r\n"
                             "\"Frame, \"\"left\"\"\" frame.stl\r\n"
                             "\r\n"
                             "AssemblyNumber = 0\r\n"
                             "SubAreaNumber = 1\r\n"
                             "\"Joint = 1\"\r\n"
                             "NumPartsInSubArea = 3\r\n"
                             "\"Outer skin\", B, \"Frame, \"\"left\"\"\", \r\n"
                             "DispCalc = Absolute\r\n"
                             "NetNumber = 1\r\n"
                             "CalcNetStructure = \"net 0.txt\"\r\n"
                             "NumMatrices = 3\r\n"
                             "RigidityMatrix1 = \"k\t0.bnr\"\r\n"
                             "RigidityMatrix2 = k1.bnr\r\n"
                             "RigidityMatrix3 = \"FixedPartFrame, \"\"left\"\"_1\"\r\n"
                             "InitialGap = \"my project_initgap0.dat\"\r\n"
                             "FasteningMap = \"my project_fastmap.dat\"\r\n"
                             "FixtureInstalled = \"my project_fixinst.dat\"\r\n"
                             "FastenerHoleLinks = \"my project_fasthole.dat\"\r\n"
                             "OperationStages = \"my project_stages.bin\"\r\n"
                             "QuadTolerance = 10 10 1\r\n";
    // Read under the name "my project.zlt" because the side-file names in the bytes are made from
    // that base; under another name the save below would write other names.
    ASSERT_EQ(read(bytes, "my project.zlt"), 0);
    const zlProjectDescription& d = scene->project;
    EXPECT_EQ(d.partNames[0], "Outer skin");
    EXPECT_EQ(d.partPaths[0], path("outer skin.stl"));
    EXPECT_TRUE(scene->groups.at(0)->hasLines);
    ASSERT_EQ(scene->groups.size(), 4);
    // The doubled quotes are single again in memory, and the comma is part of the name.
    EXPECT_EQ(scene->groups.at(2)->name, "Frame, \"left\"");
    EXPECT_EQ(scene->groups.at(3)->name, "Joint = 1");
    EXPECT_EQ(scene->groups.at(3)->members, QVector<int>({0, 1, 2}));
    EXPECT_EQ(scene->fixedParts, QVector<int>({2}));
    EXPECT_EQ(d.netStructureFiles, QStringList(path("net 0.txt")));
    EXPECT_EQ(d.rigidityMatrixFiles, QStringList({path("k\t0.bnr"), path("k1.bnr")}));
    EXPECT_EQ(d.initialGapFiles, QStringList(path("my project_initgap0.dat")));
    EXPECT_EQ(d.fasteningMapFile, path("my project_fastmap.dat"));
    EXPECT_EQ(d.fixtureInstalledFile, path("my project_fixinst.dat"));

    // Written back under the same names, the file is the one read.
    ASSERT_EQ(scene->writeProjectFile(zlOutsidePath(path("my project.zlt")),
                                      zlSavedNames::saveAs(scene->project, path("my project.zlt"), {})),
              0);
    EXPECT_EQ(zlReadFileBytes(path("my project.zlt")), bytes);
    // Each base goes into the side-file names and so through the quoting. The last one holds two
    // keys of the format, which would be read as keys if the blank split the name. The files are
    // created under these names, so the file system has to allow tabs, line ends and quotes in
    // them, as Linux does.
    for (const char* base : {"two words", "Bob's copy", "tab\there", "a=b,c", "line\r\nend", "\"quoted\"",
                             "\"", "FasteningMap QuadTolerance"}) {
        SCOPED_TRACE(base);
        roundTrip(*scene, dir.path(), QString::fromLatin1(base));
    }
}

// Quotes in the words of older files that are no quoted name (nothing to separate inside, or
// no closing quote before a separator) stay part of the word.
TEST_F(ProjectFile, QuotesOfOlderFilesReadAsBefore)
{
    // "A" is closed but holds no separator, so its quotes stay in the name. In "B b".stl the
    // closing quote is followed by a point and not by a separator, so the blank splits it into the
    // name "B and the path b".stl. Among the members, the comma splits "B, C"" in the same way,
    // into "B and C"", which are the names of parts 1 and 2.
    const QByteArray bytes = "NumParts = 3\r\n\"A\" a.stl\r\n\"B b\".stl\r\nC\"\" c.stl\r\n"
                             "AssemblyNumber = 0\r\nSubAreaNumber = 1\r\nx\"y\r\nNumPartsInSubArea = 3\r\n"
                             "\"A\", \"B, C\"\", \r\n"
                             "DispCalc = Absolute\r\nNetNumber = 1\r\n" +
                             kNet + kTrailer;
    ASSERT_EQ(read(bytes), 0);
    EXPECT_EQ(scene->project.partNames[0], "\"A\"");
    EXPECT_EQ(scene->project.partNames[1], "\"B");
    EXPECT_EQ(scene->project.partPaths[1], path("b\".stl"));
    EXPECT_EQ(scene->project.partNames[2], "C\"\"");
    ASSERT_EQ(scene->groups.size(), 4);
    EXPECT_EQ(scene->groups.at(3)->name, "x\"y");
    EXPECT_EQ(scene->groups.at(3)->members, QVector<int>({0, 1, 2}));
}

TEST_F(ProjectFile, ExampleProjectReads)
{
    zlExampleOptions options;
    options.threeD = true;
    options.monitor = true;
    options.twoNets = true;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlNetScene s;
    ASSERT_EQ(s.readProjectFile(zlExampleProjectPath(options, dir.path())), 0);
    const zlProjectDescription& d = s.project;
    const QString f = dir.path() + QLatin1Char('/');
    EXPECT_EQ(d.partCount, 2);
    EXPECT_EQ(d.partNames[1], "Plate1");
    EXPECT_EQ(d.partPaths[0], f + "plate0.stl");
    EXPECT_EQ(d.netCount, 2);
    EXPECT_EQ(d.netStructureFiles, QStringList({f + "example_netstruct0.txt", f + "example_netstruct1.txt"}));
    EXPECT_EQ(d.initialGapFiles, QStringList({f + "example_initgap0.dat", f + "example_initgap1.dat"}));
    const QStringList rigid = {f + "rigidity_part0.bnr", f + "rigidity_part1.bnr"};
    const QStringList rigid3D = {f + "rigidity_part0_3D.bnr", f + "rigidity_part1_3D.bnr"};
    // Both nets use the same two matrix files, and the list repeats them for each net. Entry 2 is
    // the first matrix of the second net; removing duplicates would break that.
    EXPECT_EQ(d.rigidityMatrixFiles, rigid + rigid);
    EXPECT_EQ(d.rigidityMatrix3DFiles, rigid3D + rigid3D);
    EXPECT_EQ(d.monitorMatrixFiles, QStringList({f + "example_monitor0.txt", f + "example_monitor1.txt"}));
    // The 3D matrices are kept in their own list and do not enter these counts.
    EXPECT_EQ(s.netMatrixCounts, QVector<int>({2, 2}));
    EXPECT_EQ(d.fasteningMapFile, f + "example_fastmap.dat");
    EXPECT_EQ(d.fixtureInstalledFile, f + "example_fixinst.dat");
    // The name is taken as it stands in the file, with its capital H; a saved project would get
    // "_fasthole.dat" instead.
    EXPECT_EQ(d.fastenerHoleLinksFile, f + "example_fastHole.dat");
    EXPECT_EQ(s.quadTolerance[0], 10.0f);
    EXPECT_EQ(s.quadTolerance[2], 1.0f);
    ASSERT_EQ(s.groups.size(), 3);
    EXPECT_EQ(s.groups.at(2)->name, "Contact");
    EXPECT_EQ(s.groups.at(2)->members, QVector<int>({0, 1}));
    EXPECT_TRUE(s.fixedParts.isEmpty());
}

// 3D matrices, flexibility, monitor and gravity files of two nets, a stiffness and fictitious
// fixations: everything the reader takes comes back.
TEST_F(ProjectFile, ThreeDProjectReadsBack)
{
    zlExampleOptions options;
    options.threeD = true;
    options.monitor = true;
    options.twoNets = true;
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlNetScene s;
    ASSERT_EQ(s.readProjectFile(zlExampleProjectPath(options, dir.path())), 0);
    const QString f = dir.path() + QLatin1Char('/');
    // Two files for each net in net order: flex00 and flex01 belong to net 0, flex10 and flex11 to
    // net 1. The gravity names follow the same pattern. None of these files exists, which is
    // enough for a test that only passes names through.
    s.project.netFlexFiles =
        QStringList({f + "flex00.txt", f + "flex01.txt", f + "flex10.txt", f + "flex11.txt"});
    s.project.gravityMatrixFiles =
        QStringList({f + "grav00.bnr", f + "grav01.bnr", f + "grav10.bnr", f + "grav11.bnr"});
    // Three monitor files for two nets: the first goes to net 0 and the last net takes the rest,
    // as the expected text below shows.
    s.project.monitorMatrixFiles.append(f + "monitor_extra.txt");
    s.project.fictitiousFixationsFile = f + "fictitious.dat";
    s.project.initGapStencilFile = f + "stencil.bin";
    s.stiffness = 0.75f;
    roundTrip(s, dir.path(), "three");
    const QByteArray written = zlReadFileBytes(dir.path() + "/three.zlt");
    // Each net counts its 2 matrices and its 2 3D matrices, though netMatrixCounts holds 2.
    EXPECT_TRUE(written.contains("NumMatrices = 4\r\n"));
    // This pins the order at the end of a net block: flexibility files before InitialGap, then the
    // monitor files, then the gravity files. The text is that of the second net, so it also shows
    // that the writer takes the right part of each flat list.
    EXPECT_TRUE(
        written.contains("NetFlex2 = flex11.txt\r\nInitialGap = three_initgap1.dat\r\n"
                         "MonitorMatrix = example_monitor1.txt\r\nMonitorMatrix = monitor_extra.txt\r\n"
                         "GravityMatrix = grav10.bnr\r\nGravityMatrix = grav11.bnr\r\n"))
        << written.constData();
}

TEST_F(ProjectFile, RelativeProjectReadsBack)
{
    // With relative displacements a net names one matrix for each body and one Rel matrix for the
    // pair. NumMatrices counts only the bodies. The second net has no NumMatrices line and must
    // still come out with 2.
    const QByteArray bytes =
        "NumParts = 2\r\nA a.stl\r\nB b.stl\r\n"
        "AssemblyNumber = 0\r\nSubAreaNumber = 1\r\nS\r\nNumPartsInSubArea = 2\r\nA, B, \r\n"
        "DispCalc = Relative\r\nNetNumber = 2\r\n"
        "CalcNetStructure = n0.txt\r\nNumMatrices = 2\r\n"
        "Body1 = b00.bnr\r\nBody2 = b01.bnr\r\nRel = r0.bnr\r\nInitialGap = g0.dat\r\n"
        "CalcNetStructure = n1.txt\r\n"
        "Body1 = b10.bnr\r\nBody2 = b11.bnr\r\nRel = r1.bnr\r\nInitialGap = g1.dat\r\n" +
        kTrailer;
    ASSERT_EQ(read(bytes), 0);
    const zlProjectDescription& d = scene->project;
    EXPECT_FALSE(d.absoluteDisplacements);
    EXPECT_EQ(d.bodyMatrixFiles,
              QStringList({path("b00.bnr"), path("b01.bnr"), path("b10.bnr"), path("b11.bnr")}));
    // The Rel files share the list that holds the rigidity matrices of an absolute project. Here
    // it has one entry for each net, so netMatrixCounts divides the body list and not this one.
    EXPECT_EQ(d.rigidityMatrixFiles, QStringList({path("r0.bnr"), path("r1.bnr")}));
    EXPECT_EQ(scene->netMatrixCounts, QVector<int>({2, 2}));
    roundTrip(*scene, dir.path(), "rel");
}

} // namespace
