// Every file the program writes at a name nobody chose by name (the log, the action journal, the
// traces in the working folder, the tables named after a chosen one, the folders it makes in a
// chosen one), and a table the user named inside a received project, met with what a received
// project or a colleague put at the name: the user's own keeps every byte, the action ends, and its
// words (a box, a line of the log) say what was not written.
#include "planted_names.h"

#include "../calc/driver_project.h"
#include "../fem/deck_lines.h"
#include "calc/contact_constraints.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "calc/tangential_bounds.h"
#include "contact_scene.h"
#include "fem/bdf_model.h"
#include "foundation/app_settings.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "free_part_plates.h"
#include "log_capture.h"
#include "mainwindow/result_tables.h"
#include "mainwindow/win_main.h"
#include "qt_print.h"
#include "scripted_host.h"
#include "solvers/quadratic_problem.h"
#include "test_files.h"
#include "window_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include <unistd.h>

namespace
{

// Far longer than any of these actions takes; an open that waits on a pipe never ends, and the
// alarm then ends the test instead of leaving it blocked.
constexpr unsigned kGuardSeconds = 30;

// One action met with one plant: where the plant goes, and the words the action must say.
class Act
{
  public:
    Act(const zlPlant& plant, const zlUserHome& home, bool folder)
        : m_plant(plant), m_home(home), m_folder(folder)
    {
    }
    ~Act()
    {
        ::alarm(0);
        if (!m_previous.isEmpty())
            QDir::setCurrent(m_previous);
    }

    // The action runs from the folder, as a user who started the program there (traces land in it).
    void enter(const QString& folder)
    {
        if (m_previous.isEmpty())
            m_previous = QDir::currentPath();
        EXPECT_TRUE(QDir::setCurrent(folder));
    }
    // Puts the plant at the name; from here on the action has its guard.
    void plant(const QString& name)
    {
        EXPECT_TRUE(zlPlantAt(m_plant, name, m_home, m_folder)) << name.toStdString();
        ::alarm(kGuardSeconds);
    }
    // The words the action must say.
    void expect(const QString& words) { m_expected << words; }
    // The line of the program log that refuses a file of the program's own at the name.
    void expectOwnRefused(const QString& name)
    {
        expect("The file \"" + name + "\" is not written: " + ownRefusal());
    }
    // The words that refuse the plant as a file of the program's own.
    QString ownRefusal() const { return QString::fromLatin1(m_plant.ownRefusal); }
    // The words that refuse the plant as a file of a project (the user's table inside it).
    QString projectRefusal() const
    {
        switch (m_plant.kind) {
        case zlPLANT_PIPE:
            return "it is a pipe, not a regular file";
        case zlPLANT_DEV_ZERO:
            return "it is a link that leads out of the project's folder, to \"/dev/zero\"";
        default:
            return "it is a link that leads out of the project's folder, to \"" + m_home.file() + "\"";
        }
    }
    // The line of a folder of the program's own that the plant stood in the way of.
    QString movedAside(const QString& name) const
    {
        return "\"" + name + "\" was " + QString::fromLatin1(m_plant.asFolder) +
               ", not a folder of the program's own; it was moved aside as \"" + QFileInfo(name).fileName() +
               ".moved-aside\"";
    }

    const QStringList& expected() const { return m_expected; }

  private:
    const zlPlant& m_plant;
    const zlUserHome& m_home;
    bool m_folder = false;
    QString m_previous;
    QStringList m_expected;
};

// "title: text" of every box.
QString boxes(const zlScriptedHost& host)
{
    QString said;
    for (const zlScriptedHost::Entry& e : host.messages)
        said += e.title + ": " + e.text + "\n";
    return said;
}

// The window on a temporary folder of its own ("Temp path"), with the scripted host; the received
// project is the tiny example in "project".
struct WindowRoom {
    QTemporaryDir dir;
    QString project = dir.filePath("project");
    zlExampleOptions options;
    std::unique_ptr<zlWinMain> window;
    std::unique_ptr<zlScriptedHost> host;

    WindowRoom()
    {
        options.gridSize = 2;
        options.tiny = true;
    }
    ~WindowRoom()
    {
        host.reset();
        window.reset();
        zlAppSettings()->clear();
    }
    void build(const QString& tempPath)
    {
        zlStartTestSettings(tempPath);
        window = zlBuildTestWindow();
        host = std::make_unique<zlScriptedHost>();
        host->temp = tempPath;
        host->folder = project;
    }
    QString projectFile() const { return zlExampleProjectPath(options, project); }
    bool open()
    {
        return zlWriteExampleProject(options, project) && window->onActionOpenProject(projectFile()) &&
               window->scene();
    }
    // A sample of the project's own gaps in the folder.
    void sample(const QString& folder, const QString& name)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(window->scene()->saveRandomGapToBinFile(zlOutsidePath(folder + "/" + name), true));
    }
    QString log() const { return QString::fromLatin1(zlReadFileBytes(zlProgramLog().fileName())); }
};

// The tiny example with its fastener, opened into a scene with the real driver; a cloud of one
// sample of its own gaps in "gaps_TEST/cloud".
struct DriverRoom : zlDriverProject {
    QString cloud;
    explicit DriverRoom(bool threeD = false, std::vector<int> holeNodes = {})
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        o.threeD = threeD;
        o.holeNodes = std::move(holeNodes);
        QString why;
        EXPECT_TRUE(open(o, &why)) << why.toStdString();
        cloud = path("gaps_TEST/cloud");
        EXPECT_TRUE(QDir().mkpath(cloud));
        EXPECT_TRUE(scene->saveRandomGapToBinFile(zlOutsidePath(cloud + "/s1.bin"), true));
    }
};

struct Output {
    const char* what;
    bool folder; // the name is that of a folder the program makes
    // Sets the action up, plants, runs it, and gives back what it said (boxes and log lines).
    std::function<QString(Act&)> run;
};

void PrintTo(const Output& output, std::ostream* out)
{
    *out << output.what;
}

// The log's name comes from the clock: a colleague who may write the group's "Temp path" puts the
// plant at the names of the coming seconds, and the user starts the program and opens a project.
QString programLog(Act& act)
{
    WindowRoom room;
    const QString team = room.dir.filePath("team");
    EXPECT_TRUE(QDir().mkpath(team));
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 10; ++s) {
        const QDateTime at = now.addSecs(s);
        act.plant(team + "/zelt_simulator_" + at.toString("hh-mm-ss") + "_" + at.toString("dd-MM-yyyy") +
                  ".log");
    }
    room.build(team);
    EXPECT_TRUE(room.open());
    // A line that quotes an initial gap file's name from the team's project, as the open quotes
    // one: it never reaches the file the user's shell runs.
    zlProgramLog().writeLine(QStringLiteral("x;cd;touch${IFS}PWNED;#"));
    // The log is a new file of its own at the next name.
    const QString log = zlProgramLog().fileName();
    EXPECT_TRUE(log.endsWith(QStringLiteral("_2.log"))) << log.toStdString();
    act.expect(QStringLiteral("x;cd;touch${IFS}PWNED;#"));
    return boxes(*room.host) + room.log();
}

QString actionJournal(Act& act)
{
    WindowRoom room;
    const QString temp = room.dir.filePath("tmp");
    const QString journal = temp + "/Simulator_scripts/example.js";
    EXPECT_TRUE(QDir().mkpath(temp + "/Simulator_scripts"));
    act.plant(journal);
    room.build(temp);
    room.window->journal().setOn(true);
    room.open();
    act.expectOwnRefused(journal);
    return boxes(*room.host) + room.log();
}

QString actionJournalFolder(Act& act)
{
    WindowRoom room;
    const QString temp = room.dir.filePath("tmp");
    EXPECT_TRUE(QDir().mkpath(temp));
    act.plant(temp + "/Simulator_scripts");
    room.build(temp);
    room.window->journal().setOn(true);
    EXPECT_TRUE(room.open());
    act.expect(act.movedAside(temp + "/Simulator_scripts"));
    EXPECT_EQ(room.window->journal().fileName(), temp + "/Simulator_scripts/example.js");
    return boxes(*room.host) + room.log();
}

// "Rigid motion" on the 3D tiny example with holes at the nodes (10, 10), (20, 10) and (10, 20) of
// plate 0, turned by 0.01 about z through (15, 5): a line per node in rotAxis.txt, the mean in
// finRotAxis.txt.
QString rigidMotion(Act& act)
{
    DriverRoom p(true, {0, 1, 2});
    zlNetScene& scene = *p.scene;
    auto record = std::make_unique<zlButtstrapRecord>();
    record->partName = scene.partName(0);
    scene.calculation->buttstrapRecords.push_back(std::move(record));
    scene.calculation->removeRotation = true;
    for (int i : scene.netSet->baseNet->nodeIndicesOfPart(0, false)) {
        zlNetNode n = scene.node(i);
        if (n.position.x > 15 && n.position.y > 15)
            continue;
        n.displacement = zlV3d(0, 0, 0.01f).cross(n.position - zlV3d(15, 5, 0));
        scene.setNode(i, n);
    }
    act.enter(p.dir.path());
    act.plant("rotAxis.txt");
    act.plant("finRotAxis.txt");
    scene.calculation->applyRigidMotion(0, 0);
    act.expectOwnRefused("rotAxis.txt");
    act.expectOwnRefused("finRotAxis.txt");
    return p.log();
}

// The tangential bounds at a hole shifted by 0.1 from its fastener: the report holeShifts.txt.
QString holeShifts(Act& act)
{
    zlContactScene s;
    const int a = s.addNode(0, 1, true);
    const int b = s.addNode(1, 2, true);
    zlHoleTerm* hole = s.addHole({0, 1}, s.addComplexNode({a, b}, {0.5f}));
    hole->size = 8.4f;
    hole->shift = zlV3d(0.1f, 0, 0);
    auto* fixture = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    fixture->diameter = 8.0f;
    fixture->holeIndex = 0;
    fixture->partIndices = {0, 1};
    fixture->startPositions = {zlV3d(), zlV3d()};
    fixture->endPositions = {zlV3d(), zlV3d()};
    zlStage stage;
    stage.addTerm(fixture);
    hole->perforationStructure = fixture;
    zlQuadraticProblem primal1, primal3;
    zlFillConstraints(s.scene, *s.net, primal1);
    EXPECT_TRUE(zlFillTangentialConstraints(s.scene, *s.net, primal3));
    zlLogCapture log;
    act.enter(s.dir.path());
    act.plant("holeShifts.txt");
    EXPECT_FALSE(zlSetTangentialBounds(s.scene, *s.net, &stage, &primal1, &primal3,
                                       2 * primal3.tangentialCount, primal3.gaps, s.scene.tangentialGap)
                     .isEmpty());
    act.expectOwnRefused("holeShifts.txt");
    return log.text();
}

// A deck read: the report of the recognised cards, Recognized_BDF.log.
QString recognizedCards(Act& act)
{
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.dat");
    zlWriteFileBytes(
        deck, QByteArray::fromStdString(
                  lines({line({"GRID", "1", "", "0.", "0.", "0."}), line({"GRID", "2", "", "1.", "0.", "0."}),
                         line({"GRID", "3", "", "1.", "1.", "0."}), line({"GRID", "4", "", "0.", "1.", "0."}),
                         line({"MAT1", "1", "2.1+5", "", ".3"}), line({"PSHELL", "1", "1", ".1"}),
                         line({"CQUAD4", "1", "1", "1", "2", "3", "4"})})));
    zlLogCapture log;
    act.enter(dir.path());
    act.plant("Recognized_BDF.log");
    zlBdfModel model;
    EXPECT_TRUE(model.load(zlOutsidePath(deck)));
    act.expectOwnRefused("Recognized_BDF.log");
    return log.text();
}

// The trial points read before a statistics run (the arrangement by probability, the random force
// test, the generation of gaps): two points nearest to complex node 8 of a 3 x 3 grid, traced in
// nearestCnodeTry.txt.
QString nearestNodes(Act& act)
{
    zlContactScene s;
    s.host.folder = s.dir.path();
    EXPECT_TRUE(QDir().mkpath(s.dir.filePath("gaps_TEST")));
    zlWriteFileBytes(s.dir.filePath("gaps_TEST/trialPointsVerifyGap.txt"), "21 21 0\r\n19 19 0\r\n");
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const zlV3d p(10.0f * i, 10.0f * j, 0.0f);
            const int a = s.addNode(0, 2 * s.scene.nodes.size() + 1, false, 0, p);
            const int b = s.addNode(1, 2 * s.scene.nodes.size() + 2, false, 0, p);
            s.addComplexNode({a, b}, {0.5f});
        }
    zlLogCapture log;
    act.enter(s.dir.path());
    act.plant("nearestCnodeTry.txt");
    EXPECT_TRUE(s.scene.verifyGapBounds());
    EXPECT_EQ(s.scene.selectedSubAreas, QVector<int>({8}));
    act.expectOwnRefused("nearestCnodeTry.txt");
    return log.text();
}

// The free-part solve of a free plate resting on a rigid one: its rigid-body move is traced in
// moveAsRigidBody.txt.
QString rigidBodyMove(Act& act)
{
    QTemporaryDir dir;
    zlPlates p = zlMakePlates({});
    p.problem->gaps.assign(p.problem->cnum, 0.5);
    zlLogCapture log;
    act.enter(dir.path());
    act.plant("moveAsRigidBody.txt");
    p.problem->solve(&p.scene);
    EXPECT_EQ(p.problem->status, 0);
    act.expectOwnRefused("moveAsRigidBody.txt");
    return log.text();
}

// "Calculate forces for cloud of gaps" with the table named in the folder the save dialog opens in.
QString forcesTable(Act& act, const QString& relative)
{
    DriverRoom p;
    const QString table = p.path(relative);
    EXPECT_TRUE(QDir().mkpath(QFileInfo(table).path()));
    act.plant(table);
    EXPECT_FALSE(p.scene->calculateForcesForCloud(nullptr, p.cloud, zlChosenOnCommandLine(table), 0.05f));
    act.expect("Calculate forces for cloud of gaps: Cannot write \"" + table + "\"");
    act.expect("\"" + table + "\": " + act.projectRefusal());
    return boxes(p.host);
}

// The random force test over a cloud, its table named in the project's gaps_TEST.
QString randomForceTable(Act& act)
{
    DriverRoom p;
    const QString table = p.path("gaps_TEST/random_forces.txt");
    act.plant(table);
    p.host.folderAnswers.enqueue(p.cloud);
    p.host.fileAnswers.enqueue(table);
    int failed = -1;
    EXPECT_FALSE(p.scene->randomForceTest(failed, 1.0f, 1, 10.0f, false, true));
    // The table is appended to through the project's folder, which follows no link at its name.
    act.expect("Random force test: Cannot write \"" + table + "\"");
    act.expect("\"" + table + "\": " + act.ownRefusal());
    return boxes(p.host) + p.log();
}

// "-save=<file>" with a table named inside the received project: the two tables named after it
// are the program's own.
QString derivedTables(Act& act)
{
    DriverRoom p;
    const QString named = p.path("results/run.dat");
    EXPECT_TRUE(QDir().mkpath(p.path("results")));
    act.plant(zlAllGapsFileName(named));
    act.plant(zlAllNodesFileName(named));
    EXPECT_FALSE(zlSaveResultTables(*p.scene, zlChosenOnCommandLine(named)));
    act.expect("Save data: Cannot write \"run_allGaps.dat\": " + act.ownRefusal());
    act.expect("Save data: Cannot write \"run_allNodes.dat\": " + act.ownRefusal());
    act.expectOwnRefused(zlAllGapsFileName(named));
    act.expectOwnRefused(zlAllNodesFileName(named));
    EXPECT_FALSE(zlReadFileBytes(named).isEmpty()); // the table the user named is his to have
    return boxes(p.host) + p.log();
}

// "Translate gaps" over a cloud in the project's gaps_TEST: its folder "translate" is the program's.
QString translateFolder(Act& act)
{
    WindowRoom room;
    room.build(room.dir.filePath("tmp"));
    EXPECT_TRUE(room.open());
    const QString cloud = room.project + "/gaps_TEST/cloud";
    room.sample(cloud, "s1.bin");
    act.plant(cloud + "/translate");
    room.host->folderAnswers.enqueue(cloud);
    room.window->onActionTranslateGaps();
    act.expect("Translate gaps: " + act.movedAside(cloud + "/translate"));
    EXPECT_FALSE(zlReadFileBytes(cloud + "/translate/gaps_1.bin").isEmpty());
    return boxes(*room.host);
}

// ... and the table in it, at a name in a "translate" of the cloud as received.
QString translateTable(Act& act)
{
    WindowRoom room;
    room.build(room.dir.filePath("tmp"));
    EXPECT_TRUE(room.open());
    const QString cloud = room.project + "/gaps_TEST/cloud";
    room.sample(cloud, "s1.bin");
    EXPECT_TRUE(QDir().mkpath(cloud + "/translate"));
    act.plant(cloud + "/translate/gaps_1.bin");
    room.host->folderAnswers.enqueue(cloud);
    room.window->onActionTranslateGaps();
    act.expect("These files could not be written:\n\"" + cloud +
               "/translate/gaps_1.bin\": " + act.ownRefusal());
    return boxes(*room.host);
}

// "Save cloud of gaps" from a cloud of the project into an output folder of it: the sample's
// computed gaps and its net's table are the program's own files there.
QString savedCloud(Act& act, const QString& leaf)
{
    WindowRoom room;
    room.build(room.dir.filePath("tmp"));
    EXPECT_TRUE(room.open());
    const QString cloud = room.project + "/gaps_TEST/cloud";
    const QString output = room.project + "/gaps_TEST/computed";
    room.sample(cloud, "a.bin");
    EXPECT_TRUE(QDir().mkpath(output));
    act.plant(output + "/" + leaf);
    room.host->folderAnswers << cloud << output;
    room.window->onActionSaveCloudOfGaps();
    act.expect("These files could not be written:\n\"" + output + "/" + leaf + "\": " + act.ownRefusal());
    return boxes(*room.host);
}

const Output kOutputs[] = {
    {"the program log", false, programLog},
    {"the action journal", false, actionJournal},
    {"the action journal's folder", true, actionJournalFolder},
    {"the traces of Rigid motion", false, rigidMotion},
    {"the trace of the tangential bounds", false, holeShifts},
    {"the trace of a deck read", false, recognizedCards},
    {"the trace of the trial points", false, nearestNodes},
    {"the trace of the free-part solve", false, rigidBodyMove},
    {"the forces table in gaps_TEST", false,
     [](Act& act) { return forcesTable(act, "gaps_TEST/forces_table.txt"); }},
    {"the forces table in gaps_TEST/Forces_results", false,
     [](Act& act) { return forcesTable(act, "gaps_TEST/Forces_results/forces.txt"); }},
    {"the random force table", false, randomForceTable},
    {"the tables named after the saved one", false, derivedTables},
    {"the folder of Translate gaps", true, translateFolder},
    {"the table of Translate gaps", false, translateTable},
    {"the computed gaps of Save cloud of gaps", false,
     [](Act& act) { return savedCloud(act, "a_gap0.bin"); }},
    {"the net table of Save cloud of gaps", false,
     [](Act& act) { return savedCloud(act, "a_gap0_net0.dat"); }},
};

class OwnOutputs : public ::testing::TestWithParam<std::tuple<Output, zlPlant>>
{
};

TEST_P(OwnOutputs, TheUsersOwnKeepsEveryByteAndTheActionSaysWhatItDidNotWrite)
{
    const Output& output = std::get<0>(GetParam());
    const zlPlant& plant = std::get<1>(GetParam());
    const zlUserHome home;
    QString said;
    QStringList expected;
    ::testing::internal::CaptureStderr();
    {
        Act act(plant, home, output.folder);
        said = output.run(act);
        expected = act.expected();
    }
    said += QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(home.untouched()) << "the action wrote into the user's own";
    ASSERT_FALSE(expected.isEmpty());
    for (const QString& words : expected)
        EXPECT_TRUE(said.contains(words)) << "missing: " << words.toStdString() << "\nsaid:\n"
                                          << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnOutputs,
                         ::testing::Combine(::testing::ValuesIn(kOutputs), ::testing::ValuesIn(kPlants)));

// A report the forces over a cloud append to in the project, "gaps_TEST/_forces_INFO.txt", that a
// received project ships as a second name (a hard link) of the user's own file: never written, and
// the run says so.
TEST(OwnReports, AnAppendedReportRefusesASecondName)
{
    const zlUserHome home;
    DriverRoom p;
    const QString info = p.path("gaps_TEST/_forces_INFO.txt");
    ASSERT_EQ(::link(QFile::encodeName(home.file()).constData(), QFile::encodeName(info).constData()), 0);
    p.scene->calculateForcesForCloud(nullptr, p.cloud,
                                     zlChosenOnCommandLine(p.path("gaps_TEST/forces_table.txt")), 0.05f);
    EXPECT_TRUE(home.untouched()) << "the run appended to the user's own";
    const QString said = boxes(p.host) + p.log();
    EXPECT_TRUE(said.contains("\"" + info + "\": it is a file of 2 names (hard links)"))
        << said.toStdString();
}

} // namespace
