// Rearrangement with the fake model on the middle row of a 5 x 5 grid, every other point at gap
// 0, worked by hand: a fastener closes its own hole to 0, the holes 10 mm away by 1/3 and
// nothing from 15 mm on. The share P(x) counts the 25 points at or above x (4 % each); the
// integral I sums P over [0, x] by trapezoids of x / 5.
#include "arrange_project.h"

#include "arrange/arrange_progress.h"
#include "calc/fixture_terms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct RowOnly : zlArrangeProject {
    explicit RowOnly(const QVector<float>& row)
    {
        ok = openRow(row);
        setGaps(zlMiddleRowGaps(row, 0.0f));
    }
    bool ok = false;
};

TEST(RearrangeByModification, MoveNeedsAllThreeMeasures)
{
    struct Case {
        const char* name;
        QVector<float> row;
        float criterion;
        QVector<int> holes;
        int sweeps;
    };
    const Case cases[] = {
        // x = 0.3. From hole 2 to 1: G 0.6 -> 0.266667 and P 4 -> 0 %, but I grows from
        // 0.06 (54 + 6 + 4 + 4 + 4) = 4.32 to 0.06 (56 + 8 + 4 + 4 + 2) = 4.44, as hole 3 opens to
        // 0.1: undone.
        {"integral grows", {0.6f, 0.0f, 0.0f, 0.1f, 0.1f}, 0.3f, {2}, 1},
        // x = 0.3: G 0.6 -> 0.266667, P 4 -> 0, I 0.06 (52 + 4 + 4 + 4 + 4) = 4.08 ->
        // 0.06 (52 + 4 + 4 + 4 + 2) = 3.96: kept; P = 0 ends the search.
        {"all three improve", {0.6f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.3f, {1}, 1},
        // x = 0.2: G 0.6 -> 0.266667 but P stays 4 %: undone.
        {"percentage equal", {0.6f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.2f, {2}, 1},
        // Minimising the maximum (x = 0.2): 0.3 -> 0 at hole 1, then a second sweep that
        // finds the tie at hole 0 (0 again) no improvement.
        {"sweeps go on below 0.2", {0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, -1.0f, {1}, 2},
        // The same share criterion: no point left at or above 0.2 ends the sweeps.
        {"share 0 ends the sweeps", {0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.2f, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowOnly p(c.row);
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
        zlArrangeOptions o;
        o.radius = 10.5f;
        o.criterion = c.criterion;
        o.installedCount = 1;
        p.scene->collectHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(p.scene->rearrangeByModification(o, result, false), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, c.holes);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        const QString log = p.log();
        EXPECT_EQ(log.count("\r\n Iteration "), c.sweeps);
        EXPECT_TRUE(log.contains("\r\n Fasteners are installed in holes: \r\n " +
                                 QString::number(c.holes[0] + 1) + "\r\n"));
    }
}

TEST(RearrangeByModification, GainOfExactlyTheToleranceIsNoImprovement)
{
    // A fastener in hole 2, hole 0 at g and every other point at 0, x = 0.0001: the move to
    // hole 1 closes hole 0 to 0, so the share drops from 4 % to 0, the integral with it, and
    // the maximum gap from g to 0. With g = 0.0001 the gain is exactly the tolerance: a tie,
    // undone; one float step above it the move is kept.
    struct Case {
        float g;
        QVector<int> holes;
        int percent; // the share logged at the close
    };
    for (const Case& c : {Case{0.0001f, {2}, 4}, Case{std::nextafter(0.0001f, 1.0f), {1}, 0}}) {
        SCOPED_TRACE(c.g);
        RowOnly p({c.g, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.scene->setHoleFilled(2, true));
        zlArrangeOptions o;
        o.radius = 10.5f;
        o.criterion = 0.0001f;
        o.installedCount = 1;
        p.scene->collectHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(p.scene->rearrangeByModification(o, result, false), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(result, c.holes);
        const QString log = p.log();
        const QString last = log.mid(log.lastIndexOf("Arrange: "));
        EXPECT_TRUE(
            last.contains(QString("\r\n    % points where gap >= 0.0001 mm    %1\r\n").arg(c.percent)))
            << last.toStdString();
    }
}

TEST(RearrangeDecreasing, TriesFewerUntilTheFirstMiss)
{
    struct Case {
        const char* name;
        QVector<float> row;
        QVector<int> installed; // in stage order
        float gap;
        QVector<int> holes;
        int tries;
    };
    const Case cases[] = {
        // Without hole 0's fastener the one at 2 moves to 1 (0.3 -> 0); without that one the
        // fastener at 4 leaves hole 0 at 0.3.
        {"stops at the first miss", {0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, {2, 4, 0}, 0.1f, {1, 4}, 2},
        // Bound 0.5: the single fastener at 4 (gap 0.3) still meets it.
        {"down to one fastener", {0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, {2, 4, 0}, 0.5f, {4}, 2},
        // Without hole 4's fastener hole 4 stays at 0.3: the arrangement on entry.
        {"first try misses", {0.3f, 0.0f, 0.0f, 0.0f, 0.3f}, {0, 4}, 0.1f, {0, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowOnly p(c.row);
        ASSERT_TRUE(p.ok);
        for (int h : c.installed)
            ASSERT_TRUE(p.scene->setHoleFilled(h, true));
        zlArrangeOptions o;
        o.radius = 10.5f;
        o.requiredGap = c.gap;
        o.installedCount = c.installed.size();
        p.scene->collectHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(p.scene->rearrangeDecreasing(o, result, false), zlARRANGE_GAP_DONE);
        EXPECT_EQ(result, c.holes);
        EXPECT_TRUE(p.filledHoles().isEmpty());
        const QString log = p.log();
        EXPECT_EQ(log.count("Number of fasteners to try"), c.tries);
        EXPECT_TRUE(log.contains(QString("    %1 fasteners\r\n").arg(c.holes.size())));
    }
}

TEST(RearrangingRuns, StageBackAfterStopOrCloudFailureAndOneUndoAfterSuccess)
{
    // A rivet in hole 2, hole gaps 0.3 0 0 0 0: the rearrangement moves it to hole 1 as a
    // default fastener. Solves: the start 1, the replaced rivet 2, the move 3.
    struct Case {
        const char* name;
        int hookAt;
        bool cloud;
        int code;
    };
    const Case cases[] = {
        {"success", -1, false, zlARRANGE_NUMBER_DONE},
        {"stopped in the second sweep", 3, false, zlARRANGE_STOPPED},
        // One sample, one solve per measure: the folder goes during the first move's solve and
        // the next measure finds no sample.
        {"cloud fails", 3, true, zlARRANGE_CLOUD_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowOnly p({0.3f, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
        const auto before = p.stageTerms();
        const QString folder = p.path("cloud");
        if (c.cloud) {
            ASSERT_TRUE(
                p.writeSample(folder, "s1.bin", zlMiddleRowGaps({0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.0f)));
        }
        p.seam.hookAt = c.hookAt;
        p.seam.hook = [&] {
            if (c.cloud)
                QDir(folder).removeRecursively();
            else
                arrangeStopRequested = true;
        };
        const int code = p.scene->rearrangeByNumber(false, 0, 10.5f, 1, 3, -1.0f, c.cloud, folder);
        arrangeStopRequested = false;
        EXPECT_EQ(code, c.code);
        if (c.code != zlARRANGE_NUMBER_DONE) {
            EXPECT_EQ(p.stack.count(), 0);
            p.expectStageTerms(before);
            EXPECT_EQ(p.filledHoles(), QVector<int>{2});
            continue;
        }
        ASSERT_EQ(p.stack.count(), 1);
        EXPECT_EQ(p.filledHoles(), QVector<int>{1});
        ASSERT_EQ(p.scene->fixtureCount(), 1);
        EXPECT_NE(dynamic_cast<const zlFastenerTerm*>(p.scene->fixture(0)), nullptr);
        p.stack.undo();
        p.expectStageTerms(before);
        EXPECT_EQ(p.filledHoles(), QVector<int>{2});
        p.stack.redo();
        EXPECT_EQ(p.filledHoles(), QVector<int>{1});
    }
}

TEST(RearrangingRuns, EachPhaseReportsAndPushesItsOwnStep)
{
    // Too many to add: 9 is shown, the rivet is still rearranged to hole 1.
    {
        RowOnly p({0.3f, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
        EXPECT_EQ(p.scene->rearrangeByNumber(false, 9, 10.5f, 1, 3, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(p.host.errorLogs, QList<QString>{"Too less empty free positions with apropriate size"});
        EXPECT_EQ(p.stack.count(), 1);
        EXPECT_EQ(p.filledHoles(), QVector<int>{1});
    }
    // One added at hole 0 (0.3) closes everything; the second phase keeps both and replaces
    // the rivet by a default fastener: two steps, the first Undo gives the rivet back.
    {
        RowOnly p({0.3f, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
        EXPECT_EQ(p.scene->rearrangeByNumber(false, 1, 10.5f, 1, 3, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
        EXPECT_EQ(p.stack.count(), 2);
        EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 2}));
        p.stack.undo();
        EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 2}));
        EXPECT_NE(dynamic_cast<const zlRivetTerm*>(p.scene->hole(2)->perforationStructure), nullptr);
        // The second phase put its stage back from copies; the first phase's Undo still takes
        // out the fastener it added.
        p.stack.undo();
        EXPECT_EQ(p.filledHoles(), QVector<int>{2});
        p.stack.redo();
        p.stack.redo();
        EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 2}));
    }
    // By gap: hole 4 lacks its default fastener. Adding checks nothing and places one at hole 0;
    // the second phase then stops at the check.
    {
        RowOnly p({0.3f, 0.0f, 0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
        p.scene->holes[4]->setDefaultFastenerName("Missing");
        EXPECT_EQ(p.scene->rearrangeByGap(false, 0.1f, 10.5f, 1, 3, false, ""),
                  zlARRANGE_NO_DEFAULT_FASTENER);
        EXPECT_EQ(p.host.errorLogs, QList<QString>{"Not enough defaut fasteners"});
        EXPECT_EQ(p.stack.count(), 1);
        EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 2}));
    }
}

TEST(RearrangingRuns, UndoPutsTheReplacedFixturesBackWhereTheyStood)
{
    // Stage: a rivet in hole 4, a probe outside the holes, a rivet in hole 2. The run replaces
    // both rivets by default fasteners and moves the one of hole 2 to hole 1, which closes the
    // gap 0.3 of hole 0 (1/3 at 10 mm); hole 4 is 20 mm and more from every gap and stays.
    RowOnly p({0.3f, 0.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(zlInstallRivet(*p.scene, 4));
    zlProbeTerm probe;
    probe.name = QStringLiteral("P");
    probe.pivotPosition = zlV3d(60.0f, 60.0f, 0.0f);
    ASSERT_TRUE(p.scene->addFixture(probe));
    ASSERT_TRUE(zlInstallRivet(*p.scene, 2));
    const auto before = p.stageTerms();
    ASSERT_EQ(p.scene->rearrangeByNumber(false, 0, 10.5f, 1, 3, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
    ASSERT_EQ(p.stack.count(), 1);
    EXPECT_EQ(p.stack.text(0), QStringLiteral("Rearrange fasteners"));
    EXPECT_EQ(p.filledHoles(), (QVector<int>{1, 4}));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        p.stack.undo();
        p.expectStageTerms(before);
        EXPECT_EQ(p.filledHoles(), (QVector<int>{2, 4}));
        EXPECT_EQ(p.scene->hole(4)->perforationStructure, p.scene->fixture(0));
        EXPECT_EQ(p.scene->hole(2)->perforationStructure, p.scene->fixture(2));
        p.stack.redo();
        EXPECT_EQ(p.filledHoles(), (QVector<int>{1, 4}));
        ASSERT_EQ(p.scene->fixtureCount(), 3);
        EXPECT_EQ(p.scene->fixture(0)->type, zlTermProbe);
    }
}

} // namespace
