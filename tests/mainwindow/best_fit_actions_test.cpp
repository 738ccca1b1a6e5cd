// The best-fit actions: the names derived on the way, and the boxes and loaded flag of the
// failing reads on the generated example project.
#include "example_scene.h"
#include "qt_print.h"
#include "test_files.h"

#include "mainwindow/best_fit_actions.h"

#include <gtest/gtest.h>

#include <QDir>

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
    EXPECT_EQ(messages(),
              QStringList({"Error reading gap file / Can't open file :" + p.path("none.bfg") + "\r\n"}));
    EXPECT_EQ(p.host.fileDialogs.last().title, "Open Created Gap with Best Fit File...");
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(BestFitActions, FillWithoutBestFitFolderStillOffersTheDialog)
{
    zlNetScene& s = *p.scene;
    ASSERT_FALSE(QDir(p.path("BestFit")).exists());
    zlFillBestFitDataByDialog(s, counter()); // the dialog cancelled
    EXPECT_EQ(messages(),
              QStringList({"Error reading file /  Can't find folder BestFit for current project\r\n" +
                           s.projectFilePath}));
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

} // namespace
