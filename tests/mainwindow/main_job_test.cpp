// The main job on the tiny example (3 x 3 nodes per plate, K = 100 I, gap 0.5, empty holes at grid
// nodes 0, 4 and 8): tables before and after the hole list "0 2" is installed, compared byte for
// byte with the tables that golden/make_main_job_tables.py works out in closed form.
#include "example_scene.h"
#include "qt_print.h"

#include "calc/calc_net_set.h"
#include "mainwindow/fastening_actions.h"
#include "mainwindow/result_tables.h"

#include <gtest/gtest.h>

#include <QDir>

namespace
{

zlExampleOptions mainJobOptions()
{
    zlExampleOptions o;
    o.gridSize = 3;
    o.tiny = true;
    o.installFasteners = false;
    o.holeNodes = {0, 4, 8};
    return o;
}

QByteArray golden(const QString& name)
{
    return zlReadFileBytes(QStringLiteral(ZELT_GOLDEN_DIR "/") + name);
}

const char* const kTables[] = {"before.dat", "before_allGaps.dat", "before_allNodes.dat",
                               "after.dat",  "after_allGaps.dat",  "after_allNodes.dat"};

} // namespace

// The scene road without the window: compute, save, install the list (each fastener followed by a
// computation), save again.
TEST(MainJob, SceneTablesEqualTheClosedForm)
{
    zlExampleScene p;
    ASSERT_TRUE(p.open(mainJobOptions()));
    zlNetScene& s = *p.scene;
    ASSERT_TRUE(s.netSet->computeAndSave());
    ASSERT_TRUE(zlSaveResultTables(s, p.path("before.dat")));

    zlWriteFileBytes(p.path("holes.slv"), "0 2");
    p.host.calculateResults << true << true;
    ASSERT_EQ(zlLoadFasteningFile(s, p.path("holes.slv")), zlFASTENING_LOADED);
    EXPECT_EQ(p.host.calculateCalls, 2);
    ASSERT_TRUE(s.netSet->computeAndSave());
    ASSERT_TRUE(zlSaveResultTables(s, p.path("after.dat")));

    for (const char* name : kTables) {
        const QByteArray expected = golden(name);
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(zlReadFileBytes(p.path(name)).toStdString(), expected.toStdString()) << name;
    }
}
