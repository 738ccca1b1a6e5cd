// The first picture of the main job's project (two plates of 30 x 30 nodes, 30 empty holes in the
// middle row) opened and computed in a shown window: the computed gaps are seen on the contact
// face through the upper plate, the colour range is that of the gaps, the legend is on with its
// quantity and unit, and a screenshot with the legend is kept in the test's run folder.
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "scene/result_kinds.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "colour_hue.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

constexpr int kNodes = 30;
constexpr float kSpacing = 10.0f;

} // namespace

TEST(FirstPictureGl, OpenAndCalculateShowTheGapsWithTheirLegend)
{
    QTemporaryDir temp;
    zlStartTestSettings(temp.path() + "/tmp");
    zlExampleOptions options;
    options.gridSize = kNodes;
    options.installFasteners = false;
    const QString folder = temp.path() + "/project";
    ASSERT_TRUE(zlWriteExampleProject(options, folder));
    {
        auto window = zlBuildTestWindow();
        window->show();
        window->resize(1000, 700);
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(options, folder)));
        ASSERT_TRUE(window->onActionCalculate());
        zlNetScene* s = window->scene();
        ASSERT_NE(s, nullptr);
        QCoreApplication::processEvents();

        // The user scale of the open starts at the range of the computed gaps.
        const float minimum = s->minQuantity(zlRESULT_GAP);
        const float maximum = s->maxQuantity(zlRESULT_GAP);
        ASSERT_EQ(s->resultKind, zlRESULT_GAP);
        ASSERT_EQ(s->rangeMode, zlRANGE_USER);
        ASSERT_GT(maximum - minimum, 0.05f); // gaps of 0.1 to 0.5 mm
        EXPECT_LT(maximum, 0.6f);
        EXPECT_FLOAT_EQ(s->userRangeMin[zlRESULT_GAP], minimum);
        EXPECT_FLOAT_EQ(s->userRangeMax[zlRESULT_GAP], maximum);
        EXPECT_EQ(window->minField()->text(), QString::number(double(minimum), 'f', 3));
        EXPECT_EQ(window->maxField()->text(), QString::number(double(maximum), 'f', 3));

        // The legend is on, with its picture.
        EXPECT_TRUE(window->rangeAction()->isChecked());
        EXPECT_TRUE(s->gapScaleVisible);
        ASSERT_NE(s->legendLabel2, nullptr);
        EXPECT_FALSE(s->legendLabel2->isHidden());
        const QImage legend = s->legendLabel2->pixmap(Qt::ReturnByValue).toImage();
        ASSERT_FALSE(legend.isNull());

        // Seen as opened, from above with both plates shown, the view gives each point of the
        // contact face the colour of its gap through the upper plate: the lighting and the
        // see-through face over it change the brightness and shift the hue a little.
        ASSERT_TRUE(s->partVisible[0] && s->partVisible[1]);
        window->view()->setCameraOrientation(0);
        const QImage image = window->view()->grabImage();
        QVector<int> partners;
        for (int32_t key : s->partItems[0].keys)
            partners.append(key);
        std::set<int> bands;
        int matched = 0;
        int points = 0;
        for (int row : {1, 5, 9, 20, 24, 28}) {
            for (int column : {1, 7, 14, 21, 28}) {
                const zlV3d point((column + 1) * kSpacing, (row + 1) * kSpacing, 0.0f);
                float gap = 0.0f;
                ASSERT_TRUE(s->gapAtPoint(0, partners, point, zlRESULT_GAP, gap, -1));
                const QRgb expected = zlTextureColor(zlTEXTURE_RAINBOW, gap, minimum, maximum, 0.0f);
                const zlV3d d = zlModelToDisplay(point);
                double x = 0.0;
                double y = 0.0;
                ASSERT_TRUE(window->view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y));
                const QPoint at(static_cast<int>(x), static_cast<int>(y));
                ASSERT_TRUE(image.rect().contains(at));
                const int hue = zlHueOf(image.pixel(at), 100);
                ++points;
                if (hue >= 0 && zlHueDistance(hue, zlHueOf(expected, 100)) <= 40)
                    ++matched;
                if (hue >= 0)
                    bands.insert(hue / 60);
            }
        }
        EXPECT_EQ(matched, points);
        EXPECT_GT(bands.size(), 1u);

        // The screenshot of this view carries the legend; it stays in the run folder to be looked at.
        QDir(QDir::currentPath() + "/screenshots").removeRecursively();
        ASSERT_TRUE(s->saveScreenshot(s->chosenTarget(zlChosenOnCommandLine(QDir::currentPath())),
                                      QStringLiteral("main_job_30x30")));
        const QImage shot(QDir::currentPath() + "/screenshots/main_job_30x30_scrsht00.png");
        ASSERT_FALSE(shot.isNull());
        const QPoint bar(10, legend.height() / 2);
        EXPECT_EQ(shot.pixel(bar + QPoint(30, 30)) & 0xffffffu, legend.pixel(bar) & 0xffffffu);
    }
    zlAppSettings()->clear();
}
