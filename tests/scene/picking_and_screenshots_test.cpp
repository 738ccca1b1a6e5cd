// Picking of fixtures and holes by a ray, and screenshots: file names and numbers, the overlay
// painted into the picture, cancelled dialogs and failed saves.
#include "calc/fixture_terms.h"
#include "calc/stage.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "view3d/gl_stl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>

namespace
{

// A scene with a model box of diagonal 50 whose holes stand on model z = 0 unless placed
// otherwise; the ray comes down the model z axis (display -y).
class Picking : public ::testing::Test
{
  protected:
    Picking()
    {
        scene.modelBoxMin[0] = scene.modelBoxMin[1] = scene.modelBoxMin[2] = 0.0f;
        scene.modelBoxMax[0] = 30.0f;
        scene.modelBoxMax[1] = 40.0f;
        scene.modelBoxMax[2] = 0.0f;
    }

    // A hole on one part at the model point, or on two parts one unit apart along z.
    zlHoleTerm* addHole(const zlV3d& p, int parts = 1)
    {
        auto* h = new zlHoleTerm;
        h->size = 2.0f;
        h->pivotPosition = p;
        for (int k = 0; k < parts; ++k) {
            const zlV3d q = p + zlV3d(0.0f, 0.0f, float(k));
            h->partIndices.append(k);
            h->startPositions.append(q);
            h->endPositions.append(q);
            zlMatrix4f m;
            const zlV3d d = zlModelToDisplay(q);
            m.m[12] = d.x;
            m.m[13] = d.y;
            m.m[14] = d.z;
            h->orientations.append(m);
        }
        scene.holes.append(h);
        return h;
    }

    void loadGlyphs() { ASSERT_TRUE(scene.loadLibrary(dir.filePath(QStringLiteral("p.zlt")))); }

    bool pickAbove(float x, float y, int32_t& id)
    {
        const zlV3d origin = zlModelToDisplay(zlV3d(x, y, 100.0f));
        return scene.pickFixture(origin, zlV3d(0.0f, -1.0f, 0.0f), id);
    }

    QTemporaryDir dir;
    zlScriptedHost host;
    zlNetScene scene;
};

TEST_F(Picking, NothingWithoutAStage)
{
    addHole(zlV3d(5.0f, 5.0f, 0.0f));
    loadGlyphs();
    int32_t id = -5;
    EXPECT_FALSE(pickAbove(5.0f, 5.0f, id));
    EXPECT_EQ(id, -5);
}

TEST_F(Picking, FixtureBeforeItsHoleByStagePosition)
{
    addHole(zlV3d(5.0f, 5.0f, 0.0f), 2);
    loadGlyphs();
    zlStage* stage = scene.addStage(QStringLiteral("s"));
    scene.setCurrentStage(0);
    // a fastener naming no hole is skipped; the picked one's stored index is stale
    auto* lost = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    lost->holeIndex = 99;
    stage->addTerm(lost);
    auto* f = static_cast<zlFixtureTerm*>(zlCreateTerm(zlTermFastener));
    f->holeIndex = 0;
    f->index = 7;
    f->partIndices = {0, 1};
    f->startPositions = scene.holes.at(0)->startPositions;
    f->endPositions = scene.holes.at(0)->endPositions;
    stage->addTerm(f);
    int32_t id = -5;
    ASSERT_TRUE(pickAbove(5.0f, 5.0f, id));
    EXPECT_EQ(id, 10001);
    EXPECT_FALSE(pickAbove(25.0f, 25.0f, id));
    EXPECT_EQ(id, 10001);
}

// A stage holding one probe whose two ends coincide at (12, 8, 0).
void addPointProbe(zlNetScene& scene)
{
    zlStage* stage = scene.addStage(QStringLiteral("s"));
    scene.setCurrentStage(0);
    zlThroughConnectionTerm* probe = zlCreateTerm(zlTermProbe);
    probe->partIndices = {0};
    probe->startPositions = {zlV3d(12.0f, 8.0f, 0.0f)};
    probe->endPositions = probe->startPositions;
    probe->normal = zlV3d(0.0f, 0.0f, 1.0f);
    stage->addTerm(probe);
}

TEST_F(Picking, ProbeWithCoincidentEndsIsLengthenedAlongItsNormal)
{
    loadGlyphs();
    addPointProbe(scene);
    int32_t id = -5;
    EXPECT_TRUE(pickAbove(12.0f, 8.0f, id));
    EXPECT_EQ(id, 10000);
}

TEST_F(Picking, FixtureIdsStartAboveEveryHoleIndex)
{
    loadGlyphs();
    addPointProbe(scene);
    // Holes without glyphs: they count, but no ray hits them.
    const struct {
        int holes;
        int base;
    } cases[] = {{9999, 10000}, {10001, 10001}};
    for (const auto& c : cases) {
        while (scene.holes.size() < c.holes)
            scene.holes.append(new zlHoleTerm);
        EXPECT_EQ(scene.fixturePickBase(), c.base);
        int32_t id = -5;
        EXPECT_TRUE(pickAbove(12.0f, 8.0f, id));
        EXPECT_EQ(id, c.base);
    }
}

TEST_F(Picking, NearestOfTheFirstSixteenHoleHits)
{
    struct Case {
        const char* what;
        std::function<float(int)> heightOf; // model x of hole i of 20 on one ray
        int expected;
    } cases[] = {
        {"nearest first", [](int i) { return -float(i); }, 0},
        {"nearest beyond the sixteenth", [](int i) { return float(i) - 19.0f; }, 15},
        {"equal distances", [](int) { return 0.0f; }, 0},
    };
    for (const Case& c : cases) {
        for (zlHoleTerm* h : scene.holes)
            delete h;
        scene.holes.clear();
        for (int i = 0; i < 20; ++i)
            addHole(zlV3d(c.heightOf(i), 5.0f, 5.0f));
        loadGlyphs();
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        int32_t id = -5;
        // down the cones' axis (model x), a little off it so as to miss their shared corners
        const zlV3d origin = zlModelToDisplay(zlV3d(100.0f, 5.01f, 5.013f));
        ASSERT_TRUE(scene.pickFixture(origin, zlModelToDisplay(zlV3d(-1.0f, 0.0f, 0.0f)), id)) << c.what;
        EXPECT_EQ(id, c.expected) << c.what;
    }
}

class Screenshots : public ::testing::Test
{
  protected:
    void touch(const QString& name)
    {
        QDir().mkpath(folder());
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString folder() const { return dir.path() + QStringLiteral("/screenshots/"); }

    QTemporaryDir dir;
    zlScriptedHost host;
};

TEST_F(Screenshots, NamesAndNumbers)
{
    EXPECT_EQ(zlNetScene::screenshotFileName(zlOutsidePath(dir.path()), QStringLiteral("gap1.bin")),
              folder() + QStringLiteral("gap1_scrsht00.png"));
    EXPECT_TRUE(QDir(folder()).exists());
    EXPECT_EQ(zlNetScene::screenshotFileName(zlOutsidePath(dir.path()), QStringLiteral("a.BIN_b.bin")),
              folder() + QStringLiteral("a_b_scrsht00.png"));
    for (int k = 0; k < 12; ++k)
        touch(QStringLiteral("x%1.png").arg(k));
    touch(QStringLiteral("notes.txt"));
    touch(QStringLiteral("upper.PNG"));
    EXPECT_EQ(zlNetScene::screenshotFileName(zlOutsidePath(dir.path()), QStringLiteral("gap1.bin")),
              folder() + QStringLiteral("gap1_scrsht12.png"));
    // the count names a file that exists: the next free number
    touch(QStringLiteral("gap1_scrsht13.png"));
    touch(QStringLiteral("gap1_scrsht14.png"));
    EXPECT_EQ(zlNetScene::screenshotFileName(zlOutsidePath(dir.path()), QStringLiteral("gap1.bin")),
              folder() + QStringLiteral("gap1_scrsht15.png"));
}

TEST_F(Screenshots, CancelledDialogAndFailedSave)
{
    zlNetScene scene;
    EXPECT_FALSE(scene.saveScreenshot(scene.chosenTarget(zlChosenOnCommandLine(dir.path())), QString()));
    ASSERT_EQ(host.fileDialogs.size(), 1);
    EXPECT_EQ(host.fileDialogs.at(0).title, QStringLiteral("Save To PNG File..."));
    EXPECT_EQ(host.fileDialogs.at(0).text, folder() + QStringLiteral("/scrsht00.png"));
    EXPECT_TRUE(host.messages.isEmpty());
    // the cancelled dialog leaves no folder behind
    EXPECT_FALSE(QDir(folder()).exists());
    // no picture to take: reported, nothing written
    EXPECT_FALSE(
        scene.saveScreenshot(scene.chosenTarget(zlChosenOnCommandLine(dir.path())), QStringLiteral("s.bin")));
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages.at(0).title, QStringLiteral("Screenshot"));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("s_scrsht00.png")));
}

TEST_F(Screenshots, OverlayPaintedIn)
{
    QWidget view; // the labels lie on the view, shown there by the draw
    zlNetScene scene;
    QImage frame(200, 120, QImage::Format_RGB32);
    frame.fill(QColor(200, 0, 0));
    QPixmap legend(10, 10);
    legend.fill(QColor(0, 200, 0));
    scene.legendLabel->setPixmap(legend);
    scene.legendLabel->show();
    auto* label = new QLabel(&view);
    label->setGeometry(100, 60, 60, 30);
    label->setText(QStringLiteral("F=3"));
    label->show();
    scene.fixtureLabels.append(label);
    scene.showFixtureLabels = true;

    QImage shot = scene.screenshotImage(frame);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(200, 0, 0));
    EXPECT_EQ(shot.pixel(35, 35), qRgb(0, 200, 0));
    EXPECT_EQ(shot.pixel(155, 85), qRgb(255, 255, 255)); // inside the label, away from its text
    EXPECT_EQ(shot.pixel(100, 60), QColor::fromRgb(scene.fontColor).rgb() | 0xff000000u); // its outline

    scene.showFixtureLabels = false;
    scene.legendLabel->hide();
    shot = scene.screenshotImage(frame);
    EXPECT_EQ(shot.pixel(35, 35), qRgb(200, 0, 0));
    EXPECT_EQ(shot.pixel(155, 85), qRgb(200, 0, 0));

    // The gap legend, the second scale, goes in while the view shows it, over the first.
    QPixmap gapLegend(8, 8);
    gapLegend.fill(QColor(0, 0, 200));
    scene.legendLabel2->setPixmap(gapLegend);
    scene.legendLabel2->show();
    shot = scene.screenshotImage(frame);
    EXPECT_EQ(shot.pixel(33, 33), qRgb(0, 0, 200));
    scene.legendLabel->show();
    shot = scene.screenshotImage(frame);
    EXPECT_EQ(shot.pixel(33, 33), qRgb(0, 0, 200));
    EXPECT_EQ(shot.pixel(39, 39), qRgb(0, 200, 0)); // the first scale outside the second
}

// Fixture and monitor labels by their lists' shown flags and their own: a label the draw keeps
// hidden (a term of a hidden type, an unchecked monitor point) leaves the frame as it is.
TEST_F(Screenshots, HiddenLabelsStayOutOfThePicture)
{
    QWidget view;
    zlNetScene scene;
    scene.legendLabel->hide();
    QImage frame(200, 120, QImage::Format_RGB32);
    frame.fill(QColor(200, 0, 0));
    auto label = [&](int x, int y, bool shown) {
        auto* l = new QLabel(&view);
        l->setGeometry(x, y, 40, 20);
        l->setVisible(shown);
        return l;
    };
    scene.fixtureLabels = {label(0, 0, false), label(50, 0, true)};
    scene.monitorLabels.append(label(100, 60, true));
    scene.monitorLabels.append(label(150, 60, false));
    const QRgb frameColour = qRgb(200, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    struct Case {
        bool fixtures, monitors;
        QRgb at[4]; // the middle of each label: fixture 0, fixture 1, monitor 0, monitor 1
    } cases[] = {
        {true, true, {frameColour, white, white, frameColour}},
        {true, false, {frameColour, white, frameColour, frameColour}},
        {false, true, {frameColour, frameColour, white, frameColour}},
        {false, false, {frameColour, frameColour, frameColour, frameColour}},
    };
    const QPoint middles[4] = {QPoint(30, 10), QPoint(80, 10), QPoint(130, 70), QPoint(180, 70)};
    for (const Case& c : cases) {
        scene.showFixtureLabels = c.fixtures;
        scene.showMonitorLabels = c.monitors;
        const QImage shot = scene.screenshotImage(frame);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(shot.pixel(middles[k]), c.at[k]) << c.fixtures << c.monitors << " label " << k;
    }
}

} // namespace
