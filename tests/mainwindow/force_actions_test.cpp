// The force actions on generated example projects (fasteners of diameter 3.2 and force 1000 in
// the holes of the middle row): the force-file reader, force results loaded by position and by
// hole, fixture forces by hole and by diameter through the undo stack and the journal, and the
// fastener, nodal and pressure computations with a stand-in for the solver.
#include "example_scene.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "test_files.h"

#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "foundation/project_folder.h"
#include "mainwindow/force_actions.h"
#include "script/script_journal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>

#include <unistd.h>

namespace
{

// Returns fixed fastener forces and nodal forces and records what it was asked.
struct ForceSeam : zlComputeSeam {
    QVector<QPair<float, float>> forces;
    QVector<QPair<float, float>> nodal;
    QVector<float> deltas;
    QVector<int> nets;

    bool computeNet(zlCalcNetSet&, zlCalcNet*) override { return false; }
    QVector<QPair<float, float>> calculateForces(zlCalculation&, int netIndex, float delta) override
    {
        nets.append(netIndex);
        deltas.append(delta);
        return forces;
    }
    void nodalForces(zlCalculation&, QVector<QPair<float, float>>& result, int netIndex, float delta) override
    {
        nets.append(netIndex);
        deltas.append(delta);
        result = nodal;
    }
    std::vector<zlNetDistanceRecord> distancesFrom(zlNetDistance&, int, const QVector<QPair<float, float>>&,
                                                   int, int) override
    {
        return {};
    }
};

class ForceActions : public ::testing::Test
{
  protected:
    void open(int gridSize, bool fasteners = true)
    {
        stack.clear();
        p.reset(); // the old scripted host goes before the new one is installed
        p.reset(new zlExampleScene);
        zlExampleOptions o;
        o.gridSize = gridSize;
        o.installFasteners = fasteners;
        ASSERT_TRUE(p->open(o));
        p->manager.setJournal(&journal);
        ASSERT_EQ(journal.open(p->path("example.zlt"), p->path(QString())), 0);
        p->scene->setComputeSeam(&seam);
    }
    void TearDown() override
    {
        stack.clear();
        if (p && p->scene)
            p->scene->setComputeSeam(nullptr);
    }

    zlNetScene& scene() { return *p->scene; }
    zlCalcNet& net() { return *scene().netSet->activeNet(); }
    QString forceFile() const { return p->path(QStringLiteral("forces.txt")); }
    QString write(const QByteArray& bytes)
    {
        zlWriteFileBytes(forceFile(), bytes);
        return forceFile();
    }
    // forceN of every fixture of the current stage.
    QVector<float> forces()
    {
        QVector<float> out;
        for (int i = 0; i < scene().fixtureCount(); ++i)
            out << static_cast<const zlFixtureTerm*>(scene().fixture(i))->forceN;
        return out;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& m : p->host.messages)
            out << m.title + " / " + m.text;
        return out;
    }
    int journalModifyLines() const
    {
        QFile file(journal.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return QString::fromLatin1(file.readAll()).count(QStringLiteral("ModifyFixtureSet("));
    }

    std::unique_ptr<zlExampleScene> p;
    zlScriptJournal journal;
    ForceSeam seam;
    QUndoStack stack;
};

TEST(ForceFileText, LinesFieldsAndRounding)
{
    EXPECT_EQ(zlForceFileLines(QByteArray("1 2\r\n\r\n3\n\n4\r5 6\r\n")),
              QStringList({"1 2", "3", "4", "5 6"}));
    EXPECT_EQ(zlForceFileLines(QByteArray()), QStringList());
    EXPECT_EQ(zlForceLineFields(QStringLiteral(" \t1\t\t2  x ")), QStringList({"1", "2", "x"}));
    const struct {
        float in;
        float out;
    } rounding[] = {{12.5f, 13.0f}, {-12.5f, -13.0f}, {0.5f, 1.0f},
                    {-2.5f, -3.0f}, {2.4f, 2.0f},     {-0.4f, -0.0f}};
    for (const auto& r : rounding)
        EXPECT_EQ(zlRoundForce(r.in), r.out) << r.in;
}

// A field written as a number must be a finite float; words of a header are no numbers and pass.
TEST(ForceFileText, NumbersThatAreNotFiniteRefuseTheFile)
{
    const struct {
        QStringList lines;
        QString why;
    } cases[] = {
        {{"hole mean max", "2 10 20", "0 30.5 -1.5e3"}, ""},
        {{"info nano x", "2 10 20"}, ""},
        {{"hole mean max", "1 nan 3"}, "line 2 of \"f.txt\", field 2: \"nan\" is not a finite number"},
        {{"1 2 inf"}, "line 1 of \"f.txt\", field 3: \"inf\" is not a finite number"},
        {{"-inf 2"}, "line 1 of \"f.txt\", field 1: \"-inf\" is not a finite number"},
        {{"1 2", "1e999 2"}, "line 2 of \"f.txt\", field 1: \"1e999\" is beyond the range of a float"},
        // Lines are counted as the file has them, empty ones too.
        {{"1 2", "", "", "3 nan"}, "line 4 of \"f.txt\", field 2: \"nan\" is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        QString why;
        EXPECT_EQ(zlForceNumbersFinite("f.txt", c.lines.join("\r\n").toLatin1(), why), c.why.isEmpty());
        EXPECT_EQ(why, c.why);
    }
}

TEST(ForceFileText, ParseForceLineColumnsHeadersAndErrors)
{
    const struct {
        QStringList lines;
        int column;
        bool result;
        QVector<int> indices;
        QVector<float> values;
        QString message;
    } cases[] = {
        {{"hole mean max", "2 10 20", "0 30.5 40"}, 2, true, {2, 0}, {20, 40}, {}},
        {{"hole mean max", "2 10 20", "0 30.5 40"}, 1, true, {2, 0}, {10, 30.5f}, {}},
        // The value field is missing: the line is skipped.
        {{"1 2 3", "7", "4 5 6"}, 2, true, {1, 4}, {3, 6}, {}},
        // Only one of index and value reads, the other a word: told with its line and field.
        {{"1 2 3", "x 5 6", "4 5 6"},
         2,
         false,
         {1},
         {3},
         "Load forces from file / Can't read froces from this file: line 2 of \"f.txt\", field 1: \"x\" is "
         "not a "
         "whole number"},
        {{"1 2 3", "4 5 y"},
         2,
         false,
         {1},
         {3},
         "Load forces from file / Can't read froces from this file: line 2 of \"f.txt\", field 3: \"y\" is "
         "not a "
         "number"},
        // Neither reads after the first line: a format error.
        {{"1 2 3", "a b c", "4 5 6"}, 2, false, {1}, {3}, "Error / Wrong format in line 1"},
    };
    for (const auto& c : cases) {
        zlScriptedHost host;
        QVector<int> indices;
        QVector<float> values;
        zlForceLines file(QStringLiteral("f.txt"), (c.lines.join("\r\n") + "\r\n").toLatin1());
        EXPECT_EQ(zlParseForceLines(file, c.column, indices, values), c.result)
            << c.lines.join('|').toStdString();
        EXPECT_EQ(indices, c.indices) << c.lines.join('|').toStdString();
        EXPECT_EQ(values, c.values) << c.lines.join('|').toStdString();
        ASSERT_EQ(host.messages.size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(host.messages.at(0).title + " / " + host.messages.at(0).text, c.message);
        }
    }
}

TEST_F(ForceActions, ForceResultsByPositionAndByHole)
{
    open(6); // six holes
    ASSERT_EQ(scene().holes.size(), 6);
    const QString header = QStringLiteral("a b c d e f\r\n");
    const struct {
        QByteArray text;
        bool loaded;
        QVector<float> mean;
        QVector<float> max;
        QString message;
    } cases[] = {
        {"1 2 3 4\r\n5 6 7 8\r\n", true, {1, 2, 3, 4}, {5, 6, 7, 8}, {}},
        // Two lines are values by position: a header's word is a word where a force stands.
        {header.toLatin1() + "3 1 2 3 12.5 20\r\n",
         false,
         {},
         {},
         "Load forces from file / Can't read forces from this file: line 1 of @, field 1: \"a\" is not a "
         "number"},
        // By hole index: the second-to-last and the last field; other holes 0.
        {header.toLatin1() + "3 1 2 3 12.5 20\r\n0 0 0\r\n",
         true,
         {0, 0, 0, 12.5f, 0, 0},
         {0, 0, 0, 20, 0, 0},
         {}},
        // A first line longer than the second, whose count is the hole count, pairs up to the shorter.
        {"1 2 3 4 5 6 7\n9 8 7 6 5 4\n", true, {1, 2, 3, 4, 5, 6}, {9, 8, 7, 6, 5, 4}, {}},
        // A hole index outside the holes and a line of one field are skipped.
        {"h m x\n9 1 2\n2\n1 4 5\n-1 7 7\n", true, {0, 4, 0, 0, 0, 0}, {0, 5, 0, 0, 0, 0}, {}},
        {"1 2 3\n4 5\n", false, {}, {}, "Load force from file / Can't read force results from this file"},
        {"1 2 3\n", false, {}, {}, "Load force from file / Can't read force results from this file"},
    };
    for (const auto& c : cases) {
        p->host.messages.clear();
        net().holeForceSums.clear();
        net().holeForceMaxima.clear();
        EXPECT_EQ(zlLoadForceResults(scene(), zlChosenOnCommandLine(write(c.text))), c.loaded)
            << c.text.constData();
        EXPECT_EQ(net().holeForceSums, c.mean) << c.text.constData();
        EXPECT_EQ(net().holeForceMaxima, c.max) << c.text.constData();
        EXPECT_EQ(messages(), c.message.isEmpty()
                                  ? QStringList()
                                  : QStringList{QString(c.message).replace('@', "\"" + forceFile() + "\"")})
            << c.text.constData();
    }
    EXPECT_EQ(p->host.calculateCalls, 0); // the result type shows no force results
}

TEST_F(ForceActions, ForceResultsRecomputeOnlyForTheirResultTypes)
{
    open(6);
    scene().resultKind = 12;
    EXPECT_TRUE(zlLoadForceResults(scene(), zlChosenOnCommandLine(write("1 2\n3 4\n"))));
    EXPECT_EQ(p->host.calculateCalls, 1);
    // A word line after the header: the warning, the lines before stay, no recomputation.
    EXPECT_FALSE(
        zlLoadForceResults(scene(), zlChosenOnCommandLine(write("a b c d e f\nfoo bar\n3 1 2 3 12.5 20\n"))));
    EXPECT_EQ(messages(), QStringList({"Error / Wrong format in line 1"}));
    EXPECT_EQ(net().holeForceSums, QVector<float>(6, 0.0f));
    EXPECT_EQ(p->host.calculateCalls, 1);
    scene().resultKind = 13;
    EXPECT_TRUE(zlLoadForceResults(scene(), zlChosenOnCommandLine(write("1 2\n3 4\n"))));
    EXPECT_EQ(p->host.calculateCalls, 2);
}

TEST_F(ForceActions, FixtureForcesByHole)
{
    const QVector<float> before{1000, 1000, 1000};
    const struct {
        QByteArray text;
        QList<int> choices;
        QVector<float> after;
        QString message;
    } cases[] = {
        {"12.5 -12.5 7\r\n", {}, {13, -13, 7}, {}},
        // A word: no change at all, and the word is told.
        {"1 2 x\r\n",
         {},
         before,
         "Load forces from file / Can't read froces from this file: line 1 of @, field 3: \"x\" is not a "
         "number"},
        {"1 2 3\r\n4.4 5.5 6.5\r\n", {1}, {4, 6, 7}, {}}, // two lines: the max line
        {"1 2 3\r\n4 5 6\r\n", {0}, {1, 2, 3}, {}},       // the mean line
        {"1 2 3\r\n4 5 6\r\n", {2}, before, {}},          // Cancel
        {"hole mean max\n2 10 20\n0 30.5 40\n", {0}, {31, 1000, 10}, {}},
        {"hole mean max\n2 10 20\n0 30.5 40\n1\n", {1}, {40, 1000, 20}, {}}, // a short line skipped
        {"hole mean max\na b c\n0 1 2\n", {0}, before, "Error / Wrong format in line 1"},
        {"7 -2.5 9\r\n", {}, {7, -3, 9}, {}},
    };
    for (const auto& c : cases) {
        open(3);
        ASSERT_EQ(forces(), before);
        p->host.answers.enqueue(true);
        for (int k : c.choices)
            p->host.choices.enqueue(k);
        const int steps = stack.count();
        zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write(c.text)));
        EXPECT_EQ(forces(), c.after) << c.text.constData();
        EXPECT_EQ(messages(), c.message.isEmpty()
                                  ? QStringList()
                                  : QStringList{QString(c.message).replace('@', "\"" + forceFile() + "\"")})
            << c.text.constData();
        // One undo step and one journal line per changed fixture.
        int changed = 0;
        for (int i = 0; i < 3; ++i)
            changed += c.after.at(i) != 1000.0f ? 1 : 0;
        EXPECT_EQ(stack.count() - steps, changed) << c.text.constData();
        EXPECT_EQ(journalModifyLines(), changed) << c.text.constData();
        if (!c.choices.isEmpty()) {
            EXPECT_EQ(p->host.choiceAnswers.last(), QStringList({"Mean values", "Max values", "Cancel"}));
            EXPECT_EQ(p->host.choiceTexts.last().title, "Please, choose what type of values do you want");
            EXPECT_EQ(p->host.choiceKinds.last(), zlCHOICE_QUESTION);
        }
    }
}

TEST_F(ForceActions, FixtureForcesUndoAndAnswers)
{
    open(3);
    const zlFixtureTerm* first = static_cast<const zlFixtureTerm*>(scene().fixture(0));
    const zlV3d normal = first->normal;
    p->host.answers.enqueue(true);
    scene().calculationNeeded = false;
    zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write("12.5\r\n")));
    EXPECT_EQ(forces(), QVector<float>({13, 1000, 1000}));
    EXPECT_FLOAT_EQ(first->forceZ, 13.0f * normal.z);
    EXPECT_TRUE(scene().calculationNeeded);
    EXPECT_EQ(p->host.calculateStates.last(), 1);
    stack.undo();
    EXPECT_EQ(forces(), QVector<float>({1000, 1000, 1000}));
    // No: nothing read, nothing changed.
    p->host.answers.enqueue(false);
    EXPECT_FALSE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write("1 2 3\r\n"))));
    EXPECT_EQ(forces(), QVector<float>({1000, 1000, 1000}));
    EXPECT_EQ(
        p->host.questions.last().text,
        "Are you sure that you want to change forces in fasteners? \n All current forces will be lost.");
    // An unreadable file: its warning before any question.
    const int questions = p->host.questions.size();
    EXPECT_FALSE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(p->path("missing.txt"))));
    EXPECT_EQ(p->host.questions.size(), questions);
    EXPECT_EQ(messages(),
              QStringList({"Load forces from file / Can't read froces from this file: no such file"}));
}

// A force file that cannot be opened, not there or a pipe (never waited on), gives each loader's
// warning before any question, and no force changes.
TEST_F(ForceActions, UnopenedForceFilesWarn)
{
    open(3);
    const QVector<float> before = forces();
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, p->path("pipe.txt")));
    const struct {
        const char* name;
        std::function<bool(const QString&)> load;
        QString message;
    } loaders[] = {
        {"force results",
         [this](const QString& f) { return zlLoadForceResults(scene(), zlChosenOnCommandLine(f)); },
         "Load forces from file / Can't read forces from this file"},
        {"fixture forces",
         [this](const QString& f) { return zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(f)); },
         "Load forces from file / Can't read froces from this file"},
        {"forces by diameter",
         [this](const QString& f) {
             return zlLoadForcesByDiameter(scene(), &stack, zlChosenOnCommandLine(f));
         },
         "Load forces from file / Can't read froces from this file"},
    };
    // Damaged files are refused as they are read, saying where.
    zlWriteFileBytes(p->path("nan.txt"), "1 nan 3\r\n4 5 6\r\n");
    zlWriteFileBytes(p->path("nul.txt"), QByteArray("1 2 \0 3\r\n4 5 6\r\n", 16));
    const struct {
        const char* file;
        QString why;
    } files[] = {
        {"missing.txt", "no such file"},
        {"pipe.txt", "it is a pipe, not a regular file"},
        {"nan.txt", "line 1 of \"" + p->path("nan.txt") + "\", field 2: \"nan\" is not a finite number"},
        {"nul.txt", "line 1 of \"" + p->path("nul.txt") + "\" holds a zero byte: it is no text"},
    };
    for (const auto& loader : loaders) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(loader.name) + ", " + file.file);
            p->host.messages.clear();
            ::alarm(60); // a load that waits on the pipe is ended here, and the test with it
            EXPECT_FALSE(loader.load(p->path(file.file)));
            ::alarm(0);
            EXPECT_EQ(messages(), QStringList({loader.message + ": " + file.why}));
            EXPECT_TRUE(p->host.questions.isEmpty());
            EXPECT_EQ(forces(), before);
            EXPECT_EQ(stack.count(), 0);
        }
    }
}

// A force file is read as the release before read it, or refused in words: a last line without
// its line end is whole when it holds as many fields as the line before it (a file of one line
// counts none), and cut when it holds fewer; a word, a D exponent and a zero byte are told; a
// byte-order mark stands in the header's words. Fixture forces of the mean column by hole.
TEST_F(ForceActions, EveryVariantOfAForceFileIsReadOrRefusedInWords)
{
    const QByteArray table = "hole mean max\r\n2 10 20\r\n0 30.5 40\r\n";
    const QVector<float> read{31, 1000, 10};
    const QVector<float> before{1000, 1000, 1000};
    const QString refused = "Load forces from file / Can't read froces from this file: ";
    const struct {
        const char* name;
        QByteArray text;
        QVector<float> after;
        QString message; // "@" for the file
    } cases[] = {
        {"whole", table, read, {}},
        {"no final line end", table.chopped(2), read, {}},
        {"LF", QByteArray(table).replace("\r\n", "\n"), read, {}},
        {"a final blank line", table + "\r\n", read, {}},
        {"cut inside its last number", table.chopped(3), read, {}},
        {"cut a field short", table.chopped(5), before,
         refused + "line 3 of @: it has no line end: the file ends inside it"},
        // Two lines are a mean and a max line by position, as they were: the header is a word.
        {"cut at a line end", "hole mean max\r\n2 10 20\r\n", before,
         refused + "line 1 of @, field 1: \"hole\" is not a number"},
        {"a word", QByteArray(table).replace("30.5", "3x"), before,
         refused + "line 3 of @, field 2: \"3x\" is not a number"},
        {"a D exponent", QByteArray(table).replace("30.5", "3.05D1"), before,
         refused +
             "line 3 of @, field 2: \"3.05D1\" is not a number: a D exponent is not read, an E exponent is"},
        {"a byte-order mark", "\xEF\xBB\xBF" + table, read, {}},
        {"a zero byte", QByteArray(table).replace("10 20", QByteArray("10\0 20", 6)), before,
         "Load forces from file / Can't read froces from this file: line 2 of @ holds a zero byte: it is no "
         "text"},
        {"empty", "", before, "Load forces from file / No force read from \"forces.txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(3);
        p->host.answers.enqueue(true);
        p->host.choices.enqueue(0);
        zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write(c.text)));
        EXPECT_EQ(forces(), c.after);
        EXPECT_EQ(messages(),
                  c.message.isEmpty()
                      ? QStringList()
                      : QStringList({QString(c.message).replace('@', "\"" + forceFile() + "\"")}));
    }
}

// The forces of one line by position, of a mean and a max line, and of diameters and their
// forces are whole without a final line end; a second line shorter than the first was cut.
TEST_F(ForceActions, ForceLinesWithoutAFinalLineEndAreWholeWhereTheirCountIs)
{
    open(3);
    p->host.answers.enqueue(true);
    EXPECT_TRUE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write("1100 1200 1300"))));
    EXPECT_EQ(forces(), QVector<float>({1100, 1200, 1300}));
    open(3);
    p->host.answers.enqueue(true);
    p->host.choices.enqueue(1);
    EXPECT_TRUE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write("1 2 3\r\n4 5 6"))));
    EXPECT_EQ(forces(), QVector<float>({4, 5, 6}));
    open(3);
    p->host.answers.enqueue(true);
    EXPECT_TRUE(zlLoadForcesByDiameter(scene(), &stack, zlChosenOnCommandLine(write("3.2\r\n13"))));
    EXPECT_EQ(forces(), QVector<float>({13, 13, 13}));
    open(3);
    EXPECT_TRUE(zlLoadForceResults(scene(), zlChosenOnCommandLine(write("1 2 3\r\n4 5 6"))));
    EXPECT_EQ(net().holeForceMaxima, QVector<float>({4, 5, 6}));
    // Cut short of the line before it: refused before any question.
    open(3);
    p->host.answers.enqueue(true);
    EXPECT_FALSE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(write("1 2 3\r\n4 5"))));
    EXPECT_EQ(messages(),
              QStringList({"Load forces from file / Can't read froces from this file: line 2 of \"" +
                           forceFile() + "\": it has no line end: the file ends inside it"}));
    EXPECT_TRUE(p->host.questions.isEmpty());
    EXPECT_EQ(forces(), QVector<float>({1000, 1000, 1000}));
}

// An empty force file gives no force, and each loader says so before asking anything.
TEST_F(ForceActions, EmptyForceFilesAreTold)
{
    open(3);
    const QVector<float> before = forces();
    const QString empty = write("");
    EXPECT_FALSE(zlLoadForceResults(scene(), zlChosenOnCommandLine(empty)));
    EXPECT_FALSE(zlLoadFixtureForces(scene(), &stack, zlChosenOnCommandLine(empty)));
    EXPECT_FALSE(zlLoadForcesByDiameter(scene(), &stack, zlChosenOnCommandLine(empty)));
    const QString name = QFileInfo(empty).fileName();
    EXPECT_EQ(messages(), QStringList({"Load force from file / Can't read force results from this file",
                                       "Load forces from file / No force read from \"" + name + "\"",
                                       "Load forces from file / No force read from \"" + name + "\""}));
    EXPECT_TRUE(p->host.questions.isEmpty());
    EXPECT_EQ(forces(), before);
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(ForceActions, ForcesByDiameter)
{
    const struct {
        QByteArray text;
        QVector<float> after;
        bool flagSet;
        int steps;
        QString message;
    } cases[] = {
        {"3.2\r\n-12.5\r\n99 99\r\n", {-13, -13, -13}, true, 1, {}},
        // The second diameter has no fastener: the first pair stays (its command set the flag).
        {"3.2 5\r\n12.5 300\r\n", {13, 13, 13}, true, 1, {}},
        {"3.2\r\n",
         {1000, 1000, 1000},
         false,
         0,
         "Load forces from file / File shoud have two line (with hole diameters and corresponding fastener "
         "forces"},
        {"3.2 5\r\n12\r\n",
         {1000, 1000, 1000},
         false,
         0,
         "Load forces from file / Wrong number of diameters or forces"},
        {"3.2 5\r\n12 x\r\n",
         {1000, 1000, 1000},
         false,
         0,
         "Load forces from file / Can't read values from file: line 2 of @, field 2: \"x\" is not a number"},
        {" \r\n\t\r\n", {1000, 1000, 1000}, false, 0, "Load forces from file / Can't load forces"},
    };
    for (const auto& c : cases) {
        open(3);
        scene().calculationNeeded = false;
        p->host.answers.enqueue(true);
        zlLoadForcesByDiameter(scene(), &stack, zlChosenOnCommandLine(write(c.text)));
        EXPECT_EQ(forces(), c.after) << c.text.constData();
        EXPECT_EQ(scene().calculationNeeded, c.flagSet) << c.text.constData();
        EXPECT_EQ(stack.count(), c.steps) << c.text.constData();
        EXPECT_EQ(journalModifyLines(), c.steps) << c.text.constData();
        EXPECT_EQ(messages(), c.message.isEmpty()
                                  ? QStringList()
                                  : QStringList{QString(c.message).replace('@', "\"" + forceFile() + "\"")})
            << c.text.constData();
    }
}

TEST_F(ForceActions, CalculateForcesReportsDeltaAndTau)
{
    const struct {
        bool threeD;
        QString text;
    } cases[] = {{true, "Forces are calculated\r\n(delta = 2.5, tau = 0.2)"},
                 {false, "Forces are calculated\r\n(delta = 2.5)"}};
    for (const auto& c : cases) {
        open(3);
        scene().problem3D = c.threeD;
        scene().calculationNeeded = false;
        net().holeForceSums = {5, 5, 5};
        seam.forces = {{3.2f, 412.5f}};
        p->host.choices.enqueue(0);
        p->host.doubleAnswers.enqueue(2.5);
        zlCalculateFastenerForces(scene(), &stack);
        EXPECT_EQ(seam.deltas.last(), 2.5f);
        EXPECT_EQ(p->host.choiceAnswers.last(), QStringList({"Ok", "Cancel"}));
        EXPECT_EQ(p->host.choiceKinds.last(), zlCHOICE_WARNING);
        EXPECT_EQ(p->host.doubleRequests.last(), QVector<double>({0, 0, 10, 3}));
        EXPECT_EQ(forces(), QVector<float>({413, 413, 413}));
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(net().holeForceSums, QVector<float>(3, 0.0f));
        EXPECT_EQ(messages(), QStringList({"Calculate forces / " + c.text}));
        EXPECT_TRUE(scene().calculationNeeded);
        EXPECT_EQ(p->host.calculateStates.last(), 1);
    }
}

TEST_F(ForceActions, CalculateForcesEnds)
{
    open(3, false);
    zlCalculateFastenerForces(scene(), &stack);
    EXPECT_EQ(messages(), QStringList({"Calculate forces / No fasteners, forces can't be calculated"}));

    open(3);
    p->host.choices.enqueue(1); // Cancel
    zlCalculateFastenerForces(scene(), &stack);
    EXPECT_TRUE(seam.deltas.isEmpty());
    p->host.choices.enqueue(0); // the number dialog cancelled
    zlCalculateFastenerForces(scene(), &stack);
    EXPECT_TRUE(seam.deltas.isEmpty());
    p->host.choices.enqueue(0);
    p->host.doubleAnswers.enqueue(1.0);
    zlCalculateFastenerForces(scene(), &stack); // no pairs
    EXPECT_EQ(messages(), QStringList({"Calculate forces / Force couldn't be achieved"}));
    // A diameter without fasteners: the pairs before stay, no report.
    p->host.messages.clear();
    seam.forces = {{3.2f, 10.0f}, {4.0f, 20.0f}};
    p->host.choices.enqueue(0);
    p->host.doubleAnswers.enqueue(1.0);
    zlCalculateFastenerForces(scene(), &stack);
    EXPECT_EQ(forces(), QVector<float>({10, 10, 10}));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(forces().size(), 3);
}

TEST_F(ForceActions, NodalForcesOfTheKeyPart)
{
    open(3);
    const QVector<int> computation = net().computationNodeIndices(false);
    QStringList parts;
    for (int node : computation)
        parts << QString::number(scene().nodes.at(node).partIndex);
    // Both plates of the example take part: the key part is 0 with its nine nodes.
    ASSERT_EQ(parts.join(""), "000000000111111111");
    // Entries of part 1 are passed over; of part 0 at most nine are taken, each times 0.1.
    seam.nodal = {{1, 500}, {0, 10}, {0, 20}, {0, 30}, {0, 40},  {1, 600}, {0, 50},
                  {0, 60},  {0, 70}, {0, 80}, {0, 90}, {0, 100}, {0, 110}};
    scene().calculationNeeded = false;
    p->host.doubleAnswers.enqueue(0.125);
    zlCalculateNodalForces(scene());
    EXPECT_EQ(seam.deltas, QVector<float>({0.125f}));
    EXPECT_EQ(p->host.doubleRequests.last(), QVector<double>({0, 0, 10, 5}));
    EXPECT_EQ(net().nodeForces, QVector<float>({10 * 0.1f, 20 * 0.1f, 30 * 0.1f, 40 * 0.1f, 50 * 0.1f,
                                                60 * 0.1f, 70 * 0.1f, 80 * 0.1f, 90 * 0.1f}));
    EXPECT_TRUE(scene().calculationNeeded);
    EXPECT_EQ(p->host.calculateStates.last(), 1);
    // Cancelled: the list stays.
    zlCalculateNodalForces(scene());
    EXPECT_EQ(net().nodeForces.size(), 9);
    EXPECT_EQ(seam.deltas.size(), 1);
}

TEST_F(ForceActions, PressureLeavesFlagAndButton)
{
    open(3);
    scene().calculationNeeded = false;
    p->host.calculateStates.clear();
    zlCalculateContactPressure(scene());
    EXPECT_EQ(messages(), QStringList({"Calculate pressure / Pressure is calculated"}));
    EXPECT_FALSE(scene().calculationNeeded);
    EXPECT_TRUE(p->host.calculateStates.isEmpty());
}

TEST_F(ForceActions, LoaderFolders)
{
    open(3);
    const QString project = scene().ownFilesFolder()->path();
    EXPECT_EQ(zlForceFolder(scene(), false), project + "/gaps_TEST/Forces_results/");
    EXPECT_TRUE(QDir(project + "/gaps_TEST/Forces_results").exists());
    EXPECT_EQ(zlForceFolder(scene(), true), project);
    zlScriptedHost host;
    host.fileAnswers.enqueue(QStringLiteral("chosen.txt"));
    EXPECT_EQ(zlChooseForceFile(project).path(), "chosen.txt");
    EXPECT_EQ(host.fileDialogs.last().title, "Load forces from file...");
    EXPECT_EQ(host.fileDialogs.last().text, project);
}

// A link a colleague put at the loaders' folder is moved aside and said; the folder it leads to
// stays as it was, and the loaders look into a real folder of the project.
TEST_F(ForceActions, LoaderFolderThroughALinkIsMovedAside)
{
    open(3);
    const QString project = scene().ownFilesFolder()->path();
    QTemporaryDir elsewhere;
    zlWriteFileBytes(elsewhere.filePath("forces.txt"), "the user's");
    ASSERT_TRUE(QDir().mkpath(project + "/gaps_TEST"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), project + "/gaps_TEST/Forces_results"));
    EXPECT_EQ(zlForceFolder(scene(), false), project + "/gaps_TEST/Forces_results/");
    EXPECT_TRUE(QFileInfo(project + "/gaps_TEST/Forces_results").isDir());
    EXPECT_FALSE(QFileInfo(project + "/gaps_TEST/Forces_results").isSymLink());
    EXPECT_TRUE(QFileInfo(project + "/gaps_TEST/Forces_results.moved-aside").isSymLink());
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"forces.txt"});
    EXPECT_EQ(messages(), QStringList{"Load forces / \"" + project +
                                      "/gaps_TEST/Forces_results\" was a link, not a folder of the program's "
                                      "own; it was moved aside as \"Forces_results.moved-aside\""});
}

} // namespace
