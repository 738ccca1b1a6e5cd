// The tool-bar, camera and light pages: what each control writes into the window, the view and
// the settings store, read back from disk by a fresh reader.
#include "workspace_fixture.h"

#include "calc/fixture_terms.h"
#include "dialogs/color_button.h"
#include "dialogs/customize_balls.h"
#include "dialogs/customize_colors.h"
#include "dialogs/customize_holes.h"
#include "dialogs/customize_light.h"
#include "dialogs/customize_view_pages.h"
#include "dialogs/win_dialog_customize.h"
#include "foundation/app_settings.h"
#include "mainwindow/left_tool_bar.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>

#include <QPushButton>
#include <QSettings>
#include <QUndoStack>
#include <algorithm>

namespace
{

// Checks that the pages act at once: a control writes into the window, the view, the scene or the
// settings store as soon as it changes, without waiting for OK, so a tool bar hidden from the
// dialog stays hidden after Cancel. Pages are mostly built on their own and find the current
// window themselves. The host stands in for the user: colour answers are queued before a click, an
// empty queue counts as a cancelled choice, and warnings are collected. Moved holes also go
// through the window's undo stack.
QVariant stored(const char* key)
{
    QSettings fresh(QStringLiteral("Murvex"), QStringLiteral("zelt_QMZ"));
    // A key that is not in the store gives an invalid QVariant, which lets a test tell an absent
    // value from 0.
    return fresh.value(QLatin1String(key));
}

} // namespace

class CustomizeViewPages : public zlWorkspaceTest
{
};

TEST_F(CustomizeViewPages, AHiddenToolBarStaysHiddenAfterCancel)
{
    open({});
    // The tests ask isHidden and not isVisible, because a child of a window that is not shown is
    // not visible either, even if nobody hid it.
    ASSERT_FALSE(window->getVertToolBar()->isHidden());
    zlWinDialogCustomize dialog(window.get());
    dialog.show();
    auto* page = dialog.toolbarsPage();
    EXPECT_TRUE(page->m_checkMainToolbar->isChecked());
    EXPECT_TRUE(page->m_checkCameraToolbar->isChecked());
    page->m_checkCameraToolbar->click();
    EXPECT_TRUE(window->getVertToolBar()->isHidden());
    EXPECT_FALSE(window->getHorToolBar()->isHidden());
    dialog.buttons()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(window->getVertToolBar()->isHidden());
    page = nullptr;
    zlCustomizeToolbars again;
    EXPECT_FALSE(again.m_checkCameraToolbar->isChecked());
    again.m_checkCameraToolbar->click();
    EXPECT_FALSE(window->getVertToolBar()->isHidden());
}

TEST_F(CustomizeViewPages, CameraWheelFactorAndReverseWheel)
{
    buildWindow(temp.path() + "/tmp");
    // 150 is not taken over: the page opens at 12, the value that the Default button also sets.
    zlAppSettings()->setValue(QLatin1String(zlKEY_WHEEL_FACTOR), 150);
    {
        zlCustomizeCamera page;
        EXPECT_EQ(page.m_sliderCamWheel->value(), 12);
        // A slider value of 3 gives 1 - 3/100 = 0.97, but that sum does not hold throughout: 100
        // gives 0.5, and Default, 12, gives 0.9.
        page.m_sliderCamWheel->setValue(3);
        EXPECT_EQ(stored(zlKEY_WHEEL_FACTOR).toInt(), 3);
        EXPECT_DOUBLE_EQ(window->view()->wheelZoom, 0.97);
        page.m_sliderCamWheel->setValue(100);
        EXPECT_DOUBLE_EQ(window->view()->wheelZoom, 0.5);
        page.m_button1->click();
        EXPECT_EQ(stored(zlKEY_WHEEL_FACTOR).toInt(), 12);
        EXPECT_DOUBLE_EQ(window->view()->wheelZoom, 0.9);
    }
    // Default with the slider already at 12 writes nothing.
    zlAppSettings()->remove(QLatin1String(zlKEY_WHEEL_FACTOR));
    zlAppSettings()->sync();
    zlCustomizeCamera page;
    ASSERT_EQ(page.m_sliderCamWheel->value(), 12);
    // A QSlider set to the value it already has emits no valueChanged, so the removed key stays
    // absent.
    page.m_button1->click();
    EXPECT_FALSE(stored(zlKEY_WHEEL_FACTOR).isValid());

    EXPECT_FALSE(page.m_checkCamReverseZoom->isChecked());
    page.m_checkCamReverseZoom->click();
    EXPECT_TRUE(stored(zlKEY_REVERSE_WHEEL).toBool());
    EXPECT_EQ(window->view()->reverseWheel, 1);
    // Reset by hand, so that the 1 found below must come from building the page, which applies the
    // stored setting to the view.
    window->view()->reverseWheel = 0;
    zlCustomizeCamera reopened;
    EXPECT_TRUE(reopened.m_checkCamReverseZoom->isChecked());
    EXPECT_EQ(window->view()->reverseWheel, 1);
}

TEST_F(CustomizeViewPages, LightDialStartsAtNinetyAndTheBoxShowsTheStoredAngle)
{
    buildWindow(temp.path() + "/tmp");
    zlAppSettings()->setValue(QLatin1String(zlKEY_LIGHT_ANGLE), 30.5f);
    zlAppSettings()->setValue(QLatin1String(zlKEY_LIGHT_ON), false);
    zlCustomizeLight page;
    // The dial and the box disagree until the dial is moved; then the dial's whole degrees replace
    // the 30.5.
    EXPECT_EQ(page.m_lightDial->value(), 90);
    EXPECT_DOUBLE_EQ(page.light_angle->value(), 30.5);
    EXPECT_FALSE(page.light_on->isChecked());
    EXPECT_FALSE(page.light_angle->isEnabled());
    // At 180 degrees the light lies on a circle of radius 5: 5 cos 180 = -5 and 5 sin 180 = 0. The
    // dial still acts although the light is off and the box disabled.
    page.m_lightDial->setValue(180);
    EXPECT_DOUBLE_EQ(page.light_angle->value(), 180.0);
    EXPECT_NEAR(window->view()->lightPosition[0], -5.0f, 1e-5);
    EXPECT_NEAR(window->view()->lightPosition[1], 0.0f, 1e-5);
}

TEST_F(CustomizeViewPages, HoleScalesAndMovingSelectedHoles)
{
    open({});
    zlCustomizeHoles page;
    EXPECT_EQ(page.m_comboPart->count(), 2);
    EXPECT_EQ(page.m_comboPart->currentIndex(), -1);
    page.m_spinScale->setValue(1.5);
    EXPECT_FLOAT_EQ(s->holeScale, 1.5f);
    page.m_fastScale->setValue(2.25);
    EXPECT_FLOAT_EQ(s->fastenerScale, 2.25f);

    ASSERT_FALSE(s->holes.empty());
    zlHoleTerm* hole = s->holes.front();
    // The per-part lists of a hole run parallel to partIndices, so k is the place of part 0 in
    // them and need not be 0.
    const int k = hole->partIndices.indexOf(0);
    ASSERT_GE(k, 0);
    const zlV3d start = hole->startPositions.at(k);

    // Move before a part is chosen moves nothing.
    hole->selected = true;
    page.m_moveHoles->setValue(2.0);
    page.m_moveButton->click();
    EXPECT_DOUBLE_EQ(page.m_shift, 2.0);
    EXPECT_EQ(hole->startPositions.at(k).z, start.z);

    // Choosing the part resets the shift; a zero shift moves nothing and says nothing.
    page.m_comboPart->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(page.m_shift, 0.0);
    EXPECT_DOUBLE_EQ(page.m_moveHoles->value(), 0.0);
    page.m_moveButton->click();
    EXPECT_TRUE(host->messages.isEmpty());

    // A shift without a selected hole warns.
    hole->selected = false;
    page.m_moveHoles->setValue(2.0);
    page.m_moveButton->click();
    ASSERT_EQ(host->messages.size(), 1);
    EXPECT_EQ(host->messages.at(0).text, QString("No holes are selected"));
    EXPECT_EQ(hole->startPositions.at(k).z, start.z);

    // Each press moves the selected hole again by the shift along its unit normal.
    hole->selected = true;
    // The shift adds up from wherever the hole is: two presses of 2.0 give 4.0. The distance is
    // taken over three axes because the normal need not lie along z.
    page.m_moveButton->click();
    page.m_moveButton->click();
    const zlV3d moved = hole->startPositions.at(k);
    const double distance =
        std::sqrt((moved.x - start.x) * (moved.x - start.x) + (moved.y - start.y) * (moved.y - start.y) +
                  (moved.z - start.z) * (moved.z - start.z));
    EXPECT_NEAR(distance, 4.0, 1e-5);
}

// Move is one step of the window's undo stack per press: Undo puts the hole's positions and its
// glyph's place back, Redo moves it again.
TEST_F(CustomizeViewPages, MovingHolesIsUndoable)
{
    open({});
    zlCustomizeHoles page;
    zlHoleTerm* hole = s->holes.front();
    const int k = hole->partIndices.indexOf(0);
    ASSERT_GE(k, 0);
    ASSERT_GT(hole->orientations.size(), k);
    const zlV3d start = hole->startPositions.at(k);
    const zlV3d end = hole->endPositions.value(k);
    const zlMatrix4f glyph = hole->orientations.at(k);
    // The hole joins two parts, so with k at 0 or 1 the other one is 1 - k; value() gives a
    // default point instead of failing when there is none.
    const zlV3d other = hole->startPositions.value(1 - k);
    // Emptied so that the count of 1 below is the step of this press.
    window->undoStack()->clear();
    hole->selected = true;
    page.m_comboPart->setCurrentIndex(0);
    page.m_moveHoles->setValue(1.5);
    page.m_moveButton->click();
    EXPECT_EQ(window->undoStack()->count(), 1);
    EXPECT_EQ(window->undoStack()->undoText(), QString("Move holes by normal"));
    const zlV3d moved = s->holes.front()->startPositions.at(k);
    EXPECT_NEAR((moved - start).length(), 1.5, 1e-5);
    EXPECT_EQ(s->holes.front()->startPositions.value(1 - k), other); // the other part's point stays
    window->undoStack()->undo();
    EXPECT_EQ(s->holes.front()->startPositions.at(k), start);
    EXPECT_EQ(s->holes.front()->endPositions.value(k), end);
    // Elements 12 to 14 are the translation of a column-major matrix, the glyph's place. They are
    // compared one by one, as undo has to give back the exact values.
    for (int e = 12; e < 15; ++e)
        EXPECT_EQ(s->holes.front()->orientations.at(k).m[e], glyph.m[e]) << e;
    window->undoStack()->redo();
    EXPECT_EQ(s->holes.front()->startPositions.at(k), moved);
}

namespace
{

// The width across the fastener glyph's head (its largest extent across the glyph's axis, the
// display y), in model units.
float fastenerGlyphWidth(const zlNetScene& scene)
{
    // A missing or empty model gives 0, which fails the width checks instead of reading a vertex
    // that does not exist.
    const zlGlStl* model = scene.fixtureModels.models[2];
    if (!model || model->vertexCount <= 0)
        return 0.0f;
    zlV3d low = model->vertices[0];
    zlV3d high = low;
    for (int32_t i = 0; i < model->vertexCount; ++i) {
        const zlV3d& v = model->vertices[i];
        low = zlV3d(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = zlV3d(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    return std::max(high.x - low.x, high.z - low.z);
}

// Takes the first marker of the first hole, so the scene must have a hole. A marker that is
// missing or is not a cone gives 0.
float holeConeRadius(const zlNetScene& scene)
{
    const auto* cone = qobject_cast<const zlGlCone*>(scene.holes.value(0)->markers.value(0));
    return cone ? cone->radius : 0.0f;
}

} // namespace

// The example shows its 3.2 mm holes as wide as they are and their fasteners twice as wide. The
// page's fastener scale resizes the fixtures at once; a hole scale raised to see the holes
// better changes the holes only, also after the project was saved and opened again.
TEST_F(CustomizeViewPages, HoleAndFastenerGlyphsFollowTheirOwnScales)
{
    open({});
    EXPECT_NEAR(holeConeRadius(*s), 1.6f, 1e-3f);
    EXPECT_NEAR(fastenerGlyphWidth(*s), 6.4f, 1e-3f);

    zlCustomizeHoles page;
    // The expected width uses the ratio of the scene's new scale to the old one, because rounding
    // can keep it from being exactly 2: a scale of 0.333, for instance, would be shown as 0.33 and
    // doubled to 0.66, a ratio of 1.98.
    const float written = s->fastenerScale;
    page.m_fastScale->setValue(2.0 * page.m_fastScale->value()); // the page keeps 2 decimals
    const float fastener = fastenerGlyphWidth(*s);
    EXPECT_NEAR(fastener, 6.4f * s->fastenerScale / written, 1e-3f);
    EXPECT_GT(fastener, 12.0f);
    page.m_spinScale->setValue(25.0 * page.m_spinScale->value());
    const float hole = holeConeRadius(*s);
    EXPECT_NEAR(hole / 1.6f, 25.0f, 0.1f);
    EXPECT_NEAR(fastenerGlyphWidth(*s), fastener, 1e-4f);

    ASSERT_EQ(s->saveProject(projectPath, 0), 0);
    ASSERT_EQ(window->loadProject(projectPath), 0);
    // Loading gives the window a new scene, so s must be fetched again before it is used.
    s = window->scene();
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(holeConeRadius(*s), hole, 1e-3f);
    EXPECT_NEAR(fastenerGlyphWidth(*s), fastener, 1e-3f);
}

TEST_F(CustomizeViewPages, ColoursApplyAtOnceAndACancelledDialogChangesNothing)
{
    open({});
    zlCustomizeColors page;
    ASSERT_EQ(page.m_partColors->rowCount(), 2);
    EXPECT_EQ(page.m_partColors->item(1, 0)->text(), s->partName(1));
    ASSERT_EQ(page.m_partButtons.size(), 2);
    EXPECT_EQ(page.m_partButtons.at(1)->m_index, 1);
    EXPECT_TRUE(page.m_partButtons.at(1)->isFlat());

    const uint32_t before = s->partColors[1];
    page.m_partButtons.at(1)->click(); // cancelled
    EXPECT_EQ(s->partColors[1], before);
    host->colorAnswers.enqueue(QColor(10, 20, 30, 40));
    page.m_partButtons.at(1)->click();
    // 10, 20, 30 become 0a, 14, 1e; the alpha of 40 is dropped and the stored colour is opaque.
    EXPECT_EQ(s->partColors[1], 0xff0a141eu);
    EXPECT_FLOAT_EQ(s->partModels[1]->color[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(s->partModels[1]->color[3], 1.0f);

    host->colorAnswers.enqueue(QColor(1, 2, 3));
    page.m_btnNetColor->click();
    EXPECT_EQ(s->netColor, QColor(1, 2, 3));
    host->colorAnswers.enqueue(QColor(4, 5, 6, 7));
    page.m_btnFontColor->click();
    EXPECT_EQ(s->fontColor, 0xff040506u);
    host->colorAnswers.enqueue(QColor(7, 8, 9));
    page.m_btnGridColor->click();
    EXPECT_EQ(s->gridColor, QColor(7, 8, 9));
    host->colorAnswers.enqueue(QColor(11, 12, 13));
    page.m_btnBGColor->click();
    EXPECT_EQ(window->view()->backgroundColor, QColor(11, 12, 13));
    page.m_btnGridColor->click(); // cancelled
    EXPECT_EQ(s->gridColor, QColor(7, 8, 9));
}

TEST_F(CustomizeViewPages, WithoutProjectOnlyTheBackgroundButtonActs)
{
    buildWindow(temp.path() + "/tmp");
    zlCustomizeColors page;
    EXPECT_EQ(page.m_partColors->rowCount(), 0);
    host->colorAnswers.enqueue(QColor(1, 1, 1));
    page.m_btnNetColor->click();
    // The answer is still queued, so the net button asked for no colour; the background button
    // then takes the same answer.
    EXPECT_EQ(host->colorAnswers.size(), 1);
    page.m_btnBGColor->click();
    EXPECT_TRUE(host->colorAnswers.isEmpty());
    EXPECT_EQ(window->view()->backgroundColor, QColor(1, 1, 1));
}

TEST_F(CustomizeViewPages, ScalePageWritesTheSceneAndKeepsPercentAndLogExclusive)
{
    open({});
    s->ballScale = 1.75f;
    s->gapScaleLog = true;
    zlCustomizeBalls page(window.get());
    EXPECT_TRUE(page.isModal());
    EXPECT_FLOAT_EQ(page.m_ballScale, 1.75f);
    EXPECT_DOUBLE_EQ(page.m_spinLineScale->value(), 1.75);
    EXPECT_TRUE(page.m_logScale->isChecked());

    // Each tick must clear the other one in the scene, so both directions are tried.
    page.m_percent->click();
    EXPECT_TRUE(s->gapScalePercent);
    EXPECT_FALSE(s->gapScaleLog);
    EXPECT_FALSE(page.m_logScale->isChecked());
    page.m_logScale->click();
    EXPECT_TRUE(s->gapScaleLog);
    EXPECT_FALSE(s->gapScalePercent);

    // Each row keeps a pointer to a live scene field, so one loop can check the boxes; the values
    // are cast to float because 0.8 has no exact binary form.
    const struct {
        QDoubleSpinBox* box;
        double value;
        const float* field;
    } rows[] = {
        {page.m_nodeSizeScale, 0.25, &s->netNodeScale}, {page.m_vectorWidth, 3.0, &s->vectorLineWidth},
        {page.m_stgScaleVal, 40.0, &s->stgBallScale},   {page.m_selBoxScale, 2.5, &s->boxGlyphScale},
        {page.m_spinLineScale, 0.8, &s->ballScale},     {page.m_gridScale, 0.5, &s->gridScale}};
    for (const auto& r : rows) {
        r.box->setValue(r.value);
        EXPECT_FLOAT_EQ(*r.field, float(r.value)) << r.box->objectName().toStdString();
    }
    EXPECT_FLOAT_EQ(page.m_ballScale, 0.8f);
    page.m_digitNum->setValue(5);
    EXPECT_EQ(s->gapScaleDigits, 5);
    page.m_fontSize->setValue(17);
    ASSERT_TRUE(s->labelFont);
    EXPECT_EQ(s->labelFont->pointSize(), 17);
}
