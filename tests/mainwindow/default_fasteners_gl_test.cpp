// The window's answer to the lower layers' call for default fasteners in an interactive run (a
// real display, the batch flag cleared): the default-fastener dialog, then true once it ended.
#include "calc/fixture_terms.h"
#include "examples/example_project.h"
#include "foundation/host.h"
#include "mainwindow/win_main.h"
#include "scene/net_scene.h"

#include "modal_driver.h"
#include "window_fixture.h"
#include "window_system.h"

#include <gtest/gtest.h>

namespace
{

class DefaultFastenersGl : public zlWindowTest
{
  protected:
    void SetUp() override
    {
        ZL_SKIP_WITHOUT_WINDOW_SYSTEM();
        zlWindowTest::SetUp();
    }

    void TearDown() override
    {
        qputenv("ZELT_BATCH", "1");
        zlWindowTest::TearDown();
    }
};

TEST_F(DefaultFastenersGl, HostCallRunsTheDialogInAnInteractiveRun)
{
    ASSERT_TRUE(loadExampleWindow(zlExampleOptions()));
    zlNetScene* s = window->scene();
    ASSERT_TRUE(s);
    // a 4.0 mm hole without a default fastener: the table stays incomplete
    s->hole(0)->size = 4.0f;
    s->buildDefaultFastenerTable();
    ASSERT_FALSE(s->checkDefaultFastenerTable());

    qunsetenv("ZELT_BATCH");
    ASSERT_FALSE(zlIsBatchRun());
    zlModalDriver driver;
    driver.click("Finish");
    // true once the dialog has ended: the callers check the table again
    EXPECT_TRUE(window->assignDefaultFasteners());
    EXPECT_EQ(driver.seenTitles, QStringList{"Default fasterens"});
    EXPECT_FALSE(s->checkDefaultFastenerTable());
}

} // namespace
