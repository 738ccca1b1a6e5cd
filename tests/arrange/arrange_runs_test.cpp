// The arrangement runs: option dumps, the message of every result code, the undoable push of a
// found arrangement (holding exactly the holes of every algorithm's run), the default-fastener check, the
// runs that end before any computation and the stage left as before a run whose cloud fails, a Stop left from
// an earlier run and an unwritable pattern file.
#include "arrange_project.h"

#include "arrange/arrange_progress.h"

#include "calc/fixture_terms.h"
#include "script/add_commands.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace
{

// The log entry that starts with the run's title.
QString dumpOf(const QString& log)
{
    const int from = log.indexOf("Arrange: +++");
    const int to = log.indexOf("Arrange: ", from + 1);
    return log.mid(from, to < 0 ? -1 : to - from);
}

// Hole gaps 0.3 0.5 0.2 0.5 0.1 along the middle row.
struct RowProject : zlArrangeProject {
    RowProject() { ok = openRow({0.3f, 0.5f, 0.2f, 0.5f, 0.1f}); }
    bool ok = false;
};

TEST(ArrangeRuns, OptionDumps)
{
    RowProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.scene->setHoleFilled(4, true)); // one term installed before the runs
    struct Case {
        std::function<void(zlNetScene&)> run;
        QString dump;
    };
    const Case cases[] = {
        {[](zlNetScene& s) { s.arrangeByNumber(false, 9, 12.5f, 2, 4, -1.0f, false, "unused"); },
         "Arrange: +++ ARRANGE BY NUMBER +++ ==> \r\n"
         "  number of fasteners to set = 9\r\n"
         "  number of pre-installed    = 1\r\n"
         "  algorithm number           = 2(0 - Initial positioning, 1 - geodesic positioning, 2 - const. "
         "radius, 3 - desc. radius, 4 - local opt.) \r\n"
         "  number of iterations       = 4\r\n"
         "  localization radius        = 12.5\r\n"
         "  minimizing maximum gap \r\n"
         "  optimization for initial gap \r\n\r\n"},
        {[](zlNetScene& s) { s.rearrangeByNumber(true, 0, 40.0f, 1, 2, 0.0f, true, "/data/gaps cloud"); },
         "Arrange: +++ ARRANGE BY NUMBER +++ ==> \r\n"
         "  number of fasteners to set = 0\r\n"
         "  number of pre-installed    = 1\r\n"
         "  algorithm number           = 1(0 - Initial positioning, 1 - const. radius, 2 - desc. radius, 3 - "
         "local opt.) \r\n"
         "  number of iterations       = 2\r\n"
         "  localization radius        = 40\r\n"
         "  use only selected holes    = 1\r\n"
         "  minimizing % of points with gap >= 0\r\n"
         "  optimization over gap cloud from /data/gaps cloud\r\n\r\n"},
        {[](zlNetScene& s) { s.arrangeByGap(false, 0.25f, 7.125f, 3, 10, true, "C:/gaps"); },
         "Arrange: +++ ARRANGE BY GAP +++ ==> \r\n"
         "  required gap                         = 0.25\r\n"
         "  number of pre-installed fasteners    = 1\r\n"
         "  algorithm number                     = 3(0 - Initial positioning, 1 - const. radius, 2 - desc. "
         "radius, 3 - local opt.)\r\n"
         "  number of iterations                 = 10\r\n"
         "  localization radius                  = 7.125\r\n"
         "  optimization over gap cloud from C:/gaps\r\n\r\n"},
        {[](zlNetScene& s) { s.rearrangeByGap(true, 0.1234567f, 0.0f, 0, 0, false, ""); },
         "Arrange: +++ ARRANGE BY GAP +++ ==>\r\n"
         "  required gap                                   = 0.123457\r\n"
         "  number of pre-installed fasteners in all model = 1\r\n"
         "  algorithm number                               = 0(0 - Initial positioning, 1 - const. radius, 2 "
         "- desc. radius, 3 - local opt.) \r\n"
         "  number of iterations                           = 0\r\n"
         "  localization radius                            = 0\r\n"
         "  use only selected holes                        = 1\r\n"
         "  optimization for initial gap \r\n\r\n"},
    };
    for (const Case& c : cases) {
        QFile::remove(zlProgramLog().fileName());
        c.run(*p.scene);
        EXPECT_EQ(dumpOf(p.log()), c.dump);
    }
}

TEST(ArrangeRuns, EveryCodeShowsItsBox)
{
    RowProject p;
    ASSERT_TRUE(p.ok);
    p.scene->maxComputedGap = 0.4142136f;
    const QString warning = "Required gap is unreachable with provided parameters \n"
                            "       minimum possible gap is 0.414214";
    struct Case {
        int code;
        QString errorLog; // empty: none
        QString warning;  // empty: none
        QString note;     // an information box titled "autoArrange"; empty: none
    };
    const Case cases[] = {
        {2, "Too less empty free positions with apropriate size", "", ""},
        {9, "Too less empty free positions with apropriate size", "", ""},
        {4, "Current gap is less then required", "", ""},
        {8, "Current gap is less then required", "", ""},
        {5, "", warning, ""},
        {10, "", warning, ""},
        // A stop is no error.
        {6, "", "", "Auto arrange is interrupted by user"},
        {11, "", "", "Auto arrange is interrupted by user"},
        {13, "Does not work with fixed parts", "", ""},
        {15, "Not enough defaut fasteners", "", ""},
        {16, "Error with cloud of gaps: check folder and files", "", ""},
        {14, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        p.host.errorLogs.clear();
        p.host.messages.clear();
        p.host.messageKinds.clear();
        EXPECT_EQ(reportArrangeResult(c.code, *p.scene, {1, 2}), c.code);
        EXPECT_EQ(p.host.errorLogs, c.errorLog.isEmpty() ? QList<QString>() : QList<QString>{c.errorLog});
        ASSERT_EQ(p.host.messages.size(), c.warning.isEmpty() && c.note.isEmpty() ? 0 : 1);
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(p.host.messages.first().title, "AutoArrange log");
            EXPECT_EQ(p.host.messages.first().text, c.warning);
            EXPECT_EQ(p.host.messageKinds.first(), zlMESSAGE_WARNING);
        }
        if (!c.note.isEmpty()) {
            EXPECT_EQ(p.host.messages.first().title, "autoArrange");
            EXPECT_EQ(p.host.messages.first().text, c.note);
            EXPECT_EQ(p.host.messageKinds.first(), zlMESSAGE_INFO);
        }
        EXPECT_EQ(p.stack.count(), 0);
        EXPECT_TRUE(p.filledHoles().isEmpty());
    }
}

TEST(ArrangeRuns, StopLeftFromAnEarlierRunIsClearedWhenARunStarts)
{
    // Both runs look at Stop before their first move or fastener.
    const struct {
        const char* name;
        bool adding;
        int code;
    } cases[] = {{"iterative by number", false, zlARRANGE_NUMBER_DONE},
                 {"adding by number", true, zlARRANGE_ADD_DONE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowProject p;
        ASSERT_TRUE(p.ok);
        arrangeStopRequested = true;
        const int code = c.adding ? p.scene->rearrangeByNumber(false, 1, 20.0f, 0, 0, -1.0f, false, "")
                                  : p.scene->arrangeByNumber(false, 2, 20.0f, 2, 2, -1.0f, false, "");
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(p.host.errorLogs.isEmpty());
        EXPECT_EQ(p.stack.count(), 1);
        EXPECT_FALSE(zlRunInProgress());
    }
    arrangeStopRequested = false;
}

TEST(ArrangeRuns, UnwritablePatternFileFailsTheRun)
{
    // Two patterns by number: a folder in place of the first pattern's file. The run ends as
    // failed: its box, no second file, nothing pushed.
    RowProject p;
    ASSERT_TRUE(p.ok);
    p.host.doubleAnswers.enqueue(0.0);
    p.host.intAnswers.enqueue(3);
    const QString folder = p.host.folder + "/two_patterns_geodesic/";
    ASSERT_TRUE(QDir().mkpath(folder + "pattern1_lp-norm3_delta0.1_a_pow0.slv"));
    EXPECT_EQ(p.scene->arrangeByNumber(false, 0, 0.0f, 5, 0, 0.1f, false, ""), zlARRANGE_WRITE_FAILED);
    ASSERT_EQ(p.host.messages.size(), 1);
    EXPECT_EQ(p.host.messages.first().text, "Cannot write \"" + folder +
                                                "pattern1_lp-norm3_delta0.1_a_pow0.slv\": " +
                                                QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_FALSE(QFile::exists(folder + "pattern2_lp-norm3_delta0.1_a_pow0.slv"));
    EXPECT_EQ(p.stack.count(), 0);
}

TEST(ArrangeRuns, SuccessPushesOneUndoableCommand)
{
    // Hole gaps 0.3 0.5 0.2 0.5 0.1: the tie of 1 and 3 goes to 1; its fastener closes holes 0
    // and 2 (10 mm away, by 1 - 10/15 = 1/3) to 0 and leaves 3 at 0.5, the next choice.
    RowProject p;
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.scene->arrangeByNumber(false, 2, 0.0f, 0, 0, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
    EXPECT_EQ(p.seam.solves, 3); // the start and one after each fastener
    ASSERT_EQ(p.stack.count(), 1);
    EXPECT_EQ(p.stack.command(0)->text(), "Insert FFE into set of holes");
    EXPECT_EQ(p.filledHoles(), (QVector<int>{1, 3}));
    EXPECT_EQ(p.scene->fixtureCount(), 2);
    EXPECT_TRUE(p.scene->calculationNeeded);
    EXPECT_TRUE(p.host.errorLogs.isEmpty());
    p.stack.undo();
    EXPECT_TRUE(p.filledHoles().isEmpty());
    EXPECT_EQ(p.scene->fixtureCount(), 0);
    p.stack.redo();
    EXPECT_EQ(p.filledHoles(), (QVector<int>{1, 3}));
}

// Every algorithm of the runs by number and by gap, and the adding phase of both
// rearrangements: the one command a success pushes holds exactly the holes the run filled, its
// Undo gives the stage back term for term and its Redo the arrangement again. Geodesic
// positioning finds holes 0 and 4 (see geodesic_arrangement_test); the two arrangements of code
// 5 are written as files and install nothing.
TEST(ArrangeRuns, EveryRunsCommandHoldsTheHolesItFilled)
{
    struct Case {
        const char* name;
        std::function<int(zlNetScene&)> run;
        int code;
        QVector<int> filled; // the holes the run fills; empty: as the run reports them
        int count;           // how many holes it fills
    };
    const Case cases[] = {
        {"by number, initial positioning",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 2, 0.0f, 0, 0, -1.0f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {1, 3},
         2},
        {"by number, geodesic positioning",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 2, 0.0f, 1, 0, 0.1f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {0, 4},
         2},
        {"by number, constant radius",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 2, 20.0f, 2, 2, -1.0f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {},
         2},
        {"by number, descending radius",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 2, 20.0f, 3, 2, -1.0f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {},
         2},
        {"by number, local optimum",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 2, 20.0f, 4, 0, -1.0f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {},
         2},
        {"by number, two geodesic arrangements",
         [](zlNetScene& s) { return s.arrangeByNumber(false, 0, 0.0f, 5, 0, 0.1f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {},
         0},
        {"by gap, initial positioning",
         [](zlNetScene& s) { return s.arrangeByGap(false, 0.25f, 0.0f, 0, 0, false, ""); },
         zlARRANGE_GAP_DONE,
         {},
         -1},
        {"by gap, constant radius",
         [](zlNetScene& s) { return s.arrangeByGap(false, 0.25f, 20.0f, 1, 2, false, ""); },
         zlARRANGE_GAP_DONE,
         {},
         -1},
        {"by gap, descending radius",
         [](zlNetScene& s) { return s.arrangeByGap(false, 0.25f, 20.0f, 2, 2, false, ""); },
         zlARRANGE_GAP_DONE,
         {},
         -1},
        {"by gap, local optimum",
         [](zlNetScene& s) { return s.arrangeByGap(false, 0.25f, 20.0f, 3, 0, false, ""); },
         zlARRANGE_GAP_DONE,
         {},
         -1},
        {"adding by number",
         [](zlNetScene& s) { return s.rearrangeByNumber(false, 2, 0.0f, 0, 0, -1.0f, false, ""); },
         zlARRANGE_ADD_DONE,
         {1, 3},
         2},
        {"adding by gap",
         [](zlNetScene& s) { return s.rearrangeByGap(false, 0.25f, 0.0f, 0, 0, false, ""); },
         zlARRANGE_ADD_DONE,
         {},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowProject p;
        ASSERT_TRUE(p.ok);
        p.host.doubleAnswers.enqueue(0.0); // the geodesic runs' a and p
        p.host.intAnswers.enqueue(3);
        const auto before = p.stageTerms();
        EXPECT_EQ(c.run(*p.scene), c.code);
        EXPECT_TRUE(p.host.errorLogs.isEmpty());
        const QVector<int> after = p.filledHoles();
        if (!c.filled.isEmpty()) {
            EXPECT_EQ(after, c.filled);
        }
        if (c.count >= 0) {
            EXPECT_EQ(after.size(), c.count);
        } else {
            EXPECT_GT(after.size(), 0);
        }
        ASSERT_EQ(p.stack.count(), 1);
        const auto* command = dynamic_cast<const zlCommandAddFFEToSet*>(p.stack.command(0));
        ASSERT_NE(command, nullptr);
        QVector<int> held = command->holeIndices();
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, after);
        EXPECT_EQ(p.scene->fixtureCount(), after.size());
        p.stack.undo();
        p.expectStageTerms(before);
        p.stack.redo();
        EXPECT_EQ(p.filledHoles(), after);
        EXPECT_EQ(p.scene->fixtureCount(), after.size());
    }
}

TEST(ArrangeRuns, RunsThatEndBeforeAnyComputation)
{
    struct Case {
        const char* name;
        std::function<void(zlNetScene&)> prepare;
        std::function<int(zlNetScene&)> run;
        int code;
        QList<QString> errorLogs;
    };
    const QString tooFew = "Too less empty free positions with apropriate size";
    const Case cases[] = {
        {"a valid hole lacks its default fastener",
         [](zlNetScene& s) { s.holes[2]->setDefaultFastenerName("Missing"); },
         [](zlNetScene& s) { return s.arrangeByNumber(false, 1, 0.0f, 0, 0, -1.0f, false, ""); },
         zlARRANGE_NO_DEFAULT_FASTENER,
         {"Not enough defaut fasteners"}},
        {"more fasteners than valid holes",
         [](zlNetScene& s) { s.setHoleFilled(0, true); },
         [](zlNetScene& s) { return s.arrangeByNumber(false, 5, 0.0f, 0, 0, -1.0f, false, ""); },
         zlARRANGE_TOO_FEW_HOLES,
         {tooFew}},
        {"selected only without a selected hole",
         [](zlNetScene&) {},
         [](zlNetScene& s) { return s.arrangeByNumber(true, 1, 0.0f, 2, 3, -1.0f, false, ""); },
         zlARRANGE_TOO_FEW_HOLES,
         {tooFew}},
        {"rearranging none with algorithm 0",
         [](zlNetScene&) {},
         [](zlNetScene& s) { return s.rearrangeByNumber(false, 0, 0.0f, 0, 0, -1.0f, false, ""); },
         zlARRANGE_NUMBER_DONE,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowProject p;
        ASSERT_TRUE(p.ok);
        c.prepare(*p.scene);
        const QVector<int> before = p.filledHoles();
        EXPECT_EQ(c.run(*p.scene), c.code);
        EXPECT_EQ(p.seam.solves, 0);
        EXPECT_EQ(p.host.errorLogs, c.errorLogs);
        EXPECT_TRUE(p.host.messages.isEmpty());
        EXPECT_EQ(p.stack.count(), 0);
        EXPECT_EQ(p.filledHoles(), before);
    }
}

TEST(ArrangeRuns, InvalidHoleIsNotChecked)
{
    // The filled hole's default fastener is missing from the library, but it is not valid. Its
    // fastener closes hole 1 (10 mm away) to 0.5 - 1/3 and leaves hole 3 at 0.5, the choice.
    RowProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.scene->setHoleFilled(0, true));
    p.scene->holes[0]->setDefaultFastenerName("Missing");
    EXPECT_EQ(p.scene->arrangeByNumber(false, 1, 0.0f, 0, 0, -1.0f, false, ""), zlARRANGE_NUMBER_DONE);
    EXPECT_EQ(p.filledHoles(), (QVector<int>{0, 3}));
}

TEST(ArrangeRuns, FailedCloudLeavesTheStageAsBefore)
{
    // Two samples; just before the fourth solve (the second sample of the first ballot) the
    // folder is emptied, a refused "a.BIN" comes first in it or the second sample is cut short.
    // The second ballot fails after the first fastener was placed: the run's one box says which
    // sample (or that the folder holds none), why and after how many, and no reader's box comes
    // before it.
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        const char* stop; // "%F": the cloud folder; "%R": the reader's words
        int solves;       // the second ballot's first sample is solved before the cut one
    };
    const Case cases[] = {
        {"folder emptied", [](const QString& folder) { QDir(folder).removeRecursively(); },
         "the folder \"%F\" holds no gap sample", 4},
        {"a.BIN listed first",
         [](const QString& folder) { QFile::copy(folder + "/s1.bin", folder + "/a.BIN"); },
         "sample \"a.BIN\" cannot be read, after 0 of 3 samples: %R", 4},
        {"second sample cut",
         [](const QString& folder) {
             QFile file(folder + "/s2.bin");
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         "sample \"s2.bin\" cannot be read, after 1 of 2 samples: %R", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowProject p;
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.scene->setHoleFilled(4, true));
        const QString folder = p.path("cloud");
        ASSERT_TRUE(p.writeSample(folder, "s1.bin", zlMiddleRowGaps({0.3f, 0.5f, 0.2f, 0.5f}, 0.05f)));
        ASSERT_TRUE(p.writeSample(folder, "s2.bin", zlMiddleRowGaps({0.3f, 0.2f, 0.2f, 0.5f}, 0.05f)));
        p.seam.hookAt = 4;
        p.seam.hook = [&] { c.spoil(folder); };
        EXPECT_EQ(p.scene->arrangeByNumber(false, 2, 0.0f, 0, 0, -1.0f, true, folder), zlARRANGE_CLOUD_ERROR);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_EQ(p.scene->fixtureCount(), 1);
        EXPECT_EQ(p.filledHoles(), (QVector<int>{4}));
        zlExpectCloudErrorBox(p, c.stop, folder);
        EXPECT_EQ(p.stack.count(), 0);
    }
}

} // namespace
