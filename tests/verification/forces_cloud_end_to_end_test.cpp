// Forces over a cloud of gap samples with the real driver on a generated project with installed
// fasteners: the run reads no factor file, and its tables equal those of the rotated kernel.
#include "../calc/driver_project.h"
#include "factor_files_away.h"

#include "foundation/outside_path.h"
#include "solvers/range_space_solve.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

struct CloudRun {
    bool ok = false;
    QByteArray info;
    QByteArray table;
};

CloudRun forcesOverCloud(zlDriverProject& p, const QString& cloud, const QString& name)
{
    CloudRun run;
    const QString results = p.path(name);
    run.ok = p.scene->calculateForcesForCloud(nullptr, cloud, zlChosenOnCommandLine(results), 0.05f);
    const QString info = p.path("gaps_TEST/_forces_INFO.txt");
    run.info = zlReadFileBytes(info);
    QFile::remove(info);
    run.table = zlReadFileBytes(results + ".txt");
    return run;
}

TEST(ForcesForCloudEndToEnd, ReadsNoFactorFileAndMatchesTheRotatedKernel)
{
    zlDriverProject p;
    zlExampleOptions o;
    o.gridSize = 7;
    ASSERT_TRUE(p.open(o));
    zlNetScene& scene = *p.scene;
    ASSERT_GT(scene.fixtureCount(), 1);

    // Three samples: the project's gaps scaled.
    const QString cloud = p.path("cloud");
    ASSERT_TRUE(QDir().mkpath(cloud));
    zlGapSample own;
    scene.initialGaps(own);
    for (float scale : {0.6f, 1.0f, 1.7f}) {
        zlGapSample sample = own;
        for (QVector<float>& point : sample)
            for (float& g : point)
                g *= scale;
        scene.setInitialGaps(sample);
        ASSERT_TRUE(
            scene.saveRandomGapToBinFile(zlOutsidePath(cloud + QStringLiteral("/s%1.bin").arg(scale)), true));
    }
    scene.setInitialGaps(own);

    // The factors of the open are in their files only; without the files a solve that needed
    // them would find none.
    zlQuadraticProblem& primal = *p.problem(0, 0, false, 0);
    zlFactorFilesAway away({&primal});
    ASSERT_TRUE(away.moved());
    const CloudRun range = forcesOverCloud(p, cloud, "range");
    EXPECT_TRUE(away.stillAway());
    ASSERT_TRUE(away.restore());
    ASSERT_TRUE(range.ok);
    EXPECT_EQ(range.info.count(".bin  "), 3) << range.info.toStdString();
    EXPECT_FALSE(p.log().contains("were not computed"));

    zlAllowRangeSpace(false);
    const CloudRun rotated = forcesOverCloud(p, cloud, "rotated");
    zlAllowRangeSpace(true);
    ASSERT_TRUE(rotated.ok);
    EXPECT_EQ(range.info, rotated.info);
    EXPECT_EQ(range.table, rotated.table);
    EXPECT_TRUE(p.host.messages.size() == 2) << p.host.messages.size();
}

} // namespace
