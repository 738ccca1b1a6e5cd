// The fastening actions on a generated example project of 3 x 3 nodes per plate with its three
// holes "Hole00" … "Hole02" (size 3.2) on the middle row: hole lists, fixture files, the hole
// list writer read back, fastening command files with their boxes and log lines, the summary
// bytes and the removal of every fixture with its undo.
#include "example_scene.h"
#include "odd_inputs.h"
#include "other_user.h"
#include "qt_print.h"
#include "small_disk.h"

#include "calc/fastener_library.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "foundation/outside_path.h"
#include "mainwindow/fastening_actions.h"
#include "script/command_stack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace
{

zlExampleOptions emptyHoles()
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.installFasteners = false;
    return o;
}

class FasteningActions : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(p.open(emptyHoles())); }

    zlNetScene& scene() { return *p.scene; }
    // The name of the fixture in each hole, "-" for an empty hole.
    QStringList holeFixtures() const
    {
        QStringList out;
        for (const zlHoleTerm* h : p.scene->holes)
            out << (h->perforationStructure ? h->perforationStructure->name : QStringLiteral("-"));
        return out;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        zlWriteFileBytes(p.path(name), bytes);
        return p.path(name);
    }
    // The log lines written since the log text was taken.
    QStringList newLogLines(const QString& before) const
    {
        QStringList lines = p.log().mid(before.size()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& m : p.host.messages)
            out << m.title + " / " + m.text;
        return out;
    }
    // Installs the library fastener in the holes directly.
    void preinstall(std::initializer_list<int> holes)
    {
        const zlFixtureTerm* entry = scene().fastenerLibrary.findByName("ExampleFastener");
        ASSERT_NE(entry, nullptr);
        for (int h : holes)
            ASSERT_TRUE(scene().installFixtureInHole(*entry, h));
        p.host.treeRebuilds.clear();
        p.host.calculateStates.clear();
    }

    zlExampleScene p;
};

TEST_F(FasteningActions, HoleListsInstallDefaultFastenersAndComputeEach)
{
    ASSERT_EQ(scene().holes.size(), 3);
    EXPECT_EQ(holeFixtures(), QStringList({"-", "-", "-"}));
    // Indices at any of the separators; 3 (= the hole count), -1 and the word are skipped, and
    // the load says which.
    const QString list = write("holes.slv", "2;0,\t3 -1 x\r\n1");
    scene().calculationNeeded = false;
    QString skipped;
    EXPECT_EQ(zlLoadFasteningFile(scene(), zlChosenOnCommandLine(list), &skipped),
              zlFASTENING_ENTRIES_SKIPPED);
    EXPECT_EQ(skipped, "x, 3, -1");
    EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "ExampleFastener", "ExampleFastener"}));
    EXPECT_EQ(p.host.calculateCalls, 3);
    EXPECT_EQ(p.host.treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));
    EXPECT_EQ(p.host.calculateStates.last(), 1);
    EXPECT_TRUE(scene().calculationNeeded);
    EXPECT_TRUE(p.host.messages.isEmpty());
    // Installed in file order: the stage holds holes 2, 0, 1.
    ASSERT_EQ(scene().fixtureCount(), 3);
    EXPECT_EQ(static_cast<zlFixtureTerm*>(scene().fixture(0))->holeIndex, 2);
    EXPECT_EQ(static_cast<zlFixtureTerm*>(scene().fixture(2))->holeIndex, 1);
}

TEST_F(FasteningActions, HoleListReplacesAFastenerAndLogsIt)
{
    preinstall({1});
    const QString before = p.log();
    EXPECT_EQ(zlLoadFasteningFile(scene(), zlChosenOnCommandLine(write("again.slv", "1"))),
              zlFASTENING_LOADED);
    EXPECT_EQ(holeFixtures(), QStringList({"-", "ExampleFastener", "-"}));
    EXPECT_EQ(scene().fixtureCount(), 1);
    EXPECT_EQ(newLogLines(before).count("Hole #1 already had FFE. It is replaced by slv file data."), 1)
        << newLogLines(before).join('\n').toStdString();
}

// The loader's ends: what is installed, the status, the boxes and whether the refresh ran. A pipe
// or device at the chosen name, a hole list's or a fixture file's, cannot be read: it is never
// waited on nor read endlessly.
TEST_F(FasteningActions, HoleListEnds)
{
    // What stands at the file's name.
    enum Standing { kList, kNothing, kPipe, kDevice };
    struct Case {
        const char* name;
        std::function<void(zlNetScene&)> prepare;
        const char* file;
        Standing standing;
        int status;
        QStringList fixtures;
        QStringList boxes;
        int calculations;
    };
    const Case cases[] = {
        {"second hole's default fastener missing from the library",
         [](zlNetScene& s) { s.hole(2)->setDefaultFastenerName("NoSuchFastener"); },
         "stop.slv",
         kList,
         zlFASTENING_NOT_IN_LIBRARY,
         {"ExampleFastener", "-", "-"},
         {},
         1},
        {"incomplete default-fastener table",
         [](zlNetScene& s) { s.defaultFasteners.clear(); },
         "none.slv",
         kList,
         zlFASTENING_NO_DEFAULTS,
         {"-", "-", "-"},
         {"Warning / Please, assign default fastners"},
         0},
        {"file that cannot be read",
         [](zlNetScene&) {},
         "missing.slv",
         kNothing,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"},
         {},
         0},
        {"\".slv\" inside the name",
         [](zlNetScene&) {},
         "list.slv.txt",
         kList,
         zlFASTENING_LOADED,
         {"ExampleFastener", "-", "ExampleFastener"},
         {},
         2},
        {"pipe at a hole list's name",
         [](zlNetScene&) {},
         "pipe.slv",
         kPipe,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"},
         {},
         0},
        {"pipe at a fixture file's name",
         [](zlNetScene&) {},
         "pipe.dat",
         kPipe,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"},
         {},
         0},
        {"device at a hole list's name",
         [](zlNetScene&) {},
         "zero.slv",
         kDevice,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"},
         {},
         0},
        {"device at a fixture file's name",
         [](zlNetScene&) {},
         "zero.dat",
         kDevice,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlExampleScene fresh;
        ASSERT_TRUE(fresh.open(emptyHoles()));
        c.prepare(*fresh.scene);
        const QString name = fresh.path(c.file);
        if (c.standing == kList)
            zlWriteFileBytes(name, "0 2");
        if (c.standing == kPipe || c.standing == kDevice) {
            ASSERT_TRUE(zlMakeOddInput(c.standing == kPipe ? zlODD_PIPE : zlODD_DEVICE, name));
        }
        ::alarm(60); // a load that waits on the pipe is ended here, and the test with it
        EXPECT_EQ(zlLoadFasteningFile(*fresh.scene, zlChosenOnCommandLine(name)), c.status);
        ::alarm(0);
        zlRemoveOddInput(name);
        QStringList fixtures, boxes;
        for (const zlHoleTerm* h : fresh.scene->holes)
            fixtures << (h->perforationStructure ? h->perforationStructure->name : QStringLiteral("-"));
        for (const auto& m : fresh.host.messages)
            boxes << m.title + " / " + m.text;
        EXPECT_EQ(fixtures, c.fixtures);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(fresh.host.calculateCalls, c.calculations);
        // The refresh runs whatever the outcome.
        EXPECT_EQ(fresh.host.treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));
        EXPECT_TRUE(fresh.scene->calculationNeeded);
    }
}

// What a load leaves of the results, on a scene whose results were current: a hole list computes
// after every fastener it installs, so Calculate is needed afterwards only when one of those
// computations failed; a fixture file only installs, and Calculate is needed.
TEST_F(FasteningActions, LoadsLeaveCalculateNeededOnlyWithoutCurrentResults)
{
    // Calculate succeeds or fails as the queue says; a success clears the flag, as the window's
    // computation does.
    struct ComputingHost : zlScriptedHost {
        zlNetScene* scene = nullptr;
        bool calculate() override
        {
            ++calculateCalls;
            const bool computed = calculateResults.isEmpty() || calculateResults.dequeue();
            if (computed)
                scene->setCalculationNeeded(false);
            return computed;
        }
    };
    struct Case {
        const char* name;
        const char* file;
        QList<bool> computations;
        int calculations;
        bool needed;
    };
    const Case cases[] = {
        {"hole list, every computation done", "two.slv", {true, true}, 2, false},
        {"hole list, its last computation failed", "two.slv", {true, false}, 2, true},
        {"fixture file", "two.dat", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlExampleScene fresh;
        ASSERT_TRUE(fresh.open(emptyHoles()));
        const QString name = fresh.path(c.file);
        if (zlIsHoleListName(name)) {
            zlWriteFileBytes(name, "0 2");
        } else {
            const zlFixtureTerm* entry = fresh.scene->fastenerLibrary.findByName("ExampleFastener");
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(fresh.scene->installFixtureInHole(*entry, 0));
            ASSERT_TRUE(fresh.scene->installFixtureInHole(*entry, 2));
            ASSERT_TRUE(fresh.scene->writeFixtures(zlOutsidePath(name)));
        }
        ComputingHost host;
        host.scene = fresh.scene.get();
        for (bool computed : c.computations)
            host.calculateResults.enqueue(computed);
        fresh.scene->setCalculationNeeded(false);
        EXPECT_EQ(zlLoadFasteningFile(*fresh.scene, zlChosenOnCommandLine(name)), zlFASTENING_LOADED);
        EXPECT_EQ(fresh.scene->fixtureCount(), 2);
        EXPECT_EQ(host.calculateCalls, c.calculations);
        EXPECT_EQ(fresh.scene->calculationNeeded, c.needed);
        ASSERT_FALSE(host.calculateStates.isEmpty());
        EXPECT_EQ(host.calculateStates.last(), c.needed ? zlCALC_NEEDED : zlCALC_CURRENT);
    }
}

TEST_F(FasteningActions, HoleListWrittenAndReadBack)
{
    // Every list ends with a line end, so that a list cut short misses it.
    EXPECT_EQ(zlHoleListText(scene()), QByteArray("\r\n"));
    preinstall({2, 0});
    // A rivet is not a fastener and is not listed.
    zlRivetTerm rivet;
    rivet.name = "Rivet";
    rivet.diameter = 3.0f;
    ASSERT_TRUE(scene().installFixtureInHole(rivet, 1));
    EXPECT_EQ(zlHoleListText(scene()), QByteArray("0 2 \r\n"));

    p.host.fileAnswers << p.path("saved") << p.path("kept.slv.bak");
    ASSERT_TRUE(zlSaveCurrentHoleList(scene()));
    ASSERT_TRUE(zlSaveCurrentHoleList(scene()));
    EXPECT_EQ(zlReadFileBytes(p.path("saved.slv")), QByteArray("0 2 \r\n"));
    EXPECT_EQ(zlReadFileBytes(p.path("kept.slv.bak")), QByteArray("0 2 \r\n"));
    ASSERT_EQ(p.host.fileDialogs.size(), 2);
    EXPECT_EQ(p.host.fileDialogs.at(0).title, "Save slv file as ...");
    EXPECT_EQ(p.host.fileDialogs.at(0).text, p.dir.path());

    // A file that cannot be written says so; a cancelled dialog does nothing.
    p.host.fileAnswers << p.path("no_such_folder/list.slv");
    EXPECT_FALSE(zlSaveCurrentHoleList(scene()));
    EXPECT_EQ(messages(), QStringList({"Save slv file as ... / Cannot write \"list.slv\": " +
                                       QString::fromLocal8Bit(std::strerror(ENOENT))}));
    EXPECT_TRUE(zlSaveCurrentHoleList(scene()));
    EXPECT_EQ(p.host.messages.size(), 1);

    // Read back into the project with empty holes: the same holes get fasteners. (The second
    // scene's host is the current host from here on.)
    const QString saved = p.path("saved.slv");
    zlExampleScene other;
    ASSERT_TRUE(other.open(emptyHoles()));
    EXPECT_EQ(zlLoadFasteningFile(*other.scene, zlChosenOnCommandLine(saved)), zlFASTENING_LOADED);
    EXPECT_EQ(zlHoleListText(*other.scene), QByteArray("0 2 \r\n"));
    // A list of an older release, without its line end, reads the same.
    zlExampleScene older;
    ASSERT_TRUE(older.open(emptyHoles()));
    zlWriteFileBytes(p.path("older.slv"), "0 2 ");
    EXPECT_EQ(zlLoadFasteningFile(*older.scene, zlChosenOnCommandLine(p.path("older.slv"))),
              zlFASTENING_LOADED);
    EXPECT_EQ(zlHoleListText(*older.scene), QByteArray("0 2 \r\n"));
}

TEST_F(FasteningActions, FixtureFilesSavedLoadedAndLoadedForANewOrder)
{
    preinstall({0, 2});
    p.host.fileAnswers << p.path("current");
    ASSERT_TRUE(zlSaveCurrentFixtures(scene()));
    EXPECT_EQ(p.host.fileDialogs.last().title, "Save fixinst file as ...");
    const QByteArray saved = zlReadFileBytes(p.path("current.dat"));
    EXPECT_TRUE(saved.startsWith("numFixtures=2\r\n")) << saved.toStdString();
    // A fixture file that cannot be written says so.
    p.host.fileAnswers << p.path("no_such_folder/lost");
    EXPECT_FALSE(zlSaveCurrentFixtures(scene()));
    EXPECT_EQ(messages(), QStringList({"Save fixinst file as ... / Cannot write \"lost.dat\": " +
                                       QString::fromLocal8Bit(std::strerror(ENOENT))}));
    p.host.messages.clear();

    // Loaded on top of the same fixtures: each one replaces its twin in the hole.
    EXPECT_EQ(zlLoadFasteningFile(scene(), zlChosenOnCommandLine(p.path("current.dat"))), zlFASTENING_LOADED);
    EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "-", "ExampleFastener"}));
    EXPECT_EQ(p.host.calculateCalls, 0);

    // For a new order the stage is emptied first: the clamp goes, the file's fixtures stay.
    zlClampTerm clamp;
    clamp.name = "Clamp";
    ASSERT_TRUE(scene().addFixture(clamp));
    ASSERT_EQ(scene().fixtureCount(), 3);
    p.host.fileAnswers << p.path("current.dat");
    zlLoadFasteningsByDialog(scene(), true);
    EXPECT_EQ(scene().fixtureCount(), 2);
    EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "-", "ExampleFastener"}));
    EXPECT_EQ(p.host.fileDialogs.last().title, "Load fastenings");

    // A cancelled dialog changes nothing.
    p.host.treeRebuilds.clear();
    zlLoadFasteningsByDialog(scene(), false);
    EXPECT_TRUE(p.host.treeRebuilds.isEmpty());

    // A broken fixture file is reported by its status; the refresh still runs.
    EXPECT_EQ(zlLoadFasteningFile(scene(), zlChosenOnCommandLine(write("broken.dat", "numHoles=3\r\n"))),
              zlFASTENING_BAD_FIXTURE_FILE);
    EXPECT_EQ(p.host.treeRebuilds.size(), 2);
}

// A load from the dialog says what the file gave when it installed nothing, as the "-install" line
// does: a file of no fixture is no fixture file read.
TEST_F(FasteningActions, DialogLoadsThatInstallNothingSaySo)
{
    const struct {
        const char* file;
        QByteArray bytes;
        bool forOrder;
        QStringList boxes;
    } cases[] = {
        {"words.slv", "Hole00 Hole01\r\n", false, {"Load fastenings / No fastener read from \"words.slv\""}},
        {"empty.slv", "", true, {"Load fastenings / No fastener read from \"empty.slv\""}},
        {"none.dat", "numFixtures=0\r\n", false, {"Load fastenings / No fixture read from \"none.dat\""}},
        {"none.dat", "numFixtures=0\r\n", true, {"Load fastenings / No fixture read from \"none.dat\""}},
        // %1 the file written: the box says why its fixtures were not read.
        {"broken.dat",
         "numHoles=3\r\n",
         false,
         {"Load fastenings / Cannot read the fixtures of \"broken.dat\": \"%1\": it does not start with "
          "numFixtures"}},
        {"part.slv",
         "1 x 9",
         false,
         {"Load fastenings / Entries of \"part.slv\" that are no hole of the project were skipped: x, 9 (the "
          "holes it names are filled)"}},
        // A zero byte: the hole list is no text, and the box names it and the byte, not the library.
        {"zero.slv",
         QByteArray("0\r\n2\0\r\n", 6),
         false,
         {"Load fastenings / Cannot read \"zero.slv\": line 2 of \"%1\" holds a zero byte: it is no text"}},
        {"one.slv", "1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        p.host.messages.clear();
        const QString written = write(c.file, c.bytes);
        p.host.fileAnswers << written;
        zlLoadFasteningsByDialog(scene(), c.forOrder);
        QStringList boxes;
        for (const QString& box : c.boxes)
            boxes << QString(box).replace("%1", written);
        EXPECT_EQ(messages(), boxes);
    }
    EXPECT_EQ(holeFixtures(), QStringList({"-", "ExampleFastener", "-"}));
}

// A fixture file named in the project's folder is looked at and read through the folder the scene
// holds, whatever the folder's name leads to at the load: another user renamed the shared folder
// away (nothing at its name), or put a link to the user's other copy of the project there.
TEST_F(FasteningActions, FixtureFileOfTheProjectIsReachedThroughTheHeldFolder)
{
    preinstall({0, 2});
    p.host.fileAnswers << p.path("current");
    ASSERT_TRUE(zlSaveCurrentFixtures(scene()));
    const QString file = p.path("current.dat");
    const QByteArray saved = zlReadFileBytes(file);
    ASSERT_TRUE(saved.startsWith("numFixtures=2\r\n")) << saved.toStdString();
    const QString shared = p.dir.path();
    const QString moved = shared + ".moved";
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    // The user's other copy holds the same fixture file.
    const QString other = otherDir.path();
    zlWriteFileBytes(other + "/current.dat", saved);

    const struct {
        const char* what;
        bool heldKeepsFile; // the held folder still has the fixture file
        bool linkAtName;    // a link to the other copy stands at the folder's name
        int status;
        QStringList fixtures;
    } rows[] = {
        {"renamed away, nothing at its name",
         true,
         false,
         zlFASTENING_LOADED,
         {"ExampleFastener", "-", "ExampleFastener"}},
        {"a link to the other copy, whose file the held folder has not",
         false,
         true,
         zlFASTENING_UNREADABLE,
         {"-", "-", "-"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        zlRemoveFastenings(scene(), nullptr);
        ASSERT_EQ(holeFixtures(), QStringList({"-", "-", "-"}));
        if (!row.heldKeepsFile) {
            ASSERT_TRUE(QFile::remove(file));
        }
        ASSERT_EQ(::rename(QFile::encodeName(shared).constData(), QFile::encodeName(moved).constData()), 0);
        if (row.linkAtName) {
            ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(shared).constData()),
                      0);
        }
        const int status = zlLoadFasteningFile(scene(), zlChosenOnCommandLine(file));
        const QStringList fixtures = holeFixtures();
        // The folder back at its name, with its file, for the next row and the clean-up.
        if (row.linkAtName) {
            ASSERT_TRUE(QFile::remove(shared));
        }
        ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(shared).constData()), 0);
        zlWriteFileBytes(file, saved);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(fixtures, row.fixtures);
    }
}

// One fastening command file per case, each on the project with empty holes (or with fasteners
// in the holes named by installed).
TEST_F(FasteningActions, CommandFiles)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> installed;
        float libraryDiameter;
        QStringList fixtures;
        QStringList boxes;
        QStringList logLines;
        bool goesOn;
        bool refreshed;
    };
    const char* const fastener = "ExampleFastener";
    const Case cases[] = {
        {"two holes",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole00\r\nHole02\r\n",
         {},
         3.2f,
         {fastener, "-", fastener},
         {"Run fastening command / 2 fixture elements are installed"},
         {},
         true,
         true},
        {"four pieces: no hole name",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Error / Wrong file format"},
         {},
         false,
         false},
        {"five pieces: one hole name",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole01",
         {},
         3.2f,
         {"-", fastener, "-"},
         {"Run fastening command / 1 fixture elements are installed"},
         {},
         true,
         true},
        {"keys in capitals, blanks around \"=\" and inside a hole name",
         "PARTNAME = Plate1\nFIXNAME = ExampleFastener\nHole 01\n Hole00 \n",
         {},
         3.2f,
         {fastener, fastener, "-"},
         {"Run fastening command / 2 fixture elements are installed"},
         {},
         true,
         true},
        {"unknown part",
         "partName=Plate7\r\nfixtName=ExampleFastener\r\nHole00\r\nHole01\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Error / Wrong part name"},
         {},
         false,
         false},
        {"part key missing",
         "name=Plate0\r\nfixtName=ExampleFastener\r\nHole00\r\nHole01\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Error / Wrong part name"},
         {},
         false,
         false},
        {"unknown fixture",
         "partName=Plate0\r\nfixtName=Bolt\r\nHole00\r\nHole01\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Error / Wrong fixture element name"},
         {},
         false,
         false},
        {"no hole found",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole77\r\nHole88\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Run fastening command / No fixture element of \"command.dat\" is installed\r\nCheck some warnings "
          "in "
          "log file"},
         {"Cannot find a hole with name Hole77 for the part Plate0",
          "Cannot find a hole with name Hole88 for the part Plate0"},
         true,
         false},
        {"reaming",
         "partName=Plate0\r\nfixtName=Reaming\r\nHole00\r\nHole01\r\nHole02\r\n",
         {0, 1},
         3.2f,
         {"-", "-", "-"},
         {"Run fastening command / 2 fixture elements are reamed\r\nCheck some warnings in log file"},
         {"The hole Hole02 is already empty."},
         true,
         true},
        {"replacing",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole00\r\nHole01\r\n",
         {0},
         3.2f,
         {fastener, fastener, "-"},
         {"Run fastening command / 2 fixture elements are installed\r\nCheck some warnings in log file"},
         {"Some fixture is already installed in the hole Hole00. This fixture is replaced by new one."},
         true,
         true},
        {"fixture wider than the hole",
         "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole00\r\nHole01\r\n",
         {},
         4.0f,
         {"-", "-", "-"},
         {"Run fastening command / No fixture element of \"command.dat\" is installed\r\nCheck some warnings "
          "in "
          "log file"},
         {"Cannot install fixture because its diameter is larger than the diameter of the hole Hole00",
          "Cannot install fixture because its diameter is larger than the diameter of the hole Hole01"},
         true,
         false},
        {"no fixture line: the library has no entry without a name",
         "partName=Plate0\r\nHole00\r\nHole01\r\nHole02\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Run fastening command / No fixture element of \"command.dat\" is installed"},
         {},
         true,
         false},
        {"a zero byte refuses the file",
         QByteArray("partName=Plate0\r\n") + '\0' + "fixtName=ExampleFastener\r\nHole00\r\nHole01\r\n",
         {},
         3.2f,
         {"-", "-", "-"},
         {"Error / Cannot read \"command.dat\": line 2 of \"%1\" holds a zero byte: it is no text"},
         {},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlExampleScene fresh;
        ASSERT_TRUE(fresh.open(emptyHoles()));
        zlNetScene& s = *fresh.scene;
        zlFixtureTerm* entry = s.fastenerLibrary.findByName("ExampleFastener");
        ASSERT_NE(entry, nullptr);
        for (int h : c.installed)
            ASSERT_TRUE(s.installFixtureInHole(*entry, h));
        entry->diameter = c.libraryDiameter;
        fresh.host.treeRebuilds.clear();
        const QString before = fresh.log();
        const QString file = fresh.path("command.dat");
        zlWriteFileBytes(file, c.text);
        EXPECT_EQ(zlRunFastCommandFile(s, zlChosenOnCommandLine(file)), c.goesOn);

        QStringList fixtures, boxes;
        for (const zlHoleTerm* h : s.holes)
            fixtures << (h->perforationStructure ? h->perforationStructure->name : QStringLiteral("-"));
        for (const auto& m : fresh.host.messages)
            boxes << QString(m.title + " / " + m.text).replace(file, "%1");
        QStringList lines = fresh.log().mid(before.size()).split("\r\n");
        lines.removeAll(QString());
        EXPECT_EQ(fixtures, c.fixtures);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(lines, c.logLines);
        EXPECT_EQ(fresh.host.treeRebuilds.isEmpty(), !c.refreshed);
    }
}

TEST_F(FasteningActions, CommandFilesOfOneDialogRunUntilOneEndsTheRun)
{
    const QString first =
        write("first.dat", "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole00\r\nHole00\r\n");
    const QString bad = write("bad.dat", "partName=Plate0\r\n");
    const QString last =
        write("last.dat", "partName=Plate0\r\nfixtName=ExampleFastener\r\nHole01\r\nHole02\r\n");
    p.host.fileListAnswers << QStringList({first, bad, last});
    zlRunFastCommandsByDialog(scene());
    EXPECT_EQ(p.host.fileDialogs.last().title, "Open files with commands");
    // The first file's hole is named twice: installed, then replaced by the same fastener.
    EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "-", "-"}));
    EXPECT_EQ(
        messages(),
        QStringList(
            {"Run fastening command / 2 fixture elements are installed\r\nCheck some warnings in log file",
             "Error / Wrong file format"}));

    // A file that cannot be opened ends the run, saying why: one not there, or a pipe (never
    // waited on).
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, p.path("pipe.dat")));
    const struct {
        const char* file;
        const char* said;
    } unopened[] = {{"missing.dat", "Error / Cannot read \"missing.dat\": no such file"},
                    {"pipe.dat", "Error / Cannot read \"pipe.dat\": it is a pipe, not a regular file"}};
    for (const auto& u : unopened) {
        SCOPED_TRACE(u.file);
        p.host.messages.clear();
        p.host.fileListAnswers << QStringList({p.path(u.file), last});
        ::alarm(60); // a run that waits on the pipe is ended here, and the test with it
        zlRunFastCommandsByDialog(scene());
        ::alarm(0);
        EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "-", "-"}));
        EXPECT_EQ(messages(), QStringList({u.said}));
    }
}

TEST_F(FasteningActions, SummaryBytes)
{
    preinstall({0, 2});
    zlClampTerm clamp;
    clamp.name = "Clamp";
    ASSERT_TRUE(scene().addFixture(clamp));
    // A drill of another name in hole 1 on plate 1 only.
    zlDrillTerm drill;
    drill.name = "Drill3";
    drill.diameter = 3.0f;
    drill.partIndices = {1};
    ASSERT_TRUE(scene().installFixtureInHole(drill, 1));
    const zlThroughConnectionTerm* installed = scene().hole(1)->perforationStructure;
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(installed->partIndices, QVector<int32_t>({0, 1}))
        << "a fixture installed in a hole takes the hole's parts";
    const QByteArray expected = "Full number of installed fixtures;4\r\n"
                                "Full number of holes;3\r\n"
                                "\r\n"
                                "Part:;Plate0\r\n"
                                "Fixture name:;ExampleFastener\r\n"
                                ";Hole00\r\n"
                                ";Hole02\r\n"
                                "Fixture name:;Drill3\r\n"
                                ";Hole01\r\n"
                                "Num of fixtures:;3\r\n"
                                "Empty holes:\r\n"
                                "Num of empty holes:; 0\r\n"
                                "\r\n"
                                "Part:;Plate1\r\n"
                                "Fixture name:;ExampleFastener\r\n"
                                ";Hole00\r\n"
                                ";Hole02\r\n"
                                "Fixture name:;Drill3\r\n"
                                ";Hole01\r\n"
                                "Num of fixtures:;3\r\n"
                                "Empty holes:\r\n"
                                "Num of empty holes:; 0\r\n"
                                "\r\n";
    EXPECT_EQ(zlFasteningSummary(scene()).toStdString(), expected.toStdString());

    // Through the save dialog, without an extension added.
    p.host.fileAnswers << p.path("summary");
    ASSERT_TRUE(zlSaveFasteningSummary(scene()));
    EXPECT_EQ(p.host.fileDialogs.last().title, "Save export file as ...");
    EXPECT_EQ(zlReadFileBytes(p.path("summary")), expected);

    // A summary that cannot be written says so.
    p.host.fileAnswers << p.path("no_such_folder/summary.csv");
    EXPECT_FALSE(zlSaveFasteningSummary(scene()));
    EXPECT_EQ(messages(), QStringList({"Save export file as ... / Cannot write \"summary.csv\": " +
                                       QString::fromLocal8Bit(std::strerror(ENOENT))}));
}

TEST_F(FasteningActions, SummaryOfEmptyHoles)
{
    const QByteArray text = zlFasteningSummary(scene());
    EXPECT_TRUE(text.startsWith("Full number of installed fixtures;0\r\nFull number of holes;3\r\n\r\n"));
    EXPECT_TRUE(text.endsWith("Part:;Plate1\r\nNum of fixtures:;0\r\nEmpty holes:\r\n;Hole00\r\n;Hole01\r\n"
                              ";Hole02\r\nNum of empty holes:; 3\r\n\r\n"))
        << text.toStdString();
}

TEST(FasteningSummary, SceneWithoutPartsHasOnlyTheHead)
{
    zlScriptedHost host;
    zlNetScene scene;
    EXPECT_EQ(zlFasteningSummary(scene),
              QByteArray("Full number of installed fixtures;0\r\nFull number of holes;0\r\n\r\n"));
}

TEST_F(FasteningActions, RemoveFastenersAndUndo)
{
    preinstall({0, 1});
    zlStage* stage = scene().currentStageObject();
    ASSERT_NE(stage, nullptr);
    ASSERT_EQ(stage->holeClearances().size(), 2);
    stage->holeClearances().at(0)->shift1 = 0.125;
    QUndoStack stack;
    zlRemoveFastenings(scene(), &stack);
    EXPECT_EQ(stack.undoText(), "Delete all fixtures");
    EXPECT_EQ(holeFixtures(), QStringList({"-", "-", "-"}));
    EXPECT_TRUE(stage->holeClearances().isEmpty());
    EXPECT_EQ(p.host.calculateStates.last(), 1);
    stack.undo();
    EXPECT_EQ(holeFixtures(), QStringList({"ExampleFastener", "ExampleFastener", "-"}));
    // The fixtures are back with fresh shift records: the shift set before is gone.
    for (const zlHoleClearance* record : stage->holeClearances())
        EXPECT_EQ(record->shift1, 0.0);
}

TEST_F(FasteningActions, RemoveFastenersWithoutStackRunsOnce)
{
    preinstall({0, 1});
    zlStage* stage = scene().currentStageObject();
    ASSERT_NE(stage, nullptr);
    zlRemoveFastenings(scene(), nullptr);
    EXPECT_EQ(holeFixtures(), QStringList({"-", "-", "-"}));
    EXPECT_EQ(stage->termCount(), 0);
    EXPECT_TRUE(stage->holeClearances().isEmpty());
}

} // namespace

// A save that fails says why, in the system's words, after the file's name: a folder the user
// may not write, and a full disk.
TEST_F(FasteningActions, FailedSavesSayWhy)
{
    preinstall({0, 2});
    struct Save {
        const char* name; // answered to the save dialog
        const char* box;  // the box's title and the file's shown name
        std::function<bool(zlNetScene&)> run;
    };
    const Save saves[] = {
        {"list.slv", "Save slv file as ... / Cannot write \"list.slv\"", zlSaveCurrentHoleList},
        {"lost.dat", "Save fixinst file as ... / Cannot write \"lost.dat\"",
         [](zlNetScene& s) { return zlSaveCurrentFixtures(s); }},
        {"summary.csv", "Save export file as ... / Cannot write \"summary.csv\"",
         [](zlNetScene& s) { return zlSaveFasteningSummary(s); }},
    };
    // Runs each save into the folder; 0 when every one fails with the box and the reason.
    auto saveAll = [&](const QString& folder, int error) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        for (const Save& save : saves) {
            p.host.messages.clear();
            p.host.fileAnswers << folder + "/" + save.name;
            const bool saved = save.run(scene());
            const QStringList expected{QString::fromLatin1(save.box) + ": " + reason};
            if (saved || messages() != expected || QFile::exists(folder + "/" + save.name)) {
                std::fprintf(stderr, "%s\n", qPrintable(messages().join('|')));
                return 1;
            }
        }
        return 0;
    };

    ASSERT_TRUE(zlSetAttributes(p.dir.path(), -1, -1, 0755));
    const QString locked = p.path("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(zlSetAttributes(locked, zlTEST_OWNER, zlTEST_OWNER, 0755));
    const int asSaver = zlAsSaver([&] { return saveAll(locked, EACCES); });
    if (asSaver != zlNoOtherUser) {
        EXPECT_EQ(asSaver, 0) << "folder without write permission";
    }

    const QString disk = p.path("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const int full =
        zlOnSmallDisk(disk, 64, [&] { return zlFillDisk(disk + "/filler") ? saveAll(disk, ENOSPC) : 2; });
    if (full != zlNoSmallDisk) {
        EXPECT_EQ(full, 0) << "full disk";
    }
    if (asSaver == zlNoOtherUser || full == zlNoSmallDisk)
        GTEST_SKIP() << "not every case could be made here (run as root)";
}
