// The iterative arrangement by number with the fake model, worked by hand on the middle row of
// a 5 x 5 grid with hole gaps 0.5 0.1 0.6 0.1 0.1: step 0 puts one fastener at hole 2 (largest
// gap) and leaves hole 0 at 0.5; moving it to hole 1 closes hole 0 to 0.5 - 1/3 and hole 2 to
// 0.6 - 1/3, the largest gap 0.2667; hole 3 leaves hole 0 at 0.5 again.
#include "arrange_project.h"

#include "arrange/arrange_progress.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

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
        // Until an iteration without a move: the trial 0 from 1; the second baseline (at 1) and
        // the trial 2 (the placement of step 0) were computed before.
        {"until local optimum", 4, 0, 10.5f, {1}, 5, "max gap    0.266667"},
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

// The arrangement of one fastener over a row of hole gaps, radius 10.5 mm.
struct OneFastener : zlArrangeProject {
    explicit OneFastener(const QVector<float>& row) { ok = openRow(row); }
    int run(int algorithm, int iterations, float criterion, QVector<int>& result)
    {
        zlArrangeOptions o;
        o.algorithm = algorithm;
        o.iterations = iterations;
        o.radius = 10.5f;
        o.newCount = 1;
        o.criterion = criterion;
        scene->collectEmptyHoles(o, false);
        return scene->arrangeFastenersByNumber(o, result, false);
    }
    bool ok = false;
};

TEST(ArrangeByNumber, GainOfAtMostTheToleranceIsNotTaken)
{
    // Hole 4 lies 20 mm and more from holes 1 and 2: after the move from 2 to 1 its gap v is the
    // largest, and the gain is 0.5 - v in single precision. edge is the smallest v whose gain
    // is at most 0.0001.
    float edge = 0.5f - 0.0001f;
    while (0.5f - edge > 0.0001f)
        edge = std::nextafter(edge, 1.0f);
    while (0.5f - std::nextafter(edge, 0.0f) <= 0.0001f)
        edge = std::nextafter(edge, 0.0f);
    struct Case {
        float v;
        QVector<int> holes;
    };
    const Case cases[] = {{edge, {2}}, {std::nextafter(edge, 0.0f), {1}}, {0.4f, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        OneFastener p({0.5f, 0.1f, 0.6f, 0.1f, c.v});
        ASSERT_TRUE(p.ok);
        QVector<int> result;
        EXPECT_EQ(p.run(2, 1, -1.0f, result), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, c.holes);
        EXPECT_EQ(p.seam.solves, 4); // start, step 0, the trials at 1 and 3
    }
    // Every other point at 0, hole gaps g 0 0.3 0 0: step 0 fills hole 2 and leaves g at hole 0;
    // the move to hole 1 closes both to 0, a gain of g. At g = 0.0001 it is exactly the
    // tolerance and not taken; one float step above it is.
    for (const Case& c : {Case{0.0001f, {2}}, Case{std::nextafter(0.0001f, 1.0f), {1}}}) {
        SCOPED_TRACE(c.v);
        const QVector<float> row{c.v, 0.0f, 0.3f, 0.0f, 0.0f};
        OneFastener p(row);
        ASSERT_TRUE(p.ok);
        p.setGaps(zlMiddleRowGaps(row, 0.0f));
        QVector<int> result;
        EXPECT_EQ(p.run(2, 1, -1.0f, result), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, c.holes);
    }
}

TEST(ArrangeByNumber, ThresholdAboveEveryGapAndStopDuringStepZero)
{
    // No point at or above 0.7 after step 0: no iterative phase.
    {
        OneFastener p({0.5f, 0.1f, 0.6f, 0.1f, 0.1f});
        ASSERT_TRUE(p.ok);
        QVector<int> result;
        EXPECT_EQ(p.run(2, 3, 0.7f, result), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, QVector<int>{2});
        EXPECT_EQ(p.seam.solves, 2);
        EXPECT_FALSE(p.log().contains("Iterative arrangement by number"));
    }
    // Stop pressed during step 0's computation: seen at the first neighbour trial, or never
    // with algorithm 0.
    struct Case {
        int algorithm;
        int code;
    };
    for (const Case& c : {Case{0, zlARRANGE_NUMBER_DONE}, Case{2, zlARRANGE_STOPPED}}) {
        SCOPED_TRACE(c.algorithm);
        OneFastener p({0.5f, 0.1f, 0.6f, 0.1f, 0.1f});
        ASSERT_TRUE(p.ok);
        p.seam.hookAt = 2;
        p.seam.hook = [] { arrangeStopRequested = true; };
        QVector<int> result;
        const int code = p.run(c.algorithm, 3, -1.0f, result);
        arrangeStopRequested = false;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result, QVector<int>{2});
        EXPECT_EQ(p.seam.solves, 2);
    }
}

TEST(ArrangeByNumber, LogOfARun)
{
    OneFastener p({0.5f, 0.1f, 0.6f, 0.1f, 0.1f});
    ASSERT_TRUE(p.ok);
    QVector<int> result;
    ASSERT_EQ(p.run(2, 1, -1.0f, result), zlARRANGE_NUMBER_DONE);
    QString log = p.log();
    log = log.mid(log.indexOf("Arrange: \r\n\r\n---- Arrange fasteners by number"));
    log.replace(QRegularExpression("elapsed time    [0-9]+(\\.[0-9]+)?(e[-+][0-9]+)? sec"),
                "elapsed time    T sec");
    // Positions count from 1 in the list of valid holes: hole 2 is 3, hole 1 is 2.
    EXPECT_EQ(log.toStdString(), "Arrange: \r\n\r\n---- Arrange fasteners by number ==> \r\n"
                                 "  number of valid holes  = 5\r\n  number of new elements = 1\r\n\r\n"
                                 "Arrange: \r\n   initial max gap  = 0.6\r\n\r\n"
                                 "Arrange: \r\n Step 0 - Initial positioning \r\n\r\n"
                                 "Arrange: \r\n   elapsed time    T sec\r\n   max gap    0.5\r\n\r\n"
                                 " Fasteners are installed in holes: \r\n 3\r\n\r\n"
                                 "Arrange: \r\n Iterative arrangement by number \r\n\r\n"
                                 "Arrange: \r\n Iteration 1 by number is complete \r\n\r\n"
                                 "    elapsed time    T sec\r\n    max gap    0.266667\r\n\r\n"
                                 " Fasteners are installed in holes: \r\n 2\r\n\r\n"
                                 "Arrange: \r\n Auto arrangement by number is complete \r\n\r\n"
                                 "    elapsed time    T sec\r\n    max gap    0.266667\r\n\r\n"
                                 " Fasteners are installed in holes: \r\n 2\r\n\r\n");
}

} // namespace
