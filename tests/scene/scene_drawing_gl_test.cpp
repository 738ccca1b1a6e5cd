// The scene drawn in the 3D view on a virtual display: a generated two-plate project seen from
// above its plates. Part colours, the fastener glyph and the hole cone it stands for, rainbow
// junction colours, result balls, result arrows, and a screenshot with the legend and a label
// ("screenshots/plates_scrsht00.png" stays in the test's run folder).
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "shown_example.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace
{

const QRgb kBackground = zlShownBackground;

// The tiny example with its one fastened hole at node 0, (10, 10).
struct ShownPlates : zlShownExample {
    QRgb pixel(const zlV3d& model)
    {
        const QPoint p = pixelOf(model);
        EXPECT_GE(p.x(), 0);
        const QImage image = view.grabImage();
        return p.x() < 0 ? 0 : image.pixel(p);
    }
};

bool greenest(QRgb c)
{
    return qGreen(c) > qRed(c) + 20 && qGreen(c) > qBlue(c) + 20;
}

// Lit colours keep their hue: the one channel well above the others.
bool reddest(QRgb c)
{
    return qRed(c) > 40 && qGreen(c) < qRed(c) / 4 && qBlue(c) < qRed(c) / 4;
}

bool bluest(QRgb c)
{
    return qBlue(c) > 40 && qRed(c) < qBlue(c) / 4 && qGreen(c) < qBlue(c) / 4;
}

} // namespace

TEST(SceneDrawingGl, PartColoursAndRainbowJunction)
{
    ShownPlates t;
    const zlV3d middle(30.0f, 30.0f, 0.0f);
    ASSERT_GE(t.pixelOf(middle).x(), 0);
    // From above: plate 0's own face, in its green.
    EXPECT_TRUE(greenest(t.pixel(middle))) << std::hex << t.pixel(middle);

    // Plate 0 hidden: plate 1's contact face is its junction mesh, grey without a texture.
    t.scene->partVisible[0] = false;
    t.scene->resetPartTextures();
    QRgb c = t.pixel(middle);
    EXPECT_NE(c, kBackground);
    EXPECT_LT(std::abs(qRed(c) - qGreen(c)), 8);
    EXPECT_LT(std::abs(qBlue(c) - qGreen(c)), 8);

    // From below, plate 1 hidden: plate 0's contact face with the rainbow texture of the initial
    // gap (0.5 everywhere) against plate 1: red at the top of the range [0, 0.5], blue at the
    // bottom of [0.5, 1.5].
    t.scene->partVisible[0] = true;
    t.scene->partVisible[1] = false;
    t.view.setCameraOrientation(2);
    t.scene->partItems[0].keys = {1};
    t.scene->textureMode = zlTEXTURE_RAINBOW;
    t.scene->resultKind = 1;
    t.scene->userRangeMin[1] = 0.0f;
    t.scene->userRangeMax[1] = 0.5f;
    t.scene->refreshPartTextures();
    c = t.pixel(middle);
    EXPECT_TRUE(reddest(c)) << std::hex << c;
    t.scene->userRangeMin[1] = 0.5f;
    t.scene->userRangeMax[1] = 1.5f;
    t.scene->refreshPartTextures();
    c = t.pixel(middle);
    EXPECT_TRUE(bluest(c)) << std::hex << c;
    // The ring beyond the net is the plate's own surface, in its green.
    c = t.pixel(zlV3d(5.0f, 30.0f, 0.0f));
    EXPECT_TRUE(greenest(c)) << std::hex << c;

    // From above, plate 0 hidden: plate 1's contact face shows the same gap against plate 0.
    t.scene->partVisible[0] = false;
    t.scene->partVisible[1] = true;
    t.view.setCameraOrientation(1);
    t.scene->partItems[1].keys = {0};
    t.scene->userRangeMin[1] = 0.0f;
    t.scene->userRangeMax[1] = 0.5f;
    t.scene->refreshPartTextures();
    c = t.pixel(middle);
    EXPECT_TRUE(reddest(c)) << std::hex << c;
    t.scene->partVisible[1] = false;

    // Both parts hidden: nothing but the background.
    t.scene->partVisible[0] = false;
    EXPECT_EQ(t.pixel(middle), kBackground);
}

TEST(SceneDrawingGl, FastenerGlyphStandsForTheHoleCone)
{
    ShownPlates t;
    t.dropPartModels();
    ASSERT_EQ(t.scene->holes.size(), 1);
    const zlHoleTerm* h = t.scene->holes.first();
    ASSERT_NE(h->perforationStructure, nullptr);
    const zlV3d at = h->startPositions.first();
    const QPoint p = t.pixelOf(at);
    ASSERT_GE(p.x(), 0);
    const QPoint away = t.pixelOf(zlV3d(45.0f, 45.0f, 0.0f));

    QImage image = t.view.grabImage();
    EXPECT_NE(image.pixel(p), kBackground); // the fastener
    EXPECT_EQ(image.pixel(away), kBackground);

    // The fastener's library entry hidden: no glyph, and the hole's cone stays hidden while
    // fasteners are shown.
    zlFixtureTerm* entry = t.scene->fastenerLibrary.findByName(h->perforationStructure->name);
    ASSERT_NE(entry, nullptr);
    entry->shown = false;
    EXPECT_EQ(t.view.grabImage().pixel(p), kBackground);

    // Fasteners hidden: the cone is back. The example's hole scale draws the fastener as wide as
    // its hole and the cone a hundred times narrower; the cones are rebuilt at scale 1 to be seen.
    entry->shown = true;
    t.scene->buildHoleGlyphs(1.0f);
    t.scene->typeVisible[zlTermFastener] = false;
    image = t.view.grabImage();
    EXPECT_NE(image.pixel(p), kBackground);
    // Holes hidden too: nothing.
    t.scene->typeVisible[zlTermHole] = false;
    EXPECT_EQ(t.view.grabImage().pixel(p), kBackground);
}

TEST(SceneDrawingGl, BallsOnlyWithTheRainbowBallsFlag)
{
    ShownPlates t;
    t.dropPartModels();
    t.scene->typeVisible[zlTermFastener] = false;
    t.scene->typeVisible[zlTermHole] = false;
    t.scene->partItems[0].keys = {1};
    t.scene->textureMode = zlTEXTURE_RAINBOW;
    t.scene->resultKind = 1;
    t.scene->userRangeMin[1] = 0.0f;
    t.scene->userRangeMax[1] = 0.5f;
    t.scene->showNodeBalls(true);
    ASSERT_FALSE(t.scene->markers.isEmpty());
    const zlV3d node(30.0f, 30.0f, 0.0f); // the middle node of plate 0
    EXPECT_EQ(t.pixel(node), kBackground);
    t.view.rainbowBalls = 1;
    const QRgb c = t.pixel(node);
    EXPECT_TRUE(reddest(c)) << std::hex << c;
}

TEST(SceneDrawingGl, ResultArrowsOverTheView)
{
    ShownPlates t;
    t.dropPartModels();
    t.scene->typeVisible[zlTermFastener] = false;
    t.scene->typeVisible[zlTermHole] = false;
    // Node (30, 30) of plate 0 moves along +y: its arrow runs 40 units to (30, 70).
    const int n = t.scene->nodeIndexOf(0, 2 * 5 + 2 + 1);
    ASSERT_GE(n, 0);
    zlNetNode record = t.scene->node(n);
    ASSERT_FLOAT_EQ(record.position.x, 30.0f);
    record.displacement = zlV3d(0.0f, 0.5f, 0.0f);
    t.scene->setNode(n, record);
    t.scene->resultKind = 4;
    t.scene->userRangeMin[4] = 0.0f;
    t.scene->userRangeMax[4] = 0.5f;
    const QPoint mid = t.pixelOf(zlV3d(30.0f, 50.0f, 0.0f));
    ASSERT_GE(mid.x(), 0);
    EXPECT_EQ(t.view.grabImage().pixel(mid), kBackground);
    t.view.showVectors = 1;
    const QImage image = t.view.grabImage();
    // A line two pixels wide: one of the pixels around the middle is the arrow's red.
    bool red = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            red = red || image.pixel(mid + QPoint(dx, dy)) == qRgb(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(SceneDrawingGl, ScreenshotWithLegendAndLabel)
{
    ShownPlates t;
    zlThroughConnectionTerm* f = t.scene->fixture(0);
    ASSERT_NE(f, nullptr);
    f->fieldMask = 0x40;
    t.scene->showFixtureLabels = true;
    t.scene->fastenerColorByDiameter = true;
    t.view.grabImage(); // a paint builds the legend and, once it is over, places the label
    QCoreApplication::processEvents();
    ASSERT_EQ(t.scene->fixtureLabels.size(), 1);
    const QRect label = t.scene->fixtureLabels.first()->geometry();
    ASSERT_FALSE(t.scene->legendLabel->isHidden());
    const QImage legend = t.scene->legendLabel->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(legend.isNull());

    // The picture of the last run goes, so that this run's keeps the first number.
    QDir(QDir::currentPath() + QStringLiteral("/screenshots")).removeRecursively();
    ASSERT_TRUE(t.scene->saveScreenshot(t.scene->chosenTarget(zlChosenOnCommandLine(QDir::currentPath())),
                                        QStringLiteral("plates.bin")));
    const QImage shot(QDir::currentPath() + QStringLiteral("/screenshots/plates_scrsht00.png"));
    ASSERT_EQ(shot.size(), t.view.size());
    // An opaque pixel of the legend's bar at (30, 30) + its place in the legend.
    const QPoint bar(10, legend.height() / 2);
    ASSERT_EQ(qAlpha(legend.pixel(bar)), 255);
    EXPECT_EQ(shot.pixel(bar + QPoint(30, 30)) & 0xffffffu, legend.pixel(bar) & 0xffffffu);
    // The label: white right of its text, inside its outline.
    EXPECT_EQ(shot.pixel(label.right() - 3, label.center().y()) & 0xffffffu, 0xffffffu);
}

// The dialog's name decides the format, whatever the dialog's filter: the files' first bytes
// are the BMP and PNG signatures.
TEST(SceneDrawingGl, ScreenshotFormatByTheChosenName)
{
    ShownPlates t;
    struct Case {
        const char* name;
        QByteArray signature;
        const char* written; // the file written, when not the name chosen
    } cases[] = {
        {"/picture.bmp", QByteArray("BM"), nullptr},
        {"/upper.BMP", QByteArray("BM"), nullptr},
        {"/picture.Png", QByteArray("\x89PNG", 4), nullptr},
        {"/plain", QByteArray("\x89PNG", 4), "/plain.png"},
    };
    for (const Case& c : cases) {
        t.host.fileAnswers.enqueue(t.dir.path() + QString::fromLatin1(c.name));
        const QString path = t.dir.path() + QString::fromLatin1(c.written ? c.written : c.name);
        ASSERT_TRUE(
            t.scene->saveScreenshot(t.scene->chosenTarget(zlChosenOnCommandLine(t.dir.path())), QString()))
            << c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(file.read(c.signature.size()), c.signature) << c.name;
        EXPECT_EQ(QImage(path).size(), t.view.size()) << c.name;
    }
    EXPECT_TRUE(t.host.messages.isEmpty());
}
