// The iterative arrangement by number with the fake model, worked by hand on the middle row of
// a 5 x 5 grid with hole gaps 0.5 0.1 0.6 0.1 0.1: step 0 puts one fastener at hole 2 (largest
// gap) and leaves hole 0 at 0.5; moving it to hole 1 closes hole 0 to 0.5 - 1/3 and hole 2 to
// 0.6 - 1/3, the largest gap 0.2667; hole 3 leaves hole 0 at 0.5 again.
#include "arrange_project.h"

#include <gtest/gtest.h>

namespace
{

TEST(ArrangeByNumber, IterativePhaseMovesByAlgorithmAndRadius)
{
    struct Case {
        const char* name;
        int algorithm;
        int iterations;
        float radius;
        QVector<int> holes;
        int solves;
        const char* logged; // the largest gap of the log's last entry
    };
    const Case cases[] = {
        // The start and one computation after the fastener.
        {"step 0 only", 0, 3, 10.5f, {2}, 2, "max gap    0.5"},
        // Then moves to 1 (better, kept) and from 1 to 3 (worse, moved back).
        {"one iteration, constant radius", 2, 1, 10.5f, {1}, 4, "max gap    0.266667"},
        // No hole within 5 mm: no move, the phase ends.
        {"radius below every distance", 2, 3, 5.0f, {2}, 2, "max gap    0.5"},
        // Until an iteration without a move: the second baseline and the trials 0 and 2 from 1.
        {"until local optimum", 4, 0, 10.5f, {1}, 7, "max gap    0.266667"},
        // No iteration without an iteration count, except with algorithm 4.
        {"no iterations", 2, 0, 10.5f, {2}, 2, "max gap    0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
        zlArrangeOptions o;
        o.algorithm = c.algorithm;
        o.iterations = c.iterations;
        o.radius = c.radius;
        o.newCount = 1;
        p.scene->collectEmptyHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(p.scene->arrangeFastenersByNumber(o, result, false), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, c.holes);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        const QString log = p.log();
        const QString last = log.mid(log.lastIndexOf("Arrange: "));
        EXPECT_TRUE(last.startsWith("Arrange: \r\n Auto arrangement by number is complete \r\n"));
        EXPECT_TRUE(last.contains(c.logged)) << last.toStdString();
        EXPECT_TRUE(
            last.contains(QString("Fasteners are installed in holes: \r\n %1\r\n").arg(c.holes.first() + 1)));
    }
}

TEST(ArrangeByNumber, PercentageModeAndNoFastener)
{
    // Threshold 0.4: after step 0 only hole 0 (0.5) is at or above it, 1 point of 25 (4 %); the
    // move to hole 1 takes it below, the share drops to 0 and the search ends there.
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow({0.5f, 0.1f, 0.6f, 0.1f, 0.1f}));
    zlArrangeOptions o;
    o.algorithm = 2;
    o.iterations = 5;
    o.radius = 10.5f;
    o.newCount = 1;
    o.criterion = 0.4f;
    p.scene->collectEmptyHoles(o, false);
    QVector<int> result;
    EXPECT_EQ(p.scene->arrangeFastenersByNumber(o, result, false), zlARRANGE_NUMBER_DONE);
    EXPECT_EQ(result, QVector<int>{1});
    EXPECT_EQ(p.seam.solves, 3);
    EXPECT_TRUE(p.log().contains("% points where gap >= 0.4 mm    4\r\n"));
    EXPECT_TRUE(p.log().contains("% points where gap >= 0.4 mm    0\r\n"));

    o.newCount = 0;
    result = {7};
    EXPECT_EQ(p.scene->arrangeFastenersByNumber(o, result, false), zlARRANGE_NUMBER_DONE);
    EXPECT_TRUE(result.isEmpty());
}

} // namespace
