// A new scene: its defaults, colours, class bounds, boxes, labels and its destruction.
#include "scene/net_scene.h"

#include "calc/calc_net_set.h"
#include "scripted_host.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"
#include "view3d/gl_widget.h"

#include <QFont>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(NetSceneNew, DefaultsAndCalculateState)
{
    // The host is declared before the scene, here and in the tests below, because the scene's
    // constructor already reports to it. Declared in this order, it is also destroyed after the
    // scene.
    zlScriptedHost host;
    zlNetScene scene;
    // Building the scene reports exactly one state, 1, which matches the calculationNeeded flag
    // checked below.
    ASSERT_EQ(host.calculateStates, QList<int>({1}));
    EXPECT_EQ(scene.project.partCount, 0);
    EXPECT_EQ(scene.partCount(), 0);
    EXPECT_TRUE(scene.groups.isEmpty());
    EXPECT_EQ(scene.currentStage, -1);
    EXPECT_EQ(scene.toolMode, -1);
    EXPECT_EQ(scene.freePart, -1);
    EXPECT_TRUE(scene.calculationNeeded);
    EXPECT_EQ(scene.netSet, nullptr);
    EXPECT_EQ(scene.shownNet, -1);
    EXPECT_EQ(scene.holeColorMode, 3);
    EXPECT_EQ(scene.rangeMode, 2);
    EXPECT_EQ(scene.firstNewId, 5550000);
    EXPECT_EQ(scene.trigDegree, 4);
    EXPECT_EQ(scene.splineGridFactor, 5000);
    EXPECT_TRUE(scene.naturalSpline);
    EXPECT_TRUE(scene.fixFasteners);
    EXPECT_FALSE(scene.fixDrills);
    EXPECT_FALSE(scene.problem3D);
    EXPECT_EQ(scene.multiNetMode, 0);
    EXPECT_FLOAT_EQ(scene.tangentialGap, 0.2f);
    EXPECT_FLOAT_EQ(scene.criticalGap, 0.2f);
    EXPECT_FLOAT_EQ(scene.stgBallScale, 12.0f);
    EXPECT_FLOAT_EQ(scene.randomGapValue, 200.0f);
    EXPECT_EQ(scene.quadTolerance[0], 10.0f);
    EXPECT_EQ(scene.quadTolerance[1], 10.0f);
    EXPECT_EQ(scene.quadTolerance[2], 1.0f);
    EXPECT_EQ(scene.gridColor, QColor(0, 0, 255));
    EXPECT_EQ(scene.netColor, QColor(255, 0, 0));
    EXPECT_EQ(scene.subAreaMarkerColor, QColor(64, 255, 128));
    EXPECT_EQ(scene.subAreaMarkerColor2, QColor(255, 128, 64));
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(scene.userRangeMin[k], 0.0f);
        EXPECT_EQ(scene.userRangeMax[k], 6.0f);
        EXPECT_EQ(scene.userRangeBound[k], 0.04f);
    }
    // Each slot of the fixed array is checked, not just those below partCount: every item carries
    // its own index, and a null model marks a slot with nothing loaded.
    for (int k = 0; k < zlGlScene::maxParts; ++k) {
        EXPECT_TRUE(scene.partVisible[k]);
        EXPECT_EQ(scene.partItems[k].part, k);
        EXPECT_EQ(scene.partModels[k], nullptr);
    }
    EXPECT_EQ(scene.fixtureModels.glyphSize, 0.6f);
    EXPECT_EQ(scene.fixtureModels.glyphReferenceSize, 0.6f);
    // The object name is the base class's, though the meta object of the same scene names
    // zlNetScene.
    EXPECT_EQ(scene.objectName(), QStringLiteral("zlGlScene"));
}

TEST(NetSceneNew, MetaObjectNames)
{
    zlScriptedHost host;
    zlNetScene scene;
    EXPECT_STREQ(scene.metaObject()->className(), "zlNetScene");
    EXPECT_STREQ(scene.metaObject()->superClass()->className(), "zlGlScene");
    EXPECT_EQ(scene.qt_metacast("zlNetScene"), static_cast<void*>(&scene));
    // The inner cast comes first because qt_metacast returns the address of the zlGlScene base,
    // which may differ from that of the whole object. Going straight to void* would lose that
    // adjustment.
    EXPECT_EQ(scene.qt_metacast("zlGlScene"), static_cast<void*>(static_cast<zlGlScene*>(&scene)));
    EXPECT_NE(qobject_cast<zlGlScene*>(static_cast<zlGlGeo*>(&scene)), nullptr);
}

TEST(NetSceneNew, CalculationNeededButtonStates)
{
    zlScriptedHost host;
    zlNetScene scene;
    scene.setCalculationNeeded(false, false);
    EXPECT_FALSE(scene.calculationNeeded);
    scene.setCalculationNeeded(true, true);
    EXPECT_TRUE(scene.calculationNeeded);
    scene.setCalculationNeeded(true, false);
    // The flag follows the first argument alone; the second only changes what the host is told.
    // The list reads 1 from the constructor, 0 for (false, false), 2 for (true, true) and 1 for
    // (true, false).
    EXPECT_EQ(host.calculateStates, QList<int>({1, 0, 2, 1}));
}

TEST(NetSceneNew, GapClassBounds)
{
    zlScriptedHost host;
    zlNetScene scene;
    const QVector<float>& b = scene.gapClassBounds;
    // The 57 bounds come in two runs that meet near 0.4. Indexes 0 to 39 go from 0.01 to just
    // under 0.4, which fits steps of 0.01; indexes 40 to 56 go from 0.4 to 2.0, which fits 16
    // steps of 0.1.
    ASSERT_EQ(b.size(), 57);
    EXPECT_EQ(b.front(), 0.01f);
    // Bound 39 falls a little short of 0.4 in float, so it stays distinct from the exact 0.4 at
    // index 40 and the strict order checked below holds.
    EXPECT_LT(b[39], 0.4f);
    EXPECT_GT(b[39], 0.399f);
    EXPECT_EQ(b[40], 0.4f);
    EXPECT_EQ(b.back(), 2.0f);
    EXPECT_NEAR(b[55], 1.9f, 1e-5f);
    for (int k = 1; k < b.size(); ++k)
        EXPECT_LT(b[k - 1], b[k]) << k;
}

TEST(NetSceneNew, PartColours)
{
    zlScriptedHost host;
    zlNetScene scene;
    EXPECT_EQ(scene.partColors[0], 0xff5dc14bu);
    EXPECT_EQ(scene.partColors[5], 0xffcca489u);
    // From slot 6 the greys rise by 4 a slot: slot 20 is 196 + 14 * 4 = 252, and slot 21 would be
    // 256, one more than a colour byte can hold.
    EXPECT_EQ(scene.partColors[6], 0xffc4c4c4u);  // grey 196
    EXPECT_EQ(scene.partColors[20], 0xfffcfcfcu); // grey 252, the last below 256
    EXPECT_EQ(scene.partColors[21], 0xffffffffu); // 256 clamps to 255
    EXPECT_EQ(scene.partColors[49], 0xffffffffu);
}

TEST(NetSceneBoxes, StoredAndVisibleBoxes)
{
    zlScriptedHost host;
    zlNetScene scene;
    zlBox3f box;
    // The box starts with a point in it, to show that the call resets the box rather than
    // extending what the caller passed.
    box.extend(zlV3d(1, 2, 3));
    scene.visibleBoundingBox(box);
    EXPECT_TRUE(box.isEmpty());
    // An empty box is inverted, minimum above maximum, so the first point it is extended by sets
    // both corners.
    EXPECT_EQ(box.minimum, zlV3d(3.4e38f, 3.4e38f, 3.4e38f));
    EXPECT_EQ(box.maximum, zlV3d(-3.4e38f, -3.4e38f, -3.4e38f));

    scene.modelBoxMin[0] = -1.0f;
    scene.modelBoxMax[2] = 5.0f;
    // boundingBox returns the stored corners as they are: the two components set above show
    // through, and the other four keep their empty values, with no part loaded.
    scene.boundingBox(box);
    EXPECT_EQ(box.minimum, zlV3d(-1.0f, 3.4e38f, 3.4e38f));
    EXPECT_EQ(box.maximum, zlV3d(-3.4e38f, -3.4e38f, 5.0f));

    // Two parts; the second hidden, then both hidden.
    scene.project.partCount = 2;
    // Part 0 spans (0, 0, 0) to (1, 1, 10) and part 1 spans (1, 0, 0) to (2, 1, 20), so the union
    // is (0, 0, 0) to (2, 1, 20) and hiding part 1 brings the maximum back to (1, 1, 10).
    for (int k = 0; k < 2; ++k) {
        scene.partModels[k] = new zlGlStl;
        scene.partModels[k]->allocate(zlGlGeoSize(2, 0));
        scene.partModels[k]->vertices[0] = zlV3d(float(k), 0, 0);
        scene.partModels[k]->vertices[1] = zlV3d(float(k) + 1, 1, 10.0f * float(k + 1));
    }
    scene.visibleBoundingBox(box);
    EXPECT_EQ(box.minimum, zlV3d(0, 0, 0));
    EXPECT_EQ(box.maximum, zlV3d(2, 1, 20));
    scene.partVisible[1] = false;
    scene.visibleBoundingBox(box);
    EXPECT_EQ(box.maximum, zlV3d(1, 1, 10));
    scene.partVisible[0] = false;
    scene.visibleBoundingBox(box);
    EXPECT_TRUE(box.isEmpty());
}

TEST(NetSceneLabels, WithoutViewTheSceneOwnsThem)
{
    zlScriptedHost host;
    // Held by pointer so that the destructor can be run at a chosen point, the reset below.
    auto scene = std::make_unique<zlNetScene>();
    ASSERT_NE(scene->infoLabel, nullptr);
    EXPECT_EQ(scene->infoLabel->parent(), nullptr);
    EXPECT_EQ(scene->mainFont->family(), QStringLiteral("Arial"));
    EXPECT_EQ(scene->mainFont->pointSize(), 14);
    // 75 is QFont::Bold on the 0 to 99 weight scale.
    EXPECT_EQ(scene->mainFont->weight(), 75);
    EXPECT_NE(scene->mainFont, scene->labelFont);
    // Both legends share position and height and differ only in width, 140 against 120.
    EXPECT_EQ(scene->legendLabel->geometry(), QRect(60, 80, 140, 336));
    EXPECT_EQ(scene->legendLabel2->geometry(), QRect(60, 80, 120, 336));
    scene.reset(); // labels without a parent are deleted by the scene (AddressSanitizer: no leak)
}

TEST(NetSceneLabels, WithViewTheyAreItsChildren)
{
    zlScriptedHost host;
    zlGlWidget view;
    auto* scene = new zlNetScene(&view);
    view.scene = scene;
    EXPECT_EQ(scene->infoLabel->parentWidget(), &view);
    EXPECT_EQ(scene->legendLabel->parentWidget(), &view);
    // The top byte is not part of the colour: the style sheet gets only the six digits ff8000.
    scene->fontColor = 0x00ff8000;
    scene->infoLabel->setText(QStringLiteral("x = 1"));
    // Called after setText because the label's size is computed from its current text: the text's
    // width in mainFont plus 14, and its height with nothing added.
    scene->updateInfoLabel();
    EXPECT_EQ(scene->infoLabel->styleSheet(),
              QStringLiteral("QLabel { background-color : white ; color : #ff8000 }"));
    const QRect r = QFontMetrics(*scene->mainFont).boundingRect(QStringLiteral("x = 1"));
    EXPECT_EQ(scene->infoLabel->width(), r.width() + 14);
    EXPECT_EQ(scene->infoLabel->height(), r.height());
    // The view deletes the scene, and the scene its labels, before the view's children go.
}

TEST(NetSceneLifecycle, HalfBuiltSceneDeletedClean)
{
    zlScriptedHost host;
    auto scene = std::make_unique<zlNetScene>();
    scene->groups.append(new zlPartGroup(QStringLiteral("A")));
    scene->nodes.append(zlNetNode());
    scene->netSet = std::make_unique<zlCalcNetSet>(scene.get());
    scene->netSet->baseNet = std::make_unique<zlCalcNet>();
    scene->netSet->appendNet(new zlCalcNet);
    // Three parts are announced but only slot 1 has a model, so the destructor meets null models
    // at slots 0 and 2, both below partCount.
    scene->project.partCount = 3;
    scene->partModels[1] = new zlGlStl; // slot 0 failed to load
    scene->ballGlyph = new zlGlSphere;
    scene->partLines.push_back({new zlGlGeoLine, 1});
    scene->gridLines.emplace_back();
    scene->gridLines.back().segments.emplace_back(new zlGlGeoLine);
    scene->indicatorLines.push_back(new zlGlGeoLine);
    scene->markerBalls.push_back(new zlGlSphere);
    scene->monitorLabels.append(new QLabel);
    // The destructor is the whole test. Nothing is compared afterwards: a failure shows as a crash
    // or as a report from a memory checker.
    scene.reset();
    SUCCEED();
}

TEST(NetSceneViewHooks, PickModeClickAndHover)
{
    zlScriptedHost host;
    zlNetScene scene;
    // The calls go through the zlViewScene interface, while the effects are set and read on the
    // scene itself.
    zlViewScene& hooks = scene;
    EXPECT_EQ(hooks.pickMode(), -1);
    scene.toolMode = 5;
    EXPECT_EQ(hooks.pickMode(), zlViewScene::clickGeoPickMode);
    hooks.setClickPosition(12, 34);
    EXPECT_EQ(scene.pickScreenX, 12.0f);
    EXPECT_EQ(scene.pickScreenY, 34.0f);
    // Hover picking stays off until glyphsLoaded is set; the tool mode chosen above does not turn
    // it on.
    EXPECT_FALSE(hooks.hoverPicking());
    scene.glyphsLoaded = true;
    EXPECT_TRUE(hooks.hoverPicking());
    int32_t index = 7;
    EXPECT_FALSE(hooks.pickFixture(zlV3d(), zlV3d(0, 0, 1), index));
}

} // namespace
