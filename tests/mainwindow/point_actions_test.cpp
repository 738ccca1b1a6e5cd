// The window's small inputs: ".xyz" points read, projected onto the outside-solver model and
// written to "projections.dat"; the coordinate grid and its stored name; the part left out of an
// analysis.
#include "fem/bdf_model.h"
#include "fem/cfem_model.h"
#include "foundation/outside_path.h"
#include "mainwindow/point_actions.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "odd_inputs.h"
#include "scripted_host.h"
#include "square_shell_deck.h"
#include "test_files.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMetaObject>

#include <unistd.h>

namespace
{

// Records cut at "=", ",", CR and LF, words at blanks; a record that is no point of three finite
// coordinates refuses the file with its line and field.
TEST(XyzPoints, RecordsWordsAndRefusals)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList names; // "-" for an unnamed point
        QVector<zlV3d> points;
        QString why; // empty: read
    };
    const Case cases[] = {
        {"blanks and tabs",
         "1 2 3\n4\t5  6\r\n\n7 8 9",
         {"-", "-", "-"},
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         ""},
        {"named and unnamed",
         "P1 0 0 1\n5 0 1\nP3 1 2 3",
         {"P1", "-", "P3"},
         {{0, 0, 1}, {5, 0, 1}, {1, 2, 3}},
         ""},
        {"five words: the first three", "1 2 3 4 5\n", {"-"}, {{1, 2, 3}}, ""},
        {"'=' separates records", "A 1 2 3=4 5 6", {"A", "-"}, {{1, 2, 3}, {4, 5, 6}}, ""},
        {"empty", "", {}, {}, ""},
        {"commas start records of one word",
         "1,2,3\n4 5 6\n",
         {},
         {},
         "line 1 of \"p.xyz\": a point has three coordinates, its name before them where it has one"},
        {"a short record",
         "1 2 3\n4 5\n7 8 9\n",
         {},
         {},
         "line 2 of \"p.xyz\": a point has three coordinates, its name before them where it has one"},
        {"cut at half",
         QByteArray("P1 0 0 1\nP2 5 0 1\n").left(13),
         {},
         {},
         "line 2 of \"p.xyz\": a point has three coordinates, its name before them where it has one"},
        {"no number", "x y z\n", {}, {}, "line 1 of \"p.xyz\", field X: \"x\" is not a number"},
        {"nan", "1 2 3\nP 1 nan 3\n", {}, {}, "line 2 of \"p.xyz\", field Y: \"nan\" is not a finite number"},
        {"inf", "1 2 inf\n", {}, {}, "line 1 of \"p.xyz\", field Z: \"inf\" is not a finite number"},
        {"1e999",
         "1e999 2 3\n",
         {},
         {},
         "line 1 of \"p.xyz\", field X: \"1e999\" is beyond the range of a float"},
        {"junk", "~!@ #$% ^&*\n", {}, {}, "line 1 of \"p.xyz\", field X: \"~!@\" is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<zlXyzPoint> read;
        QString why;
        EXPECT_EQ(zlReadXyzPoints("p.xyz", c.text, read, why), c.why.isEmpty());
        EXPECT_EQ(why, c.why);
        ASSERT_EQ(read.size(), c.points.size());
        for (int i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].name.isEmpty() ? QString("-") : read[i].name, c.names.at(i));
            EXPECT_EQ(read[i].position, c.points.at(i));
        }
    }
}

class PointActions : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        buildProjectWindow();
        ASSERT_TRUE(openTinyExample());
        host->messages.clear();
    }
    zlNetScene& scene() { return *window->scene(); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        zlWriteFileBytes(temp.filePath(name), bytes);
        return temp.filePath(name);
    }
    // An outside-solver model of one square shell, 10 x 10 at z = 1.
    void squareModel()
    {
        const QString deck = write("square.bdf", zlSquareShellDeck());
        auto model = std::make_unique<zlBdfModel>();
        ASSERT_TRUE(model->load(zlOutsidePath(deck)));
        scene().cfemModel = std::make_unique<zlCfemModel>();
        scene().cfemModel->setModel(std::move(model));
    }
};

TEST_F(PointActions, PointsProjectedAndWritten)
{
    squareModel();
    const QString projections = projectDir + "/projections.dat";
    host->fileAnswers.enqueue(write("p.xyz", "P1 0 0 1\n5 0 1\nFAR 500 500 500\n"));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "onActionLoadPoints"));
    ASSERT_EQ(host->fileDialogs.size(), 1);
    EXPECT_EQ(host->fileDialogs.at(0).title, "Load points");
    EXPECT_EQ(host->fileDialogs.at(0).text, projectDir);
    const zlCfemModel& m = *scene().cfemModel;
    EXPECT_EQ(m.inputPoints.size(), 3u);
    EXPECT_EQ(m.pointNames, QStringList({"P1", "FAR"})) << "names of the named points only";
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "Read CFEM");
    EXPECT_EQ(host->messages.at(0).text, "Point FAR cannot be projected") << "the point's own name";
    // Located on grid 101 and on the edge 101-102; each line carries name entry i of the list.
    EXPECT_EQ(zlReadFileBytes(projections), "P1 0.000 0.000 1.000\r\nFAR 5.000 0.000 1.000\r\n");

    host->messages.clear();
    host->fileAnswers.enqueue(write("q.xyz", "1 2 1\n2 2 1\n900 0 0\n"));
    QMetaObject::invokeMethod(window.get(), "onActionLoadPoints");
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).text, "Point #2 cannot be projected");
    EXPECT_TRUE(m.pointNames.isEmpty()) << "the lists start empty";
    EXPECT_EQ(zlReadFileBytes(projections), " 1.000 2.000 1.000\r\n 2.000 2.000 1.000\r\n");
}

TEST_F(PointActions, ProjectionsFileIsNoPointsFile)
{
    squareModel();
    const QString projections = projectDir + "/projections.dat";
    zlWriteFileBytes(projections, "P 1 1 1\n");
    scene().cfemModel->inputPoints.push_back(zlV3d(4, 4, 4));
    host->fileAnswers.enqueue(projections);
    QMetaObject::invokeMethod(window.get(), "onActionLoadPoints");
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).text,
              "Points cannot be read from the projections file \"" + projections + "\"");
    EXPECT_EQ(zlReadFileBytes(projections), "P 1 1 1\n");
    EXPECT_EQ(scene().cfemModel->inputPoints.size(), 1u) << "the model is left as it was";
}

TEST_F(PointActions, WithoutModelOrFileNothingHappens)
{
    host->fileAnswers.enqueue(write("p.xyz", "1 2 3\n"));
    QMetaObject::invokeMethod(window.get(), "onActionLoadPoints");
    EXPECT_EQ(scene().cfemModel, nullptr);
    EXPECT_FALSE(QFileInfo::exists(projectDir + "/projections.dat"));

    // A file not there, or a pipe (never waited on), is not read, and a file of no point gives
    // none: each says so.
    squareModel();
    ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, temp.filePath("pipe.xyz")));
    write("empty.xyz", "");
    const QString nul = write("nul.xyz", QByteArray("1 2 3\n4 \0 6\n", 12));
    const QString nan = write("nan.xyz", "1 2 3\n4 nan 6\n");
    const struct {
        const char* file;
        QString said;
    } rows[] = {{"missing.xyz", "Read CFEM / Cannot read \"missing.xyz\": no such file"},
                {"pipe.xyz", "Read CFEM / Cannot read \"pipe.xyz\": it is a pipe, not a regular file"},
                {"empty.xyz", "Read CFEM / No point read from \"empty.xyz\""},
                {"nul.xyz", "Read CFEM / Cannot read \"nul.xyz\": line 2 of \"" + nul +
                                "\" holds a zero byte: it is no text"},
                {"nan.xyz", "Read CFEM / Cannot read \"nan.xyz\": line 2 of \"" + nan +
                                "\", field Y: \"nan\" is not a finite number"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        host->messages.clear();
        scene().cfemModel->inputPoints.push_back(zlV3d(4, 4, 4));
        host->fileAnswers.enqueue(temp.filePath(row.file));
        ::alarm(60); // a read that waits on the pipe is ended here, and the test with it
        QMetaObject::invokeMethod(window.get(), "onActionLoadPoints");
        ::alarm(0);
        EXPECT_TRUE(scene().cfemModel->inputPoints.empty()) << "emptied before the open";
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages.at(0).title + " / " + host->messages.at(0).text, row.said);
        EXPECT_FALSE(QFileInfo::exists(projectDir + "/projections.dat"));
    }
}

TEST_F(PointActions, GridNameKeptAlsoWhenItFails)
{
    const QString good = write("grid.dat", "NumLines = 2\r\nA 0 1 2\r\nB 5 5 5\r\nA 1 1 2\r\n");
    host->fileAnswers.enqueue(good);
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "onActionLoadGrid"));
    EXPECT_TRUE(host->messages.isEmpty());
    EXPECT_EQ(scene().gridLabels, QStringList({"A", "B"}));
    EXPECT_EQ(scene().project.coordinateGridFile, good);
    ASSERT_EQ(host->fileDialogs.size(), 1);
    EXPECT_EQ(host->fileDialogs.at(0).title, "Load Grid");
    EXPECT_EQ(host->fileDialogs.at(0).text, "");

    const QString bad = temp.filePath("none.dat");
    host->fileAnswers.enqueue(bad);
    window->onActionLoadGrid();
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).title, "Can't load coordinate grid");
    EXPECT_EQ(host->messages.at(0).text, "Error while reading \"none.dat\"");
    EXPECT_EQ(scene().project.coordinateGridFile, bad);
}

TEST_F(PointActions, ExcludedPartChoice)
{
    struct Case {
        const char* name;
        QStringList parts;
        bool yes;
        int item; // -1: cancelled
        int expected;
        int questions; // the yes/no question and the item choice
    };
    const Case cases[] = {{"two parts: not asked", {"A", "B"}, true, 1, -1, 0},
                          {"three parts, the second", {"A", "B", "C"}, true, 1, 1, 2},
                          {"answer No", {"A", "B", "C"}, false, 1, -1, 1},
                          {"cancelled", {"A", "B", "C"}, true, -1, -1, 2},
                          {"equal names: the later", {"A", "B", "A"}, true, 0, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene().project.partCount = c.parts.size();
        for (int p = 0; p < c.parts.size(); ++p)
            scene().project.partNames[p] = c.parts.at(p);
        host->questions.clear();
        host->itemLists.clear();
        host->answers.clear();
        host->itemAnswers.clear();
        host->answers.enqueue(c.yes);
        if (c.item >= 0)
            host->itemAnswers.enqueue(c.item);
        EXPECT_EQ(window->chooseExcludedPartDlg(), c.expected);
        ASSERT_EQ(host->questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(host->questions.at(0).title, "Parameters");
            EXPECT_EQ(host->questions.at(0).text, "Do you want to EXCLUDE some part from analysis?");
        }
        if (c.yes && c.questions) {
            ASSERT_EQ(host->itemLists.size(), 1);
            EXPECT_EQ(host->itemLists.at(0), c.parts);
        }
    }
    window->onActionCloseProject();
    EXPECT_EQ(window->chooseExcludedPartDlg(), -1);
}

} // namespace
