// The widgets over the 3D view as the window shows them: a value label switched on by "Display
// info" shows at once and, while the mouse wheel zooms the view, stays one label (no picture of
// it left at its old places); the legend shows its whole picture, caption included, and the
// zoom-fit of the open places the model beside it, not under it.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/app_settings.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include "qt_print.h"
#include "real_input.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>

namespace
{

class ViewOverlaysRealInputGl : public ::testing::Test
{
  protected:
    void open(bool fasteners)
    {
        ASSERT_TRUE(temp.isValid());
        zlStartTestSettings(temp.path() + "/tmp");
        zlExampleOptions options;
        options.gridSize = 10;
        options.installFasteners = fasteners;
        const QString folder = temp.path() + "/project";
        ASSERT_TRUE(zlWriteExampleProject(options, folder));
        window = zlBuildTestWindow();
        zlShowForRealInput(*window);
        ASSERT_TRUE(window->onActionOpenProject(zlExampleProjectPath(options, folder)));
        scene = window->scene();
        ASSERT_NE(scene, nullptr);
        zlSettleInput();
    }
    void TearDown() override
    {
        window.reset();
        zlAppSettings()->clear();
    }

    // The window's own picture, which the window system shows with the view's frames composed
    // under it: the widgets over the view as they were last drawn.
    QImage windowPicture() const
    {
        QBackingStore* store = window->backingStore();
        const QImage* image = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
        return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
    }

    // How many times the patch appears in the picture, pixel for pixel.
    static int occurrences(const QImage& picture, const QImage& patch)
    {
        int found = 0;
        for (int y = 0; y + patch.height() <= picture.height(); ++y)
            for (int x = 0; x + patch.width() <= picture.width(); ++x) {
                bool same = true;
                for (int j = 0; j < patch.height() && same; ++j) {
                    const QRgb* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y + j)) + x;
                    const QRgb* b = reinterpret_cast<const QRgb*>(patch.constScanLine(j));
                    for (int i = 0; i < patch.width(); ++i)
                        if ((a[i] & 0xffffffu) != (b[i] & 0xffffffu)) {
                            same = false;
                            break;
                        }
                }
                found += same ? 1 : 0;
            }
        return found;
    }

    QTemporaryDir temp;
    std::unique_ptr<zlWinMain> window;
    zlNetScene* scene = nullptr;
};

TEST_F(ViewOverlaysRealInputGl, ValueLabelShowsAtOnceAndStaysOneLabelWhileTheWheelZooms)
{
    ZL_SKIP_WITHOUT_REAL_INPUT();
    open(true);
    // "Show value" ticked on one fastener.
    ASSERT_GT(scene->fixtureCount(), 3);
    scene->fixture(3)->fieldMask |= zlFIELD_RESULT;
    window->getVertToolBar()->actFasteningInfo->trigger();
    zlSettleInput();
    EXPECT_EQ(scene->fixtureLabels.size(), scene->fixtureCount()) << "no labels after Display info";
    // What follows needs the labels, which the next paint of the view brings at the latest.
    if (scene->fixtureLabels.isEmpty()) {
        window->view()->update();
        zlSettleInput();
    }
    ASSERT_EQ(scene->fixtureLabels.size(), scene->fixtureCount());
    QLabel* label = scene->fixtureLabels.at(3);
    ASSERT_TRUE(label->text().startsWith("Gap="));
    EXPECT_TRUE(label->isVisible());
    // A piece of the label as drawn: its frame's left end and the start of its text.
    const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage patch = drawn.copy(0, 0, std::min(drawn.width(), 48), drawn.height());
    EXPECT_EQ(occurrences(windowPicture(), patch), 1) << "after Display info";

    // Eight notches of the wheel over the view, each zooming in about the pointer.
    const QPoint pointer = window->view()->mapToGlobal(
        QPoint(window->view()->width() * 3 / 4, window->view()->height() * 3 / 4));
    const QPoint start = label->pos();
    for (int k = 0; k < 8; ++k) {
        ASSERT_TRUE(zlRealWheelUp(pointer));
        zlSettleInput();
    }
    EXPECT_NE(label->pos(), start) << "the wheel did not zoom the view";
    EXPECT_EQ(occurrences(windowPicture(), patch), 1) << "after the wheel";
}

TEST_F(ViewOverlaysRealInputGl, LegendShowsItsWholePictureBesideTheModelFittedAtOpen)
{
    ZL_SKIP_WITHOUT_REAL_INPUT();
    open(false);
    ASSERT_TRUE(scene->gapScaleVisible);
    const QLabel* legend = scene->legendLabel2;
    ASSERT_NE(legend, nullptr);
    ASSERT_TRUE(legend->isVisible());
    // The picture as the label paints it: over the label's background.
    const QPixmap pixmap = legend->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(pixmap.isNull());
    QImage picture(pixmap.size(), QImage::Format_RGB32);
    picture.fill(legend->palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, pixmap);
    }

    // The window shows the picture pixel for pixel, its right edge with the caption too.
    const QImage shown = windowPicture();
    ASSERT_FALSE(shown.isNull());
    const QPoint origin = legend->mapTo(window.get(), legend->contentsRect().topLeft());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() - 30; x < picture.width(); ++x) {
            const QPoint at = origin + QPoint(x, y);
            if (!shown.rect().contains(at) ||
                (shown.pixel(at) & 0xffffffu) != (picture.pixel(x, y) & 0xffffffu))
                ++differing;
        }
    EXPECT_EQ(differing, 0);

    // Every corner of the shown model lies right of the legend.
    const zlBox3d box = window->view()->camera.sceneBox;
    const int legendRight = legend->geometry().right();
    for (int i = 0; i < 8; ++i) {
        const zlVec3d corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                             (i & 4) ? box.max.z : box.min.z);
        double x = 0.0;
        double y = 0.0;
        ASSERT_TRUE(window->view()->camera.projectPoint(corner, x, y)) << "corner " << i;
        EXPECT_GT(x, legendRight) << "corner " << i;
        EXPECT_LT(x, window->view()->width()) << "corner " << i;
    }
}

} // namespace
