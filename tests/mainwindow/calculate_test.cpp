// The Calculate action (which display it refreshes and how it fills the range fields), the
// progress protocol, the forced repaint, the "Error log" box and the window's command sink.
#include "foundation/app_settings.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "mainwindow/application_main.h"
#include "mainwindow/scene_calls.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_widget.h"

#include "qt_print.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <memory>

namespace
{

const char* const kGrey = "background-color: rgb(196, 196, 196);";
const char* const kGreen = "background-color: rgb(181, 230, 29);";
const char* const kPink = "background-color: rgb(255, 174, 201);";

// Records the scene calls of a Calculate run; the ranges it hands back are fixed.
class RecordingCalls : public zlSceneCalls
{
  public:
    explicit RecordingCalls(zlWinMain* w) : window(w) {}
    bool computeAndSave(zlNetScene& scene) override
    {
        calls << "compute";
        styleWhileComputing = window->getHorToolBar()->calcButton()->styleSheet();
        if (clearsFlag)
            scene.setCalculationNeeded(false);
        return computeResult;
    }
    bool viewShowsBalls(const zlGlWidget&) override { return balls; }
    void showNodeBalls(zlNetScene&, bool show) override { calls << QString("nodeBalls %1").arg(show); }
    void refreshPartTextures(zlNetScene&) override { calls << "textures"; }
    void showHoleBalls(zlNetScene&, bool allHoles, float& min, float& max) override
    {
        calls << QString("holeBalls %1").arg(allHoles);
        min = -1.25f;
        max = 2.5f;
    }
    void showFastenerForceBalls(zlNetScene&, int list) override
    {
        calls << QString("fastenerBalls %1").arg(list);
    }
    void showNodeForceBalls(zlNetScene&, float& min, float& max) override
    {
        calls << "nodeForceBalls";
        min = 10.0f;
        max = 250.125f;
    }
    void plotGeodesicDistance(zlNetScene&, float& min, float& max) override
    {
        calls << "geodesic";
        min = 0.0f;
        max = 42.0f;
    }

    zlWinMain* window;
    bool balls = false;
    bool computeResult = true;
    bool clearsFlag = false; // as a computation that completed does
    QStringList calls;
    QString styleWhileComputing;
};

class CalculateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        zlStartTestSettings(temp.path());
        window = zlBuildTestWindow();
        auto recording = std::make_unique<RecordingCalls>(window.get());
        calls = recording.get();
        window->setSceneCalls(std::move(recording));
    }
    void TearDown() override
    {
        window.reset();
        zlAppSettings()->clear();
    }

    zlNetScene* openScene()
    {
        auto* s = new zlNetScene(window->view());
        window->view()->scene = s;
        return s;
    }

    QString logText() const
    {
        QFile f(zlProgramLog().fileName());
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(f.readAll());
    }

    QString styleSheet() const { return window->getHorToolBar()->calcButton()->styleSheet(); }

    QTemporaryDir temp;
    std::unique_ptr<zlWinMain> window;
    RecordingCalls* calls = nullptr;
};

} // namespace

TEST_F(CalculateTest, WithoutProjectNothingHappens)
{
    EXPECT_FALSE(window->onActionCalculate());
    EXPECT_TRUE(calls->calls.isEmpty());
    EXPECT_EQ(styleSheet(), kGrey);
    EXPECT_FALSE(zlCurrentHost()->calculate());
}

TEST_F(CalculateTest, DisplayChoiceByResultKindScaleModeAndBalls)
{
    struct Case {
        const char* name;
        int kind;
        int rangeMode;
        bool balls;
        int visualization;
        QStringList calls;
        const char* min; // the range fields afterwards; "0" and "1" are the initial texts
        const char* max;
    };
    const Case cases[] = {
        {"gap, textures, user scale",
         0,
         zlRANGE_USER,
         false,
         0,
         {"compute", "nodeBalls 0", "textures"},
         "0",
         "1"},
        {"gap, node balls", 0, zlRANGE_USER, true, 0, {"compute", "nodeBalls 1"}, "0", "1"},
        {"gap, balls at all holes", 3, zlRANGE_USER, true, 1, {"compute", "holeBalls 1"}, "-1.250", "2.500"},
        {"gap, balls at empty holes",
         11,
         zlRANGE_USER,
         true,
         2,
         {"compute", "holeBalls 0"},
         "-1.250",
         "2.500"},
        // The global range follows the balls' range; a scene without nets counts nothing, so its
        // range is that of "no value": maximum -100, minimum 1e9.
        {"gap, balls at empty holes, global scale",
         11,
         zlRANGE_GLOBAL,
         true,
         2,
         {"compute", "holeBalls 0"},
         "1000000000.000",
         "-100.000"},
        {"mean force", 12, zlRANGE_USER, true, 0, {"compute", "fastenerBalls 0"}, "0", "1"},
        {"max force", 13, zlRANGE_USER, false, 1, {"compute", "fastenerBalls 1"}, "0", "1"},
        {"force in nodes, global scale",
         14,
         zlRANGE_GLOBAL,
         false,
         0,
         {"compute", "nodeForceBalls"},
         "10.000",
         "250.125"},
        {"force in nodes, local scale",
         14,
         zlRANGE_LOCAL,
         false,
         0,
         {"compute", "nodeForceBalls"},
         "10.000",
         "250.125"},
        {"force in nodes, user scale keeps the fields",
         14,
         zlRANGE_USER,
         false,
         0,
         {"compute", "nodeForceBalls"},
         "0",
         "1"},
        {"geodesic distance, global scale",
         15,
         zlRANGE_GLOBAL,
         true,
         1,
         {"compute", "geodesic"},
         "0.000",
         "42.000"},
    };
    zlNetScene* s = openScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->minField()->setText("0");
        window->maxField()->setText("1");
        calls->calls.clear();
        calls->balls = c.balls;
        s->resultKind = c.kind;
        s->rangeMode = c.rangeMode;
        s->visualizationMode = c.visualization;
        EXPECT_TRUE(window->onActionCalculate());
        EXPECT_EQ(calls->calls, c.calls);
        EXPECT_EQ(window->minField()->text(), c.min);
        EXPECT_EQ(window->maxField()->text(), c.max);
        EXPECT_EQ(calls->styleWhileComputing, kPink);
        EXPECT_EQ(styleSheet(), kGrey);
        EXPECT_FALSE(window->calculationFailed());
    }
}

TEST_F(CalculateTest, FailedComputationStillRefreshesAndIsKept)
{
    openScene();
    calls->computeResult = false;
    EXPECT_FALSE(window->onActionCalculate());
    EXPECT_EQ(calls->calls, QStringList({"compute", "nodeBalls 0", "textures"}));
    // No current results: the button still asks for a calculation.
    EXPECT_EQ(styleSheet(), kGreen);
    EXPECT_TRUE(window->calculationFailed());
    // A later success does not hide the failure until it is cleared.
    calls->computeResult = true;
    EXPECT_TRUE(zlCurrentHost()->calculate());
    EXPECT_TRUE(window->calculationFailed());
    window->clearCalculationFailed();
    EXPECT_FALSE(window->calculationFailed());
}

// The status bar's line after Calculate: what was computed, or that it failed, where the results
// were out of date; a Calculate on current results (a display choice) leaves the line as it was.
// Calculate stays enabled exactly while the scene's flag asks for a computation.
TEST_F(CalculateTest, StatusLineAndEnablingAfterACalculation)
{
    const struct {
        const char* name;
        bool stale;
        bool computes;
        bool clearsFlag;
        const char* line;
        bool enabledAfter;
    } cases[] = {
        {"out of date, computed", true, true, true, "Computed stage \"Stage 2\" of \"plates.zlt\"", false},
        {"out of date, failed", true, false, false, "Not computed: stage \"Stage 2\" of \"plates.zlt\"",
         true},
        {"current", false, true, false, "earlier line", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zlNetScene* s = openScene();
        s->projectFilePath = temp.filePath("plates.zlt");
        s->addStage("Stage 1");
        s->addStage("Stage 2");
        s->setCurrentStage(1);
        emit window->newScene();
        s->setCalculationNeeded(c.stale);
        EXPECT_EQ(window->getHorToolBar()->calcAction()->isEnabled(), c.stale);
        window->statusLine()->setText("earlier line");
        calls->computeResult = c.computes;
        calls->clearsFlag = c.clearsFlag;
        window->onActionCalculate();
        EXPECT_EQ(window->statusLine()->text(), c.line);
        EXPECT_EQ(window->getHorToolBar()->calcAction()->isEnabled(), c.enabledAfter);
        window->view()->scene = nullptr;
        delete s;
    }
}

TEST_F(CalculateTest, DefaultCallsFailWithAClearMessageWithoutNets)
{
    window->setSceneCalls(nullptr);
    openScene();
    EXPECT_FALSE(window->onActionCalculate());
    EXPECT_EQ(styleSheet(), kGreen);
    EXPECT_TRUE(logText().contains("Calculate: No project is open")) << logText().toStdString();
}

TEST_F(CalculateTest, ProgressProtocol)
{
    // Set and stop before any start do nothing.
    zlWinMain::progressCallback(2, 10);
    zlWinMain::progressCallback(1, 0);
    EXPECT_EQ(window->progressBar(), nullptr);

    zlWinMain::progressCallback(0, 0);
    QProgressBar* bar = window->progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 255);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(bar->isTextVisible());
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_TRUE(window->statusBar()->isAncestorOf(bar));

    zlWinMain::progressCallback(2, 100);
    EXPECT_EQ(bar->value(), 100);
    // A second start keeps the bar and its value.
    zlWinMain::progressCallback(0, 0);
    EXPECT_EQ(window->progressBar(), bar);
    EXPECT_EQ(bar->value(), 100);
    zlWinMain::progressCallbackNoRepaint(2, 255);
    EXPECT_EQ(bar->value(), 255);
    zlWinMain::progressCallback(7, 3); // not a kind
    EXPECT_EQ(bar->value(), 255);
    zlWinMain::progressCallback(1, 0);
    EXPECT_EQ(window->progressBar(), nullptr);

    // The lower layers reach the same protocol through the host.
    zlCurrentHost()->progress(zlPROGRESS_START, 0);
    ASSERT_NE(window->progressBar(), nullptr);
    zlCurrentHost()->progress(zlPROGRESS_SET, 17);
    EXPECT_EQ(window->progressBar()->value(), 17);
    zlCurrentHost()->progress(zlPROGRESS_STOP, 0);
    EXPECT_EQ(window->progressBar(), nullptr);
    // A bar left over is removed by the destructor.
    zlWinMain::progressCallback(0, 0);
}

// A long operation draws the progress bar only, never the whole window, and at most once every
// progressRefreshInterval ms of a clock that here moves 10 ms at each look: of the 255 moves of the
// bar (1 .. 255) the 1st, 6th, 11th, ... 251st are drawn, 51 in all. A window that is not shown
// draws nothing.
TEST_F(CalculateTest, ProgressDrawsOnlyTheShownBarAtMostTwentyTimesASecond)
{
    static qint64 fakeNow = 0;
    qint64 (*const realClock)() = zlWinMain::progressClock;
    zlWinMain::progressClock = [] { return fakeNow += 10; };
    const int rows = 20000;
    struct Counts {
        int repaints;
        int refreshes;
    };
    auto run = [&] {
        const int repaints = zlWinMain::forcedRepaintCount;
        const int refreshes = zlWinMain::progressRefreshCount;
        zlCurrentHost()->progress(zlPROGRESS_START, 0);
        for (int r = 0; r < rows; ++r)
            zlCurrentHost()->progress(zlPROGRESS_SET, r * 255 / rows);
        zlCurrentHost()->progress(zlPROGRESS_SET, 255);
        zlCurrentHost()->progress(zlPROGRESS_STOP, 0);
        return Counts{zlWinMain::forcedRepaintCount - repaints, zlWinMain::progressRefreshCount - refreshes};
    };
    ASSERT_FALSE(window->isVisible());
    Counts hidden = run();
    EXPECT_EQ(hidden.repaints, 0);
    EXPECT_EQ(hidden.refreshes, 0);
    window->show();
    Counts shown = run();
    EXPECT_EQ(shown.repaints, 0);
    EXPECT_EQ(shown.refreshes, 51);
    // A new bar is drawn at its first move, however short the time since the last bar.
    shown = run();
    EXPECT_EQ(shown.refreshes, 51);
    window->hide();
    hidden = run();
    EXPECT_EQ(hidden.repaints, 0);
    EXPECT_EQ(hidden.refreshes, 0);
    zlWinMain::progressClock = realClock;
}

// Forced repaints process events, but in a run without a user the intro timer is not started:
// the window stays hidden (on the offscreen platform a shown view cannot draw and says so at
// every repaint).
TEST_F(CalculateTest, InABatchRunForcedRepaintsNeverShowTheWindow)
{
    ASSERT_TRUE(zlIsBatchRun());
    // Beyond the timer's 1.5 s.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2500)
        zlCurrentHost()->repaint();
    EXPECT_NE(window->splashScreen(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CalculateTest, ErrorLogAndMessagesInABatchRunGoToTheLog)
{
    ASSERT_TRUE(zlIsBatchRun());
    zlWinMain::showErrorLog(130);
    zlCurrentHost()->message(zlMESSAGE_WARNING, "Warning", "No holes are selected");
    EXPECT_TRUE(zlCurrentHost()->question("Question", "Go on?", true));
    EXPECT_FALSE(zlCurrentHost()->question("Question", "Go on?", false));
    bool ok = true;
    EXPECT_EQ(zlCurrentHost()->getInt("t", "l", 5, 0, 9, &ok), 5);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(zlCurrentHost()->openFileName("t", "f", "*").isEmpty());
    const QString log = logText();
    EXPECT_TRUE(log.contains("Error log: Current gap is less then required\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Warning: No holes are selected\r\n"));
    EXPECT_TRUE(log.contains("Question: Go on?\r\n"));
}

TEST_F(CalculateTest, WindowSinkFailsCommandsThatCannotRunYet)
{
    zlWindowCommandSink sink(*window);
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_LOAD, zlChosenOnCommandLine("wing.zlt")));
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_INSTALL, zlChosenOnCommandLine("fast.dat")));
    EXPECT_FALSE(sink.runCommand(zlCOMMAND_SAVE, zlChosenOnCommandLine("out.txt")));
    const QString log = logText();
    EXPECT_TRUE(log.contains("Error opening project: Cannot open file \"wing.zlt\" (no such file)\r\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Load fastenings: No project is open"));
    EXPECT_TRUE(log.contains("Save data: No project is open"));
}

TEST_F(CalculateTest, RangeToggleHidesTheLegendOfTheScene)
{
    window->rangeAction()->setChecked(true); // no scene: nothing to change
    zlNetScene* s = openScene();
    s->gapScaleVisible = true;
    window->rangeAction()->setChecked(false);
    EXPECT_FALSE(s->gapScaleVisible);
}
