// The verification of fastener sets on a generated project with the real driver: its table
// lines against the shares recounted sample by sample from a fresh computation.
#include "calc/calc_net.h"
#include "calc/calc_net_set.h"
#include "examples/example_project.h"
#include "foundation/log.h"
#include "foundation/outside_path.h"
#include "scene/net_scene.h"
#include "scripted_host.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(VerifyProject, TableLinesEqualSharesRecountedPerSample)
{
    QTemporaryDir dir;
    zlScriptedHost host;
    host.folder = dir.path();
    host.temp = dir.path();
    zlExampleOptions options;
    options.gridSize = 6;
    options.partNames = QStringList{"wing_cwb", "triform_buttstrap"};
    ASSERT_TRUE(zlWriteExampleProject(options, dir.path()));
    zlNetScene scene;
    ASSERT_EQ(scene.openProject(zlExampleProjectPath(options, dir.path())), 0);
    ASSERT_TRUE(scene.loadLibrary(zlExampleProjectPath(options, dir.path())));
    ASSERT_GT(scene.fixtureCount(), 0);
    QDir().mkpath(dir.filePath("gaps_TEST"));

    // Five samples: the project's gaps scaled by 0.2, 0.6, 1.0, 1.4 and 1.8.
    const QString cloud = dir.filePath("cloud");
    QDir().mkpath(cloud);
    zlGapSample base;
    scene.initialGaps(base);
    QStringList names;
    for (int s = 0; s < 5; ++s) {
        zlGapSample sample = base;
        for (QVector<float>& record : sample)
            for (float& g : record)
                g *= 0.2f + 0.4f * s;
        scene.setInitialGaps(sample);
        names << QString("s%1.bin").arg(s);
        ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/" + names.last()), true));
    }
    scene.setInitialGaps(base);

    ASSERT_TRUE(scene.verifyArrangementFolder(zlChosenOnCommandLine(cloud), 0, false));
    zlGapSample after;
    scene.initialGaps(after);
    EXPECT_EQ(after, base);

    // The recount: per sample the active net computed afresh, its gaps collected, and per bound
    // the number at or below it.
    const QVector<float>& bounds = scene.gapClassBounds;
    QVector<long> atOrBelow(bounds.size(), 0);
    long total = 0;
    for (const QString& name : names) {
        ASSERT_TRUE(scene.readGapFile(zlOutsidePath(cloud + "/" + name), false));
        scene.netSet->computeActive();
        QVector<float> gaps;
        scene.netSet->activeNet()->collectGaps(gaps, -1);
        ASSERT_FALSE(gaps.isEmpty());
        total += gaps.size();
        for (float g : gaps)
            for (int k = 0; k < bounds.size(); ++k)
                atOrBelow[k] += g <= bounds.at(k) ? 1 : 0;
    }
    QString shares;
    for (int k = 0; k < bounds.size(); ++k)
        shares += "    " + QString::number(atOrBelow[k] * 100.0 / total, 'f', 2);
    const QString table = QString::fromLatin1(zlReadFileBytes(dir.filePath("gaps_TEST/__verify_TABLE.txt")));
    const QString numFast = "numFast = " + QString::number(scene.fixtureCount()) + "\r\n";
    ASSERT_TRUE(table.contains(numFast));
    const QStringList lines =
        table.mid(table.indexOf(numFast) + numFast.size()).split("\r\n", Qt::SkipEmptyParts);
    // Both parts carry every kind: the four groups take every pair, as all slots do.
    const QStringList labels = {"All_slots   ", "wing/triform", "wing/buttstrap", "cwb/triform",
                                "cwb/buttstrap"};
    ASSERT_EQ(lines.size(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(lines[i], "      " + labels[i] + shares);
    EXPECT_EQ(QString::fromLatin1(zlReadFileBytes(dir.filePath("gaps_TEST/__verify_INFO.txt")))
                  .count(" All_slots N = "),
              5);
}

} // namespace
