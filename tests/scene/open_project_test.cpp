// Opening generated two-plate projects: the log lines in order, the stages and fixtures, the
// holes placed on the base net, the problems, the failing files and their status texts, and
// the input files left as they were.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/calculation.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "examples/example_project.h"
#include "foundation/message_tables.h"
#include "foundation/outside_path.h"
#include "log_capture.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "solvers/quadratic_problem.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace
{

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every file under the folder, by its path relative to it.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

// The lines of opening and building, in the order the log received them.
const QStringList kStepLines = {"Start reading the project",
                                "Calculation net is created",
                                "Initial gap is set",
                                "Holes are determined",
                                "Start creating dual problem data",
                                "Finish creating dual problem data",
                                "Start creating dual 3D problem data",
                                "Finish creating dual 3D problem data",
                                "Rigidity matrices are uploaded",
                                "Initial gap stencil is uploaded",
                                "The project"};

class OpenProject : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.folder = dir.path();
        zlSetErrorFileName(QString());
    }

    QString generate(const zlExampleOptions& options)
    {
        QString failed;
        EXPECT_TRUE(zlWriteExampleProject(options, dir.path(), &failed)) << failed.toStdString();
        return zlExampleProjectPath(options, dir.path());
    }
    QString file(const QString& name) const { return dir.path() + "/" + name; }

    int open(const QString& path)
    {
        scene = std::make_unique<zlNetScene>();
        return scene->openProject(path);
    }

    // The log lines that start with one of the step texts, in order.
    QStringList stepLines() const
    {
        QStringList out;
        for (const QString& line : programLog.lines())
            for (const QString& step : kStepLines)
                if (line.startsWith(step)) {
                    out << line;
                    break;
                }
        return out;
    }
    int logCount(const QString& text) const
    {
        int n = 0;
        for (const QString& line : programLog.lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    // Replaces a line of the project file that starts with key.
    void setProjectLine(const QString& path, const QString& key, const QString& line)
    {
        QString text = QString::fromLatin1(readAll(path));
        QStringList lines = text.split('\n');
        bool found = false;
        for (QString& l : lines)
            if (l.startsWith(key)) {
                l = line;
                found = true;
            }
        if (!found)
            lines.insert(lines.size() - 1, line);
        writeAll(path, lines.join('\n').toLatin1());
    }

    zlScriptedHost host;
    QTemporaryDir dir;
    zlLogCapture programLog;
    std::unique_ptr<zlNetScene> scene;
};

zlExampleOptions small()
{
    zlExampleOptions o;
    o.gridSize = 3;
    return o;
}

} // namespace

TEST_F(OpenProject, ExampleOpensWithLogLinesStagesHolesAndProblems)
{
    const QString path = generate(small());
    const QMap<QString, QByteArray> before = snapshot(dir.path());
    ASSERT_EQ(open(path), 0);

    EXPECT_EQ(stepLines(),
              QStringList({"Start reading the project \"" + path + "\"", "Calculation net is created",
                           "Initial gap is set", "Holes are determined", "Start creating dual problem data",
                           "Finish creating dual problem data", "Rigidity matrices are uploaded",
                           "Initial gap stencil is uploaded",
                           "The project \"" + path + "\" is successfully imported"}));
    EXPECT_EQ(scene->projectFilePath, path);
    EXPECT_FALSE(scene->projectOpening);
    EXPECT_TRUE(host.messages.isEmpty())
        << (host.messages.isEmpty()
                ? ""
                : qPrintable(host.messages.first().title + ": " + host.messages.first().text));
    EXPECT_EQ(host.treeRebuilds, QList<int>({zlTREE_STAGE, zlTREE_FASTENER}));

    // One stage with the three fasteners of the installed-fixtures file, linked to their holes.
    ASSERT_EQ(scene->stages.size(), 1);
    EXPECT_EQ(scene->stages.at(0)->name, QStringLiteral("Initial stage"));
    EXPECT_EQ(scene->currentStage, 0);
    ASSERT_EQ(scene->fixtureCount(), 3);
    ASSERT_EQ(scene->holes.size(), 3);
    for (int h = 0; h < 3; ++h) {
        EXPECT_EQ(scene->hole(h)->perforationStructure, scene->fixture(h));
        EXPECT_EQ(scene->fixture(h)->name, QStringLiteral("ExampleFastener"));
    }

    // The middle row (y = 20) of the 3 x 3 plate: one quadrangle (id 0) from (10, 10) to
    // (30, 30), so u = (x - 10) / 20 and v = 1/2; both parts listed, so no position moves.
    const float us[3] = {0.0f, 0.5f, 1.0f};
    for (int h = 0; h < 3; ++h) {
        const zlHoleTerm* hole = scene->hole(h);
        EXPECT_EQ(hole->pivotCellIndex, 0);
        EXPECT_FLOAT_EQ(hole->uTexCoord, us[h]);
        EXPECT_FLOAT_EQ(hole->vTexCoord, 0.5f);
        EXPECT_EQ(hole->partIndices, QVector<int>({0, 1}));
        // Quad normal (0, 0, 1) stored in display order.
        EXPECT_FLOAT_EQ(hole->normal.x, 0.0f);
        EXPECT_FLOAT_EQ(hole->normal.y, 1.0f);
        EXPECT_FLOAT_EQ(hole->normal.z, 0.0f);
        EXPECT_EQ(hole->orientations.size(), 2);
        EXPECT_FLOAT_EQ(hole->pivotPosition.x, 10.0f + 10.0f * h);
        EXPECT_FLOAT_EQ(hole->pivotPosition.y, 20.0f);
    }

    // One net, the base net; primal, dual and relative problems of it.
    ASSERT_TRUE(scene->netSet && scene->netSet->baseNet);
    EXPECT_TRUE(scene->netSet->nets.empty());
    EXPECT_TRUE(scene->netSet->order.isEmpty());
    EXPECT_EQ(scene->calculation->problems.size(), 3u);
    EXPECT_NE(scene->calculation->findProblem(0, 0, false, 0), nullptr);
    EXPECT_NE(scene->calculation->findProblem(0, 1, false, 0), nullptr);
    EXPECT_EQ(scene->calculation->findProblem(0, 0, true, 0), nullptr);
    EXPECT_EQ(scene->defaultFasteners.size(), 1);

    // Input files byte for byte as they were; only the cache folder is new.
    const QMap<QString, QByteArray> after = snapshot(dir.path());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    for (const QString& name : after.keys())
        if (!before.contains(name)) {
            EXPECT_TRUE(name.startsWith("calc_tmp/")) << name.toStdString();
        }
    EXPECT_TRUE(QDir(file("calc_tmp")).exists());
}

// A file of someone else's at the journal's name is no stopped save: the open tells of it once, as
// what it is, in a box not titled as an interrupted save.
TEST_F(OpenProject, AFileAtTheJournalsNameIsToldAsNoJournal)
{
    const QString path = generate(small());
    writeAll(file(".example.zlt.zljournal"), "my notes\n");
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Not a journal"));
    EXPECT_TRUE(host.messages.at(0).text.contains("no save of the project was interrupted"))
        << qPrintable(host.messages.at(0).text);
    host.messages.clear();
    scene.reset();
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(host.messages.isEmpty()) << "told a second time";
}

TEST_F(OpenProject, ThreeDTwoNetsAndMonitorsBuildEveryProblem)
{
    zlExampleOptions o = small();
    o.threeD = true;
    o.twoNets = true;
    o.monitor = true;
    const QString path = generate(o);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(logCount("Calculation net is created"), 2);
    EXPECT_EQ(logCount("Start creating dual 3D problem data"), 2);
    ASSERT_EQ(scene->netSet->nets.size(), 1u);
    EXPECT_EQ(scene->netSet->order, QVector<int>({0}));
    // Per net: 1D and 3D primal, dual and relative.
    EXPECT_EQ(scene->calculation->problems.size(), 12u);
    for (int net = 0; net < 2; ++net)
        for (bool is3D : {false, true}) {
            EXPECT_NE(scene->calculation->findProblem(net, 0, is3D, 0), nullptr);
            EXPECT_NE(scene->calculation->findProblem(net, 1, is3D, 0), nullptr);
        }
    // Two monitor files for two nets: net 0 reads the first; one point per part.
    EXPECT_EQ(scene->monitorPoints.size(), 2);
    EXPECT_EQ(scene->monitorLabels.size(), 2);
}

TEST_F(OpenProject, RelativeModeBuildsNoProblem)
{
    const QString path = generate(small());
    QByteArray text = readAll(path);
    text.replace("Absolute", "Relative");
    text.replace("RigidityMatrix1 = rigidity_part0.bnr", "BodyMatrix1 = rigidity_part0.bnr");
    text.replace("RigidityMatrix2 = rigidity_part1.bnr",
                 "BodyMatrix2 = rigidity_part1.bnr\nRigidityMatrix = rigidity_part0.bnr");
    writeAll(path, text);
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(scene->calculation->problems.empty());
    EXPECT_EQ(logCount("Rigidity matrices are uploaded"), 1);
    EXPECT_EQ(logCount("no contact problem is built"), 1);
    EXPECT_EQ(scene->fixtureCount(), 3);
}

TEST_F(OpenProject, FreePartGetsNoDualOrRelativeProblem)
{
    const QString path = generate(small());
    QByteArray text = readAll(path);
    text.replace("Plate1 plate1.stl", "Plate1 plate1.stl Free");
    writeAll(path, text);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(scene->freePart, 1);
    ASSERT_EQ(scene->calculation->problems.size(), 1u);
    EXPECT_NE(scene->calculation->findProblem(0, 0, false, 0), nullptr);
    EXPECT_EQ(scene->calculation->findProblem(0, 1, false, 0), nullptr);
    EXPECT_EQ(logCount("Start creating dual problem data"), 0);
}

// A missing or broken input file: the status, the text the caller shows and the file it names.
TEST_F(OpenProject, MissingAndCorruptFilesGiveTheirStatusAndName)
{
    struct Case {
        const char* what;
        const char* file;     // the file removed or overwritten
        const char* contents; // null: removed
        int status;
        const char* named; // the registered name; null: the status text has no name
    };
    const Case cases[] = {
        {"project", "example.zlt", nullptr, 1, "example.zlt"},
        {"part model", "plate1.stl", nullptr, 1, "plate1.stl"},
        {"corrupt part model", "plate0.stl", "solid", 1, "plate0.stl"},
        {"fastener map", "example_fastmap.dat", nullptr, 1, "example_fastmap.dat"},
        {"corrupt fastener map", "example_fastmap.dat", "  PivotSubAreaId = 99\r\n", 9,
         "example_fastmap.dat"},
        {"structure", "example_netstruct0.txt", nullptr, 10, "example_netstruct0.txt"},
        {"initial gap", "example_initgap0.dat", nullptr, 15, "example_initgap0.dat"},
        {"corrupt initial gap", "example_initgap0.dat", "1 10\r\n", 15, "example_initgap0.dat"},
        {"rigidity", "rigidity_part1.bnr", nullptr, 10, "rigidity_part1.bnr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        host.messages.clear();
        const QString path = generate(small());
        if (c.contents)
            writeAll(file(c.file), c.contents);
        else
            QFile::remove(file(c.file));
        zlSetErrorFileName(QString());
        EXPECT_EQ(open(path), c.status);
        const QString text = zlErrorText(c.status);
        if (c.named)
            EXPECT_TRUE(text.endsWith(" \"" + file(c.named) + "\"")) << text.toStdString();
        else
            EXPECT_EQ(text, QStringLiteral("Read error: initial gap file"));
        EXPECT_EQ(logCount("successfully imported"), 0);
    }
}

TEST_F(OpenProject, FastenerMapFailureShowsItsTitleAfterAllModels)
{
    const QString path = generate(small());
    writeAll(file("example_fastmap.dat"), "  PivotSubAreaId = 99\r\n");
    ASSERT_EQ(open(path), 9);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Format error"));
    EXPECT_EQ(host.messages.at(0).text,
              "Junction map file has a wrong format \"" + file("example_fastmap.dat") + "\" (line 1 of \"" +
                  file("example_fastmap.dat") + "\", field PivotSubAreaId: 99 is not within 0 to 0)");
    EXPECT_NE(scene->partModels[0], nullptr);
    EXPECT_NE(scene->partModels[1], nullptr);
}

TEST_F(OpenProject, ProjectThatCannotBeReadLogsOnlyTheStart)
{
    const QString path = file("none.zlt");
    EXPECT_EQ(open(path), 1);
    EXPECT_EQ(stepLines(), QStringList({"Start reading the project \"" + path + "\""}));
}

// A contact point without a node is allowed only on a fixed part.
TEST(MissingNodes, AllowedOnlyOnFixedParts)
{
    zlNetScene scene;
    zlComplexNode c;
    c.subAreaId = 0;
    c.nodeIndices = {0, -1};
    c.partIds = {0, 1};
    scene.complexNodes.append(c);
    EXPECT_FALSE(scene.checkMissingNodes());
    scene.fixedParts = {1};
    EXPECT_TRUE(scene.checkMissingNodes());
    scene.fixedParts = {0};
    EXPECT_FALSE(scene.checkMissingNodes());
}

TEST_F(OpenProject, SideFilesThatAreMissingLeaveTheOpenWhole)
{
    const QString path = generate(small());
    QFile::remove(file("example_fixinst.dat"));
    QFile::remove(file("example_fastHole.dat"));
    setProjectLine(path, "OperationStages", "OperationStages = missing_stages.bin");
    setProjectLine(path, "CoordinateGrid", "CoordinateGrid = missing_grid.txt");
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->stages.size(), 1);
    EXPECT_EQ(scene->stages.at(0)->name, QStringLiteral("Initial stage"));
    EXPECT_EQ(scene->fixtureCount(), 0);
    EXPECT_EQ(scene->holes.size(), 3);
    EXPECT_TRUE(scene->gridLabels.isEmpty());
}

TEST_F(OpenProject, StageFileGivesItsStagesAndBrokenOneCountsAsAbsent)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    // Two stages written from an opened scene, the second current.
    scene->copyStage(0);
    scene->stages[1]->name = QStringLiteral("Second");
    scene->setCurrentStage(1);
    ASSERT_TRUE(scene->writeStages(zlOutsidePath(file("example_stages.bin"))));
    setProjectLine(path, "OperationStages", "OperationStages = example_stages.bin");

    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->stages.size(), 2);
    EXPECT_EQ(scene->stages.at(1)->name, QStringLiteral("Second"));
    EXPECT_EQ(scene->currentStage, 1);
    EXPECT_EQ(scene->fixtureCount(), 3);

    // Cut short: its stages go and the initial stage takes the installed fixtures.
    QByteArray bytes = readAll(file("example_stages.bin"));
    writeAll(file("example_stages.bin"), bytes.left(bytes.size() - 20));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->stages.size(), 1);
    EXPECT_EQ(scene->stages.at(0)->name, QStringLiteral("Initial stage"));
    EXPECT_EQ(scene->currentStage, 0);
    EXPECT_EQ(scene->fixtureCount(), 3);
}

// A stage file that breaks after its current stage: the holes are not left pointing into the
// deleted stages, no replacement is reported, and a box says the file was not used.
TEST_F(OpenProject, StageFileBrokenAfterItsCurrentStageIsReportedAndRelinked)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    scene->copyStage(0);
    scene->setCurrentStage(0);
    ASSERT_TRUE(scene->writeStages(zlOutsidePath(file("example_stages.bin"))));
    setProjectLine(path, "OperationStages", "OperationStages = example_stages.bin");
    QByteArray bytes = readAll(file("example_stages.bin"));
    writeAll(file("example_stages.bin"), bytes.left(bytes.size() - 20));

    host.messages.clear();
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->stages.size(), 1);
    EXPECT_EQ(scene->stages.at(0)->name, QStringLiteral("Initial stage"));
    ASSERT_EQ(scene->fixtureCount(), 3);
    for (int h = 0; h < 3; ++h)
        EXPECT_EQ(scene->hole(h)->perforationStructure, scene->fixture(h));
    EXPECT_EQ(logCount("already had FFE"), 0);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Warning"));
    // With the reader's words: the second stage's record is cut.
    const QString text = host.messages.at(0).text;
    EXPECT_TRUE(text.startsWith("The stage file \"" + file("example_stages.bin") + "\" is not used (byte "))
        << text.toStdString();
    EXPECT_TRUE(text.contains(" of \"" + file("example_stages.bin") + "\" in stage 2 of 2, field "))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("); the installed fixtures are read instead.")) << text.toStdString();
}

// A hole far off the net is deleted; the fixtures of later holes stay in their holes.
TEST_F(OpenProject, OffNetHoleIsDeletedAndLaterFixturesFollowTheirHoles)
{
    const QString path = generate(small());
    QByteArray map = readAll(file("example_fastmap.dat"));
    // Row 1 of both blocks moves far away.
    map.replace("1  10  20  0  3.2", "1  500  500  0  3.2");
    writeAll(file("example_fastmap.dat"), map);
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->holes.size(), 2);
    EXPECT_EQ(logCount("is deleted, coord = 500 500 0"), 1);
    EXPECT_EQ(
        logCount(
            "To restore deleted holes you can increase QuadTolerance in zlt file and reopen the project."),
        1);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("information"));
    EXPECT_EQ(host.messages.at(0).text,
              QStringLiteral("1 holes are incorrect and deleted from the model. See details in log."));
    // The fastener of the deleted hole is dropped; the other two sit in the holes at x = 20, 30.
    ASSERT_EQ(scene->fixtureCount(), 2);
    EXPECT_EQ(logCount("of the deleted hole #0 is dropped"), 1);
    for (int h = 0; h < 2; ++h) {
        const auto* f = static_cast<const zlFixtureTerm*>(scene->fixture(h));
        EXPECT_EQ(f->holeIndex, h);
        EXPECT_EQ(scene->hole(h)->perforationStructure, f);
        EXPECT_FLOAT_EQ(scene->hole(h)->pivotPosition.x, f->pivotPosition.x);
    }
}

// A hole of one part lying above the net moves onto it and gets the other part along the chain.
TEST_F(OpenProject, OnePartHoleMovesOntoItsQuadrangleAndCompletesItsChain)
{
    const QString path = generate(small());
    writeAll(file("example_fastmap.dat"),
             "HoleScale=1\r\nFastScale=3\r\n   X    Y    Z    HoleSize\r\n"
             "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n1  15  20  0.4  3.2\r\n\r\n");
    QFile::remove(file("example_fixinst.dat"));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->holes.size(), 1);
    const zlHoleTerm* h = scene->hole(0);
    EXPECT_FLOAT_EQ(h->uTexCoord, 0.25f);
    EXPECT_FLOAT_EQ(h->vTexCoord, 0.5f);
    EXPECT_FLOAT_EQ(h->pivotPosition.x, 15.0f);
    EXPECT_FLOAT_EQ(h->pivotPosition.y, 20.0f);
    EXPECT_FLOAT_EQ(h->pivotPosition.z, 0.0f);
    // Quadrangle 0's fifth link leads to quadrangle 1 of part 1.
    EXPECT_EQ(h->partIndices, QVector<int>({0, 1}));
    ASSERT_EQ(h->startPositions.size(), 2);
    EXPECT_FLOAT_EQ(h->startPositions.at(0).z, 0.0f);
    EXPECT_FLOAT_EQ(h->startPositions.at(1).x, 15.0f);
    EXPECT_EQ(h->orientations.size(), 2);
    EXPECT_EQ(h->subAreaIndex, 0);
}

TEST_F(OpenProject, OpposedNormalsGiveOneCheckNormalsBox)
{
    const QString path = generate(small());
    QByteArray s = readAll(file("example_netstruct0.txt"));
    QList<QByteArray> lines = s.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith(" 0 0 1 0 0 1\r") || l.endsWith(" 0 0 1 0 0 1"))
            l.replace(" 0 0 1 0 0 1", " 0 0 -1 0 0 1");
    writeAll(file("example_netstruct0.txt"), lines.join('\n'));
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(host.messages.isEmpty());
    scene->checkNormals();
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Check normals"));
    EXPECT_EQ(host.messages.at(0).text, QStringLiteral("Normals of parts 0 and 1 are differently oriented"));
}

TEST_F(OpenProject, QuadToleranceRemapKeepsOneMapPerPart)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    const zlCalcNet* base = scene->netSet->baseNet.get();
    const auto maps = base->partVertexQuads;
    ASSERT_EQ(maps.size(), 2u);
    scene->applyQuadTolerance();
    EXPECT_EQ(base->partVertexQuads, maps);
}

// Holes placed, oriented and chained through the quadrangle index equal the literal scans.
TEST_F(OpenProject, IndexedQuadLookupsEqualTheScans)
{
    zlExampleOptions o;
    o.gridSize = 12;
    const QString path = generate(o);
    ASSERT_EQ(open(path), 0);
    ASSERT_FALSE(scene->holes.isEmpty());
    for (zlHoleTerm* h : qAsConst(scene->holes)) {
        h->orientations.clear();
        h->partIndices.resize(1);
        h->startPositions.resize(1);
        h->endPositions.resize(1);
    }
    std::vector<zlHoleTerm> copies;
    for (const zlHoleTerm* h : qAsConst(scene->holes))
        copies.push_back(*h);
    scene->orientHoles(zlSEARCH_INDEXED);
    scene->completeHolePartChains(zlSEARCH_INDEXED);
    std::vector<zlHoleTerm> indexed;
    for (int k = 0; k < scene->holes.size(); ++k) {
        indexed.push_back(*scene->holes[k]);
        *scene->holes[k] = copies[static_cast<size_t>(k)];
    }
    scene->orientHoles(zlSEARCH_LITERAL);
    scene->completeHolePartChains(zlSEARCH_LITERAL);
    for (int k = 0; k < scene->holes.size(); ++k) {
        const zlHoleTerm& a = indexed[static_cast<size_t>(k)];
        const zlHoleTerm& b = *scene->holes[k];
        EXPECT_EQ(a.partIndices, b.partIndices);
        EXPECT_EQ(a.startPositions.size(), b.startPositions.size());
        EXPECT_EQ(a.orientations.size(), b.orientations.size());
        EXPECT_TRUE(a.normal == b.normal);
        for (int m = 0; m < a.orientations.size() && m < b.orientations.size(); ++m)
            for (int e = 0; e < 16; ++e)
                EXPECT_EQ(a.orientations[m].m[e], b.orientations[m].m[e]);
    }
}

namespace
{

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

} // namespace

// Part 0's line file: two whole records; the tubes, their colours and radius, and the model box
// around their ends. Cut inside a third record, or with a value that is not finite, it gives no
// tube and is named among the inputs not read.
TEST_F(OpenProject, LineFileGivesTubesAndGrowsTheModelBox)
{
    const QString path = generate(small());
    QByteArray text = readAll(path);
    text.replace("Plate0 plate0.stl", "Plate0 plate0.stl plate0.lef");
    writeAll(path, text);
    const QByteArray whole = floats({-100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 250});
    const struct {
        QByteArray bytes;
        const char* words;
    } damaged[] = {
        {whole + QByteArray(10, '\0'),
         "byte 0 of @: it ends inside a record: 58 bytes are no whole number of records of 24 bytes"},
        {floats({-100, 1, 2, 3, 4, 5, 6, 7, std::numeric_limits<float>::quiet_NaN(), 9, 10, 250}),
         "byte 32 of @, field line end: nan is not a finite number"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.words);
        writeAll(file("plate0.lef"), d.bytes);
        ASSERT_EQ(open(path), 0);
        EXPECT_TRUE(scene->partLines.empty());
        EXPECT_EQ(scene->unreadAtOpen, QStringList({file("plate0.lef")}));
        EXPECT_TRUE(logCount(QString(d.words).replace('@', "\"" + file("plate0.lef") + "\"")) > 0);
    }
    writeAll(file("plate0.lef"), whole);
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->partLines.size(), 2u);
    for (const zlPartLine& l : scene->partLines) {
        EXPECT_EQ(l.partSlot, 0);
        EXPECT_FLOAT_EQ(l.line->line.startRadius, 10.0f);
        EXPECT_EQ(l.line->lineColor, scene->gridColor);
    }
    EXPECT_TRUE(scene->partLines[0].line->start == zlV3d(-100, 1, 2));
    EXPECT_TRUE(scene->partLines[1].line->end == zlV3d(9, 10, 250));
    EXPECT_FLOAT_EQ(scene->modelBoxMin[0], -100.0f);
    EXPECT_FLOAT_EQ(scene->modelBoxMax[2], 250.0f);
}

TEST_F(OpenProject, ModelPathWithoutStlGivesNoLines)
{
    const QString path = generate(small());
    QFile::rename(file("plate0.stl"), file("plate0.bin"));
    QByteArray text = readAll(path);
    text.replace("Plate0 plate0.stl", "Plate0 plate0.bin plate0.lef");
    writeAll(path, text);
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(scene->partLines.empty());
    EXPECT_EQ(logCount("No line file for the part model \"" + file("plate0.bin") + "\""), 1);
}

TEST_F(OpenProject, PartModelsAreColouredTexturedAndReportProgress)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    QList<QPair<int, int>> models;
    for (const auto& call : host.progressCalls)
        models << call;
    // The first report of the open is the models' own: start, 0, 127 (255 * 1 / 2), stop.
    ASSERT_GE(models.size(), 4);
    EXPECT_EQ(models.mid(0, 4),
              (QList<QPair<int, int>>{
                  {zlPROGRESS_START, 0}, {zlPROGRESS_SET, 0}, {zlPROGRESS_SET, 127}, {zlPROGRESS_STOP, 0}}));
    const uint32_t argb = scene->partColors[0];
    const zlGlStl* model = scene->partModels[0];
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->texture.pixels.size(), 512u * 512u * 4u);
    EXPECT_EQ(model->texture.pixels[4 * 1000], static_cast<uint8_t>((argb >> 16) & 0xff));
    EXPECT_EQ(model->texture.pixels[4 * 1000 + 1], static_cast<uint8_t>((argb >> 8) & 0xff));
    EXPECT_EQ(model->texture.pixels[4 * 1000 + 2], static_cast<uint8_t>(argb & 0xff));
    EXPECT_EQ(model->texture.pixels[4 * 1000 + 3], 255);
    EXPECT_EQ(model->cullMode, 0);
    EXPECT_TRUE(scene->partVisible[0] && scene->partVisible[1]);
    // The plates span [0, 40] in x and y and z in [-3, 2]; the box is in display order (y, z, x).
    EXPECT_FLOAT_EQ(scene->modelBoxMin[1], -3.0f);
    EXPECT_FLOAT_EQ(scene->modelBoxMax[1], 2.0f);
    EXPECT_FLOAT_EQ(scene->modelBoxMax[2], 40.0f);
}

// Hand gaps g = 0.1 + 0.01 x on every pair: bilinear interpolation is exact, so the holes at
// x = 10, 20, 30 get 0.2, 0.3 and 0.4; negative gaps add nothing.
TEST_F(OpenProject, HoleGapsFromTheComputedGaps)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    for (int c = 0; c < scene->complexNodes.size(); ++c)
        scene->complexNodes.update(c, [&](zlComplexNode& r) {
            const float x = scene->nodes.at(r.nodeIndices.at(0)).position.x;
            for (zlComplexNodePair& p : r.pairs)
                p.computedGap = 0.1f + 0.01f * x;
        });
    scene->updateHoleValues();
    ASSERT_EQ(scene->holes.size(), 3);
    for (int h = 0; h < 3; ++h)
        EXPECT_NEAR(scene->hole(h)->gap, 0.2f + 0.1f * h, 1e-6f);

    for (int c = 0; c < scene->complexNodes.size(); ++c)
        scene->complexNodes.update(c, [](zlComplexNode& r) {
            for (zlComplexNodePair& p : r.pairs)
                p.computedGap = -1.0f;
        });
    scene->hole(1)->partIndices = {0};
    scene->updateHoleValues();
    for (int h = 0; h < 3; ++h)
        EXPECT_EQ(scene->hole(h)->gap, 0.0f);
}

// Contact points whose nodes came in descending part order are put in ascending order with
// their pairs; those of another node count keep theirs.
TEST_F(OpenProject, ContactPointsAreSortedByPart)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    ASSERT_GT(scene->complexNodes.size(), 1);
    zlComplexNode reversed = scene->complexNodes.at(0);
    const zlComplexNode original = reversed;
    std::swap(reversed.nodeIndices[0], reversed.nodeIndices[1]);
    std::swap(reversed.partIds[0], reversed.partIds[1]);
    std::swap(reversed.pairs[0].nodeA, reversed.pairs[0].nodeB);
    scene->complexNodes.set(0, reversed);
    zlComplexNode single = scene->complexNodes.at(1);
    single.nodeIndices = {single.nodeIndices.at(1)};
    single.partIds = {1};
    scene->complexNodes.set(1, single);
    scene->sortComplexNodesByPart();
    EXPECT_EQ(scene->complexNodes.at(0).nodeIndices, original.nodeIndices);
    EXPECT_EQ(scene->complexNodes.at(0).partIds, QVector<int>({0, 1}));
    EXPECT_EQ(scene->complexNodes.at(0).pairs.size(), 1);
    EXPECT_FLOAT_EQ(scene->complexNodes.at(0).pairs.at(0).initialGap, original.pairs.at(0).initialGap);
    EXPECT_EQ(scene->complexNodes.at(1).nodeIndices, single.nodeIndices);
}

// Monitor files: a failing second entry is named; a list shorter than the nets reads nothing.
TEST_F(OpenProject, MonitorMatricesNameTheFailingEntry)
{
    zlExampleOptions o = small();
    o.monitor = true;
    const QString path = generate(o);
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->project.monitorMatrixFiles.size(), 1);
    scene->project.monitorMatrixFiles.append(file("missing_monitor.txt"));
    scene->monitorPoints.clear();
    EXPECT_EQ(scene->loadMonitorMatrices(0), 19);
    EXPECT_EQ(zlErrorText(19), " \"" + file("missing_monitor.txt") + "\"");
    scene->project.netCount = 3;
    scene->monitorPoints.clear();
    EXPECT_EQ(scene->loadMonitorMatrices(0), 0);
    EXPECT_EQ(scene->monitorPoints.size(), 0);
    // The labels follow the points read: none stay from the points before.
    EXPECT_EQ(scene->monitorLabels.size(), 0);
}

// Stages written before a hole went off the net: the stage's fixtures follow their holes and
// the one of the deleted hole is dropped.
TEST_F(OpenProject, StageFileFixturesFollowTheHolesAfterADeletion)
{
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    ASSERT_TRUE(scene->writeStages(zlOutsidePath(file("example_stages.bin"))));
    setProjectLine(path, "OperationStages", "OperationStages = example_stages.bin");
    QByteArray map = readAll(file("example_fastmap.dat"));
    map.replace("1  20  20  0  3.2", "1  500  500  0  3.2");
    writeAll(file("example_fastmap.dat"), map);

    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(scene->holes.size(), 2);
    ASSERT_EQ(scene->stages.size(), 1);
    EXPECT_EQ(scene->stages.at(0)->name, QStringLiteral("Initial stage"));
    ASSERT_EQ(scene->fixtureCount(), 2);
    EXPECT_EQ(logCount("of the deleted hole #1 is dropped"), 1);
    const float xs[2] = {10.0f, 30.0f};
    for (int h = 0; h < 2; ++h) {
        const auto* f = static_cast<const zlFixtureTerm*>(scene->fixture(h));
        EXPECT_EQ(f->holeIndex, h);
        EXPECT_FLOAT_EQ(f->pivotPosition.x, xs[h]);
        EXPECT_EQ(scene->hole(h)->perforationStructure, f);
    }
    QVector<int> cleared;
    for (const zlHoleClearance* c : scene->stages.at(0)->holeClearances())
        cleared << c->hole;
    EXPECT_EQ(cleared, QVector<int>({0, 1}));
}

TEST_F(OpenProject, FailingGravityFileIsLoggedAndTheProblemsAreBuilt)
{
    const QString path = generate(small());
    QByteArray text = readAll(path);
    text.replace("InitialGap = example_initgap0.dat",
                 "InitialGap = example_initgap0.dat\nGravityMatrix = missing.bnr");
    writeAll(path, text);
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(logCount("Error while reading gravity matrices    netInd = 0, i = 0"), 1);
    EXPECT_EQ(scene->calculation->problems.size(), 3u);
}

#ifdef _OPENMP
TEST_F(OpenProject, ThreadCountIsRestoredOnSuccessAndFailure)
{
    const int before = omp_get_max_threads();
    const QString path = generate(small());
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(omp_get_max_threads(), before);
    QFile::remove(file("rigidity_part0.bnr"));
    ASSERT_EQ(open(path), 10);
    EXPECT_EQ(omp_get_max_threads(), before);
}
#endif

// Part chains are needed without sub-areas, without holes in any sub-area, and when a
// sub-area's first hole lists fewer parts than the sub-area.
TEST(HolePartChains, NeededUnlessEverySubAreaHoleIsComplete)
{
    zlNetScene scene;
    EXPECT_TRUE(scene.holesNeedPartChains());
    auto* area = new zlPartGroup(QStringLiteral("Contact"));
    area->kind = zlGROUP_SUBAREA;
    area->index = 0;
    area->members = {0, 1};
    scene.groups.append(area);
    EXPECT_TRUE(scene.holesNeedPartChains());
    auto* h = new zlHoleTerm;
    h->subAreaIndex = 0;
    h->partIndices = {0, 1};
    scene.holes.append(h);
    EXPECT_FALSE(scene.holesNeedPartChains());
    h->partIndices = {1};
    EXPECT_TRUE(scene.holesNeedPartChains());
}
