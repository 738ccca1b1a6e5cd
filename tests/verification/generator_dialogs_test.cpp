// The force generator and hole-shift generator dialogs: the report of a force test, the boxes of
// each outcome, the widgets' starting values and the shifts given to the holes, the random ones
// pinned to the reference script (tests/verification/random_reference.py).
#include "calc/compute_seam.h"
#include "calc/fixture_terms.h"
#include "contact_scene.h"
#include "fake_compute_seam.h"
#include "foundation/outside_path.h"
#include "foundation/random.h"
#include "reader_words.h"
#include "test_files.h"
#include "verification/force_generator_dialog.h"
#include "verification/hole_shift_dialog.h"

#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// A single failed trial switches the sentence from "In all cases" to "Not in all cases". The
// percentage is shown as a whole number, so 1 of 3 reads 33%, and the gap appears in its short
// form, 0.2 rather than the float's longer expansion.
TEST(ForceTestReport, Texts)
{
    const struct {
        int failed;
        int tests;
        float gap;
        const char* text;
    } cases[] = {
        {1, 1, 0.2f,
         "Fastener configuration test:\n\nNot in all cases the gap is less than 0.2 mm\n\n"
         "Total number of tests: 1\nNumber of tests failed: 1\nPercentage of tests failed: 100%"},
        {1, 3, 0.2f,
         "Fastener configuration test:\n\nNot in all cases the gap is less than 0.2 mm\n\n"
         "Total number of tests: 3\nNumber of tests failed: 1\nPercentage of tests failed: 33%"},
        {0, 4, 0.15f,
         "Fastener configuration test:\n\nIn all cases the gap is less than 0.15 mm\n\n"
         "Total number of tests: 4\nNumber of tests failed: 0\nPercentage of tests failed: 0%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zlForceTestReport(c.failed, c.tests, c.gap), QString(c.text));
}

// Two points between parts 0 and 1 with a fastener (force 1000) in the hole of the first; the
// model closes nothing, so the largest gap is the larger initial gap.
struct FastenedScene : zlContactScene {
    // The scene works with this object through its address, so a test can set failAt, hookAt and
    // hook after construction and still steer the next solve.
    zlFakeComputeSeam seam;

    // The default gap of 0.1 lies under the force dialog's starting critical gap of 0.2, so a test
    // that passes no gap has no trial failing on its gap.
    explicit FastenedScene(float gap = 0.1f) : zlContactScene(2)
    {
        host.folder = dir.path();
        for (int k = 0; k < 2; ++k) {
            const zlV3d p(10.0f * k, 0.0f, 0.0f);
            // The second arguments stay distinct over both points: 1 and 2 for k = 0, 3 and 4 for
            // k = 1.
            const int a = addNode(0, 2 * k + 1, false, 0, p);
            const int b = addNode(1, 2 * k + 2, false, 0, p);
            // Each hole is tied to the point made in the same pass, so hole 0, which gets the
            // fastener below, sits on the point at the origin.
            addHole({0, 1}, addComplexNode({a, b}, {gap}));
        }
        scene.addStage(QStringLiteral("s"));
        scene.setCurrentStage(0);
        zlFastenerTerm fastener;
        fastener.forceN = 1000.0f;
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor. A refused fastener is reported, but the scene is still built.
        EXPECT_TRUE(scene.installFixtureInHole(fastener, 0));
        // With no closing, the randomly drawn forces cannot change a verdict: each trial compares
        // the initial gap with the critical gap, which makes the number of failed tests
        // predictable.
        seam.closing = 0.0f;
        scene.setComputeSeam(&seam);
    }
};

// The starting values are read first, then widgets are changed without pressing Apply to show that
// each change reaches its field at once.
TEST(ForceGeneratorDialog, StartingValuesAndSlots)
{
    FastenedScene t;
    zlWinDialogTestFastenersForce dialog(&t.scene);
    EXPECT_EQ(dialog.windowTitle(), "Random force generator");
    EXPECT_EQ(dialog.size(), QSize(329, 273));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.deviation, 25.0f);
    EXPECT_FALSE(dialog.uniform);
    EXPECT_EQ(dialog.testCount, 1);
    EXPECT_EQ(dialog.criticalGap, 0.2f);
    EXPECT_EQ(dialog.m_spinNumTestsForces->minimum(), 1);
    EXPECT_EQ(dialog.m_spinNumTestsForces->maximum(), 999);
    EXPECT_EQ(dialog.m_spinResultGapMax->decimals(), 6);
    EXPECT_EQ(dialog.m_spinResultGapMax->maximum(), 99.99);
    EXPECT_EQ(dialog.m_spinDeviation->maximum(), 100.0);
    EXPECT_FALSE(dialog.m_chkUseGapCloud->isChecked());

    dialog.m_spinNumTestsForces->setValue(7);
    dialog.m_spinDeviation->setValue(12.5);
    // The spin box holds a double and the field is compared as a float. 0.35 fits into the six
    // decimals, and narrowing it gives exactly 0.35f, so plain equality holds.
    dialog.m_spinResultGapMax->setValue(0.35);
    // The two radio buttons exclude each other: checking this one sets uniform, and checking the
    // normal one clears it again.
    dialog.m_radioRandom->setChecked(true);
    EXPECT_EQ(dialog.testCount, 7);
    EXPECT_EQ(dialog.deviation, 12.5f);
    EXPECT_EQ(dialog.criticalGap, 0.35f);
    EXPECT_TRUE(dialog.uniform);
    dialog.m_radioNormal->setChecked(true);
    EXPECT_FALSE(dialog.uniform);

    // The dialog must be shown first. Rejected is 0, which is also the result of a fresh QDialog,
    // so the change from visible to hidden is what proves that Close worked.
    dialog.show();
    dialog.m_buttonBox->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// The critical gap stays at its starting 0.2. A gap of exactly 0.2 passes although the text says
// "less than", while 0.3 fails in each of the three trials. The cancelled case gets one box and no
// report.
TEST(ForceGeneratorDialog, ApplyReportsEachOutcome)
{
    const struct {
        const char* name;
        float gap; // every initial gap
        int tests;
        bool cloud; // the cloud check box; the folder question is cancelled
        QStringList boxes;
    } cases[] = {
        {"passes",
         0.2f,
         2,
         false,
         {"Results: Fastener configuration test:\n\nIn all cases the gap is less than 0.2 mm\n\n"
          "Total number of tests: 2\nNumber of tests failed: 0\nPercentage of tests failed: 0%"}},
        {"fails",
         0.3f,
         3,
         false,
         {"Results: Fastener configuration test:\n\nNot in all cases the gap is less than 0.2 mm\n\n"
          "Total number of tests: 3\nNumber of tests failed: 3\nPercentage of tests failed: 100%"}},
        {"cancelled",
         0.2f,
         1,
         true,
         {"Generator results: Cannot run test fastener configuration for FORCES"}},
    };
    for (const auto& c : cases) {
        // A new scene for each case starts with an empty message list, so boxes of an earlier case
        // cannot leak into the comparison.
        FastenedScene t(c.gap);
        zlWinDialogTestFastenersForce dialog(&t.scene);
        dialog.m_spinNumTestsForces->setValue(c.tests);
        dialog.m_chkUseGapCloud->setChecked(c.cloud);
        zlSetRandomState(1);
        dialog.show();
        dialog.m_buttonBox->button(QDialogButtonBox::Apply)->click();
        QStringList boxes;
        for (const zlScriptedHost::Entry& e : t.host.messages)
            boxes.append(e.title + ": " + e.text);
        // The whole list is compared, so an additional box fails the test just as a missing or
        // reworded one does.
        EXPECT_EQ(boxes, c.boxes) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name; // Apply leaves the dialog open
    }
}

// A test a trial's failed computation ends says why, in the words the computation told.
TEST(ForceGeneratorDialog, AFailedComputationSaysWhy)
{
    FastenedScene t;
    // Solves are counted from 1, so failAt and hookAt both name the first solve. The hook leaves
    // the reason during the very solve that fails, and the dialog puts it at the end of its box.
    t.seam.failAt = 1;
    t.seam.hookAt = 1;
    t.seam.hook = [] { zlNoteSolveFailure(QStringLiteral("The solve did not converge.")); };
    zlWinDialogTestFastenersForce dialog(&t.scene);
    // Two trials are asked for, yet the first failed solve ends the run. It is not counted as a
    // failed test, so no percentage report appears.
    dialog.m_spinNumTestsForces->setValue(2);
    zlSetRandomState(1);
    // Calling the slot directly runs the test without showing the dialog.
    dialog.onButtonAccepted();
    QStringList boxes;
    for (const zlScriptedHost::Entry& e : t.host.messages)
        boxes.append(e.title + ": " + e.text);
    EXPECT_EQ(boxes, QStringList{"Generator results: Cannot run test fastener configuration for FORCES: a "
                                 "computation failed: The solve did not converge."});
}

TEST(ForceGeneratorDialog, CloudRunShowsNoBox)
{
    FastenedScene t;
    const QString cloud = t.dir.filePath("cloud");
    QDir().mkpath(cloud);
    // The sample is written from the same scene that later reads it, so its layout matches the
    // scene's points and pairs.
    ASSERT_TRUE(t.scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/a.bin"), true));
    // Folder and file questions are answered from separate queues: the folder holds the samples,
    // the file takes the results. Without a queued folder the question counts as cancelled, as in
    // the outcome test above.
    t.host.folderAnswers.enqueue(cloud);
    t.host.fileAnswers.enqueue(t.dir.filePath("results.txt"));
    zlWinDialogTestFastenersForce dialog(&t.scene);
    dialog.m_chkUseGapCloud->setChecked(true);
    zlSetRandomState(1);
    dialog.onButtonAccepted();
    EXPECT_TRUE(t.host.messages.isEmpty());
    // An empty message list alone could also mean that nothing ran; the filled results file shows
    // that the run did its work.
    EXPECT_FALSE(zlReadFileBytes(t.dir.filePath("results.txt")).isEmpty());
}

// A sample of the cloud that cannot be read ends the test with one box: the sample, why, after
// how many, and what was written.
TEST(ForceGeneratorDialog, AnUnreadableSampleOfTheCloudIsNamedInOneBox)
{
    FastenedScene t;
    const QString cloud = t.dir.filePath("cloud");
    QDir().mkpath(cloud);
    ASSERT_TRUE(t.scene.saveRandomGapToBinFile(zlOutsidePath(cloud + "/a.bin"), true));
    // Three bytes are no complete sample. The expected "after 1 of 2 samples" also fixes the
    // order: a.bin is read before b.bin fails.
    zlWriteFileBytes(cloud + "/b.bin", "cut");
    const QString results = t.dir.filePath("results.txt");
    t.host.folderAnswers.enqueue(cloud);
    t.host.fileAnswers.enqueue(results);
    zlWinDialogTestFastenersForce dialog(&t.scene);
    dialog.m_chkUseGapCloud->setChecked(true);
    zlSetRandomState(1);
    dialog.onButtonAccepted();
    QStringList boxes;
    for (const zlScriptedHost::Entry& e : t.host.messages)
        boxes.append(e.title + ": " + e.text);
    // Fatal on purpose, since the check below takes element 0, which an empty list does not have.
    ASSERT_EQ(boxes.size(), 1) << qPrintable(boxes.join("\n"));
    EXPECT_TRUE(zlTextWithReason(boxes.at(0), "Generator results: Cannot run test fastener configuration for "
                                              "FORCES: the cloud of the set forces stopped: sample \"b.bin\" "
                                              "cannot be read, after 1 of 2 samples: %R\r\nNo row of the "
                                              "test is appended to \"" +
                                                  results + "\", and no trial is tried."))
        << qPrintable(boxes.at(0));
}

TEST(ForceGeneratorDialog, WithoutSceneNothingRuns)
{
    zlScriptedHost host;
    zlWinDialogTestFastenersForce dialog(nullptr);
    dialog.onButtonAccepted();
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(host.folderDialogs.isEmpty());
}

// Three holes: two on points whose first node has the normal z and the tangent x (the second
// with its nodes listed part 1 first, normal y there), one without a contact point.
struct ShiftScene : zlContactScene {
    // Each hole starts with the shift (9, 9, 9), so a hole that the generator skipped cannot be
    // mistaken for one that it set to zero.
    ShiftScene() : zlContactScene(2)
    {
        host.folder = dir.path();
        const int a = addNode(0, 1, false, 0, zlV3d(), zlV3d(0, 0, 1), zlV3d(1, 0, 0));
        const int b = addNode(1, 2);
        addHole({0, 1}, addComplexNode({a, b}, {0.1f}));
        // The part 1 node comes first here, which makes its normal y and tangent x the frame for
        // the shift. A generator that looked for the node of part 0 instead would give another
        // result for this hole.
        const int c = addNode(1, 3, false, 0, zlV3d(10, 0, 0), zlV3d(0, 1, 0), zlV3d(1, 0, 0));
        const int d = addNode(0, 4, false, 0, zlV3d(10, 0, 0));
        addHole({0, 1}, addComplexNode({c, d}, {0.1f}));
        scene.holes.append(new zlHoleTerm);
        for (zlHoleTerm* h : scene.holes)
            h->shift = zlV3d(9, 9, 9);
    }
};

// For the first hole T = (1, 0, 0) and N = (0, 0, 1), so N x T = (0, 1, 0). With D = 1 the
// constant shift is -0.7071 x (1, 1, 0), a vector of length D. The shifts lie in the plane of T
// and N x T, hence the zero z in every row.
TEST(HoleShiftGenerator, ShiftsPerChoiceAndDiameter)
{
    // Uniform and normal shifts of the first hole for D = 0.2 from seed 1234 (reference script);
    // the constant shift -(D / sqrt 2) (T + N x T) for D = 1.
    const struct {
        const char* name;
        zlHoleShiftKind kind;
        double diameter;
        zlV3d first;
    } cases[] = {
        {"uniform", zlSHIFT_UNIFORM, 0.2, zlV3d(0.03751872107386589f, 0.03687996044754982f, 0.0f)},
        {"normal", zlSHIFT_NORMAL, 0.2, zlV3d(0.00851396657526493f, 0.03846968710422516f, 0.0f)},
        {"constant", zlSHIFT_CONSTANT, 1.0, zlV3d(-0.70710677f, -0.70710677f, 0.0f)},
        {"uniform 0", zlSHIFT_UNIFORM, 0.0, zlV3d()},
        {"normal 0", zlSHIFT_NORMAL, 0.0, zlV3d()},
        {"constant 0", zlSHIFT_CONSTANT, 0.0, zlV3d()},
    };
    for (const auto& c : cases) {
        ShiftScene t;
        // The generator draws from the current random state and does not seed it, so the state is
        // set again for each case to make the first hole's draws match the reference.
        zlSetRandomState(1234);
        zlGenerateHoleShifts(t.scene, c.kind, c.diameter);
        EXPECT_EQ(t.scene.holes[0]->shift, c.first) << c.name;
        // Second hole: N = y, T = x, so N x T = -z; the constant shift is (-D, 0, D) / sqrt 2.
        if (c.kind == zlSHIFT_CONSTANT) {
            const float s = static_cast<float>(c.diameter / std::sqrt(2.0));
            EXPECT_EQ(t.scene.holes[1]->shift, zlV3d(-s, 0.0f, s)) << c.name;
        }
        // Without a contact point there is no normal or tangent to shift along, so the hole gets a
        // zero shift in place of its old (9, 9, 9).
        EXPECT_EQ(t.scene.holes[2]->shift, zlV3d()) << c.name;
        EXPECT_TRUE(t.scene.calculationNeeded);
        EXPECT_EQ(t.host.calculateStates.last(), zlCALC_NEEDED);
        // The second numbers advance by 85 for each of the three holes: 0, 85, 170. Adding a hole
        // to the scene changes this list.
        EXPECT_EQ(t.host.progressCalls, (QList<QPair<int, int>>{{0, 0}, {2, 0}, {2, 85}, {2, 170}, {1, 0}}))
            << c.name;
    }
}

TEST(HoleShiftGenerator, DialogSeedsRunsAndCloses)
{
    ShiftScene t;
    // The dialog seeds the generator itself when it runs; fixing the seed makes that step
    // repeatable.
    zlFixRandomSeed(1234);
    zlWinDialogGenerateHoleShift dialog(&t.scene);
    EXPECT_EQ(dialog.windowTitle(), "Hole shift generator");
    EXPECT_EQ(dialog.size(), QSize(329, 232));
    EXPECT_TRUE(dialog.m_radioNormal->isChecked());
    // This starting value serves as the diameter, which is why the shift checked below equals the
    // "uniform" case with D = 0.2 in the test above.
    EXPECT_EQ(dialog.m_spinDeviation->value(), 0.2);
    dialog.m_radioRandom->setChecked(true);
    zlSetRandomState(99); // the dialog seeds: the fixed seed, not this state, gives the draws
    dialog.show();
    dialog.m_buttonBox->button(QDialogButtonBox::Apply)->click();
    // The fixed seed is global and outlives the dialog, so it is reset here to keep 1234 from
    // reaching later tests.
    zlFixRandomSeed(-1);
    EXPECT_EQ(t.scene.holes[0]->shift, zlV3d(0.03751872107386589f, 0.03687996044754982f, 0.0f));
    // Unlike the force generator, which stays open after Apply, this dialog closes as accepted
    // once the shifts are given.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(HoleShiftGenerator, SpinBoxReadsADecimalPointUnderAGermanLocale)
{
    const QLocale before;
    // Widgets take the default locale when they are created, so it has to be set before the dialog
    // is built. In German the comma is the decimal mark and the point separates groups of digits.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        zlWinDialogGenerateHoleShift dialog(nullptr);
        EXPECT_EQ(dialog.m_spinDeviation->locale().decimalPoint(), QChar('.'));
        EXPECT_EQ(dialog.m_buttonBox->locale().decimalPoint(), QChar('.'));
        // The text goes in through the inner line edit because setValue would bypass the parsing
        // that is under test.
        QLineEdit* edit = dialog.m_spinDeviation->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText("1.5");
        // Typed text is normally parsed on Enter or loss of focus; this forces it now, so value()
        // and text() reflect the input.
        dialog.m_spinDeviation->interpretText();
        EXPECT_EQ(dialog.m_spinDeviation->value(), 1.5);
        EXPECT_EQ(dialog.m_spinDeviation->text(), "1.500");
        // Without a scene Apply leaves the dialog open.
        dialog.onButtonAccepted();
        EXPECT_EQ(dialog.result(), 0);
    }
    QLocale::setDefault(before);
}

} // namespace
