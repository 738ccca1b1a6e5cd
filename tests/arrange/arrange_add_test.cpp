// Adding fasteners to an installed one, with the fake model on the middle row of a 5 x 5 grid,
// worked by hand: hole gaps 0.3 0.5 0.2 0.5 0.1 and a fastener already in hole 4, which closes
// hole 3 (10 mm away) by 1/3 to 0.166667. The valid holes are 0 to 3; the first new fastener
// goes to hole 1 (0.5) and closes holes 0 and 2 to 0, the second to hole 3; every point is then
// at most 0.05, the rows 20 mm away from all holes.
#include "arrange_project.h"

#include "arrange/arrange_progress.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

TEST(ArrangeAdd, CodesResultsAndSolves)
{
    using Run = std::function<int(zlNetScene&, zlArrangeOptions&, QVector<int>&)>;
    const Run byNumber = [](zlNetScene& s, zlArrangeOptions& o, QVector<int>& r) {
        return s.addFastenersByNumber(o, r);
    };
    const Run byGap = [](zlNetScene& s, zlArrangeOptions& o, QVector<int>& r) {
        return s.addFastenersByGap(o, r);
    };
    struct Case {
        const char* name;
        Run run;
        int count;
        float gap;
        int stopAtSolve; // Stop pressed during this solve; -1: never
        int code;
        QVector<int> holes;
        int solves;
    };
    const Case cases[] = {
        // The start and one computation after each fastener.
        {"one by number", byNumber, 1, 0.0f, -1, zlARRANGE_ADD_DONE, {1}, 2},
        {"two by number", byNumber, 2, 0.0f, -1, zlARRANGE_ADD_DONE, {1, 3}, 3},
        {"more than the valid holes", byNumber, 5, 0.0f, -1, zlARRANGE_ADD_TOO_FEW_HOLES, {}, 0},
        // Stop during the first fastener's computation is seen before the second.
        {"stopped by number", byNumber, 2, 0.0f, 2, zlARRANGE_ADD_STOPPED, {1}, 2},
        // The start, all filled (0.05), the computation that chooses the first hole, then one
        // after each fastener (it chooses the next hole too): hole 1 leaves 0.166667 <= 0.2.
        {"by gap", byGap, 0, 0.2f, -1, zlARRANGE_ADD_DONE, {1}, 4},
        {"by gap, two fasteners", byGap, 0, 0.1f, -1, zlARRANGE_ADD_DONE, {1, 3}, 5},
        {"gap already met", byGap, 0, 0.5f, -1, zlARRANGE_ADD_GAP_ALREADY_MET, {}, 1},
        {"below the all-filled gap", byGap, 0, 0.04f, -1, zlARRANGE_ADD_GAP_UNREACHABLE, {}, 2},
        {"stopped by gap", byGap, 0, 0.1f, 4, zlARRANGE_ADD_STOPPED, {1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.3f, 0.5f, 0.2f, 0.5f, 0.1f}));
        ASSERT_TRUE(p.scene->setHoleFilled(4, true));
        const zlThroughConnectionTerm* installed = p.scene->fixture(0);
        zlArrangeOptions o;
        o.newCount = c.count;
        o.requiredGap = c.gap;
        o.installedCount = p.scene->fixtureCount();
        p.scene->collectEmptyHoles(o, false);
        p.seam.hookAt = c.stopAtSolve;
        p.seam.hook = [] { arrangeStopRequested = true; };
        QVector<int> result;
        const int code = c.run(*p.scene, o, result);
        arrangeStopRequested = false;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result, c.holes);
        EXPECT_EQ(p.seam.solves, c.solves);
        // The earlier fixture stays where it was, the only term.
        EXPECT_EQ(p.filledHoles(), QVector<int>{4});
        EXPECT_EQ(p.scene->fixtureCount(), 1);
        EXPECT_EQ(p.scene->fixture(0), installed);
    }
}

TEST(ArrangeAdd, LogsOfBothForms)
{
    zlArrangeProject p;
    ASSERT_TRUE(p.openRow({0.3f, 0.5f, 0.2f, 0.5f, 0.1f}));
    ASSERT_TRUE(p.scene->setHoleFilled(4, true));
    zlArrangeOptions o;
    o.newCount = 2;
    o.installedCount = 1;
    p.scene->collectEmptyHoles(o, false);
    QVector<int> result;
    ASSERT_EQ(p.scene->addFastenersByNumber(o, result), zlARRANGE_ADD_DONE);
    QString log = p.log();
    EXPECT_TRUE(log.contains("Arrange: \r\n\r\n---- Automatically add new fasteners ==> \r\n"
                             "  number of valid holes  = 4\r\n  number of new elements = 2\r\n\r\n"
                             "Arrange: \r\n   initial max gap  = 0.5\r\n\r\n"
                             "Arrange: \r\n Initial positioning - start \r\n\r\n"
                             "Arrange: \r\n Initial positioning - complete \r\n\r\n   elapsed time    "));
    EXPECT_TRUE(
        log.contains(" sec\r\n   max gap    0.05\r\n\r\n Fasteners are installed in holes: \r\n 2 4\r\n"));

    QFile::remove(zlProgramLog().fileName());
    o.requiredGap = 0.2f;
    ASSERT_EQ(p.scene->addFastenersByGap(o, result), zlARRANGE_ADD_DONE);
    log = p.log();
    EXPECT_TRUE(log.contains("Arrange: \r\n\r\n---- Automatically add new fasteners ==> \r\n"
                             "  number of valid holes  = 4\r\n  required gap          <= 0.2\r\n"
                             "  initial max gap        = 0.5\r\n\r\n"
                             "Arrange: \r\n  Gap with all fasteners    = 0.05\r\n\r\n"
                             "Arrange: \r\n Initial positioning - start \r\n"
                             "Arrange: \r\n Initial positioning - complete \r\n\r\n   elapsed time    "));
    EXPECT_TRUE(
        log.contains(" sec\r\n"
                     "   max gap                     0.166667\r\n   number of added fasteners   1\r\n\r\n"
                     "Arrange: \r\n Fasteners are installed in holes: \r\n 2\r\n"));
}

TEST(ArrangeAdd, CloudFolderWithoutSamples)
{
    for (bool byGap : {false, true}) {
        SCOPED_TRACE(byGap);
        zlArrangeProject p;
        ASSERT_TRUE(p.openRow({0.3f, 0.5f, 0.2f, 0.5f, 0.1f}));
        const QString folder = p.path("empty");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(folder + "/gaps.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        zlArrangeOptions o;
        o.newCount = 1;
        o.requiredGap = 0.2f;
        o.useCloud = true;
        o.cloudFolder = folder;
        p.scene->collectEmptyHoles(o, false);
        QVector<int> result;
        EXPECT_EQ(byGap ? p.scene->addFastenersByGap(o, result) : p.scene->addFastenersByNumber(o, result),
                  zlARRANGE_CLOUD_ERROR);
        EXPECT_EQ(p.seam.solves, 0);
        EXPECT_TRUE(p.filledHoles().isEmpty());
    }
}

} // namespace
