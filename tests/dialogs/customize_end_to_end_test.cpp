// The Customize action end to end: the window opens the example, the settings dialog switches to
// the dual problem with the interior-point method and a new light angle, and Calculate gives the
// gaps of the primal active-set run.
#include "workspace_fixture.h"

#include "dialogs/customize_light.h"
#include "dialogs/customize_solver.h"
#include "dialogs/win_dialog_customize.h"
#include "mainwindow/settings_keys.h"
#include "mainwindow/tool_bar.h"

#include "modal_driver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

// Runs one example project under two solver set-ups and compares the gap files token by token. The
// first result is kept in memory and its calc_gap directory deleted, so that old output cannot
// stand in for the second run. The new set-up goes in through the modal dialog, not by writing the
// scene, and the light choice is checked through a separate settings reader.
class CustomizeEndToEnd : public zlWorkspaceTest
{
};

TEST_F(CustomizeEndToEnd, DualInteriorPointThroughTheActionMatchesPrimalActiveSet)
{
    open({});
    const QString folder = temp.path() + "/project";

    ASSERT_EQ(s->problemType, 0);
    ASSERT_EQ(s->solverMethod, 0);
    ASSERT_TRUE(window->onActionCalculate());
    const QStringList primal = zlNewestGapTokens(folder);
    ASSERT_FALSE(primal.isEmpty());
    QDir(folder + "/calc_gap").removeRecursively();

    zlModalDriver driver;
    // Queued before the action is triggered, because the modal dialog holds trigger() until it
    // closes. A failing ASSERT in here leaves just the lambda, not the test.
    driver.then([](QWidget* w) {
        auto* dialog = qobject_cast<zlWinDialogCustomize*>(w);
        ASSERT_TRUE(dialog);
        dialog->solverPage()->m_radioDual->click();
        dialog->solverPage()->m_radio_IPM->click();
        dialog->lightPage()->m_lightDial->setValue(135);
        zlClickButtonByText(dialog, "OK");
    });
    window->getHorToolBar()->actCustomize->trigger();
    EXPECT_EQ(driver.pending(), 0);
    EXPECT_EQ(s->problemType, 1);
    EXPECT_EQ(s->solverMethod, 1);
    EXPECT_FALSE(s->relativeProblem);

    ASSERT_TRUE(window->onActionCalculate());
    const QStringList dual = zlNewestGapTokens(folder);
    ASSERT_EQ(dual.size(), primal.size());
    int numbers = 0;
    for (int i = 0; i < primal.size(); ++i) {
        bool okA = false, okB = false;
        const double a = primal.at(i).toDouble(&okA);
        const double b = dual.at(i).toDouble(&okB);
        // A token must be a number in both results or in neither; text is compared exactly.
        ASSERT_EQ(okA, okB) << i;
        if (okA) {
            EXPECT_NEAR(a, b, 1e-6) << "token " << i;
            ++numbers;
        } else {
            EXPECT_EQ(primal.at(i), dual.at(i));
        }
    }
    // Keeps the comparison from passing on results that hold text tokens alone.
    EXPECT_GT(numbers, 0);

    QSettings fresh(QStringLiteral("Murvex"), QStringLiteral("zelt_QMZ"));
    EXPECT_FLOAT_EQ(fresh.value(QLatin1String(zlKEY_LIGHT_ANGLE)).toFloat(), 135.0f);
    EXPECT_TRUE(fresh.value(QLatin1String(zlKEY_LIGHT_ON)).toBool());
}
