// Gap samples and the statistics over computed gaps on the tiny generated project with the real
// driver: a sample read back bit for bit, and after Calculate the share of points at a gap, the
// largest-gap test and the class histogram against the run's own gap file.
#include "driver_project.h"
#include "foundation/outside_path.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace
{

TEST(GapSampleRun, TinyProjectSampleAndStatistics)
{
    zlDriverProject p;
    zlExampleOptions o;
    o.gridSize = 2;
    o.tiny = true;
    ASSERT_TRUE(p.open(o));
    zlNetScene& scene = *p.scene;

    zlGapSample sample;
    scene.initialGaps(sample);
    ASSERT_EQ(sample.size(), 4);
    const QString file = p.path("sample.bin");
    ASSERT_TRUE(scene.saveRandomGapToBinFile(zlOutsidePath(file), true));
    scene.setInitialGaps({{9.0f}, {9.0f}, {9.0f}, {9.0f}});
    ASSERT_TRUE(scene.readGapFile(zlOutsidePath(file), false));
    zlGapSample back;
    scene.initialGaps(back);
    ASSERT_EQ(back.size(), sample.size());
    for (int c = 0; c < sample.size(); ++c) {
        ASSERT_EQ(back[c].size(), sample[c].size());
        EXPECT_EQ(
            std::memcmp(back[c].constData(), sample[c].constData(), sizeof(float) * size_t(back[c].size())),
            0);
    }

    ASSERT_TRUE(scene.netSet->computeAndSave());
    // Gaps 0, 0.5, 0.5, 0.5 (the fastener closes the first point).
    EXPECT_EQ(scene.percentPointsWithGapAtLeast(0.5f), 75.0f);
    EXPECT_TRUE(scene.maxGapNotAbove(0.5f));
    EXPECT_FALSE(scene.maxGapNotAbove(0.49f));

    QVector<float> gaps;
    scene.netSet->baseNet->collectGaps(gaps, -5);
    QVector<int> counts;
    EXPECT_EQ(scene.gapHistogram(gaps, counts, 2.0f), 4);

    // The same counts from the gap file's last column, each class found by a binary search.
    const QStringList lines =
        QString::fromLatin1(zlReadFileBytes(p.path("calc_gap/calc0_net0.dat"))).split(QStringLiteral("\r\n"));
    QVector<int> expected(scene.gapClassBounds.size() + 1, 0);
    int rows = 0;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() != 9)
            continue;
        const float v = fields.last().toFloat();
        const auto* b = scene.gapClassBounds.constData();
        ++expected[int(std::lower_bound(b, b + scene.gapClassBounds.size(), v) - b)];
        ++rows;
    }
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(counts, expected);
}

} // namespace
