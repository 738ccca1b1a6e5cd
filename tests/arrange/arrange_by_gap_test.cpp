// The arrangement by gap with the fake model on the middle row of a 5 x 5 grid, worked by hand:
// a fastener closes its own hole to 0, the holes 10 mm away by 1/3 and nothing from 15 mm on;
// the other points stay at 0.05 (the rows 20 mm away from every hole). With hole gaps
// 0.5 0.1 0.6 0.1 0.1 and a bound of 0.3 the greedy rule takes hole 2 (the largest maximum gap
// is then 0.5 at hole 0) and hole 0 (0.1 left at hole 4); one fastener in hole 1 alone leaves
// 0.6 - 1/3 = 0.266667 at hole 2, which the decrease phase finds by moving the fastener.
#include "arrange_project.h"

#include "arrange/arrange_progress.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const QVector<float> kRow = {0.5f, 0.1f, 0.6f, 0.1f, 0.1f};

TEST(ArrangeByGap, GreedyAndDecreasePhases)
{
    struct Case {
        const char* name;
        int algorithm;
        float radius;
        bool stop; // Stop pressed before the run
        QVector<int> holes;
        int solves;
        const char* closing; // the log's last entry
    };
    const char* twoFasteners = "    2 fasteners installed\r\n    max gap    0.1\r\n";
    const Case cases[] = {
        // The start, all holes filled, the computation that chooses the first hole, then one
        // computation after each fastener (it chooses the next hole too).
        {"greedy only", 0, 10.5f, false, {0, 2}, 2 + 1 + 2, twoFasteners},
        // The try with one fastener: its start, hole 2, the move to 1 that meets the bound.
        {"one fastener fewer meets the bound",
         1,
         10.5f,
         false,
         {1},
         5 + 3,
         "    1 fasteners installed\r\n    max gap    0.266667\r\n"},
        // No neighbour within 5 mm: the single fastener stays at 2 (0.5), the bound is missed.
        {"decrease step misses the bound", 3, 5.0f, false, {0, 2}, 5 + 2, twoFasteners},
        // Not polled in the greedy phase; the try ends at its first neighbour trial with 5.
        {"decrease step stopped", 2, 10.5f, true, {0, 2}, 5 + 2, twoFasteners},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow(kRow));
        zlArrangeOptions o;
        o.algorithm = c.algorithm;
        o.iterations = 3;
        o.radius = c.radius;
        o.requiredGap = 0.3f;
        p.scene->collectEmptyHoles(o, false);
        QVector<int> result;
        arrangeStopRequested = c.stop;
        const int code = p.scene->arrangeFastenersByGap(o, result);
        arrangeStopRequested = false;
        EXPECT_EQ(code, zlARRANGE_GAP_DONE);
        EXPECT_EQ(result, c.holes);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        const QString log = p.log();
        EXPECT_TRUE(log.contains("Arrange: \r\n\r\n---- Arrange fasteners by gap ==> \r\n"
                                 "  number of valid holes  = 5\r\n"
                                 "  required gap          <= 0.3\r\n"
                                 "  initial max gap        = 0.6\r\n"));
        EXPECT_TRUE(log.contains("Arrange: \r\n  Gap with all fasteners    = 0.05\r\n"));
        EXPECT_TRUE(log.contains("Arrange: \r\n   max gap                     0.1\r\n"
                                 "   number of added fasteners   2\r\n"));
        EXPECT_EQ(log.contains("Number fasteners to try  = 1"), c.algorithm > 0);
        const QString last = log.mid(log.lastIndexOf("Arrange: "));
        EXPECT_TRUE(last.startsWith("Arrange: \r\n\r\nAuto arrangement by gap is complete\r\n\r\n"
                                    "    elapsed time    "));
        EXPECT_TRUE(last.contains(QString(" sec\r\n") + c.closing)) << last.toStdString();
    }
}

TEST(ArrangeByGap, RunsThatPlaceNothing)
{
    const float atBound = 0.3f + 0.0001f;
    struct Case {
        const char* name;
        float holeGap; // hole 2's gap, the largest
        float required;
        bool missingDefault;
        int code;
        int solves;
        float maxGap; // the scene's maximum gap afterwards
    };
    const Case cases[] = {
        {"a default fastener missing", 0.6f, 0.3f, true, zlARRANGE_NO_DEFAULT_FASTENER, 0, 0.0f},
        {"gap exactly at the bound", atBound, 0.3f, false, zlARRANGE_GAP_ALREADY_MET, 1, atBound},
        // Every hole filled still leaves 0.05 on the outer rows.
        {"bound below the all-filled gap", 0.6f, 0.04f, false, zlARRANGE_GAP_UNREACHABLE, 2, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.1f, 0.1f, c.holeGap, 0.1f, 0.1f}));
        if (c.missingDefault)
            p.scene->holes[2]->setDefaultFastenerName("Missing");
        zlArrangeOptions o;
        o.algorithm = 1;
        o.radius = 10.5f;
        o.requiredGap = c.required;
        p.scene->collectEmptyHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(p.scene->arrangeFastenersByGap(o, result), c.code);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_TRUE(p.filledHoles().isEmpty());
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_TRUE(result.isEmpty());
        if (c.code == zlARRANGE_NO_DEFAULT_FASTENER)
            EXPECT_FALSE(p.log().contains("Arrange"));
        else
            EXPECT_EQ(p.scene->maxComputedGap, c.maxGap);
    }

    // Just above the bound the run goes on.
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow({0.1f, 0.1f, std::nextafter(atBound, 1.0f), 0.1f, 0.1f}));
    zlArrangeOptions o;
    o.requiredGap = 0.3f;
    p.scene->collectEmptyHoles(o, false);
    QVector<int> result;
    EXPECT_EQ(p.scene->arrangeFastenersByGap(o, result), zlARRANGE_GAP_DONE);
    EXPECT_EQ(result, QVector<int>{2});
}

TEST(ArrangeByGap, RunShowsUnreachableGapAndPushesTheResult)
{
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow(kRow));
    EXPECT_EQ(p.scene->arrangeByGap(false, 0.04f, 10.5f, 1, 3, false, ""), zlARRANGE_GAP_UNREACHABLE);
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_TRUE(p.host.messages.first().text.endsWith("minimum possible gap is 0.05"));
    EXPECT_EQ(p.stack.count(), 0);

    EXPECT_EQ(p.scene->arrangeByGap(false, 0.3f, 10.5f, 1, 3, false, ""), zlARRANGE_GAP_DONE);
    ASSERT_EQ(p.stack.count(), 1);
    EXPECT_EQ(p.filledHoles(), QVector<int>{1});
}

} // namespace
