// The window on a generated project as a user first sees it: two plates of 30 x 30 nodes with a
// fastener in every hole of the middle row, opened and computed. Each plate's contact face, bared
// by hiding the other plate, shows the computed gaps in the colours of the scale; the camera fit
// takes in the whole model; and a picture of the window with its legend is kept as
// "plates_30x30.png" in the test's run folder.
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
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace
{

constexpr int kNodes = 30;
constexpr float kSpacing = 10.0f;

// The generated project opened by name in a shown window, with fresh settings.
class WinGapsGl : public ::testing::Test
{
  protected:
    // Opening and computing the project takes long: the suite shares one window.
    static void SetUpTestSuite()
    {
        temp = new QTemporaryDir;
        zlStartTestSettings(temp->path() + "/tmp");
        zlExampleOptions options;
        options.gridSize = kNodes;
        const QString folder = temp->path() + "/project";
        opened = zlWriteExampleProject(options, folder);
        window = zlBuildTestWindow().release();
        window->show();
        window->resize(1000, 700);
        QCoreApplication::processEvents();
        opened = opened && window->onActionOpenProject(zlExampleProjectPath(options, folder));
        scene = window->scene();
        QCoreApplication::processEvents();
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
        scene = nullptr;
        zlAppSettings()->clear();
        delete temp;
        temp = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(opened);
        ASSERT_NE(scene, nullptr);
    }

    // Window pixel of the view for a model point; (-1, -1) when it is not in view.
    QPoint pixelOf(const zlV3d& model) const
    {
        const zlV3d d = zlModelToDisplay(model);
        double x = 0.0;
        double y = 0.0;
        if (!window->view()->camera.projectPoint(zlVec3d(d.x, d.y, d.z), x, y))
            return QPoint(-1, -1);
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    }

    // Only the given plate shown, seen from the side of its contact face.
    void bareContactFace(int plate)
    {
        scene->partVisible[0] = plate == 0;
        scene->partVisible[1] = plate == 1;
        window->view()->onPartVisibilityChanged();
        window->view()->setCameraOrientation(plate == 1 ? 1 : 2);
    }

    static QTemporaryDir* temp;
    static zlWinMain* window;
    static zlNetScene* scene;
    static bool opened;
};

QTemporaryDir* WinGapsGl::temp = nullptr;
zlWinMain* WinGapsGl::window = nullptr;
zlNetScene* WinGapsGl::scene = nullptr;
bool WinGapsGl::opened = false;

} // namespace

// The window as the user sees it after the open; one open and computation serves the three
// checks.
TEST_F(WinGapsGl, WindowShowsTheComputedProject)
{
    {
        // The camera of the opened project has the whole model in view: every corner of both plates
        // lands inside the view, none on its edge.
        SCOPED_TRACE("camera fit");
        // The camera of the open: both plates shown, the isometric preset.
        scene->partVisible[0] = scene->partVisible[1] = true;
        window->view()->onPartVisibilityChanged();
        window->view()->setCameraOrientation(0);
        const QSize size = window->view()->size();
        const float span = (kNodes + 1) * kSpacing;
        for (float x : {0.0f, span})
            for (float y : {0.0f, span})
                for (float z : {-3.0f, 2.0f}) {
                    const QPoint at = pixelOf(zlV3d(x, y, z));
                    EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(at))
                        << x << " " << y << " " << z << " at " << at.x() << " " << at.y();
                }
    }
    {
        // At nodes away from the fastened row, each contact face shows the colour of the scale for the gap
        // that the scene gives there: the lighting changes the brightness, never the hue.
        SCOPED_TRACE("contact faces");
        window->onActionGlobalScale();
        const int kind = scene->resultKind;
        float minimum = scene->minQuantity(kind);
        float maximum = scene->maxQuantity(kind);
        zlWidenRange(minimum, maximum);
        // The computed gaps differ enough over the face to tell the colours apart.
        ASSERT_GT(maximum - minimum, 0.05f);
        ASSERT_EQ(scene->textureMode, zlTEXTURE_RAINBOW);
        for (int plate : {1, 0}) {
            SCOPED_TRACE(plate);
            bareContactFace(plate);
            const QImage image = window->view()->grabImage();
            QVector<int> partners;
            for (int32_t key : scene->partItems[plate].keys)
                partners.append(key);
            ASSERT_EQ(partners, QVector<int>{1 - plate});
            std::set<int> bands;
            for (int row : {1, 5, 9, 20, 24, 28}) {
                for (int column : {1, 7, 14, 21, 28}) {
                    const zlV3d point((column + 1) * kSpacing, (row + 1) * kSpacing, 0.0f);
                    float gap = 0.0f;
                    ASSERT_TRUE(scene->gapAtPoint(plate, partners, point, kind, gap, -1));
                    const float shown = std::max(minimum, std::min(maximum, gap));
                    const QRgb expected = zlTextureColor(zlTEXTURE_RAINBOW, shown, minimum, maximum, 0.0f);
                    const QPoint at = pixelOf(point);
                    ASSERT_TRUE(image.rect().contains(at)) << at.x() << " " << at.y();
                    const QRgb pixel = image.pixel(at);
                    const int hue = zlHueOf(pixel);
                    EXPECT_GE(hue, 0)
                        << "row " << row << " column " << column << " pixel " << std::hex << pixel;
                    EXPECT_LE(zlHueDistance(hue, zlHueOf(expected)), 15)
                        << "row " << row << " column " << column << " gap " << gap << " pixel " << std::hex
                        << pixel << " expected " << expected;
                    bands.insert(hue / 60);
                }
            }
            // More than one colour band of the scale is seen.
            EXPECT_GT(bands.size(), 1u);
        }
    }
    {
        // The picture a user sees after the fastenings: the lower plate's contact face in the gap colours,
        // the legend of the scale, and the fasteners drawn about as wide as their 3.2 mm holes.
        SCOPED_TRACE("picture");
        window->onActionGlobalScale();
        window->rangeAction()->setChecked(true);
        bareContactFace(1);
        const QImage view = window->view()->grabImage();
        // The legend that the paint shows holds the scale's picture; no empty box stands over the view.
        ASSERT_NE(scene->legendLabel2, nullptr);
        EXPECT_FALSE(scene->legendLabel2->isHidden());
        EXPECT_FALSE(scene->legendLabel2->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(scene->infoLabel->isHidden());

        // Across the hole at column 15 of the middle row, between its neighbours of the rows above and
        // below: the pixels that are not the face's gap colour (the fastener glyph) span about the
        // hole's diameter.
        const zlV3d hole(16 * kSpacing, 16 * kSpacing, 0.0f);
        const QPoint centre = pixelOf(hole);
        const QPoint step = pixelOf(hole + zlV3d(0.0f, kSpacing, 0.0f)) - centre;
        const double pixelsPerMm = step.manhattanLength() / kSpacing;
        ASSERT_GT(pixelsPerMm, 1.0);
        const int faceHue = zlHueOf(view.pixel(centre + step / 2));
        ASSERT_GE(faceHue, 0);
        int glyph = 0;
        const int reach = static_cast<int>(0.45 * kSpacing * pixelsPerMm);
        for (int k = -reach; k <= reach; ++k) {
            const QPoint along = step.x() != 0 ? QPoint(k, 0) : QPoint(0, k);
            const int hue = zlHueOf(view.pixel(centre + along));
            if (hue < 0 || zlHueDistance(hue, faceHue) > 30)
                ++glyph;
        }
        EXPECT_GT(glyph / pixelsPerMm, 0.5 * 3.2);
        EXPECT_LT(glyph / pixelsPerMm, 2.5 * 3.2);

        const QImage picture = window->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QStringLiteral("plates_30x30.png")));
    }
}
