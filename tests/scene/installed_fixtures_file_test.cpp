// The installed-fixtures side file: a stage written and read back, the links into the holes,
// replaced and dropped fixtures, refused records and unreadable files.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "log_capture.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace
{

// Hand-written records as the file holds them.
QByteArray fixtureRecord(const char* type, const char* name, int holeIndex)
{
    // Starting with a QByteArray makes each + join bytes; two bare literals could not be added.
    // With numParts=0 no lines for single parts follow, so the key order shown is the whole
    // record.
    return QByteArray("type=") + type + "\r\nname=" + name +
           "\r\nnormal=0, 0, 1\r\npivotPosition=1, 2, 3\r\nnumParts=0\r\nforce=0, 0, 0\r\npressure=0\r\n"
           "thickness=0\r\nlength=5\r\ndiameter=3\r\nholeIndex=" +
           QByteArray::number(holeIndex) + "\r\n";
}

// A drill writes one force line per part; these records have none.
QByteArray drillRecord(const char* name, int holeIndex)
{
    return QByteArray("type=DRILL\r\nname=") + name +
           "\r\nnormal=0, 0, 1\r\npivotPosition=0, 0, 0\r\nnumParts=0\r\npressure=0\r\nthickness=0\r\n"
           "length=5\r\ndiameter=3\r\nholeIndex=" +
           QByteArray::number(holeIndex) + "\r\n";
}

// These five lines are the part shared by the record kinds used here. They already form a complete
// probe record, and the refusal cases count their line numbers from this length.
QByteArray baseRecord(const char* type, const char* name)
{
    return QByteArray("type=") + type + "\r\nname=" + name +
           "\r\nnormal=0, 0, 1\r\npivotPosition=0, 0, 0\r\nnumParts=0\r\n";
}

QByteArray clampRecord(const char* name)
{
    return baseRecord("CLAMP", name) + "thickness=0\r\n";
}

// The count is given apart from the records, so a test can announce more records than the file
// holds.
QByteArray fileOf(int count, const QByteArray& records)
{
    return "numFixtures=" + QByteArray::number(count) + "\r\n" + records;
}

class InstalledFixtures : public ::testing::Test
{
  protected:
    // A scene of holeCount holes (sub-areas 10, 11, ...) and one current stage.
    void makeScene(int holeCount)
    {
        for (int i = 0; i < holeCount; ++i) {
            auto* h = new zlHoleTerm;
            // Sub-area numbers start at 10 so that they cannot be mistaken for hole indices, which
            // start at 0.
            h->subAreaIndex = 10 + i;
            scene.holes.append(h);
        }
        scene.addStage(QStringLiteral("Initial stage"));
    }
    QString write(const QByteArray& bytes)
    {
        // The name is the same for each call, so a path kept from an earlier call names the newest
        // bytes.
        const QString path = dir.filePath(QStringLiteral("fixinst.dat"));
        zlWriteFileBytes(path, bytes);
        return path;
    }
    int termCount() const { return scene.fixtureCount(); }

    QTemporaryDir dir;
    zlScriptedHost host;
    zlNetScene scene;
    zlLogCapture programLog; // last: started once the rest is built
};

} // namespace

TEST_F(InstalledFixtures, WrittenAndReadBackInOrderWithHoleLinks)
{
    makeScene(3);
    zlStage* stage = scene.currentStageObject();
    const int kinds[6] = {zlTermFastener, zlTermClamp, zlTermRivet, zlTermProbe, zlTermDrill, zlTermBlackFix};
    // This array runs parallel to kinds, with -1 for no hole. The holes come in the order 2, 0, 1,
    // so links handed out simply in file order would be noticed.
    const int holeOf[6] = {2, -1, 0, -1, 1, -1};
    for (int k = 0; k < 6; ++k) {
        zlThroughConnectionTerm* t = zlCreateTerm(kinds[k]);
        t->name = QStringLiteral("T%1").arg(k);
        // The indices 40 to 45 are not expected back: after reading, the index is the record's
        // place in the file, 0 to 5.
        t->index = 40 + k;
        // Only terms derived from zlFixtureTerm take a hole index here; for others the cast gives
        // null and the entry is skipped.
        if (auto* f = dynamic_cast<zlFixtureTerm*>(t))
            f->holeIndex = holeOf[k];
        stage->addTerm(t);
    }
    const QString path = dir.filePath(QStringLiteral("out.dat"));
    ASSERT_TRUE(scene.writeFixtures(zlOutsidePath(path)));
    EXPECT_TRUE(zlReadFileBytes(path).startsWith("numFixtures=6\r\ntype=FASTENER\r\nname=T0\r\n"));

    zlNetScene other;
    for (int i = 0; i < 3; ++i) {
        other.holes.append(new zlHoleTerm);
        // The reading scene numbers its sub-areas from 20, unlike the writing one. The fastener on
        // hole 2 must therefore come back with 22, taken from the hole it is linked to.
        other.holes.last()->subAreaIndex = 20 + i;
    }
    other.addStage(QStringLiteral("Read"));
    ASSERT_TRUE(other.readFixtures(path));
    ASSERT_EQ(other.fixtureCount(), 6);
    for (int k = 0; k < 6; ++k) {
        const zlThroughConnectionTerm* t = other.fixture(k);
        EXPECT_EQ(t->type, kinds[k]);
        EXPECT_EQ(t->name, QStringLiteral("T%1").arg(k));
        EXPECT_EQ(t->index, k);
        if (holeOf[k] >= 0) {
            EXPECT_EQ(other.hole(holeOf[k])->perforationStructure, t);
            EXPECT_EQ(t->subAreaIndex, 20 + holeOf[k]);
        }
    }
    // No hole is named twice, so the read has no replacement to warn about.
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST_F(InstalledFixtures, CountsWithoutHoles)
{
    makeScene(0);
    EXPECT_TRUE(scene.readFixtures(write(fileOf(0, ""))));
    // Probes need no hole, yet a count above 0 is refused in a scene without holes and no term is
    // kept. A count of 0 is accepted.
    EXPECT_FALSE(scene.readFixtures(write(fileOf(2, baseRecord("PROBE", "P1") + baseRecord("PROBE", "P2")))));
    EXPECT_EQ(termCount(), 0);
}

TEST_F(InstalledFixtures, SecondFixtureOfAHoleReplacesTheFirst)
{
    makeScene(2);
    // Records 0 and 2 both name hole 1. When the second arrives, the first is removed from the
    // stage, so the clamp moves up to place 0.
    ASSERT_TRUE(scene.readFixtures(write(fileOf(3, fixtureRecord("FASTENER", "First", 1) + clampRecord("C") +
                                                       fixtureRecord("FASTENER", "Second", 1)))));
    ASSERT_EQ(termCount(), 2);
    EXPECT_EQ(scene.fixture(0)->name, QStringLiteral("C"));
    EXPECT_EQ(scene.fixture(1)->name, QStringLiteral("Second"));
    // The index stays the record number 2 although the term now stands at place 1; the two differ
    // as soon as a fixture is replaced.
    EXPECT_EQ(scene.fixture(1)->index, 2);
    // The hole has to point at the new term, since the one it was linked to before has left the
    // stage.
    EXPECT_EQ(scene.hole(1)->perforationStructure, scene.fixture(1));
    EXPECT_EQ(scene.hole(0)->perforationStructure, nullptr);
    EXPECT_EQ(programLog.lines(),
              QStringList{QStringLiteral("Hole #1 already had FFE. It is replaced by file data.")});
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Warning"));
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("Some FFE were replaced. See log file for details."));
}

TEST_F(InstalledFixtures, ClampsAndProbesStayWithoutHoleLinks)
{
    // One hole is needed even though neither record uses it, because a scene without holes refuses
    // a count above 0.
    makeScene(1);
    ASSERT_TRUE(scene.readFixtures(write(fileOf(2, clampRecord("C") + baseRecord("PROBE", "P")))));
    ASSERT_EQ(termCount(), 2);
    EXPECT_EQ(scene.fixture(0)->type, zlTermClamp);
    EXPECT_EQ(scene.fixture(1)->type, zlTermProbe);
    EXPECT_EQ(scene.hole(0)->perforationStructure, nullptr);
}

TEST_F(InstalledFixtures, FixtureOfAMissingHoleIsDroppedSilently)
{
    makeScene(2);
    // Hole index 2 is one past the last of the two holes and -1 names none. Both records are left
    // out, and the read still succeeds.
    ASSERT_TRUE(scene.readFixtures(write(fileOf(
        3, fixtureRecord("RIVET", "R", 0) + fixtureRecord("FASTENER", "F", 2) + drillRecord("D", -1)))));
    ASSERT_EQ(termCount(), 1);
    EXPECT_EQ(scene.fixture(0)->name, QStringLiteral("R"));
    EXPECT_EQ(scene.hole(0)->perforationStructure, scene.fixture(0));
    // The stage has one clearance entry, in step with the one fixture kept and not with the two
    // holes or the three records.
    EXPECT_EQ(scene.currentStageObject()->holeClearances().size(), 1);
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(programLog.lines().isEmpty());
}

// Each refusal names the file, the line and the field at fault; the records read before stay,
// except where the text ends inside a line, which is seen before any record is read.
TEST_F(InstalledFixtures, RefusedRecordsEndTheReadKeepingEarlierTerms)
{
    const QByteArray probe = "type=PROBE\r\nname=P\r\n"; // lines 7 and 8
    const struct {
        const char* what;
        QByteArray bad;
        const char* words; // after "line N of <file>"
        int kept;
    } cases[] = {
        {"a hole record", baseRecord("HOLE", "H"), "7 of F: record 2 of 2 is no fixture of a stage", 1},
        {"an unknown type", baseRecord("SCREW", "S"), "7 of F: record 2 of 2 is no fixture of a stage", 1},
        {"no type key", "name=X\r\nnormal=0, 0, 1\r\n", "7 of F: record 2 of 2 is no fixture of a stage", 1},
        {"a cut record", probe + "normal=0, 0, 1\r\n",
         "10 of F: the file ends inside a record, before its key pivotPosition", 1},
        {"fewer records than counted", "", "7 of F: the file ends before record 2 of 2", 1},
        {"a position of nan", probe + "normal=0, 0, 1\r\npivotPosition=nan, nan, nan\r\nnumParts=0\r\n",
         "10 of F, field pivotPosition: \"nan\" is not a finite number", 1},
        {"a normal of inf", probe + "normal=0, inf, 1\r\npivotPosition=0, 0, 0\r\nnumParts=0\r\n",
         "9 of F, field normal: \"inf\" is not a finite number", 1},
        {"a position beyond a float", probe + "normal=0, 0, 1\r\npivotPosition=1e999, 0, 0\r\nnumParts=0\r\n",
         "10 of F, field pivotPosition: \"1e999\" is beyond the range of a float", 1},
        {"a count of junk", probe + "normal=0, 0, 1\r\npivotPosition=0, 0, 0\r\nnumParts=#x\r\n",
         "11 of F, field numParts: \"#x\" is not a whole number", 1},
        {"a text cut inside a line", probe + "normal=0, 0, 1\r\npivotPosition=0, 0",
         "10 of F: it has no line end: the file ends inside it", 0},
    };
    for (const auto& c : cases) {
        zlNetScene fresh;
        // Each case gets its own scene, so kept terms do not add up. The hole is there because a
        // count above 0 is refused without one.
        fresh.holes.append(new zlHoleTerm);
        fresh.addStage(QStringLiteral("S"));
        const QString path = write(fileOf(2, baseRecord("PROBE", "Before") + c.bad));
        EXPECT_FALSE(fresh.readFixtures(path)) << c.what;
        EXPECT_EQ(zlErrorFileName(), path) << c.what;
        EXPECT_EQ(zlErrorReason(),
                  "line " + QString::fromLatin1(c.words).replace(QStringLiteral(" F"), " \"" + path + "\""))
            << c.what;
        ASSERT_EQ(fresh.fixtureCount(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(fresh.fixture(0)->name, QStringLiteral("Before")) << c.what;
        }
    }
    // A count past what the file can hold is refused before anything is read.
    zlNetScene fresh;
    fresh.holes.append(new zlHoleTerm);
    fresh.addStage(QStringLiteral("S"));
    // This is the largest 32-bit signed int. The upper limit named in the message is the file size
    // in bytes, a bound that no real number of records can exceed, and even the valid first record
    // is not kept.
    const QString path = write(fileOf(2147483647, baseRecord("PROBE", "Before")));
    EXPECT_FALSE(fresh.readFixtures(path));
    EXPECT_EQ(zlErrorReason(), "line 1 of \"" + path +
                                   "\", field numFixtures: 2147483647 is not within 0 to " +
                                   QString::number(zlReadFileBytes(path).size()));
    EXPECT_EQ(fresh.fixtureCount(), 0);
}

TEST_F(InstalledFixtures, UnreadableFiles)
{
    makeScene(1);
    const QString missing = dir.filePath(QStringLiteral("none.dat"));
    EXPECT_FALSE(scene.readFixtures(missing));
    EXPECT_EQ(zlErrorFileName(), missing);
    // What the file holds is refused with its name and words.
    const QString wrongKey = write("numFixture=0\r\n");
    EXPECT_FALSE(scene.readFixtures(wrongKey));
    EXPECT_EQ(zlErrorFileName(), wrongKey);
    EXPECT_EQ(zlErrorReason(), "\"" + wrongKey + "\": it does not start with numFixtures");
    // This overwrites the file with the wrong key, as both have the same name. An empty file gets
    // its own words and not those for a wrong key.
    const QString emptied = write("");
    EXPECT_FALSE(scene.readFixtures(emptied));
    EXPECT_EQ(zlErrorReason(), "\"" + emptied + "\": it is empty");
    // Writing does not create missing folders; it fails and names the path it was given.
    EXPECT_FALSE(scene.writeFixtures(zlOutsidePath(dir.filePath(QStringLiteral("no/such/folder/out.dat")))));
    EXPECT_EQ(zlErrorFileName(), dir.filePath(QStringLiteral("no/such/folder/out.dat")));

    // This scene has a hole but no stage. Reading then fails for want of a place for the terms,
    // while writing succeeds with a count of 0, the same bytes that a scene without holes accepts
    // above.
    zlNetScene noStage;
    noStage.holes.append(new zlHoleTerm);
    EXPECT_FALSE(noStage.readFixtures(write(fileOf(1, baseRecord("PROBE", "P")))));
    const QString empty = dir.filePath(QStringLiteral("empty.dat"));
    ASSERT_TRUE(noStage.writeFixtures(zlOutsidePath(empty)));
    EXPECT_EQ(zlReadFileBytes(empty), QByteArray("numFixtures=0\r\n"));
}
