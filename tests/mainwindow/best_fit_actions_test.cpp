// The best-fit actions: the names derived on the way, and the boxes and loaded flag of the
// failing reads on the generated example project.
#include "example_scene.h"
#include "odd_inputs.h"
#include "qt_print.h"
#include "test_files.h"

#include "mainwindow/best_fit_actions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace
{

TEST(BestFitNames, GapPatternAndOutputNames)
{
    const struct {
        QString in;
        QString out;
    } gaps[] = {
        {"/d/data.bfm", "/d/data.bfg"},
        {"/d/meas.bfm.txt", "/d/meas.bfg.txt"},
        // No lower-case "m" in the name (the folder's does not count): the name stays and the
        // writer appends ".bfg" to it.
        {"/mm/DATA.BFM", "/mm/DATA.BFM"},
    };
    for (const auto& g : gaps)
        EXPECT_EQ(zlBestFitGapName(g.in), g.out);
    EXPECT_EQ(zlBestFitPatternName("/d/plate_left_lower_meas.bfm"), "/d/plate_left_lower.bfp");
    const struct {
        QString project;
        QString source;
        QString out;
    } outputs[] = {
        {"/p/model.zlt", "/d/plate_left_lower_meas.bfm", "/p/model_lower_left.bfm"},
        {"/p/model.zlt", "/d/plate_right_meas.bfm", "/p/model_upper_right.bfm"},
        // The extension goes in any case: the output never names the project file.
        {"/p/MODEL.ZLT", "/d/plate_left_lower_meas.bfm", "/p/MODEL_lower_left.bfm"},
        {"/p.v2/model", "/d/x_left.bfm", "/p.v2/model_upper_left.bfm"},
    };
    for (const auto& o : outputs)
        EXPECT_EQ(zlBestFitOutputName(o.project, o.source), o.out);
}

class BestFitActions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 3;
        ASSERT_TRUE(p.open(o));
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& m : p.host.messages)
            out << m.title + " / " + m.text;
        return out;
    }
    std::function<void()> counter()
    {
        return [this] { ++rebuilds; };
    }

    zlExampleScene p;
    int rebuilds = 0;
};

TEST_F(BestFitActions, FailingReadsClearTheFlag)
{
    zlNetScene& s = *p.scene;
    s.bestFitLoaded = true;
    p.host.fileAnswers.enqueue(p.path("missing.bfp"));
    zlReadBestFitPatternByDialog(s, p.path(QString()), counter());
    EXPECT_EQ(messages(), QStringList({"Error reading gap file / Can't open Best Fit Pattern file"}));
    EXPECT_EQ(p.host.fileDialogs.size(), 1); // no measurement dialog
    EXPECT_EQ(rebuilds, 0);

    // Reset with the flag set but no best-fit points: no data to reset from; the flag stays.
    p.host.messages.clear();
    s.bestFitLoaded = true;
    zlWriteFileBytes(p.path("gaps.bfg"), " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n");
    p.host.fileAnswers.enqueue(p.path("gaps.bfg"));
    EXPECT_FALSE(zlResetGapWithBestFitByDialog(s, p.path(QString()), counter()));
    EXPECT_EQ(messages(),
              QStringList({"Error reading gap file / Can't reset gap :  There are no Best Fit Data."}));
    EXPECT_TRUE(s.bestFitLoaded);

    // With the flag clear the whole file is read: a missing file.
    p.host.messages.clear();
    s.bestFitLoaded = false;
    p.host.fileAnswers.enqueue(p.path("none.bfg"));
    EXPECT_FALSE(zlResetGapWithBestFitByDialog(s, p.path(QString()), counter()));
    EXPECT_EQ(messages(), QStringList({"Error reading gap file / Can't open file :\"none.bfg\"\r\n"}));
    EXPECT_EQ(p.host.fileDialogs.last().title, "Open Created Gap with Best Fit File...");
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(BestFitActions, FillWithoutBestFitFolderStillOffersTheDialog)
{
    zlNetScene& s = *p.scene;
    ASSERT_FALSE(QDir(p.path("BestFit")).exists());
    zlFillBestFitDataByDialog(s, counter()); // the dialog cancelled
    EXPECT_EQ(messages(),
              QStringList({"Error reading file /  Can't find folder BestFit for current project\r\n\"" +
                           s.projectFilePath + "\""}));
    ASSERT_EQ(p.host.fileDialogs.size(), 1);
    EXPECT_EQ(p.host.fileDialogs.at(0).title, "Open Best Fit Pattern File...");
    EXPECT_EQ(p.host.fileDialogs.at(0).text, QString());

    // A chosen source whose pattern is missing.
    QDir().mkpath(p.path("BestFit"));
    p.host.messages.clear();
    p.host.fileAnswers.enqueue(p.path("BestFit/plate_left_meas.bfm"));
    zlFillBestFitDataByDialog(s, counter());
    EXPECT_EQ(messages(), QStringList({"Error reading gap file / Can't open Best Fit Pattern file\r\n"}));
    EXPECT_FALSE(s.bestFitLoaded);
    EXPECT_EQ(rebuilds, 0);
}

// The tiny example (2 x 2 node pairs, spacing 10; part 0 node ids 1 2 / 3 4 at x = 10, 20 and
// y = 10, 20, part 1 ids 5 .. 8 beneath them) with a pattern over its four corners and one
// additional point. Both roads, a measurement file read directly and a listing filled through
// the lookup files, give the same gap file, worked out by hand: the gaps are (pivot - joined)
// along the unit normal (0.25, 1.5, 0 for a zero normal, 0.5), a corner's node is the pivot
// part's node on it, and the additional point (12, 12) takes the bilinear value
// 0.25 x 0.64 + 1.5 x 0.16 + 0 x 0.04 + 0.5 x 0.16 = 0.48 at the first nearest node, id 1.
class BestFitRoundTrip : public BestFitActions
{
  protected:
    void SetUp() override
    {
        zlExampleOptions o;
        o.gridSize = 2;
        o.tiny = true;
        ASSERT_TRUE(p.open(o));
        QDir().mkpath(p.path("BestFit"));
        write("BestFit/plate_left_lower.bfp",
              {"part_ID = 0", "numBestFitNodes = 4", "n x y z name", "1 10 10 0 P1", "2 20 10 0 P2",
               "3 20 20 0 P3", "4 10 20 0 P4", "numAddNodes = 1", "n x y z name", "5 12 12 0 A5",
               "QuadranglesBF = 1", "1 2 3 4", "QuadranglesAdd = 1", "1 5 3 4"});
    }
    QString write(const QString& name, const QStringList& lines)
    {
        zlWriteFileBytes(p.path(name), (lines.join("\r\n") + "\r\n").toLatin1());
        return p.path(name);
    }
    QString text(const QString& name) const { return QString::fromLatin1(zlReadFileBytes(p.path(name))); }
    QString writeLookupFiles();
    static QString gapFile()
    {
        return " numBestFitNodes = 4\r\n"
               " partsIndex = 0  1\r\n"
               " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
               "  1  1  10  10  0  0.25   P1\r\n"
               "  2  2  20  10  0  1.5   P2\r\n"
               "  3  4  20  20  0  0   P3\r\n"
               "  4  3  10  20  0  0.5   P4\r\n"
               " numAddNodes = 1\r\n"
               " n \tnodeID \tx \ty \tz \tGAP \tpoint_name\r\n"
               "  5  1  12  12  0  0.48   A5\r\n"
               " QuadranglesBF = 1\r\n"
               "  1  2  3  4\r\n"
               " QuadranglesAdd = 1\r\n"
               "  1  5  3  4\r\n";
    }
};

TEST_F(BestFitRoundTrip, PatternAndMeasurements)
{
    const QString measured = write("BestFit/m_meas.bfm",
                                   {"part_ID = 0", "pivotPartNodes = 4", "n x y z nx ny nz name",
                                    "1 10 10 0.5 0 0 2 M1", "2 20 10 1.5 0 0 4 M2", "3 20 20 1 0 0 0 M3",
                                    "4 10 20 0 -2 0 0 M4", "part_ID = 1", "joinedPartNodes = 4",
                                    "n x y z name", "1 10 10 0.25", "2 20 10 0", "3 20 20 0", "4 10.5 20 0"});
    const QByteArray before = zlReadFileBytes(measured);
    p.host.fileAnswers << p.path("BestFit/plate_left_lower.bfp") << measured;
    zlReadBestFitPatternByDialog(*p.scene, p.path(QString()), counter());
    // The gap file is written without being asked for: it is said where.
    EXPECT_EQ(messages(), QStringList({"Best Fit gaps / The gaps with the Best Fit data are written to \"" +
                                       p.path("BestFit/m_meas.bfg") + "\""}));
    EXPECT_TRUE(p.scene->bestFitLoaded);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(text("BestFit/m_meas.bfg"), gapFile());
    EXPECT_EQ(zlReadFileBytes(measured), before);

    // A gap file that cannot be written is named with why; no success is said.
    p.host.messages.clear();
    rebuilds = 0;
    QFile::remove(p.path("BestFit/m_meas.bfg"));
    ASSERT_TRUE(QDir().mkpath(p.path("BestFit/m_meas.bfg")));
    p.host.fileAnswers << p.path("BestFit/plate_left_lower.bfp") << measured;
    zlReadBestFitPatternByDialog(*p.scene, p.path(QString()), counter());
    EXPECT_EQ(
        messages(),
        QStringList({"Error load BestFit /  Can't generate Gap with Best Fit Data.  Use another "
                     "Best Fit Data or FEM model\r\nCannot write \"" +
                     p.path("BestFit/m_meas.bfg") + "\": " + QString::fromLocal8Bit(std::strerror(EISDIR))}));
    EXPECT_FALSE(p.scene->bestFitLoaded);
    EXPECT_EQ(rebuilds, 0);
}

// A measurement file that gives no measurement (empty, or its part lines alone) is told and
// leaves no best-fit data and no gap file.
TEST_F(BestFitRoundTrip, MeasurementsOfNoPointAreTold)
{
    const struct {
        const char* file;
        QStringList lines;
    } rows[] = {{"BestFit/empty_meas.bfm", {}}, {"BestFit/parts_meas.bfm", {"part_ID = 0", "part_ID = 1"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        p.host.messages.clear();
        rebuilds = 0;
        const QString measured = write(row.file, row.lines);
        if (row.lines.isEmpty())
            zlWriteFileBytes(measured, QByteArray());
        p.host.fileAnswers << p.path("BestFit/plate_left_lower.bfp") << measured;
        zlReadBestFitPatternByDialog(*p.scene, p.path(QString()), counter());
        EXPECT_EQ(messages(), QStringList({"Error reading gap file / No measurement read from \"" +
                                           QFileInfo(measured).fileName() + "\""}));
        EXPECT_FALSE(p.scene->bestFitLoaded);
        EXPECT_EQ(rebuilds, 0);
        EXPECT_FALSE(QFileInfo::exists(QString(measured).replace("_meas.bfm", "_meas.bfg")));
    }
}

// The two lookup files beside the pattern and the source listing that names their points; the
// source's name.
QString BestFitRoundTrip::writeLookupFiles()
{
    // Rows numbered above the pattern's four best-fit points are joined points.
    auto cwb = [](const char* name, const char* position, const char* normal) {
        return QString(name) + ",f2,f3,f4,f5,f6," + position + ",f10,f11,f12," + normal + ",f16,f17";
    };
    write("BestFit/bfLeftRight.cwb", {cwb("M1", "10,10,0.5", "0,0,2"), cwb("M2", "20,10,1.5", "0,0,4"),
                                      cwb("M3", "20,20,1", "0,0,0"), cwb("M4", "10,20,0", "-2,0,0")});
    write("BestFit/bfLeftRight.owb",
          {"J1, 10, 10, 0.25", "J2, 20, 10, 0", "J3, 20, 20, 0", "J4, 10.5, 20, 0"});
    return write("BestFit/plate_left_lower_meas.bfm",
                 {"part_ID = 0", "pivotPartNodes = 4", "n x y z nx ny nz name", "1 0 0 0 0 0 0 M1",
                  "2 0 0 0 0 0 0 M2", "3 0 0 0 0 0 0 M3", "4 0 0 0 0 0 0 M4", "part_ID = 1",
                  "joinedPartNodes = 4", "n x y z name", "5 0 0 0 J1", "6 0 0 0 J2", "7 0 0 0 J3",
                  "8 0 0 0 J4"});
}

TEST_F(BestFitRoundTrip, FillFromTheLookupFiles)
{
    const QString source = writeLookupFiles();
    const QByteArray before = zlReadFileBytes(source);
    p.host.fileAnswers << source;
    zlFillBestFitDataByDialog(*p.scene, counter());
    const QString output = p.path("example_lower_left.bfm");
    EXPECT_EQ(messages(), QStringList({"End load BF /  Best Fit Data are save in file: \"" + output + "\"",
                                       "Best Fit gaps / The gaps with the Best Fit data are written to \"" +
                                           p.path("example_lower_left.bfg") + "\""}));
    EXPECT_EQ(text("example_lower_left.bfm"), "part_ID = 0\r\n"
                                              "pivotPartNodes = 4\r\n"
                                              "n x y z nx ny nz name\r\n"
                                              "1   10  10  0.5   0  0  1  M1\r\n"
                                              "2   20  10  1.5   0  0  1  M2\r\n"
                                              "3   20  20  1   0  0  0  M3\r\n"
                                              "4   10  20  0   -1  0  0  M4\r\n"
                                              "part_ID = 1\r\n"
                                              "joinedPartNodes = 4\r\n"
                                              "n x y z name\r\n"
                                              "5   10  10  0.25  J1\r\n"
                                              "6   20  10  0  J2\r\n"
                                              "7   20  20  0  J3\r\n"
                                              "8   10.5  20  0  J4\r\n");
    EXPECT_EQ(text("example_lower_left.bfg"), gapFile());
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(zlReadFileBytes(source), before);
}

// A lookup file that is not there, or a pipe at its name, cannot be opened: its box, then the
// other's when the first failed (the second is not tried then), then the conversion's without
// best-fit points; nothing is written and the fill ends. A pipe is never waited on.
TEST_F(BestFitRoundTrip, FillEndsAtALookupFileThatCannotBeOpened)
{
    const QString cwb = p.path("BestFit/bfLeftRight.cwb");
    const QString owb = p.path("BestFit/bfLeftRight.owb");
    const QString cannotOpen = "Error reading file /  Can't open file :\r\n\"";
    const QString noData = "Error reading file /  Can't open Best Fit Data files";
    const struct {
        const char* name;
        QString at; // the lookup file replaced
        bool pipe;  // by a pipe, else removed
        QStringList boxes;
    } cases[] = {
        {"no cwb file", cwb, false, {cannotOpen + cwb + "\"", cannotOpen + owb + "\"", noData}},
        {"pipe at the cwb file's name",
         cwb,
         true,
         {cannotOpen + cwb + "\"", cannotOpen + owb + "\"", noData}},
        {"no owb file", owb, false, {cannotOpen + owb + "\"", noData}},
        {"pipe at the owb file's name", owb, true, {cannotOpen + owb + "\"", noData}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.host.messages.clear();
        rebuilds = 0;
        const QString source = writeLookupFiles();
        if (c.pipe) {
            ASSERT_TRUE(zlMakeOddInput(zlODD_PIPE, c.at));
        } else {
            zlRemoveOddInput(c.at);
        }
        p.host.fileAnswers << source;
        ::alarm(60); // a fill that waits on the pipe is ended here, and the test with it
        zlFillBestFitDataByDialog(*p.scene, counter());
        ::alarm(0);
        EXPECT_EQ(messages(), c.boxes);
        EXPECT_FALSE(p.scene->bestFitLoaded);
        EXPECT_EQ(rebuilds, 0);
        EXPECT_FALSE(QFileInfo::exists(p.path("example_lower_left.bfm")));
        EXPECT_FALSE(QFileInfo::exists(p.path("example_lower_left.bfg")));
        zlRemoveOddInput(c.at);
    }
}

} // namespace
