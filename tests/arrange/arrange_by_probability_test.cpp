// The run object of the arrangement by probability on a 5 x 5 grid with a hole at every node
// (hole 5 r + c at x = 10 (c + 1), y = 10 (r + 1)) and the fake model: the density of critical
// positions, the estimate over a folder of samples, the choice of the next hole, a step with its
// log and table, the early ends and the restore of the starting arrangement.
#include "probability_project.h"

#include "arrange/arrange_by_probability.h"
#include "calc/fixture_terms.h"
#include "reader_words.h"

#include <QFile>
#include <QProgressDialog>

#include <gtest/gtest.h>

#include <cstdio>

namespace
{

TEST(PositionDensity, MatchesTheReferenceScript)
{
    // Values from position_density_reference.py.
    struct Case {
        // SCOPED_TRACE prints this text with a failed check, so a failure names the row it came
        // from.
        const char* name;
        zlV3d p;
        QVector<zlV3d> points;
        double expected;
    };
    const Case cases[] = {
        {"one point 0.5 away in x", {0, 0, 0}, {{0.5f, 0, 0}}, 0.421875},
        {"one point 1 away in y", {0, 0, 0}, {{0, 1, 0}}, 0.0},
        {"points on a line parallel to x", {0, 0.5f, 0}, {{0, 0, 0}, {10, 0, 0}}, 0.124345213},
        {"x spread above 10^4", {100, 0, 0}, {{0, 0, 0}, {20000, 0, 0}}, 0.000184943694},
        {"three scattered points", {3.5f, 1.8f, 0}, {{0, 0, 0}, {10, 5, 0}, {4, 2, 0}}, 0.123219893},
        {"z plays no part", {0, 0, 50}, {{0.5f, 0, -7}}, 0.421875},
        {"no positions", {0, 0, 0}, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is one millionth of the expected value plus 1e-12. For 0.421875 that is
        // about 4.2e-7. For the rows that expect 0 the relative part vanishes and the fixed part
        // alone leaves room for rounding.
        EXPECT_NEAR(positionDensity(c.p, c.points, 0.2f), c.expected, 1e-6 * c.expected + 1e-12);
    }
}

TEST(ArrangeByProbability, ConstructionSplitsTheHolesAndWritesTheHeaders)
{
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    // Both holes must be filled before the run is built, because the split into preinstalled and
    // candidate holes is checked as the constructor leaves it.
    ASSERT_TRUE(p.scene->fillHoleWithDefault(0, 3));
    ASSERT_TRUE(p.scene->fillHoleWithDefault(1, 20));
    zlArrangeByProbability run(p.scene.get(), 4, p.folder, 0, 0.2f, 0.95f, nullptr);
    EXPECT_EQ(run.preinstalledHoles, QVector<int>({3, 20}));
    // 25 holes less the 2 filled ones leave 23. The list stays in hole order and skips hole 3, so
    // index 3 holds hole 4.
    ASSERT_EQ(run.candidateHoles.size(), 23);
    EXPECT_EQ(run.candidateHoles.first(), 0);
    EXPECT_EQ(run.candidateHoles.at(3), 4);
    EXPECT_EQ(run.candidateHoles.last(), 24);
    EXPECT_EQ(run.bandwidthFactor, 0.2f);

    const QString log = p.outLog();
    EXPECT_TRUE(log.startsWith("\r\n======================================\r\n\r\nNEW TEST BEGIN  "))
        << log.toStdString();
    // Only the two ends of the log entry are compared. What stands between the heading and the
    // folder is left open.
    EXPECT_TRUE(log.endsWith(" folder: " + p.folder + "\r\n\r\nNumber of preinstalled fasteners:2\r\n"));

    // The default class bounds: 0.01 to 0.39, the last of that run just under 0.4, 0.4, 0.5 to 1.9
    // and 2.
    QString bounds;
    char text[32];
    // This loop gives 40 bounds and the next one 17, together the 57 classes of a table line. The
    // value 0.4 is printed twice, by k = 40 here and by k = 4 below, because %g rounds to six
    // digits and hides that the first one lies just under 0.4.
    for (int k = 1; k <= 40; ++k) {
        std::snprintf(text, sizeof text, "%g      ", k / 100.0);
        bounds += text;
    }
    for (int k = 4; k <= 20; ++k) {
        std::snprintf(text, sizeof text, "%g      ", k / 10.0);
        bounds += text;
    }
    EXPECT_EQ(p.table(), "\r\nNEW TEST\r\nBoundGaps:  " + bounds + "\r\n");
}

TEST(ArrangeByProbability, NoProjectDoesNothing)
{
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    zlArrangeByProbability run(nullptr, 1, p.folder, 0, 0.2f, 0.95f, nullptr);
    float probability = 5.0f;
    // No hole has the index -7, so finding it again after the call proves that step did not write
    // to hole.
    int hole = -7;
    EXPECT_EQ(run.step(probability, hole), zlPROBABILITY_FAILED);
    EXPECT_EQ(hole, -7);
    EXPECT_FALSE(QFile::exists(p.dir.path() + "/gaps_TEST"));
}

TEST(ArrangeByProbability, EstimateCountsTheNonNegativeGapsAtMostTheBound)
{
    // Sample 0: row 0 at -0.1 (5 points, not counted), rows 1 and 2 at exactly the bound 0.2
    // (10 points, counted as within), rows 3 and 4 at 0.3 (10 points). Sample 1: 0.1 everywhere.
    // (10 + 25) / (20 + 25) = 7 / 9. Only sample 0 has a hole above the bound; the first hole of
    // its largest value is hole 15 at (10, 40).
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    // The tests whose samples hold negative gaps put this seam in place of the project's own. Its
    // counter also shows how many computations the estimate asked for.
    zlRawGapSeam raw;
    p.scene->setComputeSeam(&raw);
    // The 0.2f returned for rows 1 and 2 is the same float as the bound given to the run, so these
    // ten points check that the comparison includes the bound itself.
    const auto rows = [](float, float y) {
        const int r = rowOf(y);
        return r == 0 ? -0.1f : r <= 2 ? 0.2f : 0.3f;
    };
    ASSERT_TRUE(p.samples({rows, [](float, float) { return 0.1f; }}));
    zlArrangeByProbability run(p.scene.get(), 2, p.folder, 0, 0.2f, 0.95f, nullptr);
    float probability = -1.0f;
    EXPECT_EQ(run.estimateProbability(probability), zlPROBABILITY_DONE);
    // An exact comparison works here because 35 / 45 and 7 / 9 are the same number, and a single
    // float division rounds both to the same value.
    EXPECT_EQ(probability, 7.0f / 9.0f);
    EXPECT_EQ(raw.solves, 2);
    // A sample adds at most one position. Ten holes of sample 0 tie at 0.3 and only the first is
    // kept: hole 15 is row 3, column 0, hence x = 10 and y = 40. Sample 1 adds none.
    ASSERT_EQ(run.criticalPositions.size(), 1);
    EXPECT_EQ(run.criticalPositions.first().x, 10.0f);
    EXPECT_EQ(run.criticalPositions.first().y, 40.0f);
    // The scene keeps the gaps of the last sample.
    zlGapSample now;
    // The estimate loads each sample into the scene and does not put the earlier gaps back, so a
    // caller that still needs them has to save them first.
    p.scene->initialGaps(now);
    EXPECT_EQ(now.first().first(), 0.1f);
}

TEST(ArrangeByProbability, NoHoleAboveTheBoundGivesProbabilityOne)
{
    // Every point at 0.15: no hole exceeds 0.2, so the probability is 1 and the step stops at
    // once.
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.samples({[](float, float) { return 0.15f; }}));
    zlArrangeByProbability run(p.scene.get(), 1, p.folder, 0, 0.2f, 0.95f, nullptr);
    float probability = 0.0f;
    int hole = -7;
    EXPECT_EQ(run.step(probability, hole), zlPROBABILITY_DONE);
    EXPECT_EQ(probability, 1.0f);
    // The code zlPROBABILITY_DONE is returned both when a fastener was placed and when the level
    // was reached without placing one. In the second case hole keeps the caller's value.
    EXPECT_EQ(hole, -7);
    EXPECT_EQ(p.scene->fixtureCount(), 0);
    EXPECT_TRUE(
        p.outLog().endsWith("\r\nTest cannot find next slave position, all gaps in holes are less 0.2\r\n"
                            "Approximate probability that gap less than 0.2 mm is 100%\r\n"
                            "\r\nArrangement stops correctly, given level of probability is reached\r\n"
                            "Result fastener arrangement with 0 fasteners:\r\n"
                            "Hole indexes:\r\n\r\n"))
        << p.outLog().toStdString();
}

TEST(ArrangeByProbability, StepsFillTheDensestHoleUntilTheLevel)
{
    // Step 1: 24 of 25 points within 0.2 (96 %); hole 17 is the only critical position, so it
    // alone has a density above 0 and gets the fastener. Step 2: the fastener closes 0.75 at its
    // pivot and 1/3 at the neighbouring nodes; no hole stays above 0.2, the level is reached.
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.samples({oneHighHole}));
    // The level 0.99 lies above the 0.96 of the first estimate, so the first step has to go on and
    // place a fastener.
    zlArrangeByProbability run(p.scene.get(), 1, p.folder, 0, 0.2f, 0.99f, nullptr);
    // The table is appended to, so the length after construction marks where the line of the first
    // step begins.
    const int headerBytes = p.table().size();
    float probability = 0.0f;
    int hole = -1;
    ASSERT_EQ(run.step(probability, hole), zlPROBABILITY_DONE);
    EXPECT_EQ(probability, 24.0f / 25.0f);
    // Hole 17 is row 3, column 2, at (30, 40).
    EXPECT_EQ(hole, 17);
    EXPECT_EQ(p.filledHoles(), QVector<int>({17}));
    EXPECT_EQ(run.addedHoles, QVector<int>({17}));
    EXPECT_TRUE(p.host.treeRebuilds.contains(zlTREE_STAGE));
    EXPECT_TRUE(p.host.treeRebuilds.contains(zlTREE_FASTENER));
    EXPECT_TRUE(p.outLog().endsWith("Approximate probability that gap less than 0.2 mm is 96%\r\n"
                                    "Put fastner to hole17\r\n"
                                    "1 fasteners are installed\r\n"
                                    "Hole indexes:\r\n17 \r\n"))
        << p.outLog().toStdString();

    // Classes 0 to 4 (up to 0.05) empty, 5 to 43 (up to 0.7) hold the 24 points at 0.055, 44 on
    // (above 0.7) the point at 0.75.
    QString line = "0     ";
    // Class k below 40 has the bound (k + 1) / 100, and from 40 on the bound is (k - 36) / 10. The
    // gap 0.055 first fits at k = 5 (0.06) and 0.75 at k = 44 (0.8). The shares are cumulative, so
    // they rise from 0 to 96 and then to 100.
    for (int k = 0; k < 57; ++k)
        line += k < 5 ? "0.00   " : k < 44 ? "96.00   " : "100.00   ";
    EXPECT_EQ(p.table().mid(headerBytes), line + "\r\n");

    ASSERT_EQ(run.step(probability, hole), zlPROBABILITY_DONE);
    EXPECT_EQ(probability, 1.0f);
    // This is still the value from the first step, since a step that ends at the level places
    // nothing and leaves hole alone.
    EXPECT_EQ(hole, 17);
    EXPECT_EQ(p.scene->fixtureCount(), 1);
    EXPECT_TRUE(
        p.outLog().endsWith("Result fastener arrangement with 1 fasteners:\r\nHole indexes:\r\n17 \r\n"));
    const QStringList lines = p.table().split("\r\n");
    ASSERT_GE(lines.size(), 2);
    // The text ends with a line break, so split leaves an empty last element and the last written
    // line is the one before it. The size check above keeps this index from going negative.
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith("1     "));
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith("   100.00   "));
}

TEST(ArrangeByProbability, NextHoleTakesTheFirstOfEqualDensities)
{
    // Critical positions at holes 17 and 18: both holes have the same largest density.
    struct Case {
        const char* name;
        QVector<int> removed;
        // A value of 0 or more is a hole to fill after construction, -1 fills nothing, and -2
        // empties the candidate list.
        int filled;
        bool found;
        int hole;
    };
    const Case cases[] = {
        {"tie to the earlier candidate", {}, -1, true, 17},
        {"a removed candidate is never offered", {17}, -1, true, 18},
        {"a filled candidate is passed over", {}, 17, true, 18},
        {"removing a hole that is not listed changes nothing", {99}, -1, true, 17},
        {"no candidate left", {}, -2, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlProbabilityProject p;
        ASSERT_TRUE(p.ok);
        zlArrangeByProbability run(p.scene.get(), 1, p.folder, 0, 0.2f, 0.95f, nullptr);
        // The positions are set by hand, so no sample is read or computed. (30, 40) is hole 17 and
        // (40, 40) is hole 18.
        run.criticalPositions = {{30, 40, 0}, {40, 40, 0}};
        for (int h : c.removed)
            run.removeHole(h);
        if (c.filled >= 0) {
            // The hole is filled after the run was built, so construction could not leave it out
            // of the candidates and the search itself has to pass over it.
            ASSERT_TRUE(p.scene->fillHoleWithDefault(0, c.filled));
        }
        if (c.filled == -2)
            run.candidateHoles.clear();
        // The start value 5 differs from every expected result. With no candidate left nextHole
        // writes -1, unlike step, which keeps the caller's value when it ends early.
        int hole = 5;
        EXPECT_EQ(run.nextHole(hole), c.found);
        EXPECT_EQ(hole, c.hole);
        if (!c.found) {
            EXPECT_TRUE(p.outLog().endsWith("No empty holes\r\n\r\n"));
        }
    }
}

TEST(ArrangeByProbability, HolesOffTheMainPartAreNeitherCriticalNorCandidates)
{
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.samples({oneHighHole}));
    // The other tests pass 0 as the fourth argument. With 7 none of the grid's holes counts as
    // lying on the main part.
    zlArrangeByProbability run(p.scene.get(), 1, p.folder, 7, 0.2f, 0.99f, nullptr);
    float probability = 0.0f;
    EXPECT_EQ(run.estimateProbability(probability), zlPROBABILITY_DONE);
    // The point at hole 17 is still above the bound, which would give 0.96. Since no hole can be
    // critical here, the result is 1 instead.
    EXPECT_EQ(probability, 1.0f);
    // A position is supplied by hand so that the refusal below comes from the lack of candidates
    // and not from an empty list of positions.
    run.criticalPositions = {{30, 40, 0}};
    int hole = 0;
    EXPECT_FALSE(run.nextHole(hole));
}

TEST(ArrangeByProbability, UnreadableSamplesEndTheEstimate)
{
    struct Case {
        const char* name;
        QStringList files; // written from oneHighHole; "bad" holds four bytes
        int sampleCount;
        // True expects the error box and an untouched progress window. False expects no box and a
        // window that the run itself has cancelled.
        bool box;
        const char* stop; // how the run was stopped, "%R" the reader's words
    };
    const Case cases[] = {
        {"no sample file", {}, 1, true, ""},
        {"upper-case ending listed but refused",
         {"a.BIN"},
         1,
         false,
         "sample \"a.BIN\" cannot be read, after 0 of 1 samples: %R"},
        {"a file of the wrong shape",
         {"a.bin", "bad.bin"},
         2,
         false,
         "sample \"bad.bin\" cannot be read, after 1 of 2 samples: %R"},
        {"fewer files than when the run began",
         {"a.bin"},
         2,
         false,
         "the folder holds 1 of the 2 samples it held when the run began"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlProbabilityProject p;
        ASSERT_TRUE(p.ok);
        // The folder is made here because opening a file does not create it, and because the row
        // without files needs an empty folder.
        QDir().mkpath(p.folder);
        for (const QString& name : c.files) {
            if (name.startsWith("bad")) {
                QFile f(p.folder + "/" + name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // The file is closed when f leaves this block, so the four bytes are on disk
                // before the run reads them.
                f.write("\x01\x00\x00\x00", 4);
            } else {
                ASSERT_TRUE(p.writeSample(p.folder, "tmp.bin", oneHighHole));
                // Renaming gives the file the exact name of the row, upper-case ending included,
                // and leaves no tmp.bin behind to be counted as another sample.
                ASSERT_TRUE(QFile::rename(p.folder + "/tmp.bin", p.folder + "/" + name));
            }
        }
        QProgressDialog window;
        // The sample count is passed separately from the files on disk, which lets the last row
        // promise 2 samples while the folder holds 1.
        zlArrangeByProbability run(p.scene.get(), c.sampleCount, p.folder, 0, 0.2f, 0.99f, &window);
        float probability = 0.5f;
        int hole = -7;
        EXPECT_EQ(run.step(probability, hole), zlPROBABILITY_UNREADABLE);
        // An early end resets probability to 0 but leaves hole as it was.
        EXPECT_EQ(probability, 0.0f);
        EXPECT_EQ(hole, -7);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
        EXPECT_EQ(window.wasCanceled(), !c.box);
        EXPECT_TRUE(zlTextWithReason(run.stoppedBy, c.stop)) << qPrintable(run.stoppedBy);
        ASSERT_EQ(p.host.messages.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(p.host.messages.first().title, "Error");
            EXPECT_EQ(p.host.messages.first().text, "Cannot  read gaps from this folder");
        }
    }
}

TEST(ArrangeByProbability, FailuresAndCancelEndTheStep)
{
    struct Case {
        const char* name;
        // Here and in cancelAt the number is the solve at which the event happens, counted from 1,
        // and -1 turns it off.
        int failAt;
        int cancelAt;
        int code;
        int solves;
    };
    const Case cases[] = {
        {"a computation fails", 2, -1, zlPROBABILITY_FAILED, 2},
        {"cancelled during the first sample", -1, 1, zlPROBABILITY_CANCELLED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zlProbabilityProject p;
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.samples({oneHighHole, oneHighHole, oneHighHole}));
        QProgressDialog window;
        p.seam.failAt = c.failAt;
        p.seam.hookAt = c.cancelAt;
        // The window is cancelled from inside a solve. That solve still counts, and the run stops
        // before the second sample, so solves ends at 1.
        p.seam.hook = [&] { window.cancel(); };
        zlArrangeByProbability run(p.scene.get(), 3, p.folder, 0, 0.2f, 0.99f, &window);
        float probability = 0.5f;
        int hole = -7;
        EXPECT_EQ(run.step(probability, hole), c.code);
        EXPECT_EQ(probability, 0.0f);
        EXPECT_EQ(hole, -7);
        EXPECT_EQ(p.seam.solves, c.solves);
        EXPECT_EQ(p.scene->fixtureCount(), 0);
    }
}

TEST(ArrangeByProbability, NoNonNegativeGapEndsTheStepWithAFailure)
{
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    zlRawGapSeam raw;
    p.scene->setComputeSeam(&raw);
    ASSERT_TRUE(p.samples({[](float, float) { return -0.05f; }}));
    // With every gap at -0.05 there is no point to divide by, so the step has to report a failure
    // instead of a ratio.
    zlArrangeByProbability run(p.scene.get(), 1, p.folder, 0, 0.2f, 0.95f, nullptr);
    // Read after construction, so it already holds the header. Equality later means that the
    // failed step added no line.
    const QString table = p.table();
    float probability = 0.5f;
    int hole = -7;
    EXPECT_EQ(run.step(probability, hole), zlPROBABILITY_FAILED);
    EXPECT_EQ(probability, 0.0f);
    EXPECT_EQ(p.table(), table);
    EXPECT_TRUE(p.outLog().endsWith("No contact point has a gap of 0 or more in the samples\r\n"));
}

TEST(ArrangeByProbability, RestoreRefillsTheStartAndTheAddedHoles)
{
    zlProbabilityProject p;
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.scene->fillHoleWithDefault(0, 3));
    // A fixture of another kind in hole 3 comes back as its default fastener.
    p.scene->fixture(0)->name = "Other";
    zlArrangeByProbability run(p.scene.get(), 1, p.folder, 0, 0.2f, 0.95f, nullptr);
    run.addedHoles = {17, 9};
    // Hole 22 is filled after construction and is not among the added holes, so the restore has to
    // empty it.
    ASSERT_TRUE(p.scene->fillHoleWithDefault(1, 22));
    run.restoreInitialArrangement();
    EXPECT_EQ(p.filledHoles(), QVector<int>({3, 9, 17}));
    ASSERT_EQ(p.scene->fixtureCount(), 3);
    EXPECT_EQ(p.scene->fixture(0)->name, p.scene->holes.at(3)->defaultFastenerName());
    // Preinstalled holes come back first, then the added ones in the order they were added. That
    // is why hole 17 precedes hole 9 here, although filledHoles lists them by index.
    EXPECT_EQ(static_cast<const zlFixtureTerm*>(p.scene->fixture(1))->holeIndex, 17);
    EXPECT_EQ(static_cast<const zlFixtureTerm*>(p.scene->fixture(2))->holeIndex, 9);
    // The whole restore is one command on the undo stack, however many fasteners it changes.
    EXPECT_EQ(p.stack.count(), 1);
    run.restoreInitialArrangement();
    // A restore pushes its command even when the arrangement is already the one wanted.
    EXPECT_EQ(p.stack.count(), 2);
    EXPECT_EQ(p.filledHoles(), QVector<int>({3, 9, 17}));
}

} // namespace
