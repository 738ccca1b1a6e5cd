// The picture after a run, in a shown window on a project of two plates of 10 x 10 nodes with ten
// empty holes on the middle row: an arrangement started by a real click shows the gaps of the
// arrangement it found, and the colour range follows them (a range the program fitted is fitted
// again after every computation, a typed one is kept); a verification over gap samples stopped
// part-way shows the initial gaps it put back and asks for Calculate; Undo and Redo of an
// arrangement take out and put back all of its fasteners and leave Calculate asking for a run.
#include "arrange/arrange_number_dialog.h"
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "colour_hue.h"
#include "foundation/outside_path.h"
#include "qt_print.h"
#include "real_input.h"
#include "scripted_host.h"
#include "window_fixture.h"
#include "window_passing_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <set>

namespace
{

constexpr int kNodes = 10;
constexpr float kSpacing = 10.0f;

class PictureAfterRunsRealInputGl : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_REAL_INPUT();
        ASSERT_TRUE(temp.isValid());
        zlStartTestSettings(temp.path() + "/tmp");
        options.gridSize = kNodes;
        options.installFasteners = false;
        projectDir = temp.path() + "/project";
        ASSERT_TRUE(zlWriteExampleProject(options, projectDir));
        window = zlBuildTestWindow();
        host = std::make_unique<zlWindowPassingHost>(*window);
        // A user at the window: runs over samples show their Stop display.
        qunsetenv("ZELT_BATCH");
        host->folder = projectDir;
        host->temp = temp.path() + "/tmp";
        zlShowForRealInput(*window);
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(options, projectDir)));
        scene = window->scene();
        ASSERT_NE(scene, nullptr);
        for (int32_t key : scene->partItems[0].keys)
            partners.append(key);
        zlSettleInput();
    }
    void TearDown() override
    {
        qputenv("ZELT_BATCH", "1");
        host.reset();
        window.reset();
        zlAppSettings()->clear();
    }

    static zlV3d nodePoint(int row, int column)
    {
        return zlV3d((column + 1) * kSpacing, (row + 1) * kSpacing, 0.0f);
    }

    // The hue the view shows at a point of the contact face, seen from above through the upper
    // plate; -1 when it shows no clear colour there.
    int shownHue(const QImage& image, const zlV3d& point) const
    {
        const zlV3d d = zlModelToDisplay(point);
        double x = 0.0;
        double y = 0.0;
        if (!window->view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y))
            return -1;
        const QPoint at(static_cast<int>(x), static_cast<int>(y));
        return image.rect().contains(at) ? zlHueOf(image.pixel(at), 100) : -1;
    }

    // The hue of a value on the rainbow scale of the range in the window's Min and Max fields.
    int scaleHue(float value) const
    {
        const float minimum = window->minField()->text().toFloat();
        float maximum = window->maxField()->text().toFloat();
        zlWidenRange(minimum, maximum);
        value = std::max(minimum, std::min(maximum, value));
        return zlHueOf(zlTextureColor(zlTEXTURE_RAINBOW, value, minimum, maximum, 0.0f), 100);
    }

    // Over a grid of points of the contact face, how many the view shows in the scale colour of
    // value(point), and the bands of 60 degrees of hue seen.
    int matchingPoints(const std::function<float(const zlV3d&)>& value, int& points, std::set<int>& bands)
    {
        window->view()->setCameraOrientation(0);
        zlSettleInput();
        const QImage image = window->view()->grabImage();
        int matched = 0;
        points = 0;
        bands.clear();
        for (int row : {1, 2, 3, 6, 7, 8}) {
            for (int column : {1, 3, 4, 6, 8}) {
                const zlV3d p = nodePoint(row, column);
                const int hue = shownHue(image, p);
                ++points;
                if (hue >= 0 && zlHueDistance(hue, scaleHue(value(p))) <= 40)
                    ++matched;
                if (hue >= 0)
                    bands.insert(hue / 60);
            }
        }
        return matched;
    }

    float gapAt(const zlV3d& p, int kind) const
    {
        float value = 0.0f;
        EXPECT_TRUE(scene->gapAtPoint(0, partners, p, kind, value, -1));
        return value;
    }

    static QString fixed3(float v) { return QString::number(double(v), 'f', 3); }

    // The window's arrangement by number with the algorithm and count set in its dialog, started
    // by a click on the dialog's Arrange button; false when no dialog came up.
    bool arrangeByNumber(int algorithm, int count)
    {
        bool clicked = false;
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<zlWinDialogArrangeNumber*>(QApplication::activeModalWidget());
            if (!dialog || clicked || !dialog->isVisible())
                return;
            clicked = true;
            dialog->m_optimizationLevel->setCurrentIndex(algorithm);
            dialog->m_spinNumFasteners->setValue(count);
            dialog->move(1280 - dialog->width() - 20, 1024 - dialog->height() - 40);
            dialog->raise();
            QCoreApplication::processEvents();
            QPushButton* arrange = dialog->m_buttonArrange;
            EXPECT_TRUE(zlRealClick(arrange->mapToGlobal(arrange->rect().center())));
        });
        driver.start();
        window->getHorToolBar()->actArrangeByNumber->trigger();
        driver.stop();
        zlSettleInput();
        return clicked;
    }

    // A real click on a button of the window, and the events it brings handled.
    static void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(button->isEnabled());
        ASSERT_TRUE(zlRealClick(button->mapToGlobal(button->rect().center())));
        zlSettleInput();
    }
    // A real click on Calculate, which stands behind the tool bar's extension button when the
    // bar is longer than the window is wide (how long depends on the display's fonts).
    void clickCalculate()
    {
        zlToolBar* tb = window->getHorToolBar();
        QWidget* calculate = tb->calcButton();
        if (!calculate->isVisible()) {
            click(tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")));
            // The extension opens when the window system has shown it.
            QElapsedTimer clock;
            clock.start();
            while (!calculate->isVisible() && clock.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        click(calculate);
    }

    QTemporaryDir temp;
    zlExampleOptions options;
    QString projectDir;
    std::unique_ptr<zlWinMain> window;
    std::unique_ptr<zlWindowPassingHost> host;
    zlNetScene* scene = nullptr;
    QVector<int> partners;
};

TEST_F(PictureAfterRunsRealInputGl, ArrangementShowsTheGapsItFoundInARangeFittedToThem)
{
    const QString openMin = window->minField()->text();
    const QString openMax = window->maxField()->text();
    ASSERT_GT(window->maxField()->text().toFloat() - window->minField()->text().toFloat(), 0.05f);

    // The arrangement dialog set to 5 fasteners placed one by one ("Initial positioning"), its
    // Arrange button pressed with the mouse.
    ASSERT_TRUE(arrangeByNumber(0, 5));

    ASSERT_EQ(scene->fixtureCount(), 5);
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.first().text, "Auto arrangement by number is complete");
    // The arrangement found is computed: nothing asks for Calculate.
    EXPECT_FALSE(scene->calculationNeeded);

    // The range fields follow the gaps of the arrangement, not those fitted at the open.
    const float minimum = scene->minQuantity(zlRESULT_GAP);
    const float maximum = scene->maxQuantity(zlRESULT_GAP);
    EXPECT_EQ(window->minField()->text(), fixed3(minimum));
    EXPECT_EQ(window->maxField()->text(), fixed3(maximum));
    EXPECT_NE(window->maxField()->text() + window->minField()->text(), openMax + openMin);

    // Each fastened hole holds its plates together: beside it (over the hole stands the glyph)
    // the gap is far below the initial one and shown in its own colour.
    std::set<int> fastened;
    for (int i = 0; i < scene->fixtureCount(); ++i) {
        const auto* f = static_cast<const zlFixtureTerm*>(scene->fixture(i));
        ASSERT_TRUE(f && f->isInHole());
        fastened.insert(f->holeIndex);
    }
    EXPECT_EQ(fastened.size(), 5u);
    window->view()->setCameraOrientation(0);
    zlSettleInput();
    const QImage image = window->view()->grabImage();
    for (int c = 0; c < scene->holes.size(); ++c) {
        const zlHoleTerm* h = scene->hole(c);
        ASSERT_TRUE(h && !h->startPositions.isEmpty());
        // Towards the middle of the face, clear of its edges.
        const zlV3d hole = h->startPositions.first();
        const float inwards = hole.x < 0.5f * (kNodes + 1) * kSpacing ? 0.3f : -0.3f;
        const zlV3d p = hole + zlV3d(inwards * kSpacing, 0.6f * kSpacing, 0.0f);
        const float gap = gapAt(p, zlRESULT_GAP);
        const float initialGap = gapAt(p, zlRESULT_INITIAL_GAP);
        if (!fastened.count(c))
            continue;
        EXPECT_LT(gap, 0.5f * initialGap) << "hole " << c;
        const int hue = shownHue(image, p);
        EXPECT_GE(hue, 0) << "hole " << c;
        EXPECT_LE(zlHueDistance(hue, scaleHue(gap)), 40) << "hole " << c << " shows hue " << hue;
    }

    // Every point of the face in the colour of its computed gap, in more than one colour.
    int points = 0;
    std::set<int> bands;
    EXPECT_EQ(matchingPoints([&](const zlV3d& p) { return gapAt(p, zlRESULT_GAP); }, points, bands), points);
    EXPECT_GT(bands.size(), 1u);

    // Calculate, pressed with the mouse, fits the range to its results again: not one flat colour.
    scene->setCalculationNeeded(true);
    clickCalculate();
    EXPECT_FALSE(scene->calculationNeeded);
    EXPECT_EQ(window->minField()->text(), fixed3(scene->minQuantity(zlRESULT_GAP)));
    EXPECT_EQ(window->maxField()->text(), fixed3(scene->maxQuantity(zlRESULT_GAP)));
    EXPECT_EQ(matchingPoints([&](const zlV3d& p) { return gapAt(p, zlRESULT_GAP); }, points, bands), points);
    EXPECT_GT(bands.size(), 1u);

    // A range the user typed stays through later computations.
    window->minField()->setText("0.020");
    emit window->minField()->editingFinished();
    window->onActionCalculate();
    EXPECT_EQ(window->minField()->text(), "0.020");
    EXPECT_FLOAT_EQ(scene->userRangeMin[zlRESULT_GAP], 0.02f);
}

TEST_F(PictureAfterRunsRealInputGl, UndoAndRedoOfAnArrangementShowWhatTheSceneNeeds)
{
    // Five fasteners placed one by one and by geodesic positioning, each run started by a click
    // on Arrange; then the tool bar's Undo, Redo, Undo, Calculate, Redo and Undo clicked. Undo takes the
    // whole arrangement out and Redo puts it back. The run computed the arrangement it found and
    // its trials wrote over the results of the state before: the Calculate button asks for a
    // computation after the Undo, not after the Redo back to the arrangement; once the state
    // before is computed, the Redo asks for one and the Undo back to it does not.
    zlToolBar* tb = window->getHorToolBar();
    const auto expectScene = [&](int fasteners, bool needed) {
        EXPECT_EQ(scene->fixtureCount(), fasteners);
        EXPECT_EQ(scene->calculationNeeded, needed);
        EXPECT_EQ(tb->calcButton()->styleSheet(),
                  zlToolBar::calcButtonStyle(needed ? zlCALC_NEEDED : zlCALC_CURRENT));
    };
    const struct {
        const char* name;
        int algorithm;
    } cases[] = {{"initial positioning", 0}, {"geodesic positioning", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->messages.clear();
        if (c.algorithm == 1) {
            host->doubleAnswers.enqueue(1.0); // a
            host->intAnswers.enqueue(3);      // p
        }
        ASSERT_TRUE(arrangeByNumber(c.algorithm, 5));
        ASSERT_EQ(host->messages.size(), 1);
        EXPECT_EQ(host->messages.first().text, "Auto arrangement by number is complete");
        expectScene(5, false);
        ASSERT_EQ(window->undoStack()->index(), window->undoStack()->count());

        click(tb->widgetForAction(tb->actUndo));
        expectScene(0, true);
        click(tb->widgetForAction(tb->actRedo));
        expectScene(5, false);
        click(tb->widgetForAction(tb->actUndo));
        expectScene(0, true);
        clickCalculate();
        expectScene(0, false);
        click(tb->widgetForAction(tb->actRedo));
        expectScene(5, true);
        click(tb->widgetForAction(tb->actUndo));
        expectScene(0, false);
    }
}

TEST_F(PictureAfterRunsRealInputGl, StoppedVerificationShowsTheInitialGapsAndAsksForCalculate)
{
    // Samples whose gaps run the other way: the largest initial gap becomes the smallest.
    zlGapSample initial;
    scene->initialGaps(initial);
    const float low = scene->minQuantity(zlRESULT_INITIAL_GAP);
    const float high = scene->maxQuantity(zlRESULT_INITIAL_GAP);
    const QString cloud = projectDir + "/cloud";
    QDir().mkpath(cloud);
    for (int k = 0; k < 10; ++k) {
        zlGapSample flipped = initial;
        for (QVector<float>& pairs : flipped)
            for (float& g : pairs)
                g = low + high - g + 0.001f * k;
        scene->setInitialGaps(flipped);
        ASSERT_TRUE(
            scene->saveRandomGapToBinFile(zlOutsidePath(cloud + QString("/testGap_%1.bin").arg(k)), true));
    }
    scene->setInitialGaps(initial);
    host->folderAnswers.enqueue(cloud);

    // Stop on the run's display once the third sample is shown.
    int computed = 0;
    bool stopped = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QDialog* display = window->runStopDisplay();
        if (stopped || !display || host->calculateCalls < 3)
            return;
        stopped = true;
        computed = host->calculateCalls;
        display->findChild<QPushButton*>()->click();
    });
    driver.start();
    window->getVertToolBar()->actVerifyGapArrange->trigger();
    driver.stop();
    ASSERT_TRUE(stopped);
    ASSERT_LT(host->calculateCalls, 10) << "the run was not stopped";
    EXPECT_GE(host->calculateCalls, computed);
    zlSettleInput();

    // The initial gaps are back, shown as they are, and Calculate is asked for.
    zlGapSample after;
    scene->initialGaps(after);
    EXPECT_EQ(after, initial);
    EXPECT_TRUE(scene->calculationNeeded);
    EXPECT_EQ(window->getHorToolBar()->calcButton()->styleSheet(), zlToolBar::calcButtonStyle(zlCALC_NEEDED));
    int points = 0;
    std::set<int> bands;
    EXPECT_EQ(matchingPoints([&](const zlV3d& p) { return gapAt(p, zlRESULT_INITIAL_GAP); }, points, bands),
              points);
    EXPECT_GT(bands.size(), 1u);
}

} // namespace
